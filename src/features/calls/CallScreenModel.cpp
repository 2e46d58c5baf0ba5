/*
 * Holds the state of the call screen and turns room changes, timers and user input into layout,
 * focus, visibility of the controls and call time. The room's changed signal drives onRoom, which
 * picks the focus, decides whether a one-to-one call is over and restores stored volumes. Three
 * tile models show the same room through different filters, and refreshSpot keeps them in step
 * with the focus key. A self-renewing tick counts the call time and pushes a snapshot to the host.
 * Everything the host must do, such as hanging up, goes through optional callbacks in the chrome.
 */
#include "features/calls/CallScreenModel.h"

#include "features/calls/CallPalette.h"
#include "features/calls/CallScreenMenus.h"
#include "features/calls/CallTileModel.h"
#include "features/calls/CallTileSpec.h"
#include "features/calls/LiveKitRoom.h"
#include "l10n/L10n.h"
#include "storage/PrefsStore.h"

#include <algorithm>

namespace calls {

namespace {
const QString kScreenPrefix = QStringLiteral("screen:");
const QString kCamPrefix = QStringLiteral("cam:");
// Followed by the participant's identity, this is the preference key that restoreVolume reads and
// persistVolume writes.
const QString kVolumePrefix = QStringLiteral("call_vol_");
} // namespace

CallScreenModel::CallScreenModel(LiveKitRoom &room, CallChrome chrome, util::Clock &clock, storage::PrefsStore *prefs,
    CallPalette *palette, QObject *parent)
    : QObject(parent)
    , m_room(&room)
    , m_chrome(std::move(chrome))
    , m_clock(clock)
    , m_prefs(prefs)
    , m_palette(palette)
    , m_grid(new CallTileModel(room, this))
    , m_strip(new CallTileModel(room, this))
    , m_spot(new CallTileModel(room, this))
    , m_menus(new CallScreenMenus(*this, room, this))
{
    m_elapsedSec = std::max<qint64>(0, m_chrome.startSec);
    // A call that is already running goes on from its time: with startSec 65 and a clock at 100000
    // ms the start mark becomes 35000. With 0 the mark stays empty until the first tick that finds
    // the room connected.
    if (m_elapsedSec > 0)
        m_connectedAtMs = m_clock.nowMs() - m_elapsedSec * 1000;
    refreshSpot();
    connect(&room, &LiveKitRoom::changed, this, &CallScreenModel::onRoom);
    if (palette)
        connect(palette, &CallPalette::changed, this, &CallScreenModel::callChanged);
    armTick();
    if (m_prefs && m_prefs->getBool(QStringLiteral("call_ptt")).value_or(false)) {
        m_pushToTalk = true;
        // Push-to-talk starts with the microphone off; keyEvent turns it on while the space bar is
        // held.
        auto muting = room.setMicrophoneEnabled(false);
        Q_UNUSED(muting);
    }
}

CallScreenModel::~CallScreenModel()
{
    m_ticker.cancel();
    m_hideTimer.cancel();
    m_autoFocusTimer.cancel();
}

QObject *CallScreenModel::roomObject() const
{
    return m_room.data();
}

QObject *CallScreenModel::gridTiles() const
{
    return m_grid;
}

QObject *CallScreenModel::stripTiles() const
{
    return m_strip;
}

QObject *CallScreenModel::spotTiles() const
{
    return m_spot;
}

QObject *CallScreenModel::menusObject() const
{
    return m_menus;
}

// Null while the room is gone or has no inner room yet. A result that isn't null proves that
// m_room is alive, which micOn, camOn and snapshot rely on.
rtc::Participant *CallScreenModel::local() const
{
    return m_room && m_room->room() ? m_room->room()->localParticipant() : nullptr;
}

// Zero also stands for a missing room, so zero alone doesn't prove that the other side left;
// onRoom checks the phase as well.
int CallScreenModel::remoteCount() const
{
    return m_room && m_room->room() ? int(m_room->room()->remoteParticipants().size()) : 0;
}

int CallScreenModel::phase() const
{
    return m_room ? int(m_room->phase()) : int(Connecting);
}

// A one-to-one call counts as calling while no remote is in the room. A group call never does, as
// one may sit in it alone.
bool CallScreenModel::calling() const
{
    return !m_chrome.group && remoteCount() == 0;
}

QString CallScreenModel::error() const
{
    return m_room ? m_room->error() : QString();
}

QString CallScreenModel::mediaError() const
{
    return m_room ? m_room->mediaError() : QString();
}

bool CallScreenModel::reconnecting() const
{
    return m_room && m_room->reconnecting();
}

bool CallScreenModel::deafened() const
{
    return m_room && m_room->deafened();
}

bool CallScreenModel::micOn() const
{
    rtc::Participant *me = local();
    return me && m_room->micEnabledOf(me);
}

bool CallScreenModel::camOn() const
{
    rtc::Participant *me = local();
    return me && m_room->cameraTrackOf(me);
}

bool CallScreenModel::sharing() const
{
    return m_room && m_room->localScreenTrack();
}

int CallScreenModel::participantCount() const
{
    return m_room ? int(m_room->participants().size()) : 0;
}

CallScreenModel::QualityLook CallScreenModel::qualityLook(int quality)
{
    switch (rtc::ConnectionQuality(quality)) {
    case rtc::ConnectionQuality::Excellent:
        // No colour means "use the palette's accent", which qualityColor resolves, so the best
        // quality follows the theme while the others have fixed colours.
        return {QStringLiteral("Отличная связь"), std::nullopt};
    case rtc::ConnectionQuality::Good:
        return {QStringLiteral("Средняя связь"), QColor(0xE8, 0xC3, 0x4A)};
    case rtc::ConnectionQuality::Poor:
        return {QStringLiteral("Слабая связь"), QColor(0xFF, 0x7A, 0x8A)};
    default:
        return {QStringLiteral("Связь…"), QColor(0x6B, 0x68, 0x78)};
    }
}

QString CallScreenModel::qualityText() const
{
    return qualityLook(m_room ? int(m_room->localQuality()) : 0).text;
}

QColor CallScreenModel::qualityColor() const
{
    const QualityLook look = qualityLook(m_room ? int(m_room->localQuality()) : 0);
    if (look.color)
        return *look.color;
    return m_palette ? m_palette->accent() : CallPalette().accent();
}

// Changes nothing, so the more menu can name the coming layout with the same rule that cycleLayout
// applies at the tap.
CallScreenModel::Layout CallScreenModel::nextLayout() const
{
    switch (m_layout) {
    case Layout::Grid:
        return Layout::Focus;
    case Layout::Focus:
        return Layout::Auto;
    case Layout::Auto:
        break;
    }
    return Layout::Grid;
}

QString CallScreenModel::durationText() const
{
    return CallPalette::fmtCallDuration(std::max<qint64>(0, m_elapsedSec));
}

void CallScreenModel::setPanelOpen(bool open)
{
    if (m_panelOpen == open)
        return;
    m_panelOpen = open;
    emit panelOpenChanged();
}

void CallScreenModel::setDevicesOpen(bool open)
{
    if (m_devicesOpen == open)
        return;
    m_devicesOpen = open;
    emit devicesOpenChanged();
}

void CallScreenModel::setMirrorSelf(bool on)
{
    if (m_mirrorSelf == on)
        return;
    m_mirrorSelf = on;
    emit mirrorSelfChanged();
}

void CallScreenModel::setHideSelf(bool on)
{
    if (m_hideSelf == on)
        return;
    m_hideSelf = on;
    // Only the grid and the strip are told; the spot model keeps showing whatever tile is in
    // focus.
    m_grid->setHideSelf(on);
    m_strip->setHideSelf(on);
    emit hideSelfChanged();
}

void CallScreenModel::toggleMic()
{
    if (!m_room)
        return;
    // The lambda captures nothing and takes its state as parameters: these are copied into the
    // coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension. The guarded pointers are tested after the await because the screen may have
    // closed. The push then tells the host of the new mute state without waiting for the next
    // tick.
    [](QPointer<CallScreenModel> self, QPointer<LiveKitRoom> room, bool on) -> QCoro::Task<void> {
        co_await room->setMicrophoneEnabled(on);
        if (self && room)
            self->pushState();
    }(this, m_room, !micOn());
}

void CallScreenModel::toggleCamera()
{
    if (!m_room)
        return;
    auto running = m_room->setCameraEnabled(!camOn());
    Q_UNUSED(running);
}

void CallScreenModel::toggleDeafened()
{
    if (!m_room)
        return;
    auto running = m_room->setDeafened(!m_room->deafened());
    Q_UNUSED(running);
}

// Stopping is done here, but starting needs a source first, so it only asks the interface for the
// picker.
void CallScreenModel::toggleShare()
{
    if (sharing())
        stopShare();
    else
        emit sharePickerRequested();
}

void CallScreenModel::stopShare()
{
    if (!m_room)
        return;
    auto running = m_room->setScreenShareEnabled(false);
    Q_UNUSED(running);
}

void CallScreenModel::changeShareSource()
{
    if (!m_room)
        return;
    // The running share is ended and awaited before the picker is requested, so dismissing the
    // picker leaves no share running.
    [](QPointer<CallScreenModel> self, QPointer<LiveKitRoom> room) -> QCoro::Task<void> {
        co_await room->setScreenShareEnabled(false);
        if (self && room)
            emit self->sharePickerRequested();
    }(this, m_room);
}

void CallScreenModel::flipCamera()
{
    if (m_chrome.onFlipCamera)
        m_chrome.onFlipCamera();
}

// Layout and focus key change together here and nowhere else in the methods below. The early
// return lets onRoom call this on each room change. The spot is updated before the signal so that
// listeners read the new one; as refreshSpot may signal too, layoutChanged can arrive twice for
// one change.
void CallScreenModel::setLayout(Layout layout, const QString &focusKey)
{
    if (m_layout == layout && m_focusKey == focusKey)
        return;
    m_layout = layout;
    m_focusKey = focusKey;
    refreshSpot();
    emit layoutChanged();
}

void CallScreenModel::cycleLayout()
{
    const Layout next = nextLayout();
    // The key is kept on the way back to the grid, so the next round of focus returns to the same
    // tile. A default is sought only when there is no key.
    QString key = m_focusKey;
    if (next != Layout::Grid && key.isEmpty())
        key = defaultFocusKey();
    setLayout(next, key);
}

// A second tap on the focused tile returns to the grid and, unlike cycling, forgets the key. Any
// other tap pins the tile in Focus, even out of Auto.
void CallScreenModel::toggleFocus(const QString &key)
{
    if (m_layout != Layout::Grid && m_focusKey == key)
        setLayout(Layout::Grid, QString());
    else
        setLayout(Layout::Focus, key);
}

// Keeps the layout, so in Auto a later speaker can still take the focus away from the chosen tile.
void CallScreenModel::selectFocus(const QString &key)
{
    setLayout(m_layout, key);
}

bool CallScreenModel::hasSpec(const QString &key) const
{
    if (!m_room || key.isEmpty())
        return false;
    const QList<CallTileSpec> tiles = buildTileSpecs(*m_room);
    return std::any_of(tiles.begin(), tiles.end(), [&](const CallTileSpec &s) { return s.key() == key; });
}

// Prefers a screen share, then the first remote tile. If all tiles are one's own, the first is
// taken only when there are at least two; otherwise the key stays empty.
QString CallScreenModel::defaultFocusKey() const
{
    if (!m_room)
        return {};
    if (rtc::Participant *sharer = m_room->anyScreenSharer())
        return kScreenPrefix + sharer->identity();
    const QList<CallTileSpec> tiles = buildTileSpecs(*m_room);
    for (const CallTileSpec &s : tiles) {
        if (!s.participant->isLocal())
            return s.key();
    }
    return tiles.size() >= 2 ? tiles.first().key() : QString();
}

void CallScreenModel::setAdmin(bool admin)
{
    // The right only counts in a group, so a one-to-one call can't be given admin entries.
    admin = admin && m_chrome.group;
    if (admin == m_chrome.admin)
        return;
    m_chrome.admin = admin;
    // An open menu shows the entries the right now allows.
    m_menus->overlay().refresh();
}

// The focused tile: the remembered key while its tile exists, else the first tile.
void CallScreenModel::refreshSpot()
{
    QString spot;
    if (hasSpec(m_focusKey)) {
        spot = m_focusKey;
    } else if (m_room) {
        const QList<CallTileSpec> tiles = buildTileSpecs(*m_room);
        if (!tiles.isEmpty())
            spot = tiles.first().key();
    }
    // m_focusKey is left alone when the first tile steps in, so the remembered tile takes the spot
    // back once it reappears. The strip leaves out the spot's key, which keeps one tile from
    // showing in both places. The filters are set on each call, but the signal goes out only if
    // the key moved.
    const bool changed = spot != m_spotKey;
    m_spotKey = spot;
    m_spot->setOnlyKey(spot);
    m_strip->setExcludeKey(spot);
    if (changed)
        emit layoutChanged();
}

// Runs on each room change in a fixed order: new and ended shares, the speaker in Auto, the spot,
// and then who is still in the call. Layout comes first because the later part can return early or
// hang up.
void CallScreenModel::onRoom()
{
    if (!m_room)
        return;
    LiveKitRoom &room = *m_room;
    const QList<rtc::Participant *> people = room.participants();
    QStringList current;
    for (rtc::Participant *p : people) {
        if (room.screenTrackOf(p))
            current << kScreenPrefix + p->identity();
    }
    Layout layout = m_layout;
    QString focus = m_focusKey;
    // A share not seen at the last change takes the focus from any layout. With screen:a known and
    // screen:a, screen:b present, screen:b wins; at the next change it is known too, so a user who
    // moved the focus away isn't pulled back.
    for (const QString &key : current) {
        if (!m_knownScreens.contains(key)) {
            layout = Layout::Focus;
            focus = key;
            break;
        }
    }
    // The focused share has ended. Focus falls back to the grid, while Auto stays and waits for a
    // speaker.
    if (focus.startsWith(kScreenPrefix) && !current.contains(focus)) {
        focus.clear();
        if (layout == Layout::Focus)
            layout = Layout::Grid;
    }
    // Auto follows speakers only while nobody shares a screen. Just the first remote speaker in
    // list order is considered.
    if (layout == Layout::Auto && !room.anyScreenSharer()) {
        for (rtc::Participant *p : people) {
            if (p->isLocal() || !p->isSpeaking())
                continue;
            const QString key = kCamPrefix + p->identity();
            if (key != focus) {
                m_autoFocusTimer.cancel();
                // The focus moves after a delay, so a short word doesn't make the tiles jump. Each
                // room change that still finds this speaker out of focus starts the delay anew,
                // and the layout is tested again at its end because the user may have left Auto.
                m_autoFocusTimer = m_clock.after(kAutoFocusMs, this, [this, key] {
                    if (m_layout == Layout::Auto)
                        setLayout(Layout::Auto, key);
                });
            }
            break;
        }
    }
    // Replaced and not added to, so a share that stops and later starts again counts as new.
    m_knownScreens = QSet<QString>(current.begin(), current.end());
    setLayout(layout, focus);
    // Needed besides setLayout, which returns early when layout and key are unchanged although
    // tiles may have come or gone.
    refreshSpot();

    // A room that is reconnecting has dropped its remotes for the moment: the other side has not left, and the
    // count from before the drop is what their return is measured against.
    if (room.reconnecting()) {
        // Remembered past the reconnect: from now on an empty room leads to a wait and not to an
        // immediate hang-up.
        m_droppedOnce = true;
        m_aloneTimer.cancel();
        emit callChanged();
        return;
    }
    const int n = remoteCount();
    if (n > 0)
        m_aloneTimer.cancel();
    // The other side of a one-to-one call is gone when the last count was above zero and now, in a
    // connected room, it is zero. Without an earlier drop the call ends at once; after one, the
    // remote gets kRejoinGraceMs to come back. A call nobody has joined yet has a last count of
    // zero and doesn't end here.
    if (!m_chrome.group && m_remoteCount > 0 && n == 0 && room.phase() == LkPhase::Connected) {
        if (!m_droppedOnce) {
            // Cleared before the callback, so a room change set off by hanging up can't pass the
            // test above and hang up twice.
            m_remoteCount = 0;
            if (m_chrome.onHangUp)
                m_chrome.onHangUp();
            return;
        }
        // One wait at a time: further room changes must not prolong it. m_remoteCount keeps its
        // old value meanwhile, and a returning remote cancels the timer above.
        if (!m_aloneTimer.active()) {
            m_aloneTimer = m_clock.after(kRejoinGraceMs, this, [this] {
                m_aloneTimer.cancel();
                // Everything is tested again, because the room may have gone, refilled or begun to
                // reconnect during the wait.
                if (m_room && remoteCount() == 0 && m_room->phase() == LkPhase::Connected && !m_room->reconnecting()
                    && m_chrome.onHangUp) {
                    m_remoteCount = 0;
                    m_chrome.onHangUp();
                }
            });
        }
        emit callChanged();
        return;
    }
    if (n > m_remoteCount && room.room()) {
        for (rtc::Participant *p : room.room()->remoteParticipants()) {
            // Only identities without a volume in the room are restored, so a level set during
            // this call isn't overwritten by the stored one.
            if (!room.volumes().contains(p->identity()))
                restoreVolume(p);
        }
    }
    m_remoteCount = n;
    emit callChanged();
}

void CallScreenModel::restoreVolume(rtc::Participant *participant)
{
    if (!m_prefs || !m_room)
        return;
    const std::optional<double> stored = m_prefs->getDouble(kVolumePrefix + participant->identity());
    // A stored 1.0 is treated like no entry, so the room's volume is left as it is.
    if (!stored || *stored == 1.0)
        return;
    auto running = m_room->setParticipantVolume(participant, *stored);
    Q_UNUSED(running);
}

void CallScreenModel::persistVolume(const QString &identity, double volume)
{
    if (m_prefs && !identity.isEmpty())
        m_prefs->setDouble(kVolumePrefix + identity, volume);
}

void CallScreenModel::armTick()
{
    // The timer fires once, so each tick arms the next one.
    m_ticker = m_clock.after(kTickMs, this, [this] {
        tick();
        armTick();
    });
}

void CallScreenModel::tick()
{
    if (m_room && m_room->phase() == LkPhase::Connected) {
        const qint64 now = m_clock.nowMs();
        // The mark is set at the first connected tick and then kept. Time spent reconnecting shows
        // no progress but is included once the room is connected again.
        if (!m_connectedAtMs)
            m_connectedAtMs = now - m_elapsedSec * 1000;
        // A clock set back never makes the time negative.
        const qint64 sec = std::max<qint64>(0, (now - *m_connectedAtMs) / 1000);
        if (sec != m_elapsedSec) {
            m_elapsedSec = sec;
            emit elapsedChanged();
        }
    }
    // Pushed on every tick, even when the second hasn't changed or the room isn't connected, so
    // the host also learns of speaking and microphone changes.
    pushState();
}

CallSnapshot CallScreenModel::snapshot() const
{
    CallSnapshot s;
    s.chatId = m_chrome.chatId;
    s.sec = m_elapsedSec;
    rtc::Participant *me = local();
    // Without a local participant the call is reported as muted. The test of me comes first
    // because m_room may be null.
    s.muted = !me || !m_room->micEnabledOf(me);
    s.connected = connected();
    if (!m_room)
        return s;
    for (rtc::Participant *p : m_room->participants()) {
        QString name = p->isLocal() ? l10n::tr(QStringLiteral("Вы")) : p->name();
        // A participant without a name is shown by identity, so the host gets no blank entry from
        // a missing name.
        if (name.isEmpty())
            name = p->identity();
        s.parts << CallPartInfo{p->identity(), name, m_room->micEnabledOf(p), p->isSpeaking()};
    }
    return s;
}

void CallScreenModel::pushState()
{
    if (m_chrome.onState)
        m_chrome.onState(snapshot());
}

// The controls may hide only over a connected call with some picture to uncover, and never under
// an open panel or while a one-to-one call has no remote. In an audio-only call they stay.
bool CallScreenModel::shouldAutoHide() const
{
    if (!m_room || m_panelOpen || m_devicesOpen)
        return false;
    if (!m_chrome.group && remoteCount() == 0)
        return false;
    if (m_room->phase() != LkPhase::Connected)
        return false;
    const QList<CallTileSpec> tiles = buildTileSpecs(*m_room);
    return std::any_of(tiles.begin(), tiles.end(), [&](const CallTileSpec &s) {
        return s.screen ? m_room->screenTrackOf(s.participant) : m_room->cameraTrackOf(s.participant);
    });
}

void CallScreenModel::setChromeVisible(bool visible)
{
    if (m_chromeVisible == visible)
        return;
    m_chromeVisible = visible;
    emit chromeVisibleChanged();
}

// Shows the controls and starts the hiding delay anew. The conditions are tested both now and when
// the delay ends, as a panel may have opened or the last video stopped in between.
void CallScreenModel::poke()
{
    setChromeVisible(true);
    m_hideTimer.cancel();
    if (!shouldAutoHide())
        return;
    m_hideTimer = m_clock.after(kHideAfterMs, this, [this] {
        if (shouldAutoHide())
            setChromeVisible(false);
    });
}

void CallScreenModel::pointerAt(double x, double y)
{
    const QPointF at(x, y);
    // A repeated report of the same position is no movement and must not bring the controls back.
    if (m_pointer == at)
        return;
    m_pointer = at;
    poke();
}

// Returns true when the key was used. Ctrl+Shift+M and Ctrl+Shift+D work with or without
// push-to-talk; the space bar is taken only with it.
bool CallScreenModel::keyEvent(int key, int modifiers, bool down, bool autoRepeat)
{
    const auto held = Qt::KeyboardModifiers(modifiers);
    if (down && held.testFlag(Qt::ControlModifier) && held.testFlag(Qt::ShiftModifier)) {
        if (key == Qt::Key_M) {
            toggleMic();
            return true;
        }
        if (key == Qt::Key_D) {
            toggleDeafened();
            return true;
        }
    }
    if (!m_pushToTalk || key != Qt::Key_Space)
        return false;
    // A held key repeats as release and press pairs; only the real release ends talking.
    if (down && !m_pttHeld) {
        // Holding the key gives one switch on at the first press; the repeats find the flag set
        // and do nothing, and the final release, which isn't a repeat, switches off.
        m_pttHeld = true;
        if (m_room) {
            auto running = m_room->setMicrophoneEnabled(true);
            Q_UNUSED(running);
        }
    } else if (!down && !autoRepeat && m_pttHeld) {
        m_pttHeld = false;
        if (m_room) {
            auto running = m_room->setMicrophoneEnabled(false);
            Q_UNUSED(running);
        }
    }
    // Space counts as used even when nothing changed, so its repeats aren't reported as free for
    // other handling.
    return true;
}

void CallScreenModel::hangUp()
{
    if (m_chrome.onHangUp)
        m_chrome.onHangUp();
}

void CallScreenModel::invite()
{
    if (m_chrome.onInvite)
        m_chrome.onInvite();
}

// Maps a control's name to its action; an unknown name does nothing. "people" toggles its panel,
// while "devices" only opens its own.
void CallScreenModel::runControl(const QString &key)
{
    if (key == QLatin1String("mic"))
        toggleMic();
    else if (key == QLatin1String("camera"))
        toggleCamera();
    else if (key == QLatin1String("deafen"))
        toggleDeafened();
    else if (key == QLatin1String("layout"))
        cycleLayout();
    else if (key == QLatin1String("invite"))
        invite();
    else if (key == QLatin1String("people"))
        setPanelOpen(!m_panelOpen);
    else if (key == QLatin1String("devices"))
        setDevicesOpen(true);
    else if (key == QLatin1String("hangup"))
        hangUp();
    else if (key == QLatin1String("share"))
        toggleShare();
    else if (key == QLatin1String("flip"))
        flipCamera();
    else if (key == QLatin1String("more"))
        m_menus->openMoreMenu();
}

void CallScreenModel::clearMediaError()
{
    if (m_room)
        m_room->clearMediaError();
}

} // namespace calls
