// The conversation panel's message actions on screen: reaction chips and the comments bar call the state,
// a deleted message's bubble fades out before its row leaves the real list (and no faded row comes back),
// and the composer's forward bar with its keys.
#include "features/common/AppEnv.h"
#include "features/composer/ComposerModel.h"
#include "state/ListsFixture.h"
#include "support/QmlHarness.h"
#include "support/SpinUntil.h"
#include "widgets/ViewEnv.h"

#include <QQmlComponent>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <functional>

// Runs the real ChatPanel.qml in an exposed 800 by 600 window, over the app state and the
// recording backend that come from ListsTest. A test calls show() before it touches the panel,
// then acts through mouse and key events on items found by objectName, or through calls on the
// state. settle() lets a change travel between state and QML before the test compares the items'
// properties, the state and the backend's call strings. The state's delays end when a test
// advances the clock, while the bubble's fade runs in real time. TearDown() fails a test whose QML
// printed warnings.
class MessageActionsViewTest : public ListsTest
{
protected:
    QQmlEngine engine;
    std::unique_ptr<QmlWarnings> warnings;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> panel;

    // Fills each chat with count messages whose ids are the chat id plus 1 to count, so chat "a"
    // gets a1, a2, a3 and the even ones are outgoing. The history has to be in the backend before
    // open() asks for it, and the warning collector has to exist before the component is created,
    // or warnings from creation would be missed.
    void show(const std::vector<model::Chat> &chats, const QString &openId, int count, bool reduceMotion = false)
    {
        for (const model::Chat &c : chats)
            for (int i = 1; i <= count; ++i) {
                model::Message m = message(c.id + QString::number(i), i, QStringLiteral("message %1").arg(i));
                m.out = i % 2 == 0;
                backend.history[c.id].push_back(m);
            }
        loadChats(chats);
        warnings = std::make_unique<QmlWarnings>(engine);
        common::AppEnv::of(&engine)->setAppState(app.get());
        widgets::ViewEnv::of(&engine)->setReduceMotion(reduceMotion);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Chat/qml/ChatPanel.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        panel.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_TRUE(panel);
        window.resize(800, 600);
        panel->setParentItem(window.contentItem());
        panel->setSize(QSizeF(800, 600));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        open(openId);
        // The history arrives through the event loop, so the model's row count is what tells that
        // the chat has loaded.
        ASSERT_TRUE(spinUntil([&] { return app->history()->model()->count() == count; }));
        settle();
    }
    // Handling one event may post another (state to model, model to row), so one pass is not
    // enough. It does not wait for time to pass: running animations need their own wait.
    void settle()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    // The panel is destroyed before the check so that warnings from its destruction count too, and
    // before the fixture takes down the state it shows. warnings is still null if show() never got
    // as far as creating it.
    void TearDown() override
    {
        panel.reset();
        EXPECT_TRUE(!warnings || warnings->lines().isEmpty()) << warnings->text().toStdString();
        ListsTest::TearDown();
    }
    QQuickItem *find(const QString &name) const { return findItem(window.contentItem(), name); }
    QQuickItem *row(const QString &id) const { return find(QStringLiteral("messageRow_") + id); }
    // Every row names its bubble alike, so the search starts at the row and not at the window.
    // Gives null when the row is gone.
    QQuickItem *bubbleOf(const QString &id) const
    {
        QQuickItem *r = row(id);
        return r ? findItem(r, QStringLiteral("bubble")) : nullptr;
    }
    composer::ComposerModel *composer() const { return panel->findChild<composer::ComposerModel *>(); }
    // One frame drawn: the layout a change asked for is done (a reaction's chips are placed in the polish).
    void nextFrame() { waitForFrame(&window); }
    // The frame is drawn before the centre is mapped, because an item not yet laid out would give
    // a wrong point. The caller's lookup runs before that frame, so the item must already exist; a
    // null one fails here instead of crashing.
    void click(QQuickItem *item)
    {
        nextFrame();
        ASSERT_TRUE(item);
        QTest::mouseClick(&window, Qt::LeftButton, {}, item->mapToScene(item->boundingRect().center()).toPoint());
        settle();
    }
    // The bubbles of every row the list holds, pooled ones included.
    QList<QQuickItem *> allBubbles() const
    {
        QList<QQuickItem *> out;
        // A std::function, since the lambda has to call itself. It follows the visual children and
        // ignores visibility, which is how hidden pooled rows get into the result.
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (item->objectName() == QLatin1String("bubble"))
                out << item;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(window.contentItem());
        return out;
    }
};

