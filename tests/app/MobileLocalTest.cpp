// The narrow layout of the real main window against the real local service, driven only as a user can: taps,
// typing, touch swipes and long presses, Escape and the mouse's back button, at a phone's size.
#include "LocalAppHarness.h"

#include "features/mobile/MobileShellState.h"
#include "state/AppState.h"
#include "state/chatlist/ChatListState.h"
#include "state/chatlist/FolderState.h"
#include "state/composer/ComposerState.h"
#include "state/navigation/NavigationState.h"
#include "state/settings/SettingsState.h"
#include "state/stores/MessageListModel.h"
#include "state/stores/MessageStore.h"

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace apptest;

namespace {

// The navigation of the narrow shell the root view shows, or none while the desktop shows.
mobile::MobileShellState *shellOf(LocalApp &app)
{
    QQuickItem *layer = app.find(QStringLiteral("narrowShell"), 0);
    auto *shell = layer ? layer->property("item").value<QQuickItem *>() : nullptr;
    return shell ? shell->property("shellState").value<mobile::MobileShellState *>() : nullptr;
}

bool sentToService(const localtest::Session &peer, const QString &chatId, const QString &text)
{
    for (const QString &e : std::as_const(peer.events))
        if (e.startsWith(QStringLiteral("message:") + chatId) && e.endsWith(QLatin1Char(':') + text))
            return true;
    return false;
}

bool within(const QQuickItem *item, const QString &ancestor)
{
    for (const QQuickItem *up = item->parentItem(); up; up = up->parentItem())
        if (up->objectName() == ancestor)
            return true;
    return false;
}

// A finger on the window: taps, drags and long presses arrive as touch events.
QPointingDevice *finger()
{
    static QPointingDevice *device = QTest::createTouchDevice();
    return device;
}

class MobileLocal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("TALVIK_CAPTURE_SOURCE", "synthetic");
        ASSERT_TRUE(service.startSeeded());
        anna = std::make_unique<LocalApp>(service, QSize(420, 800));
        ASSERT_TRUE(anna->window());
        ASSERT_TRUE(anna->signInDirect(kAnna));
        ASSERT_TRUE(QTest::qWaitFor([&] { return (shell = shellOf(*anna)) != nullptr; }, 5000));
        EXPECT_FALSE(anna->find(QStringLiteral("sidebar"), 0));
        // The home's rows are in: the first click of a test lands on a settled list.
        ASSERT_TRUE(anna->find(rowOf(kAnnaBorisChat), 10000));
        anna->window()->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(anna->window(), 5000));
    }
    void TearDown() override
    {
        if (anna) {
            EXPECT_TRUE(anna->warnings().isEmpty()) << anna->warnings().join(u'\n').toStdString();
        }
        anna.reset();
        qunsetenv("TALVIK_CAPTURE_SOURCE");
    }

    static QString rowOf(const QString &chatId) { return QStringLiteral("mobileChatRow_") + chatId; }

    state::AppState &app() const { return anna->appState(); }

    // The home shows the chat's row (the list's delegate, visible).
    bool homeShows(const QString &chatId) const
    {
        return anna->find(QStringLiteral("mobileHome"), 0) && anna->find(rowOf(chatId), 0);
    }

    bool chatShown(const QString &chatId) const
    {
        return shell->chatOpen() && shell->chatProgress() == 1 && app().nav()->active() == chatId
            && anna->find(QStringLiteral("mobileChatScreen"), 0);
    }

    // Some text of the open chat's message list reads `text`.
    bool listShows(const QString &text) const
    {
        return anna->findWhere([&](QQuickItem *item) {
            return item->isVisible() && item->property("text").toString().contains(text)
                && within(item, QStringLiteral("mobileMessageList"));
        }) != nullptr;
    }

    // Waits until nothing on the home's path moves any more, then taps where the item is.
    void tap(QQuickItem *item) const { anna->click(item); }
    bool tapNamed(const QString &name, int timeoutMs = 5000) const { return anna->clickNamed(name, timeoutMs); }

    // Swipes the chat's row open once it stands still; a swipe that starts while the list still lays itself
    // out misses the row, so the user swipes again (at most three times).
    bool swipeOpen(const QString &chatId) const
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            QPointer<QQuickItem> row = anna->find(rowOf(chatId));
            QPointF last(-1, -1);
            for (int frame = 0; frame < 60 && row; ++frame) {
                const QPointF now = row->mapToScene(QPointF(0, 0));
                if (now == last)
                    break;
                last = now;
                QTest::qWait(16);
            }
            if (!row)
                continue;
            swipeLeft(row, 200);
            if (anna->find(QStringLiteral("swipe_mute"), 1500))
                return true;
        }
        return false;
    }

    // A finger pressing `item` near its right edge and pulling it `dx` to the left in small steps.
    void swipeLeft(QQuickItem *item, int dx) const
    {
        const QPoint from = item->mapToScene(QPointF(item->width() - 40, item->height() / 2)).toPoint();
        const int id = nextTouch++;
        QTest::touchEvent(anna->window(), finger()).press(id, from, anna->window());
        for (int step = 1; step <= 10; ++step) {
            QTest::qWait(10); // the finger's pace
            QTest::touchEvent(anna->window(), finger()).move(id, from - QPoint(dx * step / 10, 0), anna->window());
        }
        QTest::touchEvent(anna->window(), finger()).release(id, from - QPoint(dx, 0), anna->window());
    }

    // A finger tapping `item` once it stands still.
    bool touchTap(const QString &name) const
    {
        QPointer<QQuickItem> item = anna->find(name);
        if (!item)
            return false;
        QPointF last(-1, -1);
        for (int frame = 0; frame < 60 && item; ++frame) {
            const QPointF now = item->mapToScene(QPointF(0, 0));
            if (now == last)
                break;
            last = now;
            QTest::qWait(16);
        }
        if (!item)
            return false;
        touchTapAt(anna->centreOf(item));
        return true;
    }
    void touchTapAt(QPoint at) const
    {
        const int id = nextTouch++;
        QTest::touchEvent(anna->window(), finger()).press(id, at, anna->window());
        QTest::touchEvent(anna->window(), finger()).release(id, at, anna->window());
    }

    // A finger held on `item` until `shown` holds (or five seconds pass), then lifted.
    bool longPress(QQuickItem *item, const std::function<bool()> &shown) const
    {
        const QPoint at = anna->centreOf(item);
        const int id = nextTouch++;
        QTest::touchEvent(anna->window(), finger()).press(id, at, anna->window());
        const bool ok = QTest::qWaitFor(shown, 5000);
        QTest::touchEvent(anna->window(), finger()).release(id, at, anna->window());
        return ok;
    }

    bool openChatFromHome(const QString &chatId) const
    {
        return tapNamed(rowOf(chatId), 10000) && QTest::qWaitFor([&] { return chatShown(chatId); }, 5000);
    }

    // The narrow composer's field, clicked so it takes the keys.
    // The desktop's own composer field once it shows: the narrow one of the same name hides with its shell.
    QQuickItem *desktopComposer() const
    {
        QQuickItem *field = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                field = anna->findWhere([](QQuickItem *item) {
                    return item->objectName() == QLatin1String("composerField") && item->isVisible()
                        && !within(item, QStringLiteral("narrowShell"));
                });
                return field != nullptr;
            },
            5000);
        return field;
    }

    QQuickItem *focusComposer() const
    {
        QQuickItem *field = anna->findWhere([](QQuickItem *item) {
            return item->objectName() == QLatin1String("composerField") && item->isVisible()
                && within(item, QStringLiteral("mobileComposerSlot"));
        });
        if (!field)
            return nullptr;
        tap(field);
        return QTest::qWaitFor([&] { return field->hasActiveFocus(); }, 2000) ? field : nullptr;
    }

    LocalService service;
    std::unique_ptr<LocalApp> anna;
    mobile::MobileShellState *shell = nullptr;
    mutable int nextTouch = 0;
};

} // namespace

