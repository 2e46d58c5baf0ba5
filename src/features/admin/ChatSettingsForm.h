#pragma once

#include "state/AppState.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace admin {

// The chat settings page's values: filled once from the chat's loaded admin state and record, then edited
// here. Nothing is saved before the real values loaded; a loaded value outside the page's choices (index -1)
// goes back to the service as it was unless another one is chosen.
class ChatSettingsForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QString chatId READ chatId WRITE setChatId NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(int slowModeIndex READ slowModeIndex WRITE setSlowModeIndex NOTIFY changed)
    Q_PROPERTY(int autoDeleteIndex READ autoDeleteIndex WRITE setAutoDeleteIndex NOTIFY changed)
    Q_PROPERTY(bool historyVisible READ historyVisible WRITE setHistoryVisible NOTIFY changed)
    Q_PROPERTY(bool signMessages READ signMessages WRITE setSignMessages NOTIFY changed)
    Q_PROPERTY(bool callsDisabled READ callsDisabled WRITE setCallsDisabled NOTIFY changed)
    Q_PROPERTY(bool membersHidden READ membersHidden WRITE setMembersHidden NOTIFY changed)
public:
    explicit ChatSettingsForm(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    const QString &chatId() const { return m_chatId; }
    void setChatId(const QString &id);
    bool loaded() const { return m_loaded; }
    bool saving() const { return m_saving; }
    int slowModeIndex() const { return m_slowIndex; }
    void setSlowModeIndex(int index);
    int autoDeleteIndex() const { return m_autoIndex; }
    void setAutoDeleteIndex(int index);
    bool historyVisible() const { return m_historyVisible; }
    void setHistoryVisible(bool on);
    bool signMessages() const { return m_signMessages; }
    void setSignMessages(bool on);
    bool callsDisabled() const { return m_callsDisabled; }
    void setCallsDisabled(bool on);
    bool membersHidden() const { return m_membersHidden; }
    void setMembersHidden(bool on);

    // The values "Сохранить" sends.
    int slowModeSeconds() const;
    int autoDeleteDays() const;

    // Saves and returns to the info page; "Сохранено" once the service took it.
    Q_INVOKABLE void save();
    QCoro::Task<bool> saveNow();

signals:
    void appChanged();
    void changed();

private:
    void tryLoad();

    QPointer<state::AppState> m_app;
    QString m_chatId;
    QMetaObject::Connection m_link;
    bool m_loaded = false;
    bool m_saving = false;
    int m_slowIndex = 0;
    int m_autoIndex = 0;
    int m_slowLoaded = 0;
    int m_autoLoaded = 0;
    bool m_historyVisible = true;
    bool m_signMessages = false;
    bool m_callsDisabled = false;
    bool m_membersHidden = false;
};

} // namespace admin
