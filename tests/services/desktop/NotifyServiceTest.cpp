#include "services/desktop/NotifyService.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>

#include <qcoro/qcorotask.h>

#include <memory>

namespace {

// A notification daemon on its own connection to the test's private session bus, as a separate program
// would be. Its ids start at `firstId`.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    FakeNotifications(const QString &connection, QStringList capabilities, quint32 firstId = 1)
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection))
        , m_capabilities(std::move(capabilities))
        , m_next(firstId)
    {
        EXPECT_TRUE(m_bus.registerObject(
            QStringLiteral("/org/freedesktop/Notifications"), this, QDBusConnection::ExportAllSlots));
        EXPECT_TRUE(m_bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }
    ~FakeNotifications() override
    {
        m_bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        QDBusConnection::disconnectFromBus(m_bus.name());
    }

    struct Shown
    {
        QString title, body;
        quint32 id;
    };
    std::vector<Shown> shown;
    QList<quint32> closed;

    // The user dismissed a notification: the daemon says so on the bus.
    void dismiss(quint32 id)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("NotificationClosed"));
        signal << id << quint32(2);
        m_bus.send(signal);
    }

public slots:
    QStringList GetCapabilities() { return m_capabilities; }
    quint32 Notify(const QString &, quint32, const QString &, const QString &summary, const QString &body,
        const QStringList &, const QVariantMap &, int)
    {
        shown.push_back({summary, body, m_next});
        return m_next++;
    }
    void CloseNotification(quint32 id) { closed.push_back(id); }

private:
    QDBusConnection m_bus;
    QStringList m_capabilities;
    quint32 m_next;
};

template <typename F> bool waitUntil(F done, int timeoutMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Lets every queued bus message arrive.
void settle()
{
    waitUntil([] { return false; }, 300);
}

bool initialise(services::NotifyService &notify)
{
    bool done = false;
    // The closure outlives its task (a coroutine reads its captures through it).
    const auto run = [&]() -> QCoro::Task<> {
        co_await notify.init();
        done = true;
    };
    auto task = run();
    return waitUntil([&] { return done; });
}

TEST(NotifyService, ShowsOnlyWhenReadyAndEscapesOnlyForADaemonThatReadsMarkup)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";

    services::NotifyService notify;
    notify.show("early", "nothing yet", "c1", "messages"); // before init: dropped, not queued
    ASSERT_TRUE(initialise(notify)); // without a notification service init fails quietly
    EXPECT_FALSE(notify.ready());

    const QString body = QStringLiteral("<b>hi</b> & bye");
    const struct
    {
        const char *name;
        QStringList capabilities;
        QString shown;
    } cases[] = {
        {"plain text daemon", {"body", "actions"}, body},
        {"markup daemon", {"body", "body-markup"}, QStringLiteral("&lt;b&gt;hi&lt;/b&gt; &amp; bye")},
    };
    int n = 0;
    for (const auto &c : cases) {
        auto daemon = std::make_unique<FakeNotifications>(QStringLiteral("daemon%1").arg(++n), c.capabilities);
        services::NotifyService fresh;
        ASSERT_TRUE(initialise(fresh));
        ASSERT_TRUE(fresh.ready()) << c.name;
        fresh.show("Bob", body, "c1", "messages");
        ASSERT_TRUE(waitUntil([&] { return daemon->shown.size() == 1; })) << c.name;
        EXPECT_EQ(daemon->shown[0].title, QStringLiteral("Bob")) << c.name;
        EXPECT_EQ(daemon->shown[0].body, c.shown) << c.name;
        settle();
        fresh.cancel("c1");
        ASSERT_TRUE(waitUntil([&] { return !daemon->closed.isEmpty(); })) << c.name;
        EXPECT_EQ(daemon->closed, QList<quint32>{daemon->shown[0].id}) << c.name;
    }
}

TEST(NotifyService, ForgetsIdsTheDaemonClosedOrThatBelongToAnEarlierDaemon)
{
    auto daemon = std::make_unique<FakeNotifications>(QStringLiteral("first"), QStringList{"body"});
    services::NotifyService notify;
    ASSERT_TRUE(initialise(notify));
    ASSERT_TRUE(notify.ready());

    // Dismissed by the user: opening its chat later closes nothing (the id may belong to someone else now).
    notify.show("Bob", "one", "c1", "messages");
    notify.show("Eve", "two", "c2", "messages");
    ASSERT_TRUE(waitUntil([&] { return daemon->shown.size() == 2; }));
    settle();
    daemon->dismiss(daemon->shown[0].id);
    settle();
    notify.cancel("c1");
    settle();
    EXPECT_TRUE(daemon->closed.isEmpty());

    // The daemon restarts and numbers from 1 again; another application's notification gets the id our
    // chat's notification had. Opening the chat must not close it.
    daemon.reset();
    daemon = std::make_unique<FakeNotifications>(QStringLiteral("second"), QStringList{"body", "body-markup"});
    const quint32 reused = daemon->Notify("other-app", 0, {}, "Other", "theirs", {}, {}, -1);
    EXPECT_EQ(reused, 1u);
    settle();
    notify.cancel("c2");
    settle();
    EXPECT_TRUE(daemon->closed.isEmpty());

    // The new daemon reads markup, and its own ids are kept and closed as before.
    notify.show("Bob", "<i>x</i>", "c3", "messages");
    ASSERT_TRUE(waitUntil([&] { return daemon->shown.size() == 2; }));
    EXPECT_EQ(daemon->shown[1].body, QStringLiteral("&lt;i&gt;x&lt;/i&gt;"));
    settle();
    notify.cancel("c3");
    ASSERT_TRUE(waitUntil([&] { return !daemon->closed.isEmpty(); }));
    EXPECT_EQ(daemon->closed, QList<quint32>{daemon->shown[1].id});
}

} // namespace

#include "NotifyServiceTest.moc"