TEST_F(MobileLocal, OpenSendGoBackAndKeepTheChatAcrossWidths)
{
    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);

    // A row of the home opens its chat over the home.
    ASSERT_TRUE(openChatFromHome(kAnnaBorisChat));
    EXPECT_TRUE(app().chatVisible());
    EXPECT_FALSE(anna->find(QStringLiteral("mobileTabBar"), 0));

    // Typed into the narrow composer and sent with its button: the field empties, the message shows in the
    // list and reaches the other side.
    const QString text = QStringLiteral("Привет из узкого окна");
    QQuickItem *field = focusComposer();
    ASSERT_TRUE(field);
    EXPECT_FALSE(anna->find(QStringLiteral("sendButton"), 0)); // the microphone while the field is empty
    anna->type(text);
    ASSERT_EQ(field->property("text").toString(), text);
    ASSERT_TRUE(tapNamed(QStringLiteral("sendButton")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->property("text").toString().isEmpty(); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return sentToService(*boris, kAnnaBorisChat, text); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return listShows(text); }, 5000));
    EXPECT_TRUE(anna->find(QStringLiteral("recordButton"), 2000));

    // Escape goes home: the chat slides out, the active chat stays.
    QTest::keyClick(anna->window(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shell->chatOpen() && !shell->chatBuilt(); }, 3000));
    EXPECT_FALSE(app().chatVisible());
    EXPECT_TRUE(anna->find(QStringLiteral("mobileTabBar"), 2000));
    // Back with nothing left to close leaves the window as it is.
    QTest::keyClick(anna->window(), Qt::Key_Escape);
    EXPECT_TRUE(anna->window()->isVisible());
    EXPECT_TRUE(anna->find(QStringLiteral("mobileHome"), 0));
    EXPECT_EQ(shell, shellOf(*anna));

    // The mouse's back button does the same.
    ASSERT_TRUE(openChatFromHome(kAnnaBorisChat));
    QTest::mouseClick(anna->window(), Qt::BackButton, {}, QPoint(210, 400));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shell->chatOpen(); }, 3000));
    EXPECT_TRUE(anna->find(QStringLiteral("mobileHome"), 2000));

    // With the chat open and a draft typed, the desktop keeps both...
    ASSERT_TRUE(openChatFromHome(kAnnaBorisChat));
    const QString draft = QStringLiteral("Черновик, который переживёт окно");
    ASSERT_TRUE(focusComposer());
    anna->type(draft);
    ASSERT_EQ(app().composer()->draftText(), draft);
    anna->window()->resize(1180, 760);
    QQuickItem *desktopField = desktopComposer();
    ASSERT_TRUE(desktopField);
    EXPECT_EQ(app().nav()->active(), kAnnaBorisChat);
    EXPECT_TRUE(QTest::qWaitFor([&] { return desktopField->property("text").toString() == draft; }, 2000));
    tap(desktopField);
    anna->type(QStringLiteral("!"));
    ASSERT_EQ(app().composer()->draftText(), draft + QLatin1Char('!'));

    // ...and the narrow window shows the chat at once, without a slide, the draft still in its field.
    anna->window()->resize(420, 800);
    ASSERT_TRUE(QTest::qWaitFor([&] { return (shell = shellOf(*anna)) != nullptr; }, 5000));
    EXPECT_TRUE(shell->chatOpen());
    EXPECT_EQ(shell->chatProgress(), 1);
    EXPECT_EQ(app().nav()->active(), kAnnaBorisChat);
    QQuickItem *narrowField = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            narrowField = anna->findWhere([](QQuickItem *item) {
                return item->objectName() == QLatin1String("composerField") && item->isVisible()
                    && within(item, QStringLiteral("mobileComposerSlot"));
            });
            return narrowField != nullptr;
        },
        5000));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return narrowField->property("text").toString() == draft + QLatin1Char('!'); }, 2000));
}

