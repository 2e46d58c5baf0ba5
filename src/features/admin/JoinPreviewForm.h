#pragma once

#include "state/AppState.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace admin {

// The join preview dialog: loads the stored target once as a chat invite and offers one join per press, or
// opens the chat the user is in already.
class JoinPreviewForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(QString target READ target NOTIFY changed)
    Q_PROPERTY(QVariantMap preview READ preview NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    explicit JoinPreviewForm(QObject *parent = nullptr);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    const QString &target() const { return m_target; }
    const QVariantMap &preview() const { return m_preview; }
    bool failed() const { return m_failed; }
    bool busy() const { return m_busy; }

    Q_INVOKABLE void join();

signals:
    void changed();

private:
    QCoro::Task<> load(QString target);

    QPointer<state::AppState> m_app;
    QString m_target;
    QVariantMap m_preview;
    bool m_failed = false;
    bool m_busy = false;
};

} // namespace admin
