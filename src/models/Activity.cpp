/*
 * Classifies an activity by exact, case-sensitive comparison of its kind, and compares two
 * activities by a subset of their fields.
 */
#include "models/Activity.h"

namespace model {

bool Activity::isListening() const
{
    return kind == QLatin1String("listening");
}

bool Activity::isWatching() const
{
    return kind == QLatin1String("watching");
}

bool Activity::isPlaying() const
{
    return kind == QLatin1String("playing");
}

bool Activity::isMedia() const
{
    return isListening() || isWatching();
}

// New cover art alone leaves this true but makes operator== false, so the two are not
// interchangeable.
bool Activity::sameAs(const Activity &other) const
{
    return kind == other.kind && app == other.app && title == other.title && artist == other.artist
        && details == other.details && startedAt == other.startedAt;
}

} // namespace model
