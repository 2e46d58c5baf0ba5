#pragma once

#include "features/viewer/ViewerRules.h"
#include "state/AppState.h"
#include <QQuickWindow>

#include <QMatrix4x4>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace model {
struct MediaFile;
}
namespace viewer {

// One open media viewer: the pager over the pages with wrap-around, the wheel zoom of the photo on screen, the
// keys, the chrome that hides while a video plays, full screen, the context menu and its file actions, and the
// closing (an animation the view runs, bounded by a 600 ms timer here).
class ViewerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY appStateChanged)
    Q_PROPERTY(double page READ pageNumber NOTIFY pageChanged)
    Q_PROPERTY(int count READ count NOTIFY pageChanged)
    Q_PROPERTY(int current READ current NOTIFY pageChanged)
    Q_PROPERTY(QMatrix4x4 zoom READ zoomMatrix NOTIFY zoomChanged)
    Q_PROPERTY(bool zoomed READ zoomed NOTIFY zoomChanged)
    Q_PROPERTY(bool chromeHidden READ chromeHidden NOTIFY chromeChanged)
    Q_PROPERTY(bool closing READ closing NOTIFY chromeChanged)
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY chromeChanged)
    Q_PROPERTY(bool menuOpen READ menuOpen NOTIFY menuChanged)
    Q_PROPERTY(bool menuForVideo READ menuForVideo NOTIFY menuChanged)
    Q_PROPERTY(QPointF menuAt READ menuAt NOTIFY menuChanged)
    Q_PROPERTY(bool videoPlaying READ videoPlaying WRITE setVideoPlaying NOTIFY chromeChanged)
    Q_PROPERTY(bool videoRegistered READ videoRegistered WRITE setVideoRegistered NOTIFY chromeChanged)
    Q_PROPERTY(bool opened READ opened NOTIFY chromeChanged)
    // The view sets whether the hero's picture is loaded; the hero flies only with one.
    Q_PROPERTY(bool heroPicture READ heroPicture WRITE setHeroPicture NOTIFY chromeChanged)
    Q_PROPERTY(bool heroActive READ heroActive NOTIFY chromeChanged)
    Q_PROPERTY(int openIndex READ openIndex NOTIFY appStateChanged)
