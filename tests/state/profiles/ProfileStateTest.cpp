/*
 * Drives the profile dialog's state through the application fixture and checks the item model, the
 * selection, the toasts and the calls the fake backend records. SetUp loads two chats and four
 * messages and opens a profile, so each test starts with that dialog open. Answers arrive through
 * the event loop, so a test that triggers a request pumps it before reading the outcome. Steps
 * inside a test build on each other: the fake backend's names and refusals, the selection and the
 * toast stay as the previous step left them.
 */
#include "AppStateFixture.h"
#include "state/navigation/ChatWindowPorts.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using state::ProfileMediaModel;
using state::ProfileState;

namespace {

// Writes each call as one line of text in a single list, so a test can compare the calls together
// with their order across all three methods.
class RecordingWindows : public state::ChatWindows
{
public:
    QStringList calls;
    void openFullChat(const QString &chatId, const QString &name) override
    {
        calls << QStringLiteral("open %1 %2").arg(chatId, name);
    }
    void closeFullChat() override { calls << QStringLiteral("closeFull"); }
    void closeMiniWindow() override { calls << QStringLiteral("closeMini"); }
};

// The url follows from the name, so "a.jpg" gets "/u/a.jpg".
model::MediaFile file(const QString &name, const QString &kind, const QString &mime = {})
{
    model::MediaFile f;
    f.name = name;
    f.kind = kind;
    // Without a mime argument the field keeps its default, so such an entry has to be sorted into
    // a tab by its kind alone.
    if (!mime.isEmpty())
        f.mime = mime;
    f.url = QStringLiteral("/u/") + name;
    f.size = 2048;
    return f;
}

} // namespace

// Boris's direct chat with loaded messages, his profile open.
class ProfileStateTest : public AppStateTest
{
protected:
    ProfileState *profile() { return app->profile(); }
    std::unique_ptr<QAbstractItemModelTester> itemsTester;

