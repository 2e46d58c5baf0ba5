/*
 * Picks a person's display label, preferring the username.
 */
#include "models/DeskParty.h"

namespace model {

QString DeskParty::label() const
{
    QString user = username.trimmed();
    if (user.startsWith(u'@'))
        user.remove(0, 1);
    // A username of "@" alone is empty by now and falls to the name.
    if (!user.isEmpty())
        return QStringLiteral("@") + user;
    return name.trimmed();
}

} // namespace model
