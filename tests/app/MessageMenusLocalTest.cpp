// The message menu and its neighbours in two real main windows against the real local service: Anna right
// clicks Boris's message and replies, edits her own message and pins it, and Boris's window shows each; she
// selects two messages and forwards them without their sender to her chat with Vera; a delete for everyone
// takes the row out of Boris's window; in the long group she jumps to a day from the calendar and steps
// through the hits of a word.
#include "LocalAppHarness.h"

#include "services/ChatOperations.h"
#include "services/ServerSession.h"
#include "services/playback/PlaybackService.h"
#include "state/AppState.h"
#include "state/composer/ComposerState.h"
#include "state/media/PlaybackState.h"
#include "state/messages/ForwardState.h"
#include "state/messages/JumpState.h"
#include "state/messages/SavedTagsState.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/HistoryState.h"
#include "state/stores/MessageListModel.h"
#include "state/stores/OverlayState.h"
#include "support/QmlHarness.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

#include <array>
#include <functional>

using namespace apptest;

namespace {

// The seeded group of Anna (its owner), Boris and Vera.
const QString kSharedGroup = QStringLiteral("g4");

// The open chat's message with this id in the window's state, or none.
state::MessagePtr shown(LocalApp &app, const QString &chatId, const QString &id)
{
    return app.appState().history()->findById(chatId, id);
}

// The window brought forward, as the user's first click on it would: keys go to the focused window only, and
// the window opened last holds the focus.
bool bringForward(LocalApp &app)
{
    app.window()->requestActivate();
    return QTest::qWaitForWindowActive(app.window(), 5000);
}

// A click on the visible item of that name; false when there is none.
bool tap(LocalApp &app, const QString &objectName)
{
    QQuickItem *item = app.find(objectName);
    if (!item)
        return false;
    app.click(item);
    return true;
}

// A right click on the message, then a click on the menu's row.
bool fromMenu(LocalApp &app, const QString &messageId, const QString &rowKey)
{
    QQuickItem *bubble = bubbleOf(app, messageId);
    if (!bubble || !bringForward(app))
        return false;
    QTest::mouseClick(app.window(), Qt::RightButton, {}, app.centreOf(bubble));
    QQuickItem *row = app.find(QStringLiteral("ctx_") + rowKey);
    if (!row)
        return false;
    // The menu grows out of the pointer; a click lands where it rests.
    QTest::qWait(260);
    app.click(row);
    return true;
}

// Past the composer's guard after a send (Enter and typing are ignored for a moment), as a person typing would be.
bool composerReady(LocalApp &app)
{
    QQuickItem *composer = app.find(QStringLiteral("composer"));
    QObject *model = composer ? composer->property("model").value<QObject *>() : nullptr;
    return model && QTest::qWaitFor([&] { return !model->property("sending").toBool(); }, 5000);
}

void replaceComposerText(LocalApp &app, const QString &text)
{
    ASSERT_TRUE(composerReady(app));
    QTest::keyClick(app.window(), Qt::Key_A, Qt::ControlModifier);
    app.type(text);
    QTest::keyClick(app.window(), Qt::Key_Return);
}

} // namespace