// Both layouts are kept across widths: the narrow shell hidden under the desktop rests, and shown again it
// follows what the desktop did meanwhile, its chat in front at once (no slide, no flight).
TEST_F(MobileLocal, TheKeptNarrowShellFollowsTheDesktopAcrossWidths)
{
    ASSERT_TRUE(openChatFromHome(kAnnaBorisChat));
    QPointer<mobile::MobileShellState> kept = shell;
    QPointer<QQuickItem> screen = anna->find(QStringLiteral("mobileChatScreen"), 0);
    ASSERT_TRUE(screen);

    // On the desktop another chat is opened from the sidebar and a draft typed into its field.
    anna->window()->resize(1180, 760);
    ASSERT_TRUE(anna->find(QStringLiteral("sidebar"), 5000));
    EXPECT_FALSE(shellOf(*anna));
    ASSERT_TRUE(kept);
    ASSERT_TRUE(tapNamed(QStringLiteral("chatRow_") + kAnnaVeraChat));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app().nav()->active() == kAnnaVeraChat; }, 3000));
    QQuickItem *desktopField = desktopComposer();
    ASSERT_TRUE(desktopField);
    tap(desktopField);
    const QString draft = QStringLiteral("С широкого окна");
    anna->type(draft);
    ASSERT_EQ(app().composer()->draftText(), draft);

    // Narrow again: the same shell and chat screen, the desktop's chat at once, its draft in the narrow field.
    QSignalSpy flights(kept.data(), &mobile::MobileShellState::flightRequested);
    double lowest = 1;
    QObject::connect(kept.data(), &mobile::MobileShellState::chatProgressChanged, kept.data(),
        [&] { lowest = std::min(lowest, kept->chatOpen() ? kept->chatProgress() : 0.0); });
    anna->window()->resize(420, 800);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shellOf(*anna) == kept.data(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return chatShown(kAnnaVeraChat); }, 3000));
    EXPECT_EQ(anna->find(QStringLiteral("mobileChatScreen"), 0), screen.data());
    EXPECT_TRUE(flights.isEmpty());
    EXPECT_EQ(lowest, 1);
    EXPECT_FALSE(anna->find(QStringLiteral("sidebar"), 0));
    QQuickItem *narrowField = focusComposer();
    ASSERT_TRUE(narrowField);
    EXPECT_EQ(narrowField->property("text").toString(), draft);
    QTest::keyClick(anna->window(), Qt::Key_End); // the tap put the caret where it landed, inside the text
    anna->type(QStringLiteral("?"));
    EXPECT_EQ(app().composer()->draftText(), draft + QLatin1Char('?'));
    EXPECT_TRUE(QTest::qWaitFor([&] { return app().chatVisible(); }, 2000));

    // Escape is the narrow back again; with the chat closed on the desktop meanwhile, the narrow window shows
    // the home.
    QTest::keyClick(anna->window(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !kept->chatBuilt(); }, 3000));
    ASSERT_TRUE(openChatFromHome(kAnnaBorisChat));
    anna->window()->resize(1180, 760);
    ASSERT_TRUE(anna->find(QStringLiteral("sidebar"), 5000));
    app().nav()->setActive(QString());
    anna->window()->resize(420, 800);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shellOf(*anna) == kept.data(); }, 5000));
    EXPECT_TRUE(anna->find(QStringLiteral("mobileTabBar"), 3000));
    EXPECT_FALSE(kept->chatOpen());
    EXPECT_FALSE(anna->find(QStringLiteral("mobileChatScreen"), 0));
    EXPECT_TRUE(homeShows(kAnnaBorisChat));
}

