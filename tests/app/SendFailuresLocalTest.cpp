// Texts sent while the service is killed, stopped or refusing them, and texts sent faster than the composer's
// guard: nothing typed is lost, nothing arrives twice, each Enter is a message of its own, and both windows show
// each text once in the state it is in (the clock while it waits, the failure line while refused, the ticks once
// the service has it). While the stream is down the header says it is connecting and the guilds stay on the rail;
// a start while the service is away says on the splash what it waits for.
#include "LocalAppHarness.h"

#include "gen/ServiceClients.h"
#include "state/AppState.h"
#include "state/chatlist/ChatListState.h"
#include "state/stores/HistoryState.h"
#include "support/QmlHarness.h"

#include "chat.pb.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <memory>

using namespace apptest;

namespace {

constexpr int kTexts = 5;

QString shownText(const LocalApp &app, const QString &objectName)
{
    QQuickItem *item = app.find(objectName, 0);
    return item ? item->property("text").toString() : QString();
}

void enter(LocalApp &app, const QString &text)
{
    // The window made the active one first: Boris's window beside it would have the keys otherwise.
    ASSERT_TRUE(app.clickNamed(QStringLiteral("composerField")));
    app.type(text);
    QTest::keyClick(app.window(), Qt::Key_Return);
    // As a user sees it before typing the next one: the field emptied by the send.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownText(app, QStringLiteral("composerField")).isEmpty(); }, 5000))
        << shownText(app, QStringLiteral("composerField")).toStdString();
}

// The window's messages of the chat with exactly this text.
std::vector<state::MessagePtr> copiesIn(const LocalApp &app, const QString &chatId, const QString &text)
{
    std::vector<state::MessagePtr> out;
    if (const auto *list = app.appState().history()->list(chatId)) {
        for (const auto &m : *list)
            if (m->text == text)
                out.push_back(m);
    }
    return out;
}

int onService(localtest::Session &other, const QString &text)
{
    const auto messages = other.history(kAnnaBorisChat, 0, 200).messages;
    return int(
        std::count_if(messages.begin(), messages.end(), [&](const model::Message &m) { return m.text == text; }));
}

// How many items of that name the window shows ("railGuild": the guilds' buttons on the rail).
int shown(const LocalApp &app, const QString &objectName)
{
    const bool rail = objectName == QLatin1String("railGuild");
    int n = 0;
    app.findWhere([&](QQuickItem *item) {
        const bool named
            = rail ? item->objectName().startsWith(QLatin1String("rail_")) : item->objectName() == objectName;
        n += item->isVisible() && named ? 1 : 0;
        return false;
    });
    return n;
}

// The mark beside the time of the chat's row in the sidebar.
QString rowMark(const LocalApp &app, const QString &chatId)
{
    QQuickItem *row = app.find(QStringLiteral("chatRow_") + chatId, 0);
    if (!row)
        return {};
    for (const char *name : {"rowPendingMark", "rowFailedMark", "rowChecks"}) {
        QQuickItem *mark = findItem(row, QString::fromLatin1(name));
        if (mark && mark->isVisible())
            return QString::fromLatin1(name);
    }
    return {};
}

QString rowPreview(const LocalApp &app, const QString &chatId)
{
    QQuickItem *row = app.find(QStringLiteral("chatRow_") + chatId, 0);
    QQuickItem *preview = row ? findItem(row, QStringLiteral("rowPreview")) : nullptr;
    return preview ? preview->property("text").toString() : QString();
}

// The texts as the open chat's list shows them, top to bottom (each text's bubble found by its exact words).
QStringList shownOrder(const LocalApp &app, const QStringList &texts)
{
    QQuickItem *list = app.find(QStringLiteral("messageList"), 0);
    std::vector<std::pair<qreal, QString>> placed;
    for (const QString &text : texts) {
        QQuickItem *shown = app.findWhere([&](QQuickItem *item) {
            if (!item->isVisible() || item->property("plainText").toString() != text)
                return false;
            for (QQuickItem *up = item; up; up = up->parentItem())
                if (up == list)
                    return true;
            return false;
        });
        if (shown)
            placed.emplace_back(shown->mapToScene(QPointF(0, 0)).y(), text);
    }
    std::sort(placed.begin(), placed.end());
    QStringList out;
    for (const auto &p : placed)
        out << p.second;
    return out;
}

// The texts among these in the order the service stored them in Anna's chat with Boris.
QStringList storedOrder(localtest::Session &other, const QStringList &texts)
{
    QStringList out;
    for (const model::Message &m : other.history(kAnnaBorisChat, 0, 200).messages)
        if (m.text && texts.contains(*m.text))
            out << *m.text;
    return out;
}

// Anna's and Boris's windows with their chat open, and Boris's plain client to read what the service stored.
struct TwoSides
{
    LocalService service;
    std::unique_ptr<LocalApp> anna;
    std::unique_ptr<LocalApp> boris;
    std::unique_ptr<localtest::Session> reader;
    QStringList toasts;

