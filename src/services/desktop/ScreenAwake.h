#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

namespace services {

// Keeps the display awake while held: the freedesktop ScreenSaver inhibit on the session bus, released when
// let go or when this object goes. A bus without the service leaves the display as it is.
class ScreenAwake : public QObject
{
    Q_OBJECT
public:
    explicit ScreenAwake(QString reason, QObject *parent = nullptr);
    ScreenAwake(QString reason, QDBusConnection bus, QObject *parent = nullptr);
    ~ScreenAwake() override;

    void setHeld(bool held);
    bool held() const { return m_held; }
    // The service's cookie while the inhibit is in force.
    std::optional<uint> cookie() const { return m_cookie; }

signals:
    void cookieChanged();

private:
    void release();

    QString m_reason;
    QDBusConnection m_bus;
    bool m_held = false;
    bool m_asking = false;
    std::optional<uint> m_cookie;
};

} // namespace services
