#pragma once

#include "models/Message.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQmlIntegration>

namespace state {
class AppState;
}

namespace profile {

// The text of a mini-window bubble: the text (a photo's with "📷 " before it), else the voice note's or the
// photo's label; empty gives no bubble.
QString miniBubbleText(const model::Message &message);

// What the in-window mini chat panel shows: its chat (the listed one, else the open one) and that chat's
// loaded messages, oldest first, as {text, out, time}. Nothing while no mini chat is set.
class MiniWindowView : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("state/AppState.h")
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString gradient READ gradient NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    Q_PROPERTY(QVariantList messages READ messages NOTIFY changed)
public:
    explicit MiniWindowView(QObject *parent = nullptr);

    state::AppState *app() const;
    void setApp(state::AppState *app);
    bool shown() const { return m_shown; }
    const QString &name() const { return m_name; }
    const QString &gradient() const { return m_gradient; }
    const QString &initials() const { return m_initials; }
    const QString &avatarUrl() const { return m_avatarUrl; }
    const QVariantList &messages() const { return m_messages; }

signals:
    void appChanged();
    void changed();

private:
    void refresh();

    QPointer<state::AppState> m_app;
    QList<QMetaObject::Connection> m_links;
    bool m_shown = false;
    QString m_name;
    QString m_gradient;
    QString m_initials;
    QString m_avatarUrl;
    QVariantList m_messages;
};

} // namespace profile
