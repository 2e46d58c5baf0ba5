// The Escape order of the overlays, what blocks gestures, the shell's chrome record, the context menus,
// and signing out with another account signing in on the same machine.
#include "ListsFixture.h"
#include "state/chatlist/FolderStore.h"
#include "state/chatlist/RecentSearchStore.h"
#include "state/messages/SavedTagStore.h"
#include "state/stickers/EmojiStore.h"
#include "state/stickers/StickerStore.h"

#include <QSignalSpy>

#include <map>

using namespace state;

// The fixture itself owns the overlay slots it registers. A test opens an overlay by setting its
// flag in shown; closeOverlay() clears the flag and appends the rank to closed, which then holds
// the order of closing.
class OverlayTest : public ListsTest, public OverlayOwner
{
protected:
    std::map<Overlay, bool> shown;
    QList<Overlay> closed;

    bool overlayOpen(Overlay rank) const override
    {
        // Uses find() because the method is const and operator[] would insert; a slot never set
        // counts as closed.
        const auto it = shown.find(rank);
        return it != shown.end() && it->second;
    }
    void closeOverlay(Overlay rank) override
    {
        shown[rank] = false;
        closed << rank;
    }

    void SetUp() override
    {
        ListsTest::SetUp();
        // Starts at 1 because slot 0 is the back handler, which is set through setOverlayBack()
        // and has no owner.
        for (int i = 1; i < int(Overlay::Count); ++i) {
            const Overlay slot = Overlay(i);
            if (slot == Overlay::Modal || slot == Overlay::ChatSearch)
                continue; // owned by the state itself
            app->overlays()->addOverlay(slot, this);
        }
    }
};

TEST_F(OverlayTest, EscapeWalksAllTwentyTwoOverlaysInTheirFixedOrder)
{
    OverlayState *overlays = app->overlays();
    // A new overlay fails here first, since it needs a place in the order.
    ASSERT_EQ(int(Overlay::Count), 22);
    bool back = true;
    // The handler removes itself, so slot 0 reads as closed after the first step.
    overlays->setOverlayBack([&] {
        back = false;
        overlays->clearOverlayBack();
    });
    for (int i = 1; i < int(Overlay::Count); ++i)
        shown[Overlay(i)] = true;
    // The modal and the chat search have no owner in this fixture: their flags in shown are never
    // asked for, so they are opened through the state.
    app->nav()->openCompose();
    app->jumps()->openChatSearch();
    for (int i = 0; i < int(Overlay::Count); ++i)
        ASSERT_TRUE(overlays->isOpen(Overlay(i))) << i;

    // Step i must close slot i and nothing else: after step 0 slots 1 to 21 are still open, after
    // step 21 none is. Checking the whole row each time catches a step that closes two overlays or
    // the wrong one.
    for (int i = 0; i < int(Overlay::Count); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(overlays->closeTopOverlay());
        for (int j = 0; j < int(Overlay::Count); ++j)
            EXPECT_EQ(overlays->isOpen(Overlay(j)), j > i) << "row " << j;
    }
    EXPECT_FALSE(back);
    EXPECT_FALSE(overlays->closeTopOverlay());
}

TEST_F(OverlayTest, EscapeClosesTheFirstOpenOverlayOfEachPair)
{
    struct Case
    {
        Overlay first, second;
    };
    // The first of a pair must be a slot the fixture owns, as it is opened through shown and
    // looked for in closed. Only the second may be the modal or the chat search.
    const Case cases[] = {
        {Overlay::MediaViewer, Overlay::Settings},
        {Overlay::SharePicker, Overlay::MediaViewer},
        {Overlay::SettingsSub, Overlay::Settings},
        {Overlay::FilePreview, Overlay::TotpSetup},
        {Overlay::ForwardOptions, Overlay::ForwardPicker},
        {Overlay::CallInvite, Overlay::GuildCreate},
        {Overlay::GuildSettings, Overlay::Modal},
        {Overlay::NewPoll, Overlay::ChatSearch},
    };
    OverlayState *overlays = app->overlays();
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.first));
        // This resets only the fixture's own slots. A modal or chat search is closed by the second
        // press of its own case, so it does not carry over into the next one.
        shown.clear();
        closed.clear();
        shown[c.first] = true;
        if (c.second == Overlay::Modal)
            app->nav()->openCompose();
        else if (c.second == Overlay::ChatSearch)
            app->jumps()->openChatSearch();
        else
            shown[c.second] = true;
        EXPECT_TRUE(overlays->closeTopOverlay());
        EXPECT_EQ(closed, QList<Overlay>{c.first});
        EXPECT_TRUE(overlays->isOpen(c.second));
        EXPECT_TRUE(overlays->closeTopOverlay());
        EXPECT_FALSE(overlays->isOpen(c.second));
    }
    EXPECT_FALSE(overlays->closeTopOverlay()) << "nothing open: the key goes on to the focused view";
}

