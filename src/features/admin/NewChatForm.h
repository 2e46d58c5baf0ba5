#pragma once

#include "state/AppState.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace admin {

// The new group / new channel dialog's creation: a trimmed name is required, one request at a time; on
// success the dialog closes with "Группа «…» создана" or "Канал «…» создан".
class NewChatForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // The picker never offers the user themself.
    Q_PROPERTY(QStringList excludedIds READ excludedIds NOTIFY changed)
public:
    explicit NewChatForm(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    bool busy() const { return m_busy; }
    QStringList excludedIds() const { return {m_app ? m_app->myUserId() : QString()}; }

    Q_INVOKABLE void create(
        const QString &name, const QString &description, const QStringList &memberIds, bool channel);
    QCoro::Task<bool> createNow(QString name, QString description, QStringList memberIds, bool channel);

signals:
    void changed();

private:
    QPointer<state::AppState> m_app;
    bool m_busy = false;
};

} // namespace admin
