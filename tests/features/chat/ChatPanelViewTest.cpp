// The conversation panel on screen over the application state: the message list's scrolling (newest at the
// bottom, opening at the first unread, following new messages, older pages without a jump), the header's live
// subtitle and the composer's draft binding, keys and send guard.
#include "data/DefaultStickers.h"
#include "features/common/AppEnv.h"
#include "features/composer/ComposerModel.h"
#include "features/conversation/FollowWidthColumn.h"
#include "features/conversation/MessageListController.h"
#include "features/conversation/MessageRowView.h"
#include "state/ListsFixture.h"
#include "state/live/ChatLabels.h"
#include "state/live/LiveEventHandlers.h"
#include "state/messages/JumpState.h"
#include "state/stickers/EmojiCatalog.h"
#include "state/stickers/StickerState.h"
#include "support/QmlHarness.h"
#include "support/SpinUntil.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

class ChatPanelViewTest : public ListsTest
{
protected:
    QQmlEngine engine;
    std::unique_ptr<QmlWarnings> warnings;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> panel;

    void show(QSize size = {800, 600})
    {
        warnings = std::make_unique<QmlWarnings>(engine);
        common::AppEnv::of(&engine)->setAppState(app.get());
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Chat/qml/ChatPanel.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        panel.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_TRUE(panel);
        window.resize(size);
        panel->setParentItem(window.contentItem());
        panel->setSize(QSizeF(size));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();
    }
    void settle()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        panel.reset();
        EXPECT_TRUE(!warnings || warnings->lines().isEmpty()) << warnings->text().toStdString();
        ListsTest::TearDown();
    }
    // Chat "a" with `count` messages long enough to wrap onto more lines in a narrower list.
    void loadWrappingChat(int count)
    {
        loadChats({timed(QStringLiteral("a"), 10)});
        auto rows = history(count);
        for (auto &m : rows)
            m.text
                = QStringLiteral("Сообщение, которое в узком окне займёт несколько строк, а в широком одну или две.");
        backend.history[QStringLiteral("a")] = rows;
    }
    QQuickItem *find(const QString &name) const { return findItem(window.contentItem(), name); }
    QQuickItem *list() const { return find(QStringLiteral("messageList")); }
    conversation::MessageListController *controller() const
    {
        return panel->findChild<conversation::MessageListController *>();
    }
    composer::ComposerModel *composer() const { return panel->findChild<composer::ComposerModel *>(); }

    // `count` messages, the oldest first, one every 5 hours, incoming except every `outEvery`-th.
    static std::vector<model::Message> history(int count, int outEvery = 0, qint64 spacingSeconds = 5 * 3600)
    {
        std::vector<model::Message> all;
        for (int i = 1; i <= count; ++i) {
            model::Message m = message(QStringLiteral("m%1").arg(i), i, QStringLiteral("message %1").arg(i));
            m.timeUnix = 1'700'000'000 + qint64(i) * spacingSeconds;
            m.out = outEvery > 0 && i % outEvery == 0;
            all.push_back(m);
        }
        return all;
    }
    void openChat(const QString &id, int count, int unread = 0, qint64 spacingSeconds = 5 * 3600)
    {
        auto c = timed(id, 10);
        c.unread = unread;
        loadChats({c});
        backend.history[id] = history(count, 0, spacingSeconds);
        show();
        open(id);
        ASSERT_TRUE(spinUntil([&] { return app->history()->model()->count() > 0; }));
        settle();
    }
    // The list's own row of a message ("idx" and its position for one without id), found by the model roles
    // every row takes, so any row delegate serves.
    QQuickItem *rowItem(const QString &id) const
    {
        auto *content = list()->property("contentItem").value<QQuickItem *>();
        for (QQuickItem *child : content->childItems()) {
            const QVariant index = child->property("index");
            if (!index.isValid())
                continue;
            const QString key = child->property("messageId").toString();
            if (key == id || (key.isEmpty() && QStringLiteral("idx%1").arg(index.toInt()) == id)) {
                QQuickItem *own = nullptr;
                QMetaObject::invokeMethod(
                    list(), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, own), Q_ARG(int, index.toInt()));
                if (own == child)
                    return child;
            }
        }
        return nullptr;
    }
    // Where a row sits in the window: its top edge, or none when it is not made.
    std::optional<double> rowTop(const QString &id) const
    {
        QQuickItem *row = rowItem(id);
        if (!row || !row->isVisible())
            return std::nullopt;
        return row->mapToScene({0, 0}).y();
    }
    bool rowInView(const QString &id) const
    {
        const auto top = rowTop(id);
        return top && *top < window.height() && *top > -40;
    }
    // The row is wholly above the composer's margin (the composer lies over the list's lower part).
    bool aboveComposer(const QString &id) const
    {
        QQuickItem *row = rowItem(id);
        if (!row || !row->isVisible())
            return false;
        const double limit
            = list()->mapToScene({0, list()->height()}).y() - list()->property("bottomMargin").toDouble();
        return row->mapToScene({0, row->height()}).y() <= limit + 0.5;
    }
    void typeText(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(&window, c.toLatin1());
    }
    void appendIncoming(const QString &id, bool out = false)
    {
        auto m = std::make_shared<model::Message>(message(id, 100000, QStringLiteral("new")));
        m->timeUnix = 1'800'000'000;
        m->out = out;
        app->history()->append(app->nav()->active(), m);
        settle();
    }
};

TEST_F(ChatPanelViewTest, NoChatShowsTheInvitation)
{
    loadChats({timed(QStringLiteral("a"), 1)});
    show();
    EXPECT_TRUE(find(QStringLiteral("noChatInvite"))->isVisible());
    EXPECT_TRUE(findText(window.contentItem(), QStringLiteral("Выберите чат слева")));
}

