// The full-window screens and modals of the real main window against the local service: each one takes every
// click, wheel turn and key over its area. Clicks on its empty parts, a wheel turn there and typed keys open no
// menu under it, scroll nothing, type nothing into the composer and send the service nothing; its close
// control closes it alone; and once it is gone the window looks as it did before it opened.
#include "LocalAppHarness.h"

#include "features/moderation/ModerationSession.h"
#include "state/AppState.h"
#include "state/messages/ReplyActions.h"
#include "state/navigation/NavigationState.h"
#include "state/settings/SettingsState.h"
#include "state/stores/OverlayState.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QStyleHints>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <functional>

using namespace apptest;

namespace {

const Account kGleb{QStringLiteral("admin@zelmor.local"), QStringLiteral("admin-local-4")};
const QString kGroupChat = QStringLiteral("g4"); // "Общий чат", Anna's own group

moderation::ModerationSession &moderationOf(LocalApp &app)
{
    return *moderation::ModerationSession::of(app.window()->engine());
}

// What the user could see change under a screen.
struct Under
{
    QString activeChat;
    bool menuOpen = false;
    qreal listY = 0;
    QString composerText;
    bool operator==(const Under &) const = default;
};

Under under(LocalApp &app)
{
    Under seen;
    seen.activeChat = app.appState().nav()->active();
    seen.menuOpen = app.appState().overlays()->ctxOpen();
    if (QQuickItem *list = app.find(QStringLiteral("messageList"), 0))
        seen.listY = list->property("contentY").toReal();
    if (QQuickItem *field = app.find(QStringLiteral("composerField"), 0))
        seen.composerText = field->property("text").toString();
    return seen;
}

void PrintTo(const Under &u, std::ostream *out)
{
    *out << QStringLiteral("chat=%1 menu=%2 listY=%3 composer=\"%4\"")
                .arg(u.activeChat)
                .arg(u.menuOpen)
                .arg(u.listY)
                .arg(u.composerText)
                .toStdString();
}

void wheel(LocalApp &app, QPoint at)
{
    QWheelEvent event(QPointF(at), app.window()->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, -360), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(app.window(), &event);
}

// The share of pixels that differ between two grabs of the window, outside `skip`.
double changedShare(const QImage &a, const QImage &b, QRect skip)
{
    if (a.size() != b.size())
        return 1;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 changed = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            changed += p[col] != q[col] && !skip.contains(col, row);
    }
    return double(changed) / double(x.width() * x.height());
}

// The composer's caret blinks on its own: the place it may draw in.
QRect caretPlace(LocalApp &app)
{
    if (QQuickItem *field = app.find(QStringLiteral("composerField"), 0))
        return field->mapRectToScene(QRectF(-4, -4, field->width() + 8, field->height() + 8)).toAlignedRect();
    return {};
}

// The window once it stands still: pictures still coming in (avatars, previews) land before it is taken, so a
// loaded machine does not count them as the screen's doing.
QImage settledLook(LocalApp &app)
{
    QImage look = app.window()->grabWindow();
    for (int i = 0; i < 25; ++i) {
        QTest::qWait(200);
        QImage next = app.window()->grabWindow();
        const bool still = changedShare(look, next, caretPlace(app)) == 0.0;
        look = std::move(next);
        if (still)
            break;
    }
    return look;
}

// The requests of `userId` the service logged from line `from` on.
QStringList requestsSince(LocalService &service, int from, const QString &userId)
{
    QStringList found;
    const QStringList lines = service.lines();
    for (int i = from; i < lines.size(); ++i)
        // The chat list's own sync and the live stream's liveness question run on their timers, whatever is shown.
        if (lines[i].contains(QStringLiteral(" user=") + userId + u' ')
            && !lines[i].startsWith(QStringLiteral("ChatService/GetChats "))
            && !lines[i].startsWith(QStringLiteral("AuthService/Me ")))
            found << lines[i];
    return found;
}