TEST_F(MobileLocal, ALayoutSwitchWithALongChatOpenShowsNoFloatingDay)
{
    // The 10,000-message group, open at its newest: the lists place themselves again at each switch (a new
    // size, the rows' estimate made again), which is no scroll toward older, so the floating day never shows.
    ASSERT_TRUE(anna->find(rowOf(kLongHistoryChat), 10000));
    ASSERT_TRUE(openChatFromHome(kLongHistoryChat));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app().history()->model()->count() > 0; }, 10000));
    QTest::qWait(600);
    const auto pillShows = [&] {
        return anna->findWhere([](QQuickItem *item) {
            return item->objectName() == QLatin1String("floatingDatePill") && item->isVisible() && item->opacity() > 0;
        }) != nullptr;
    };
    int framesWithPill = 0;
    QObject::connect(
        anna->window(), &QQuickWindow::frameSwapped, anna->window(), [&] { framesWithPill += pillShows(); });
    for (int round = 0; round < 3; ++round) {
        anna->window()->resize(1180, 760);
        ASSERT_TRUE(anna->find(QStringLiteral("sidebar"), 5000)) << round;
        QTest::qWait(500);
        EXPECT_EQ(framesWithPill, 0) << "wide, round " << round;
        anna->window()->resize(420, 800);
        ASSERT_TRUE(QTest::qWaitFor([&] { return chatShown(kLongHistoryChat); }, 5000)) << round;
        QTest::qWait(500);
        EXPECT_EQ(framesWithPill, 0) << "narrow, round " << round;
    }
    // The wheel toward older still brings it.
    QQuickItem *list = anna->findWhere([](QQuickItem *item) {
        return item->objectName() == QLatin1String("messageList") && item->isVisible()
            && within(item, QStringLiteral("mobileMessageList"));
    });
    ASSERT_TRUE(list);
    const QPoint at = list->mapToScene(QPointF(list->width() / 2, list->height() / 2)).toPoint();
    for (int step = 0; step < 5; ++step) {
        QWheelEvent event(QPointF(at), anna->window()->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(anna->window(), &event);
        QTest::qWait(30);
    }
    EXPECT_TRUE(QTest::qWaitFor(pillShows, 2000));
}

// The message row of the shown list (the narrow one under `ancestor` "mobileMessageList", else the desktop's)
// that covers the list's middle, and that list.
struct RowInView
{
    QQuickItem *list = nullptr;
    QQuickItem *row = nullptr;
};

RowInView middleRow(LocalApp &app, bool narrow)
{
    const auto ours
        = [narrow](const QQuickItem *item) { return within(item, QStringLiteral("mobileMessageList")) == narrow; };
    RowInView found;
    found.list = app.findWhere([&](QQuickItem *item) {
        return item->objectName() == QLatin1String("messageList") && item->isVisible() && ours(item);
    });
    if (!found.list)
        return found;
    const QPointF middle = found.list->mapToScene(QPointF(found.list->width() / 2, found.list->height() / 2));
    found.row = app.findWhere([&](QQuickItem *item) {
        if (!item->objectName().startsWith(QLatin1String("messageRow_")) || !item->isVisible() || !ours(item))
            return false;
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return box.top() <= middle.y() && box.bottom() > middle.y();
    });
    return found;
}

// The list shown after a layout switch takes up where the other one was read: the same message, older than the
// newest, in sight in the other layout, and the history is neither paged nor asked for again.
TEST_F(MobileLocal, ALayoutSwitchKeepsTheMessageTheListWasReadAt)
{
    ASSERT_TRUE(anna->find(rowOf(kLongHistoryChat), 10000));
    ASSERT_TRUE(openChatFromHome(kLongHistoryChat));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app().history()->model()->count() > 0; }, 10000));
    state::MessageListModel *model = app().history()->model();
    // Up some screens with the wheel over the desktop list or a finger on the narrow one, until it has stopped and its
    // older pages are in.
    const auto wheelUp = [&](bool narrow, int notches) {
        RowInView shown = middleRow(*anna, narrow);
        if (!shown.list)
            return false;
        const QPoint at = shown.list->mapToScene(QPointF(shown.list->width() / 2, shown.list->height() / 2)).toPoint();
        for (int step = 0; step < notches; ++step) {
            if (narrow) {
                // A finger pulls the narrow list down a quarter of its height, slowly enough not to fling it.
                const int id = nextTouch++;
                QTest::touchEvent(anna->window(), finger()).press(id, at, anna->window());
                for (int move = 1; move <= 10; ++move) {
                    QTest::qWait(16);
                    QTest::touchEvent(anna->window(), finger()).move(id, at + QPoint(0, 20 * move), anna->window());
                }
                QTest::qWait(150);
                QTest::touchEvent(anna->window(), finger()).release(id, at + QPoint(0, 200), anna->window());
                continue;
            }
            QWheelEvent event(QPointF(at), anna->window()->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 120),
                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(anna->window(), &event);
            QTest::qWait(20);
        }
        double last = -1;
        return QTest::qWaitFor(
            [&] {
                const double y = shown.list->property("contentY").toDouble();
                const bool still
                    = y == last && !shown.list->property("moving").toBool() && !app().history()->activeLoading();
                last = y;
                QTest::qWait(100);
                return still;
            },
            8000);
    };
    struct Case
    {
        const char *what;
        bool fromNarrow;
        int notches; // up with the wheel first; none: down to the newest with the jump button
    };
    const Case cases[] = {
        {"narrow -> wide, the desktop made at the switch", true, 8},
        {"wide -> narrow, scrolled up on the desktop", false, 30},
        {"narrow -> wide, scrolled up further in the narrow list", true, 4},
        {"wide -> narrow, back at the newest on the desktop", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.notches > 0) {
            ASSERT_TRUE(wheelUp(c.fromNarrow, c.notches));
        } else {
            ASSERT_TRUE(tapNamed(QStringLiteral("jumpToBottom")));
            ASSERT_TRUE(wheelUp(c.fromNarrow, 0));
        }
        const RowInView before = middleRow(*anna, c.fromNarrow);
        ASSERT_TRUE(before.row);
        const QString key = before.row->objectName();
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        anna->window()->resize(c.fromNarrow ? QSize(1180, 760) : QSize(420, 800));
        if (c.fromNarrow)
            ASSERT_TRUE(anna->find(QStringLiteral("sidebar"), 5000));
        else
            ASSERT_TRUE(QTest::qWaitFor([&] { return chatShown(kLongHistoryChat); }, 5000));
        QTest::qWait(400);
        // The same message in sight, about the middle of the other layout's list.
        const RowInView after = middleRow(*anna, !c.fromNarrow);
        ASSERT_TRUE(after.list);
        QQuickItem *same = anna->findWhere([&](QQuickItem *item) {
            return item->objectName() == key && item->isVisible()
                && within(item, QStringLiteral("mobileMessageList")) != c.fromNarrow;
        });
        ASSERT_TRUE(same) << key.toStdString();
        const QRectF box = same->mapRectToItem(after.list, QRectF(0, 0, same->width(), same->height()));
        EXPECT_LT(box.top(), after.list->height() * 0.75) << key.toStdString();
        EXPECT_GT(box.bottom(), after.list->height() * 0.25) << key.toStdString();
        EXPECT_EQ(inserted.count() + removed.count() + reset.count(), 0);
    }
}

