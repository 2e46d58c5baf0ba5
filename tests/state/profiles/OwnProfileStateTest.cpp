// The own profile: the record rebuilt from the account and the local overrides, the photo and banner
// changes, the profile saves (success only once the service took it), the editor and the profile track.
#include "state/profiles/OwnProfileState.h"
#include "AppStateFixture.h"
#include "storage/PrefsStore.h"
#include "support/Wait.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds an account with no photo, banner image, accent or bio set, so a test adds just the fields
// it is about. The handle goes in as given, with or without the @ sign.
model::AuthUser accountOf(
    const QString &id, const QString &username, const QString &name = QStringLiteral("Anna Petrova"))
{
    model::AuthUser a;
    a.id = id;
    a.name = name;
    a.username = username;
    a.avatar = QStringLiteral("linear-gradient(135deg,#111111,#222222)");
    return a;
}

} // namespace

// Runs OwnProfileState against ports that answer from the fixture's fields: tests change signedIn,
// uploadAnswer, saveAnswer and holdSaves, then read saves, uploads and played. Preferences go to a
// file in the temporary folder.
class OwnProfileTest : public AppStateTest
{
protected:
    QTemporaryDir dir;
    std::unique_ptr<storage::PrefsStore> store;
    state::OwnProfileState *own = nullptr;
    std::optional<model::AuthUser> signedIn;
    std::vector<services::ProfileUpdate> saves;
    QStringList uploads; // "ext:size"
    // An empty value plays a failed upload. The same address answers for pictures and tracks,
    // which is why a track later has a .jpg address.
    std::optional<QString> uploadAnswer = QStringLiteral("/media/up1.jpg");
    // In order: whether the service took the save, the account it answered with if any, and its
    // reason for refusing.
    state::OwnProfileState::SaveAnswer saveAnswer{true, std::nullopt, {}};
    bool holdSaves = false;
    SendGate saveGate;
    QStringList played;

    void SetUp() override
    {
        // The base SetUp() is not called here; prefsStore is filled first, then make() runs, and
        // app is used only after that.
        store = std::make_unique<storage::PrefsStore>(dir.filePath(QStringLiteral("prefs.json")));
        prefsStore = store.get();
        make();
        app->useAccount(QStringLiteral("u1"));
        own = app->ownProfile();
        state::OwnProfileState::Ports ports;
        ports.account = [this] { return signedIn; };
        ports.upload = [this](QByteArray bytes, QString ext) -> QCoro::Task<std::optional<QString>> {
            uploads << ext + u':' + QString::number(bytes.size());
            // A copy: the task library moves from a named value handed to co_return.
            co_return std::optional<QString>(uploadAnswer);
        };
        ports.save = [this](services::ProfileUpdate p) -> QCoro::Task<state::OwnProfileState::SaveAnswer> {
            // Recorded before the gate, so a test can inspect a save that is still held.
            saves.push_back(p);
            if (holdSaves)
                co_await qCoro(&saveGate, &SendGate::opened);
            co_return state::OwnProfileState::SaveAnswer(saveAnswer);
        };
        ports.absoluteUrl = [](const QString &path) { return QStringLiteral("https://host") + path; };
        own->setPorts(std::move(ports));
        own->setMusicPlayer([this](const QString &title, const QString &url) { played << title + u'|' + url; });
    }

    void signIn(model::AuthUser user)
    {
        // The new account has to be stored before the announcement, because the account port reads
        // signedIn. Calling this again with the same id plays a fresh answer about the same
        // account.
        signedIn = std::move(user);
        app->context()->announceAccount();
    }
};

