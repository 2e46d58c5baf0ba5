// Reactions, deleting with the removal delay, and the forward in preparation with its delivery.
#include "ListsFixture.h"
#include "state/stores/MessageKey.h"

#include <QRegularExpression>
#include <QSignalSpy>

using namespace state;

namespace {

// Builds a reaction from its emoji, its count, whether the user is among those who reacted, and
// the names known.
model::Reaction r(const QString &e, qint64 n, bool me, QStringList who)
{
    return model::Reaction{e, n, me, std::move(who)};
}

const QString kYou = QStringLiteral("Вы");
// The same heart is written without and with the variation selector U+FE0F. The strings differ,
// but reactions must treat them as one emoji.
const QString kHeart = QStringLiteral("❤");
const QString kHeartFe0f = QStringLiteral("❤\uFE0F");
const QString kThumb = QStringLiteral("👍");

} // namespace

// Loads the chats "a" and "b" and opens "a". Rows are addressed by index in these tests, so put
// and one keep the history small and known.
class MessageActionsTest : public ListsTest
{
protected:
    void SetUp() override
    {
        ListsTest::SetUp();
        loadChats({timed("a", 10), timed("b", 9)});
        open(QStringLiteral("a"));
    }
    // Replaces the chat's history, refreshes the visible list and returns the first record. That
    // pointer is shared with the history, so a test sees later changes through it. At least one
    // message is required, since front() is taken.
    MessagePtr put(const QString &chatId, std::vector<model::Message> messages)
    {
        MessageList list;
        for (auto &m : messages)
            list.push_back(std::make_shared<model::Message>(std::move(m)));
        app->history()->setList(chatId, list);
        app->history()->showActive();
        return list.front();
    }
    // Puts a single message m0 into "a"; without an id it stands for a message the service does
    // not know yet.
    MessagePtr one(QList<model::Reaction> reacts, bool withId = true)
    {
        model::Message m = message(QStringLiteral("m0"), 1);
        if (!withId)
            m.id.reset();
        m.reacts = std::move(reacts);
        return put(QStringLiteral("a"), {m});
    }
};

TEST_F(MessageActionsTest, ReactionTogglesMovesAndCountsLocallyAndTellsTheService)
{
    struct Case
    {
        const char *name;
        QList<model::Reaction> before;
        QString tap;
        QList<model::Reaction> after;
        // It can differ from the tapped emoji: when a chip for the same emoji exists, the service
        // gets the spelling of that chip, with or without the selector.
        QString call; // the emoji the service gets
    };
    // A user has at most one reaction on a message. Tapping the same emoji takes it back and
    // tapping another moves it: with ❤ at 2 and 👍 at 1, a tap on 👍 gives ❤ 1 and 👍 2. The user's
    // name goes to the front, and a chip whose count falls to 0 disappears.
    const std::vector<Case> cases = {
        {"a first reaction", {}, kThumb, {r(kThumb, 1, true, {kYou})}, kThumb},
        {"joining others", {r(kHeart, 1, false, {"Boris"})}, kHeart, {r(kHeart, 2, true, {kYou, "Boris"})}, kHeart},
        {"taking it back", {r(kHeart, 2, true, {kYou, "Boris"})}, kHeart, {r(kHeart, 1, false, {"Boris"})}, kHeart},
        {"taking back the last one removes the chip", {r(kThumb, 1, true, {kYou})}, kThumb, {}, kThumb},
        {"another emoji moves the reaction", {r(kHeart, 2, true, {kYou, "Boris"}), r(kThumb, 1, false, {"Vera"})},
            kThumb, {r(kHeart, 1, false, {"Boris"}), r(kThumb, 2, true, {kYou, "Vera"})}, kThumb},
        {"moving away from a reaction of the user alone drops it", {r(kHeart, 1, true, {kYou})}, kThumb,
            {r(kThumb, 1, true, {kYou})}, kThumb},
        {"the variation selector does not make another emoji", {r(kHeartFe0f, 1, true, {kYou})}, kHeart, {},
            kHeartFe0f},
        {"a count from the server alone gets the user first", {r(kHeart, 3, false, {})}, kHeartFe0f,
            {r(kHeart, 4, true, {kYou})}, kHeart},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MessagePtr m = one(c.before);
        backend.calls.clear();
        app->actions()->addReaction(QStringLiteral("a"), 0, c.tap);
        // The chips change within the call, before any event is processed, so the user does not
        // wait for the service.
        EXPECT_EQ(m->reacts, c.after);
        QCoreApplication::processEvents();
        EXPECT_EQ(backend.callsStartingWith(QStringLiteral("reactMessage")),
            QStringList{QStringLiteral("reactMessage a m0 ") + c.call});
        EXPECT_EQ(m->reacts, c.after) << "a taken reaction stays";
    }
}

