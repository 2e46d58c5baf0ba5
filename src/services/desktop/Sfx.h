#pragma once

#include "util/Clock.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace services {

class MpvPlayer;

// The two short sounds of sending and receiving a message. Every sound gets a player of its own (overlapping
// sounds play together) that lives until the sound has had time to end; nothing here reports a failure.
class Sfx : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        util::Clock *clock = nullptr; // null: real time
        QString audioOutput; // empty: the system's; "null" in tests
        QString assetDir; // where the sound files are unpacked; empty: the user's cache folder
    };
    explicit Sfx(Options options, QObject *parent = nullptr);
    ~Sfx() override;

    void send();
    void incoming();
    // Plays a sound file once (the one-shot path of both sounds).
    void shot(const QString &path);

    // How long a one-shot player lives after its duration is known: duration + 300 ms, or 900 ms without one.
    static qint64 playbackHoldMs(qint64 durationMs);
    static constexpr qint64 kDurationWaitMs = 2000;

    int livePlayers() const { return m_live; }

signals:
    // A player was let go (tests follow the hold times with it).
    void playerReleased();

private:
    QCoro::Task<> play(QString path);
    QString assetPath(const QString &name);

    Options m_options;
    util::Clock *m_clock;
    int m_live = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace services
