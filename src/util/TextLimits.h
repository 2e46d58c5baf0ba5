#pragma once

#include <QString>
#include <QStringView>

namespace util {

// The longest texts the service takes, in characters (code points, as the service counts them); a longer one
// is refused. The fields hold no more than these.
namespace limits {
inline constexpr int kMessage = 4096; // a message, draft or edit
inline constexpr int kName = 64; // a user's, chat's, guild's or role's name
inline constexpr int kUsername = 32; // a user's tag
inline constexpr int kDescription = 255; // a bio, a chat's or guild's description
inline constexpr int kPassword = 72;
inline constexpr int kEmail = 254;
} // namespace limits

// Characters of a text as the service counts them (a pair of surrogates is one).
int codePointCount(QStringView text);
// How many UTF-16 units the first `codePoints` characters of the text take (never half a pair).
qsizetype codePointPrefix(QStringView text, int codePoints);

// A text put over the selection [from, to) of a field holding `text`, cut to what fits under `limit`.
struct FittedInsert
{
    QString inserted; // what goes in (the start of the given text)
    bool cut = false; // some of it did not fit
};
FittedInsert fitInsert(QStringView text, qsizetype from, qsizetype to, QStringView insert, int limit);

} // namespace util
