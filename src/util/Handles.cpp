/*
 * Normalises user names so that spellings differing in "@", outer spaces or letter case compare
 * equal. The other functions all build on bareHandle, directly or through uniqueHandles.
 */
#include "util/Handles.h"

#include <QSet>

namespace util {

QString bareHandle(const QString &text)
{
    QString t = text.trimmed();
    t.replace(QChar(0xFF20), u'@'); // full-width commercial at
    // Trimming inside the loop also clears mixed prefixes: "@ @name" gives "name".
    while (t.startsWith(u'@'))
        t = t.mid(1).trimmed();
    return t;
}

QString atHandle(const QString &text)
{
    const QString bare = bareHandle(text);
    return bare.isEmpty() ? QString() : QStringLiteral("@") + bare;
}

bool sameHandle(const QString &a, const QString &b)
{
    // Two texts without a name, such as "" and "@", count as the same.
    return bareHandle(a).toLower() == bareHandle(b).toLower();
}

QStringList uniqueHandles(const QStringList &list)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &item : list) {
        const QString bare = bareHandle(item);
        if (bare.isEmpty())
            continue;
        const QString key = bare.toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        // The first spelling wins and the input order stays.
        out.append(bare);
    }
    return out;
}

QString extraHandlesCaption(const QStringList &list)
{
    QStringList withAt;
    for (const QString &h : uniqueHandles(list))
        withAt.append(QStringLiteral("@") + h);
    return withAt.join(QStringLiteral(", "));
}

} // namespace util