TEST_F(OwnProfileTest, HydrateFallsBackToTheIdAndComputesInitials)
{
    struct Row
    {
        QString id, username, name, initials, user, shownInitials;
    };
    // Without a username the handle is the first eight characters of the id, so 0123456789 shows
    // as @01234567 and abc is used whole. Initials come from the first two words, skipping extra
    // spaces, and fall back to U for an empty name; initials sent by the account win. A leading @
    // in the username is not doubled.
    const std::vector<Row> rows = {
        {"0123456789", "", "Anna", "", "@01234567", "A"},
        {"abc", "", "  anna   maria  petrova ", "", "@abc", "AM"},
        {"u1", "anna", "", "", "@anna", "U"},
        {"u1", "@anna", "Anna", "ZZ", "@anna", "ZZ"},
    };
    for (const Row &r : rows) {
        model::AuthUser a = accountOf(r.id, r.username, r.name);
        a.initials = r.initials;
        signIn(a);
        EXPECT_EQ(own->user(), r.user) << r.id.toStdString();
        EXPECT_EQ(own->initials(), r.shownInitials) << r.name.toStdString();
    }
    EXPECT_EQ(state::OwnProfileState::initialsOf(QStringLiteral("   ")), QStringLiteral("U"));
    EXPECT_EQ(state::OwnProfileState::initialsOf(QStringLiteral("vera")), QStringLiteral("V"));
}

TEST_F(OwnProfileTest, FurtherUsernamesLeaveOutTheMainHandle)
{
    // The service lists every username of the account, the main one among them: "а также" names only the rest.
    struct Row
    {
        QString handle;
        QStringList usernames;
        QString extra;
    };
    // Names are compared without the @ sign and without regard to case. In the second row @anna
    // and ANNA both match the handle Anna, and Work repeats work, so @work is left.
    const std::vector<Row> rows = {
        {"anna", {"anna", "anna_work"}, "@anna_work"},
        {"Anna", {"@anna", "ANNA", "work", "Work"}, "@work"},
        {"anna", {"anna"}, ""},
        {"anna", {}, ""},
    };
    for (const Row &r : rows) {
        model::AuthUser a = accountOf(QStringLiteral("u1"), r.handle);
        a.usernames = r.usernames;
        signIn(a);
        EXPECT_EQ(own->extraHandles(), r.extra) << r.usernames.join(u',').toStdString();
    }
}

TEST_F(OwnProfileTest, HydrateKeepsPhotosAndBannerTheAccountLacks)
{
    model::AuthUser a = accountOf(QStringLiteral("u1"), QStringLiteral("anna"));
    a.avatarUrl = QStringLiteral("/media/a.jpg");
    a.bannerUrl = QStringLiteral("/media/b.jpg");
    a.banner = QStringLiteral("linear-gradient(135deg,#000000,#111111)");
    signIn(a);
    // The second announcement has no photo or banner, and must not wipe those already shown.
    signIn(accountOf(QStringLiteral("u1"), QStringLiteral("anna")));
    EXPECT_EQ(own->avatarUrl(), QStringLiteral("/media/a.jpg"));
    EXPECT_EQ(own->bannerUrl(), QStringLiteral("/media/b.jpg"));
    EXPECT_EQ(own->banner(), QStringLiteral("linear-gradient(135deg,#000000,#111111)"));
}

TEST_F(OwnProfileTest, OverridesReplaceNonEmptyFieldsAndAnyAccent)
{
    model::AuthUser a = accountOf(QStringLiteral("u1"), QStringLiteral("anna"));
    a.profileAccent = QStringLiteral("#FF0000");
    // Three rules in one value: the blank name leaves the account's name, the filled bio and user
    // replace theirs, and the blank accent does count, clearing #FF0000.
    app->accountPrefs().setString(state::OwnProfileState::kOverridesKey,
        QStringLiteral(R"({"name":"","bio":"Local bio","user":"@ann_local","profileAccent":""})"));
    signIn(a);
    EXPECT_EQ(own->name(), QStringLiteral("Anna Petrova"));
    EXPECT_EQ(own->bio(), QStringLiteral("Local bio"));
    EXPECT_EQ(own->user(), QStringLiteral("@ann_local"));
    EXPECT_TRUE(own->own().profileAccent.isEmpty());

    // A damaged value is ignored whole.
    app->accountPrefs().setString(state::OwnProfileState::kOverridesKey, QStringLiteral("{\"name\":"));
    // Overrides are applied as the account is announced, so the damaged text takes effect only
    // now: the bio is empty and the accent is the account's again.
    signIn(a);
    EXPECT_EQ(own->bio(), QString());
    EXPECT_EQ(own->own().profileAccent, QStringLiteral("#FF0000"));
}

