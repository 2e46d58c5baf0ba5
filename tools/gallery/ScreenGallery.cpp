// Writes a PNG of each named screen of the main window, dark and light, at the full and the minimum window
// size, into the folder given as the first argument. Run under Xvfb (scripts/screens.sh).
#include "GalleryAccess.h"
#include "GalleryActions.h"
#include "GalleryChats.h"
#include "GalleryLanguage.h"
#include "GalleryMessages.h"
#include "GalleryWait.h"
#include "MediaGallery.h"
#include "StickerGallery.h"
#include "app/AppInfo.h"
#include "app/AppStartup.h"
#include "app/SessionGate.h"
#include "app/ShellLayout.h"
#include "app/StartupGuard.h"
#include "app/windows/WindowFacility.h"
#include "app/windows/WindowHost.h"
#include "features/auth/IconFont.h"
#include "features/auth/SignInSession.h"
#include "features/chat/ChatPanelModel.h"
#include "features/profile/PhotoCrop.h"
#include "features/stickers/StickerPanelModel.h"
#include "state/AppState.h"
#include "state/Detach.h"
#include "state/chatlist/ChatListOrder.h"
#include "state/chatlist/ChatListState.h"
#include "state/chatlist/FolderState.h"
#include "state/chatlist/SearchState.h"
#include "state/composer/ComposerState.h"
#include "state/live/LiveEventHandlers.h"
#include "state/messages/ForwardState.h"
#include "state/navigation/NavigationState.h"
#include "state/settings/PreferencesState.h"
#include "state/stores/HistoryState.h"
#include "state/stores/OverlayState.h"
#include "util/Clock.h"
#include "widgets/ViewEnv.h"

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>

// Each picture comes from a window started from scratch, brought into the state that one table row
// describes, grabbed and saved. main goes through two tables of Screen rows and calls shoot for
// each size and colour that applies. shoot gives the sign-in session a manual clock and a backend
// that agrees at once, starts the window, fills the state in a fixed order and waits between
// steps, because later steps look up items and models that earlier ones bring up. A false result
// from shoot changes the exit code but does not stop the run.
Q_IMPORT_QML_PLUGIN(ZelmorPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_DrawerPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_AuthPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_LegalPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_NewsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ProfilePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ConversationPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_StickersPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ComposerPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_SidebarPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ViewerPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)