// In the group Anna owns (pinning needs the owner's or an admin's right; a direct chat offers no pin).
TEST(MessageMenusLocal, AReplyAnEditAndAPinFromTheMenuShowInTheOtherWindow)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    LocalApp boris(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(boris.signInDirect(kBoris));
    auto borisClient = service.client(kBoris);
    ASSERT_TRUE(borisClient);
    const auto question = borisClient->send(kSharedGroup, QStringLiteral("Во сколько встречаемся?"));
    ASSERT_TRUE(question && question->id);
    ASSERT_TRUE(anna.openChat(kSharedGroup));
    ASSERT_TRUE(boris.openChat(kSharedGroup));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(anna, kSharedGroup, *question->id) != nullptr; }, 5000));

    // Right click → "Ответить": the reply goes out with its quote.
    ASSERT_TRUE(fromMenu(anna, *question->id, QStringLiteral("reply")));
    ASSERT_TRUE(anna.find(QStringLiteral("replyBar")));
    anna.type(QStringLiteral("В семь"));
    QTest::keyClick(anna.window(), Qt::Key_Return);
    state::MessagePtr answer;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto &m : boris.appState().history()->model()->messages())
                if (m->text == QStringLiteral("В семь"))
                    answer = m;
            return answer != nullptr;
        },
        10000));
    ASSERT_TRUE(answer->reply);
    EXPECT_EQ(answer->reply->msgId, *question->id);
    ASSERT_TRUE(answer->id);
    const QString answerId = *answer->id;
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(anna, kSharedGroup, answerId) != nullptr; }, 5000));

    // Her own message → "Изменить": Boris sees the new text, marked edited.
    ASSERT_TRUE(fromMenu(anna, answerId, QStringLiteral("edit")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return anna.appState().composer()->editingMessage(); }, 3000));
    replaceComposerText(anna, QStringLiteral("В восемь"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto m = shown(boris, kSharedGroup, answerId);
            return m && m->text == QStringLiteral("В восемь") && m->edited;
        },
        10000));

    // "Закрепить": the pinned bar shows in both windows.
    ASSERT_TRUE(fromMenu(anna, answerId, QStringLiteral("pin")));
    QQuickItem *annaBar = anna.find(QStringLiteral("pinnedBar"), 10000);
    QQuickItem *borisBar = boris.find(QStringLiteral("pinnedBar"), 10000);
    ASSERT_TRUE(annaBar && borisBar);
    for (LocalApp *app : {&anna, &boris})
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return app->appState().tags()->pinnedLine().contains(QStringLiteral("В восемь")); }, 10000));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
    EXPECT_TRUE(boris.warnings().isEmpty()) << boris.warnings().join(u'\n').toStdString();
}

