/*
 * Turns clip kinds, lengths and speeds into text, reads lengths back, and decides whether a file
 * counts as audio; the functions keep no changing state and do not call one another.
 */
#include "services/playback/NowPlaying.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace services {

QString playbackKindText(PlaybackKind kind)
{
    switch (kind) {
    case PlaybackKind::Voice:
        return QStringLiteral("PlaybackKind.voice");
    case PlaybackKind::Music:
        return QStringLiteral("PlaybackKind.music");
    case PlaybackKind::Circle:
        return QStringLiteral("PlaybackKind.circle");
    }
    return {};
}

std::chrono::milliseconds parseClipDur(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return std::chrono::milliseconds(0);
    const qint64 minutes = parts[0].toLongLong(); // not a number: 0
    const qint64 seconds = parts[1].toLongLong();
    // "2:05" gives (2 * 60 + 5) * 1000 = 125000 ms.
    return std::chrono::milliseconds((minutes * 60 + seconds) * 1000);
}

QString fmtClip(std::chrono::milliseconds duration)
{
    // Division drops the part second: 125999 ms is 125 s and prints as "2:05".
    const qint64 total = std::clamp<qint64>(duration.count() / 1000, 0, 35999);
    return QString::number(total / 60) + QLatin1Char(':')
        + QString::number(total % 60).rightJustified(2, QLatin1Char('0'));
}

QString fmtSpeed(double speed)
{
    // Fixed two decimals guarantee a point, so stripping zeros stops there: 10 goes "10.00",
    // "10.", "10".
    QString text = QString::number(speed, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

bool isAudioFile(const model::MediaFile &file)
{
    if (file.mime && file.mime->startsWith(QLatin1String("audio/")))
        return true;
    static const QStringList kExts = {QStringLiteral("MP3"), QStringLiteral("M4A"), QStringLiteral("AAC"),
        QStringLiteral("FLAC"), QStringLiteral("OGG"), QStringLiteral("OPUS"), QStringLiteral("WAV"),
        QStringLiteral("WMA"), QStringLiteral("AIFF"), QStringLiteral("ALAC")};
    // The list is upper case and contains() is case-sensitive, so the match needs file.ext() in
    // upper case.
    return kExts.contains(file.ext());
}

} // namespace services
