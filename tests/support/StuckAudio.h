#pragma once

// An audio output that hangs: libmpv's PCM output writes to a FIFO nobody reads, so the core's playback thread
// waits in its open() until release() lets it through (a sound device that never answers). And a watch on the
// thread that runs the test: a timer that should tick every 10 ms, and the longest it went without.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

class StuckAudio
{
public:
    StuckAudio()
        : m_fifo(m_dir.filePath(QStringLiteral("out.pcm")).toUtf8())
    {
        m_made = ::mkfifo(m_fifo.constData(), 0600) == 0;
        // However the test ends, the output gets its reader at last, so that no core stays stuck.
        m_watchdog = std::thread([this] {
            for (int i = 0; i < 300 && !m_released; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            release();
        });
    }
    ~StuckAudio()
    {
        m_released = true;
        m_watchdog.join();
        m_stop = true;
        if (m_reader.joinable())
            m_reader.join();
    }

    bool made() const { return m_made; }
    QByteArray fifo() const { return m_fifo; }
    QList<QPair<QByteArray, QByteArray>> options() const
    {
        return {{"ao", "pcm"}, {"ao-pcm-file", m_fifo}, {"ao-pcm-waveheader", "no"}, {"vo", "null"}};
    }

    // Opens the FIFO for reading and reads it until its writer closes it (or the test ends).
    void release()
    {
        bool expected = false;
        if (!m_opened.compare_exchange_strong(expected, true))
            return;
        m_released = true;
        const int fd = ::open(m_fifo.constData(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return;
        m_reader = std::thread([this, fd] {
            char buffer[65536];
            // Reads until the writer that opened it closes it; gives up some seconds after the test ended.
            int afterStop = 0;
            bool hadWriter = false;
            while (afterStop < 100) {
                pollfd p{fd, POLLIN, 0};
                ::poll(&p, 1, 50);
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n > 0)
                    hadWriter = true;
                if (n == 0 && hadWriter)
                    break;
                if (m_stop)
                    ++afterStop;
            }
            ::close(fd);
        });
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_fifo;
    bool m_made = false;
    std::atomic<bool> m_released = false;
    std::atomic<bool> m_opened = false;
    std::atomic<bool> m_stop = false;
    std::thread m_watchdog;
    std::thread m_reader;
};

// The longest the calling thread's event loop went without running a 10 ms timer.
class TickWatch
{
public:
    TickWatch()
    {
        m_since.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_since.restart());
            ++m_ticks;
        });
        m_timer.start(10);
    }
    // Also counts the time since the last tick: a thread stuck now shows.
    qint64 longestMs() const { return std::max(m_longest, m_since.elapsed()); }
    int ticks() const { return m_ticks; }
    // Forgets a pause the test made on purpose.
    void restart()
    {
        m_longest = 0;
        m_since.restart();
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
    int m_ticks = 0;
};
