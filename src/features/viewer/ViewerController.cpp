/*
 * Drives the media viewer: paging, zoom, the timed hiding of the controls, full screen, the
 * context menu, closing, and saving, copying, forwarding or deleting what is shown. Keys, swipes
 * and the wheel are first turned into an action by helper functions and then carried out by the
 * methods here. Closing takes two steps: requestClose starts a timer, and closeFinished closes the
 * viewer state. Saving and image copying get their data from the coroutine bytesOf, so they check
 * after the wait that the controller and the app still exist.
 */
#include "features/viewer/ViewerController.h"

#include "l10n/L10n.h"
#include "state/AppState.h"
#include "state/Detach.h"
#include "state/media/ViewerState.h"
#include "storage/AtomicFile.h"
#include "util/ImageMetadata.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QUrl>

#include <qcoro/qcorosignal.h>

namespace viewer {

namespace {

// An absent text and an empty one both count as missing.
bool filled(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

ViewerController::ViewerController(QObject *parent)
    : QObject(parent)
{
    m_chromeTimer.setSingleShot(true);
    m_chromeTimer.setInterval(kChromeHideMs);
    connect(&m_chromeTimer, &QTimer::timeout, this, [this] {
        // Tested again on firing, because setVideoRegistered can change the answer without
        // stopping this timer.
        if (chromeMayHide(m_videoRegistered, m_videoPlaying, menuOpen()) && !m_chromeHidden) {
            m_chromeHidden = true;
            emit chromeChanged();
        }
    });
    m_closeTimer.setSingleShot(true);
    m_closeTimer.setInterval(kCloseTimerMs);
    connect(&m_closeTimer, &QTimer::timeout, this, &ViewerController::closeFinished);
    m_zoomTick.setInterval(16);
    connect(&m_zoomTick, &QTimer::timeout, this, [this] {
        // Progress comes from the clock, not from a count of ticks, so late ticks do not lengthen
        // the animation, and the cap at 1 ends it on the target.
        const double t = std::min(1.0, double(QDateTime::currentMSecsSinceEpoch() - m_zoomStartMs) / kZoomMs);
        setZoom(lerpTransform(m_zoomFrom, m_zoomTo, easeOutCubic(t)));
        if (t >= 1.0) {
            m_zoomTick.stop();
            m_zoomRunning = false;
        }
    });
}

// Gives the window back in its normal state when the viewer goes away while full screen.
ViewerController::~ViewerController()
{
    if (m_fullScreen && m_window)
        m_window->showNormal();
}

// Takes the opening state from the viewer: count, page, the index it opened on, the rectangle it
// opened from and the file's size, which the hero methods use later. A null app returns early and
// leaves these values as they were.
void ViewerController::setAppState(state::AppState *app)
{
    if (m_app == app)
        return;
    m_app = app;
    emit appStateChanged();
    if (!m_app)
        return;
    state::ViewerState *v = m_app->viewer();
    m_count = v->count();
    m_page = startPage(v->clampedIndex(), m_count);
    m_openIndex = v->clampedIndex();
    if (v->hasFrom())
        m_origin = v->fromRect();
    if (const auto item = v->current()) {
        m_fileW = double(item->file().w);
        m_fileH = double(item->file().h);
    }
    connect(v, &state::ViewerState::viewerChanged, this, &ViewerController::sync);
    // Bindings that ran on the first signal read the values from before the fields were filled;
    // this one lets them read again.
    emit appStateChanged();
    emit pageChanged();
    emit chromeChanged();
}

void ViewerController::setHeroPicture(bool loaded)
{
    if (m_heroPicture == loaded)
        return;
    m_heroPicture = loaded;
    emit chromeChanged();
}

bool ViewerController::heroActive() const
{
    const int index = m_app ? m_app->viewer()->clampedIndex() : -1;
    // Gets both the current index and the one the viewer opened on, so a viewer that has been
    // paged away can be told from one still on its first item.
    return heroFlies(m_opened, m_closing, m_origin.has_value(), index, m_openIndex, m_fileW, m_fileH, m_heroPicture);
}

void ViewerController::openFinished()
{
    if (m_opened)
        return;
    m_opened = true;
    emit chromeChanged();
}

// Gives the picture's rectangle and corner radius at progress t. An empty map means there is
// nothing to fly: no opening rectangle is known, or the target has no area.
QVariantMap ViewerController::heroFrame(double t, double windowWidth, double windowHeight) const
{
    const QRectF target = heroTarget(m_fileW, m_fileH, QSizeF(windowWidth, windowHeight));
    if (!m_origin || target.isEmpty())
        return {};
    // The qualifier is needed: inside this method the plain name finds the member and hides the
    // free function.
    const HeroFrame frame = viewer::heroFrame(*m_origin, target, t);
    return {{QStringLiteral("x"), frame.rect.x()}, {QStringLiteral("y"), frame.rect.y()},
        {QStringLiteral("width"), frame.rect.width()}, {QStringLiteral("height"), frame.rect.height()},
        {QStringLiteral("radius"), frame.radius}};
}

// Carries the gesture out and also returns the chosen action as an int. Once closing has begun the
// answer is Stay, so a late swipe changes nothing.
int ViewerController::swipe(double dx, double dy, double vx, double vy, double windowWidth, double windowHeight)
{
    if (m_closing)
        return int(SwipeAction::Stay);
    const SwipeAction action
        = swipeAction(QPointF(dx, dy), QPointF(vx, vy), QSizeF(windowWidth, windowHeight), m_count, m_zoomed);
    switch (action) {
    case SwipeAction::Next:
        go(1);
        break;
    case SwipeAction::Previous:
        go(-1);
        break;
    case SwipeAction::Close:
        requestClose();
        break;
    case SwipeAction::Stay:
        break;
    }
    return int(action);
}

void ViewerController::setWindow(QQuickWindow *window)
{
    m_window = window;
}

// Acts only when the count differs from the cached one; a viewer change with the same count leaves
// the page alone.
void ViewerController::sync()
{
    if (!m_app)
        return;
    state::ViewerState *v = m_app->viewer();
    if (!v->isOpen() || v->count() == m_count)
        return;
    // The list grew or shrank (older pages): the same file stays on screen.
    m_count = v->count();
    m_page = startPage(v->clampedIndex(), m_count);
    emit pageChanged();
}

// go and jumpToItem both end here. Fewer than two items force page 0, and the zoom is reset even
// if the page stays the same. The page is stored before current() is asked for the item index that
// the viewer state receives.
void ViewerController::setPage(qint64 page)
{
    if (m_count < 2)
        page = 0;
    const bool changed = page != m_page;
    m_page = page;
    resetZoom();
    if (changed)
        emit pageChanged();
    if (!m_app)
        return;
    const int i = current();
    m_app->viewer()->setViewerIndex(i);
    // Items 0, 1 and 2 ask for more; item 3 does not.
    if (i <= 2)
        m_app->viewer()->extendIfNeeded(); // older messages load as the user nears the oldest pages
    pokeChrome();
}

// Ignored for a single item and once closing has begun, so an arrow key during the close cannot
// change the picture.
void ViewerController::go(int delta)
{
    if (m_count < 2 || m_closing)
        return;
    if (m_zoomed)
        resetZoom();
    setPage(m_page + delta);
}

void ViewerController::jumpToItem(int item)
{
    // An item out of range is ignored, not clamped: with 5 items, 0 to 4 pass.
    if (m_count < 2 || item < 0 || item >= m_count)
        return;
    setPage(pageOfItemNear(m_page, m_count, item));
}

void ViewerController::setZoom(const QTransform &zoom)
{
    m_zoom = zoom;
    // A little scale is tolerated: 1.04 still counts as not zoomed, 1.06 as zoomed. swipe() hands
    // this flag to the choice of action.
    const bool zoomed = axisScale(zoom) > 1.05;
    m_zoomed = zoomed;
    emit zoomChanged();
}

void ViewerController::animateZoomTo(const QTransform &target)
{
    // Starts from the transform now on screen, so a new target in the middle of a run continues
    // from there without a jump.
    m_zoomFrom = m_zoom;
    m_zoomTo = target;
    m_zoomRunning = true;
    m_zoomStartMs = QDateTime::currentMSecsSinceEpoch();
    m_zoomTick.start();
}

void ViewerController::wheel(double deltaY, double width, double height)
{
    if (!m_app)
        return;
    const auto item = m_app->viewer()->current();
    if (!item || item->isVideo())
        return;
    // During an animation the next step builds on its target, not on the half-way transform, so
    // quick wheel steps add up.
    const ZoomStep step = wheelZoom(m_zoomRunning ? m_zoomTo : m_zoom, deltaY, QSizeF(width, height));
    if (step.action == ZoomStep::Action::Reset)
        resetZoom();
    else if (step.action == ZoomStep::Action::Animate)
        animateZoomTo(step.target);
}

void ViewerController::resetZoom()
{
    // Stopped before anything else, or the next tick would write an animated zoom over the reset.
    m_zoomTick.stop();
    m_zoomRunning = false;
    if (m_zoom.isIdentity() && !m_zoomed)
        return;
    setZoom(QTransform());
}

// Returns whether the key was used. Auto-repeat is refused up front, so holding an arrow moves one
// page and holding the play key does not flicker between states.
bool ViewerController::key(int key, bool autoRepeat)
{
    if (autoRepeat)
        return false;
    const auto item = m_app ? m_app->viewer()->current() : std::nullopt;
    const KeyAction action = keyAction(key, {menuOpen(), m_fullScreen, m_videoRegistered, item && item->isVideo()});
    switch (action) {
    case KeyAction::Ignore:
        return false;
    case KeyAction::CloseMenu:
        closeMenu();
        break;
    case KeyAction::LeaveFullScreen:
        setFullScreen(false);
        break;
    case KeyAction::Close:
        requestClose();
        break;
    case KeyAction::Previous:
        go(-1);
        break;
    case KeyAction::Next:
        go(+1);
        break;
    case KeyAction::TogglePlay:
        emit toggleVideo();
        pokeChrome();
        break;
    case KeyAction::ToggleFullScreen:
        setFullScreen(!m_fullScreen);
        break;
    }
    return true;
}

// Shows the controls and starts the countdown anew. If hiding is not allowed now, the timer stays
// stopped and the controls remain until a later poke.
void ViewerController::pokeChrome()
{
    if (m_chromeHidden) {
        m_chromeHidden = false;
        emit chromeChanged();
    }
    m_chromeTimer.stop();
    if (chromeMayHide(m_videoRegistered, m_videoPlaying, menuOpen()))
        m_chromeTimer.start();
}

void ViewerController::setVideoPlaying(bool playing)
{
    if (playing == m_videoPlaying)
        return;
    m_videoPlaying = playing;
    emit chromeChanged();
    // Comes after the flag is stored, because pokeChrome reads it to decide on the countdown.
    pokeChrome();
}

void ViewerController::setVideoRegistered(bool registered)
{
    if (registered == m_videoRegistered)
        return;
    m_videoRegistered = registered;
    // Without a registered video a leftover playing flag would be stale, and the next video's
    // setVideoPlaying(true) would pass as no change.
    if (!registered)
        m_videoPlaying = false;
    emit chromeChanged();
}

void ViewerController::setFullScreen(bool on)
{
    if (on == m_fullScreen)
        return;
    m_fullScreen = on;
    emit chromeChanged();
    if (!m_window)
        return; // the window call may fail; the flag keeps the requested value
    if (on)
        m_window->showFullScreen();
    else
        m_window->showNormal();
}

// Stops the countdown so the controls stay while the menu is open; closeMenu starts it again
// through pokeChrome. The forVideo flag is kept for runMenu, where it decides what "copy" means.
void ViewerController::openMenu(double x, double y, bool forVideo, double windowWidth, double windowHeight)
{
    m_menuAt = menuOrigin(QPointF(x, y), QSizeF(windowWidth, windowHeight));
    m_menuForVideo = forVideo;
    m_chromeTimer.stop();
    emit menuChanged();
}

void ViewerController::closeMenu()
{
    if (!m_menuAt)
        return;
    m_menuAt.reset();
    emit menuChanged();
    pokeChrome();
}

// First step of closing. m_closing blocks paging, swipes and a second request, while the viewer
// state stays open until the timer calls closeFinished.
void ViewerController::requestClose()
{
    if (m_closing)
        return;
    m_closing = true;
    m_videoRegistered = false;
    if (m_zoomed)
        resetZoom();
    emit chromeChanged();
    m_closeTimer.start();
}

void ViewerController::closeFinished()
{
    m_closeTimer.stop();
    // The viewer may already be closed by now, for example by forward() or deleteFromViewer().
    if (m_app && m_app->viewer()->isOpen())
        m_app->viewer()->closeMediaViewer();
}

void ViewerController::showInChat()
{
    closeMenu();
    if (m_app)
        m_app->viewer()->goToViewerMessage();
}

// Names not listed here do nothing. For a video, "copy" asks for the frame by signal, and the
// picture comes back through copyFrame.
void ViewerController::runMenu(const QString &action)
{
    if (action == QLatin1String("show"))
        showInChat();
    else if (action == QLatin1String("copy") && m_menuForVideo)
        emit copyFrameRequested();
    else if (action == QLatin1String("copy"))
        copyImage();
    else if (action == QLatin1String("forward"))
        forward();
    else if (action == QLatin1String("save"))
        download();
    else if (action == QLatin1String("delete"))
        deleteFromViewer();
    else if (action == QLatin1String("close")) {
        closeMenu();
        requestClose();
    }
}

void ViewerController::forward()
{
    if (!m_app)
        return;
    // Taken before the close, while the viewer still has its message.
    const state::MessagePtr message = m_app->viewer()->viewerMsg();
    m_app->viewer()->closeMediaViewer();
    if (message)
        m_app->forward()->beginForward({message});
}

void ViewerController::deleteFromViewer()
{
    if (!m_app)
        return;
    const state::MessagePtr message = m_app->viewer()->viewerMsg();
    m_app->viewer()->closeMediaViewer();
    if (!message)
        return;
    const state::MessageList *list = m_app->history()->list(m_app->nav()->active());
    if (!list)
        return;
    // deleteMessage takes a position in the active chat's list, so the message is looked up there;
    // one that is not in that list is left alone.
    const auto it = std::find(list->begin(), list->end(), message);
    if (it != list->end())
        m_app->actions()->deleteMessage(int(it - list->begin()));
}

// Tries the bytes in memory, then the local path, then the network; an empty or unreadable source
// falls through to the next. The file is taken by value because the coroutine can outlast the
// caller's object.
QCoro::Task<std::optional<QByteArray>> ViewerController::bytesOf(model::MediaFile file)
{
    if (file.bytes && !file.bytes->isEmpty())
        co_return *file.bytes;
    if (filled(file.path)) {
        QFile local(*file.path);
        if (local.open(QIODevice::ReadOnly)) {
            const QByteArray data = local.readAll();
            if (!data.isEmpty())
                co_return data;
        }
    }
    if (!filled(file.url) || !m_app)
        co_return std::nullopt;
    const state::MediaAddresses *addresses = m_app->viewer()->addresses();
    if (!addresses)
        co_return std::nullopt;
    QPointer self(this);
    // A freshly signed address, fetched only from the service host.
    const QString url = co_await addresses->playableMediaUrl(*file.url);
    if (!self)
        co_return std::nullopt;
    const QUrl base(addresses->absoluteUploadUrl(QStringLiteral("/")));
    const QUrl target(url, QUrl::StrictMode);
    // Ports are compared as written: QUrl gives -1 for an address without one, so an explicit 443
    // does not match a base that leaves it out.
    if (!target.isValid() || target.scheme() != QLatin1String("https") || target.host() != base.host()
        || target.port() != base.port() || !target.userInfo().isEmpty())
        co_return std::nullopt;
    // When set, m_fetch replaces both network routes below; the address checks above still apply
    // to it.
    if (m_fetch) {
        auto fetched = co_await m_fetch(url);
        co_return fetched;
    }
    // The window's media side knows the service's trust (a plain network manager would refuse a development
    // service's certificate).
    if (auto fetched = co_await addresses->fileBytes(url); fetched || !self)
        co_return fetched;
    QNetworkAccessManager network;
    QNetworkRequest request{target};
    // Redirects are not followed, since they could lead to a host the check above never saw; a 302
    // ends as nullopt at the status test.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Declared after the manager, so the reply is destroyed first.
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    // Waiting on a reply that has already finished would never end, as its signal is not sent
    // again.
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);
    if (reply->error() != QNetworkReply::NoError
        || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        co_return std::nullopt;
    co_return reply->readAll();
}

void ViewerController::download()
{
    closeMenu();
    state::detach(downloadTask(), QStringLiteral("Viewer"));
}

QCoro::Task<> ViewerController::downloadTask()
{
    if (!m_app)
        co_return;
    const auto item = m_app->viewer()->current();
    if (!item)
        co_return;
    // Copied before the wait, because the user can page on while the bytes load.
    const model::MediaFile file = item->file();
    const bool video = item->isVideo();
    QPointer self(this);
    QPointer app(m_app.data());
    const std::optional<QByteArray> bytes = co_await bytesOf(file);
    if (!self || !app)
        co_return;
    if (!bytes) {
        app->showToast(l10n::tr(QStringLiteral("Не удалось сохранить")));
        co_return;
    }
    const QString name = suggestedSaveName(file.name, video);
    const QString title = video ? QStringLiteral("Сохранить видео") : QStringLiteral("Сохранить изображение");
    // Without m_save the answer arrives later in saveDialogAnswered. The bytes are stored before
    // the signal goes out, so an answer given at once still finds them.
    if (!m_save) {
        // The view's dialog picks the place; its answer finishes the save.
        m_pendingSave = PendingSave{*bytes, video};
        const QDir downloads(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
        emit saveDialogRequested(title, QUrl::fromLocalFile(downloads.path()),
            QUrl::fromLocalFile(downloads.filePath(name))); // the title as written
        co_return;
    }
    const std::optional<QString> saved = co_await m_save(*bytes, title, name);
    if (!self || !app)
        co_return;
    finishSave(saved, video);
}

// Turns the answer into the three results finishSave tells apart: nullopt for cancelled, an empty
// string for failed, a path for saved. A URL that is not a local file counts as failed.
void ViewerController::saveDialogAnswered(const QUrl &file)
{
    if (!m_pendingSave)
        return;
    // Moved out and cleared before the write, so a second answer finds nothing to save.
    const PendingSave pending = std::move(*m_pendingSave);
    m_pendingSave.reset();
    if (file.isEmpty()) {
        finishSave(std::nullopt, pending.video); // cancelled
        return;
    }
    const QString path = file.isLocalFile() ? file.toLocalFile() : QString();
    const bool written = !path.isEmpty() && storage::AtomicFile::write(path, pending.bytes).isEmpty();
    finishSave(written ? std::optional<QString>(path) : std::optional<QString>(QString()), pending.video);
}

void ViewerController::finishSave(const std::optional<QString> &saved, bool video)
{
    if (!saved || !m_app)
        return; // a cancelled dialog is silent
    if (saved->isEmpty()) {
        m_app->showToast(l10n::tr(QStringLiteral("Не удалось сохранить")));
        return;
    }
    m_app->showToast(l10n::tr(video ? QStringLiteral("Видео сохранено") : QStringLiteral("Изображение сохранено")));
}

void ViewerController::copyImage()
{
    closeMenu();
    state::detach(copyImageTask(), QStringLiteral("Viewer"));
}

QCoro::Task<> ViewerController::copyImageTask()
{
    if (!m_app)
        co_return;
    const auto item = m_app->viewer()->current();
    if (!item)
        co_return;
    QPointer self(this);
    const std::optional<QByteArray> bytes = co_await bytesOf(item->file());
    if (!self || !m_app)
        co_return;
    if (!bytes) {
        m_app->showToast(l10n::tr(QStringLiteral("Не удалось скопировать")));
        co_return;
    }
    setClipboardImage(*bytes, QStringLiteral("Изображение скопировано"));
}

void ViewerController::copyFrame(const QByteArray &png)
{
    closeMenu();
    if (!m_app)
        return;
    // An empty frame means there was no player or it gave no picture in time.
    if (png.isEmpty()) {
        m_app->showToast(l10n::tr(QStringLiteral("Не удалось скопировать")));
        return;
    }
    setClipboardImage(png, QStringLiteral("Кадр скопирован"));
}

// Uses m_app untested, so callers must check it first, as both do. Data that does not decode
// leaves the clipboard as it was and shows the failure toast. The done text is translated here, so
// callers pass it untranslated.
void ViewerController::setClipboardImage(const QByteArray &bytes, const QString &done)
{
    const QImage image = QImage::fromData(util::completePngChunks(bytes));
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (image.isNull() || !clipboard) {
        m_app->showToast(l10n::tr(QStringLiteral("Не удалось скопировать")));
        return;
    }
    clipboard->setImage(image);
    m_app->showToast(l10n::tr(done));
}

} // namespace viewer
