#pragma once

// The real app against the real local service: the program started as a process with its seeded accounts,
// and main windows wired to it exactly as the runner wires them, each with its own preference file, keyring
// entry and state. Tests drive the windows with key and mouse events.
#include "LocalServiceFixture.h"
#include "state/stores/HistoryMerge.h"
#include "support/TabRound.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class QQuickItem;
class QQuickView;
class QQuickWindow;
class QmlWarnings;

namespace grpc {
class Channel;
} // namespace grpc
namespace app {
class AppStartup;
class ConnectedState;
class SessionGate;
class WindowFacility;
class WindowHost;
} // namespace app
namespace storage {
class AuthTokenStore;
class PrefsStore;
class SecretStore;
} // namespace storage
namespace state {
class AppState;
class AuthController;
} // namespace state

namespace apptest {

struct Account
{
    QString email;
    QString password;
};
// The seeded accounts of `talvik-localservice --seed`. Vera signs in with a TOTP code from kVeraTotpSecret.
inline const Account kAnna{QStringLiteral("anna@zelmor.local"), QStringLiteral("anna-local-1")};
inline const Account kBoris{QStringLiteral("boris@zelmor.local"), QStringLiteral("boris-local-2")};
inline const Account kVera{QStringLiteral("vera@zelmor.local"), QStringLiteral("vera-local-3")};
inline constexpr auto kVeraTotpSecret = "JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP";
// Seeded chats: Anna's direct chats with Boris and Vera, and the group with 10,000 messages.
inline const QString kAnnaBorisChat = QStringLiteral("dm_u1_u2");
inline const QString kAnnaVeraChat = QStringLiteral("dm_u1_u3");
inline const QString kLongHistoryChat = QStringLiteral("g6");
// The seeded channel Anna owns: its posts are an hour apart.
inline const QString kChannelChat = QStringLiteral("c5");
inline constexpr int kChannelPosts = 200;

struct TempFolder
{
    QTemporaryDir tempFolder;
};

// talvik-localservice --seed in a temporary data folder, stopped with the object.
class LocalService : private TempFolder, public localtest::ServiceProcess
{
public:
    LocalService();
    // Starts with the seeded accounts and chats; false when the program did not come up.
    bool startSeeded() { return start({QStringLiteral("--seed")}); }

    // A plain signed-in client (the other side of a conversation), its live stream open.
    std::unique_ptr<localtest::Session> client(const Account &account);
};

// One main window of the app, signed out, wired to `service`.
class LocalApp
{
public:
    explicit LocalApp(LocalService &service, QSize size = QSize(1180, 760));
    // Wired to a service this process did not start (a second app process talking to the test's service).
    using ChannelMaker = std::function<std::shared_ptr<grpc::Channel>()>;
    explicit LocalApp(ChannelMaker channel, QSize size = QSize(1180, 760));
    // Started with `token` as the stored session (the restore at start signs it in).
    LocalApp(LocalService &service, const QString &storedToken);
    // Started with the link of a public chat on its command line (signed out), or with any link `link` as
    // the runner hands it over, and `storedToken` as the stored session when set.
    struct StartLink
    {
        QString slug;
        QString link = {};
        QString storedToken = {};
    };
    LocalApp(LocalService &service, StartLink link);
    ~LocalApp();

    QQuickView *window() const;
    state::AppState &appState() const;
    state::AuthController &auth() const;
    app::SessionGate &gate() const;
    // The window's composition root (its media cache, activity engine...).
    app::ConnectedState &connected() const;
    // The main window's start-up (what the runner hands a later start's link to).
    app::AppStartup &startup() const;
    // The windows of this app's process (its pop-out chat windows among them).
    app::WindowFacility &facility() const;
    // The first item anywhere in the window for which `match` holds, or none.
    QQuickItem *findWhere(const std::function<bool(QQuickItem *)> &match) const;

    // The first item named `objectName` that is visible, waiting up to timeoutMs for it to appear.
    QQuickItem *find(const QString &objectName, int timeoutMs = 5000) const;
    QPoint centreOf(QQuickItem *item) const;
    // Waits until the item stands still, scrolls its centre into the scrolling area holding it, as the user
    // would, then clicks it.
    void click(QQuickItem *item) const;
    // The same for the visible item of that name, found again if a list rebuilds it meanwhile; the window is
    // made the active one first. False if no such item shows up within timeoutMs.
    bool clickNamed(const QString &objectName, int timeoutMs = 5000) const;
    // Typed key by key into whatever has the focus.
    void type(const QString &text) const;

    // Signs in through the session controller (not the card) and waits for the shell with the chat list
    // loaded; false on any failure or time-out.
    bool signInDirect(const Account &account, int timeoutMs = 15000);

    // Clicks the chat's row in the sidebar and waits until the chat is open with its history shown.
    bool openChat(const QString &chatId, int timeoutMs = 10000);

    // The QML warnings of this window's engine so far.
    QStringList warnings() const;

private:
    void start(const ChannelMaker &channel, QSize size, const QString &storedToken, const StartLink &link);

    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

// Whether a message text shown in the window (a bubble's text or caption, as laid out) holds `text`.
bool shownCaption(const LocalApp &app, const QString &text);

// The message's row of the open chat brought to the middle of the list, clear of the composer; its bubble.
QQuickItem *bubbleOf(LocalApp &app, const QString &messageId);

// Sends `paths` from Anna's open chat with Boris through the preview and waits for the message with every file's
// service address; none when it did not come.
state::MessagePtr sendFiles(LocalApp &app, const QStringList &paths);

} // namespace apptest
