/*
 * Serves the tables and rules of the mobile pages to QML through one singleton. Its static methods
 * keep no state: they parse a caption or forward to free functions, and they turn struct tables
 * into lists of maps, because QML reads a map by key but not a plain C++ struct. The map keys are
 * therefore a contract with the views.
 */
#include "MobilePagesLook.h"

#include "MobilePagesRules.h"
#include "features/guilds/GuildViewRules.h"
#include "features/sidebar/SidebarRules.h"

#include <QQmlEngine>

namespace mobile {

namespace {

const QString kStatusPlaceholder = QStringLiteral("☆");

} // namespace

// The constructor is private, so the QML engine obtains its instance here and takes ownership of
// it.
MobilePagesLook *MobilePagesLook::create(QQmlEngine *, QJSEngine *)
{
    return new MobilePagesLook;
}

QString MobilePagesLook::profileCover(const QString &banner, const QColor &coverA, const QColor &coverB)
{
    return profileCoverCss(banner, coverA, coverB);
}

QString MobilePagesLook::statusGlyph(const QString &status)
{
    // Trimming serves the test alone: a status of blanks counts as none, other text is passed on
    // untouched.
    if (status.trimmed().isEmpty())
        return kStatusPlaceholder;
    return sidebar::rules::emojiStatusGlyph(status);
}

QString MobilePagesLook::statusPicture(const QString &status)
{
    return sidebar::rules::emojiStatusPicture(status);
}

QStringList MobilePagesLook::handlesOf(const QString &caption)
{
    QStringList out;
    for (const QString &part : caption.split(u',', Qt::SkipEmptyParts)) {
        QString h = part.trimmed();
        // Drops a single at sign, and then whatever is left empty: "@a, @, @@b" gives "a" and
        // "@b".
        if (h.startsWith(u'@'))
            h.remove(0, 1);
        if (!h.isEmpty())
            out << h;
    }
    return out;
}

QString MobilePagesLook::guildIconBadge(int unread, int mentions)
{
    return guilds::badgeText(guildIconCount(unread, mentions));
}

QVariantList MobilePagesLook::themeCards()
{
    QVariantList out;
    // The namespace is needed: an unqualified name would find this member, not the table function.
    // In accentMarked and the font methods below it would recurse without end.
    for (const ThemeCard &c : mobile::themeCards())
        out << QVariantMap{
            {QStringLiteral("mode"), c.mode}, {QStringLiteral("label"), c.label}, {QStringLiteral("icon"), c.icon}};
    return out;
}

QVariantList MobilePagesLook::glassStyles()
{
    QVariantList out;
    for (const GlassStyle &s : mobile::glassStyles())
        out << QVariantMap{{QStringLiteral("variant"), s.variant}, {QStringLiteral("name"), s.name},
            {QStringLiteral("plateOpacity"), s.plateOpacity}};
    return out;
}

QVariantList MobilePagesLook::accentSwatches()
{
    QVariantList out;
    for (const QColor &c : mobile::accentSwatches())
        out << c;
    return out;
}

QColor MobilePagesLook::moreAccent()
{
    return kMoreAccent;
}

QVariantList MobilePagesLook::wallpaperTiles(bool dark)
{
    QVariantList out;
    for (const WallpaperTile &t : mobile::wallpaperTiles(dark))
        out << QVariantMap{
            {QStringLiteral("id"), t.id}, {QStringLiteral("label"), t.label}, {QStringLiteral("gradient"), t.gradient}};
    return out;
}

bool MobilePagesLook::accentMarked(const QColor &swatch, const QColor &accent)
{
    return mobile::accentMarked(swatch, accent);
}

double MobilePagesLook::fontSliderFraction(double scale)
{
    return mobile::fontSliderFraction(scale);
}

double MobilePagesLook::fontScaleAt(double x, double width)
{
    return mobile::fontScaleAt(x, width);
}

} // namespace mobile