TEST_F(MessageActionsViewTest, ChipsToggleTheTappedMessagesReactionAndTheCommentsBarOpensTheDiscussion)
{
    model::Chat channel = timed("c", 10);
    channel.kind = QStringLiteral("channel");
    channel.linkedChatId = QStringLiteral("c-talk");
    show({channel}, QStringLiteral("c"), 3);
    // This is the state's own message object, not a copy, so the counts read from post below show
    // what each tap did.
    state::MessagePtr post = app->history()->findById(QStringLiteral("c"), QStringLiteral("c2"));
    post->reacts = {model::Reaction{QStringLiteral("🔥"), 2, false, {}}};
    // The reaction was written straight into the message, so the model has to be told before the
    // row can build its chip.
    app->history()->refresh(QStringLiteral("c"), post.get());
    settle();

    click(findItem(row(QStringLiteral("c2")), QStringLiteral("reaction_🔥")));
    EXPECT_EQ(post->reacts.front().n, 3);
    EXPECT_TRUE(post->reacts.front().me);
    QCoreApplication::processEvents();
    EXPECT_EQ(backend.callsStartingWith(QStringLiteral("reactMessage")), QStringList{"reactMessage c c2 🔥"});
    settle();
    // The second tap takes the user's own reaction back: 2 became 3 with the first, and 3 becomes
    // 2 again.
    click(findItem(row(QStringLiteral("c2")), QStringLiteral("reaction_🔥")));
    EXPECT_EQ(post->reacts.front().n, 2);
    EXPECT_FALSE(post->reacts.front().me);
    // Two quick taps are a double click: both reach the chip, none selects the bubble's text.
    nextFrame();
    QQuickItem *chip = findItem(row(QStringLiteral("c2")), QStringLiteral("reaction_🔥"));
    ASSERT_TRUE(chip);
    const QPoint at = chip->mapToScene(chip->boundingRect().center()).toPoint();
    QTest::mouseDClick(&window, Qt::LeftButton, {}, at); // press, release, press, double click, release
    settle();
    // Two single taps and the two of the double click make 4 calls, and the count goes 2, 3, 2.
    // Had the chip lost one of the quick taps, there would be 3 calls and a count of 3.
    EXPECT_EQ(backend.callsStartingWith(QStringLiteral("reactMessage")).size(), 4);
    EXPECT_EQ(post->reacts.front().n, 2);
    EXPECT_TRUE(app->overlays()->selectedText().isEmpty());

    QQuickItem *bar = nullptr;
    // The bar is found by its type. QML adds a generated suffix to the class name, hence the
    // prefix match. With no match bar stays null and click() fails the test.
    for (QQuickItem *item : row(QStringLiteral("c3"))->findChildren<QQuickItem *>())
        if (QString::fromUtf8(item->metaObject()->className()).startsWith(QLatin1String("CommentsBar")))
            bar = item;
    click(bar);
    EXPECT_EQ(app->discussion()->lastOpened(), QStringLiteral("c/c3"));
}

