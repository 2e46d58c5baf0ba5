/*
 * Plays call sounds through mpv players, after unpacking the bundled files to disk. A ring loops
 * on one shared player, and every ring start or stop raises a generation number that tells a
 * suspended start it has been overtaken. One-shot effects run as detached coroutines, each owning
 * its player until the sound has had time to finish.
 */
#include "features/calls/CallSounds.h"

#include "services/playback/MpvPlayer.h"
#include "util/ClockSleep.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QStandardPaths>

namespace calls {

CallSounds::CallSounds(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_clock(m_options.clock ? m_options.clock : &util::Clock::system())
{ }

CallSounds::~CallSounds()
{
    ++m_generation;
    disposeRing();
}

QString CallSounds::assetOf(CallSound sound)
{
    switch (sound) {
    case CallSound::Join:
        return QStringLiteral("join.wav");
    case CallSound::Leave:
        return QStringLiteral("leave.wav");
    case CallSound::Mute:
        return QStringLiteral("mute.wav");
    case CallSound::Unmute:
        return QStringLiteral("unmute.wav");
    case CallSound::End:
        return QStringLiteral("end.wav");
    }
    return {};
}

QString CallSounds::unpack(const QString &name)
{
    // Players open files, not resources: a bundled sound is unpacked once into the user's own cache folder.
    QString dir = m_options.assetDir;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/sounds");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name;
    // The bytes go to a ".part" file that is renamed only after a full write, so a write cut short
    // does not leave a broken file under the final name, where this check would accept it from
    // then on. An empty result means the sound could not be unpacked.
    if (!QFile::exists(path)) {
        QFile source(QStringLiteral(":/assets/sounds/") + name);
        if (!source.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = source.readAll();
        QFile target(path + QStringLiteral(".part"));
        if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size())
            return {};
        target.close();
        QFile::rename(path + QStringLiteral(".part"), path);
    }
    return path;
}

std::unique_ptr<services::MpvPlayer> CallSounds::makePlayer(bool loop) const
{
    services::MpvCore::Options options{{"terminal", "no"}, {"config", "no"}, {"video", "no"}, {"load-scripts", "no"}};
    if (loop)
        options.append({QByteArrayLiteral("loop-file"), QByteArrayLiteral("inf")});
    if (!m_options.audioOutput.isEmpty())
        options.append({"ao", m_options.audioOutput.toUtf8()});
    options += m_options.engineOptions;
    return services::MpvPlayer::create(options);
}

void CallSounds::disposeRing()
{
    // The player leaves the member before it is halted, so a call that comes back in here
    // meanwhile finds nothing to dispose, and listeners of the signal already see no ring.
    std::unique_ptr<services::MpvPlayer> ring = std::move(m_ring);
    const bool had = ring != nullptr;
    m_ringFile.clear();
    if (ring) {
        ring->halt();
        ring.reset();
    }
    if (had)
        emit ringChanged();
}

QCoro::Task<void> CallSounds::startOutgoingRing()
{
    co_await startLoop(QString::fromLatin1(kRingback));
}

QCoro::Task<void> CallSounds::startIncomingRing()
{
    co_await startLoop(QString::fromLatin1(kIncoming));
}

QCoro::Task<void> CallSounds::stopRing()
{
    ++m_generation;
    disposeRing();
    co_return;
}

QCoro::Task<void> CallSounds::startLoop(QString asset)
{
    // Example: start A takes 1 and waits in open; start B takes 2, disposes A's player and becomes
    // the ring's owner. When A resumes, the generation is 2 and so is the owner, so A leaves B's
    // ring alone.
    const qint64 mine = ++m_generation;
    disposeRing();
    QPointer<CallSounds> self(this);
    const QString path = unpack(asset);
    if (path.isEmpty())
        co_return;
    std::unique_ptr<services::MpvPlayer> player = makePlayer(true);
    // Disposing the old ring emits a signal whose handler may itself start or stop a ring, hence
    // the generation check before this player is installed.
    if (!player || m_generation != mine)
        co_return;
    m_ring = std::move(player);
    m_ringOwner = mine;
    m_ringFile = asset;
    emit ringChanged();
    // Opening waits for the file; a newer start or stop may run meanwhile and dispose this player, which ends
    // the open with false. The player is known by the start that made it, not by its address: a newer
    // player may sit at the freed one's address.
    co_await m_ring->open(path);
    if (!self)
        co_return;
    if (m_generation != mine && m_ringOwner == mine)
        disposeRing();
}

void CallSounds::play(CallSound sound)
{
    auto running = shot(assetOf(sound));
    Q_UNUSED(running); // detached: the frame frees itself when the hold is over
}

QCoro::Task<void> CallSounds::shot(QString asset)
{
    const QString path = unpack(asset);
    if (path.isEmpty())
        co_return;
    std::unique_ptr<services::MpvPlayer> player = makePlayer(false);
    if (!player)
        co_return;
    QPointer<CallSounds> self(this);
    // Kept as a local reference because the waits below may outlast this object; after them,
    // members are touched only if it still exists.
    util::Clock &clock = *m_clock;
    ++m_liveShots;
    auto duration = std::make_shared<qint64>(0);
    QObject guard;
    QObject::connect(player.get(), &services::MpvPlayer::durationChanged, &guard, [duration](double seconds) {
        if (seconds > 0 && *duration == 0)
            *duration = qint64(seconds * 1000.0);
    });
    const bool opened = co_await player->open(path);
    qint64 held = 0;
    if (opened) {
        const qint64 startMs = clock.nowMs();
        // The length may arrive only after the file has opened, so it is polled every 20 ms for up
        // to 2000 ms. A 1.2 s sound is then held for 1200 + 300 = 1500 ms, one of unknown length
        // for 900 ms.
        while (*duration == 0 && clock.nowMs() - startMs < kDurationWaitMs) {
            util::ClockSleep step(clock, 20);
            co_await step;
        }
        held = playbackHoldMs(*duration);
        util::ClockSleep hold(clock, held);
        co_await hold;
    }
    player->halt();
    player.reset();
    if (self) {
        --m_liveShots;
        emit shotReleased(asset, held);
    }
}

} // namespace calls