    bool open()
    {
        if (!service.startSeeded())
            return false;
        anna = std::make_unique<LocalApp>(service);
        boris = std::make_unique<LocalApp>(service);
        if (!anna->signInDirect(kAnna) || !boris->signInDirect(kBoris) || !anna->openChat(kAnnaBorisChat)
            || !boris->openChat(kAnnaBorisChat))
            return false;
        QObject::connect(&anna->appState(), &state::AppState::toastChanged, [this] {
            if (!anna->appState().toast().isEmpty())
                toasts << anna->appState().toast();
        });
        return true;
    }
    bool readerSignedIn()
    {
        reader = service.client(kBoris);
        return reader != nullptr;
    }

    // Each text on the service once, once in Anna's window with its id and ticks, once in Boris's window.
    void expectArrivedOnce(const QStringList &texts)
    {
        ASSERT_TRUE(readerSignedIn());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return std::all_of(
                    texts.begin(), texts.end(), [&](const QString &t) { return onService(*reader, t) >= 1; });
            },
            30000));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return std::all_of(texts.begin(), texts.end(), [&](const QString &t) {
                    const auto mine = copiesIn(*anna, kAnnaBorisChat, t);
                    return mine.size() == 1 && mine.front()->id && copiesIn(*boris, kAnnaBorisChat, t).size() == 1;
                });
            },
            30000));
        for (const QString &text : texts) {
            SCOPED_TRACE(text.toStdString());
            EXPECT_EQ(onService(*reader, text), 1);
            const auto mine = copiesIn(*anna, kAnnaBorisChat, text);
            ASSERT_EQ(mine.size(), 1u);
            EXPECT_TRUE(mine.front()->id);
            EXPECT_NE(mine.front()->uploadStatus(), QStringLiteral("failed"));
            EXPECT_EQ(copiesIn(*boris, kAnnaBorisChat, text).size(), 1u);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown(*anna, QStringLiteral("sendPendingMark")) == 0; }, 10000));
        EXPECT_EQ(shown(*anna, QStringLiteral("sendFailedMark")), 0);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return rowMark(*anna, kAnnaBorisChat) == QLatin1String("rowChecks"); }, 10000))
            << rowMark(*anna, kAnnaBorisChat).toStdString();
        EXPECT_TRUE(shownCaption(*boris, texts.back()));
        EXPECT_TRUE(anna->appState().composer()->draftText().isEmpty());
        // The row reads the chat's newest message as the window shows it, at once, not an older one until the
        // next sync.
        const QStringList shown = shownOrder(*anna, texts);
        ASSERT_EQ(shown.size(), texts.size());
        const QString newest = shown.back();
        EXPECT_TRUE(QTest::qWaitFor([&] { return rowPreview(*anna, kAnnaBorisChat).contains(newest); }, 3000))
            << rowPreview(*anna, kAnnaBorisChat).toStdString() << " / " << newest.toStdString();
    }

    // Sent and waiting: shown once each with the clock, not in the composer, the row not reading as sent.
    void expectWaiting(const QStringList &texts)
    {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return shown(*anna, QStringLiteral("sendPendingMark")) == int(texts.size()); }, 10000))
            << shown(*anna, QStringLiteral("sendPendingMark"));
        for (const QString &text : texts) {
            const auto mine = copiesIn(*anna, kAnnaBorisChat, text);
            ASSERT_EQ(mine.size(), 1u) << text.toStdString();
            EXPECT_FALSE(mine.front()->id);
        }
        EXPECT_TRUE(shownText(*anna, QStringLiteral("composerField")).isEmpty());
        EXPECT_TRUE(anna->appState().composer()->draftText().isEmpty());
        EXPECT_EQ(rowMark(*anna, kAnnaBorisChat), QStringLiteral("rowPendingMark"));
        EXPECT_FALSE(anna->find(QStringLiteral("rowDraftMark"), 0));
        EXPECT_FALSE(toasts.contains(QStringLiteral("Невозможно отправить сообщение")));
    }
};