TEST_F(MessageActionsViewTest, ADeletedBubbleFadesOutThenItsRowLeavesAndNoFadedRowComesBack)
{
    show({timed("a", 10)}, QStringLiteral("a"), 6);
    QQuickItem *bubble = bubbleOf(QStringLiteral("a4"));
    ASSERT_TRUE(bubble);
    QObject *fade = bubble->property("snapAnimation").value<QObject *>();
    ASSERT_TRUE(fade);
    // The spy is attached before the deletion so that it cannot miss the end of the fade. The
    // animation is known here only as a QObject, which calls for the string form of the signal.
    QSignalSpy finished(fade, SIGNAL(finished()));

    // Takes the row's index, not an id: index 3 is a4, as ids count from 1.
    app->actions()->deleteMessage(3);
    settle();
    EXPECT_TRUE(fade->property("running").toBool());
    // This wait is in real time. The removal delay runs on the test's clock, which stands still
    // meanwhile, so the row is sure to be there for the checks that follow.
    ASSERT_TRUE(finished.wait(3000));
    EXPECT_NEAR(bubble->opacity(), 0, 0.01);
    EXPECT_NEAR(bubble->scale(), 0.85, 0.01);
    EXPECT_TRUE(row(QStringLiteral("a4"))) << "the state keeps the message until its delay ends";

    clock.advance(state::MessageActions::kRemovalMs);
    settle();
    EXPECT_FALSE(row(QStringLiteral("a4")));
    EXPECT_EQ(app->history()->model()->count(), 5);
    // New messages take the pooled rows: none of them may show up faded.
    for (int i = 0; i < 3; ++i) {
        auto m = std::make_shared<model::Message>(message(QStringLiteral("n%1").arg(i), 50 + i));
        app->history()->append(QStringLiteral("a"), m);
        settle();
    }
    // Five rows left plus three new ones make at least 8 bubbles; pooled rows may add more.
    // Without this check the loop could pass on an empty list.
    ASSERT_GE(allBubbles().size(), 8);
    for (QQuickItem *b : allBubbles()) {
        EXPECT_EQ(b->opacity(), 1.0);
        EXPECT_EQ(b->scale(), 1.0);
    }
    EXPECT_TRUE(row(QStringLiteral("n2")));
}

TEST_F(MessageActionsViewTest, WithReduceMotionADeletedBubbleStaysWholeUntilItLeaves)
{
    show({timed("a", 10)}, QStringLiteral("a"), 3, true);
    QQuickItem *bubble = bubbleOf(QStringLiteral("a2"));
    ASSERT_TRUE(bubble);
    app->actions()->deleteMessage(1);
    settle();
    // Only the animation is skipped: the state marks the message as leaving and keeps it for the
    // same kRemovalMs as with motion on.
    EXPECT_TRUE(app->actions()->isSnapping(QStringLiteral("a2")));
    EXPECT_FALSE(bubble->property("snapAnimation").value<QObject *>()->property("running").toBool());
    EXPECT_EQ(bubble->opacity(), 1.0);
    clock.advance(state::MessageActions::kRemovalMs);
    settle();
    EXPECT_FALSE(row(QStringLiteral("a2")));
}