TEST_F(OwnProfileTest, AvatarChangeSendsTheBareUsernameAndBumpsTheVersionAfterTheSave)
{
    signIn(accountOf(QStringLiteral("0123456789"), QString()));
    wait(own->setOwnAvatarPhoto(QByteArray(10, 'x'), QStringLiteral("jpg")));
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].username, QString()); // never the "@01234567" the view shows
    EXPECT_EQ(saves[0].avatarUrl, QStringLiteral("/media/up1.jpg"));
    EXPECT_EQ(own->avatarUrl(), QStringLiteral("/media/up1.jpg"));
    EXPECT_EQ(own->photoVersion(), 1);
    EXPECT_EQ(app->toast(), QStringLiteral("Фото обновлено"));

    signIn(accountOf(QStringLiteral("u1"), QStringLiteral("anna")));
    wait(own->setOwnAvatarPhoto(QByteArray(4, 'y'), QStringLiteral("png")));
    EXPECT_EQ(saves.back().username, QStringLiteral("anna"));
    // The version goes on counting across the change of account, from 1 to 2.
    EXPECT_EQ(own->photoVersion(), 2);
    EXPECT_EQ(own->versioned(QStringLiteral("/media/a.jpg")), QStringLiteral("/media/a.jpg?v=2"));
    // An address that already has a query gets &v= in place of ?v=, so its own parameters stay
    // valid.
    EXPECT_EQ(own->versioned(QStringLiteral("/media/a.jpg?e=1&s=2")), QStringLiteral("/media/a.jpg?e=1&s=2&v=2"));
    EXPECT_EQ(uploads, (QStringList{"jpg:10", "png:4"}));
}

TEST_F(OwnProfileTest, PhotoFailuresToastTheirReasonAndChangeNothing)
{
    signIn(accountOf(QStringLiteral("u1"), QStringLiteral("anna")));
    uploadAnswer = std::nullopt;
    wait(own->setOwnAvatarPhoto(QByteArray(3, 'x'), QStringLiteral("jpg")));
    EXPECT_EQ(app->toast(), QStringLiteral("Не удалось загрузить"));
    // A failed upload ends the change; no save is sent with an empty address.
    EXPECT_TRUE(saves.empty());

    uploadAnswer = QStringLiteral("/media/b.jpg");
    saveAnswer = {false, std::nullopt, QStringLiteral("Нет соединения с сервером")};
    wait(own->setOwnBannerPhoto(QByteArray(3, 'x'), QStringLiteral("png")));
    // The reason from the service is shown when there is one; further down, a refusal without a
    // reason gives the general text.
    EXPECT_EQ(app->toast(), QStringLiteral("Нет соединения с сервером"));
    EXPECT_TRUE(own->bannerUrl().isEmpty());
    EXPECT_EQ(own->photoVersion(), 0);

    saveAnswer = {true, std::nullopt, {}};
    wait(own->setOwnBannerPhoto(QByteArray(3, 'x'), QStringLiteral("png")));
    EXPECT_EQ(own->bannerUrl(), QStringLiteral("/media/b.jpg"));
    EXPECT_EQ(app->toast(), QStringLiteral("Баннер обновлён"));

    saveAnswer = {false, std::nullopt, {}};
    wait(own->clearOwnBanner());
    // The banner goes only after the save is accepted, so a refused removal leaves it in place.
    EXPECT_EQ(own->bannerUrl(), QStringLiteral("/media/b.jpg"));
    EXPECT_EQ(app->toast(), QStringLiteral("Не удалось сохранить"));
    saveAnswer = {true, std::nullopt, {}};
    wait(own->clearOwnBanner());
    EXPECT_TRUE(saves.back().bannerUrl.isEmpty());
    EXPECT_EQ(saves.back().username, QStringLiteral("anna"));
    EXPECT_TRUE(own->bannerUrl().isEmpty());
    EXPECT_EQ(app->toast(), QStringLiteral("Баннер удалён"));
}