QStringList textsFor(const char *mode)
{
    QStringList texts;
    for (int i = 0; i < kTexts; ++i)
        texts << QStringLiteral("%1 text %2").arg(QString::fromLatin1(mode)).arg(i);
    return texts;
}

} // namespace

TEST(SendFailuresLocal, TextsSentWhileTheServiceIsKilledWaitWithTheClockAndArriveOnce)
{
    TwoSides sides;
    ASSERT_TRUE(sides.open());
    LocalApp &anna = *sides.anna;
    EXPECT_NE(shownText(anna, QStringLiteral("headerSubtitle")), QStringLiteral("Соединение…"));
    const int guilds = shown(anna, QStringLiteral("railGuild"));
    ASSERT_GT(guilds, 0);

    sides.service.kill();
    // The stream is seen down: the header says so instead of a presence nobody can know now.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return shownText(anna, QStringLiteral("headerSubtitle")) == QStringLiteral("Соединение…"); }, 10000))
        << shownText(anna, QStringLiteral("headerSubtitle")).toStdString();
    const QStringList texts = textsFor("killed");
    for (const QString &text : texts)
        enter(anna, text);
    sides.expectWaiting(texts);
    // A while down, until the chat list's refresh fails too: still waiting, still once each, and the guilds
    // listed stay on the rail.
    EXPECT_TRUE(QTest::qWaitFor([&] { return anna.find(QStringLiteral("chatListError"), 0) != nullptr; }, 30000));
    sides.expectWaiting(texts);
    EXPECT_EQ(shown(anna, QStringLiteral("railGuild")), guilds);

    ASSERT_TRUE(sides.service.start({}));
    sides.expectArrivedOnce(texts);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return shownText(anna, QStringLiteral("headerSubtitle")) != QStringLiteral("Соединение…"); }, 15000));
    EXPECT_FALSE(sides.toasts.contains(QStringLiteral("Невозможно отправить сообщение")));
}

// Typed while the service is down, and one more right after it is back: they reach the service and Boris in
// the order typed, one after another, and Anna's window shows them in that order too.
TEST(SendFailuresLocal, TextsTypedDuringAnOutageAndRightAfterItArriveInTheOrderTyped)
{
    TwoSides sides;
    ASSERT_TRUE(sides.open());
    LocalApp &anna = *sides.anna;

    sides.service.kill();
    QStringList texts;
    for (int i = 1; i <= 6; ++i)
        texts << QStringLiteral("order 0%1").arg(i);
    for (int i = 0; i < 5; ++i)
        enter(anna, texts[i]);
    sides.expectWaiting(texts.mid(0, 5));
    ASSERT_TRUE(sides.service.start({}));
    enter(anna, texts[5]);

    sides.expectArrivedOnce(texts);
    EXPECT_EQ(storedOrder(*sides.reader, texts), texts);
    EXPECT_EQ(shownOrder(anna, texts), texts);
    EXPECT_EQ(shownOrder(*sides.boris, texts), texts);
    EXPECT_TRUE(rowPreview(anna, kAnnaBorisChat).contains(texts.back()));
}