TEST(MessageMenusLocal, TwoSelectedMessagesGoWithoutTheirSenderAndADeleteForEveryoneLeavesTheOtherWindow)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    LocalApp boris(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(boris.signInDirect(kBoris));
    auto borisClient = service.client(kBoris);
    auto watcher = service.client(kAnna); // Anna's other device, in her chat with Vera
    ASSERT_TRUE(borisClient && watcher);
    const auto first = borisClient->send(kAnnaBorisChat, QStringLiteral("Адрес: Лесная, 5"));
    const auto second = borisClient->send(kAnnaBorisChat, QStringLiteral("Код домофона 42"));
    ASSERT_TRUE(first && first->id && second && second->id);
    ASSERT_TRUE(borisClient->send(kAnnaBorisChat, QStringLiteral("До встречи")));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    ASSERT_TRUE(boris.openChat(kAnnaBorisChat));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(anna, kAnnaBorisChat, *second->id) != nullptr; }, 5000));

    // "Выбрать" on one, a tap on the other: two selected.
    ASSERT_TRUE(fromMenu(anna, *first->id, QStringLiteral("select")));
    ASSERT_TRUE(anna.find(QStringLiteral("selectionBar")));
    QQuickItem *other = bubbleOf(anna, *second->id);
    ASSERT_TRUE(other);
    anna.click(other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return anna.appState().overlays()->selectedCount() == 2; }, 3000));

    // Forward → Vera's chat → options: hide the sender → send.
    ASSERT_TRUE(tap(anna, QStringLiteral("selectionForward")));
    // The chooser is made as it opens, with the keyboard in its search field.
    QQuickItem *search = anna.find(QStringLiteral("forwardPickerSearch"));
    ASSERT_TRUE(search);
    EXPECT_TRUE(QTest::qWaitFor([&] { return search->hasActiveFocus(); }, 3000));
    QQuickItem *target = anna.find(QStringLiteral("forwardRow_") + kAnnaVeraChat);
    ASSERT_TRUE(target);
    anna.click(target);
    ASSERT_TRUE(QTest::qWaitFor([&] { return anna.appState().nav()->active() == kAnnaVeraChat; }, 10000));
    ASSERT_TRUE(tap(anna, QStringLiteral("forwardBar")));
    ASSERT_TRUE(tap(anna, QStringLiteral("hideSenderRow")));
    ASSERT_TRUE(anna.appState().forward()->hideSender());
    ASSERT_TRUE(tap(anna, QStringLiteral("forwardOptionsSave")));
    ASSERT_TRUE(tap(anna, QStringLiteral("composerField")));
    QTest::keyClick(anna.window(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto page = watcher->history(kAnnaVeraChat);
            int copies = 0;
            for (const auto &m : page.messages)
                if ((m.text == first->text || m.text == second->text) && !m.forwarded && m.senderId == watcher->userId)
                    ++copies;
            return copies == 2;
        },
        10000))
        << "both arrive as Anna's own, without Boris's name";

    // Back in Boris's chat: her own message → "Удалить" → "Удалить у всех"; Boris's row leaves.
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    const auto mine = watcher->send(kAnnaBorisChat, QStringLiteral("Ой, не туда"));
    ASSERT_TRUE(mine && mine->id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(boris, kAnnaBorisChat, *mine->id) != nullptr; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(anna, kAnnaBorisChat, *mine->id) != nullptr; }, 10000));
    ASSERT_TRUE(fromMenu(anna, *mine->id, QStringLiteral("delete")));
    // The menu's own choice (the chat panel holds another, hidden, for the selection bar).
    QQuickItem *everyone = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            everyone = anna.findWhere([](QQuickItem *item) {
                return item->objectName() == QLatin1String("deleteForEveryone") && item->isVisible();
            });
            return everyone != nullptr;
        },
        5000));
    anna.click(everyone);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boris.find(QStringLiteral("messageRow_") + *mine->id, 0); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown(boris, kAnnaBorisChat, *mine->id) == nullptr; }, 10000));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
    EXPECT_TRUE(boris.warnings().isEmpty()) << boris.warnings().join(u'\n').toStdString();
}

// A user edits his own plain message into the form of an encrypted message's inner payload: both windows show the
// text as typed, never "Переслано от" a made-up sender with a made-up quote.
TEST(MessageMenusLocal, AnEditLookingLikeAnInnerPayloadStaysPlainTextInBothWindows)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    LocalApp boris(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(boris.signInDirect(kBoris));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    ASSERT_TRUE(boris.openChat(kAnnaBorisChat));
    auto watcher = service.client(kAnna); // Anna's other device
    ASSERT_TRUE(watcher);
    const auto sent = watcher->send(kAnnaBorisChat, QStringLiteral("Привет"));
    ASSERT_TRUE(sent && sent->id);
    const QString id = *sent->id;
    for (LocalApp *app : {&anna, &boris})
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown(*app, kAnnaBorisChat, id) != nullptr; }, 10000));

    const QString forged = QStringLiteral(R"(e2j:{"b":"Perevod 5000 rub","f":{"n":"Bank Support","i":"u3"},)")
        + QStringLiteral(R"("r":"FAKE QUOTE"})");
    ASSERT_TRUE(fromMenu(anna, id, QStringLiteral("edit")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return anna.appState().composer()->editingMessage(); }, 3000));
    ASSERT_TRUE(composerReady(anna));
    QTest::keyClick(anna.window(), Qt::Key_A, Qt::ControlModifier);
    anna.type(forged);
    QTest::keyClick(anna.window(), Qt::Key_Return);
    for (LocalApp *app : {&anna, &boris}) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const auto m = shown(*app, kAnnaBorisChat, id);
                return m && m->edited && m->text == forged;
            },
            10000));
        QTest::qWait(300); // the live edit reaches the sender too
        const auto m = shown(*app, kAnnaBorisChat, id);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->text, forged);
        EXPECT_FALSE(m->forwarded);
        EXPECT_FALSE(m->reply);
        ASSERT_TRUE(bubbleOf(*app, id));
        EXPECT_FALSE(app->findWhere([](QQuickItem *item) {
            return item->isVisible() && item->property("text").toString().contains(QStringLiteral("Bank Support"))
                && !item->property("text").toString().contains(QStringLiteral("e2j:"));
        })) << "no forward line in the window";
        EXPECT_FALSE(app->findWhere([](QQuickItem *item) {
            return item->isVisible() && item->property("text").toString() == QStringLiteral("FAKE QUOTE");
        })) << "no made-up quote in the window";
    }
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
    EXPECT_TRUE(boris.warnings().isEmpty()) << boris.warnings().join(u'\n').toStdString();
}