    void SetUp() override
    {
        AppStateTest::SetUp();
        // Attached while the model is still empty, so the loads and changes that follow are all
        // checked. Fatal mode aborts the run at the first broken model signal or index.
        itemsTester = std::make_unique<QAbstractItemModelTester>(
            profile()->items(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Both chats name the same peer; the third argument makes g1 a group. That lets a test
        // prove that the profile picks the direct chat and not just any chat with u2.
        loadChats({chat(QStringLiteral("dm_u1_u2"), QStringLiteral("u2")),
            chat(QStringLiteral("g1"), QStringLiteral("u2"), true)});
        // Three files in one message show whether the order inside a message survives when the
        // messages themselves are listed newest first.
        auto a = message(QStringLiteral("m1"), 1, QStringLiteral("photos from the trip"));
        a.media = {file(QStringLiteral("a.jpg"), QStringLiteral("photo")),
            file(QStringLiteral("b.jpg"), QStringLiteral("photo")),
            file(QStringLiteral("c.mp4"), QStringLiteral("video"))};
        auto b = message(QStringLiteral("m2"), 2, QString());
        b.out = true;
        // blob.bin has kind "file" but an audio mime and is expected under music, while
        // Report.PDF, also a "file", stays under files. The upper-case endings check that case
        // does not matter.
        b.media = {file(QStringLiteral("Song.FLAC"), QStringLiteral("audio")),
            file(QStringLiteral("blob.bin"), QStringLiteral("file"), QStringLiteral("audio/mpeg")),
            file(QStringLiteral("Report.PDF"), QStringLiteral("file"), QStringLiteral("application/pdf"))};
        auto c = message(QString(), 3, QString());
        // A message without an id can only be addressed by its sequence number, which is where the
        // key "seq:3" in the tests below comes from.
        c.id.reset();
        c.voice = model::VoiceData();
        auto d = message(QStringLiteral("m4"), 4, QStringLiteral("newest"));
        d.media = {file(QStringLiteral("d.jpg"), QStringLiteral("photo"))};
        app->history()->setList(QStringLiteral("dm_u1_u2"),
            {std::make_shared<model::Message>(a), std::make_shared<model::Message>(b),
                std::make_shared<model::Message>(c), std::make_shared<model::Message>(d)});
        app->nav()->openProfile(QStringLiteral("Boris"), QStringLiteral("u2"));
        // Lets the request started by opening the profile finish, so the tests begin with the card
        // already answered.
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        // The tester goes first, while the model it watches still exists.
        itemsTester.reset();
        AppStateTest::TearDown();
    }

    // Reads one role of every row, top to bottom, as text, so a whole tab can be compared with a
    // single list.
    QStringList column(int role)
    {
        QStringList out;
        auto *items = profile()->items();
        for (int r = 0; r < items->rowCount(); ++r)
            out << items->data(items->index(r), role).toString();
        return out;
    }
};

TEST_F(ProfileStateTest, APersonsCardIsAskedForAgainAtEachOpeningAndWhenTheListRenamesThem)
{
    // Both lambdas look up the current value at each call, so the same expression can be checked
    // before and after a step.
    const auto asked = [&] { return backend.callsStartingWith(QStringLiteral("getUser")).size(); };
    const auto shownName = [&] { return app->nav()->userCache().value(QStringLiteral("u2")).name; };
    ASSERT_EQ(asked(), 1); // the opening in SetUp
    // Boris renamed himself since: the next opening asks again and the card follows.
    backend.userNames.insert(QStringLiteral("u2"), QStringLiteral("Boris Renamed"));
    // The profile has to be closed first, because it is the opening that asks for the card.
    app->nav()->closeModal();
    app->nav()->openProfile(QStringLiteral("Boris"), QStringLiteral("u2"));
    QCoreApplication::processEvents();
    EXPECT_EQ(asked(), 2);
    EXPECT_EQ(shownName(), QStringLiteral("Boris Renamed"));

    // While his profile is open the chat list names him otherwise: the card is asked for once for that name.
    backend.userNames.insert(QStringLiteral("u2"), QStringLiteral("Boris Again"));
    model::Chat dm = chat(QStringLiteral("dm_u1_u2"), QStringLiteral("u2"));
    dm.name = QStringLiteral("Boris Again");
    loadChats({dm, chat(QStringLiteral("g1"), QStringLiteral("u2"), true)});
    EXPECT_EQ(asked(), 3);
    EXPECT_EQ(shownName(), QStringLiteral("Boris Again"));
    // The same list with the same name again: the card for that name was already asked for, so the
    // count stays at 3.
    loadChats({dm, chat(QStringLiteral("g1"), QStringLiteral("u2"), true)});
    EXPECT_EQ(asked(), 3);
    // With the profile closed the list asks nothing.
    app->nav()->closeModal();
    // The name differs once more, so a wrongly sent request would show up as a fourth call.
    dm.name = QStringLiteral("Boris Later");
    loadChats({dm, chat(QStringLiteral("g1"), QStringLiteral("u2"), true)});
    EXPECT_EQ(asked(), 3);
}

TEST_F(ProfileStateTest, TabsCollectNewestFirstAndSearchFilters)
{
    EXPECT_EQ(profile()->profileChatId(), QStringLiteral("dm_u1_u2")); // the listed direct chat, not the group
    // The titles are listed in the expected order. For media, d.jpg comes first because m4 is the
    // newest message, then a, b and c in the order they have inside m1.
    const struct
    {
        const char *tab;
        const char *query;
        QStringList titles;
    } cases[] = {
        {"media", "", {"d.jpg", "a.jpg", "b.jpg", "c.mp4"}},
        {"music", "", {"Song.FLAC", "blob.bin"}},
        {"files", "", {"Report.PDF"}},
        {"voice", "", {"Голосовое сообщение"}},
        {"circles", "", {}},
        {"music", "SONG", {"Song.FLAC"}}, // file names, any case
        {"media", "  trip ", {"a.jpg", "b.jpg", "c.mp4"}}, // message text, trimmed
        {"media", "2023-11", {"d.jpg", "a.jpg", "b.jpg", "c.mp4"}}, // local date of the month
        {"media", "nothing", {}},
    };
    for (const auto &c : cases) {
        // Tab and query are both set in every round, so no case inherits the filter of the one
        // before it.
        app->lookup()->setProfileTab(QString::fromUtf8(c.tab));
        profile()->searchProfileMedia(QString::fromUtf8(c.query));
        EXPECT_EQ(column(ProfileMediaModel::TitleRole), c.titles) << c.tab << " / " << c.query;
    }
}

TEST_F(ProfileStateTest, SelectionKeysAndLabels)
{
    // The noun follows the Russian plural rule. 21 ends in 1 and takes the singular and 124 ends
    // in 4 and takes the "few" form, but 11, 12 and 112 take the "many" form because their last
    // two digits lie between 11 and 14.
    const struct
    {
        int n;
        const char *label;
    } labels[] = {{0, "Выберите элементы"}, {1, "1 элемент"}, {2, "2 элемента"}, {5, "5 элементов"},
        {11, "11 элементов"}, {12, "12 элементов"}, {21, "21 элемент"}, {112, "112 элементов"}, {124, "124 элемента"}};
    for (const auto &l : labels)
        EXPECT_EQ(ProfileState::selectionLabelFor(l.n), QString::fromUtf8(l.label));

    app->lookup()->setProfileTab(QStringLiteral("voice"));
    EXPECT_EQ(column(ProfileMediaModel::KeyRole), QStringList{QStringLiteral("seq:3")}); // no id: by sequence
    profile()->enterProfileSelection(QStringLiteral("seq:3"));
    EXPECT_TRUE(profile()->selecting());
    EXPECT_EQ(profile()->items()->data(profile()->items()->index(0), ProfileMediaModel::SelectedRole), true);
    // m1 has no voice note and so no row on the current tab; the selection works on message keys
    // and is not limited to the rows shown.
    profile()->toggleProfileSel(QStringLiteral("m1"));
    ASSERT_EQ(profile()->selectedMessages().size(), 2u); // found by key, in chat order
    // m1 was picked second yet comes first, since the result follows the history and not the order
    // of the taps.
    EXPECT_EQ(profile()->selectedMessages()[0]->id, QStringLiteral("m1"));
    EXPECT_EQ(profile()->selectedMessages()[1]->seq, 3);
    profile()->toggleProfileSel(QStringLiteral("m1"));
    profile()->toggleProfileSel(QStringLiteral("seq:3"));
    EXPECT_TRUE(profile()->selecting()); // emptied by toggling stays in selection mode
    EXPECT_EQ(profile()->selectionLabel(), QStringLiteral("Выберите элементы"));
    // One message is selected again so that the close has something to clear.
    profile()->toggleProfileSel(QStringLiteral("m1"));
    app->nav()->closeModal(); // closing the dialog ends the selection
    EXPECT_FALSE(profile()->selecting());
    EXPECT_EQ(profile()->selectedCount(), 0);
}

TEST_F(ProfileStateTest, BulkDeleteToastsAfterTheServiceAgreedAndPutsRefusedBack)
{
    profile()->enterProfileSelection(QStringLiteral("m1"));
    profile()->toggleProfileSel(QStringLiteral("m4"));
    profile()->toggleProfileSel(QStringLiteral("seq:3"));
    // One refusal among three deletions shows that each message is settled by itself: the others
    // stay deleted.
    backend.refuseDeletes.insert(QStringLiteral("m4"));
    profile()->deleteProfileSel();
    // Checked before the event loop runs: selection mode ends at once and does not wait for the
    // service.
    EXPECT_FALSE(profile()->selecting());
    QCoreApplication::processEvents();
    EXPECT_TRUE(backend.calls.contains(QStringLiteral("deleteMessage dm_u1_u2 m1")));
    EXPECT_TRUE(backend.calls.contains(QStringLiteral("deleteMessage dm_u1_u2 m4")));
    // m1 and the local voice note are gone; the refused m4 is back in its place at the end.
    const auto *list = app->history()->list(QStringLiteral("dm_u1_u2"));
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0]->id, QStringLiteral("m2"));
    EXPECT_EQ((*list)[1]->id, QStringLiteral("m4"));
    // A single refusal is enough for the failure text to be the toast that remains.
    EXPECT_EQ(app->toast(), QStringLiteral("Не удалось удалить сообщение"));