TEST(SendFailuresLocal, WhileTheServiceIsStoppedTheHeaderSaysItConnectsAndTextsWaitWithTheClockAndArriveOnce)
{
    TwoSides sides;
    ASSERT_TRUE(sides.open());
    LocalApp &anna = *sides.anna;

    const QString presence = shownText(anna, QStringLiteral("headerSubtitle"));
    ASSERT_FALSE(presence.isEmpty());
    ASSERT_NE(presence, QStringLiteral("Соединение…"));

    // Stopped with its connections open: nothing closes them, the unanswered questions tell both windows.
    sides.service.pause();
    const QStringList texts = textsFor("paused");
    for (const QString &text : texts)
        enter(anna, text);
    sides.expectWaiting(texts);
    for (LocalApp *app : {sides.anna.get(), sides.boris.get()}) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return shownText(*app, QStringLiteral("headerSubtitle")) == QStringLiteral("Соединение…"); }, 25000))
            << shownText(*app, QStringLiteral("headerSubtitle")).toStdString();
    }
    sides.expectWaiting(texts);

    sides.service.resume();
    sides.expectArrivedOnce(texts);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownText(anna, QStringLiteral("headerSubtitle")) == presence; }, 15000))
        << shownText(anna, QStringLiteral("headerSubtitle")).toStdString();
    EXPECT_FALSE(sides.toasts.contains(QStringLiteral("Невозможно отправить сообщение")));
}

TEST(SendFailuresLocal, TextsTheServiceRefusesStayFailedWithTheReasonAndGoOnceOnRetry)
{
    TwoSides sides;
    ASSERT_TRUE(sides.open());
    LocalApp &anna = *sides.anna;
    ASSERT_TRUE(sides.readerSignedIn());

    sides.service.command(QStringLiteral("write-ban ") + kAnna.email + QStringLiteral(" 600"));
    ASSERT_TRUE(sides.service.waitForLines(QStringLiteral("may not write"), 1));
    const QStringList texts = textsFor("refused");
    for (const QString &text : texts)
        enter(anna, text);
    // Each stays as a failed bubble saying why, none in the composer, none on the service or with Boris.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown(anna, QStringLiteral("sendFailedMark")) == kTexts; }, 15000))
        << shown(anna, QStringLiteral("sendFailedMark"));
    EXPECT_EQ(shown(anna, QStringLiteral("sendRetry")), kTexts);
    EXPECT_EQ(shownText(anna, QStringLiteral("sendFailedText")), QStringLiteral("Не отправлено: писать пока нельзя"));
    EXPECT_EQ(shown(anna, QStringLiteral("sendPendingMark")), 0);
    for (const QString &text : texts) {
        const auto mine = copiesIn(anna, kAnnaBorisChat, text);
        ASSERT_EQ(mine.size(), 1u) << text.toStdString();
        EXPECT_EQ(mine.front()->uploadStatus(), QStringLiteral("failed"));
        EXPECT_EQ(onService(*sides.reader, text), 0);
        EXPECT_TRUE(copiesIn(*sides.boris, kAnnaBorisChat, text).empty());
    }
    EXPECT_TRUE(shownText(anna, QStringLiteral("composerField")).isEmpty());
    EXPECT_EQ(rowMark(anna, kAnnaBorisChat), QStringLiteral("rowFailedMark"));
    EXPECT_FALSE(anna.find(QStringLiteral("rowDraftMark"), 0));
    EXPECT_TRUE(sides.toasts.contains(QStringLiteral("Невозможно отправить сообщение")));

    // Allowed again: each retry sends its text once.
    sides.service.command(QStringLiteral("write-ban ") + kAnna.email + QStringLiteral(" 0"));
    ASSERT_TRUE(sides.service.waitForLines(QStringLiteral("may not write for 0 s"), 1));
    for (int i = 0; i < kTexts; ++i) {
        ASSERT_TRUE(anna.clickNamed(QStringLiteral("sendRetry"))) << i;
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown(anna, QStringLiteral("sendRetry")) == kTexts - 1 - i; }, 10000))
            << i;
    }
    sides.expectArrivedOnce(texts);
}