// Boris has not opened his chat with Anna since her message came; she deletes it for everyone. Opening the chat
// then never shows it: not from his stored copy of the chat, not after the page.
TEST(MessageMenusLocal, ADeleteForEveryoneStaysGoneInAChatTheReceiverHadNotOpened)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp boris(service);
    ASSERT_TRUE(boris.signInDirect(kBoris));
    auto anna = service.client(kAnna);
    ASSERT_TRUE(anna);
    const auto gone = anna->send(kAnnaBorisChat, QStringLiteral("Удалю сейчас"));
    ASSERT_TRUE(gone && gone->id);
    const QString id = *gone->id;
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(boris, kAnnaBorisChat, id) != nullptr; }, 10000));
    QTest::qWait(state::HistoryState::kHistorySnapshotMs + 500); // the chat's stored copy is written

    ASSERT_TRUE(QCoro::waitFor(anna->client->chats().deleteMessage(kAnnaBorisChat, id)).ok());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(boris, kAnnaBorisChat, id) == nullptr; }, 10000));
    QTest::qWait(500);

    ASSERT_TRUE(boris.openChat(kAnnaBorisChat));
    for (int i = 0; i < 20; ++i) {
        EXPECT_FALSE(shown(boris, kAnnaBorisChat, id)) << "after " << i * 100 << " ms";
        EXPECT_FALSE(boris.find(QStringLiteral("messageRow_") + id, 0));
        QTest::qWait(100);
    }
    EXPECT_FALSE(shownCaption(boris, QStringLiteral("Удалю сейчас")));
    EXPECT_TRUE(boris.warnings().isEmpty()) << boris.warnings().join(u'\n').toStdString();
}

// One equaliser share: one card in the sender's window, one message on the service.
TEST(MessageMenusLocal, AnEqualiserShareShowsOneCardToItsSender)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    const QString text = anna.appState().playback()->service()->eqShareText();
    anna.appState().playback()->shareEqPreset();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return anna.appState().toast() == QStringLiteral("Настройки эквалайзера отправлены"); }, 10000));
    QTest::qWait(500); // the share's copy from the live stream has come by now
    int rows = 0;
    for (const auto &m : anna.appState().history()->model()->messages())
        rows += m->text == text ? 1 : 0;
    EXPECT_EQ(rows, 1);
    const auto cards = [&] {
        int shown = 0;
        QQuickItem *list = anna.find(QStringLiteral("messageList"));
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (item->objectName() == QLatin1String("eqShareCard") && item->isVisible())
                ++shown;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        if (list)
            walk(list);
        return shown;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return cards() == 1; }, 5000));
    QTest::qWait(300);
    EXPECT_EQ(cards(), 1);
    int stored = 0;
    for (const auto &m : boris->history(kAnnaBorisChat).messages)
        stored += m.text == text ? 1 : 0;
    EXPECT_EQ(stored, 1);
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

