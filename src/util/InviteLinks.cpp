/*
 * Writes invite links and finds them in text. Links are written with one host, looked up once per
 * run, and recognised on that host as well as on the fixed ones, so a written link whose slug fits
 * the pattern can be read back by talvikSlugIn(). A plain substring test lets callers skip the
 * pattern for texts that cannot match.
 */
#include "util/InviteLinks.h"

#include "util/ServiceHost.h"

namespace util {

namespace {
constexpr QStringView kBrandFragment = u"talvik.";
constexpr QStringView kProductDomain = u"zelmor.chat";
constexpr QStringView kAppScheme = u"talvik://";
} // namespace

QStringList talvikFixedHosts()
{
    return {QStringLiteral("talvik.chat"), QStringLiteral("www.talvik.chat"), QStringLiteral("talvik.app"),
        QStringLiteral("www.talvik.app"), QStringLiteral("app.zelmor.chat")};
}

QString talvikLinkHost()
{
    static const QString host = [] {
        const QString reported = talvikGrpcHost();
        return reported.isEmpty() ? talvikFixedHosts().first() : reported;
    }();
    return host;
}

const QRegularExpression &talvikLinkRe()
{
    static const QRegularExpression re = [] {
        QStringList hosts = talvikFixedHosts();
        if (!hosts.contains(talvikLinkHost(), Qt::CaseInsensitive))
            hosts.append(talvikLinkHost());
        // Unescaped, the dot of a host would match any character, and "talvikxchat" would pass for
        // "talvik.chat".
        QStringList escaped;
        for (const QString &h : std::as_const(hosts))
            escaped.append(QRegularExpression::escape(h));
        // Case-insensitive only around the fixed words: Unicode case folding would let look-alikes such as the
        // Kelvin sign into the ASCII slug.
        const QString pattern = QStringLiteral("(?i:https?://)?(?i:%1)/([A-Za-z0-9_]{3,64})"
                                               "|(?i:talvik://join/)([A-Za-z0-9_]{3,64})")
                                    .arg(escaped.join(u'|'));
        return QRegularExpression(pattern);
    }();
    return re;
}

std::optional<QString> talvikSlugIn(const QString &text)
{
    const QRegularExpressionMatch m = talvikLinkRe().match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // Both groups need at least three characters, so an empty group 1 means that the app form
    // matched and group 2 holds the slug.
    const QString web = m.captured(1);
    return web.isEmpty() ? m.captured(2) : web;
}

std::optional<QString> talvikUserIdIn(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^(?i:talvik://user/)([A-Za-z0-9_-]{1,64})/?$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

QString talvikLink(const QString &slug)
{
    return QStringLiteral("https://") + talvikLinkHost() + u'/' + slug;
}

QString talvikLinkShort(const QString &slug)
{
    return talvikLinkHost() + u'/' + slug;
}

bool mightContainTalvikLink(const QString &text)
{
    // Every fixed host contains one of the first two fragments, and the written host is tested by
    // itself. A new fixed host with neither fragment needs its own test here, or its links are
    // missed.
    return text.contains(kBrandFragment, Qt::CaseInsensitive) || text.contains(kProductDomain, Qt::CaseInsensitive)
        || text.contains(kAppScheme, Qt::CaseInsensitive) || text.contains(talvikLinkHost(), Qt::CaseInsensitive);
}

} // namespace util