public:
    // Bytes of a file on the service: one GET of an address of the service host; none on any other answer.
    using Fetch = std::function<QCoro::Task<std::optional<QByteArray>>(QString url)>;
    // The save dialog: writes the bytes and gives the chosen path, none when cancelled.
    using Save = std::function<QCoro::Task<std::optional<QString>>(QByteArray bytes, QString title, QString name)>;

    explicit ViewerController(QObject *parent = nullptr);
    ~ViewerController() override;

    state::AppState *appState() const { return m_app; }
    void setAppState(state::AppState *app);
    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);
    void setFetch(Fetch fetch) { m_fetch = std::move(fetch); }
    void setSave(Save save) { m_save = std::move(save); }

    double pageNumber() const { return double(m_page); }
    qint64 page() const { return m_page; }
    int count() const { return m_count; }
    int current() const { return realIndex(m_page, m_count); }
    QMatrix4x4 zoomMatrix() const { return QMatrix4x4(m_zoom); }
    QTransform zoom() const { return m_zoom; }
    bool zoomed() const { return m_zoomed; }
    bool chromeHidden() const { return m_chromeHidden; }
    bool closing() const { return m_closing; }
    bool fullScreen() const { return m_fullScreen; }
    bool menuOpen() const { return m_menuAt.has_value(); }
    bool menuForVideo() const { return m_menuForVideo; }
    QPointF menuAt() const { return m_menuAt.value_or(QPointF()); }
    bool videoPlaying() const { return m_videoPlaying; }
    void setVideoPlaying(bool playing);
    bool videoRegistered() const { return m_videoRegistered; }
    void setVideoRegistered(bool registered);
    bool opened() const { return m_opened; }
    bool heroPicture() const { return m_heroPicture; }
    void setHeroPicture(bool loaded);
    bool heroActive() const;
    int openIndex() const { return m_openIndex; }

    // The pages of the state, read again when their number changes (the same file stays on screen).
    Q_INVOKABLE void sync();
    Q_INVOKABLE void go(int delta);
    Q_INVOKABLE void jumpToItem(int item);
    Q_INVOKABLE void wheel(double deltaY, double width, double height);
    Q_INVOKABLE void resetZoom();
    // Key-down of the viewer; true when handled. `videoToggle` runs for Space.
    Q_INVOKABLE bool key(int key, bool autoRepeat);
    Q_INVOKABLE void pokeChrome();
    Q_INVOKABLE void setFullScreen(bool on);
    Q_INVOKABLE void openMenu(double x, double y, bool forVideo, double windowWidth, double windowHeight);
    Q_INVOKABLE void closeMenu();
    Q_INVOKABLE void requestClose();
    // The view's closing animation ended.
    Q_INVOKABLE void closeFinished();
    // The view's opening animation ended.
    Q_INVOKABLE void openFinished();
    // The hero's frame at eased point t in a window of w×h: {x, y, width, height, radius}; empty without a
    // tile or a size.
    Q_INVOKABLE QVariantMap heroFrame(double t, double windowWidth, double windowHeight) const;
    // A drag of the pages ended: turns the page, closes or springs back (SwipeAction as a number).
    Q_INVOKABLE int swipe(double dx, double dy, double vx, double vy, double windowWidth, double windowHeight);

    // File actions.
    Q_INVOKABLE void download();
    Q_INVOKABLE void copyImage();
    Q_INVOKABLE void copyFrame(const QByteArray &png);
    Q_INVOKABLE void forward();
    Q_INVOKABLE void deleteFromViewer();
    Q_INVOKABLE void showInChat();
    // An entry of the menu: "show", "copy", "forward", "save", "delete" or "close".
    Q_INVOKABLE void runMenu(const QString &action);
    // The view's save dialog closed: the chosen file, or an empty address when cancelled.
    Q_INVOKABLE void saveDialogAnswered(const QUrl &file);
    QCoro::Task<std::optional<QByteArray>> bytesOf(model::MediaFile file);
    QCoro::Task<> downloadTask();
    QCoro::Task<> copyImageTask();

    static constexpr int kZoomMs = 200;

signals:
    void appStateChanged();
    void pageChanged();
    void zoomChanged();
    void chromeChanged();
    void menuChanged();
    // Space over a registered video page.
    void toggleVideo();
    // "Копировать кадр": the video page answers with copyFrame.
    void copyFrameRequested();
    // Saving without a save function of its own: the view asks the user where, then answers with
    // saveDialogAnswered.
    // `suggested` is the suggested name in the downloads folder `folder`.
    void saveDialogRequested(const QString &title, const QUrl &folder, const QUrl &suggested);

private:
    void setPage(qint64 page);
    void setZoom(const QTransform &zoom);
    void animateZoomTo(const QTransform &target);
    void setClipboardImage(const QByteArray &bytes, const QString &done);
    void finishSave(const std::optional<QString> &saved, bool video);

    QPointer<state::AppState> m_app;
    QPointer<QQuickWindow> m_window;
    Fetch m_fetch;
    Save m_save;
    qint64 m_page = 0;
    int m_count = 0;
    QTransform m_zoom;
    QTransform m_zoomFrom;
    QTransform m_zoomTo;
    bool m_zoomRunning = false;
    qint64 m_zoomStartMs = 0;
    QTimer m_zoomTick;
    bool m_zoomed = false;
    bool m_chromeHidden = false;
    QTimer m_chromeTimer;
    bool m_closing = false;
    QTimer m_closeTimer;
    bool m_fullScreen = false;
    std::optional<QPointF> m_menuAt;
    bool m_menuForVideo = false;
    bool m_videoPlaying = false;
    bool m_videoRegistered = false;
    bool m_opened = false;
    bool m_heroPicture = false;
    int m_openIndex = -1;
    std::optional<QRectF> m_origin;
    double m_fileW = 0;
    double m_fileH = 0;
    struct PendingSave
    {
        QByteArray bytes;
        bool video = false;
    };
    std::optional<PendingSave> m_pendingSave;
};

} // namespace viewer