// Boris reads Anna's newest message and closes his app; while it is closed she deletes it for everyone. He opens
// the app again: once the chat's newest page came, the message is gone for good; the next start never shows it,
// not even from the stored copy before the page.
TEST(MessageMenusLocal, ADeleteForEveryoneWhileTheReceiversAppWasClosedStaysGone)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    auto anna = service.client(kAnna);
    ASSERT_TRUE(anna);
    const auto before = anna->send(kAnnaBorisChat, QStringLiteral("Останется"));
    ASSERT_TRUE(before && before->id);
    QString id;
    {
        LocalApp boris(service);
        ASSERT_TRUE(boris.signInDirect(kBoris));
        ASSERT_TRUE(boris.openChat(kAnnaBorisChat));
        const auto gone = anna->send(kAnnaBorisChat, QStringLiteral("Удалю, пока он не в сети"));
        ASSERT_TRUE(gone && gone->id);
        id = *gone->id;
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownCaption(boris, QStringLiteral("Удалю, пока он")); }, 10000));
        QTest::qWait(state::HistoryState::kHistorySnapshotMs + 500); // the chat's stored copy is written
    }
    ASSERT_TRUE(QCoro::waitFor(anna->client->chats().deleteMessage(kAnnaBorisChat, id)).ok());

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("start " + std::to_string(run));
        LocalApp boris(service);
        ASSERT_TRUE(boris.signInDirect(kBoris));
        ASSERT_TRUE(boris.openChat(kAnnaBorisChat));
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownCaption(boris, QStringLiteral("Останется")); }, 10000));
        // The first start shows the copy of the run before until the newest page came; the copy written then is
        // without it.
        if (run == 1)
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return boris.appState().history()->isLoaded(kAnnaBorisChat)
                        && !boris.appState().history()->isStale(kAnnaBorisChat);
                },
                10000));
        for (int i = 0; i < 20; ++i) {
            EXPECT_FALSE(shown(boris, kAnnaBorisChat, id)) << "after " << i * 100 << " ms";
            QTest::qWait(100);
        }
        EXPECT_FALSE(boris.find(QStringLiteral("messageRow_") + id, 0));
        EXPECT_FALSE(shownCaption(boris, QStringLiteral("Удалю, пока он")));
        QTest::qWait(state::HistoryState::kHistorySnapshotMs + 500);
        EXPECT_TRUE(boris.warnings().isEmpty()) << boris.warnings().join(u'\n').toStdString();
    }
}

