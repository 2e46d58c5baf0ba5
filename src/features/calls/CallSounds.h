#pragma once

#include "util/Clock.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <qcorotask.h>

#include <memory>

namespace services {
class MpvPlayer;
}

namespace calls {

enum class CallSound { Join, Leave, Mute, Unmute, End };

// The sounds of calls in one window: one looping ring at a time (the ringback of an outgoing one-to-one call,
// the ring of an incoming call) and short one-shot effects, each on a player of its own. A newer start or stop
// wins over a start still in progress, so at most one ring plays per window.
class CallSounds : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        util::Clock *clock = nullptr; // null: real time
        QString audioOutput; // empty: the system's; "null" in tests
        QString assetDir; // where the bundled files are unpacked; empty: the user's cache folder
        QList<QPair<QByteArray, QByteArray>> engineOptions; // more engine settings (tests: an output that hangs)
    };
    explicit CallSounds(Options options, QObject *parent = nullptr);
    ~CallSounds() override;

    static QString assetOf(CallSound sound);
    static constexpr auto kRingback = "ringback.wav";
    static constexpr auto kIncoming = "call2.mp3";

    void play(CallSound sound);
    QCoro::Task<void> startOutgoingRing();
    QCoro::Task<void> startIncomingRing();
    QCoro::Task<void> stopRing();

    // How long a one-shot player lives once its length is known: length + 300 ms, 900 ms when unknown.
    static qint64 playbackHoldMs(qint64 durationMs) { return durationMs > 0 ? durationMs + 300 : 900; }
    static constexpr qint64 kDurationWaitMs = 2000;

    // Seen by tests: the file the ring player loops (empty when none), and the one-shot players alive.
    QString ringFile() const { return m_ringFile; }
    bool ringPlaying() const { return m_ring != nullptr; }
    int liveShots() const { return m_liveShots; }
    qint64 generation() const { return m_generation; }

signals:
    void ringChanged();
    void shotReleased(QString asset, qint64 heldMs);

private:
    QCoro::Task<void> startLoop(QString asset);
    QCoro::Task<void> shot(QString asset);
    void disposeRing();
    QString unpack(const QString &name);
    std::unique_ptr<services::MpvPlayer> makePlayer(bool loop) const;

    Options m_options;
    util::Clock *m_clock;
    std::unique_ptr<services::MpvPlayer> m_ring;
    QString m_ringFile;
    qint64 m_generation = 0;
    qint64 m_ringOwner = 0; // the start whose player m_ring is
    int m_liveShots = 0;
};

} // namespace calls