TEST_F(MessageActionsViewTest, TheForwardBarShowsInItsTargetChatAndTheComposerKeysSendOrKeepIt)
{
    show({timed("a", 10), timed("b", 9)}, QStringLiteral("a"), 3);
    // Starts from chat a each time and forwards a1 to b, and the pick leaves b open. Clearing the
    // calls last means a case sees only what its own keys caused.
    auto begin = [&] {
        app->nav()->openChat(QStringLiteral("a"));
        settle();
        app->forward()->forwardByIds(QStringLiteral("a"), {"a1"});
        app->forward()->forwardPick(QStringLiteral("b"));
        settle();
        backend.calls.clear();
    };
    begin();
    // The same bar item serves the whole test: it is shown and hidden, not made anew, so this
    // pointer stays good across the cases.
    QQuickItem *bar = find(QStringLiteral("forwardBar"));
    ASSERT_TRUE(bar && bar->isVisible());
    EXPECT_EQ(
        findItem(bar, QStringLiteral("barTitle"))->property("text").toString(), QStringLiteral("Переслать: Chat a"));
    EXPECT_EQ(findItem(bar, QStringLiteral("barBody"))->property("text").toString(), QStringLiteral("message 1"));
    EXPECT_TRUE(find(QStringLiteral("sendButton"))) << "an empty field sends the forward";
    // Hiding the sender drops the source chat's name from the title.
    app->forward()->setForwardHideSender(true);
    settle();
    EXPECT_EQ(
        findItem(bar, QStringLiteral("barTitle"))->property("text").toString(), QStringLiteral("Переслать сообщение"));

    struct Case
    {
        const char *name;
        QString typed;
        int key;
        Qt::KeyboardModifiers mods;
        bool sends;
    };
    // Return and Enter are separate keys in Qt, the main one and the keypad's, so the sending
    // cases use both.
    const std::vector<Case> cases = {
        {"Enter sends the forward", {}, Qt::Key_Return, {}, true},
        {"Ctrl+Enter too", {}, Qt::Key_Enter, Qt::ControlModifier, true},
        {"the typed text goes along as a comment", QStringLiteral("look"), Qt::Key_Return, {}, true},
        {"Shift+Enter only breaks the line", QStringLiteral("x"), Qt::Key_Return, Qt::ShiftModifier, false},
        {"Escape keeps the forward", {}, Qt::Key_Escape, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        begin();
        // The Shift+Enter case leaves its text unsent, so the draft is emptied before every case.
        app->composer()->setDraft(QString());
        QQuickItem *field = find(QStringLiteral("composerField"));
        field->forceActiveFocus();
        // Keys go in one character at a time through toLatin1(), so typed has to stay within
        // Latin-1.
        for (const QChar ch : c.typed)
            QTest::keyClick(&window, ch.toLatin1());
        QTest::keyClick(&window, Qt::Key(c.key), c.mods);
        settle();
        EXPECT_EQ(app->forward()->pending(), !c.sends);
        EXPECT_EQ(bar->isVisible(), !c.sends);
        // The order matters: the forward goes first and the comment after it. For "look" the list
        // is "forwardMessages a a1 b 0 0", then "sendText b look"; a case that does not send
        // expects an empty list.
        QStringList expected;
        if (c.sends)
            expected << QStringLiteral("forwardMessages a a1 b 0 0");
        if (c.sends && !c.typed.isEmpty())
            expected << QStringLiteral("sendText b ") + c.typed;
        EXPECT_EQ(backend.calls.filter(QRegularExpression(QStringLiteral("^(forwardMessages|sendText)"))), expected);
        if (c.sends) {
            EXPECT_TRUE(field->property("text").toString().isEmpty());
        }
        // Moves the clock past the send guard, so that the next case's key is not held back by
        // this one's send.
        clock.advance(composer::ComposerModel::kSendGuardMs);
        settle();
    }

    // The bar's cross cancels; a tap elsewhere on it opens the options; another chat does not show it.
    begin();
    click(findItem(bar, QStringLiteral("barClose")));
    EXPECT_FALSE(app->forward()->pending());
    EXPECT_FALSE(bar->isVisible());
    begin();
    click(findItem(bar, QStringLiteral("barBody")));
    EXPECT_TRUE(app->forward()->optionsOpen());
    app->nav()->openChat(QStringLiteral("a"));
    settle();
    EXPECT_FALSE(bar->isVisible());
    // Leaving the target chat hides the bar but does not cancel: the forward is still waiting.
    EXPECT_TRUE(app->forward()->pending());
}

TEST_F(MessageActionsViewTest, TheSavedTagBarFiltersTheSavedChatsRowsByTheTappedTag)
{
    const QString saved = model::Chat::savedChatId(QStringLiteral("u1"));
    show({timed(saved, 10)}, saved, 3);
    QQuickItem *bar = find(QStringLiteral("savedTagBar"));
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->isVisible()) << "no bar without tags";
    // Messages 1 and 2 get different tags and message 3 none, so a filter has rows to hide.
    app->tags()->addSavedTag(saved + QStringLiteral("1"), QStringLiteral("work"));
    app->tags()->addSavedTag(saved + QStringLiteral("2"), QStringLiteral("home"));
    settle();
    ASSERT_TRUE(bar->isVisible());

    click(find(QStringLiteral("savedTag_home")));
    EXPECT_EQ(app->tags()->savedTagFilterText(), QStringLiteral("home"));
    settle();
    // A filtered row is hidden, not removed: row() still finds it, and clearing the filter shows
    // it again.
    EXPECT_FALSE(row(saved + QStringLiteral("1"))->isVisible());
    EXPECT_TRUE(row(saved + QStringLiteral("2"))->isVisible());
    EXPECT_TRUE(find(QStringLiteral("savedTag_home"))->property("selected").toBool());
    EXPECT_FALSE(find(QStringLiteral("savedTagAll"))->property("selected").toBool());
    // Unlike a reaction chip, a tag chip is no toggle; the filter is cleared through savedTagAll.
    click(find(QStringLiteral("savedTag_home")));
    EXPECT_EQ(app->tags()->savedTagFilterText(), QStringLiteral("home")) << "the selected chip stays selected";

    click(find(QStringLiteral("savedTagAll")));
    EXPECT_EQ(app->tags()->savedTagFilterText(), QString());
    settle();
    EXPECT_TRUE(row(saved + QStringLiteral("1"))->isVisible());
}