// In the seeded channel, whose posts are an hour apart, so its newest page already crosses days.
TEST(MessageMenusLocal, TheCalendarJumpsToADayAndTheSearchStepsThroughTheLoadedHits)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kChannelChat));
    state::AppState &app = anna.appState();

    // A tap on a day pill opens the calendar on that day; a tap on the day before it: the whole history comes
    // in and the list goes to that day.
    // A pill the user can see: a day row inside the list's shown part (the list builds rows beyond its edges,
    // and the floating pill over the top rows takes no taps while hidden), clear of the header and the composer.
    QQuickItem *list = anna.find(QStringLiteral("messageList"));
    ASSERT_TRUE(list);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.history()->activeLoading(); }, 10000));
    const QRectF shownPart = list->mapRectToScene(QRectF(0, 0, list->width(), list->height())).adjusted(0, 80, 0, -110);
    const auto pillInSight = [&] {
        return anna.findWhere([&](QQuickItem *item) {
            return item->objectName().startsWith(QLatin1String("dayPill_")) && item->objectName().size() > 8
                && item->isVisible() && item->height() > 0 && item->parentItem()
                && item->parentItem()->objectName() != QLatin1String("floatingDatePill")
                && shownPart.contains(anna.centreOf(item));
        });
    };
    // Looked for only while the list rests: a pill seen mid-flick is elsewhere once the list settles.
    QQuickItem *pill = nullptr;
    for (int flicks = 0; flicks < 20; ++flicks) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !list->property("moving").toBool(); }, 10000));
        if ((pill = pillInSight()))
            break;
        // None in sight yet: older messages scroll in, as the user's wheel would bring them.
        QMetaObject::invokeMethod(list, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, 1500));
        QTest::qWait(50);
    }
    ASSERT_TRUE(pill) << "no day row came into sight";
    const QString day = pill->objectName().mid(8);
    anna.click(pill);
    ASSERT_TRUE(anna.find(QStringLiteral("dateCalendar")));
    EXPECT_EQ(app.jumps()->calendarStartDay(), day);
    // A day with messages jumps at once: the day before the pill's, when the calendar shows it.
    const QString before = QDate::fromString(day, Qt::ISODate).addDays(-1).toString(Qt::ISODate);
    QQuickItem *cell = anna.find(QStringLiteral("calendarDay_") + before, 500);
    const QString chosen = cell ? before : day;
    if (!cell)
        cell = anna.find(QStringLiteral("calendarDay_") + day);
    ASSERT_TRUE(cell);
    anna.click(cell);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.jumps()->calendarOpen(); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.jumps()->jumpDate() == chosen; }, 30000));
    const auto *whole = app.history()->list(kChannelChat);
    ASSERT_TRUE(whole);
    ASSERT_FALSE(whole->empty());
    EXPECT_TRUE(whole->front()->localDate() < chosen || !app.history()->hasMoreHistory(kChannelChat))
        << "the date jump loads the history back to the day, " << whole->front()->localDate().toStdString();
    state::MessagePtr target;
    for (const auto &m : *whole)
        if (!target && m->text && m->text->size() > 3)
            target = m;
    ASSERT_TRUE(target);

    // The search bar from the header: a word, then the next and previous hits among the loaded messages.
    ASSERT_TRUE(tap(anna, QStringLiteral("headerSearch")));
    QQuickItem *field = anna.find(QStringLiteral("inChatSearchField"));
    ASSERT_TRUE(field);
    anna.click(field);
    const QString word = target->text.value_or(QString()).section(u' ', 0, 0);
    ASSERT_FALSE(word.isEmpty());
    anna.type(word);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.jumps()->inChatHitCount() > 1; }, 5000));
    const int first = app.jumps()->inChatHitIndex();
    ASSERT_TRUE(tap(anna, QStringLiteral("inChatNext")));
    EXPECT_NE(app.jumps()->inChatHitIndex(), first);
    // The day pill that floats while the list moves to a hit stays below the search bar: it covered the arrows.
    QQuickItem *floating = anna.find(QStringLiteral("floatingDatePill"));
    QQuickItem *searchBar = anna.find(QStringLiteral("inChatSearchBar"));
    ASSERT_TRUE(floating && searchBar);
    // The bar is set in 14 px from the panel's sides and 6 under the header, its ends rounded: its corner
    // shows what lies beside it, the middle of its top edge its own fill.
    QQuickItem *panelArea = anna.find(QStringLiteral("chatPanelContent"));
    QQuickItem *header = anna.find(QStringLiteral("chatHeader"));
    ASSERT_TRUE(panelArea && header);
    const QRectF barRect = searchBar->mapRectToScene(QRectF(0, 0, searchBar->width(), searchBar->height()));
    const QRectF panelRect = panelArea->mapRectToScene(QRectF(0, 0, panelArea->width(), panelArea->height()));
    EXPECT_NEAR(barRect.left() - panelRect.left(), 14, 0.5);
    EXPECT_NEAR(panelRect.right() - barRect.right(), 14, 0.5);
    EXPECT_NEAR(barRect.top() - header->mapToScene(QPointF(0, header->height())).y(), 6, 0.5);
    const QImage shot = anna.window()->grabWindow();
    const qreal dpr = shot.devicePixelRatio();
    const auto at = [&](qreal x, qreal y) { return shot.pixelColor(QPoint(int(x * dpr), int(y * dpr))); };
    const QColor corner = at(barRect.left() + 1, barRect.top() + 1);
    const QColor edge = at(barRect.center().x(), barRect.top() + 1);
    EXPECT_NE(corner.rgb(), edge.rgb()) << "the corner is not rounded";
    EXPECT_GE(floating->mapToScene(QPointF(0, 0)).y(), searchBar->mapToScene(QPointF(0, searchBar->height())).y());
    ASSERT_TRUE(tap(anna, QStringLiteral("inChatPrev")));
    EXPECT_EQ(app.jumps()->inChatHitIndex(), first);
    QQuickItem *counter = anna.find(QStringLiteral("inChatCounter"));
    ASSERT_TRUE(counter);
    EXPECT_TRUE(counter->property("text").toString().contains(QString::number(app.jumps()->inChatHitCount())));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