struct Screen
{
    const char *name;
    std::function<void(LocalApp &)> open;
    std::function<bool(LocalApp &)> isOpen;
    QString item; // the screen's item, visible while it is up
    QString closeButton; // its own close control; none for a modal whose scrim closes it
    // Empty places of the screen at 1180x760: nothing of the screen's own is there.
    std::vector<QPoint> empty;
};

const std::vector<QPoint> kFullWindowEmpty{{800, 60}, {40, 745}, {1140, 745}, {590, 560}};
const std::vector<QPoint> kSheetEmpty{{40, 400}, {1140, 400}, {40, 745}, {1140, 120}};

// Opens the screen over the window as it is, clicks, turns the wheel and types over its empty parts, then
// closes it with its own control; nothing under it may change or reach the service.
void checkScreen(LocalService &service, LocalApp &app, const QString &userId, const Screen &screen)
{
    SCOPED_TRACE(screen.name);
    app.window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.window(), 5000));
    QTest::mouseMove(app.window(), QPoint(1179, 759));
    QTest::qWait(400);
    const Under before = under(app);
    QQuickItem *const keysBefore = app.window()->activeFocusItem();
    const QImage look = settledLook(app);

    screen.open(app);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.isOpen(app); }, 5000));
    ASSERT_TRUE(app.find(screen.item));
    QTest::qWait(800); // the screen's own loads go first
    // SCREENS_OPEN naming a folder keeps each open screen's picture there, to compare two renderers' pictures
    // with renderer_diff (the staff desk and the moderation screens, which no gallery draws).
    if (const QString folder = qEnvironmentVariable("SCREENS_OPEN"); !folder.isEmpty())
        app.window()->grabWindow().save(
            QDir(folder).filePath(userId + u'-' + QString::fromUtf8(screen.name) + QStringLiteral(".png")));
    const int mark = int(service.lines().size());

    const bool scrimCloses = screen.closeButton.isEmpty();
    for (const QPoint &at : screen.empty) {
        QTest::mouseMove(app.window(), at);
        wheel(app, at);
        if (scrimCloses)
            continue;
        QTest::mouseClick(app.window(), Qt::LeftButton, {}, at);
        QTest::qWait(120);
        QTest::mouseClick(app.window(), Qt::RightButton, {}, at);
        QTest::mouseDClick(app.window(), Qt::LeftButton, {}, at);
        QTest::qWait(120);
    }
    app.type(QStringLiteral("zz"));
    QTest::qWait(500);
    EXPECT_TRUE(screen.isOpen(app)) << "a click on an empty place closed it";
    const Under during = under(app);
    EXPECT_EQ(during, before);
    // A screen whose own field took the keys keeps them; else its bottom layer holds them and gives them back.
    QQuickItem *const keysDuring = app.window()->activeFocusItem();
    const bool sinkHeldKeys
        = keysDuring && QString::fromLatin1(keysDuring->metaObject()->className()).startsWith(u"InputSink");

    if (scrimCloses)
        QTest::mouseClick(app.window(), Qt::LeftButton, {}, screen.empty.front());
    else
        ASSERT_TRUE(app.clickNamed(screen.closeButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.isOpen(app); }, 5000));
    QTest::mouseMove(app.window(), QPoint(1179, 759));
    QTest::qWait(600);
    const Under after = under(app);
    if (sinkHeldKeys && keysBefore && keysBefore->objectName() == u"composerField") {
        EXPECT_EQ(app.window()->activeFocusItem(), keysBefore) << "the keys went back to the composer";
    }
    EXPECT_EQ(after, before);
    const QStringList heard = requestsSince(service, mark, userId);
    EXPECT_TRUE(heard.isEmpty()) << heard.join(u'\n').toStdString();
    // The caret's text is compared above.
    const QImage now = app.window()->grabWindow();
    EXPECT_EQ(changedShare(look, now, caretPlace(app)), 0.0);
    if (qEnvironmentVariableIsSet("SCREENS_DUMP")) {
        look.save(QStringLiteral("/tmp/screens-%1-before.png").arg(QString::fromUtf8(screen.name)));
        now.save(QStringLiteral("/tmp/screens-%1-after.png").arg(QString::fromUtf8(screen.name)));
    }
}

} // namespace