TEST_F(OverlayTest, ABackHandlerRunsAloneAndGesturesIgnoreSharePickerAndMenus)
{
    OverlayState *overlays = app->overlays();
    int backs = 0;
    overlays->setOverlayBack([&] { ++backs; });
    // An overlay is open besides the handler, yet only the handler may run: backs becomes 1 and
    // closed stays empty.
    shown[Overlay::MediaViewer] = true;
    EXPECT_TRUE(overlays->closeTopOverlay());
    EXPECT_EQ(backs, 1);
    EXPECT_TRUE(closed.isEmpty());
    overlays->clearOverlayBack();
    EXPECT_FALSE(overlays->popOverlayBack());

    shown.clear();
    shown[Overlay::SharePicker] = true;
    overlays->openChatCtx(QStringLiteral("a"), 10, 20);
    EXPECT_FALSE(overlays->overlayBlocksGestures());
    // The share picker and the menu are still open, so the change to true comes from the sticker
    // manager alone.
    shown[Overlay::StickerManager] = true;
    EXPECT_TRUE(overlays->overlayBlocksGestures());

    QSignalSpy notified(overlays, &OverlayState::ctxChanged);
    overlays->closeCtx();
    EXPECT_EQ(notified.count(), 1);
    overlays->closeCtx();
    EXPECT_EQ(notified.count(), 1) << "closing no menu says nothing";
    overlays->openMessageCtx(3, 1, 2, true);
    ASSERT_TRUE(overlays->ctxMenu());
    EXPECT_EQ(overlays->ctxMenu()->kind, QStringLiteral("msg"));
    EXPECT_FALSE(overlays->ctxMenu()->chatId);
    loadChats({timed("a", 1)});
    app->nav()->openChat(QStringLiteral("a"));
    EXPECT_FALSE(overlays->ctxMenu()) << "opening a chat closes the menu";
}

TEST_F(OverlayTest, ShellChromeChangesOnlyWithItsValues)
{
    model::Chat group = timed("g", 5);
    group.group = true;
    group.kind = QStringLiteral("group");
    loadChats({group});
    OverlayState *overlays = app->overlays();
    AppState *chrome = app.get();
    int theme = 1;
    // The callback reads theme each time the record is built, so setting the variable further down
    // is enough to make the next record differ.
    chrome->addChromeValue([&] { return QVariant(theme); });
    const ShellChrome idle = chrome->shellChrome();
    EXPECT_TRUE(idle.noActiveChat);
    // Two records built with no change between them must compare equal, or each build would look
    // like a change of layout.
    EXPECT_EQ(chrome->shellChrome(), idle);
    app->chatList()->bumpPreview(QStringLiteral("g"), QStringLiteral("new text"), false);
    EXPECT_EQ(chrome->shellChrome(), idle) << "a new message is no layout change";

    open(QStringLiteral("g"));
    const ShellChrome opened = chrome->shellChrome();
    EXPECT_TRUE(opened.hasActiveChat);
    EXPECT_TRUE(opened.activeGroup);
    EXPECT_EQ(opened.activeKind, QStringLiteral("group"));
    EXPECT_NE(opened, idle);

    // The modal enters the record twice: by its name and through the gesture block it causes.
    app->nav()->openCompose();
    const ShellChrome modal = chrome->shellChrome();
    EXPECT_EQ(modal.modal, QStringLiteral("compose"));
    EXPECT_TRUE(modal.overlayBlocksGestures);
    theme = 2;
    EXPECT_NE(chrome->shellChrome(), modal);
    app->folders()->createFolder(QStringLiteral("Work"));
    EXPECT_TRUE(chrome->shellChrome().hasCustomFolders);

    // The chat panel has a record of its own under the same rule: a new preview leaves it equal,
    // while the calendar and the selection show in it.
    const ChatPanelChrome panel = chrome->chatPanelChrome();
    EXPECT_TRUE(panel.hasActiveChat);
    app->chatList()->bumpPreview(QStringLiteral("g"), QStringLiteral("another"), false);
    EXPECT_EQ(chrome->chatPanelChrome(), panel);
    app->jumps()->openDateCalendar(QStringLiteral("2025-01-09"));
    EXPECT_TRUE(chrome->chatPanelChrome().calendarOpen);
    overlays->toggleSelectKey(QStringLiteral("m2"));
    EXPECT_TRUE(chrome->chatPanelChrome().selecting);
    // Leaving the selection also empties the selected keys, so the next one does not start with
    // old messages.
    overlays->exitSelect();
    EXPECT_TRUE(overlays->selectedKeys().isEmpty());
}