TEST(SendFailuresLocal, EachEnterSendsWhatTheFieldHoldsAsAMessageOfItsOwn)
{
    TwoSides sides;
    ASSERT_TRUE(sides.open());
    LocalApp &anna = *sides.anna;

    const QStringList texts{QStringLiteral("b1-1-02"), QStringLiteral("b1-1-03"), QStringLiteral("b1-1-04")};
    QElapsedTimer typing;
    typing.start();
    for (const QString &text : texts)
        enter(anna, text);
    ASSERT_LT(typing.elapsed(), 1200) << "all inside one send guard";
    sides.expectArrivedOnce(texts);
    EXPECT_EQ(onService(*sides.reader, texts.join(QString())), 0);
    EXPECT_EQ(onService(*sides.reader, texts[1] + texts[2]), 0);
    EXPECT_TRUE(shownText(anna, QStringLiteral("composerField")).isEmpty());
}

// The same words twice in a row, typed or pasted, inside one send guard: two messages each.
TEST(SendFailuresLocal, TheSameTextEnteredTwiceQuicklyIsSentTwice)
{
    TwoSides sides;
    ASSERT_TRUE(sides.open());
    LocalApp &anna = *sides.anna;
    ASSERT_TRUE(sides.readerSignedIn());

    QElapsedTimer typing;
    typing.start();
    enter(anna, QStringLiteral("x"));
    enter(anna, QStringLiteral("x"));
    ASSERT_LT(typing.elapsed(), 1200) << "both inside one send guard";
    const QString pasted = QStringLiteral("pasted twice");
    QGuiApplication::clipboard()->setText(pasted);
    typing.restart();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(anna.clickNamed(QStringLiteral("composerField")));
        QTest::keyClick(anna.window(), Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownText(anna, QStringLiteral("composerField")) == pasted; }, 3000))
            << i;
        QTest::keyClick(anna.window(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownText(anna, QStringLiteral("composerField")).isEmpty(); }, 3000));
    }
    ASSERT_LT(typing.elapsed(), 1200) << "both pastes inside one send guard";

    for (const QString &text : {QStringLiteral("x"), pasted}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(QTest::qWaitFor([&] { return onService(*sides.reader, text) == 2; }, 15000))
            << onService(*sides.reader, text);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const auto mine = copiesIn(anna, kAnnaBorisChat, text);
                return mine.size() == 2 && std::all_of(mine.begin(), mine.end(), [](const state::MessagePtr &m) {
                    return m->id && !m->id->isEmpty();
                });
            },
            15000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return copiesIn(*sides.boris, kAnnaBorisChat, text).size() == 2; }, 15000));
    }
    EXPECT_TRUE(shownText(anna, QStringLiteral("composerField")).isEmpty());
}

TEST(SendFailuresLocal, AStartWhileTheServiceIsAwaySaysItWaitsAndOpensTheChatsOnceItIsBack)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    const QString token = [&] {
        auto session = service.client(kAnna);
        return session ? session->token : QString();
    }();
    ASSERT_FALSE(token.isEmpty());
    service.kill();

    LocalApp anna(service, token);
    ASSERT_TRUE(anna.window());
    // Not only the logo: the splash says what it waits for.
    EXPECT_TRUE(anna.find(QStringLiteral("splashLogo"), 5000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return shownText(anna, QStringLiteral("splashWaiting")) == QStringLiteral("Ожидание сервера…"); },
        15000));

    ASSERT_TRUE(service.start({}));
    EXPECT_TRUE(anna.find(QStringLiteral("chatRow_") + kAnnaBorisChat, 30000)) << "the chats come once it is back";
    EXPECT_FALSE(anna.find(QStringLiteral("splashWaiting"), 0));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

namespace {

// The bubble of the refused text, found by its failure mark; none when it is not shown.
QQuickItem *failedBubble(const LocalApp &app, const QString &text)
{
    QQuickItem *row = app.findWhere([&](QQuickItem *item) {
        if (!item->isVisible() || !item->objectName().startsWith(QLatin1String("messageRow_")))
            return false;
        QQuickItem *mark = findItem(item, QStringLiteral("sendFailedMark"));
        QQuickItem *body = findItem(item, QStringLiteral("messageText"));
        return mark && mark->isVisible() && body && body->property("text").toString() == text;
    });
    return row ? findItem(row, QStringLiteral("bubble")) : nullptr;
}

// The rows the open message menu shows, in order from the top.
QStringList menuRows(const LocalApp &app)
{
    std::vector<QQuickItem *> rows;
    app.findWhere([&](QQuickItem *item) {
        if (item->isVisible() && item->objectName().startsWith(QLatin1String("ctx_")))
            rows.push_back(item);
        return false;
    });
    std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) {
        return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
    });
    QStringList keys;
    for (QQuickItem *row : rows)
        keys << row->objectName().mid(4);
    return keys;
}

