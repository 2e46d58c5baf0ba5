#pragma once

#include "state/AppState.h"

#include <qcoro/qcorotask.h>

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace admin {

// The new message dialog: a query that is either a person to find (the application's user search, 300 ms
// after the last change) or an invite link, looked up at once, whose card offers "Вступить" or "Открыть".
class ComposeForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(QString inviteSlug READ inviteSlug NOTIFY changed)
    Q_PROPERTY(QVariantMap preview READ preview NOTIFY changed)
    Q_PROPERTY(bool inviteFailed READ inviteFailed NOTIFY changed)
    Q_PROPERTY(bool joining READ joining NOTIFY changed)
    // "invite", "searching", "hint", "results" or "none".
    Q_PROPERTY(QString shows READ shows NOTIFY changed)
    Q_PROPERTY(QVariantList users READ users NOTIFY changed)
public:
    explicit ComposeForm(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    const QString &inviteSlug() const { return m_slug; }
    const QVariantMap &preview() const { return m_preview; }
    bool inviteFailed() const { return m_failed; }
    bool joining() const { return m_joining; }
    QString shows() const;
    QVariantList users() const;

    // "Вступить" (one join per press while one runs) or "Открыть" for a chat the user is in.
    Q_INVOKABLE void join();
    Q_INVOKABLE void openUser(const QString &userId);

    static constexpr int kDebounceMs = 300;

signals:
    void appChanged();
    void changed();

private:
    QCoro::Task<> fetchInvite(QString slug);

    QPointer<state::AppState> m_app;
    QMetaObject::Connection m_searchLink;
    QString m_query;
    QString m_slug;
    QVariantMap m_preview;
    bool m_failed = false;
    bool m_joining = false;
    QTimer m_debounce;
};

} // namespace admin
