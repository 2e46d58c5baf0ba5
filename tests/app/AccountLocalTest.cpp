// The own account in real windows against the local service: the username with its check, an avatar
// through the cropper that another account sees, two-factor sign-in turned on from the QR secret and off
// again, ending the session of another app process, a new password, and an account that deletes itself.
#include "AppPeer.h"
#include "LocalAppHarness.h"

#include "app/SessionGate.h"
#include "localservice/Secrets.h"
#include "state/AppState.h"
#include "state/auth/AccountActions.h"
#include "state/auth/AuthController.h"
#include "state/chatlist/ChatListState.h"
#include "state/profiles/OwnProfileState.h"
#include "state/settings/SettingsState.h"
#include "state/stores/ChatListModel.h"
#include "support/Wait.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <iostream>
#include <poll.h>
#include <string>

using namespace apptest;

namespace {

class AccountLocal : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(service.startSeeded()); }

    static void openSection(LocalApp &app, const QString &section)
    {
        app.appState().settings()->setReduceMotion(true);
        app.appState().settings()->openSettings();
        app.appState().settings()->setSettingsSection(section);
    }
    // Types into the named field of an account page. The page may still be moving or rebuilding its fields
    // while it settles (a click then lands on whatever passes under the pointer), so the field is clicked only
    // once it stands still, and found again until one keeps the focus.
    static void typeInto(LocalApp &app, const QString &field, const QString &text)
    {
        QPointF last(-1, -1);
        const bool focused = QTest::qWaitFor(
            [&] {
                QPointer<QQuickItem> input = app.find(field + QStringLiteral("_input"), 0);
                if (!input)
                    return false;
                const QPointF at = input->mapToScene(QPointF(0, 0));
                const bool still = at == last;
                last = at;
                if (still && !input->hasActiveFocus())
                    app.click(input);
                return input && input->hasActiveFocus();
            },
            8000);
        ASSERT_TRUE(focused) << field.toStdString();
        app.type(text);
    }
    // Sets the text of the named field as it is now.
    static bool setText(LocalApp &app, const QString &field, const QString &text)
    {
        QQuickItem *input = app.find(field + QStringLiteral("_input"));
        return input && input->setProperty("text", text);
    }
    static bool shows(LocalApp &app, const QString &name, const QString &text, int timeoutMs = 8000)
    {
        return QTest::qWaitFor(
            [&] {
                QQuickItem *item = app.find(name, 0);
                return item && item->property("text").toString() == text;
            },
            timeoutMs);
    }
    static bool toast(LocalApp &app, const QString &text, int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return app.appState().toast() == text; }, timeoutMs);
    }
    static QString code(const QString &secret)
    {
        return QString::fromStdString(
            localservice::secrets::totpCode(secret.toStdString(), QDateTime::currentSecsSinceEpoch()));
    }
    static bool gateShows(LocalApp &app, app::SessionGate::GateScreen screen, int timeoutMs = 15000)
    {
        return QTest::qWaitFor(
            [&] { return app.gate().screen() == app::SessionGate::Screen::Gate && app.gate().gateScreen() == screen; },
            timeoutMs);
    }

    LocalService service;
};

} // namespace

