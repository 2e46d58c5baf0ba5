// Message actions of the real main window against the real local service: a tap on a reaction chip reaches
// the other side's live stream, and a forward set up for another chat is delivered by Enter in its composer.
#include "LocalAppHarness.h"

#include "services/ServerSession.h"
#include "state/AppState.h"
#include "state/messages/ForwardState.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/HistoryState.h"
#include "state/stores/MessageListModel.h"
#include "support/QmlHarness.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace apptest;

namespace {

bool openChat(LocalApp &app, const QString &chatId)
{
    QQuickItem *row = app.find(QStringLiteral("chatRow_") + chatId, 10000);
    if (!row)
        return false;
    app.click(row);
    state::MessageListModel &rows = *app.appState().history()->model();
    return QTest::qWaitFor(
        [&] { return app.appState().nav()->active() == chatId && rows.chatId() == chatId && rows.count() > 0; }, 10000);
}

// A tap in the middle of the list, clear of the composer that lies over its bottom edge.
void tapChip(LocalApp &app, const QString &messageId, const QString &emoji)
{
    QQuickItem *list = app.find(QStringLiteral("messageList"));
    const auto &rows = app.appState().history()->model()->messages();
    int index = 0;
    while (index < int(rows.size()) && rows[size_t(index)]->id != messageId)
        ++index;
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 1 /* ListView.Center */));
    QCoreApplication::processEvents();
    QQuickItem *row = app.find(QStringLiteral("messageRow_") + messageId);
    QQuickItem *chip = row ? findItem(row, QStringLiteral("reaction_") + emoji) : nullptr;
    ASSERT_TRUE(chip);
    app.click(chip);
}

bool seen(const localtest::Session &s, const QString &event)
{
    return QTest::qWaitFor([&] { return s.events.contains(event); }, 5000);
}

} // namespace

TEST(MessageActionsLocal, AChipTapReachesTheOtherSideAndAForwardArrivesInItsTargetChat)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    auto boris = service.client(kBoris);
    // Vera's account asks for a second factor; Anna's other device watches her chat with Vera instead.
    auto watcher = service.client(kAnna);
    ASSERT_TRUE(boris && watcher);

    // Boris writes and reacts to his own message; Anna sees the chip.
    const QString text = QStringLiteral("Смотри, что нашёл");
    const auto sent = boris->send(kAnnaBorisChat, text);
    ASSERT_TRUE(sent && sent->id);
    const QString id = *sent->id;
    QCoro::waitFor(boris->client->chats().reactMessage(kAnnaBorisChat, id, QStringLiteral("🔥")));
    // Two more after it, so the list can bring it to its middle, clear of the composer.
    ASSERT_TRUE(boris->send(kAnnaBorisChat, QStringLiteral("ещё")));
    ASSERT_TRUE(boris->send(kAnnaBorisChat, QStringLiteral("и ещё")));
    ASSERT_TRUE(seen(*boris, QStringLiteral("react:%1:%2:🔥=1").arg(kAnnaBorisChat, id)));
    ASSERT_TRUE(openChat(anna, kAnnaBorisChat));
    QQuickItem *row = anna.find(QStringLiteral("messageRow_") + id);
    ASSERT_TRUE(row);
    ASSERT_TRUE(QTest::qWaitFor([&] { return findItem(row, QStringLiteral("reaction_🔥")); }, 5000));
    // The list settles once the chat's first page is in; a tap before that may land beside a moving chip.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !anna.appState().history()->activeLoading(); }, 5000));

    // Anna taps it: Boris's stream counts two, then one again when she takes it back.
    tapChip(anna, id, QStringLiteral("🔥"));
    EXPECT_TRUE(seen(*boris, QStringLiteral("react:%1:%2:🔥=2").arg(kAnnaBorisChat, id)));
    const auto shown = anna.appState().history()->findById(kAnnaBorisChat, id);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown->reacts.size() == 1 && shown->reacts.front().n == 2; }, 5000));
    EXPECT_TRUE(shown->reacts.front().me);
    QCoreApplication::processEvents();
    const int before = int(boris->events.count(QStringLiteral("react:%1:%2:🔥=1").arg(kAnnaBorisChat, id)));
    tapChip(anna, id, QStringLiteral("🔥"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return boris->events.count(QStringLiteral("react:%1:%2:🔥=1").arg(kAnnaBorisChat, id)) > before; }, 5000));

    // Anna forwards Boris's message to her chat with Vera, with a comment typed there.
    anna.appState().forward()->forwardByIds(kAnnaBorisChat, {id});
    anna.appState().forward()->forwardPick(kAnnaVeraChat);
    ASSERT_TRUE(QTest::qWaitFor([&] { return anna.appState().history()->model()->chatId() == kAnnaVeraChat; }, 10000));
    QQuickItem *bar = anna.find(QStringLiteral("forwardBar"));
    ASSERT_TRUE(bar);
    QQuickItem *field = anna.find(QStringLiteral("composerField"));
    ASSERT_TRUE(field);
    anna.click(field);
    anna.type(QStringLiteral("fyi"));
    QTest::keyClick(anna.window(), Qt::Key_Return);
    EXPECT_FALSE(anna.appState().forward()->pending());
    const QString forwarded = QStringLiteral("message:") + kAnnaVeraChat + QLatin1Char(':');
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            bool copy = false, comment = false;
            for (const QString &e : std::as_const(watcher->events)) {
                copy |= e.startsWith(forwarded) && e.endsWith(QLatin1Char(':') + text);
                comment |= e.startsWith(forwarded) && e.endsWith(QStringLiteral(":fyi"));
            }
            return copy && comment;
        },
        5000))
        << watcher->events.join(u'\n').toStdString();
    // Anna's own list shows the forwarded copy from the service, with its origin, and the comment.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto *list = anna.appState().history()->list(kAnnaVeraChat);
            bool copy = false, comment = false;
            for (const auto &m : list ? *list : state::MessageList()) {
                copy |= m->text == text && m->forwarded && m->id;
                comment |= m->text == QStringLiteral("fyi") && m->id;
            }
            return copy && comment;
        },
        5000));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}