namespace {

using gallery::galleryState;
using gallery::seedChats;
using gallery::seedConversation;
using Status = app::SessionGate::Status;

// One picture's recipe: each member switches on a step of shoot, and the defaults switch it off.
// Many rows in main are filled by position, so a member inserted in the middle would shift their
// values to the wrong fields, often without a compile error since bool, int and null convert. Add
// new members at the end. Rows with named members must also list them in the order declared here.
struct Screen
{
    // Serves as the start of the file name and as what the command line's prefix is matched with,
    // so two rows with the same name would overwrite each other's pictures.
    const char *name;
    Status status;
    bool drawer = false;
    // Makes shoot create a QML object whose start-up handler throws, right after the window has
    // started.
    bool error = false;
    bool toast = false;
    // Sign-in card screens: the step to drive the card to (-1: leave it alone).
    int signInStep = -1;
    // Seeded before the conversation, message and call steps, and the rows that use those steps
    // set this as well.
    bool chats = false; // a filled chat list
    // In pixels, written both to the preferences and to the window's layout; chatlist-compact uses
    // 120.
    int sidebarWidth = 0; // 0: as restored
    // UTF-8 text for the chat search; null skips the step.
    const char *search = nullptr;
    bool archive = false;
    bool menu = false;
    // 0 opens the privacy page and any other value from 0 up the terms; -1 opens none. The page is
    // opened after the card has been driven, so the row also needs a signInStep.
    int legalDoc = -1; // a legal page opened from the card's confirmation step
    // News and photo screens over the sign-in card.
    enum class Extra { None, NewsArticle, NewsMenu, NewsScreen, NewsScreenArticle, Cropper, BannerCropper };
    // These views are opened last, after the card has reached its step, and get a longer wait
    // before the picture is taken.
    Extra extra = Extra::None;
    bool conversation = false; // the chat with Boris open, with a reply in the composer
    bool drop = false; // files dragged over the right half of the open chat
    bool messages = false; // an open group chat's message rows
    // Enough without `messages`: shoot fills the rows when any of the three message flags is set,
    // and passes this one on to choose the scroll position.
    bool messagesTop = false; // the same, scrolled to its oldest rows
    bool messagesSelection = false; // the same, with text selected across rows
    // Seeds the conversation by itself, so `conversation` can stay false, as it does in the
    // chat-forward row.
    bool forward = false; // the chat with Boris open, a message of it about to be forwarded there
    // The chat with Boris open and the sticker panel on this tab ("emoji", "stickers", "gifs"), "preview" for
    // the sticker page with a tile held, or "status" for the emoji status picker.
    const char *stickerView = nullptr;
    // Over the open group's rows: a menu, a bar or a card of the message actions (see GalleryActions.h).
    const char *actions = nullptr;
    bool messagesSpecial = false; // the group's calls, event pills, card, photo box, GIF and sticker tiles
    // Calls over the chat with Boris: "ring" his ringing call's banner, "strip" the strip of a running call
    // whose window is minimised.
    const char *call = nullptr;
    // The media screens of gallery::showMedia ("preview", "attach", "poll", "albums:N,..", "files", "polls").
    const char *mediaView = nullptr;
};

using Step = auth::AuthSignInState::Step;

// Accepts every call of the sign-in card at once, so the gallery can walk it to any step.
class GalleryBackend : public auth::SignInBackend
{
public:
    // These fixed answers describe a fresh attempt: nothing running, no error, an address without
    // an account. The card therefore gets no reason from here to stop on its way to the wanted
    // step.
    bool busy() const override { return false; }
    QString error() const override { return {}; }
    bool accountExists() const override { return false; }
    bool tagProblem() const override { return false; }
    bool resetCodeSpent() const override { return false; }
    void clearError() override { }
    void setError(const QString &) override { }
    void showToast(const QString &) override { }
    // A QCoro task starts running when it is called, so a body of just co_return is finished
    // before the caller awaits it. The card can go on at once, without a turn of the event loop,
    // which is what lets driveCard call one step straight after another.
    QCoro::Task<void> login(QString, QString) override { co_return; }
    QCoro::Task<void> registerAccount(QString, QString, QString, QByteArray, QString, QString) override { co_return; }
    QCoro::Task<bool> requestPasswordReset(QString) override { co_return true; }
    QCoro::Task<bool> resendPasswordResetCode() override { co_return true; }
    QCoro::Task<void> confirmPasswordReset(QString, QString) override { co_return; }
    void cancelPasswordReset() override { }
    // A constant, so that the QR picture has the same content in every run and two galleries can
    // be compared.
    QString qrToken() const override { return QStringLiteral("zelmor-qr-gallery-token"); }
    QString qrStatus() const override { return QStringLiteral("PENDING"); }
    // The challenge screens: a registration's e-mail with the test code a development build shows.
    QString challengeEmail() const override { return QStringLiteral("alisa@mail.ru"); }
    QString testCode() const override { return QStringLiteral("482913"); }
};

// Walks the card to `target` through the same setters and calls that its buttons and fields would
// use, filling in what each step needs before it moves on. ConfirmPassword, for example, goes from
// e-mail to registration, sets the name, calls next, sets a password and calls next again. Email
// needs no branch of its own: it is where the card stands once the address is set.
void driveCard(auth::AuthSignInState *card, util::ManualClock &clock, Step target)
{
    // Must come before the clock is moved. The card's time stands still until then, so it stays on
    // its loading step however long shoot waits.
    if (target == Step::Loading)
        return; // the card's first 1200 ms
    // Jumps over the loading step in one go instead of waiting for it; the calls below expect the
    // card to be past it.
    clock.advance(auth::AuthSignInState::kLoadingMs);
    card->setEmail(QStringLiteral("alisa@mail.ru"));
    if (target == Step::Qr)
        card->showQr();
    // ConfirmPassword shares the start of the Profile path, since the name has to be filled in
    // before next is called.
    if (target == Step::Profile || target == Step::ConfirmPassword) {
        card->startRegisterFromEmail();
        card->setName(QStringLiteral("Алиса"));
        if (target == Step::ConfirmPassword) {
            card->next();
            card->setPassword(QStringLiteral("password1"));
            card->next();
        }
    }
    // The reset steps lie behind the password step: next leads there from the e-mail, and the
    // reset is started from it.
    if (target == Step::Password || target == Step::ResetCode || target == Step::ResetPassword
        || target == Step::ResetConfirm) {
        card->next();
        if (target != Step::Password) {
            card->startPasswordReset();
            // Three of the six digits, so ResetCode is pictured with its boxes partly filled. The
            // two later steps replace this with a full code.
            card->setResetCode(QStringLiteral("123"));
        }
        if (target == Step::ResetPassword) {
            card->setResetCode(QStringLiteral("123456"));
            // Time does not move, but work that is due now gets its turn, so the full code is
            // dealt with before the password is set.
            clock.advance(0);
            // Four characters only, and next is not called, so the card stays on this step with a
            // short password in the field. ResetConfirm below uses a longer one and moves on.
            card->setPassword(QStringLiteral("pass"));
        }
        if (target == Step::ResetConfirm) {
            card->setResetCode(QStringLiteral("123456"));
            clock.advance(0);
            card->setPassword(QStringLiteral("password1"));
            card->next();
        }
    }
    clock.advance(0);
}

// Depth first, and the first match wins, so a second item of the same name is not reached. It
// follows childItems, the visual tree, because items made by a view's delegates are found there
// but need not be QObject children of the view. Returns null when nothing matches or the root is
// null, which click and rowOf both accept.
QQuickItem *itemNamed(QQuickItem *root, const QString &name)
{
    if (!root || root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = itemNamed(child, name))
            return found;
    return nullptr;
}

// A press and release of a mouse button at the centre of an item (offset by `shift`).
void click(QQuickWindow *window, QQuickItem *item, Qt::MouseButton button = Qt::LeftButton, QPointF shift = {})
{
    // A lookup that found nothing ends here: no event is sent and the picture is taken without the
    // click.
    if (!item)
        return;
    // The events go to the window and not to the item, so the position must be in scene
    // coordinates. The window then picks the item under that point, as with a real mouse, so
    // whatever covers the item gets the click. For an item of 200x40 at (10, 50), the centre is
    // (110, 70).
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)) + shift;
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // `button` is the one that changed and is the same in both events, while the next argument
        // holds the buttons still down: the pressed one during the press, none at the release. The
        // event can live on the stack because sendEvent delivers it before returning.
        QMouseEvent event(type, at, at, window->mapToGlobal(at), button,
            type == QEvent::MouseButtonPress ? button : Qt::NoButton, {});
        QCoreApplication::sendEvent(window, &event);
    }
}

