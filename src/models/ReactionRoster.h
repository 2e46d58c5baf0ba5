#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace model {

// Reactor names per emoji from a roster text: records split by U+001E, fields by U+001F, emoji first.
// Records with an empty emoji field are skipped; empty name fields are dropped; a later record with the
// same emoji replaces an earlier one. Emoji keys are in canonical form.
QHash<QString, QStringList> parseReactionRoster(const QString &roster);

// The emoji without any U+FE0F, so that an emoji with and without the selector is one reaction.
QString canonReactionEmoji(const QString &emoji);

} // namespace model