TEST_F(MobileLocal, SwipeMutesAndThePeekArchivesAndBringsBack)
{
    const QString group = QStringLiteral("g4");
    QQuickItem *row = anna->find(rowOf(group), 10000);
    ASSERT_TRUE(row);
    const auto muted = [&] { return app().chatList()->find(group) && app().chatList()->find(group)->mute; };
    const auto muteMarkShown = [&] {
        QQuickItem *r = anna->find(rowOf(group), 0);
        QQuickItem *mark = r ? anna->findWhere([&](QQuickItem *item) {
            return item->objectName() == QLatin1String("muteMark") && item->isVisible() && within(item, rowOf(group));
        })
                             : nullptr;
        return mark != nullptr;
    };
    ASSERT_FALSE(muted());
    ASSERT_FALSE(muteMarkShown());

    // A swipe to the left uncovers the row's actions; mute acts at once and the row closes.
    ASSERT_TRUE(swipeOpen(group));
    ASSERT_TRUE(touchTap(QStringLiteral("swipe_mute")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return muted() && muteMarkShown(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !anna->find(QStringLiteral("swipe_mute"), 0); }, 3000));
    // The same swipe gives the sound back.
    ASSERT_TRUE(swipeOpen(group));
    ASSERT_TRUE(touchTap(QStringLiteral("swipe_mute")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !muted() && !muteMarkShown(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !anna->find(QStringLiteral("swipe_mute"), 0); }, 3000));

    // A long press opens the chat's peek over the whole window; a tap outside its card closes it and does
    // nothing else, not even where the tab bar was.
    QQuickItem *profileTab = anna->find(QStringLiteral("tab_2"));
    ASSERT_TRUE(profileTab);
    const QPoint outside = anna->centreOf(profileTab);
    row = anna->find(rowOf(group));
    ASSERT_TRUE(longPress(row, [&] { return anna->find(QStringLiteral("mobileChatPeekCard"), 0) != nullptr; }));
    ASSERT_TRUE(anna->find(QStringLiteral("peekAction_archive"), 2000));
    touchTapAt(outside);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !anna->find(QStringLiteral("mobileChatPeek"), 0); }, 3000));
    EXPECT_EQ(shell->currentTab(), mobile::MobileShellState::MobileTab::Chats);
    EXPECT_FALSE(shell->chatOpen());
    EXPECT_TRUE(homeShows(group));

    // Archived from the peek, the row leaves the home and the archive's entry shows.
    row = anna->find(rowOf(group));
    ASSERT_TRUE(longPress(row, [&] { return anna->find(QStringLiteral("peekAction_archive"), 0) != nullptr; }));
    ASSERT_TRUE(touchTap(QStringLiteral("peekAction_archive")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !anna->find(rowOf(group), 0); }, 5000));
    EXPECT_TRUE(app().chatList()->archivedChatIds().contains(group));
    EXPECT_TRUE(homeShows(kAnnaBorisChat));

    // The archive shows it; brought back from there, it leaves the archive and stands in the home again.
    ASSERT_TRUE(touchTap(QStringLiteral("homeArchiveEntry")));
    ASSERT_TRUE(anna->find(QStringLiteral("homeArchiveCapsule"), 3000));
    row = anna->find(rowOf(group), 3000);
    ASSERT_TRUE(row);
    EXPECT_FALSE(anna->find(rowOf(kAnnaBorisChat), 0));
    ASSERT_TRUE(longPress(row, [&] { return anna->find(QStringLiteral("peekAction_unarchive"), 0) != nullptr; }));
    ASSERT_TRUE(touchTap(QStringLiteral("peekAction_unarchive")));
    // It leaves the archive (an emptied archive may also close its view); back leaves the archive otherwise.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return !app().chatList()->archivedChatIds().contains(group)
                && !(app().folders()->showArchived() && anna->find(rowOf(group), 0));
        },
        5000));
    if (app().folders()->showArchived())
        QTest::keyClick(anna->window(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app().folders()->showArchived() && homeShows(group); }, 5000));
    EXPECT_FALSE(anna->find(QStringLiteral("homeArchiveCapsule"), 0));

    // "Открыть" in the peek opens the chat.
    row = anna->find(rowOf(group));
    ASSERT_TRUE(longPress(row, [&] { return anna->find(QStringLiteral("peekAction_open"), 0) != nullptr; }));
    ASSERT_TRUE(touchTap(QStringLiteral("peekAction_open")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return chatShown(group); }, 5000));
    EXPECT_FALSE(anna->find(QStringLiteral("mobileChatPeek"), 0));
}