bool openMenuOn(LocalApp &app, const QString &text)
{
    QQuickItem *bubble = failedBubble(app, text);
    if (!bubble)
        return false;
    app.window()->requestActivate();
    QTest::mouseClick(app.window(), Qt::RightButton, {}, app.centreOf(bubble));
    // The menu grows out of the pointer; a click lands where it rests.
    const bool shown = app.find(QStringLiteral("ctx_delete")) != nullptr;
    QTest::qWait(260);
    return shown;
}

} // namespace

// A refused text's menu offers what fits a message that never went: retry, edit before the retry, copy and
// delete; no reactions, time or ticks, reply, forward or delete for everyone. Its edit sends the edited text as
// the message, with no edit asked of the service; its delete takes it away here without asking.
TEST(SendFailuresLocal, ARefusedTextsMenuRetriesCopiesDeletesAndSendsItEditedInItsPlace)
{
    TwoSides sides;
    ASSERT_TRUE(sides.open());
    LocalApp &anna = *sides.anna;
    ASSERT_TRUE(sides.readerSignedIn());
    sides.service.command(QStringLiteral("write-ban ") + kAnna.email + QStringLiteral(" 600"));
    ASSERT_TRUE(sides.service.waitForLines(QStringLiteral("may not write"), 1));
    const QString first = QStringLiteral("refused and mended");
    const QString second = QStringLiteral("refused and dropped");
    const QString third = QStringLiteral("refused and retried");
    enter(anna, first);
    enter(anna, second);
    enter(anna, third);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(anna, QStringLiteral("sendFailedMark")) == 3; }, 15000));

    ASSERT_TRUE(openMenuOn(anna, first));
    EXPECT_EQ(menuRows(anna), (QStringList{"retry", "edit", "copyText", "delete"}));
    EXPECT_FALSE(anna.find(QStringLiteral("reactStrip"), 0)) << "no reactions on a message never sent";
    EXPECT_FALSE(anna.find(QStringLiteral("ctxFooter"), 0)) << "no time or ticks";
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("ctx_copyText")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), first);

    // Deleted without the choice of for whom: it was never anywhere else.
    ASSERT_TRUE(openMenuOn(anna, second));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("ctx_delete")));
    EXPECT_FALSE(anna.find(QStringLiteral("deleteChoice"), 500));
    EXPECT_TRUE(QTest::qWaitFor([&] { return copiesIn(anna, kAnnaBorisChat, second).empty(); }, 5000));
    EXPECT_FALSE(failedBubble(anna, second));

    // Allowed again, edited and sent: the edited text goes once, as the message, and the refused one never.
    sides.service.command(QStringLiteral("write-ban ") + kAnna.email + QStringLiteral(" 0"));
    ASSERT_TRUE(sides.service.waitForLines(QStringLiteral("may not write for 0 s"), 1));
    ASSERT_TRUE(openMenuOn(anna, first));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("ctx_edit")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownText(anna, QStringLiteral("composerField")) == first; }, 3000))
        << shownText(anna, QStringLiteral("composerField")).toStdString();
    QTest::keyClick(anna.window(), Qt::Key_A, Qt::ControlModifier);
    anna.type(QStringLiteral("mended at last"));
    QTest::keyClick(anna.window(), Qt::Key_Return);
    ASSERT_TRUE(openMenuOn(anna, third));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("ctx_retry")));
    sides.expectArrivedOnce({QStringLiteral("mended at last"), third});
    EXPECT_EQ(onService(*sides.reader, first), 0);
    EXPECT_EQ(onService(*sides.reader, second), 0);
    EXPECT_TRUE(copiesIn(anna, kAnnaBorisChat, first).empty());
    EXPECT_TRUE(shownCaption(anna, QStringLiteral("mended at last")));
    const auto mended = copiesIn(anna, kAnnaBorisChat, QStringLiteral("mended at last"));
    ASSERT_EQ(mended.size(), 1u);
    EXPECT_FALSE(mended.front()->edited) << "sent once as it is, never edited on the service";
    EXPECT_FALSE(sides.service.lines().join(u'\n').contains(QStringLiteral("ChatService/EditMessage")));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