TEST_F(OwnProfileTest, EditorSaveNormalisesAndClosesOnlyAfterTheService)
{
    signIn(accountOf(QStringLiteral("u1"), QStringLiteral("anna")));
    own->openEditProfile();
    own->patchEditProfile(
        {{"name", "  "}, {"user", " @ "}, {"bio", " hi "}, {"av", "linear-gradient(135deg,#7C5CFF,#5B3BE8)"}});
    holdSaves = true;
    bool closed = false;
    // Kept in a named variable because the coroutine uses the captures held in this lambda object,
    // which has to outlive it.
    const auto body = [&]() -> QCoro::Task<> { closed = co_await own->saveProfile(); };
    // A QCoro task starts running at the call, so the save has been recorded and is waiting at the
    // gate when this returns.
    auto running = body();
    ASSERT_EQ(saves.size(), 1u);
    // A second tap while the first runs sends nothing.
    EXPECT_FALSE(wait(own->saveProfile()));
    EXPECT_EQ(saves.size(), 1u);
    EXPECT_TRUE(own->editOpen());
    EXPECT_NE(app->toast(), QStringLiteral("Профиль обновлён"));
    saveGate.open();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(closed);
    const services::ProfileUpdate &p = saves[0];
    EXPECT_EQ(p.name, QStringLiteral("Пользователь"));
    EXPECT_EQ(p.username, QString()); // an emptied username is no username, not "user"
    EXPECT_EQ(p.initials, QStringLiteral("П"));
    EXPECT_EQ(p.bio, QStringLiteral("hi"));
    EXPECT_EQ(p.avatar, QStringLiteral("linear-gradient(135deg,#7C5CFF,#5B3BE8)"));
    EXPECT_FALSE(own->editOpen());
    EXPECT_TRUE(own->editMap().isEmpty());
    EXPECT_EQ(app->toast(), QStringLiteral("Профиль обновлён"));
    // The emptied username is shown as nothing, not as a handle made from the id or the former
    // @anna.
    EXPECT_EQ(own->user(), QString());
    const auto stored = app->accountPrefs().getString(state::OwnProfileState::kOverridesKey);
    ASSERT_TRUE(stored);
    // Compared as text, so key order and the presence of all fields matter, also those the editor
    // did not touch. The x delimiter is needed because the gradient ends in a bracket followed by
    // a quote, which would close a plain raw string.
    EXPECT_EQ(*stored,
        QStringLiteral(
            R"x({"name":"Пользователь","user":"","bio":"hi","av":"linear-gradient(135deg,#7C5CFF,#5B3BE8)",)x"
            R"x("banner":"linear-gradient(135deg,#2A2A33,#16161C)","profileAccent":""})x"));
}

TEST_F(OwnProfileTest, RefusedSaveKeepsTheEditorOpenWithTheReason)
{
    signIn(accountOf(QStringLiteral("u1"), QStringLiteral("anna")));
    own->openEditProfile();
    own->patchEditProfile({{"name", "Vera"}, {"user", "taken_one"}});
    saveAnswer = {false, std::nullopt, QStringLiteral("Имя пользователя уже занято")};
    EXPECT_FALSE(wait(own->saveProfile()));
    EXPECT_TRUE(own->editOpen());
    EXPECT_EQ(own->editMap().value("user").toString(), QStringLiteral("taken_one"));
    EXPECT_EQ(own->saveError(), QStringLiteral("Имя пользователя уже занято"));
    EXPECT_EQ(app->toast(), QStringLiteral("Имя пользователя уже занято"));
    EXPECT_EQ(own->name(), QStringLiteral("Anna Petrova"));
    EXPECT_EQ(own->user(), QStringLiteral("@anna"));
    EXPECT_FALSE(app->accountPrefs().getString(state::OwnProfileState::kOverridesKey).has_value());
}

TEST_F(OwnProfileTest, EditOwnProfileKeepsABlankNameAndTakesTheAnswersPhotos)
{
    signIn(accountOf(QStringLiteral("u1"), QStringLiteral("anna")));
    model::AuthUser answered = accountOf(QStringLiteral("u1"), QStringLiteral("vera"));
    // The call below gives no photo address, so this one can come only from the account in the
    // answer.
    answered.avatarUrl = QStringLiteral("/media/srv.jpg");
    answered.verified = true;
    saveAnswer = {true, answered, {}};
    // No value returned means no error. The handle is typed with the full-width ＠, which is
    // stripped like the plain one, and the accent is trimmed.
    EXPECT_FALSE(wait(own->editOwnProfile(QStringLiteral(" b "), QStringLiteral("  "), QStringLiteral("＠vera"),
                          std::nullopt, std::nullopt, QStringLiteral(" #00FF00 ")))
                     .has_value());
    EXPECT_EQ(saves.back().username, QStringLiteral("vera"));
    EXPECT_EQ(own->name(), QStringLiteral("Anna Petrova"));
    EXPECT_EQ(own->user(), QStringLiteral("@vera"));
    EXPECT_EQ(own->avatarUrl(), QStringLiteral("/media/srv.jpg"));
    EXPECT_TRUE(own->verified());
    EXPECT_EQ(own->own().profileAccent, QStringLiteral("#00FF00"));
}

TEST_F(OwnProfileTest, SignOutDropsTheEditorTheSetUpAndLateAnswers)
{
    signIn(accountOf(QStringLiteral("u1"), QStringLiteral("anna")));
    own->openTotpSetup();
    own->openEditProfile();
    holdSaves = true;
    // The fake upload answers at once, so the change gets as far as the held save before the
    // session is cleared.
    auto running = own->setOwnBannerPhoto(QByteArray(2, 'x'), QStringLiteral("png"));
    own->clearSession();
    EXPECT_FALSE(own->totpSetupOpen());
    EXPECT_FALSE(own->editOpen());
    EXPECT_TRUE(own->name().isEmpty());
    // The save now succeeds, but for a session that has ended, so its banner and version must not
    // be applied.
    saveGate.open();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(own->bannerUrl().isEmpty());
    EXPECT_EQ(own->photoVersion(), 0);
}

TEST_F(OwnProfileTest, ProfileTrackSizeBoundaryAndPlayback)
{
    const qint64 limit = state::OwnProfileState::kMaxMusicBytes;
    // 20 MiB, or 20 * 1024 * 1024. One byte more is refused before any upload, while exactly this
    // size is accepted.
    ASSERT_EQ(limit, 20971520);
    wait(own->pinProfileMusic(QByteArray(limit + 1, 'x'), QStringLiteral("big.mp3"), QStringLiteral("mp3")));
    EXPECT_EQ(app->toast(), QStringLiteral("Трек слишком большой"));
    EXPECT_TRUE(uploads.isEmpty());
    wait(own->pinProfileMusic(QByteArray(), QStringLiteral("e.mp3"), QStringLiteral("mp3")));
    EXPECT_EQ(app->toast(), QStringLiteral("Не удалось загрузить трек"));

    wait(own->pinProfileMusic(QByteArray(limit, 'x'), QStringLiteral("song"), QString()));
    EXPECT_EQ(uploads, QStringList{QStringLiteral("mp3:20971520")});
    EXPECT_EQ(own->musicUrl(), QStringLiteral("/media/up1.jpg"));
    EXPECT_EQ(own->musicTitle(), QStringLiteral("song"));

    // A file on disk past the limit is refused before it is read.
    const QString big = dir.filePath(QStringLiteral("big.mp3"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Gives the file its size without writing 20 MiB of data; the block closes it before it is
        // picked.
        ASSERT_TRUE(f.resize(limit + 1));
    }
    own->pickProfileMusic(QUrl::fromLocalFile(big).toString());
    EXPECT_EQ(app->toast(), QStringLiteral("Трек слишком большой"));
    EXPECT_EQ(uploads.size(), 1);

    // The blank title is replaced by a general one and the relative address goes through the
    // absoluteUrl port. In the second call the title is trimmed and the full address is used as it
    // is.
    app->settings()->setProfileMusic(QStringLiteral("/media/t.mp3"), QStringLiteral("  "));
    own->playProfileMusic();
    own->playProfileMusic(QStringLiteral(" Title "), QStringLiteral("https://cdn/x.mp3"));
    EXPECT_EQ(played, (QStringList{"Музыка|https://host/media/t.mp3", "Title|https://cdn/x.mp3"}));
    own->clearProfileMusic();
    EXPECT_TRUE(own->musicUrl().isEmpty());
    own->playProfileMusic();
    EXPECT_EQ(played.size(), 2);
}