    backend.refuseDeletes.clear();
    // Only the noun changes with the number, by the same plural rule as the selection label; the
    // verb form stays the same.
    const struct
    {
        int n;
        const char *toast;
    } toasts[] = {{1, "1 сообщение удалено"}, {3, "3 сообщения удалено"}, {11, "11 сообщений удалено"}};
    for (const auto &t : toasts)
        EXPECT_EQ(ProfileState::deletedLabelFor(t.n), QString::fromUtf8(t.toast));
    // m2 and m4 are what the first round left, so this deletes two messages with no refusal and
    // the toast counts 2.
    profile()->enterProfileSelection(QStringLiteral("m2"));
    profile()->toggleProfileSel(QStringLiteral("m4"));
    profile()->deleteProfileSel();
    QCoreApplication::processEvents();
    EXPECT_EQ(app->toast(), QStringLiteral("2 сообщения удалено"));

    // The toast of the previous round would otherwise still be there and the emptiness check below
    // would fail.
    app->clearToast();
    profile()->enterProfileSelection(QStringLiteral("gone"));
    profile()->deleteProfileSel(); // nothing selected that is loaded: no toast
    QCoreApplication::processEvents();
    EXPECT_FALSE(profile()->selecting());
    EXPECT_TRUE(app->toast().isEmpty());
}