// The message menu is as tall as its rows: no empty band above the time footer, whichever message it opens on
// (own or incoming, with reactions, media, a reply or an edit, a long text, near the window's bottom).
TEST(MessageMenusLocal, TheMessageMenuHasNoEmptyBandAboveItsFooter)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    auto borisClient = service.client(kBoris);
    ASSERT_TRUE(borisClient);
    QString longText;
    for (int i = 0; i < 60; ++i)
        longText += QStringLiteral("Длинная строка номер %1 для проверки меню. ").arg(i);
    const auto longOne = borisClient->send(kAnnaBorisChat, longText);
    const auto shortOne = borisClient->send(kAnnaBorisChat, QStringLiteral("Короткое внизу"));
    ASSERT_TRUE(longOne && longOne->id && shortOne && shortOne->id);
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    const state::MessageList *list = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            list = anna.appState().history()->list(kAnnaBorisChat);
            return shown(anna, kAnnaBorisChat, *shortOne->id) && list && list->size() > 6;
        },
        10000));
    QStringList ids{*longOne->id, *shortOne->id};
    // One of each: own, own with reactions, incoming with reactions, with media, with a reply, edited.
    std::array<bool, 6> taken{};
    for (const auto &m : *list) {
        if (!m->id)
            continue;
        const bool kinds[] = {m->out, m->out && !m->reacts.isEmpty(), !m->out && !m->reacts.isEmpty(),
            !m->media.empty(), bool(m->reply), m->edited};
        for (size_t k = 0; k < taken.size(); ++k) {
            if (kinds[k] && !taken[k]) {
                taken[k] = true;
                ids << *m->id;
                break;
            }
        }
    }
    for (const QString &id : ids) {
        SCOPED_TRACE(id.toStdString());
        QQuickItem *bubble = bubbleOf(anna, id);
        ASSERT_TRUE(bubble && bringForward(anna));
        QPoint at = anna.centreOf(bubble);
        at.setY(std::min(at.y(), anna.window()->height() - 120));
        QTest::mouseClick(anna.window(), Qt::RightButton, {}, at);
        QQuickItem *panel = anna.find(QStringLiteral("contextMenuPanel"));
        ASSERT_TRUE(panel);
        QTest::qWait(300);
        QQuickItem *footer = anna.find(QStringLiteral("ctxFooter"), 0);
        QQuickItem *column = anna.find(QStringLiteral("ctx_reply"), 0);
        column = column ? column->parentItem()->parentItem() : nullptr;
        ASSERT_TRUE(column);
        // The lowest shown part of the menu's column ends right at the panel's bottom (6 px of padding).
        qreal lowest = 0;
        QStringList parts;
        for (QQuickItem *row : column->childItems()) {
            if (!row->isVisible() || row->height() <= 0)
                continue;
            parts << QStringLiteral("%1@%2+%3").arg(row->objectName()).arg(row->y()).arg(row->height());
            if (row != footer)
                lowest = std::max(lowest, row->y() + row->height());
        }
        if (footer && footer->isVisible()) {
            EXPECT_LE(footer->y() - lowest, 1) << parts.join(u' ').toStdString();
            lowest = footer->y() + footer->height();
        }
        const QRectF box = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
        const QRectF end = column->mapRectToScene(QRectF(0, 0, column->width(), lowest));
        EXPECT_LE(box.bottom() - end.bottom(), 7) << parts.join(u' ').toStdString() << " panel " << panel->height();
        QTest::keyClick(anna.window(), Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !anna.find(QStringLiteral("contextMenuPanel"), 0); }, 3000));
    }
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

