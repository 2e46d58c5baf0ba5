/*
 * Runs the media viewer: which pages it holds, which one is current, and how a video moves between
 * it and picture-in-picture. The open functions gather pages and hand them to setItems, which
 * fills the model and then emits viewerChanged; an unset m_items means closed. m_resume carries a
 * video's position to whoever takes it first. openVideoPip empties the viewer and continues either
 * in m_pip, inside this window, or in m_pipWindow, whose expand report leads back through
 * expandVideoPip to the viewer.
 */
#include "state/media/ViewerState.h"

#include "l10n/L10n.h"
#include "state/Detach.h"
#include "state/StateContext.h"
#include "state/messages/JumpState.h"
#include "state/stores/ChatStore.h"
#include "state/stores/HistoryState.h"
#include "state/stores/MessageStore.h"

#include <QPointer>

#include <algorithm>

namespace state {

namespace {

bool filled(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// The placeholder message of a file that belongs to no loaded message: no id, own, otherwise empty.
MessagePtr placeholderWith(const model::MediaFile &file)
{
    auto message = std::make_shared<model::Message>();
    message->out = true;
    message->media = {file};
    return message;
}

} // namespace

bool viewerPage(const model::MediaFile &file)
{
    if (file.kind == QLatin1String("file"))
        return false;
    if (file.kind == QLatin1String("video"))
        return true;
    const bool pictureLike = file.isImage || file.kind == QLatin1String("photo");
    return pictureLike && ((file.bytes && !file.bytes->isEmpty()) || filled(file.url) || filled(file.path));
}

QString viewerWhen(const model::Message &message, const QString &today)
{
    const QString time = message.timeLabel();
    const QString date = message.localDate();
    if (date.isEmpty())
        return time;
    QString day;
    if (date == today) {
        day = l10n::tr(QStringLiteral("сегодня"));
    } else {
        const QStringList parts = date.split(QLatin1Char('-'));
        // "2024-12-31" becomes "31.12.2024"; a date that does not split into three parts is shown
        // as it is.
        day = parts.size() == 3 ? parts[2] + QLatin1Char('.') + parts[1] + QLatin1Char('.') + parts[0] : date;
    }
    if (time.isEmpty())
        return day;
    return day + QLatin1Char(' ') + l10n::tr(QStringLiteral("в")) + QLatin1Char(' ') + time;
}

ViewerState::ViewerState(StateContext &ctx, ChatStore &chats, MessageStore &msgs, HistoryState &history,
    JumpState &jumps, OverlayState &overlays, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_chats(chats)
    , m_msgs(msgs)
    , m_history(history)
    , m_jumps(jumps)
    , m_overlays(overlays)
{
    m_overlays.addOverlay(Overlay::MediaViewer, this);
    m_model.setLabels({[this](const model::Message &m) { return authorOf(m); }, [this] { return m_ctx.nowDate(); }});
    // The result depends on the overlays and on the viewer being open, so both signals rerun this.
    // viewerChanged also fires on a mere page turn; comparing with m_hideInline keeps that from
    // being announced as a change.
    auto recheck = [this] {
        const bool now = hideInlineVideo();
        if (now == m_hideInline)
            return;
        m_hideInline = now;
        emit hideInlineVideoChanged();
    };
    connect(&m_overlays, &OverlayState::overlaysChanged, this, recheck);
    connect(this, &ViewerState::viewerChanged, this, recheck);
}

QString ViewerState::authorOf(const model::Message &message) const
{
    if (message.out)
        return l10n::tr(QStringLiteral("Вы"));
    if (filled(message.sender))
        return *message.sender;
    const model::Chat *chat = m_chats.find(m_chats.active());
    return chat ? chat->name : QString();
}

const MessageList *ViewerState::activeList() const
{
    const QString &active = m_chats.active();
    return active.isEmpty() ? nullptr : m_history.list(active);
}

// Pages follow the list's order and then the order inside a message. fileIndex counts all media,
// not pages: a showable photo, a plain file and a video give indexes 0 and 2.
std::vector<ViewerItem> ViewerState::pagesOf(const MessageList &messages) const
{
    std::vector<ViewerItem> pages;
    for (const MessagePtr &message : messages) {
        if (!message)
            continue;
        for (int i = 0; i < int(message->media.size()); ++i)
            if (viewerPage(message->media.at(i)))
                pages.push_back({message, i});
    }
    return pages;
}

// m_index is stored unchecked and bounded on reading: when count() is 5, 7 reads as 4 and -1 as 0.
int ViewerState::clampedIndex() const
{
    const int n = count();
    return n == 0 ? 0 : std::clamp(m_index, 0, n - 1);
}

std::optional<ViewerItem> ViewerState::current() const
{
    if (!m_items || m_items->empty())
        return std::nullopt;
    return (*m_items)[size_t(clampedIndex())];
}

// The model is reset before the signal, so a slot of viewerChanged finds rows that match m_items.
// Unset items close the viewer and leave the model empty.
void ViewerState::setItems(std::optional<std::vector<ViewerItem>> items, int index, std::optional<QRectF> from)
{
    m_items = std::move(items);
    m_index = index;
    m_from = from;
    m_model.reset(m_items.value_or(std::vector<ViewerItem>()));
    emit viewerChanged();
}

void ViewerState::openMediaViewer(
    const MessagePtr &message, int fileIndex, std::optional<QRectF> from, std::optional<VideoResume> resume)
{
    if (!message || fileIndex < 0 || fileIndex >= int(message->media.size()))
        return;
    // An omitted resume leaves the stored one alone; expandVideoPip sets m_resume itself and then
    // calls here without one.
    if (resume)
        m_resume = resume;
    const ViewerItem wanted{message, fileIndex};
    std::vector<ViewerItem> pages;
    if (const MessageList *list = activeList())
        pages = pagesOf(*list);
    const auto it = std::find_if(pages.begin(), pages.end(), [&](const ViewerItem &p) { return p.sameFile(wanted); });
    // A file outside the active chat's pages, such as one in a placeholder message, opens as the
    // only page.
    if (it == pages.end()) {
        setItems(std::vector<ViewerItem>{wanted}, 0, from);
        return;
    }
    const int index = int(it - pages.begin());
    setItems(std::move(pages), index, from);
}

void ViewerState::openMediaViewer(
    const model::MediaFile &file, std::optional<QRectF> from, std::optional<VideoResume> resume)
{
    openMediaViewer(placeholderWith(file), 0, from, resume);
}

void ViewerState::openFromActive(int row, int fileIndex, double x, double y, double w, double h)
{
    const MessageList *list = activeList();
    if (!list || row < 0 || row >= int(list->size()))
        return;
    std::optional<QRectF> from;
    if (w > 0 && h > 0)
        from = QRectF(x, y, w, h);
    openMediaViewer((*list)[size_t(row)], fileIndex, from);
}

void ViewerState::openMediaViewerIn(const MessageList &messages, const MessagePtr &message, int fileIndex)
{
    std::vector<ViewerItem> pages = pagesOf(messages);
    const ViewerItem wanted{message, fileIndex};
    const auto it = std::find_if(pages.begin(), pages.end(), [&](const ViewerItem &p) { return p.sameFile(wanted); });
    // Unlike openMediaViewer, nothing opens when the file is not among the pages; that also covers
    // a null message, which pagesOf leaves out.
    if (it == pages.end())
        return;
    const int index = int(it - pages.begin());
    setItems(std::move(pages), index, std::nullopt);
}

void ViewerState::openImageViewer(const QString &url, const QString &name)
{
    if (url.isEmpty())
        return;
    model::MediaFile file;
    file.name = name;
    file.isImage = true;
    file.url = url;
    file.kind = QStringLiteral("photo");
    setItems(std::vector<ViewerItem>{{placeholderWith(file), 0}}, 0, std::nullopt);
}

void ViewerState::openCoverViewer(const QByteArray &bytes, const QString &name)
{
    model::MediaFile file;
    file.name = name;
    file.bytes = bytes;
    file.isImage = true;
    file.kind = QStringLiteral("photo");
    openMediaViewer(file);
}

void ViewerState::setViewerIndex(int index)
{
    if (index == m_index)
        return;
    m_index = index;
    emit viewerChanged();
}

// Loads older messages of the active chat and rebuilds the pages around the page shown.
// m_extending admits one run at a time, and viewerChanged announces it going up and down.
QCoro::Task<> ViewerState::extendViewerIfNeeded()
{
    if (m_extending || !m_items || m_items->empty())
        co_return;
    m_extending = true;
    emit viewerChanged();
    const QString chat = m_chats.active();
    // Kept by message and file rather than by number, since the loaded messages can move it: a
    // page at 2 may be found at 12 afterwards.
    const ViewerItem currentItem = (*m_items)[size_t(clampedIndex())];
    const MessageList *before = m_history.list(chat);
    const size_t beforeCount = before ? before->size() : 0;
    // The state can be destroyed during the wait; after it, members may be touched only while self
    // is set.
    QPointer self(this);
    try {
        co_await m_history.loadOlderMessages(chat);
    } catch (...) {
        if (self) {
            m_extending = false;
            emit viewerChanged();
        }
        throw;
    }
    if (!self)
        co_return;
    const MessageList *after = m_history.list(chat);
    const size_t afterCount = after ? after->size() : 0;
    // The viewer was closed, nothing was added or another chat is active: the pages stay, and only
    // the flag is cleared.
    if (!m_items || afterCount == beforeCount || chat != m_chats.active()) {
        m_extending = false;
        emit viewerChanged();
        co_return;
    }
    std::vector<ViewerItem> pages = pagesOf(*after);
    const auto it
        = std::find_if(pages.begin(), pages.end(), [&](const ViewerItem &p) { return p.sameFile(currentItem); });
    const int index = it == pages.end() ? m_index : int(it - pages.begin());
    // Cleared before setItems, so its single viewerChanged shows the new pages and the finished
    // loading together.
    m_extending = false;
    if (!pages.empty()) {
        setItems(std::move(pages), index, m_from);
        co_return;
    }
    emit viewerChanged();
}

void ViewerState::extendIfNeeded()
{
    detach(extendViewerIfNeeded(), QStringLiteral("Viewer"));
}

MessagePtr ViewerState::viewerMsg() const
{
    const auto item = current();
    return item ? item->message : nullptr;
}

void ViewerState::goToViewerMessage()
{
    const MessagePtr message = viewerMsg();
    if (!message)
        return;
    // The target has to be worked out before closing, because closeMediaViewer drops the pages. A
    // message without an id is named by its place in the list, so the fifth becomes "idx:4".
    QString target;
    if (message->id) {
        target = *message->id;
    } else if (const MessageList *list = activeList()) {
        const auto it = std::find(list->begin(), list->end(), message);
        if (it != list->end())
            target = QStringLiteral("idx:") + QString::number(it - list->begin());
    }
    closeMediaViewer();
    if (target.isEmpty())
        return;
    m_jumps.setJumpTarget(target);
    m_jumps.setHighlight(target);
    // Each jump takes a new number so that an older timer cannot end a newer highlight. Two jumps
    // to the same target get 1 and 2; when the first timer fires, 1 no longer equals 2 and it
    // leaves.
    const quint64 seq = ++m_highlightSeq;
    m_ctx.clock().after(kHighlightMs, this, [this, target, seq] {
        if (seq != m_highlightSeq || m_jumps.highlightId() != target)
            return;
        m_jumps.setHighlight(std::nullopt);
        if (m_jumps.jumpTarget() == target)
            m_jumps.setJumpTarget(std::nullopt);
    });
}

void ViewerState::closeMediaViewer()
{
    if (!m_items)
        return;
    // A resume nobody took would otherwise be handed to the next opened video.
    m_resume.reset();
    setItems(std::nullopt, m_index, std::nullopt);
}

std::optional<VideoResume> ViewerState::takeViewerResume()
{
    return std::exchange(m_resume, std::nullopt);
}

QVariantMap ViewerState::takeResumeMap()
{
    const auto resume = takeViewerResume();
    if (!resume)
        return {{QStringLiteral("has"), false}};
    return {{QStringLiteral("has"), true}, {QStringLiteral("pos"), qint64(resume->position.count())},
        {QStringLiteral("playing"), resume->playing}};
}

QString ViewerState::pipUrl() const
{
    return m_pip ? m_pip->item.file().url.value_or(QString()) : QString();
}

QString ViewerState::pipPath() const
{
    return m_pip ? m_pip->item.file().path.value_or(QString()) : QString();
}

QVariantMap ViewerState::pipResumeMap() const
{
    if (!m_pip)
        return {{QStringLiteral("has"), false}};
    return {{QStringLiteral("has"), true}, {QStringLiteral("pos"), qint64(m_pip->resume.position.count())},
        {QStringLiteral("playing"), m_pip->resume.playing}};
}

void ViewerState::openVideoPip(const ViewerItem &page, VideoResume resume)
{
    const ViewerItem item = page; // the page may be one of the items about to go
    const model::MediaFile &file = item.file();
    const bool hasSource = filled(file.url) || filled(file.path);
    // The viewer closes at once, without its animation; the waiting resume stays.
    m_items.reset();
    m_from.reset();
    m_model.reset({});
    // The separate window is given just an address or a path as text, so a video with neither
    // continues in this window through m_pip.
    if (!hasSource) {
        m_pip = VideoPipData{item, resume};
        emit viewerChanged();
        emit pipChanged();
        emit pipOpenedInWindow();
        return;
    }
    emit viewerChanged();
    detach(openPipWindow(item, resume), QStringLiteral("Pip"));
}

// Item and resume come by value because the coroutine can outlive the caller's variables while it
// waits for the address.
QCoro::Task<> ViewerState::openPipWindow(ViewerItem item, VideoResume resume)
{
    // A copy, since stampMediaSize can replace the message's entry during the wait.
    const model::MediaFile file = item.file();
    QPointer self(this);
    QString source = filled(file.url) ? *file.url : file.path.value_or(QString());
    if (filled(file.url) && m_addresses) {
        // The window gets a freshly signed address in memory: it is a window of this process.
        QString fresh = co_await m_addresses->playableMediaUrl(*file.url);
        if (!self)
            co_return;
        source = std::move(fresh);
    }
    // The start arguments have no mute flag, so mute travels as volume 0.
    const double volume = m_muted ? 0.0 : m_volume;
    m_pipWindow.open(
        source, file.w, file.h, resume.position, resume.playing, m_rate, volume,
        [this, item, resume](const PipSnapshot &s) {
            applyPipReport(s);
            // expandVideoPip does nothing without m_pip, so it is filled just for that call, which
            // empties it again; the reported position is used, not the captured resume.
            m_pip = VideoPipData{item, resume};
            expandVideoPip({s.position, s.playing});
            if (m_focusWindow)
                m_focusWindow();
        },
        [this](const PipSnapshot &s) { applyPipReport(s); });
}

void ViewerState::expandVideoPip(VideoResume resume)
{
    if (!m_pip)
        return;
    const ViewerItem item = m_pip->item;
    m_pip.reset();
    emit pipChanged();
    // Set before the viewer opens, so that a slot of viewerChanged can already take it.
    m_resume = resume;
    openMediaViewer(item.message, item.fileIndex, std::nullopt);
}

void ViewerState::openCurrentInPip(qint64 positionMs, bool playing)
{
    const auto item = current();
    if (!item)
        return;
    openVideoPip(*item, {std::chrono::milliseconds(positionMs), playing});
}

void ViewerState::closeVideoPip()
{
    if (!m_pip)
        return;
    m_pip.reset();
    emit pipChanged();
}

void ViewerState::applyPipReport(const PipSnapshot &s)
{
    const double rate = s.rate ? std::clamp(*s.rate, 0.5, 2.0) : m_rate;
    const double volume = s.volume ? std::clamp(*s.volume, 0.0, 1.0) : m_volume;
    const bool muted = s.muted.value_or(m_muted);
    if (rate == m_rate && volume == m_volume && muted == m_muted)
        return;
    m_rate = rate;
    m_volume = volume;
    m_muted = muted;
    emit settingsChanged();
}

// Records a measured size unless both sides are already known. The message is looked up by pointer
// in the stored lists, so a placeholder message gets no stamp.
void ViewerState::stampMediaSize(const model::Message *message, int fileIndex, qint64 width, qint64 height)
{
    if (!message || width < 1 || height < 1 || fileIndex < 0 || fileIndex >= int(message->media.size()))
        return;
    const model::MediaFile &known = message->media[fileIndex];
    if (known.w > 0 && known.h > 0)
        return;
    for (const QString &chatId : m_msgs.chatIds()) {
        const MessageList *list = m_msgs.list(chatId);
        if (!list)
            continue;
        for (const MessagePtr &record : *list) {
            if (record.get() != message)
                continue;
            model::MediaFile::Changes changes;
            changes.w = width;
            changes.h = height;
            // The viewer's items share this message object, so they see the new size at once and
            // the model needs only a notice.
            record->media[fileIndex] = record->media[fileIndex].copyWith(changes);
            m_msgs.refresh(chatId, record.get());
            m_ctx.bumpMsgs();
            if (m_items)
                for (int i = 0; i < int(m_items->size()); ++i)
                    if ((*m_items)[size_t(i)].message.get() == message && (*m_items)[size_t(i)].fileIndex == fileIndex)
                        m_model.fileChanged(i);
            return;
        }
    }
}

void ViewerState::setVolume(double volume)
{
    // Clamping precedes the comparison, so 1.3 at full volume is no change and emits nothing.
    volume = std::clamp(volume, 0.0, 1.0);
    if (volume == m_volume)
        return;
    m_volume = volume;
    emit settingsChanged();
}

// m_volume is left as it is, so unmuting returns to the earlier level.
void ViewerState::setMuted(bool muted)
{
    if (muted == m_muted)
        return;
    m_muted = muted;
    emit settingsChanged();
}

void ViewerState::setRate(double rate)
{
    rate = std::clamp(rate, 0.5, 2.0);
    if (rate == m_rate)
        return;
    m_rate = rate;
    emit settingsChanged();
}

bool ViewerState::hideInlineVideo() const
{
    return m_overlays.overlayBlocksGestures() && !isOpen();
}

// Unlike closeMediaViewer it runs even with no viewer open, returns to page 0 and drops m_pip too;
// volume, mute and rate stay.
void ViewerState::clearSession()
{
    m_items.reset();
    m_from.reset();
    m_resume.reset();
    m_index = 0;
    m_pip.reset();
    m_model.reset({});
    emit viewerChanged();
    emit pipChanged();
}

} // namespace state