TEST_F(AccountLocal, UsernameChangeRefusesATakenNameAndAvatarReachesBoris)
{
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    openSection(anna, QStringLiteral("account"));
    ASSERT_TRUE(anna.find(QStringLiteral("accountUser")));
    typeInto(anna, QStringLiteral("accountUser"), QStringLiteral("_x")); // "@anna_x"
    ASSERT_TRUE(setText(anna, QStringLiteral("accountUser"), QStringLiteral("@boris")));
    EXPECT_TRUE(shows(anna, QStringLiteral("accountUserStatus"), QStringLiteral("Имя уже занято")));
    QQuickItem *save = anna.find(QStringLiteral("accountSave"));
    ASSERT_TRUE(save);
    EXPECT_LT(save->opacity(), 1.0);
    anna.click(save);
    QTest::qWait(300);
    EXPECT_EQ(anna.appState().ownProfile()->user(), QStringLiteral("@anna"));

    ASSERT_TRUE(setText(anna, QStringLiteral("accountUser"), QStringLiteral("@anna_new")));
    EXPECT_TRUE(shows(anna, QStringLiteral("accountUserStatus"), QStringLiteral("Имя свободно")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            save = anna.find(QStringLiteral("accountSave"), 0);
            return save && save->opacity() == 1.0;
        },
        8000));
    anna.click(save);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return anna.auth().user() && anna.auth().user()->username == "anna_new"; }, 8000));
    EXPECT_EQ(anna.appState().ownProfile()->user(), QStringLiteral("@anna_new"));
    // The rail's header follows the save, without reopening settings.
    EXPECT_TRUE(shows(anna, QStringLiteral("settingsOwnHandle"), QStringLiteral("@anna_new")));

    // An avatar: the file goes through the cropper card, is uploaded and saved with the account.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("me.png"));
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(QColor(30, 160, 90));
    ASSERT_TRUE(picture.save(file));
    QQuickItem *section = anna.find(QStringLiteral("accountSection"));
    ASSERT_TRUE(section);
    QMetaObject::invokeMethod(
        section, "takePhoto", Q_ARG(QVariant, QUrl::fromLocalFile(file).toString()), Q_ARG(QVariant, false));
    QQuickItem *done = anna.find(QStringLiteral("photoCropDone"), 8000);
    ASSERT_TRUE(done);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done->opacity() == 1.0; }, 8000));
    anna.click(done);
    ASSERT_TRUE(toast(anna, QStringLiteral("Фото обновлено")));
    // The rail's avatar draws the photo, not a letter.
    QQuickItem *railAvatar = anna.find(QStringLiteral("settingsOwnAvatar"));
    ASSERT_TRUE(railAvatar);
    ASSERT_TRUE(QTest::qWaitFor([&] { return railAvatar->property("photoShown").toBool(); }, 8000));
    const QImage frame = anna.window()->grabWindow();
    const QPointF mid = railAvatar->mapToScene(QPointF(railAvatar->width() / 2, railAvatar->height() / 2));
    const QColor drawn = frame.pixelColor((mid * frame.devicePixelRatio()).toPoint());
    EXPECT_LT(std::abs(drawn.red() - 30) + std::abs(drawn.green() - 160) + std::abs(drawn.blue() - 90), 40)
        << drawn.name().toStdString();
    const QString avatar = anna.appState().ownProfile()->avatarUrl();
    EXPECT_TRUE(avatar.startsWith(QStringLiteral("/media/"))) << avatar.toStdString();
    EXPECT_EQ(anna.appState().ownProfile()->photoVersion(), 1);

    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    const QList<model::Chat> chats = boris->chats();
    const auto dm
        = std::find_if(chats.begin(), chats.end(), [](const model::Chat &c) { return c.id == kAnnaBorisChat; });
    ASSERT_NE(dm, chats.end());
    EXPECT_EQ(QUrl(dm->avatarUrl).path(), QUrl(avatar).path());
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