TEST_F(MobileLocal, DrawerLeadsToFoldersAndSettings)
{
    // The drawer's "Папки" page adds a ready-made folder of direct chats; the strip then shows over the list.
    ASSERT_FALSE(anna->find(QStringLiteral("homeFolderStrip"), 0));
    ASSERT_TRUE(tapNamed(QStringLiteral("homeMenuButton")));
    ASSERT_TRUE(anna->find(QStringLiteral("mobileDrawerPanel"), 3000));
    ASSERT_TRUE(tapNamed(QStringLiteral("mobileDrawerEntry_folders")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->folderManageOpen() && !shell->drawerOpen(); }, 3000));
    ASSERT_TRUE(tapNamed(QStringLiteral("folderRecommend_1")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app().folders()->hasCustomFolders(); }, 3000));
    QTest::keyClick(anna->window(), Qt::Key_Escape);
    // The page has slid away before the strip under it takes a tap.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !shell->folderManageOpen() && !anna->find(QStringLiteral("folderManagePage"), 0); }, 3000));
    ASSERT_TRUE(anna->find(QStringLiteral("homeFolderStrip"), 3000));

    // Its tab filters the list to direct chats; the first tab shows every chat again.
    const QString personal = app().folders()->folders().back().id;
    const QString all = app().folders()->folders().front().id;
    ASSERT_TRUE(tapNamed(QStringLiteral("folderTab_") + personal));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return homeShows(kAnnaBorisChat) && homeShows(kAnnaVeraChat) && !anna->find(rowOf(QStringLiteral("g4")), 0)
                && !anna->find(rowOf(kChannelChat), 0);
        },
        5000));
    EXPECT_EQ(app().folders()->selectedFolderId(), personal);
    ASSERT_TRUE(tapNamed(QStringLiteral("folderTab_") + all));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return homeShows(QStringLiteral("g4")) && homeShows(kChannelChat) && homeShows(kAnnaBorisChat); }, 5000));

    // The drawer's settings entry opens the settings over the home; back closes them.
    ASSERT_TRUE(tapNamed(QStringLiteral("homeMenuButton")));
    ASSERT_TRUE(tapNamed(QStringLiteral("mobileDrawerEntry_settings"), 3000));
    ASSERT_TRUE(anna->find(QStringLiteral("settingsNarrow"), 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return app().settings()->settingsOpen() && !shell->drawerOpen(); }, 3000));
    QTest::keyClick(anna->window(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app().settings()->settingsOpen(); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !anna->find(QStringLiteral("settingsNarrow"), 0); }, 3000));

    // The drawer itself closes with the mouse's back button.
    ASSERT_TRUE(tapNamed(QStringLiteral("homeMenuButton")));
    ASSERT_TRUE(anna->find(QStringLiteral("mobileDrawerPanel"), 3000));
    QTest::mouseClick(anna->window(), Qt::BackButton, {}, QPoint(380, 400));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !shell->drawerOpen() && !anna->find(QStringLiteral("mobileDrawerPanel"), 0); }, 3000));
    EXPECT_TRUE(anna->find(QStringLiteral("mobileTabBar"), 0));
}

TEST_F(MobileLocal, SearchAPersonAndOpenTheChat)
{
    ASSERT_TRUE(tapNamed(QStringLiteral("searchButton")));
    QQuickItem *field = anna->find(QStringLiteral("searchField"), 3000);
    ASSERT_TRUE(field);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasActiveFocus(); }, 3000));
    anna->type(QStringLiteral("Вера"));
    const QString person = QStringLiteral("searchResult_user:u3");
    ASSERT_TRUE(anna->find(person, 8000));
    ASSERT_TRUE(tapNamed(person));
    EXPECT_TRUE(QTest::qWaitFor([&] { return chatShown(kAnnaVeraChat); }, 8000));
    EXPECT_FALSE(anna->find(QStringLiteral("mobileTabBar"), 0));

    // Opening the chat closed the search: the mouse's back button goes straight home to the chat list.
    EXPECT_FALSE(shell->searchOpen());
    QTest::mouseClick(anna->window(), Qt::BackButton, {}, QPoint(210, 400));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shell->chatOpen(); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return homeShows(kAnnaVeraChat); }, 3000));
    EXPECT_TRUE(anna->find(QStringLiteral("mobileTabBar"), 2000));
}