namespace {

// The group of Anna (its owner), Boris and Vera.
const QString kSharedGroup = QStringLiteral("g4");

// How the window shows a refused text: the bubble's mark and line, the chat row's mark and last line.
struct RefusalLook
{
    bool bubbleFailed = false;
    QString bubbleLine;
    QString rowMark;
    QString rowPreview;
    int rowMarkRed = 0; // pixels of the row's mark drawn in the failure's red
};

RefusalLook lookOf(const LocalApp &app, const QString &chatId, const QString &text)
{
    RefusalLook look;
    if (QQuickItem *bubble = failedBubble(app, text)) {
        look.bubbleFailed = true;
        QQuickItem *row = bubble;
        while (row && !row->objectName().startsWith(QLatin1String("messageRow_")))
            row = row->parentItem();
        QQuickItem *line = row ? findItem(row, QStringLiteral("sendFailedText")) : nullptr;
        look.bubbleLine = line && line->isVisible() ? line->property("text").toString() : QString();
    }
    look.rowMark = rowMark(app, chatId);
    look.rowPreview = rowPreview(app, chatId);
    QQuickItem *row = app.find(QStringLiteral("chatRow_") + chatId, 0);
    if (QQuickItem *mark = row ? findItem(row, look.rowMark) : nullptr) {
        const QImage shot = app.window()->grabWindow();
        const QRectF area = mark->mapRectToScene(QRectF(0, 0, mark->width(), mark->height()));
        const QImage picture = shot.copy(
            QRectF(area.topLeft() * shot.devicePixelRatio(), area.size() * shot.devicePixelRatio()).toAlignedRect());
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                look.rowMarkRed += c.red() > 200 && c.green() < 150 && c.blue() < 160 ? 1 : 0;
            }
        }
    }
    return look;
}

} // namespace