TEST_F(ChatPanelViewTest, OpensAtTheNewestWithDayRowsAndFollowsNewMessagesOnlyAtTheBottomOrWhenSent)
{
    // Placing the list at its newest, on opening and following new messages down, is no scroll toward
    // older: the floating day stays away.
    loadChats({timed(QStringLiteral("a"), 10)});
    backend.history[QStringLiteral("a")] = history(200);
    show();
    bool pillShown = false;
    const auto pill = QObject::connect(controller(), &conversation::MessageListController::pillChanged,
        [&] { pillShown |= controller()->pillVisible(); });
    open(QStringLiteral("a"));
    ASSERT_TRUE(spinUntil([&] { return app->history()->model()->count() > 0; }));
    settle();
    EXPECT_FALSE(find(QStringLiteral("noChatInvite"))->isVisible());
    const int count = app->history()->model()->count();
    ASSERT_GE(count, 60);
    const QString newest = QStringLiteral("m200");
    EXPECT_TRUE(aboveComposer(newest));
    EXPECT_TRUE(controller()->atBottom());
    EXPECT_EQ(find(QStringLiteral("jumpToBottom"))->opacity(), 0);
    // Day rows stand between messages of different days.
    const QString day = app->history()->model()->dayOf(count - 1);
    EXPECT_TRUE(find(QStringLiteral("dayPill_") + day));

    appendIncoming(QStringLiteral("n1"));
    appendIncoming(QStringLiteral("n1b"));
    QObject::disconnect(pill);
    EXPECT_TRUE(aboveComposer(QStringLiteral("n1")));
    EXPECT_FALSE(pillShown);
    // A smaller window keeps the newest row in sight.
    window.resize(800, 460);
    panel->setSize(QSizeF(800, 460));
    settle();
    EXPECT_TRUE(aboveComposer(QStringLiteral("n1")));
    EXPECT_TRUE(controller()->atBottom());

    // Scrolled up: an incoming message leaves the view where it is, a sent one brings it down.
    list()->setProperty("contentY", list()->property("contentY").toDouble() - 1500);
    settle();
    EXPECT_FALSE(controller()->atBottom());
    const double y = list()->property("contentY").toDouble();
    appendIncoming(QStringLiteral("n2"));
    EXPECT_EQ(list()->property("contentY").toDouble(), y);
    EXPECT_FALSE(rowInView(QStringLiteral("n2")));
    appendIncoming(QStringLiteral("n3"), true);
    EXPECT_TRUE(aboveComposer(QStringLiteral("n3")));
    EXPECT_TRUE(controller()->atBottom());
}

// New messages at rest on the newest row: the list makes the rows that will show, not rows below its old end
// that it throws away as it follows them. Scrolled toward older, it makes the rows above its edge ahead again.
TEST_F(ChatPanelViewTest, AListAtItsNewestMakesOnlyTheRowsThatShowAndMakesAheadOnceScrolledAway)
{
    openChat(QStringLiteral("a"), 200);
    ASSERT_TRUE(controller()->atBottom());
    auto *content = list()->property("contentItem").value<QQuickItem *>();
    const auto reads = [&] {
        int total = 0;
        for (QQuickItem *child : content->childItems())
            if (auto *view = qvariant_cast<conversation::MessageRowView *>(child->property("view")))
                total += view->refreshCount();
        return total;
    };
    const int before = reads();
    for (int i = 1; i <= 30; ++i) {
        auto m = std::make_shared<model::Message>(
            message(QStringLiteral("b%1").arg(i), 100000 + i, QStringLiteral("burst %1").arg(i)));
        m->timeUnix = 1'800'000'000 + i;
        app->history()->append(app->nav()->active(), m);
    }
    settle();
    ASSERT_TRUE(aboveComposer(QStringLiteral("b30")));
    int shown = 0;
    for (int i = 1; i <= 30; ++i)
        shown += rowTop(QStringLiteral("b%1").arg(i)) ? 1 : 0;
    ASSERT_GT(shown, 3);
    // The rows under the composer's margin at the old end are made once; no screenful below it is.
    EXPECT_LE(reads() - before, shown + 4);

    // Away from the newest, the row just above the view's top is there before it shows.
    list()->setProperty("contentY", list()->property("contentY").toDouble() - 300);
    settle();
    ASSERT_FALSE(controller()->atBottom());
    ASSERT_TRUE(spinUntil([&] {
        const double top = list()->property("contentY").toDouble();
        for (QQuickItem *child : content->childItems()) {
            if (child->property("view").isValid() && child->isVisible() && child->y() + child->height() < top - 100)
                return true;
        }
        return false;
    }));
}

TEST_F(ChatPanelViewTest, OpensAtTheOldestUnreadIncomingMessage)
{
    loadChats({});
    auto c = timed(QStringLiteral("a"), 10);
    c.unread = 20;
    loadChats({c});
    auto all = history(100);
    all[98].out = true; // m99 is outgoing: m100 and m98 down to m80 are the twenty newest incoming
    backend.history[QStringLiteral("a")] = all;
    show();
    open(QStringLiteral("a"));
    ASSERT_TRUE(spinUntil([&] { return app->history()->model()->count() > 0; }));
    settle();
    ASSERT_TRUE(rowTop(QStringLiteral("m80")));
    QQuickItem *row = rowItem(QStringLiteral("m80"));
    const double bottomFromViewBottom = window.height() - (row->mapToScene({0, 0}).y() + row->height());
    EXPECT_NEAR(bottomFromViewBottom / window.height(), 0.85, 0.02);
    EXPECT_FALSE(controller()->atBottom());
    QQuickItem *jump = find(QStringLiteral("jumpToBottom"));
    EXPECT_TRUE(jump->isEnabled());
    EXPECT_TRUE(spinUntil([&] { return jump->opacity() == 1; }, 2000));
    // Its tap scrolls to the newest row.
    QTest::mouseClick(&window, Qt::LeftButton, {}, jump->mapToScene({22, 22}).toPoint());
    EXPECT_TRUE(spinUntil([&] { return list()->property("atYEnd").toBool(); }, 2000));
    EXPECT_TRUE(controller()->atBottom());
    EXPECT_TRUE(aboveComposer(QStringLiteral("m100")));
}