// The attachment sheet's camera tile opens the photo capture (the generated camera); its shot joins the
// composer's pending files once and the capture closes.
TEST_F(MobileLocal, TheSheetsCameraTakesAPhotoForTheComposer)
{
    ASSERT_TRUE(openChatFromHome(kAnnaBorisChat));
    int added = 0;
    QObject::connect(
        app().composer(), &state::ComposerState::pendingFilesAdded, [&](int count, bool) { added += count; });
    ASSERT_TRUE(tapNamed(QStringLiteral("attachButton")));
    // The tile is tapped once the sheet is all the way up: its slide runs on the animation clock, and two
    // frames may see it still at rest below, where a tap meets the scrim and closes the sheet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->sheetProgress() == 1; }, 5000));
    ASSERT_TRUE(tapNamed(QStringLiteral("attachCameraTile")));
    ASSERT_TRUE(anna->find(QStringLiteral("shutter"), 10000));
    // The sheet slides away under the capture.
    EXPECT_TRUE(QTest::qWaitFor([&] { return anna->find(QStringLiteral("attachSheet"), 0) == nullptr; }, 3000));
    // The shutter does nothing until the camera is up.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (QQuickItem *s = anna->find(QStringLiteral("shutter"), 0))
                anna->click(s);
            return added > 0;
        },
        15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return anna->find(QStringLiteral("photoCapture"), 0) == nullptr; }, 5000));
    EXPECT_EQ(added, 1);
    EXPECT_TRUE(shell->chatOpen());
}

// The sticker sheet shows the panel inside itself, its emoji page first.
TEST_F(MobileLocal, TheStickerSheetShowsThePanel)
{
    ASSERT_TRUE(openChatFromHome(kAnnaBorisChat));
    shell->toggleStickers();
    QQuickItem *sheet = anna->find(QStringLiteral("sheetContent"), 5000);
    QQuickItem *panel = anna->find(QStringLiteral("stickerPanel"), 5000);
    ASSERT_TRUE(sheet && panel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->sheetProgress() >= 1; }, 3000));
    const QRectF shown = sheet->mapRectToScene(sheet->boundingRect());
    const QRectF drawn = panel->mapRectToScene(panel->boundingRect());
    EXPECT_GT(drawn.height(), 300);
    EXPECT_TRUE(shown.contains(drawn.topLeft() + QPointF(1, 1))) << "the panel lies outside its sheet";
    EXPECT_TRUE(anna->find(QStringLiteral("emojiBlocks"), 3000));
}

// The round recorder of the narrow composer: its frame in the middle of the screen's part above the
// composer, whole inside the window.
TEST_F(MobileLocal, TheRoundRecorderSitsAboveTheNarrowComposer)
{
    ASSERT_TRUE(openChatFromHome(kAnnaBorisChat));
    QQuickItem *record = anna->find(QStringLiteral("recordButton"), 5000);
    QQuickItem *composer = anna->find(QStringLiteral("mobileComposerSlot"));
    ASSERT_TRUE(record && composer);
    QObject *controller = record->property("controller").value<QObject *>();
    ASSERT_TRUE(controller);
    anna->click(record);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->property("circleMode").toBool(); }, 2000));
    const QPoint at = anna->centreOf(record);
    QTest::mousePress(anna->window(), Qt::LeftButton, {}, at);
    // Measured once the camera is up and the status line under the frame has gone.
    QQuickItem *frame = anna->find(QStringLiteral("circleFrame"), 10000);
    const bool up = frame && QTest::qWaitFor([&] { return !anna->find(QStringLiteral("circleStatus"), 0); }, 10000);
    const QRectF box = composer->mapRectToScene(QRectF(0, 0, composer->width(), composer->height()));
    QRectF circle;
    if (frame)
        circle = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
    // Cancelled while held: the recorder closes and nothing is sent.
    QObject *hold = controller->property("circle").value<QObject *>();
    if (hold)
        QMetaObject::invokeMethod(hold, "cancelNow");
    QTest::mouseRelease(anna->window(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(frame && up && hold);
    EXPECT_NEAR(circle.center().x(), box.center().x(), 1.0);
    EXPECT_NEAR(circle.center().y(), box.top() / 2, 1.0);
    EXPECT_TRUE(QRectF(0, 0, anna->window()->width(), box.top()).contains(circle)) << circle.x() << "," << circle.y();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !anna->find(QStringLiteral("circleFrame"), 0); }, 5000));
}

TEST_F(MobileLocal, RecordAVoiceNoteAndSendIt)
{
    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    ASSERT_TRUE(openChatFromHome(kAnnaBorisChat));
    QQuickItem *record = anna->find(QStringLiteral("recordButton"), 5000);
    ASSERT_TRUE(record);
    QObject *controller = record->property("controller").value<QObject *>();
    ASSERT_TRUE(controller);
    QObject *recorder = controller->property("recorder").value<QObject *>();
    ASSERT_TRUE(recorder);

    // Held until the synthetic source has given two seconds, then let go where it was pressed: the note goes.
    const QPoint at = anna->centreOf(record);
    QTest::mousePress(anna->window(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(anna->find(QStringLiteral("recordingCapsule"), 5000));
    const bool held = QTest::qWaitFor(
        [&] {
            return recorder->property("phase").toInt() != 0 && recorder->property("elapsedMs").toLongLong() >= 2000;
        },
        30000);
    QTest::mouseRelease(anna->window(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(held);

    state::MessagePtr sent;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto *list = app().messageStore()->list(kAnnaBorisChat);
            sent = list && !list->empty() ? list->back() : nullptr;
            return sent && sent->voice && sent->id && sent->voice->url;
        },
        20000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const QString &e : std::as_const(boris->events))
                if (e.startsWith(QStringLiteral("message:%1:%2:").arg(kAnnaBorisChat, *sent->id)))
                    return true;
            return false;
        },
        10000));
    // The chat shows the note's tile and the idle composer again.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return anna->findWhere([](QQuickItem *item) {
                return item->objectName() == QLatin1String("voicePlay") && item->isVisible()
                    && within(item, QStringLiteral("mobileMessageList"));
            }) != nullptr;
        },
        5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !anna->find(QStringLiteral("recordingCapsule"), 0); }, 3000));
    EXPECT_TRUE(shell->chatOpen());

    // The mouse's back button takes the user home.
    QTest::mouseClick(anna->window(), Qt::BackButton, {}, QPoint(210, 300));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shell->chatOpen() && homeShows(kAnnaBorisChat); }, 3000));
}

