/*
 * Turns one message into the values a chat bubble's media block binds to, and carries taps on that
 * block back to the application state. Setting the app, the row data or the width ends in
 * refresh(), which rebuilds those values from the message and announces them with one changed()
 * signal. Signals from uploads, polls, GIF favourites and the player lead to the same rebuild,
 * except that position and duration update just the clip line. The tap methods rely on flags left
 * by the last refresh. Vote and upload actions also need a row index of 0 or more.
 */
#include "features/conversation/MediaTileView.h"

#include "features/conversation/LocalPictures.h"
#include <QQmlEngine>

#include "features/conversation/AlbumLayout.h"
#include "features/conversation/FileOpen.h"
#include "features/conversation/MediaTileRules.h"
#include "l10n/L10n.h"
#include "models/MediaKind.h"
#include "services/playback/PlaybackService.h"
#include "state/AppState.h"
#include "state/Detach.h"
#include "state/composer/MediaTopics.h"
#include "state/media/PlaybackState.h"
#include "state/media/ViewerState.h"
#include "state/stores/ChatStore.h"

#include <QVariantMap>

namespace conversation {

MediaTileView::MediaTileView(QObject *parent)
    : QObject(parent)
{ }

QObject *MediaTileView::appObject() const
{
    return m_app;
}

// Gives null when no app is set, when it has been destroyed (the QPointer clears itself) or when
// the object is of another type, so callers test the result before using it.
state::AppState *MediaTileView::appState() const
{
    return qobject_cast<state::AppState *>(m_app.data());
}

void MediaTileView::setAppObject(QObject *app)
{
    if (m_app == app)
        return;
    // The links to the previous app are cut first, otherwise its signals would go on refreshing
    // this row. On the first call the handles are still empty and disconnecting them does nothing.
    disconnect(m_uploadsLink);
    disconnect(m_pollsLink);
    disconnect(m_favouritesLink);
    disconnect(m_playbackLink);
    disconnect(m_positionLink);
    disconnect(m_durationLink);
    m_app = app;
    if (auto *a = appState()) {
        // Progress and poll answers change the record in place; the row learns of them here.
        m_uploadsLink
            = connect(a->media()->uploads(), &state::MediaSendState::uploadsChanged, this, &MediaTileView::refresh);
        m_pollsLink = connect(a->media()->polls(), &state::PollState::pollsChanged, this, &MediaTileView::refresh);
        m_favouritesLink
            = connect(a->media()->gifs(), &state::GifState::favoritesChanged, this, &MediaTileView::refresh);
        // A music row's play mark follows the player (its clip and pause, not its position).
        services::PlaybackService *player = a->playback()->service();
        // Album, GIF and poll blocks show nothing of the player, so its change notice rebuilds
        // file rows only.
        m_playbackLink = connect(player, &services::PlaybackService::changed, this, [this] {
            if (m_kind == Files)
                refresh();
        });
        // Only the time line follows the position: the rows themselves stay as they are.
        m_positionLink
            = connect(player, &services::PlaybackService::positionChanged, this, &MediaTileView::refreshClipLine);
        m_durationLink
            = connect(player, &services::PlaybackService::durationChanged, this, &MediaTileView::refreshClipLine);
    }
    emit appChanged();
    refresh();
}

void MediaTileView::setRowData(const QVariant &data)
{
    auto next = data.value<state::MessageRowData>();
    if (next == m_data)
        return;
    // Has to run before m_data is replaced, while the old message is still there to compare with.
    // A change elsewhere in the row data keeps the choices not sent yet.
    if (next.message != m_data.message)
        m_pollSelection.clear();
    m_data = std::move(next);
    emit rowDataChanged();
    refresh();
}

void MediaTileView::setMaxWidth(double width)
{
    // The fuzzy comparison keeps rounding noise from the layout from rebuilding every tile.
    if (qFuzzyCompare(width, m_maxWidth))
        return;
    m_maxWidth = width;
    emit maxWidthChanged();
    refresh();
}

// Rebuilds the whole block from m_data. The kinds exclude each other and are tried in order: poll,
// GIF, then attachments, so a message with a poll never shows its files here.
void MediaTileView::refresh()
{
    // Everything derived from the message is reset, so a row reused for another kind keeps nothing
    // of the old one. m_pollSelection is left alone on purpose: tapOption changes it and then
    // calls refresh to show it.
    m_kind = None;
    m_blockWidth = m_blockHeight = 0;
    m_tiles.clear();
    m_files.clear();
    m_musicCurrent = false;
    m_uploading = m_failed = false;
    m_uploadLabel.clear();
    m_uploadProgress = 0;
    m_gifUrl.clear();
    m_gifEmoji.clear();
    m_gifBackground.clear();
    m_gifFavorite = m_gifStarred = false;
    m_pollQuestion.clear();
    m_pollType.clear();
    m_pollVotes.clear();
    m_pollResults = m_pollClosed = false;
    m_pollOptions.clear();
    m_pollMultiple = m_pollVoteButton = m_pollCanAdd = m_pollCanRetract = m_pollCanClose = false;

    const state::MessagePtr message = m_data.message;
    if (!message) {
        emit changed();
        return;
    }
    m_uploading = message->uploadStatus() == QLatin1String("uploading");
    m_failed = message->uploadStatus() == QLatin1String("failed");
    m_uploadProgress = std::clamp(message->uploadProgress(), 0.0, 1.0);
    if (message->poll) {
        const model::PollData &poll = *message->poll;
        m_kind = Poll;
        m_pollClosed = poll.isClosed();
        // Results show after the user's own vote or once the poll is closed. This flag also ends
        // voting: tapOption ignores taps and the vote button goes away.
        m_pollResults = poll.iVoted || m_pollClosed;
        m_pollQuestion = poll.question;
        m_pollType = pollTypeLabel(poll, m_pollClosed);
        m_pollVotes = pollVotesLabel(poll.totalVoters);
        m_pollMultiple = poll.multiple;
        m_pollVoteButton = poll.multiple && !m_pollResults;
        const PollLinks links = pollLinks(poll, m_pollClosed, message->out);
        m_pollCanAdd = links.add;
        m_pollCanRetract = links.retract;
        m_pollCanClose = links.close;
        // Choices still pending when the results appear can no longer be sent. They are dropped
        // before the loop below, which reads them for each option's "selected".
        if (m_pollResults)
            m_pollSelection.clear();
        for (const auto &option : pollDisplayOptions(poll, message->id.value_or(QString()), m_pollResults)) {
            m_pollOptions.push_back(
                QVariantMap{{QStringLiteral("id"), option.id}, {QStringLiteral("text"), option.text},
                    {QStringLiteral("percent"), pollPercent(option.votes, poll.totalVoters)},
                    {QStringLiteral("me"), option.me},
                    {QStringLiteral("correct"), poll.quiz && option.id == poll.correctId},
                    {QStringLiteral("votes"), option.votes},
                    {QStringLiteral("selected"), m_pollSelection.contains(option.id)},
                    {QStringLiteral("mark"), int(pollMark(poll, option))},
                    {QStringLiteral("voters"), poll.showWhoVoted ? pollVotersLine(option.voterNames) : QString()}});
        }
        // With the default width of 260 the poll takes 260; at 500 it stops at 300. The height
        // stays 0 for polls and file rows, as only albums and GIFs have one computed here.
        m_blockWidth = std::min(m_maxWidth, 300.0);
    } else if (message->gif) {
        const model::GifData &gif = *message->gif;
        m_kind = Gif;
        const QSizeF size = gifTileSize(gif);
        m_blockWidth = size.width();
        m_blockHeight = size.height();
        m_gifUrl = gif.previewUrl.isEmpty() ? gif.url : gif.previewUrl;
        // This says the star can be offered, which needs an id to look the GIF up by and an
        // address to show. Whether it is starred now is m_gifStarred.
        m_gifFavorite = !gif.id.isEmpty() && !m_gifUrl.isEmpty();
        m_gifEmoji = gif.e;
        m_gifBackground = gif.bg;
        if (auto *a = appState())
            m_gifStarred = a->media()->gifs()->isFavoriteGif(gif.id);
    } else if (!message->media.isEmpty()) {
        QList<model::MediaFile> album;
        for (const auto &file : std::as_const(message->media)) {
            if (albumTile(file))
                album.push_back(file);
        }
        // The mosaic is used only when every file fits it: two photos and a document all become
        // file rows. It also means a tile's position equals the file's index in message->media,
        // which openTile depends on.
        if (!album.isEmpty() && album.size() == message->media.size()) {
            m_kind = Album;
            // The namespace is spelled out because the member blockWidth() would otherwise hide
            // the free function.
            m_blockWidth = conversation::blockWidth(album, m_maxWidth);
            const auto cells = layoutAlbum(albumSizes(album), m_blockWidth);
            m_blockHeight = albumHeight(cells);
            // Stops at the shorter of the two lists, so no file is paired with a cell that the
            // layout did not return.
            for (qsizetype i = 0; i < album.size() && std::size_t(i) < cells.size(); ++i) {
                const auto &file = album[i];
                const auto &cell = cells[std::size_t(i)];
                const bool video = file.kind == QLatin1String("video");
                m_tiles.push_back(QVariantMap{{QStringLiteral("x"), cell.x}, {QStringLiteral("y"), cell.y},
                    {QStringLiteral("width"), cell.width}, {QStringLiteral("height"), cell.height},
                    {QStringLiteral("url"), video ? file.poster.value_or(QString()) : file.url.value_or(QString())},
                    {QStringLiteral("video"), video}, {QStringLiteral("dur"), file.dur},
                    // Until it is uploaded a photo shows from the bytes or the file it was picked as.
                    {QStringLiteral("local"), video ? QString() : localPhotoSource(file, qmlEngine(this))}});
            }
        } else {
            m_kind = Files;
            m_blockWidth = std::min(m_maxWidth, 280.0);
            // Without an app both pointers are null: the rows are still built, but with no tags,
            // no cover and nothing marked as current.
            state::PlaybackState *playback = appState() ? appState()->playback() : nullptr;
            const services::PlaybackService *player = playback ? playback->service() : nullptr;
            for (const auto &file : std::as_const(message->media)) {
                const bool music = musicTile(file, true, m_uploading || m_failed);
                // Current means loaded in the player, even when paused; "playing" below
                // additionally needs the player to be running. Since current implies a player,
                // that later call never meets a null pointer.
                const bool current = music && player && player->isCurrentFile(*message, file);
                m_musicCurrent = m_musicCurrent || current;
                // The tags are read in the background; the player's change notice brings them here.
                const auto tags = music && playback ? playback->trackTagsFor(file) : std::nullopt;
                const MusicLines lines
                    = musicLines(file, tags ? tags->title : std::nullopt, tags ? tags->artist : std::nullopt);
                const QByteArray cover = tags ? tags->cover.value_or(QByteArray()) : QByteArray();
                m_files.push_back(QVariantMap{{QStringLiteral("name"), file.name},
                    {QStringLiteral("badge"), fileBadge(file)}, {QStringLiteral("size"), file.sizeLabel(&l10n::tr)},
                    {QStringLiteral("audio"), music || file.kind == QLatin1String("audio")},
                    {QStringLiteral("dur"), file.dur}, {QStringLiteral("playing"), current && player->playing()},
                    {QStringLiteral("current"), current}, {QStringLiteral("title"), lines.title},
                    {QStringLiteral("meta"), lines.meta},
                    {QStringLiteral("cover"),
                        cover.isEmpty() ? QString()
                                        : LocalPictures::sourceFor(qmlEngine(this), cover) + QStringLiteral("/disc")}});
            }
        }
        if (m_uploading) {
            // No single file is named, so the counter covers the message as a whole. With a total
            // of 2048 bytes and a progress of 0.25, the two numbers formatted are 512 and 2048.
            const qint64 total = uploadTotal(message->media, nullptr);
            m_uploadLabel = QStringLiteral("%1 / %2").arg(
                fmtUpBytes(qint64(double(total) * m_uploadProgress)), fmtUpBytes(total));
        }
    }
    emit changed();
    // Comes after the rebuild because the clip line depends on m_musicCurrent, which the file loop
    // has just set.
    refreshClipLine();
}

void MediaTileView::refreshClipLine()
{
    QString line;
    if (const auto *a = appState(); a && m_musicCurrent) {
        const services::PlaybackService *player = a->playback()->service();
        line = services::fmtClip(std::chrono::milliseconds(player->positionMs())) + QStringLiteral(" / ")
            + services::fmtClip(std::chrono::milliseconds(player->durationMs()));
    }
    // Position notices can come more often than the formatted text changes, so the signal is sent
    // only for a different line. When no file here is current the line becomes empty.
    if (line == m_clipLine)
        return;
    m_clipLine = line;
    emit clipLineChanged();
}

void MediaTileView::tapOption(const QString &optionId)
{
    auto *a = appState();
    const state::MessagePtr message = m_data.message;
    if (!a || !message || !message->poll || m_pollResults || m_index < 0)
        return;
    // A single-answer poll votes at once and keeps no selection.
    if (!message->poll->multiple) {
        a->media()->polls()->vote(m_index, {optionId});
        return;
    }
    // removeOne returns false when the option was not chosen, and only then is it added. Tapping
    // A, B and A again leaves just B.
    if (!m_pollSelection.removeOne(optionId))
        m_pollSelection << optionId;
    refresh();
}

void MediaTileView::voteChosen()
{
    auto *a = appState();
    // refresh sets m_pollVoteButton only for a message with a multiple-choice poll, which is why
    // the message and its poll are not tested again before the loop.
    if (!a || m_index < 0 || !m_pollVoteButton || m_pollSelection.isEmpty())
        return;
    // In the poll's order, whatever order they were picked in.
    QStringList chosen;
    for (const auto &option : m_data.message->poll->options) {
        if (m_pollSelection.contains(option.id))
            chosen << option.id;
    }
    // Cleared before the vote goes out, so a refresh triggered during that call does not show the
    // options as still pending.
    m_pollSelection.clear();
    a->media()->polls()->vote(m_index, chosen);
    refresh();
}

void MediaTileView::retractVote()
{
    if (auto *a = appState(); a && m_index >= 0 && m_pollCanRetract)
        a->media()->polls()->vote(m_index, {});
}

void MediaTileView::closePoll()
{
    if (auto *a = appState(); a && m_index >= 0 && m_pollCanClose)
        a->media()->polls()->closePoll(m_index);
}

bool MediaTileView::addOption(const QString &text)
{
    const QString option = text.trimmed();
    auto *a = appState();
    if (!a || m_index < 0 || !m_pollCanAdd || option.isEmpty())
        return false;
    a->media()->polls()->addOption(m_index, option);
    // True means that the text was handed to the poll state, not that the option has been
    // accepted.
    return true;
}

void MediaTileView::toggleGifFavorite()
{
    auto *a = appState();
    if (!a || !m_data.message || !m_data.message->gif || !m_gifFavorite)
        return;
    state::detach(a->media()->gifs()->toggleFavoriteGif(*m_data.message->gif));
}

void MediaTileView::cancelUpload()
{
    if (auto *a = appState(); a && m_index >= 0)
        a->media()->uploads()->cancelUploadOf(a->chatStore()->active(), m_index);
}

void MediaTileView::retryUpload()
{
    if (auto *a = appState(); a && m_index >= 0)
        a->media()->uploads()->retryUploadOf(a->chatStore()->active(), m_index);
}

void MediaTileView::openTile(int fileIndex, double x, double y, double width, double height)
{
    auto *a = appState();
    const state::MessagePtr message = m_data.message;
    if (!a || !message || m_kind != Album || fileIndex < 0 || fileIndex >= int(message->media.size()))
        return;
    // Stays unset unless both sides are positive, which tells the viewer that there is no place to
    // fly from.
    std::optional<QRectF> from;
    if (width > 0 && height > 0)
        from = QRectF(x, y, width, height);
    a->viewer()->openMediaViewer(message, fileIndex, from);
}

// The order of the tests decides the outcome: viewer pages first, then music, then everything
// else. While an upload runs or has failed, musicTile refuses the file, so an audio row falls
// through to the last step, which is told whether the upload is running.
void MediaTileView::openFile(int fileIndex)
{
    auto *a = appState();
    const state::MessagePtr message = m_data.message;
    if (!a || !message || fileIndex < 0 || fileIndex >= int(message->media.size()))
        return;
    const model::MediaFile &file = message->media.at(fileIndex);
    if (model::viewerPage(file)) {
        a->viewer()->openMediaViewer(message, fileIndex);
        return;
    }
    if (musicTile(file, true, m_uploading || m_failed)) {
        services::PlaybackService *player = a->playback()->service();
        // A second tap on the loaded file pauses or resumes it; calling playMusicFile again would
        // be a new start request.
        if (player->isCurrentFile(*message, file))
            player->toggle();
        else
            a->playback()->playMusicFile(message, fileIndex);
        return;
    }
    state::detach(openMessageFile(a, file, m_uploading), QStringLiteral("Files"));
}

void MediaTileView::openCover(int fileIndex)
{
    auto *a = appState();
    const state::MessagePtr message = m_data.message;
    if (!a || !message || fileIndex < 0 || fileIndex >= int(message->media.size()))
        return;
    const model::MediaFile &file = message->media.at(fileIndex);
    if (!musicTile(file, true, m_uploading || m_failed))
        return;
    const auto tags = a->playback()->trackTagsFor(file);
    // Nothing opens while the tags are still unread, or when they hold no cover or an empty one.
    if (tags && tags->cover && !tags->cover->isEmpty())
        a->viewer()->openCoverViewer(*tags->cover, file.name);
}

} // namespace conversation