TEST_F(ChatPanelViewTest, OlderPagesComeInWhenTheOldestRowsShowWithoutMovingTheRowsInView)
{
    openChat(QStringLiteral("a"), 1000);
    settle();
    // Opening at the newest row asks for no older page.
    ASSERT_EQ(app->history()->model()->count(), 60);
    EXPECT_EQ(backend.calls.filter(QStringLiteral("fetchHistory")).size(), 1);

    // The fourth-oldest row at the top asks for nothing.
    controller()->scrollToRow(3, 1.0 - 10.0 / window.height());
    settle();
    ASSERT_EQ(controller()->topRow(), 3);
    EXPECT_EQ(backend.calls.filter(QStringLiteral("fetchHistory")).size(), 1);

    const QString anchor = app->history()->model()->messages()[2]->id.value();
    controller()->scrollToRow(2, 0.9);
    settle();
    const auto before = rowTop(anchor);
    ASSERT_TRUE(before);
    ASSERT_TRUE(spinUntil([&] { return app->history()->model()->count() == 120; }));
    settle();
    EXPECT_EQ(rowTop(anchor), before);
    // The page ahead is in front, out of view.
    EXPECT_FALSE(rowInView(app->history()->model()->messages().front()->id.value()));
}

TEST_F(ChatPanelViewTest, JumpTargetScrollsHighlightsAndClears)
{
    openChat(QStringLiteral("a"), 120);
    app->jumps()->setJumpTarget(QStringLiteral("m70"));
    settle();
    EXPECT_EQ(app->jumps()->jumpTarget(), std::nullopt);
    EXPECT_EQ(app->jumps()->highlightId(), QStringLiteral("m70"));
    const int row = controller()->highlightRow();
    EXPECT_EQ(app->history()->model()->messages()[size_t(row)]->id, QStringLiteral("m70"));
    EXPECT_EQ(list()->property("currentIndex").toInt(), row);
    clock.advance(conversation::MessageListController::kHighlightMs - 1);
    EXPECT_TRUE(app->jumps()->highlightId());
    clock.advance(1);
    EXPECT_FALSE(app->jumps()->highlightId());
    EXPECT_TRUE(rowInView(QStringLiteral("m70")));
}

// A window keeps its hidden layout: the hidden list leaves a jump to the shown one, and takes it once shown.
TEST_F(ChatPanelViewTest, AHiddenListLeavesTheJumpUntilShown)
{
    openChat(QStringLiteral("a"), 120);
    panel->setVisible(false);
    app->jumps()->setJumpTarget(QStringLiteral("m70"));
    settle();
    EXPECT_EQ(app->jumps()->jumpTarget(), QStringLiteral("m70"));
    EXPECT_FALSE(app->jumps()->highlightId());
    panel->setVisible(true);
    settle();
    EXPECT_EQ(app->jumps()->jumpTarget(), std::nullopt);
    EXPECT_EQ(app->jumps()->highlightId(), QStringLiteral("m70"));
    EXPECT_TRUE(spinUntil([&] { return rowInView(QStringLiteral("m70")); }, 2000));
}

// The window narrowed and widened again while the desktop list was hidden (the narrow layout showed the chat):
// its rows wrapped anew out of sight, and a list that rested on the newest message rests on it again.
TEST_F(ChatPanelViewTest, AListHiddenWhileItsWidthChangedStillRestsOnTheNewestWhenShown)
{
    loadWrappingChat(200);
    show();
    open(QStringLiteral("a"));
    ASSERT_TRUE(spinUntil([&] { return app->history()->model()->count() > 0; }));
    settle();
    ASSERT_TRUE(controller()->atBottom());
    const double wide = panel->width();
    panel->setVisible(false);
    panel->setWidth(300);
    settle();
    panel->setWidth(wide - 1);
    settle();
    panel->setWidth(300);
    settle();
    panel->setVisible(true);
    settle();
    EXPECT_TRUE(aboveComposer(QStringLiteral("m200")));
    EXPECT_TRUE(controller()->atBottom());
    EXPECT_EQ(find(QStringLiteral("jumpToBottom"))->opacity(), 0);
}

// A chat opened in the narrow layout: the desktop list, hidden and narrow then, shows it at its newest message
// once the window is wide again.
TEST_F(ChatPanelViewTest, AChatOpenedWhileTheListWasHiddenComesUpAtItsNewest)
{
    loadWrappingChat(300);
    show({420, 800});
    panel->setVisible(false);
    open(QStringLiteral("a"));
    ASSERT_TRUE(spinUntil([&] { return app->history()->model()->count() > 0; }));
    settle();
    window.resize(800, 600);
    panel->setSize(QSizeF(800, 600));
    panel->setVisible(true);
    settle();
    EXPECT_TRUE(aboveComposer(QStringLiteral("m300")));
    EXPECT_TRUE(controller()->atBottom());
}