TEST_F(MessageActionsTest, ARefusedReactionIsTakenBackUnlessSomethingNewerCameIn)
{
    // Refused: the chips show what they showed before.
    MessagePtr m = one({r(kHeart, 1, false, {"Boris"})});
    const QList<model::Reaction> before = m->reacts;
    backend.failReacts = true;
    // Holding the refusal back makes the interim state visible: the count is already 2 while the
    // call is out.
    backend.holdReacts = true;
    app->overlays()->openMessageCtx(0, 10, 10, false);
    app->actions()->addReaction(QStringLiteral("a"), 0, kHeart);
    EXPECT_FALSE(app->overlays()->ctxOpen());
    EXPECT_EQ(m->reacts.front().n, 2);
    backend.gate.open();
    QCoreApplication::processEvents();
    // The refusal restores the whole earlier list, names included, and the row model below has to
    // report the old count too.
    EXPECT_EQ(m->reacts, before);
    EXPECT_EQ(app->history()->model()->data(app->history()->model()->index(0), MessageListModel::ReactionCountRole), 1);

    // The service's own reaction event came while the call was out: it stays.
    app->actions()->addReaction(QStringLiteral("a"), 0, kThumb);
    // The remote event replaces the chips with 👍 at 5 while the user's own 👍 is still unanswered.
    // Undoing that tap now would bring back chips older than the event, so the refusal must leave
    // them alone.
    app->live()->onRemoteReact(QStringLiteral("a"), QStringLiteral("m0"), {r(kThumb, 5, false, {})}, QString());
    const QList<model::Reaction> live = m->reacts;
    backend.gate.open();
    QCoreApplication::processEvents();
    EXPECT_EQ(m->reacts, live);

    // A history page asked for before the tap was answered does not take it back on screen.
    backend.failReacts = false;
    app->actions()->addReaction(QStringLiteral("a"), 0, kHeart);
    const QList<model::Reaction> tapped = m->reacts;
    auto stale = std::make_shared<model::Message>(message(QStringLiteral("m0"), 1));
    stale->reacts = {r(kThumb, 5, false, {})};
    // The page lacks the ❤ just tapped. While the reaction call is out, merging keeps the chips of
    // the loaded record and ignores those of the page.
    app->history()->setList(QStringLiteral("a"), app->history()->mergePage(QStringLiteral("a"), {stale}));
    EXPECT_EQ(m->reacts, tapped);
    backend.gate.open();
    QCoreApplication::processEvents();
    // The merge updates the loaded record itself, so the change is seen through m. With no call
    // out, the chips of the page win.
    app->history()->setList(QStringLiteral("a"), app->history()->mergePage(QStringLiteral("a"), {stale}));
    EXPECT_EQ(m->reacts, stale->reacts) << "once answered, the service's page counts again";

    // A message the service does not know yet changes locally only; a bad index or chat changes nothing.
    backend.holdReacts = false;
    backend.calls.clear();
    MessagePtr echo = one({}, false);
    app->actions()->addReaction(QStringLiteral("a"), 0, kThumb);
    // Only index 0 exists, so index 1 is out of range, and "zz" is no loaded chat. A lone
    // variation selector leaves no emoji to react with. None of these may add to the one 👍.
    app->actions()->addReaction(QStringLiteral("a"), 1, kHeart);
    app->actions()->addReaction(QStringLiteral("zz"), 0, kHeart);
    app->actions()->addReaction(QStringLiteral("a"), 0, QStringLiteral("\uFE0F"));
    QCoreApplication::processEvents();
    EXPECT_EQ(echo->reacts, QList<model::Reaction>{r(kThumb, 1, true, {kYou})});
    EXPECT_TRUE(backend.callsStartingWith(QStringLiteral("reactMessage")).isEmpty());
}