TEST_F(ProfileStateTest, SingleDeleteShowsNoToastUntilAgreed)
{
    backend.refuseDeletes.insert(QStringLiteral("m1"));
    profile()->deleteProfileItem(QStringLiteral("m1"));
    QCoreApplication::processEvents();
    EXPECT_EQ(rowCountOf(QStringLiteral("dm_u1_u2")), 4); // refused: back
    EXPECT_EQ(app->history()->list(QStringLiteral("dm_u1_u2"))->front()->id, QStringLiteral("m1"));
    // Only the success text is ruled out here; which text a refusal shows is left open.
    EXPECT_NE(app->toast(), QStringLiteral("Сообщение удалено"));
    backend.refuseDeletes.clear();
    // The same message once more, now accepted. It works because the refusal had put m1 back into
    // the history.
    profile()->deleteProfileItem(QStringLiteral("m1"));
    QCoreApplication::processEvents();
    EXPECT_EQ(rowCountOf(QStringLiteral("dm_u1_u2")), 3);
    EXPECT_EQ(app->toast(), QStringLiteral("Сообщение удалено"));
}

TEST_F(ProfileStateTest, ForwardJumpAndMenuRights)
{
    EXPECT_FALSE(profile()->mayDeleteItem(QStringLiteral("m1"))); // incoming: 3 menu entries
    EXPECT_TRUE(profile()->mayDeleteItem(QStringLiteral("m2"))); // outgoing: 4

    // Picked newest first on purpose, so that chat order in the forwarded list cannot come from
    // the order of picking.
    profile()->enterProfileSelection(QStringLiteral("m4"));
    profile()->toggleProfileSel(QStringLiteral("m1"));
    profile()->forwardProfileSel();
    EXPECT_TRUE(app->nav()->modal().isEmpty());
    ASSERT_EQ(app->forward()->messages().size(), 2u);
    EXPECT_EQ(app->forward()->messages()[0]->id, QStringLiteral("m1")); // chat order
    EXPECT_EQ(app->forward()->fromChatId(), QStringLiteral("dm_u1_u2"));
    // Ends the pending forward so that the jump below starts without one.
    app->forward()->cancelForward();

    // Forwarding closed the dialog, so it is opened again for the jump to have something to close.
    app->nav()->openProfile(QStringLiteral("Boris"), QStringLiteral("u2"));
    profile()->jumpToProfileItem(QStringLiteral("m2"));
    EXPECT_TRUE(app->nav()->modal().isEmpty());
    EXPECT_EQ(app->nav()->active(), QStringLiteral("dm_u1_u2"));
    // The highlight carries the id of the message jumped to, not its text.
    EXPECT_EQ(app->jumps()->highlightText(), QStringLiteral("m2"));
}

TEST_F(ProfileStateTest, LinksAndChatWindows)
{
    QStringList copied;
    profile()->setClipboard([&copied](const QString &t) { copied << t; });
    // Every leading @ and the trailing space are dropped, leaving "alice". A lone "@" leaves
    // nothing, so the second call copies nothing and the list keeps one entry.
    profile()->copyProfileLink(QStringLiteral("@@alice "));
    profile()->copyProfileLink(QStringLiteral("@"));
    ASSERT_EQ(copied.size(), 1);
    EXPECT_TRUE(copied[0].startsWith(QLatin1String("https://")));
    EXPECT_TRUE(copied[0].endsWith(QLatin1String("/alice")));
    EXPECT_EQ(app->toast(), QStringLiteral("Ссылка скопирована"));
    EXPECT_EQ(ProfileState::profileLink(QStringLiteral("@alice"), QStringLiteral("u9")), copied[0]);
    // Without a user name the link falls back to the user id in the application's own scheme.
    EXPECT_EQ(ProfileState::profileLink(QString(), QStringLiteral("u9")), QStringLiteral("talvik://user/u9"));

    RecordingWindows windows;
    profile()->setChatWindows(&windows);
    open(QStringLiteral("g1"));
    profile()->openMini(QStringLiteral("g1"));
    // The id is not in the chat list, so the window gets the name of the chat that is open, "Chat
    // g1".
    profile()->openMini(QStringLiteral("unlisted")); // the open chat's name
    // One call closes both: the recorder sees the mini window closed first and the full chat after
    // it.
    profile()->closeMini();
    EXPECT_EQ(windows.calls,
        (QStringList{QStringLiteral("open g1 Chat g1"), QStringLiteral("open unlisted Chat g1"),
            QStringLiteral("closeMini"), QStringLiteral("closeFull")}));
    // No mini chat is set, so sending from it does nothing.
    profile()->miniSetDraft(QStringLiteral("hello"));
    profile()->miniSend();
    // The draft is still there, which shows that the send stopped before clearing it.
    EXPECT_EQ(profile()->miniDraft(), QStringLiteral("hello"));
    EXPECT_EQ(profile()->miniPos(), QPointF(470, 120));
    // The recorder is a local object, so the state must let go of its address before the test
    // returns.
    profile()->setChatWindows(nullptr);
}