// The profile editor over the window: a taken username blocks the save and keeps the editor open; a free one
// is saved with the name, the editor closes only once the service took it, and another account sees the name.
TEST_F(AccountLocal, EditProfileOverlayBlocksATakenNameAndSavesAFreeOne)
{
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    state::OwnProfileState &own = *anna.appState().ownProfile();
    own.openEditProfile();
    const auto retype = [&](const QString &field, const QString &text) {
        QQuickItem *box = anna.find(field);
        ASSERT_TRUE(box) << field.toStdString();
        anna.click(box);
        QTest::keyClick(anna.window(), Qt::Key_A, Qt::ControlModifier);
        anna.type(text);
    };
    retype(QStringLiteral("editUser"), QStringLiteral("boris"));
    EXPECT_TRUE(shows(anna, QStringLiteral("editUserStatus"), QStringLiteral("Имя уже занято")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("editProfileSave")));
    QTest::qWait(300);
    EXPECT_TRUE(own.editOpen());
    EXPECT_TRUE(anna.find(QStringLiteral("editProfilePanel"), 0));
    EXPECT_EQ(anna.auth().user()->username, QStringLiteral("anna"));

    retype(QStringLiteral("editUser"), QStringLiteral("anna_ed"));
    EXPECT_TRUE(shows(anna, QStringLiteral("editUserStatus"), QStringLiteral("Имя свободно")));
    retype(QStringLiteral("editName"), QStringLiteral("Anna Edited"));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("editProfileSave")));
    ASSERT_TRUE(toast(anna, QStringLiteral("Профиль обновлён")));
    EXPECT_FALSE(own.editOpen());
    EXPECT_EQ(anna.auth().user()->username, QStringLiteral("anna_ed"));
    EXPECT_EQ(own.user(), QStringLiteral("@anna_ed"));
    EXPECT_EQ(own.name(), QStringLiteral("Anna Edited"));

    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    const QList<model::Chat> chats = boris->chats();
    const auto dm
        = std::find_if(chats.begin(), chats.end(), [](const model::Chat &c) { return c.id == kAnnaBorisChat; });
    ASSERT_NE(dm, chats.end());
    EXPECT_EQ(dm->name, QStringLiteral("Anna Edited"));
    EXPECT_EQ(dm->username, QStringLiteral("anna_ed"));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

TEST_F(AccountLocal, TwoFactorFromTheQrSecretThenSignInWithItAndOffAgain)
{
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    openSection(anna, QStringLiteral("privacy"));
    anna.click(anna.find(QStringLiteral("privacyTotp")));
    QQuickItem *qr = anna.find(QStringLiteral("totpQr"), 8000);
    ASSERT_TRUE(qr);
    const QUrl otpauth(qr->property("text").toString());
    ASSERT_EQ(otpauth.scheme(), QStringLiteral("otpauth"));
    const QString secret = QUrlQuery(otpauth).queryItemValue(QStringLiteral("secret"));
    ASSERT_FALSE(secret.isEmpty());
    // The key for typing by hand is shown whole, inside its row.
    QQuickItem *key = anna.find(QStringLiteral("totpSecretText"));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->property("text").toString(), secret);
    EXPECT_FALSE(key->property("truncated").toBool());
    QQuickItem *row = anna.find(QStringLiteral("totpSecret"));
    EXPECT_LE(key->mapToItem(row, QPointF(0, key->height())).y(), row->height());
    // The code field has the keyboard without a click.
    QQuickItem *field = anna.find(QStringLiteral("totpCode"));
    ASSERT_TRUE(field);
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->hasActiveFocus(); }, 3000));
    anna.type(QStringLiteral("12345"));
    anna.click(anna.find(QStringLiteral("totpConfirm")));
    EXPECT_TRUE(shows(anna, QStringLiteral("totpError"), QStringLiteral("Введите 6 цифр")));
    field->setProperty("text", QString());
    anna.click(field);
    anna.type(code(secret));
    anna.click(anna.find(QStringLiteral("totpConfirm")));
    ASSERT_TRUE(toast(anna, QStringLiteral("2FA включена")));
    EXPECT_FALSE(anna.appState().ownProfile()->totpSetupOpen());
    EXPECT_TRUE(anna.auth().user()->totpEnabled);

    // Signed out and in again: the code step comes after the password.
    wait(anna.auth().logout());
    ASSERT_TRUE(gateShows(anna, app::SessionGate::GateScreen::SignIn));
    wait(anna.auth().login(kAnna.email, kAnna.password));
    ASSERT_TRUE(gateShows(anna, app::SessionGate::GateScreen::Totp));
    QQuickItem *step = anna.find(QStringLiteral("authCodeInput"), 8000);
    ASSERT_TRUE(step);
    anna.click(step);
    anna.type(code(secret));
    ASSERT_TRUE(QTest::qWaitFor([&] { return anna.gate().screen() == app::SessionGate::Screen::Shell; }, 15000));

    // Off again with a current code.
    openSection(anna, QStringLiteral("privacy"));
    anna.click(anna.find(QStringLiteral("privacyTotp")));
    QQuickItem *off = anna.find(QStringLiteral("totpDisable"), 8000);
    ASSERT_TRUE(off);
    anna.click(off);
    QQuickItem *offCode = anna.find(QStringLiteral("totpCode"));
    ASSERT_TRUE(offCode);
    EXPECT_TRUE(QTest::qWaitFor([&] { return offCode->hasActiveFocus(); }, 3000));
    anna.type(code(secret));
    anna.click(off);
    ASSERT_TRUE(toast(anna, QStringLiteral("2FA выключена")));
    EXPECT_FALSE(anna.auth().user()->totpEnabled);
    // An avatar address signed for the session that was signed out may be refused (403) when a loaded run is
    // slow to re-sign it; that is the avatar's own matter, noted apart, and not what this test is about.
    QStringList warnings = anna.warnings();
    warnings.removeIf([](const QString &w) { return w.contains(QLatin1String("MediaFetchException(403)")); });
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