TEST_F(ChatPanelViewTest, EmptyChatGreetsAndTheHeaderShowsTyping)
{
    (void)data::DefaultStickers::instance().ensureLoaded(); // as the sign-in's sticker restore does
    auto c = timed(QStringLiteral("a"), 10);
    c.peerId = QStringLiteral("u2");
    loadChats({c});
    show();
    open(QStringLiteral("a"));
    ASSERT_TRUE(spinUntil([&] { return app->jumps()->historySettled(QStringLiteral("a")); }));
    settle();
    EXPECT_TRUE(find(QStringLiteral("emptyChatGreeting"))->isVisible());
    EXPECT_EQ(find(QStringLiteral("headerName"))->property("text").toString(), QStringLiteral("Chat a"));
    // The greeting sticker sends itself on a tap.
    QQuickItem *salute = find(QStringLiteral("greetingSticker"));
    ASSERT_TRUE(salute);
    ASSERT_TRUE(salute->isVisible());
    QTest::mouseClick(&window, Qt::LeftButton, {}, salute->mapToScene({48, 48}).toPoint());
    settle();
    const auto *sent = app->history()->list(QStringLiteral("a"));
    ASSERT_TRUE(sent && sent->size() == 1);
    ASSERT_TRUE(sent->front()->customSticker);
    EXPECT_EQ(sent->front()->customSticker->id, QStringLiteral("tlk_salute"));

    app->live()->onRemoteTyping(QStringLiteral("a"), QStringLiteral("Bob"), QStringLiteral("u2"), QString());
    settle();
    EXPECT_EQ(find(QStringLiteral("headerSubtitle"))->property("text").toString(),
        app->labels()->typingLine(QStringLiteral("a")));
    EXPECT_FALSE(app->labels()->typingLine(QStringLiteral("a")).isEmpty());
}

TEST_F(ChatPanelViewTest, TypingGoesToTheDraftOnceAndTheDraftComesBackWithoutAnEcho)
{
    openChat(QStringLiteral("a"), 3);
    QQuickItem *field = find(QStringLiteral("composerField"));
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    QSignalSpy drafts(app->composer(), &state::ComposerState::draftTextChanged);
    typeText(QStringLiteral("hey"));
    EXPECT_EQ(app->composer()->draftText(), QStringLiteral("hey"));
    EXPECT_EQ(drafts.size(), 3);
    const qint64 typedAt = app->composer()->lastDraftEditMs();

    // Changed elsewhere (a chat switch sets the draft itself): the field follows, caret at the end, and no
    // edit goes back to the state.
    clock.advance(5000);
    app->composer()->setDraftText(QStringLiteral("from elsewhere"));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("from elsewhere"));
    EXPECT_EQ(field->property("cursorPosition").toInt(), 14);
    EXPECT_EQ(drafts.size(), 4);
    EXPECT_EQ(app->composer()->lastDraftEditMs(), typedAt);
    typeText(QStringLiteral("!"));
    EXPECT_EQ(app->composer()->draftText(), QStringLiteral("from elsewhere!"));
    EXPECT_EQ(drafts.size(), 5);
}

TEST_F(ChatPanelViewTest, EnterSendsShiftEnterBreaksTheLineAndEachEnterSendsWhatTheFieldHolds)
{
    openChat(QStringLiteral("a"), 3);
    QQuickItem *field = find(QStringLiteral("composerField"));
    field->forceActiveFocus();
    const int before = app->history()->model()->count();

    typeText(QStringLiteral("one"));
    QTest::keyClick(&window, Qt::Key_Return, Qt::ShiftModifier);
    typeText(QStringLiteral("two"));
    EXPECT_EQ(app->composer()->draftText(), QStringLiteral("one\ntwo"));
    QTest::keyClick(&window, Qt::Key_Return);
    settle();
    EXPECT_EQ(app->history()->model()->count(), before + 1);
    EXPECT_EQ(app->history()->model()->messages().back()->text, QStringLiteral("one\ntwo"));
    EXPECT_TRUE(rowInView(QStringLiteral("idx%1").arg(before)) || controller()->atBottom());
    EXPECT_TRUE(field->property("text").toString().isEmpty());
    EXPECT_TRUE(composer()->sending());

    // Within the guard a second Enter on the emptied field sends nothing; what is typed then goes at the next
    // Enter as a message of its own, not joined to the one after it.
    QTest::keyClick(&window, Qt::Key_Return);
    settle();
    EXPECT_EQ(app->history()->model()->count(), before + 1);
    typeText(QStringLiteral("next"));
    QTest::keyClick(&window, Qt::Key_Return);
    settle();
    EXPECT_EQ(app->history()->model()->count(), before + 2);
    EXPECT_EQ(app->history()->model()->messages().back()->text, QStringLiteral("next"));
    EXPECT_TRUE(field->property("text").toString().isEmpty());
    typeText(QStringLiteral("last"));
    QTest::keyClick(&window, Qt::Key_Return);
    settle();
    EXPECT_EQ(app->history()->model()->count(), before + 3);
    EXPECT_EQ(app->history()->model()->messages().back()->text, QStringLiteral("last"));

    clock.advance(composer::ComposerModel::kSendGuardMs);
    settle();
    EXPECT_FALSE(composer()->sending());
    EXPECT_TRUE(field->property("text").toString().isEmpty());
    typeText(QStringLiteral("later"));
    QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
    settle();
    EXPECT_EQ(app->history()->model()->count(), before + 4);
    EXPECT_EQ(app->history()->model()->messages().back()->text, QStringLiteral("later"));
}

