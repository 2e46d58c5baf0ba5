#pragma once

#include "models/SessionInfo.h"
#include "state/AppState.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace settings {

// The sessions page: the account's sessions as rows, ending one or all the others. Answers that arrive after
// the page has gone are dropped.
class SessionsList : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool hasOthers READ hasOthers NOTIFY changed)
public:
    using QObject::QObject;

    state::AppState *app() const { return m_app; }
    // Setting the state starts the first load.
    void setApp(state::AppState *app);
    bool loaded() const { return m_list.has_value(); }
    QVariantList rows() const;
    bool hasOthers() const;
    const std::optional<QList<model::SessionInfo>> &list() const { return m_list; }

    // "Zelmor Chat · <platform> <version>", else the device name, else "Zelmor Chat".
    static QString titleOf(const model::SessionInfo &session);
    // The local calendar date "dd.MM.yyyy", empty below 1.
    static QString when(qint64 seconds);

    Q_INVOKABLE void revoke(const QString &id);
    Q_INVOKABLE void revokeAll();
    QCoro::Task<> load();
    QCoro::Task<> revokeNow(QString id);
    QCoro::Task<> revokeAllNow();

signals:
    void changed();

private:
    QPointer<state::AppState> m_app;
    std::optional<QList<model::SessionInfo>> m_list;
};

} // namespace settings
