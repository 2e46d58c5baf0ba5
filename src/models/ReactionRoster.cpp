/*
 * Parses a roster text into names per emoji, and gives the canonical emoji form that its keys use.
 */
#include "models/ReactionRoster.h"

namespace model {

namespace {
constexpr QChar kRecordSeparator(0x1E);
constexpr QChar kUnitSeparator(0x1F);
constexpr QChar kVariationSelector16(0xFE0F);
} // namespace

QHash<QString, QStringList> parseReactionRoster(const QString &roster)
{
    QHash<QString, QStringList> byEmoji;
    if (roster.isEmpty())
        return byEmoji;
    const QStringList records = roster.split(kRecordSeparator);
    for (const QString &record : records) {
        const QStringList fields = record.split(kUnitSeparator);
        // split() gives at least one field even for an empty record, such as the one after a
        // trailing separator, so first() is valid.
        if (fields.first().isEmpty())
            continue;
        QStringList names;
        for (qsizetype i = 1; i < fields.size(); ++i) {
            if (!fields.at(i).isEmpty())
                names.append(fields.at(i));
        }
        // Lookups need canonReactionEmoji() too, or an emoji with U+FE0F misses its key.
        byEmoji.insert(canonReactionEmoji(fields.first()), names);
    }
    return byEmoji;
}

QString canonReactionEmoji(const QString &emoji)
{
    QString canon = emoji;
    canon.remove(kVariationSelector16);
    return canon;
}

} // namespace model