TEST_F(ChatPanelViewTest, ARefusedSendKeepsTheTextAndReleasesTheGuard)
{
    openChat(QStringLiteral("a"), 3);
    QQuickItem *field = find(QStringLiteral("composerField"));
    field->forceActiveFocus();
    account.writeUntil = clock.nowMs() + 60000;
    const int before = app->history()->model()->count();
    typeText(QStringLiteral("banned"));
    QTest::keyClick(&window, Qt::Key_Return);
    settle();
    // Under a write ban the text stays in the field and the guard is down at once.
    EXPECT_EQ(app->history()->model()->count(), before);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("banned"));
    EXPECT_FALSE(composer()->sending());
    EXPECT_FALSE(app->toast().isEmpty());
}

TEST_F(ChatPanelViewTest, FormatShortcutsWrapTheWordAtTheCaret)
{
    openChat(QStringLiteral("a"), 3);
    QQuickItem *field = find(QStringLiteral("composerField"));
    field->forceActiveFocus();
    typeText(QStringLiteral("say hello"));
    QTest::keyClick(&window, Qt::Key_Left);
    QTest::keyClick(&window, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(app->composer()->draftText(), QStringLiteral("say **hello**"));
    EXPECT_EQ(field->property("selectedText").toString(), QStringLiteral("hello"));
    QTest::keyClick(&window, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(app->composer()->draftText(), QStringLiteral("say hello"));
    QTest::keyClick(&window, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(app->composer()->draftText(), QStringLiteral("say *hello*"));
    QTest::keyClick(&window, Qt::Key_U, Qt::MetaModifier);
    EXPECT_EQ(app->composer()->draftText(), QStringLiteral("say *__hello__*"));
    EXPECT_EQ(field->property("text").toString(), app->composer()->draftText());
}

TEST_F(ChatPanelViewTest, ReplyAndEditBars)
{
    openChat(QStringLiteral("a"), 3);
    EXPECT_FALSE(find(QStringLiteral("replyBar"))->isVisible());
    app->composer()->setReplyTo(model::ReplyQuote{QStringLiteral("Bob"), QStringLiteral("see **||secret||**"), "m1"});
    settle();
    EXPECT_TRUE(find(QStringLiteral("replyBar"))->isVisible());
    EXPECT_EQ(findItem(find(QStringLiteral("replyBar")), QStringLiteral("barTitle"))->property("text").toString(),
        QStringLiteral("Ответ: Bob"));
    EXPECT_EQ(findItem(find(QStringLiteral("replyBar")), QStringLiteral("barBody"))->property("text").toString(),
        QStringLiteral("see ••••"));
    app->composer()->setDraft(QStringLiteral("kept"));
    composer()->cancelBar();
    settle();
    EXPECT_FALSE(find(QStringLiteral("replyBar"))->isVisible());
    EXPECT_EQ(app->composer()->draftText(), QStringLiteral("kept"));

    app->composer()->setEditing(state::Editing{QStringLiteral("a"), 0, QStringLiteral("m1")});
    app->composer()->setDraft(QStringLiteral("**edited**\ntext"));
    settle();
    EXPECT_EQ(findItem(find(QStringLiteral("replyBar")), QStringLiteral("barTitle"))->property("text").toString(),
        QStringLiteral("Изменение сообщения"));
    EXPECT_EQ(findItem(find(QStringLiteral("replyBar")), QStringLiteral("barBody"))->property("text").toString(),
        QStringLiteral("edited text"));
    composer()->cancelBar();
    settle();
    EXPECT_TRUE(app->composer()->draftText().isEmpty());
    EXPECT_TRUE(find(QStringLiteral("composerField"))->property("text").toString().isEmpty());
}

TEST_F(ChatPanelViewTest, TheFloatingDayShowsWhileScrollingTowardOlderAndHidesTowardNewer)
{
    // Two days of messages a quarter of an hour apart: no day row comes near the top while scrolling.
    openChat(QStringLiteral("a"), 190, 0, 15 * 60);
    const double y = list()->property("contentY").toDouble();
    list()->setProperty("contentY", y - 300);
    settle();
    list()->setProperty("contentY", y - 600);
    settle();
    EXPECT_TRUE(controller()->pillVisible());
    const int top = controller()->topRow();
    ASSERT_GE(top, 0);
    EXPECT_EQ(controller()->pillDate(), app->history()->model()->dayOf(top));
    EXPECT_EQ(find(QStringLiteral("floatingDatePill"))->property("day").toString(), controller()->pillDate());

    list()->setProperty("contentY", y - 500);
    settle();
    EXPECT_FALSE(controller()->pillVisible());
    list()->setProperty("contentY", y - 900);
    settle();
    EXPECT_TRUE(controller()->pillVisible());
    // A second after the last movement it goes.
    clock.advance(conversation::MessageListController::kPillIdleMs);
    EXPECT_FALSE(controller()->pillVisible());

    // A narrower window rewraps the rows and the list moves as it settles: that is no scroll toward older.
    for (const int dw : {-240, 240, -120, 120}) {
        window.resize(window.width() + dw, window.height());
        settle();
        EXPECT_FALSE(controller()->pillVisible()) << dw;
    }
    list()->setProperty("contentY", list()->property("contentY").toDouble() - 300);
    settle();
    EXPECT_TRUE(controller()->pillVisible());
}

// A move made while the view is still taking in the list's last change (an animation step that change set
// off) is answered after it: the bindings on the list's state are never re-entered, and the state ends where
// a fresh look at the list puts it.
TEST_F(ChatPanelViewTest, AMoveMadeWhileTheViewTakesInTheLastOneIsAnsweredAfterIt)
{
    openChat(QStringLiteral("a"), 190, 0, 15 * 60);
    const double newest = list()->property("contentY").toDouble();
    QQmlComponent moverType(&engine);
    // Moves the list once from inside the jump button's or the pill's change, when told where to.
    moverType.setData(R"(import QtQuick
QtObject {
    id: mover
    property Item button
    property Item pill
    property Item list
    property real buttonTo: NaN
    property real pillTo: NaN
    function moveOnce(key) {
        if (isNaN(mover[key])) return
        mover.list.contentY = mover[key]
        mover[key] = NaN
    }
    property Connections buttonLink: Connections {
        target: mover.button
        function onAtBottomChanged() { mover.moveOnce("buttonTo") }
    }
    property Connections pillLink: Connections {
        target: mover.pill
        function onShownChanged() { mover.moveOnce("pillTo") }
    }
})",
        QUrl(QStringLiteral("qrc:/test/Mover.qml")));
    ASSERT_TRUE(moverType.isReady()) << moverType.errorString().toStdString();
    QQuickItem *button = find(QStringLiteral("jumpToBottom"));
    std::unique_ptr<QObject> mover(moverType.createWithInitialProperties({
        {QStringLiteral("button"), QVariant::fromValue(button)},
        {QStringLiteral("pill"), QVariant::fromValue(find(QStringLiteral("floatingDatePill")))},
        {QStringLiteral("list"), QVariant::fromValue(list())},
    }));
    ASSERT_TRUE(mover);
    conversation::MessageListController *c = controller();
    const auto expectAFreshLookAgrees = [&](const char *step) {
        const bool atBottom = c->atBottom();
        const int top = c->topRow();
        EXPECT_EQ(button->property("atBottom").toBool(), atBottom) << step;
        c->viewMoved();
        EXPECT_EQ(c->atBottom(), atBottom) << step;
        EXPECT_EQ(c->topRow(), top) << step;
    };

    // Away from the newest, and the jump button's change brings the list back.
    mover->setProperty("buttonTo", newest);
    list()->setProperty("contentY", newest - 600);
    settle();
    EXPECT_TRUE(c->atBottom());
    expectAFreshLookAgrees("back at the newest");

    // Toward older, and the pill's change takes the list further.
    mover->setProperty("pillTo", newest - 900);
    list()->setProperty("contentY", newest - 300);
    settle();
    EXPECT_EQ(list()->property("contentY").toDouble(), newest - 900);
    EXPECT_FALSE(c->atBottom());
    EXPECT_TRUE(c->pillVisible());
    expectAFreshLookAgrees("further toward older");
}

TEST_F(ChatPanelViewTest, AMessageWithoutTimeAndAnUnreadableDateTakesItsNeighboursDay)
{
    auto c = timed(QStringLiteral("a"), 10);
    loadChats({c});
    auto all = history(3);
    all[1].timeUnix = 0;
    all[1].date = QStringLiteral("31.02.2024 ??");
    backend.history[QStringLiteral("a")] = all;
    show();
    open(QStringLiteral("a"));
    ASSERT_TRUE(spinUntil([&] { return app->history()->model()->count() == 3; }));
    settle();
    const auto *model = app->history()->model();
    EXPECT_EQ(model->dayOf(1), model->dayOf(0));
    EXPECT_TRUE(rowInView(QStringLiteral("m2")));
}

TEST_F(ChatPanelViewTest, TheInputMenuFormatsTheWordAtTheCaret)
{
    openChat(QStringLiteral("a"), 3);
    QQuickItem *field = find(QStringLiteral("composerField"));
    field->forceActiveFocus();
    typeText(QStringLiteral("hello"));
    const QPoint at = field->mapToScene({10, field->height() / 2}).toPoint();
    QTest::mouseClick(&window, Qt::RightButton, {}, at);
    settle();
    QQuickItem *copy = find(QStringLiteral("menuRow_Копировать"));
    ASSERT_TRUE(copy);
    QQuickItem *formats = find(QStringLiteral("menuRow_Форматирование"));
    ASSERT_TRUE(formats);
    ASSERT_TRUE(spinUntil([&] { return formats->y() > 0; }, 2000)); // laid out at the next frame
    QTest::mouseClick(&window, Qt::LeftButton, {}, formats->mapToScene({20, 10}).toPoint());
    settle();
    QQuickItem *bold = find(QStringLiteral("menuRow_Жирный"));
    ASSERT_TRUE(bold);
    ASSERT_TRUE(spinUntil([&] { return bold->y() > 0; }, 2000));
    // The menu opened upward: the click was in the lower half of the window.
    EXPECT_LT(bold->mapToScene({0, 0}).y(), at.y());
    QTest::mouseClick(&window, Qt::LeftButton, {}, bold->mapToScene({20, 10}).toPoint());
    settle();
    EXPECT_EQ(app->composer()->draftText(), QStringLiteral("**hello**"));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("**hello**"));
}

TEST_F(ChatPanelViewTest, TheInputMenusCopyRowFollowsTheSelectionWhileTheMenuIsOpen)
{
    openChat(QStringLiteral("a"), 3);
    QQuickItem *field = find(QStringLiteral("composerField"));
    field->forceActiveFocus();
    typeText(QStringLiteral("hello"));
    QTest::mouseClick(&window, Qt::RightButton, {}, field->mapToScene({10, field->height() / 2}).toPoint());
    settle();
    QQuickItem *copy = find(QStringLiteral("menuRow_Копировать"));
    QQuickItem *all = find(QStringLiteral("menuRow_Выделить всё"));
    ASSERT_TRUE(copy && all);
    ASSERT_TRUE(spinUntil([&] { return all->y() > 0; }, 2000));
    EXPECT_FALSE(copy->property("rowEnabled").toBool()) << "nothing selected yet";
    QTest::mouseClick(&window, Qt::LeftButton, {}, all->mapToScene({20, 10}).toPoint());
    settle();
    EXPECT_EQ(field->property("selectedText").toString(), QStringLiteral("hello"));
    EXPECT_TRUE(copy->property("rowEnabled").toBool());
    QMetaObject::invokeMethod(field, "deselect");
    settle();
    EXPECT_FALSE(copy->property("rowEnabled").toBool());
}

TEST_F(ChatPanelViewTest, CtrlVHandsAClipboardImageToThePendingFilesAndStillPastesText)
{
    openChat(QStringLiteral("a"), 3);
    QQuickItem *field = find(QStringLiteral("composerField"));
    field->forceActiveFocus();
    QSignalSpy added(app->composer(), &state::ComposerState::pendingFilesAdded);

    auto *mime = new QMimeData;
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    mime->setImageData(image);
    mime->setText(QStringLiteral("caption"));
    QGuiApplication::clipboard()->setMimeData(mime);
    QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);
    settle();
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0][0].toInt(), 1);
    EXPECT_FALSE(added[0][1].toBool());
    EXPECT_EQ(app->composer()->draftText(), QStringLiteral("caption"));

    // Text alone: nothing pending.
    QGuiApplication::clipboard()->setText(QStringLiteral(" more"));
    QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);
    settle();
    EXPECT_EQ(added.size(), 1);
    EXPECT_EQ(app->composer()->draftText(), QStringLiteral("caption more"));
}