namespace {

// Share of the pixels of `area` whose colour differs noticeably between two grabs of the window.
double changedShare(const QImage &a, const QImage &b, QRect area)
{
    area &= a.rect() & b.rect();
    if (area.isEmpty())
        return 0;
    const double dpr = a.devicePixelRatio();
    const QRect px(QPoint(int(area.left() * dpr), int(area.top() * dpr)), area.size() * dpr);
    int changed = 0;
    int total = 0;
    for (int y = px.top(); y < px.bottom() && y < a.height() && y < b.height(); y += 2)
        for (int x = px.left(); x < px.right() && x < a.width() && x < b.width(); x += 2) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            ++total;
            if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 30)
                ++changed;
        }
    return total ? double(changed) / total : 0;
}

struct FlightFrame
{
    QImage shot;
    bool cardShown = false;
    bool chatShown = false;
    QRectF card;
    double opacity = 0;
};

} // namespace

// Tapping a row opens its chat under a card that grows from the row to the whole window and fades out; with
// reduce motion the chat is simply there, no card drawn.
TEST_F(MobileLocal, TheChatOpensUnderACardGrowingFromTheTappedRow)
{
    const QSize window = anna->window()->size();
    for (const bool reduce : {true, false}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        app().settings()->setReduceMotion(reduce);
        QQuickItem *row = anna->find(rowOf(kAnnaBorisChat), 10000);
        ASSERT_TRUE(row);
        anna->click(row);
        const QRectF from(row->mapToScene(QPointF(0, 0)), row->size());
        ASSERT_GT(from.height(), 20);

        // Frames as they are drawn while the chat opens, until the card has gone again.
        std::vector<FlightFrame> frames;
        QElapsedTimer clock;
        clock.start();
        bool seen = false;
        while (clock.elapsed() < 1500) {
            QTest::qWait(5); // the flight's frames come from the event loop
            FlightFrame f;
            f.chatShown = chatShown(kAnnaBorisChat);
            f.shot = anna->window()->grabWindow();
            if (QQuickItem *card = anna->findWhere(
                    [](QQuickItem *i) { return i->objectName() == QLatin1String("mobileChatFlightCard"); })) {
                f.cardShown = card->isVisible();
                f.card = QRectF(card->x(), card->y(), card->width(), card->height());
                f.opacity = card->opacity();
            }
            seen = seen || f.cardShown;
            frames.push_back(f);
            if (seen && !f.cardShown)
                break;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return chatShown(kAnnaBorisChat); }, 5000));
        QTest::qWait(300);
        const QImage settled = anna->window()->grabWindow();

        if (reduce) {
            // No card in any frame. Pixels: the chat's own content still comes in over its first frames, so
            // only from then on (well within the time a flight would last) must where the row was show the
            // settled chat.
            EXPECT_FALSE(seen);
            int chatFrames = 0;
            for (const FlightFrame &f : frames)
                if (f.chatShown && ++chatFrames > 15)
                    EXPECT_LT(changedShare(f.shot, settled, from.toAlignedRect()), 0.05) << chatFrames;
            EXPECT_GT(chatFrames, 30);
        } else {
            std::vector<FlightFrame> flying;
            for (const FlightFrame &f : frames)
                if (f.cardShown)
                    flying.push_back(f);
            ASSERT_GE(flying.size(), 2u);
            const QRectF whole(QPointF(0, 0), window);
            for (size_t i = 0; i < flying.size(); ++i) {
                const FlightFrame &f = flying[i];
                // Between the row and the whole window, never past it.
                EXPECT_TRUE(f.card.adjusted(-1, -1, 1, 1).contains(from)) << i;
                EXPECT_TRUE(whole.adjusted(-1, -1, 1, 1).contains(f.card)) << i;
                if (i > 0) {
                    EXPECT_GE(f.card.height(), flying[i - 1].card.height()) << i;
                    EXPECT_LE(f.opacity, flying[i - 1].opacity) << i;
                }
            }
            EXPECT_LT(flying.front().card.height(), window.height() * 0.75);
            EXPECT_GT(flying.front().opacity, 0.25);
            EXPECT_LT(flying.back().opacity, flying.front().opacity);
            // The card is drawn over the chat already in front: where the row was differs from the settled chat
            // while the card is still clear to see.
            EXPECT_TRUE(flying.front().chatShown);
            EXPECT_GT(changedShare(flying.front().shot, settled, from.toAlignedRect()), 0.05);
        }

        // Back home for the next case.
        QTest::keyClick(anna->window(), Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shell->chatOpen() && !shell->chatBuilt(); }, 3000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return homeShows(kAnnaBorisChat); }, 3000));
    }
}
