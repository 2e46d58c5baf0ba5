#pragma once

#include "state/media/VideoPipWindow.h"
#include "state/media/ViewerItemsModel.h"
#include "state/media/ViewerRecords.h"
#include "state/stores/OverlayState.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace state {

class ChatStore;
class HistoryState;
class JumpState;
class MessageStore;
class StateContext;

// Server media addresses as the viewer needs them: absolute, and freshly signed for playing or fetching.
class MediaAddresses
{
public:
    virtual ~MediaAddresses() = default;
    virtual QString absoluteUploadUrl(const QString &pathOrUrl) const = 0;
    virtual QCoro::Task<QString> playableMediaUrl(QString pathOrUrl) const = 0;
    // A new signature even when the held one looks fresh (the service refused it); the address itself on failure.
    virtual QCoro::Task<QString> resignedMediaUrl(QString pathOrUrl) const = 0;
    // The file's bytes through the window's media side (its trust, signing and cache); nothing when there is no
    // such side or the download failed.
    virtual QCoro::Task<std::optional<QByteArray>> fileBytes(QString pathOrUrl) const
    {
        Q_UNUSED(pathOrUrl);
        co_return std::nullopt;
    }
};

// The media viewer and the video picture-in-picture: which photos and videos the viewer pages through and which
// one shows, where a video resumes, the viewer's video settings, the in-window picture-in-picture and the
// separate picture-in-picture window.
class ViewerState : public QObject, public OverlayOwner
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(bool open READ isOpen NOTIFY viewerChanged)
    Q_PROPERTY(int index READ index NOTIFY viewerChanged)
    Q_PROPERTY(int count READ count NOTIFY viewerChanged)
    Q_PROPERTY(bool hasFrom READ hasFrom NOTIFY viewerChanged)
    Q_PROPERTY(QRectF from READ fromRect NOTIFY viewerChanged)
    Q_PROPERTY(bool extending READ extending NOTIFY viewerChanged)
    Q_PROPERTY(state::ViewerItemsModel *items READ items CONSTANT)
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY settingsChanged)
    Q_PROPERTY(bool muted READ muted WRITE setMuted NOTIFY settingsChanged)
    Q_PROPERTY(double rate READ rate WRITE setRate NOTIFY settingsChanged)
    Q_PROPERTY(bool pipOpen READ pipOpen NOTIFY pipChanged)
    Q_PROPERTY(QString pipUrl READ pipUrl NOTIFY pipChanged)
    Q_PROPERTY(QString pipPath READ pipPath NOTIFY pipChanged)
    Q_PROPERTY(qint64 pipWidth READ pipWidth NOTIFY pipChanged)
    Q_PROPERTY(qint64 pipHeight READ pipHeight NOTIFY pipChanged)
    Q_PROPERTY(bool hideInlineVideo READ hideInlineVideo NOTIFY hideInlineVideoChanged)