TEST_F(ChatPanelViewTest, AShortHistoryAtTheMinimumSizeSettlesWithoutALayoutLoop)
{
    // Sizes around the point where the history just fits: the short-history margin and the content height
    // answer each other, and must not do so within one change.
    for (int count = 2; count <= 16; ++count) {
        auto c = timed(QStringLiteral("s%1").arg(count), 10);
        loadChats({c});
        backend.history[c.id] = history(count, 2, 5 * 3600);
        if (!panel)
            show({590, 586});
        open(c.id);
        ASSERT_TRUE(spinUntil([&] { return app->history()->model()->count() == count; }));
        app->composer()->setReplyTo(model::ReplyQuote{QStringLiteral("Bob"), QStringLiteral("reply"), "m1"});
        settle();
        app->composer()->setReplyTo(std::nullopt);
        settle();
        EXPECT_TRUE(warnings->lines().isEmpty()) << count << ": " << warnings->text().toStdString();
    }
}

TEST_F(ChatPanelViewTest, RowsSitAtTheListInsetsAndTheListFadesUnderTheHeaderAndComposer)
{
    auto c = timed(QStringLiteral("a"), 10);
    loadChats({c});
    backend.history[c.id] = history(6, 2); // m5 incoming, m4 outgoing (the newest, m6, may still rise in)
    show();
    open(c.id);
    ASSERT_TRUE(spinUntil([&] { return rowInView(QStringLiteral("m4")) && rowInView(QStringLiteral("m5")); }));
    settle();
    const auto column = [&](const QString &id) {
        QQuickItem *row = rowItem(id);
        return row ? row->findChild<conversation::FollowWidthColumn *>() : nullptr;
    };
    QQuickItem *in = column(QStringLiteral("m5"));
    QQuickItem *out = column(QStringLiteral("m4"));
    ASSERT_TRUE(in && out);
    const double left = panel->mapToScene({0, 0}).x();
    EXPECT_DOUBLE_EQ(in->mapToScene({0, 0}).x() - left, 18);
    EXPECT_DOUBLE_EQ(left + panel->width() - out->mapToScene({out->width(), 0}).x(), 18);

    // The avatar sits at the capsule's own inner spacing.
    QQuickItem *avatar = find(QStringLiteral("headerAvatar"));
    QQuickItem *capsule = find(QStringLiteral("headerCapsule"));
    ASSERT_TRUE(avatar && capsule);
    EXPECT_DOUBLE_EQ(avatar->mapToScene({0, 0}).x() - capsule->mapToScene({0, 0}).x(), 6);

    QQuickItem *fade = find(QStringLiteral("messageFade"));
    ASSERT_TRUE(fade);
    EXPECT_TRUE(fade->isAncestorOf(list()));
    const double header = find(QStringLiteral("chatHeader"))->height();
    const double composerHeight = find(QStringLiteral("composer"))->height();
    EXPECT_DOUBLE_EQ(fade->property("topFade").toDouble(), header + 12);
    EXPECT_DOUBLE_EQ(fade->property("bottomFade").toDouble(), composerHeight + 20);
    EXPECT_DOUBLE_EQ(fade->height(), panel->height());
    EXPECT_DOUBLE_EQ(fade->property("opaqueFrom").toDouble(), (header + 12) / panel->height());
    EXPECT_DOUBLE_EQ(fade->property("opaqueTo").toDouble(), 1 - (composerHeight + 20) / panel->height());
}