// itemAtIndex belongs to ListView's QML interface, so it is called by name. The view creates items
// only for rows in or near its visible part, and gives null for others. Null also comes back when
// the list is null or the call cannot be made, because `found` starts as null.
QQuickItem *rowOf(QQuickItem *list, int row)
{
    QQuickItem *found = nullptr;
    if (list)
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, found), Q_ARG(int, row));
    return found;
}

// A photo to crop: a soft gradient with a few shapes.
QByteArray galleryPhoto()
{
    // QImage leaves its pixels uninitialised; the gradient fill over the whole rectangle below
    // gives every one of them a value. The picture is 3:2, so neither the square nor the 3:1 crop
    // fits it exactly.
    QImage image(900, 600, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 900, 600);
    g.setColorAt(0, QColor(0x5C, 0x8C, 0xFF));
    g.setColorAt(1, QColor(0xE8, 0x65, 0x7A));
    p.fillRect(image.rect(), g);
    p.setBrush(QColor(255, 255, 255, 180));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(450, 260), 140, 140);
    p.setBrush(QColor(20, 14, 34, 200));
    p.drawRect(300, 430, 300, 80);
    // Painting has to end before the image is encoded, and the painter must not outlive its use of
    // the image.
    p.end();
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// Takes one picture and returns true only if the file was saved and the accessibility check
// passed. The clock and the backend are handed to the session as pointers and `startup` is
// captured by reference, so they are declared before `facility`: locals are destroyed in reverse
// order, and the facility goes first.
bool shoot(const Screen &screen, bool dark, QSize size, const QString &folder)
{
    app::AppStartup startup(&galleryState);
    util::ManualClock clock;
    GalleryBackend backend;
    startup.setWiring([&screen, &clock, &backend](state::AppState &, app::SessionGate &gate) {
        // The card screens and both challenge screens run on the manual clock and the agreeing
        // backend. Other rows, such as the ban screen, leave the session as it is.
        if (screen.signInStep >= 0 || screen.status == Status::AwaitingEmail || screen.status == Status::AwaitingTotp) {
            auto *session = auth::SignInSession::of(qobject_cast<QQmlEngine *>(gate.parent()));
            session->setClock(&clock);
            session->setBackend(&backend);
        }
        // Set last, so that a screen shown in answer to the status already finds its clock and
        // backend in place.
        gate.setStatus(screen.status);
    });
    // Called once before the window starts, and again below with the application state once that
    // is there to be passed on.
    gallery::useEnglish();
    app::WindowFacility facility;
    // Has to be set before startMain, which needs the entry to build the main window. The JSON
    // argument is not used for the main window here.
    facility.setMainEntry([&startup](app::WindowHost &host, const QJsonObject &) { return startup.runMain(host); });
    app::WindowHost *host = facility.startMain();
    QQuickView *view = host->view();
    if (startup.appState())
        gallery::useEnglish(startup.appState());
    if (screen.error) {
        // A view that fails before anything is drawn.
        QQmlComponent broken(host->engine());
        // Nothing in this document defines `gallery`, so the handler throws while create runs. The
        // URL passed along makes the error name that file as its source, as if a real view had
        // failed.
        broken.setData("import QtQuick\nItem { Component.onCompleted: gallery.missingView() }",
            QUrl(QStringLiteral("qrc:/Zelmor/qml/ChatList.qml")));
        delete broken.create();
    }
    auto *env = widgets::ViewEnv::of(host->engine());
    // With reduced motion a fixed wait is less likely to catch an animation half way. It is set
    // before the state is filled, so that the changes below already follow it.
    env->setReduceMotion(true);
    env->setDark(dark);
    view->resize(size);
    if (screen.drawer)
        startup.appState()->nav()->openDrawer();
    if (screen.chats)
        seedChats(*startup.appState());
    if (screen.sidebarWidth > 0) {
        // Both places are written: the preference holds the value, and the layout of the running
        // window has to be told separately.
        startup.appState()->preferences()->setSidebarWidth(screen.sidebarWidth);
        app::ShellLayout::of(host->engine())->setSidebarWidth(screen.sidebarWidth);
    }
    if (screen.search) {
        // Sets the search itself, which fills the results. The input field is given the same text
        // afterwards, since it is a separate item found by name; if it is not found, the results
        // are pictured without it.
        startup.appState()->search()->setChatSearch(QString::fromUtf8(screen.search));
        // The field shows what was typed.
        settle(100);
        if (QQuickItem *field = itemNamed(view->contentItem(), QStringLiteral("searchInput")))
            field->setProperty("text", QString::fromUtf8(screen.search));
    }
    if (screen.archive)
        startup.appState()->folders()->toggleArchivedView();
    if (screen.menu)
        startup.appState()->overlays()->openChatCtx(QStringLiteral("g_team"), 180, 260);
    // Both rows start from the same seeded chat; the forward step then changes its composer.
    if (screen.conversation || screen.forward)
        seedConversation(*startup.appState());
    if (screen.forward) {
        state::AppState &app = *startup.appState();
        // The seeded conversation leaves a reply in the composer. Reply and draft are cleared
        // first, so that the composer shows the forwarded message alone.
        app.composer()->setReplyTo(std::nullopt);
        app.composer()->setDraft(QString());
        // The source chat and message are chosen first, then the target. Both are the same chat
        // here, so the pending forward appears in the chat that is already open.
        app.forward()->forwardByIds(QStringLiteral("dm_1001_1002"), {QStringLiteral("g5")});
        app.forward()->forwardPick(QStringLiteral("dm_1001_1002"));
    }
    // Three kinds of value end up here: "status" opens the status picker, four names open a dialog
    // through showStickerDialog, and anything else is taken as a tab of the sticker panel. A
    // mistyped value therefore lands in the last branch and is passed to setTab.
    if (screen.stickerView) {
        state::AppState &app = *startup.appState();
        const QString tab = QString::fromLatin1(screen.stickerView);
        if (tab == QLatin1String("status")) {
            app.stickers()->setEmojiStatus(QStringLiteral("🚀"));
            app.stickers()->openEmojiStatusPicker();
        } else if (tab == QLatin1String("manager") || tab == QLatin1String("create") || tab == QLatin1String("sheet")
            || tab == QLatin1String("emojiCreate")) {
            gallery::showStickerDialog(app, tab);
        } else {
            const bool preview = tab == QLatin1String("preview");
            app.stickers()->pushRecentEmoji(QStringLiteral("🔥"));
            app.stickers()->pushRecentEmoji(QStringLiteral("😀"));
            if (tab == QLatin1String("stickers") || preview)
                gallery::seedStickers(app);
            // The panel is opened only after the recent emoji and stickers are in place, and its
            // model is looked for after a wait, because it is found in the running window's object
            // tree. If it is missing, the tab is not changed.
            app.stickers()->setStickerPanelOpen(true);
            settle(300);
            // "preview" is no tab of its own: it selects the stickers tab, and after another wait
            // the first tile is held down.
            if (auto *panel = view->rootObject()->findChild<stickers::StickerPanelModel *>())
                panel->setTab(preview ? QStringLiteral("stickers") : tab);
            if (preview) {
                settle(300);
                gallery::holdFirstSticker(*view);
            }
        }
    }
    if (screen.mediaView)
        gallery::showMedia(*startup.appState(), QString::fromLatin1(screen.mediaView));
    if (screen.drop) {
        settle(300);
        if (auto *panel = view->rootObject()->findChild<chat::ChatPanelModel *>()) {
            panel->dragEntered();
            // Three quarters of the width lies in the middle of the right half: 600 in a panel 800
            // wide. The drag has to enter before it can move.
            panel->dragMoved(panel->panelWidth() * 0.75);
        }
    }
    // The selection is not made here but after the next wait, when the rows have been laid out.
    if (screen.messages || screen.messagesTop || screen.messagesSelection)
        gallery::showMessages(*startup.appState(), *view, folder, screen.messagesTop);
    if (screen.messagesSpecial)
        gallery::showSpecialMessages(*startup.appState());
    if (screen.actions) {
        // The actions work on rows that showMessages has just filled, so these get time to appear
        // first.
        settle(300);
        gallery::showActions(*startup.appState(), *view, QString::fromLatin1(screen.actions));
    }
    if (screen.call) {
        state::CallSignals *calls = startup.appState()->calls();
        const QString boris = QStringLiteral("dm_1001_1002");
        // Only "ring" is compared; any other value that is not null gives the running call.
        if (qstrcmp(screen.call, "ring") == 0) {
            calls->onRemoteRing(boris, QStringLiteral("ring"), QStringLiteral("video"), QString(), QString());
        } else {
            model::CallState call;
            call.chatId = boris;
            call.phase = QStringLiteral("active");
            call.participants = {model::Participant{QStringLiteral("u1002"), QStringLiteral("Борис"), true, true}};
            // The call has to exist before its window can be minimised to the strip.
            calls->setCall(call);
            calls->minimizeCallOverlay();
        }
    }
    // Raised after the other content, but the toast still has to last through the two waits below
    // to be in the picture.
    if (screen.toast)
        startup.appState()->showToast(QStringLiteral("Ссылка скопирована"));
    settle(300);
    if (screen.messagesSelection)
        gallery::selectAcrossRows(*view);
    // The wait above does not move the card, which follows the manual clock, so it is still
    // loading here and driveCard starts from a known point. The cast turns the row's int back into
    // the step that main stored.
    if (screen.signInStep >= 0)
        driveCard(auth::SignInSession::of(host->engine())->card(), clock, Step(screen.signInStep));
    // Comes after driveCard because the link is opened from the step the card has reached.
    if (screen.legalDoc >= 0)
        auth::SignInSession::of(host->engine())
            ->card()
            ->openLegalLink(screen.legalDoc == 0 ? QStringLiteral("privacy") : QStringLiteral("terms"));
    clock.advance(0); // the challenge screens focus their code boxes
    settle(600);
    using Extra = Screen::Extra;
    // Items are looked up in the cases below, not before, since a list such as newsScreenList is
    // there only once its screen has been opened.
    QQuickItem *top = view->contentItem();
    switch (screen.extra) {
    case Extra::None:
        break;
    case Extra::NewsArticle:
        click(view, rowOf(itemNamed(top, QStringLiteral("newsList")), 0));
        break;
    case Extra::NewsMenu:
        // The shift moves the click 60 right and 10 down from the row's centre, and the menu is
        // asked for at that point.
        click(view, rowOf(itemNamed(top, QStringLiteral("newsList")), 0), Qt::RightButton, QPointF(60, 10));
        break;
    case Extra::NewsScreen:
    case Extra::NewsScreenArticle:
        startup.appState()->overlays()->openNews();
        // The news screen needs time to create its list before a row of it can be clicked.
        settle(300);
        if (screen.extra == Extra::NewsScreenArticle)
            click(view, rowOf(itemNamed(top, QStringLiteral("newsScreenList")), 0));
        break;
    case Extra::Cropper:
    case Extra::BannerCropper:
        // The cropper's task ends when the user is done with it, which does not happen here, so it
        // is detached and shoot goes on to picture it while open. The lambda captures nothing and
        // takes its values as parameters: those are kept with the coroutine, whereas captures
        // would be gone with the temporary lambda. The avatar is cropped at 1:1, the banner at
        // 3:1.
        state::detach(
            [](QQmlEngine *engine, bool avatar) -> QCoro::Task<void> {
                co_await profile::showPhotoCrop(engine, galleryPhoto(), avatar, avatar ? 1.0 : 3.0);
            }(host->engine(), screen.extra == Extra::Cropper),
            QStringLiteral("Gallery"));
        break;
    }
    if (screen.extra != Extra::None)
        settle(900);
    // Grabbed once every wait is over. The texts are recorded from the same window right after, so
    // they belong to what the picture shows.
    const QImage image = view->grabWindow();
    gallery::recordTexts(view, QString::fromLatin1(screen.name));
    // The chat screen in dark at 1180x760 becomes FOLDER/chat-dark-1180x760.png. Colour and size
    // are part of the name, so the variants of a screen do not overwrite each other.
    const QString file
        = QStringLiteral("%1/%2-%3-%4x%5.png")
              .arg(folder, QString::fromLatin1(screen.name), dark ? QStringLiteral("dark") : QStringLiteral("light"))
              .arg(size.width())
              .arg(size.height());
    const bool saved = image.save(file);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(file));
    // accessHolds stands first so that the check runs even when the file could not be written. It
    // gets the name without folder and suffix, such as chat-dark-1180x760.
    return gallery::accessHolds(view, QFileInfo(file).completeBaseName()) && saved;
}

} // namespace

