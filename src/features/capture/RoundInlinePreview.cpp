/*
 * Plays a round note silently in its tile, using a place in a shared pool and an mpv player of its
 * own. Setting the note or the pool, or a change in the note, leads to tryStart(), which asks the
 * pool for a place and then either goes on to start() or waits for the grant. start() creates the
 * player and its output, and open() loads the source as a detached coroutine. onPlayback() pauses
 * or restarts the player as the note becomes or stops being the current clip.
 */
#include "features/capture/RoundInlinePreview.h"

#include "services/playback/MediaEngine.h"
#include "services/playback/MpvPlayer.h"
#include "services/playback/MpvVideoOutput.h"
#include "state/AppState.h"
#include "state/Detach.h"
#include "state/media/ViewerState.h"

#include <QTimer>

namespace capture {

// The object's own address in hex makes the key unique among live previews.
RoundInlinePreview::RoundInlinePreview(QObject *parent)
    : QObject(parent)
    , m_key(QStringLiteral("round-%1").arg(quintptr(this), 0, 16))
{ }

RoundInlinePreview::~RoundInlinePreview()
{
    // The output was built on the player's core, so it goes before the player does.
    m_output.reset();
    if (m_player) {
        m_player->disconnect(this);
        m_player->halt();
        m_player.release()->deleteLater(); // may be inside one of its own events
    }
    if (m_pool)
        m_pool->release(m_key); // the next waiting tile takes the place
}

QObject *RoundInlinePreview::outputObject() const
{
    return m_output.get();
}

void RoundInlinePreview::setNote(NoteTileView *note)
{
    if (m_note == note)
        return;
    if (m_note)
        m_note->disconnect(this);
    m_note = note;
    if (m_note) {
        connect(m_note, &NoteTileView::playbackChanged, this, &RoundInlinePreview::onPlayback);
        connect(m_note, &NoteTileView::changed, this, &RoundInlinePreview::tryStart);
        // Read before a player exists, so that start() can create it paused for a note that is
        // already current.
        m_mine = m_note->current();
    }
    emit changed();
    // After the tile has set its other properties.
    QTimer::singleShot(0, this, &RoundInlinePreview::tryStart);
}

void RoundInlinePreview::setPool(RoundPreviewPool *pool)
{
    if (m_pool == pool)
        return;
    if (m_pool)
        m_pool->disconnect(this);
    m_pool = pool;
    if (m_pool)
        connect(m_pool, &RoundPreviewPool::granted, this, [this](const QString &key) {
            // The grant carries only a key, so each preview compares it with its own and takes the
            // place only while still waiting.
            if (key == m_key && m_waiting) {
                m_waiting = false;
                start();
            }
        });
    emit changed();
    QTimer::singleShot(0, this, &RoundInlinePreview::tryStart);
}

void RoundInlinePreview::tryStart()
{
    if (m_player || m_waiting || !m_note || !m_pool || m_note->circleSource().isEmpty())
        return;
    if (!m_pool->acquire(m_key)) {
        m_waiting = true; // the pool tells when a place frees
        return;
    }
    start();
}

void RoundInlinePreview::start()
{
    if (m_player || !m_note)
        return;
    services::ensureMediaEngine();
    const services::MpvCore::Options options = {
        {"config", "no"},
        {"terminal", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"osc", "no"},
        {"input-default-bindings", "no"},
        {"msg-level", "all=error"},
        {"demuxer-lavf-o", "protocol_whitelist=[tcp,tls,file,http,https,crypto]"},
        {"vo", "libmpv"},
        {"ao", "null"}, // a muted preview needs no sound device
        {"mute", "yes"},
        {"volume", "0"},
        {"loop-file", "inf"},
        {"pause", m_mine ? "yes" : "no"},
    };
    m_player = services::MpvPlayer::create(options);
    if (!m_player) {
        // The place was taken before start() ran, so a failed creation gives it back.
        if (m_pool)
            m_pool->release(m_key);
        return;
    }
    m_output = std::make_unique<services::MpvVideoOutput>(m_player->core());
    emit changed();
    state::detach(open(m_note->circleSource()), QStringLiteral("RoundPreview"));
}

QCoro::Task<> RoundInlinePreview::open(QString source)
{
    // The preview can be destroyed during either wait below, so self is checked before any member
    // is touched again.
    QPointer self(this);
    if (source.contains(QLatin1String("://")) && m_note) {
        // A service address is played through a fresh signature, as the window's player does.
        auto *app = qobject_cast<state::AppState *>(m_note->appObject());
        const state::MediaAddresses *addresses = app ? app->viewer()->addresses() : nullptr;
        if (addresses)
            source = co_await addresses->playableMediaUrl(source);
        if (!self || !m_player)
            co_return;
    }
    services::MpvPlayer *player = m_player.get();
    co_await player->open(source);
    if (!self || m_player.get() != player)
        co_return;
    // m_mine may have changed while the source was opening, so the pause state is applied again.
    m_player->setVolume(0);
    m_player->setPaused(m_mine);
}

void RoundInlinePreview::onPlayback()
{
    if (!m_note)
        return;
    const bool mine = m_note->current();
    if (mine == m_mine)
        return;
    // Kept up to date even without a player, because start() reads it for the initial pause
    // option.
    m_mine = mine;
    if (!m_player)
        return;
    if (mine) {
        m_player->setPaused(true); // the window's player has the note now
    } else {
        m_player->setVolume(0);
        m_player->seek(0);
        m_player->setPaused(false);
    }
}

} // namespace capture
