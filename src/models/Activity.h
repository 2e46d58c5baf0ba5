#pragma once

#include <QString>

namespace model {

// What a user is listening to, watching or playing.
struct Activity
{
    QString kind; // "listening", "watching" or "playing"
    QString app;
    QString title;
    QString artist;
    QString details; // for the system media session: the album
    QString art;
    qint64 startedAt = 0; // Unix milliseconds
    qint64 endsAt = 0; // Unix milliseconds; 0 = unknown
    QString actionUri;

    bool isListening() const;
    bool isWatching() const;
    bool isPlaying() const;
    bool isMedia() const;
    // Equal for what the server is told: art, end time and action address do not count.
    bool sameAs(const Activity &other) const;

    bool operator==(const Activity &) const = default;
};

} // namespace model
