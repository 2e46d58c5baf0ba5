#pragma once

#include <QObject>
#include <QtQmlIntegration>

class QQmlEngine;
class QJSEngine;

namespace state {
class AppState;
}
namespace model {
struct InvitePreview;
}

namespace app {

class SessionGate;

// What the public preview screen shows of one public group or channel while signed out: the chat's card and
// its member count, or nothing yet (the screen then says it is loading). One per window engine.
class PublicPreview : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString gradient READ gradient NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    Q_PROPERTY(QString handle READ handle NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(bool verified READ verified NOTIFY changed)
    Q_PROPERTY(bool group READ group NOTIFY changed)
    Q_PROPERTY(QString countLine READ countLine NOTIFY changed)
public:
    struct Card
    {
        QString name, gradient, initials, avatarUrl, handle, description, kind;
        bool verified = false;
        qint64 members = 0;
    };

    explicit PublicPreview(QObject *parent); // no default: QML must use create()
    static PublicPreview *of(QQmlEngine *engine);
    static PublicPreview *create(QQmlEngine *engine, QJSEngine *);

    // 999 → "999", 1,000 → "1.0K", 9,999 → "10.0K", 10,000 → "10K", 1,000,000 → "1.0M".
    static QString compactCount(qint64 count);
    // The count with "подписчиков" for a channel, else "участников".
    static QString countLineFor(qint64 count, const QString &kind);

    static Card cardOf(const model::InvitePreview &preview);

    void setCard(const Card &card);
    void clear();
    // The app was started with the link of a public chat: once the session turns out signed out, the preview
    // of that chat shows instead of the sign-in gate, its card asked of the service. A chat the service does
    // not show leaves the gate; signing in ends the preview.
    void enter(state::AppState &app, SessionGate &gate, const QString &slug);
    // Both buttons: back to the sign-in gate.
    Q_INVOKABLE void exitToAuth();

    bool loaded() const { return m_loaded; }
    const QString &name() const { return m_card.name; }
    const QString &gradient() const { return m_card.gradient; }
    const QString &initials() const { return m_card.initials; }
    const QString &avatarUrl() const { return m_card.avatarUrl; }
    const QString &handle() const { return m_card.handle; }
    const QString &description() const { return m_card.description; }
    bool verified() const { return m_card.verified; }
    bool group() const { return m_card.kind != QLatin1String("channel"); }
    QString countLine() const { return countLineFor(m_card.members, m_card.kind); }

signals:
    void changed();
    void exitRequested();

private:
    void statusSeen(state::AppState &app, SessionGate &gate);

    Card m_card;
    bool m_loaded = false;
    QString m_slug;
    bool m_asked = false;
    QMetaObject::Connection m_statusLink;
};

} // namespace app