// A signs out, B signs in on the same machine.
TEST_F(ListsTest, NothingOfTheFirstAccountReachesTheNext)
{
    // Stored under the bare key before anyone signs in, so the first account to load takes it
    // over. Together with the tag added to m1 below it makes the two saved tags counted before the
    // sign-out.
    prefs->setString(QStringLiteral("talvik_saved_tags_v1"), QStringLiteral(R"({"old":["⭐"]})")); // earlier build
    model::Chat a1 = timed("a1", 10);
    a1.draft = QStringLiteral("draft of A");
    loadChats({a1, timed("a2", 9)});
    open(QStringLiteral("a1"));
    app->composer()->setDraft(QStringLiteral("typing as A"));
    app->tags()->addSavedTag(QStringLiteral("m1"), QStringLiteral("🔥"));
    app->folders()->createFolder(QStringLiteral("A's folder"));
    app->history()->hideMsgLocally(QStringLiteral("a1"), QStringLiteral("m9"));
    app->search()->pushRecent(QStringLiteral("a2"));
    app->search()->setChatSearch(QStringLiteral("a"));
    app->chatList()->deleteChat(QStringLiteral("a2"));
    app->chatList()->setPinOrder({QStringLiteral("a1")});
    // Written straight to A's preferences, so that the later check under u2 tests the account
    // scope and not just what the state has in memory.
    StickerStore::saveStickers(app->accountPrefs(), {[] {
        model::CustomSticker s;
        s.id = QStringLiteral("s1");
        return s;
    }()});
    app->accountPrefs().setString(QStringLiteral("settings.blob"), QStringLiteral(R"({"theme":"A"})"));
    // Unlike A's lists, this value must not outlive the sign-out: the check on its full key below
    // expects it gone from A's own scope.
    app->accountPrefs().setString(QStringLiteral("own.overrides"), QStringLiteral("{}"));
    app->overlays()->openChatCtx(QStringLiteral("a1"), 0, 0);
    app->overlays()->setSelectedText(QStringLiteral("words A selected"));
    EXPECT_EQ(app->tags()->savedTags().size(), 2) << "the device-wide tags moved to A";

    QSignalSpy notified(app.get(), &AppState::sessionCleared);
    // Clearing is asynchronous, so the checks below wait for it to finish; the spy is created
    // first to catch the one signal.
    QCoro::waitFor(app->clearSession());
    EXPECT_EQ(notified.count(), 1);
    EXPECT_EQ(snapshots.clears, 1);
    // The last account id given to the snapshots is empty, so they belong to nobody until the next
    // sign-in.
    EXPECT_EQ(snapshots.used.last(), QString());
    EXPECT_TRUE(app->chatList()->chats().empty());
    EXPECT_EQ(app->order()->visibleModel()->count(), 0);
    EXPECT_TRUE(app->composer()->draftText().isEmpty());
    EXPECT_TRUE(app->search()->sidebarQuery().isEmpty());
    EXPECT_FALSE(app->overlays()->ctxMenu());
    EXPECT_TRUE(app->overlays()->selectedText().isEmpty());
    EXPECT_FALSE(app->accountPrefs().active()) << "nothing more is written for A";

    account.id = QStringLiteral("u2");
    // The backend forgets A's chats, so anything of A that turns up below can only come from this
    // machine.
    backend.chats.clear();
    loadChats({timed("b1", 5)});
    EXPECT_EQ(snapshots.used.last(), QStringLiteral("u2"));
    EXPECT_EQ(ids(app->chatList()->chats()), QStringList({"b1"}));
    // A new account already has one folder, so a count of 1 means that A's folder is not here; A's
    // own count on return is 2.
    EXPECT_EQ(app->folders()->folders().size(), 1u);
    EXPECT_TRUE(app->tags()->savedTags().isEmpty());
    EXPECT_TRUE(app->history()->hiddenMsgs().isEmpty());
    EXPECT_TRUE(app->chatList()->deletedChats().isEmpty());
    EXPECT_TRUE(app->chatList()->pinOrder().isEmpty());
    EXPECT_TRUE(app->search()->recentSearchIds().isEmpty());
    EXPECT_TRUE(app->composer()->drafts().isEmpty());
    // These two read the stored values through u2's scope: what A saved must not be found there.
    EXPECT_FALSE(StickerStore::loadStickers(app->accountPrefs()));
    EXPECT_FALSE(app->accountPrefs().getString(QStringLiteral("settings.blob")));
    // Asked of the store by its full key, because accountPrefs() now reads for u2.
    EXPECT_FALSE(prefs->contains(QStringLiteral("acct.u1.own.overrides")));

    // A's lists are still A's when A comes back.
    QCoro::waitFor(app->clearSession());
    account.id = QStringLiteral("u1");
    // Memory was emptied by both sign-outs, so the counts below come from what was stored for u1.
    // Only a1 is loaded: a2 must still be known as deleted and as a recent search without being in
    // the list.
    loadChats({a1});
    EXPECT_EQ(app->folders()->folders().size(), 2u);
    EXPECT_EQ(app->tags()->savedTags().size(), 2);
    EXPECT_TRUE(app->chatList()->deletedChats().contains(QStringLiteral("a2")));
    EXPECT_EQ(app->search()->recentSearchIds(), QStringList{QStringLiteral("a2")});
}