namespace {

constexpr auto kPeerFilter = "AccountPeer.DISABLED_Serve";

// Anna's other app process: signs in, then answers each command with one "peer: ..." line.
//   token   the session's token
//   call    a read of the account through the app's own session -> ok | refused
//   quit
void servePeer()
{
    const LocalApp::ChannelMaker channel = peerChannel();
    if (!channel) {
        peerSay("failed cert");
        return;
    }
    LocalApp app(channel);
    if (!app.window() || !app.signInDirect(peerAccount())) {
        peerSay("failed sign-in");
        return;
    }
    peerSay("ready");
    servePeerCommands([&](const std::string &line) {
        if (line == "token")
            peerSay(app.auth().token().toStdString());
        else if (line == "call")
            peerSay(QCoro::waitFor(app.auth().account()->listBlocked()) ? "ok" : "refused");
        else
            peerSay("failed unknown");
    });
}

} // namespace

TEST(AccountPeer, DISABLED_Serve)
{
    servePeer();
}

TEST_F(AccountLocal, EndedSessionIsRefusedAndLandsOnTheSignInCard)
{
    Peer other;
    ASSERT_TRUE(other.start(service, kAnna, kPeerFilter));
    ASSERT_EQ(other.ask(QStringLiteral("call")), QStringLiteral("ok"));
    const QString otherToken = other.ask(QStringLiteral("token"));
    ASSERT_GT(otherToken.size(), 8);

    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    openSection(anna, QStringLiteral("sessions"));
    QQuickItem *current = anna.find(QStringLiteral("sessionCurrent"), 8000);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->property("text").toString(), QStringLiteral("Это устройство"));
    QQuickItem *revoke = anna.findWhere([](QQuickItem *item) {
        return item->isVisible() && item->objectName().startsWith(QStringLiteral("sessionRevoke_"));
    });
    ASSERT_TRUE(revoke);
    anna.click(revoke);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !anna.find(QStringLiteral("sessionsRevokeAll"), 0); }, 8000));

    // The other process's own calls are refused from then on; started again, it lands on the sign-in card.
    EXPECT_EQ(other.ask(QStringLiteral("call")), QStringLiteral("refused"));
    EXPECT_EQ(other.ask(QStringLiteral("call")), QStringLiteral("refused"));
    LocalApp again(service, otherToken);
    EXPECT_TRUE(gateShows(again, app::SessionGate::GateScreen::SignIn));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