// Boris writes in the group while slow mode holds him back, and while he may not write at all, there and in his
// chat with Anna: each refused text looks the same in his window whatever the refusal, the bubble marked failed
// with the reason, the chat's row with the failed mark and the text as its last line, also once the list is
// taken from the service again. Allowed again, a retried text's row reads it with its ticks at once.
TEST(SendFailuresLocal, ARefusedTextLooksTheSameInTheBubbleAndTheRowWhateverTheRefusal)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp boris(service);
    ASSERT_TRUE(boris.signInDirect(kBoris));
    ASSERT_TRUE(boris.openChat(kSharedGroup));
    auto owner = service.client(kAnna);
    ASSERT_TRUE(owner);
    const auto raw = localtest::rawClients(service, owner->token);
    const auto slowMode = [&](int seconds) {
        talvik::SetChatSettingsRequest settings;
        settings.set_chat_id(kSharedGroup.toStdString());
        settings.set_slowmode_seconds(seconds);
        return QCoro::waitFor(raw.chat->setChatSettings(settings)).ok();
    };
    ASSERT_TRUE(slowMode(600));
    QStringList toasts;
    QObject::connect(&boris.appState(), &state::AppState::toastChanged, [&] {
        if (!boris.appState().toast().isEmpty())
            toasts << boris.appState().toast();
    });

    enter(boris, QStringLiteral("the one slow mode lets through"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowMark(boris, kSharedGroup) == QLatin1String("rowChecks"); }, 10000));
    struct Refusal
    {
        const char *what;
        QString chatId;
        QString text;
        QString reason;
        QString toast;
        std::function<void()> before;
    };
    const Refusal refusals[] = {
        {"slow mode", kSharedGroup, QStringLiteral("held back by slow mode"),
            QStringLiteral("Не отправлено: медленный режим"), QStringLiteral("Медленный режим: подождите"), [] {}},
        {"write ban", kSharedGroup, QStringLiteral("held back by a write ban"),
            QStringLiteral("Не отправлено: писать пока нельзя"), QStringLiteral("Писать пока нельзя"),
            [&] {
                service.command(QStringLiteral("write-ban ") + kBoris.email + QStringLiteral(" 600"));
                ASSERT_TRUE(service.waitForLines(QStringLiteral("may not write"), 1));
            }},
        {"write ban, direct chat", kAnnaBorisChat, QStringLiteral("held back in the direct chat"),
            QStringLiteral("Не отправлено: писать пока нельзя"), QStringLiteral("Писать пока нельзя"),
            [&] { ASSERT_TRUE(boris.openChat(kAnnaBorisChat)); }},
    };
    std::vector<RefusalLook> looks;
    for (const Refusal &refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        refusal.before();
        toasts.clear();
        enter(boris, refusal.text);
        ASSERT_TRUE(QTest::qWaitFor([&] { return failedBubble(boris, refusal.text) != nullptr; }, 15000));
        EXPECT_TRUE(std::any_of(toasts.begin(), toasts.end(), [&](const QString &t) {
            return t.startsWith(refusal.toast);
        })) << toasts.join(u'|').toStdString();
        // As it first shows, and once the chat list is taken from the service again.
        for (const bool synced : {false, true}) {
            SCOPED_TRACE(synced ? "after a sync" : "at once");
            if (synced)
                QCoro::waitFor(boris.appState().chatList()->syncNow());
            QTest::qWait(500); // the row's and the bubble's marks have had their time to follow
            const RefusalLook look = lookOf(boris, refusal.chatId, refusal.text);
            EXPECT_TRUE(look.bubbleFailed);
            EXPECT_EQ(look.bubbleLine, refusal.reason);
            EXPECT_EQ(look.rowMark, QStringLiteral("rowFailedMark"));
            EXPECT_TRUE(look.rowPreview.contains(refusal.text)) << look.rowPreview.toStdString();
            EXPECT_TRUE(shownText(boris, QStringLiteral("composerField")).isEmpty());
            looks.push_back(look);
        }
    }
    EXPECT_FALSE(boris.find(QStringLiteral("rowDraftMark"), 0));
    ASSERT_FALSE(looks.empty());
    for (const RefusalLook &look : looks) {
        EXPECT_GT(look.rowMarkRed, 8) << "the row's failed mark is drawn in red";
        // The line reads the text the same way: only the words after "held back" differ.
        EXPECT_EQ(look.rowPreview.section(QStringLiteral("held back"), 0, 0).toStdString(),
            looks.front().rowPreview.section(QStringLiteral("held back"), 0, 0).toStdString());
    }

    // Allowed again: the retry in the direct chat, then in the group; each row reads it with its ticks at once.
    service.command(QStringLiteral("write-ban ") + kBoris.email + QStringLiteral(" 0"));
    ASSERT_TRUE(service.waitForLines(QStringLiteral("may not write for 0 s"), 1));
    ASSERT_TRUE(slowMode(0));
    for (const auto &[chatId, text] : {std::pair{kAnnaBorisChat, QStringLiteral("held back in the direct chat")},
             std::pair{kSharedGroup, QStringLiteral("held back by slow mode")}}) {
        SCOPED_TRACE(text.toStdString());
        ASSERT_TRUE(boris.openChat(chatId));
        QQuickItem *bubble = failedBubble(boris, text);
        ASSERT_TRUE(bubble);
        QQuickItem *row = bubble;
        while (row && !row->objectName().startsWith(QLatin1String("messageRow_")))
            row = row->parentItem();
        QQuickItem *retry = row ? findItem(row, QStringLiteral("sendRetry")) : nullptr;
        ASSERT_TRUE(retry);
        boris.click(retry);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const auto mine = copiesIn(boris, chatId, text);
                return mine.size() == 1 && mine.front()->id;
            },
            10000));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return rowMark(boris, chatId) == QLatin1String("rowChecks") && rowPreview(boris, chatId).contains(text);
            },
            1500))
            << rowMark(boris, chatId).toStdString() << " " << rowPreview(boris, chatId).toStdString();
    }
    EXPECT_TRUE(boris.warnings().isEmpty()) << boris.warnings().join(u'\n').toStdString();
}