TEST_F(MessageActionsViewTest, TypingAnAtWordListsMembersAndAPickPutsTheHandleBeforeTheRestOfTheText)
{
    model::Chat group = timed("g", 10);
    group.group = true;
    show({group}, QStringLiteral("g"), 2);
    // Members fetched before: one with a username, one without.
    model::ChatMember anna;
    anna.id = QStringLiteral("anna");
    anna.name = QStringLiteral("Anna Lee");
    model::ChatMember boris;
    boris.id = QStringLiteral("boris");
    boris.name = QStringLiteral("Boris");
    boris.username = QStringLiteral("bor");
    app->chatStore()->members()[QStringLiteral("g")] = {anna, boris};
    QQuickItem *field = find(QStringLiteral("composerField"));
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    const auto type = [&](const char *text) {
        for (const char *c = text; *c; ++c)
            QTest::keyClick(&window, *c);
    };
    type("x@an");
    settle();
    QQuickItem *list = find(QStringLiteral("mentionSuggestions"));
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->isVisible()) << "an @ right after a letter opens nothing";

    field->setProperty("text", QString());
    type("hi @an");
    settle();
    ASSERT_TRUE(list->isVisible());
    // "an" fits Anna Lee and not Boris, so one of the two members is left.
    ASSERT_EQ(app->posting()->mentionList().size(), 1u);
    // The caret back before the query's end, then text after it: the pick keeps that text after the handle.
    field->setProperty("text", QStringLiteral("hi @an and more"));
    // Position 6 is right after "hi @an", so the query is still "an" and " and more" lies behind
    // the caret.
    field->setProperty("cursorPosition", 6);
    settle();
    ASSERT_TRUE(list->isVisible());
    click(find(QStringLiteral("mention_anna")));
    // Anna has no username, so the first word of her name is the handle. "@an" becomes "@Anna "
    // with its own space, and the space already before "and" makes two. The caret lands after the
    // handle: 3 characters of "hi " plus 6 make 9.
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("hi @Anna  and more"));
    EXPECT_EQ(field->property("cursorPosition").toInt(), 9);
    EXPECT_EQ(app->composer()->draftText(), QStringLiteral("hi @Anna  and more"));
    EXPECT_FALSE(list->isVisible());

    // The caret stands after the handle's space, so this @ begins a word and "@bo" could match
    // Boris; it is the final space that ends the query.
    type("@bo ");
    settle();
    EXPECT_FALSE(list->isVisible()) << "a space after the query closes the mention";
}
