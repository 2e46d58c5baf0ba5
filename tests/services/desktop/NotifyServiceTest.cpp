#include "services/desktop/NotifyService.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>

#include <qcoro/qcorotask.h>

namespace {

// A notification server on the private session bus of the test.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown
    {
        QString title, body;
        quint32 id;
    };
    std::vector<Shown> shown;
    QList<quint32> closed;

public slots:
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
    quint32 Notify(const QString &, quint32, const QString &, const QString &summary, const QString &body,
        const QStringList &, const QVariantMap &, int)
    {
        const quint32 id = quint32(shown.size() + 1);
        shown.push_back({summary, body, id});
        return id;
    }
    void CloseNotification(quint32 id) { closed.push_back(id); }
};

template <typename F> bool waitUntil(F done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(NotifyService, ShowsOnlyWhenReadyAndClosesAChatsNotificationsWhenItOpens)
{
    auto bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "run under dbus-run-session";

    services::NotifyService notify;
    notify.show("early", "nothing yet", "c1", "messages"); // before init: dropped, not queued

    // Without a notification service init fails quietly.
    bool done = false;
    // The closure outlives its task (a coroutine reads its captures through it).
    const auto initialise = [&]() -> QCoro::Task<> {
        co_await notify.init();
        done = true;
    };
    auto first = initialise();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(notify.ready());

    FakeNotifications server;
    ASSERT_TRUE(
        bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    done = false;
    auto second = initialise();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(notify.ready());

    notify.show("Bob", "<b>hi</b> & bye", "c1", "messages");
    notify.show("Eve", "second", "c2", "messages");
    ASSERT_TRUE(waitUntil([&] { return server.shown.size() == 2; }));
    EXPECT_EQ(server.shown[0].title, QStringLiteral("Bob"));
    EXPECT_EQ(server.shown[0].body, QStringLiteral("&lt;b&gt;hi&lt;/b&gt; &amp; bye"));
    QCoreApplication::processEvents();

    notify.cancel("c1");
    ASSERT_TRUE(waitUntil([&] { return !server.closed.isEmpty(); }));
    EXPECT_EQ(server.closed, QList<quint32>{server.shown[0].id});
    bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
}

} // namespace

#include "NotifyServiceTest.moc"
