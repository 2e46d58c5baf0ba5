#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace services {

// Reads a server-sent event stream as it arrives: "data:" lines give pieces (trimmed, empty ones dropped),
// a line beginning "event: done" ends the stream, every other line is ignored. The body must be UTF-8;
// malformed bytes end it as an error, and so does a line longer than kMaxLineBytes. No coroutines, so the
// fuzz build takes it.
class SseLineReader
{
public:
    static constexpr qsizetype kMaxLineBytes = 64 * 1024;

    enum class State { Reading, Done, Failed };

    explicit SseLineReader(std::function<bool(const QString &)> onPiece);

    // Feeds the next bytes; every complete line is handled. Returns the state after them.
    State feed(QByteArrayView bytes);
    // The body has ended: a last line without a line break is handled too.
    State finish();
    State state() const { return m_state; }

private:
    void line(QByteArrayView bytes);

    std::function<bool(const QString &)> m_onPiece;
    QByteArray m_pending;
    qsizetype m_scanned = 0; // leading bytes of m_pending already looked through
    State m_state = State::Reading;
};

} // namespace services