// Names and typing lines come from the service and other users: mark-up in them is shown as written, and
// nothing they name is fetched.
TEST_F(ChatPanelViewTest, AMarkedUpNameIsShownAsWrittenAndFetchesNothing)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            ++connections;
            socket->close();
        }
    });
    const QString name
        = QStringLiteral("<img src=\"http://127.0.0.1:%1/a.png\"><b>Mallory</b>").arg(server.serverPort());
    auto c = timed(QStringLiteral("a"), 10);
    c.name = name;
    c.peerId = QStringLiteral("u2");
    loadChats({c});
    show();
    open(c.id);
    app->live()->onRemoteTyping(c.id, name, QStringLiteral("u2"), QString());
    settle();

    QQuickItem *title = find(QStringLiteral("headerName"));
    QQuickItem *subtitle = find(QStringLiteral("headerSubtitle"));
    ASSERT_TRUE(title && subtitle);
    EXPECT_EQ(title->property("text").toString(), name);
    EXPECT_EQ(title->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_TRUE(subtitle->property("text").toString().contains(name));
    EXPECT_EQ(subtitle->property("textFormat").toInt(), Qt::PlainText);
    // Drawn as written, the mark-up is wider than the bare name would be.
    EXPECT_GT(title->property("implicitWidth").toDouble(), 200);
    EXPECT_FALSE(QTest::qWaitFor([&] { return connections > 0; }, 500));
}