TEST(ScreensLocal, EachFullWindowScreenTakesEveryClickWheelAndKeyOverItsArea)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());

    // Anna with her group open under the screens, its "⋮" right under their "Закрыть".
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kGroupChat));
    // A steady caret: the window's look before a screen and after it compare pixel for pixel.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    anna.click(anna.find(QStringLiteral("composerField")));
    QTest::qWait(1500); // the date chip of the opening scroll fades
    const std::vector<Screen> own{
        {"От модерации", [](LocalApp &app) { moderationOf(app).openMyNotices(); },
            [](LocalApp &app) { return moderationOf(app).myNoticesOpen(); }, QStringLiteral("myNoticesLayer"),
            QStringLiteral("moderationClose"), kFullWindowEmpty},
        {"Мои жалобы", [](LocalApp &app) { moderationOf(app).openMyReports(); },
            [](LocalApp &app) { return moderationOf(app).myReportsOpen(); }, QStringLiteral("myReportsLayer"),
            QStringLiteral("moderationClose"), kFullWindowEmpty},
        {"Пожаловаться", [](LocalApp &app) { app.appState().replies()->openChatReport(kGroupChat); },
            [](LocalApp &app) { return app.appState().replies()->reportOpen(); }, QStringLiteral("reportCard"),
            QStringLiteral("reportClose"), kSheetEmpty},
        {"Новости", [](LocalApp &app) { app.appState().overlays()->openNews(); },
            [](LocalApp &app) { return app.appState().overlays()->newsOpen(); }, QStringLiteral("newsScreen"),
            QStringLiteral("newsCloseScreen"), kFullWindowEmpty},
        {"Настройки", [](LocalApp &app) { app.appState().settings()->openSettings(); },
            [](LocalApp &app) { return app.appState().settings()->settingsOpen(); }, QStringLiteral("settingsScrim"),
            {}, {{10, 400}, {1170, 400}, {590, 752}}},
        {"Новое сообщение", [](LocalApp &app) { app.appState().nav()->openCompose(); },
            [](LocalApp &app) { return app.appState().nav()->modal() == u"compose"; }, QStringLiteral("composeCard"),
            {}, {{100, 400}, {1080, 400}, {590, 752}}},
        {"Меню", [](LocalApp &app) { app.appState().nav()->openDrawer(); },
            [](LocalApp &app) { return app.appState().nav()->drawerOpen(); }, QStringLiteral("drawerPanel"), {},
            {{900, 400}, {1100, 700}, {700, 120}}},
    };
    for (const Screen &screen : own)
        checkScreen(service, anna, QStringLiteral("u1"), screen);

    // The staff administrator's desk, appointments and administration.
    LocalApp gleb(service);
    ASSERT_TRUE(gleb.signInDirect(kGleb));
    const std::vector<Screen> staff{
        {"Стол", [](LocalApp &app) { moderationOf(app).openStaffQueue(); },
            [](LocalApp &app) { return moderationOf(app).staffQueueOpen(); }, QStringLiteral("staffQueueLayer"),
            QStringLiteral("moderationClose"), kFullWindowEmpty},
        {"Модераторы", [](LocalApp &app) { moderationOf(app).openStaffDesk(); },
            [](LocalApp &app) { return moderationOf(app).staffDeskOpen(); }, QStringLiteral("staffAppointLayer"),
            QStringLiteral("appointClose"), kFullWindowEmpty},
    };
    for (const Screen &screen : staff)
        checkScreen(service, gleb, QStringLiteral("staff_admin"), screen);

    for (LocalApp *app : {&anna, &gleb})
        EXPECT_TRUE(app->warnings().isEmpty()) << app->warnings().join(u'\n').toStdString();
}