// A deletion first marks the row as snapping, then removes it after kRemovalMs, and only after
// that is the service told. The mark and the pending removal go by message key and chat, not by
// row index.
TEST_F(MessageActionsTest, ADeletedMessageStaysWhileItsRowFadesAndThenLeaves)
{
    model::Message mine = message(QStringLiteral("m1"), 2, QStringLiteral("mine"), QStringLiteral("u1"));
    mine.out = true;
    model::Message echo = message(QString(), 3, QStringLiteral("unsent"), QStringLiteral("u1"));
    echo.id.reset();
    echo.out = true;
    put(QStringLiteral("a"), {message(QStringLiteral("m0"), 1), mine, echo});
    QSignalSpy snapping(app->actions(), &MessageActions::snappingChanged);

    // Own message for everyone: the service is told after the removal.
    app->actions()->deleteMessage(1);
    EXPECT_TRUE(app->actions()->isSnapping(QStringLiteral("m1")));
    EXPECT_EQ(app->toast(), QStringLiteral("Сообщение удалено"));
    EXPECT_EQ(rowCountOf(QStringLiteral("a")), 3);
    // One millisecond before the delay ends the row is still there and the service has heard
    // nothing.
    clock.advance(MessageActions::kRemovalMs - 1);
    EXPECT_EQ(app->history()->model()->count(), 3);
    EXPECT_TRUE(backend.callsStartingWith(QStringLiteral("deleteMessage")).isEmpty());
    clock.advance(1);
    EXPECT_EQ(app->history()->model()->count(), 2);
    EXPECT_FALSE(app->actions()->isSnapping(QStringLiteral("m1")));
    // Each removal signals twice, once when the mark is set and once when it is cleared.
    EXPECT_EQ(snapping.count(), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(backend.callsStartingWith(QStringLiteral("deleteMessage")), QStringList{"deleteMessage a m1"});

    // Someone else's message in a direct chat: only hidden here, whatever was asked.
    app->actions()->deleteMessage(0);
    clock.advance(MessageActions::kRemovalMs);
    QCoreApplication::processEvents();
    EXPECT_TRUE(app->history()->isHiddenMsg(QStringLiteral("a"), QStringLiteral("m0")));
    // The count is still the one call for m1: hiding a message locally sends nothing to the
    // service.
    EXPECT_EQ(backend.callsStartingWith(QStringLiteral("deleteMessage")).size(), 1);

    // A message without id is known by its record; switching chats meanwhile still removes that one.
    const QString echoKey = messageKey(*app->history()->list(QStringLiteral("a"))->front());
    EXPECT_TRUE(echoKey.startsWith(QStringLiteral("loc:")));
    app->actions()->deleteMessageForMe(0);
    EXPECT_TRUE(app->actions()->isSnapping(echoKey));
    EXPECT_EQ(app->toast(), QStringLiteral("Сообщение удалено у вас"));
    // The removal is due while "b" is open. It has to find the record in "a" by its key, since row
    // 0 of the visible list is now something else.
    open(QStringLiteral("b"));
    clock.advance(MessageActions::kRemovalMs);
    EXPECT_EQ(rowCountOf(QStringLiteral("a")), 0);
    EXPECT_FALSE(app->actions()->isSnapping(echoKey));

    // Out of range: nothing; sign-out drops a removal under way.
    app->actions()->deleteMessage(5);
    // Three removals at two signals each make 6, so the call with index 5 added none.
    EXPECT_EQ(snapping.count(), 6);
    put(QStringLiteral("b"), {message(QStringLiteral("b0"), 1)});
    app->actions()->deleteMessage(0);
    auto wipe = app->clearSession();
    QCoreApplication::processEvents();
    EXPECT_FALSE(app->actions()->isSnapping(QStringLiteral("b0")));
    // Moves past the time the dropped removal was due; it must not run against the cleared
    // session.
    clock.advance(MessageActions::kRemovalMs);
}

// A forward is prepared in steps: choose messages, pick a chat, set options, then send from the
// composer. Messages the service knows go by id, and the service makes the copies. Only the saved
// chat takes local copies, which also works for messages without an id.
TEST_F(MessageActionsTest, AForwardGoesByIdsWithItsCommentOrAsLocalCopies)
{
    model::Message photo = message(QStringLiteral("m0"), 1, QStringLiteral("caption"));
    photo.photo = true;
    photo.sender = QStringLiteral("Boris");
    put(QStringLiteral("a"), {photo, message(QStringLiteral("m1"), 2), message(QStringLiteral("m2"), 3)});
    ForwardState *fwd = app->forward();

    // Three takes the "few" plural form. Hiding the caption is not offered for this mix, but it is
    // below for the captioned photo alone.
    fwd->forwardByIds(QStringLiteral("a"), {"m0", "m1", "m2"});
    EXPECT_TRUE(fwd->pickerOpen());
    EXPECT_EQ(fwd->forwardPreview(), QStringLiteral("3 сообщения"));
    EXPECT_FALSE(fwd->forwardCanHideCaption());
    // Escape while picking drops the forward.
    EXPECT_TRUE(app->overlays()->closeTopOverlay());
    EXPECT_FALSE(fwd->pending());

    fwd->forwardMessage(0);
    EXPECT_EQ(fwd->fromName(), QStringLiteral("Boris"));
    EXPECT_EQ(fwd->fromId(), QStringLiteral("u2"));
    EXPECT_TRUE(fwd->forwardCanHideCaption());
    // Picking opens the target chat and closes the picker, but sends nothing: the forward waits
    // there for the composer.
    fwd->forwardPick(QStringLiteral("b"));
    EXPECT_EQ(app->nav()->active(), QStringLiteral("b"));
    EXPECT_TRUE(fwd->forwardHere());
    EXPECT_FALSE(fwd->pickerOpen());
    // The options sheet goes first on Escape; the chosen forward itself outlives Escape.
    fwd->openForwardOptions();
    fwd->setForwardHideCaption(true);
    EXPECT_TRUE(app->overlays()->closeTopOverlay());
    EXPECT_FALSE(fwd->optionsOpen());
    // Nothing is left to close, so the call returns false and the forward stays pending.
    EXPECT_FALSE(app->overlays()->closeTopOverlay());
    EXPECT_TRUE(fwd->pending());

    app->composer()->setDraft(QStringLiteral("  look  "));
    // One send makes two calls: the forward by id and the draft, trimmed to "look", as a text of
    // its own.
    app->composer()->send();
    EXPECT_FALSE(fwd->pending());
    EXPECT_TRUE(app->composer()->draftText().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(backend.callsStartingWith(QStringLiteral("forwardMessages")), QStringList{"forwardMessages a m0 b 1 0"});
    EXPECT_EQ(backend.callsStartingWith(QStringLiteral("sendText")), QStringList{"sendText b look"});
    ASSERT_EQ(rowCountOf(QStringLiteral("b")), 1) << "the forwarded copy comes from the service, the comment is ours";
    EXPECT_EQ(app->history()->list(QStringLiteral("b"))->back()->text, QStringLiteral("look"));

    // The service refuses: an error, and nothing in the target looks delivered.
    backend.failForwards = true;
    open(QStringLiteral("a"));
    fwd->forwardByIds(QStringLiteral("a"), {"m1", "m2"});
    fwd->forwardPick(QStringLiteral("b"));
    app->composer()->send();
    QCoreApplication::processEvents();
    // A reference into the history, so the size check further down sees later changes to the list.
    const MessageList &b = *app->history()->list(QStringLiteral("b"));
    // Only the earlier comment is there: a refused forward must not leave copies that look sent.
    EXPECT_EQ(b.size(), 1u);
    EXPECT_EQ(app->toast(), QStringLiteral("Не удалось переслать сообщения"));

    // A message the service does not know yet cannot go to another chat: the forward and the comment stay.
    backend.calls.clear();
    open(QStringLiteral("a"));
    auto echo = std::make_shared<model::Message>(message(QString(), 4, QStringLiteral("unsent")));
    // Forwarding to another chat needs message ids, and this one has none. It is the fourth
    // message in "a", so index 3 selects it.
    echo->id.reset();
    app->history()->append(QStringLiteral("a"), echo);
    fwd->forwardMessage(3);
    fwd->setForwardHideSender(true);
    fwd->forwardPick(QStringLiteral("b"));
    app->composer()->setDraft(QStringLiteral("note"));
    // The expected notice has the same text as the one before, so the old one is cleared to prove
    // that it is shown again.
    app->clearToast();
    app->composer()->send();
    QCoreApplication::processEvents();
    // The comment is held back along with the forward; sent alone, it would refer to messages that
    // never arrived.
    EXPECT_TRUE(backend.calls.filter(QRegularExpression("^(forwardMessages|sendText)")).isEmpty());
    EXPECT_EQ(b.size(), 1u);
    EXPECT_EQ(app->toast(), QStringLiteral("Не удалось переслать сообщения"));
    EXPECT_TRUE(fwd->pending());
    EXPECT_EQ(app->composer()->draftText(), QStringLiteral("note"));

    // Into the saved messages the same forward makes local copies by design, with the comment.
    fwd->cancelForward();
    backend.failForwards = false;
    open(QStringLiteral("a"));
    fwd->forwardMessage(3);
    fwd->forwardPick(app->chatList()->savedChatId());
    // Events have to run before the target id is read, since the picked saved chat may first need
    // to be created.
    QCoreApplication::processEvents();
    const QString savedId = fwd->targetId();
    ASSERT_TRUE(app->chatList()->isSaved(savedId));
    // The copy goes in first and the comment after it, both at once and without waiting for the
    // service.
    fwd->sendForward(QStringLiteral("kept"));
    const MessageList *saved = app->history()->list(savedId);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->size(), 2u);
    EXPECT_EQ(saved->front()->text, QStringLiteral("unsent"));
    EXPECT_EQ(saved->back()->text, QStringLiteral("kept"));
}

// The saved chat's id is known before the chat exists, so picking it first creates the chat and
// then continues as for any other target. The forward must survive that wait.
TEST_F(MessageActionsTest, PickingTheSavedChatBeforeItExistsKeepsTheForwardUntilTheChatIsMade)
{
    put(QStringLiteral("a"), {message(QStringLiteral("m0"), 1)});
    ForwardState *fwd = app->forward();
    fwd->forwardMessage(0);
    fwd->setForwardHideSender(true);
    const QString saved = app->chatList()->savedChatId();
    ASSERT_FALSE(saved.isEmpty());
    // Guards the premise: if the fixture ever loaded this chat, the creation path would not be
    // tested.
    ASSERT_FALSE(app->chatList()->find(saved));
    fwd->forwardPick(saved);
    QCoreApplication::processEvents();
    // The saved chat is created as a chat with the user's own id, u1.
    EXPECT_EQ(backend.callsStartingWith(QStringLiteral("createChat")), QStringList{"createChat u1"});
    EXPECT_EQ(app->nav()->active(), saved);
    EXPECT_EQ(fwd->targetId(), saved);
    EXPECT_TRUE(fwd->forwardHere());
    EXPECT_FALSE(fwd->pickerOpen());
    // Creating and opening the chat must not empty the forward, which is still waiting to be sent.
    EXPECT_EQ(fwd->messages().size(), 1u);

    // Another recipient: the picker comes back and the options stay as chosen.
    fwd->forwardChangeRecipient();
    // Going back to the picker does not undo the earlier choice: the target stays set while the
    // picker is open.
    EXPECT_TRUE(fwd->pickerOpen());
    EXPECT_TRUE(fwd->hideSender());
    EXPECT_EQ(fwd->targetId(), saved);
}
