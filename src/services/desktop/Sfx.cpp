/*
 * Plays each short sound in a detached coroutine that owns its player. A sound's name is first
 * turned into a real file, then play() opens it, waits briefly for the duration, sleeps until the
 * sound should be over and lets the player go. All waiting goes through the clock from the
 * options, and the coroutine may outlive the Sfx object.
 */
#include "services/desktop/Sfx.h"

#include "services/playback/MpvPlayer.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>

#include "util/ClockSleep.h"

Q_LOGGING_CATEGORY(lcSfx, "app.services.sfx")

namespace services {

Sfx::Sfx(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_clock(m_options.clock ? m_options.clock : &util::Clock::system())
{ }

Sfx::~Sfx()
{
    *m_alive = false;
}

qint64 Sfx::playbackHoldMs(qint64 durationMs)
{
    // A sound of 1200 ms is held for 1500 ms; zero or a negative value gives 900 ms.
    return durationMs > 0 ? durationMs + 300 : 900;
}

QString Sfx::assetPath(const QString &name)
{
    // Players open files, not resources: the bundled sound is unpacked once into the user's own cache folder.
    QString dir = m_options.assetDir;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/sounds");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name;
    if (!QFile::exists(path)) {
        QFile source(QStringLiteral(":/assets/sounds/") + name);
        if (!source.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = source.readAll();
        // Written under a temporary name and renamed when complete, so an interrupted write is not
        // taken for the finished sound by the exists() test.
        QFile target(path + QStringLiteral(".part"));
        if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size())
            return {};
        target.close();
        QFile::rename(path + QStringLiteral(".part"), path);
    }
    return path;
}

void Sfx::send()
{
    shot(assetPath(QStringLiteral("send.mp3")));
}

void Sfx::incoming()
{
    shot(assetPath(QStringLiteral("notification.mp3")));
}

void Sfx::shot(const QString &path)
{
    if (path.isEmpty())
        return;
    auto running = play(path);
    Q_UNUSED(running); // detached: the frame frees itself when the hold time is over
}

// The path is taken by value because the coroutine runs on after the caller's string is gone.
QCoro::Task<> Sfx::play(QString path)
{
    MpvCore::Options options{{"terminal", "no"}, {"config", "no"}, {"video", "no"}, {"load-scripts", "no"}};
    if (!m_options.audioOutput.isEmpty())
        options.append({"ao", m_options.audioOutput.toUtf8()});
    std::unique_ptr<MpvPlayer> player = MpvPlayer::create(options);
    if (!player)
        co_return;
    // These locals stand in for members, which may be gone when the coroutine resumes.
    util::Clock &clock = *m_clock;
    auto alive = m_alive;
    QPointer self(this);
    ++m_live;
    qint64 durationMs = 0;
    bool gotDuration = false;
    // Declared after the player and so destroyed before it; being the connection's context, it
    // ends the connection whose lambda refers to this frame's locals.
    QObject guard;
    QObject::connect(player.get(), &MpvPlayer::durationChanged, &guard, [&](double seconds) {
        // Only the first positive duration counts; 1.5 s is stored as 1500.
        if (seconds > 0 && !gotDuration) {
            durationMs = qint64(seconds * 1000.0);
            gotDuration = true;
        }
    });
    const bool opened = co_await player->open(path);
    if (opened) {
        // The first duration above zero, waited for at most 2 s.
        const qint64 startMs = clock.nowMs();
        while (!gotDuration && clock.nowMs() - startMs < kDurationWaitMs) {
            // A short step on the clock; the duration signal is seen between steps.
            util::ClockSleep step(clock, 20);
            co_await step;
        }
        util::ClockSleep hold(clock, playbackHoldMs(gotDuration ? durationMs : 0));
        co_await hold;
    }
    // Reached directly when the file did not open, so a failed sound has no hold time.
    player->halt();
    player.reset();
    // The player is already destroyed when the count drops and the signal goes out, and neither
    // happens once the Sfx is gone.
    if (*alive && self) {
        --m_live;
        emit playerReleased();
    }
}

} // namespace services