int main(int argc, char *argv[])
{
    qSetMessagePattern(QStringLiteral("%{message}"));
    QGuiApplication application(argc, argv);
    // Fonts can be loaded only once the QGuiApplication exists, and they must be there before the
    // first window is laid out.
    auth::loadIconFont();
    app::applyAppFont();
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/zelmor-screens");
    QDir().mkpath(folder);
    const Screen screens[] = {
        {"splash", Status::Unknown},
        {"signin-loading", Status::SignedOut, false, false, false, int(Step::Loading)},
        {"signin-email", Status::SignedOut, false, false, false, int(Step::Email)},
        {"signin-qr", Status::SignedOut, false, false, false, int(Step::Qr)},
        {"signin-profile", Status::SignedOut, false, false, false, int(Step::Profile)},
        {"signin-password", Status::SignedOut, false, false, false, int(Step::Password)},
        {"signin-confirm", Status::SignedOut, false, false, false, int(Step::ConfirmPassword)},
        {"signin-reset-code", Status::SignedOut, false, false, false, int(Step::ResetCode)},
        {"signin-reset-password", Status::SignedOut, false, false, false, int(Step::ResetPassword)},
        {"signin-reset-confirm", Status::SignedOut, false, false, false, int(Step::ResetConfirm)},
        {"challenge-email", Status::AwaitingEmail},
        {"challenge-totp", Status::AwaitingTotp},
        {"legal-privacy", Status::SignedOut, false, false, false, int(Step::ConfirmPassword), false, 0, nullptr, false,
            false, 0},
        {"legal-terms", Status::SignedOut, false, false, false, int(Step::ConfirmPassword), false, 0, nullptr, false,
            false, 1},
        {"ban", Status::PermanentlyBanned},
        {"startup-error", Status::Unknown, false, true},
        {"shell", Status::SignedIn},
        {"shell-toast", Status::SignedIn, false, false, true},
        {"drawer", Status::SignedIn, true},
        {"chatlist", Status::SignedIn, false, false, false, -1, true},
        {"chatlist-compact", Status::SignedIn, false, false, false, -1, true, 120},
        {"chatlist-search", Status::SignedIn, false, false, false, -1, true, 0, "Вер"},
        {"chatlist-archive", Status::SignedIn, false, false, false, -1, true, 0, nullptr, true},
        {"chatlist-menu", Status::SignedIn, false, false, false, -1, true, 0, nullptr, false, true},
        {"chat", Status::SignedIn, false, false, false, -1, true, 0, nullptr, false, false, -1, Screen::Extra::None,
            true},
        {"chat-drop", Status::SignedIn, false, false, false, -1, true, 0, nullptr, false, false, -1,
            Screen::Extra::None, true, true},
        {"messages", Status::SignedIn, false, false, false, -1, true, 0, nullptr, false, false, -1, Screen::Extra::None,
            false, false, true},
        {"messages-special", Status::SignedIn, false, false, false, -1, true, 0, nullptr, false, false, -1,
            Screen::Extra::None, false, false, false, false, false, false, nullptr, nullptr, true},
        {.name = "call-ring", .status = Status::SignedIn, .chats = true, .conversation = true, .call = "ring"},
        {.name = "call-strip", .status = Status::SignedIn, .chats = true, .conversation = true, .call = "strip"},
        {"messages-top", Status::SignedIn, false, false, false, -1, true, 0, nullptr, false, false, -1,
            Screen::Extra::None, false, false, false, true},
        {"messages-selection", Status::SignedIn, false, false, false, -1, true, 0, nullptr, false, false, -1,
            Screen::Extra::None, false, false, false, false, true},
        {"chat-forward", Status::SignedIn, false, false, false, -1, true, 0, nullptr, false, false, -1,
            Screen::Extra::None, false, false, false, false, false, true},
        {.name = "sticker-panel-emoji",
            .status = Status::SignedIn,
            .chats = true,
            .conversation = true,
            .stickerView = "emoji"},
        {.name = "sticker-panel-stickers",
            .status = Status::SignedIn,
            .chats = true,
            .conversation = true,
            .stickerView = "stickers"},
        {.name = "sticker-panel-preview",
            .status = Status::SignedIn,
            .chats = true,
            .conversation = true,
            .stickerView = "preview"},
        {.name = "sticker-panel-gifs",
            .status = Status::SignedIn,
            .chats = true,
            .conversation = true,
            .stickerView = "gifs"},
        {.name = "emoji-status-picker",
            .status = Status::SignedIn,
            .chats = true,
            .conversation = true,
            .stickerView = "status"},
        {.name = "sticker-manager",
            .status = Status::SignedIn,
            .chats = true,
            .conversation = true,
            .stickerView = "manager"},
        {.name = "sticker-new-pack",
            .status = Status::SignedIn,
            .chats = true,
            .conversation = true,
            .stickerView = "create"},
        {.name = "sticker-pack-sheet",
            .status = Status::SignedIn,
            .chats = true,
            .conversation = true,
            .stickerView = "sheet"},
        {.name = "custom-emoji-create",
            .status = Status::SignedIn,
            .chats = true,
            .conversation = true,
            .stickerView = "emojiCreate"},
        // The message actions over the open group.
        {.name = "actions-msg-menu",
            .status = Status::SignedIn,
            .chats = true,
            .messages = true,
            .actions = "msg-menu"},
        {.name = "actions-msg-menu-tl",
            .status = Status::SignedIn,
            .chats = true,
            .messages = true,
            .actions = "msg-menu-tl"},
        {.name = "actions-msg-menu-tr",
            .status = Status::SignedIn,
            .chats = true,
            .messages = true,
            .actions = "msg-menu-tr"},
        {.name = "actions-msg-menu-bl",
            .status = Status::SignedIn,
            .chats = true,
            .messages = true,
            .actions = "msg-menu-bl"},
        {.name = "actions-msg-menu-br",
            .status = Status::SignedIn,
            .chats = true,
            .messages = true,
            .actions = "msg-menu-br"},
        {.name = "actions-chat-menu",
            .status = Status::SignedIn,
            .chats = true,
            .messages = true,
            .actions = "chat-menu"},
        {.name = "actions-chat-menu-tl",
            .status = Status::SignedIn,
            .chats = true,
            .messages = true,
            .actions = "chat-menu-tl"},
        {.name = "actions-chat-menu-br",
            .status = Status::SignedIn,
            .chats = true,
            .messages = true,
            .actions = "chat-menu-br"},
        {.name = "actions-chat-menu-folders",
            .status = Status::SignedIn,
            .chats = true,
            .messages = true,
            .actions = "chat-menu-folders"},
        {.name = "actions-forward-picker",
            .status = Status::SignedIn,
            .chats = true,
            .messages = true,
            .actions = "forward-picker"},
        {.name = "actions-forward-options",
            .status = Status::SignedIn,
            .chats = true,
            .messages = true,
            .actions = "forward-options"},
        {.name = "actions-selection-bar",
            .status = Status::SignedIn,
            .chats = true,
            .messages = true,
            .actions = "selection-bar"},
        {.name = "actions-pinned-bar",
            .status = Status::SignedIn,
            .chats = true,
            .messages = true,
            .actions = "pinned-bar"},
        {.name = "actions-calendar",
            .status = Status::SignedIn,
            .chats = true,
            .messages = true,
            .actions = "calendar"},
        {.name = "actions-inchat-search",
            .status = Status::SignedIn,
            .chats = true,
            .messages = true,
            .actions = "inchat-search"},
        {.name = "media-preview", .status = Status::SignedIn, .chats = true, .mediaView = "preview"},
        {.name = "media-attach-menu", .status = Status::SignedIn, .chats = true, .mediaView = "attach"},
        {.name = "media-new-poll", .status = Status::SignedIn, .chats = true, .mediaView = "poll"},
        {.name = "media-albums-1-4", .status = Status::SignedIn, .chats = true, .mediaView = "albums:1,2,3,4"},
        {.name = "media-albums-5-7", .status = Status::SignedIn, .chats = true, .mediaView = "albums:5,6,7"},
        {.name = "media-albums-8-9", .status = Status::SignedIn, .chats = true, .mediaView = "albums:8,9"},
        {.name = "media-albums-10", .status = Status::SignedIn, .chats = true, .mediaView = "albums:10"},
        {.name = "media-albums-13", .status = Status::SignedIn, .chats = true, .mediaView = "albums:13"},
        {.name = "media-files", .status = Status::SignedIn, .chats = true, .mediaView = "files"},
        {.name = "media-polls", .status = Status::SignedIn, .chats = true, .mediaView = "polls"},
    };
    // The loops below put shoot to the left of `&& ok`. The other way round, the first failure
    // would short-circuit and skip every later picture.
    bool ok = true;
    // The signed-out screens have fixed colours: no light variant.
    const auto fixedColours
        = [](const Screen &screen) { return screen.status != Status::SignedIn && screen.status != Status::Unknown; };
    // A second argument (or "--only PREFIX") shoots only the screens whose names start with it.
    const QString only = argc > 3 && QByteArray(argv[2]) == "--only" ? QString::fromLocal8Bit(argv[3])
        : argc > 2                                                   ? QString::fromLocal8Bit(argv[2])
                                                                     : QString();
    // The sign-in screens' news and photo views have fixed colours: dark only. The wide news panel needs 960 px.
    using Extra = Screen::Extra;
    // The rows hold the step as an int, because -1 has to mean that there is none; brace
    // initialisation needs the conversion written out.
    const int profileStep = int(Step::Profile);
    const int emailStep = int(Step::Email);
    const Screen signInExtras[] = {
        {"news-panel", Status::SignedOut, false, false, false, emailStep},
        {"news-article", Status::SignedOut, false, false, false, emailStep, false, 0, nullptr, false, false, -1,
            Extra::NewsArticle},
        {"news-menu", Status::SignedOut, false, false, false, emailStep, false, 0, nullptr, false, false, -1,
            Extra::NewsMenu},
        {"news-screen", Status::SignedOut, false, false, false, emailStep, false, 0, nullptr, false, false, -1,
            Extra::NewsScreen},
        {"news-screen-article", Status::SignedOut, false, false, false, emailStep, false, 0, nullptr, false, false, -1,
            Extra::NewsScreenArticle},
        {"photo-crop-avatar", Status::SignedOut, false, false, false, profileStep, false, 0, nullptr, false, false, -1,
            Extra::Cropper},
        {"photo-crop-banner", Status::SignedOut, false, false, false, profileStep, false, 0, nullptr, false, false, -1,
            Extra::BannerCropper},
    };
    // An English run takes one picture of each screen: dark and 1180 wide.
    const bool once = gallery::englishRun();
    // 960 and 940 lie on either side of the width the wide news panel needs, so both of its
    // layouts are pictured. An empty prefix matches every name, and a prefix can match several:
    // "news-screen" also takes news-screen-article.
    for (const Screen &screen : signInExtras)
        if (QString::fromLatin1(screen.name).startsWith(only))
            for (const QSize size : {QSize(1180, 760), QSize(960, 620), QSize(940, 620)})
                if (!once || size.width() == 1180)
                    ok = shoot(screen, true, size, folder) && ok;
    // A signed-in screen gives four pictures, two colours at two sizes; one with fixed colours,
    // such as the ban screen, gives two. The splash and the start-up error have the Unknown status
    // and count as having both colours. A dark-only check leaves two for each screen, an English
    // run one.
    for (const Screen &screen : screens)
        for (const bool dark : {true, false})
            for (const QSize size : {QSize(1180, 760), QSize(940, 620)}) {
                // Names and roles are the same in both colours: the check walks the dark screens only, unless asked.
                if ((!dark && (fixedColours(screen) || gallery::checkingDarkOnly()))
                    || !QString::fromLatin1(screen.name).startsWith(only))
                    continue;
                if (once && (!dark || size.width() != 1180))
                    continue;
                ok = shoot(screen, dark, size, folder) && ok;
            }
    // 1 means that at least one picture was not saved or did not pass its check; the others have
    // been written all the same.
    return ok ? 0 : 1;
}