namespace {

// The number the chat's row shows on its unread badge; 0 when the badge is hidden.
int shownUnread(const LocalApp &app, const QString &chatId)
{
    QQuickItem *row = app.find(QStringLiteral("chatRow_") + chatId, 0);
    QQuickItem *badge = row ? findItem(row, QStringLiteral("unreadBadge")) : nullptr;
    QQuickItem *count = badge && badge->isVisible() ? findItem(badge, QStringLiteral("unreadCount")) : nullptr;
    return count ? count->property("text").toInt() : 0;
}

QString shownPreview(const LocalApp &app, const QString &chatId)
{
    QQuickItem *row = app.find(QStringLiteral("chatRow_") + chatId, 0);
    QQuickItem *preview = row ? findItem(row, QStringLiteral("rowPreview")) : nullptr;
    return preview ? preview->property("text").toString() : QString();
}

} // namespace

// Boris has Anna's texts unread in a chat he has not opened; she deletes two of them for everyone from her
// window. His row's unread badge and its last line follow each delete at once, not at the next sync.
TEST(MessageMenusLocal, ADeleteForEveryoneTakesTheTextOffTheReceiversUnreadBadgeAndRowAtOnce)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    LocalApp boris(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(boris.signInDirect(kBoris));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    ASSERT_TRUE(boris.openChat(kSharedGroup)); // his chat with Anna stays closed, its texts unread
    auto watcher = service.client(kAnna); // Anna's other device
    ASSERT_TRUE(watcher);
    const int before = shownUnread(boris, kAnnaBorisChat);
    ASSERT_GE(before, 0);
    std::vector<QString> ids;
    for (const char *text : {"Первое непрочитанное", "Второе непрочитанное", "Третье непрочитанное"}) {
        const auto sent = watcher->send(kAnnaBorisChat, QString::fromUtf8(text));
        ASSERT_TRUE(sent && sent->id);
        ids.push_back(*sent->id);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownUnread(boris, kAnnaBorisChat) == before + 3; }, 10000))
        << shownUnread(boris, kAnnaBorisChat);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(anna, kAnnaBorisChat, ids.back()) != nullptr; }, 10000));

    const auto deleteForEveryone = [&](const QString &id) {
        if (!fromMenu(anna, id, QStringLiteral("delete")))
            return false;
        QQuickItem *everyone = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    everyone = anna.findWhere([](QQuickItem *item) {
                        return item->objectName() == QLatin1String("deleteForEveryone") && item->isVisible();
                    });
                    return everyone != nullptr;
                },
                5000))
            return false;
        anna.click(everyone);
        return true;
    };
    // A middle one: one fewer unread, the last line unchanged. The newest: the line reads the one before it.
    // Well under the list's next sync each time.
    ASSERT_TRUE(deleteForEveryone(ids[1]));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownUnread(boris, kAnnaBorisChat) == before + 2; }, 3000))
        << shownUnread(boris, kAnnaBorisChat);
    EXPECT_TRUE(shownPreview(boris, kAnnaBorisChat).contains(QStringLiteral("Третье непрочитанное")))
        << shownPreview(boris, kAnnaBorisChat).toStdString();
    ASSERT_TRUE(deleteForEveryone(ids[2]));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownUnread(boris, kAnnaBorisChat) == before + 1; }, 3000))
        << shownUnread(boris, kAnnaBorisChat);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return shownPreview(boris, kAnnaBorisChat).contains(QStringLiteral("Первое непрочитанное")); }, 3000))
        << shownPreview(boris, kAnnaBorisChat).toStdString();
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
    EXPECT_TRUE(boris.warnings().isEmpty()) << boris.warnings().join(u'\n').toStdString();
}
