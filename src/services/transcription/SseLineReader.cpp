/*
 * Cuts a byte stream into lines wherever the reads happen to split it, and passes the text of data
 * lines to a callback. The unfinished tail waits in m_pending between calls to feed, and finish
 * handles it once the body has ended. After the state leaves Reading it never returns there, and
 * further calls just report it.
 */
#include "services/transcription/SseLineReader.h"

#include <QStringDecoder>

#include <algorithm>

namespace services {

SseLineReader::SseLineReader(std::function<bool(const QString &)> onPiece)
    : m_onPiece(std::move(onPiece))
{ }

SseLineReader::State SseLineReader::feed(QByteArrayView bytes)
{
    if (m_state != State::Reading)
        return m_state;
    m_pending.append(bytes);
    qsizetype start = 0;
    const qsizetype n = m_pending.size();
    qsizetype i = m_scanned; // the bytes before hold no line end: a long line is scanned once, not per read
    for (; i < n && m_state == State::Reading; ++i) {
        const char c = m_pending.at(i);
        if (c != '\n' && c != '\r')
            continue;
        if (c == '\r' && i + 1 == n)
            break; // a "\r\n" may be split between two reads
        if (i - start > kMaxLineBytes) {
            m_state = State::Failed;
            break;
        }
        // This may change m_state, which ends the loop; the bytes after that line are then
        // discarded below.
        line(QByteArrayView(m_pending).sliced(start, i - start));
        // The index is in range, because a "\r" in the last byte has already left the loop.
        if (c == '\r' && m_pending.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    m_pending.remove(0, start);
    // After "data: a\r" the loop stops at i = 7 with start 0, so the "\r" itself is looked at
    // again when more bytes come.
    m_scanned = std::max<qsizetype>(i - start, 0);
    if (m_pending.size() > kMaxLineBytes)
        m_state = State::Failed; // a line without end: nothing of it is kept
    if (m_state != State::Reading) {
        m_pending.clear();
        m_scanned = 0;
    }
    return m_state;
}

SseLineReader::State SseLineReader::finish()
{
    if (m_state != State::Reading)
        return m_state;
    // A "\r" held back by feed turns out to be the line's whole ending.
    if (m_pending.endsWith('\r'))
        m_pending.chop(1);
    if (!m_pending.isEmpty())
        line(m_pending);
    m_pending.clear();
    if (m_state == State::Reading)
        m_state = State::Done;
    return m_state;
}

void SseLineReader::line(QByteArrayView bytes)
{
    // Stateless, so a character cut off at the line's end counts as an error instead of waiting
    // for more bytes.
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        m_state = State::Failed;
        return;
    }
    if (text.startsWith(QLatin1String("event: done"))) {
        m_state = State::Done;
        return;
    }
    if (!text.startsWith(QLatin1String("data:")))
        return;
    const QString piece = text.mid(5).trimmed();
    // A refused piece ends the stream as Done, not Failed: cancelling is no error.
    if (!piece.isEmpty() && m_onPiece && !m_onPiece(piece))
        m_state = State::Done;
}

} // namespace services