TEST_F(ChatPanelViewTest, TypingWhileTheStickerPanelIsOpenGoesToItsSearch)
{
    openChat(QStringLiteral("a"), 3);
    QQuickItem *field = find(QStringLiteral("composerField"));
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    app->stickers()->setStickerPanelOpen(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return find(QStringLiteral("panelSearch")) != nullptr; }, 3000));
    typeText(QStringLiteral("cat"));
    EXPECT_EQ(find(QStringLiteral("panelSearch"))->property("text").toString(), QStringLiteral("cat"));
    EXPECT_EQ(app->composer()->draftText(), QString()) << "the composer got none of it";
}

TEST_F(ChatPanelViewTest, AStickerPanelIsDrawnHiddenOnceAheadThenLetGoAndEachOpenTakesTheKeys)
{
    openChat(QStringLiteral("a"), 3);
    QQuickItem *field = find(QStringLiteral("composerField"));
    QObject *slot = find(QStringLiteral("stickerPanelSlot"));
    ASSERT_TRUE(field && slot);
    field->forceActiveFocus();
    // Each panel is seen as the slot takes it in: on a loaded machine one turn of the event loop may make the
    // hidden one, draw its frame and let it go, so looking for it between turns can miss it.
    QPointer<QQuickItem> ahead;
    int made = 0;
    bool shownWhenMade = false;
    auto *slotItem = qobject_cast<QQuickItem *>(slot);
    ASSERT_TRUE(slotItem);
    const auto taken = QObject::connect(slotItem, &QQuickItem::childrenChanged, slotItem, [&] {
        for (QQuickItem *child : slotItem->childItems()) {
            if (child->objectName() == u"stickerPanel" && child != ahead.data()) {
                ahead = child;
                ++made;
                shownWhenMade = slotItem->isVisible(); // the panel shows through its slot only
            }
        }
    });
    // It waits for the window to rest and is made in slices between frames, which a loaded machine can put
    // off for long: the wait is for the panel, bounded only against a hang.
    ASSERT_TRUE(QTest::qWaitFor([&] { return made > 0; }, 120000)) << "no panel made ahead";
    EXPECT_FALSE(shownWhenMade);

    // Once it has drawn, it is let go, and the window does not make another.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ahead.isNull(); }, 120000)) << "the hidden panel was kept";
    EXPECT_TRUE(slot->property("warmed").toBool());
    EXPECT_TRUE(field->hasActiveFocus()) << "the hidden panel leaves the focus where it was";
    QTest::qWait(1500);
    EXPECT_EQ(made, 1);
    QObject::disconnect(taken);
    typeText(QStringLiteral("hi"));
    EXPECT_EQ(app->composer()->draftText(), QStringLiteral("hi"));

    // Each open makes a panel at once; closed, nothing is kept.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        app->stickers()->setStickerPanelOpen(true);
        QPointer<QQuickItem> panel = find(QStringLiteral("stickerPanel"));
        ASSERT_TRUE(panel);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_TRUE(find(QStringLiteral("panelSearch"))->hasActiveFocus());
        app->stickers()->setStickerPanelOpen(false);
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel.isNull(); }, 2000));
    }
}

TEST_F(ChatPanelViewTest, TheHiddenStickerPanelWaitsForTheWindowToRestBeforeItIsMade)
{
    openChat(QStringLiteral("a"), 3);
    // Frame after frame, as through a scroll: making the panel then would stall one of them.
    const auto drawing = QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window, [this] { window.update(); }, Qt::QueuedConnection);
    window.update();
    QTest::qWait(3000);
    EXPECT_EQ(find(QStringLiteral("stickerPanel")), nullptr) << "made while the window was drawing";
    QObject::disconnect(drawing);
    ASSERT_TRUE(QTest::qWaitFor([&] { return find(QStringLiteral("stickerPanel")) != nullptr; }, 5000))
        << "never made once the window rested";
    EXPECT_FALSE(find(QStringLiteral("stickerPanel"))->isVisible());
}

TEST_F(ChatPanelViewTest, EmojiTappedInThePanelGoIntoTheComposerEachTheOneUnderThePointer)
{
    openChat(QStringLiteral("a"), 3);
    app->stickers()->setStickerPanelOpen(true);
    // Two glyphs of one row, away from its start: a row takes the taps of all its glyphs.
    const QStringList smileys = state::EmojiCatalog::categories().at(0);
    ASSERT_GE(smileys.size(), 8);
    const QString third = smileys.at(2);
    const QString eighth = smileys.at(7);
    auto tapGlyph = [&](const QString &glyph) {
        QQuickItem *item = nullptr;
        if (!QTest::qWaitFor([&] { return (item = find(QStringLiteral("emoji_") + glyph)) != nullptr; }, 3000))
            return false;
        QTest::mouseClick(
            &window, Qt::LeftButton, {}, item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());
        settle();
        return true;
    };
    ASSERT_TRUE(tapGlyph(third));
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->composer()->draftText() == third; }, 2000));
    // The recents now lead the page and push the blocks down; the next tap still finds its glyph.
    ASSERT_TRUE(tapGlyph(eighth));
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->composer()->draftText() == third + eighth; }, 2000));
    EXPECT_TRUE(app->stickers()->stickerPanelOpen()) << "an emoji keeps the panel open";
    EXPECT_EQ(app->stickers()->recentEmoji().mid(0, 2), QStringList({eighth, third}));
}