public:
    ViewerState(StateContext &ctx, ChatStore &chats, MessageStore &msgs, HistoryState &history, JumpState &jumps,
        OverlayState &overlays, QObject *parent = nullptr);

    void setAddresses(const MediaAddresses *addresses) { m_addresses = addresses; }
    const MediaAddresses *addresses() const { return m_addresses; }
    // Brings the main window to the front after an expand from the separate window.
    void setFocusWindow(std::function<void()> focus) { m_focusWindow = std::move(focus); }
    VideoPipWindow *pipWindow() { return &m_pipWindow; }

    // Pages.
    const std::optional<std::vector<ViewerItem>> &viewerItems() const { return m_items; }
    bool isOpen() const { return m_items.has_value(); }
    int index() const { return m_index; }
    int count() const { return m_items ? int(m_items->size()) : 0; }
    int clampedIndex() const;
    const std::optional<QRectF> &viewerFrom() const { return m_from; }
    bool hasFrom() const { return m_from.has_value(); }
    QRectF fromRect() const { return m_from.value_or(QRectF()); }
    const std::optional<VideoResume> &viewerResume() const { return m_resume; }
    bool extending() const { return m_extending; }
    ViewerItemsModel *items() { return &m_model; }
    std::optional<ViewerItem> current() const;

    // Opens on a file of a message: every page of the open chat when the file is among them, else the one file.
    void openMediaViewer(const MessagePtr &message, int fileIndex, std::optional<QRectF> from = std::nullopt,
        std::optional<VideoResume> resume = std::nullopt);
    // A file of no loaded message (a cover, a picture): one page with a placeholder message.
    void openMediaViewer(const model::MediaFile &file, std::optional<QRectF> from = std::nullopt,
        std::optional<VideoResume> resume = std::nullopt);
    // The tile of the file at that index of the open chat's message at that row.
    Q_INVOKABLE void openFromActive(int row, int fileIndex, double x = 0, double y = 0, double w = 0, double h = 0);
    // Pages of the given messages only; nothing when the file is not among them.
    void openMediaViewerIn(const MessageList &messages, const MessagePtr &message, int fileIndex);
    Q_INVOKABLE void openImageViewer(const QString &url, const QString &name);
    void openCoverViewer(const QByteArray &bytes, const QString &name);
    Q_INVOKABLE void setViewerIndex(int index);
    QCoro::Task<> extendViewerIfNeeded();
    Q_INVOKABLE void extendIfNeeded();
    MessagePtr viewerMsg() const;
    Q_INVOKABLE void goToViewerMessage();
    Q_INVOKABLE void closeMediaViewer();
    std::optional<VideoResume> takeViewerResume();
    // The resume waiting for the first video page, as {"has", "pos", "playing"}; taken once.
    Q_INVOKABLE QVariantMap takeResumeMap();

    // Picture-in-picture.
    const std::optional<VideoPipData> &pipData() const { return m_pip; }
    bool pipOpen() const { return m_pip.has_value(); }
    QString pipUrl() const;
    QString pipPath() const;
    qint64 pipWidth() const { return m_pip ? m_pip->item.file().w : 0; }
    qint64 pipHeight() const { return m_pip ? m_pip->item.file().h : 0; }
    QVariantMap pipResumeMap() const;
    Q_INVOKABLE QVariantMap pipResume() const { return pipResumeMap(); }
    void openVideoPip(const ViewerItem &item, VideoResume resume);
    // The current page into picture-in-picture at the player's position.
    Q_INVOKABLE void openCurrentInPip(qint64 positionMs, bool playing);
    void expandVideoPip(VideoResume resume);
    Q_INVOKABLE void expandPip(qint64 positionMs, bool playing)
    {
        expandVideoPip({std::chrono::milliseconds(positionMs), playing});
    }
    Q_INVOKABLE void closeVideoPip();
    // A report of the separate window.
    void applyPipReport(const PipSnapshot &snapshot);

    // Sizes of videos that came without them.
    void stampMediaSize(const model::Message *message, int fileIndex, qint64 width, qint64 height);

    // Viewer video settings.
    double volume() const { return m_volume; }
    bool muted() const { return m_muted; }
    double rate() const { return m_rate; }
    void setVolume(double volume);
    void setMuted(bool muted);
    void setRate(double rate);

    // An overlay covers the chat and it is not the viewer: inline videos and the in-window picture hide.
    bool hideInlineVideo() const;

    void clearSession();

    bool overlayOpen(Overlay rank) const override { return rank == Overlay::MediaViewer && isOpen(); }
    void closeOverlay(Overlay rank) override
    {
        if (rank == Overlay::MediaViewer)
            closeMediaViewer();
    }

    static constexpr int kHighlightMs = 2000;

signals:
    void viewerChanged();
    void settingsChanged();
    void pipChanged();
    void hideInlineVideoChanged();
    // The view scrolls nowhere by itself: a video page registered by the view moves into picture-in-picture.
    void pipOpenedInWindow();

private:
    std::vector<ViewerItem> pagesOf(const MessageList &messages) const;
    const MessageList *activeList() const;
    void setItems(std::optional<std::vector<ViewerItem>> items, int index, std::optional<QRectF> from);
    QCoro::Task<> openPipWindow(ViewerItem item, VideoResume resume);
    QString authorOf(const model::Message &message) const;

    StateContext &m_ctx;
    ChatStore &m_chats;
    MessageStore &m_msgs;
    HistoryState &m_history;
    JumpState &m_jumps;
    OverlayState &m_overlays;
    const MediaAddresses *m_addresses = nullptr;
    std::function<void()> m_focusWindow;

    std::optional<std::vector<ViewerItem>> m_items;
    int m_index = 0;
    std::optional<QRectF> m_from;
    std::optional<VideoResume> m_resume;
    double m_volume = 1.0;
    bool m_muted = false;
    double m_rate = 1.0;
    std::optional<VideoPipData> m_pip;
    bool m_extending = false;
    bool m_hideInline = false;
    ViewerItemsModel m_model;
    VideoPipWindow m_pipWindow;
    quint64 m_highlightSeq = 0;
};

} // namespace state
