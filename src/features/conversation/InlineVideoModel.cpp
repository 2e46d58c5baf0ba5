/*
 * Plays one video file of a message tile silently and in a loop, keeping a player only while
 * playing is allowed. Changes of tile, file index, settings or overlays lead to evaluate(), which
 * compares the wanted source with the current one and either arms the delay timer or tears the
 * player down. When the timer fires, start() builds the player and its output, then detaches the
 * open() coroutine that loads the address. The player's position reports drive the label, the
 * switch to showing video and the storing of a missing size. Since the player can be replaced
 * while open() waits, m_player also serves to tell whether that wait still matters.
 */
#include "features/conversation/InlineVideoModel.h"

#include "features/conversation/MediaTileRules.h"
#include "features/conversation/MediaTileView.h"
#include "services/playback/MediaEngine.h"
#include "services/playback/MpvPlayer.h"
#include "services/playback/MpvVideoOutput.h"
#include "state/AppState.h"
#include "state/Detach.h"
#include "state/media/ViewerState.h"
#include "state/settings/SettingsState.h"
#include "state/stores/OverlayState.h"

namespace conversation {

InlineVideoModel::InlineVideoModel(QObject *parent)
    : QObject(parent)
{
    m_delay.setSingleShot(true);
    m_delay.setInterval(kStartDelayMs);
    connect(&m_delay, &QTimer::timeout, this, &InlineVideoModel::start);
    // The setters only store a value and emit inputChanged; this link is what makes them take
    // effect.
    connect(this, &InlineVideoModel::inputChanged, this, &InlineVideoModel::evaluate);
}

InlineVideoModel::~InlineVideoModel()
{
    teardown();
}

state::AppState *InlineVideoModel::app() const
{
    return m_tile ? m_tile->appState() : nullptr;
}

state::MessagePtr InlineVideoModel::message() const
{
    return m_tile ? m_tile->message() : nullptr;
}

void InlineVideoModel::setTile(MediaTileView *tile)
{
    if (tile == m_tile)
        return;
    // Links to the former tile are cut first, otherwise its signals would go on triggering
    // evaluate() for a tile this model has left.
    for (const auto &link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    m_tile = tile;
    if (m_tile) {
        m_links << connect(m_tile, &MediaTileView::changed, this, &InlineVideoModel::evaluate);
        m_links << connect(m_tile, &MediaTileView::appChanged, this, &InlineVideoModel::evaluate);
        m_links << connect(m_tile, &MediaTileView::rowDataChanged, this, &InlineVideoModel::evaluate);
    }
    emit inputChanged();
}

void InlineVideoModel::setFileIndex(int index)
{
    if (index == m_fileIndex)
        return;
    m_fileIndex = index;
    emit inputChanged();
}

QObject *InlineVideoModel::outputObject() const
{
    return m_output.get();
}

bool InlineVideoModel::showsVideo() const
{
    // Permission is asked afresh here, so the answer turns false with the setting or overlay
    // itself, even if evaluate() has not yet removed the output.
    return m_output && m_ready && allowed();
}

QString InlineVideoModel::source() const
{
    const state::MessagePtr m = message();
    if (!m || m_fileIndex < 0 || m_fileIndex >= m->media.size())
        return {};
    const model::MediaFile &file = m->media[m_fileIndex];
    // A non-empty url wins over the local path. open() tests the same condition to tell whether
    // the source needs a playable address.
    if (file.url && !file.url->isEmpty())
        return *file.url;
    return file.path.value_or(QString());
}

bool InlineVideoModel::allowed() const
{
    const state::AppState *a = app();
    if (!a)
        return false;
    return inlineVideoPlays(a->settings()->videoAutoplay(), a->overlays()->overlayBlocksGestures());
}

QString InlineVideoModel::label() const
{
    const state::MessagePtr m = message();
    const QString stored
        = m && m_fileIndex >= 0 && m_fileIndex < m->media.size() ? m->media[m_fileIndex].dur : QString();
    return inlineVideoLabel(m_durationMs, m_positionMs, stored);
}

void InlineVideoModel::evaluate()
{
    // Many signals end here, so the two links are remade only when the tile's application state
    // differs from the watched one.
    if (state::AppState *a = app(); a != m_watched) {
        // The autoplay switch and the overlays decide whether the tile plays.
        disconnect(m_settingsLink);
        disconnect(m_overlaysLink);
        m_watched = a;
        if (a) {
            m_settingsLink
                = connect(a->settings(), &state::SettingsState::settingsChanged, this, &InlineVideoModel::evaluate);
            m_overlaysLink
                = connect(a->overlays(), &state::OverlayState::overlaysChanged, this, &InlineVideoModel::evaluate);
        }
    }
    const QString src = source();
    if (src != m_source) {
        teardown(); // another video in this tile
        m_source = src;
    }
    // A running timer or a living player is left alone, so repeated signals neither postpone the
    // start nor restart the video.
    if (allowed() && !m_source.isEmpty()) {
        if (!m_player && !m_delay.isActive())
            m_delay.start();
    } else if (m_player || m_delay.isActive()) {
        teardown();
    }
    emit changed();
}

void InlineVideoModel::start()
{
    if (m_player || !allowed() || m_source.isEmpty())
        return;
    services::ensureMediaEngine();
    // User configuration, scripts and default key bindings are off, so a personal mpv setup does
    // not change how tiles play. The libmpv output lets the application draw the frames itself,
    // which MpvVideoOutput depends on.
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
        {"ao", "null"}, // never a sound
        {"mute", "yes"},
        {"volume", "0"},
        {"loop-file", "inf"},
    };
    m_player = services::MpvPlayer::create(options);
    // Without a player the model stays idle, and the next evaluate() that still allows playing
    // arms the delay again.
    if (!m_player)
        return;
    m_output = std::make_unique<services::MpvVideoOutput>(m_player->core());
    // Frame size is read on position reports: the first one with a positive width and height sets
    // m_ready. A position of 1.25 s is kept as 1250 ms. frameSize() runs on each report, but its
    // rule refuses sizes of zero and files that already have both dimensions.
    connect(m_player.get(), &services::MpvPlayer::positionChanged, this, [this](double seconds) {
        m_positionMs = qint64(seconds * 1000);
        if (m_player) {
            const QSize size = m_player->videoSize();
            if (!m_ready && size.width() > 0 && size.height() > 0) {
                m_ready = true;
                m_player->setVolume(0);
            }
            frameSize(size.width(), size.height());
        }
        emit changed();
    });
    // Lengths of zero or less are ignored, so an unknown length does not replace a known one.
    connect(m_player.get(), &services::MpvPlayer::durationChanged, this, [this](double seconds) {
        if (seconds > 0) {
            m_durationMs = qint64(seconds * 1000);
            emit changed();
        }
    });
    emit changed();
    state::detach(open(m_source), QStringLiteral("InlineVideo"));
}

// The address is taken by value because the coroutine needs its own copy across suspensions. After
// each wait it checks first that the model still exists, then that m_player is the player it began
// with; a teardown in between ends it quietly.
QCoro::Task<> InlineVideoModel::open(QString source)
{
    QPointer self(this);
    services::MpvPlayer *player = m_player.get();
    const state::MessagePtr m = message();
    const bool remote = m && m_fileIndex >= 0 && m_fileIndex < m->media.size() && m->media[m_fileIndex].url
        && !m->media[m_fileIndex].url->isEmpty();
    if (remote) {
        // A service address plays through a fresh signature, as the viewer's does.
        state::AppState *a = app();
        const state::MediaAddresses *addresses = a ? a->viewer()->addresses() : nullptr;
        if (!addresses)
            co_return;
        source = co_await addresses->playableMediaUrl(source);
        if (!self || m_player.get() != player || source.isEmpty())
            co_return;
    }
    co_await player->open(source);
    if (!self || m_player.get() != player)
        co_return;
    m_player->setVolume(0);
}

void InlineVideoModel::frameSize(int width, int height)
{
    const state::MessagePtr m = message();
    if (!m || m_fileIndex < 0 || m_fileIndex >= m->media.size()
        || !inlineVideoStampsSize(m->media[m_fileIndex], width, height))
        return;
    if (state::AppState *a = app())
        a->viewer()->stampMediaSize(m.get(), m_fileIndex, width, height);
}

void InlineVideoModel::teardown()
{
    // The timer stops first so that no start follows. The output goes before the player whose core
    // it was built on, and the signals are cut before halt() so that its last reports do not reach
    // this model. m_source is kept, which lets evaluate() start the same video again later.
    m_delay.stop();
    m_output.reset();
    if (m_player) {
        m_player->disconnect(this);
        m_player->halt();
        m_player.release()->deleteLater(); // may be inside one of its own events
    }
    m_ready = false;
    m_positionMs = 0;
}

} // namespace conversation