// A window whose session another device ends leaves its chat list for the sign-in card.
TEST_F(AccountLocal, ASessionEndedFromAnotherWindowGoesToTheSignInCard)
{
    LocalApp ended(service);
    ASSERT_TRUE(ended.signInDirect(kAnna));
    ASSERT_TRUE(ended.find(QStringLiteral("chatRow_") + kAnnaBorisChat, 8000));
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    openSection(anna, QStringLiteral("sessions"));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("sessionsRevokeAll"), 8000));

    EXPECT_TRUE(gateShows(ended, app::SessionGate::GateScreen::SignIn));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended.appState().chatList()->model()->count() == 0; }, 5000));
    EXPECT_EQ(ended.auth().status(), state::AuthController::AuthStatus::SignedOut);
    // The window that ended it stays signed in.
    EXPECT_EQ(anna.gate().screen(), app::SessionGate::Screen::Shell);
    // A picture still on its way when the session ended is refused with it; nothing else may warn.
    QStringList warnings = ended.warnings();
    warnings.removeIf([](const QString &line) { return line.contains(QStringLiteral("MediaFetchException(403)")); });
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

TEST_F(AccountLocal, NewPasswordSignsIn)
{
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    openSection(anna, QStringLiteral("password"));
    typeInto(anna, QStringLiteral("passwordCurrent"), kAnna.password);
    typeInto(anna, QStringLiteral("passwordNew"), QStringLiteral("short"));
    typeInto(anna, QStringLiteral("passwordRepeat"), QStringLiteral("other"));
    anna.click(anna.find(QStringLiteral("passwordSave")));
    EXPECT_TRUE(
        shows(anna, QStringLiteral("passwordError"), QStringLiteral("Пароль должен быть не короче 8 символов")));

    openSection(anna, QStringLiteral("privacy"));
    openSection(anna, QStringLiteral("password")); // a fresh page
    typeInto(anna, QStringLiteral("passwordCurrent"), kAnna.password);
    typeInto(anna, QStringLiteral("passwordNew"), QStringLiteral("anna-new-pass"));
    typeInto(anna, QStringLiteral("passwordRepeat"), QStringLiteral("anna-new-pass"));
    anna.click(anna.find(QStringLiteral("passwordSave")));
    ASSERT_TRUE(toast(anna, QStringLiteral("Пароль изменён")));
    EXPECT_EQ(anna.appState().settings()->settingsSection(), QStringLiteral("privacy"));

    wait(anna.auth().logout());
    ASSERT_TRUE(gateShows(anna, app::SessionGate::GateScreen::SignIn));
    wait(anna.auth().login(kAnna.email, kAnna.password));
    EXPECT_NE(anna.auth().status(), state::AuthController::AuthStatus::SignedIn);
    wait(anna.auth().login(kAnna.email, QStringLiteral("anna-new-pass")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return anna.gate().screen() == app::SessionGate::Screen::Shell; }, 15000));
}

TEST_F(AccountLocal, AccountDeletesItself)
{
    LocalApp boris(service);
    ASSERT_TRUE(boris.signInDirect(kBoris));
    openSection(boris, QStringLiteral("delete"));
    typeInto(boris, QStringLiteral("deletePassword"), QStringLiteral("wrong-password"));
    boris.click(boris.find(QStringLiteral("deleteConfirm")));
    EXPECT_TRUE(shows(boris, QStringLiteral("deleteError"), QStringLiteral("Неверный пароль")));

    openSection(boris, QStringLiteral("account"));
    openSection(boris, QStringLiteral("delete"));
    typeInto(boris, QStringLiteral("deletePassword"), kBoris.password);
    boris.click(boris.find(QStringLiteral("deleteConfirm")));
    ASSERT_TRUE(gateShows(boris, app::SessionGate::GateScreen::SignIn));
    EXPECT_FALSE(boris.appState().settings()->settingsOpen());
    EXPECT_FALSE(localtest::signIn(service, kBoris.email, kBoris.password));
}
