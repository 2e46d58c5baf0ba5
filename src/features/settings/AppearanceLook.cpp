/*
 * Converts the appearance tables into variant lists and maps that QML can read, and forwards the
 * colour rules unchanged. The map keys are the names the views look up, so renaming one here
 * breaks them without a compile error. Nothing is stored in the object: every call builds its
 * result from the settings functions again.
 */
#include "features/settings/AppearanceLook.h"

#include "features/settings/AppearanceChoices.h"

#include <QQmlEngine>

namespace settings {

// The constructor is private, so the QML engine obtains the singleton through this factory and
// then owns it.
AppearanceLook *AppearanceLook::create(QQmlEngine *, QJSEngine *)
{
    return new AppearanceLook;
}

QVariantList AppearanceLook::themeCards()
{
    QVariantList out;
    // The namespace qualifier is required: inside this method the bare name finds the member
    // itself, which would recurse. The same holds for the other tables that share a name with
    // their source.
    for (const ThemeCard &c : settings::themeCards())
        out << QVariantMap{
            {QStringLiteral("mode"), c.mode}, {QStringLiteral("label"), c.label}, {QStringLiteral("icon"), c.icon}};
    return out;
}

QVariantList AppearanceLook::glassStyles()
{
    QVariantList out;
    for (const GlassStyle &s : settings::glassStyles())
        out << QVariantMap{{QStringLiteral("variant"), s.variant}, {QStringLiteral("name"), s.name},
            {QStringLiteral("plateOpacity"), s.plateOpacity}};
    return out;
}

QVariantList AppearanceLook::accentSwatches()
{
    QVariantList out;
    for (const QColor &c : settings::accentSwatches())
        out << c;
    return out;
}

QColor AppearanceLook::moreAccent()
{
    return kMoreAccent;
}

QVariantList AppearanceLook::previewChats()
{
    QVariantList out;
    for (const PreviewChat &c : settings::previewChats())
        out << QVariantMap{{QStringLiteral("name"), c.name}, {QStringLiteral("avatar"), c.avatar}};
    return out;
}

QVariantMap AppearanceLook::previewContact()
{
    const PreviewContact c = settings::previewContact();
    return {{QStringLiteral("name"), c.name}, {QStringLiteral("monogram"), c.monogram},
        {QStringLiteral("avatar"), c.avatar}};
}

QVariantList AppearanceLook::previewMessages()
{
    QVariantList out;
    for (const PreviewMessage &m : settings::previewMessages())
        out << QVariantMap{{QStringLiteral("text"), m.text}, {QStringLiteral("outgoing"), m.outgoing}};
    return out;
}

QVariantMap AppearanceLook::preview(int variant)
{
    // A level outside 0..2 is already clamped in previewGeometry, so the map is always filled.
    const PreviewGeometry g = previewGeometry(variant);
    return {{QStringLiteral("spacing"), g.spacing}, {QStringLiteral("innerRadius"), g.innerRadius},
        {QStringLiteral("outerRadius"), g.outerRadius}};
}

QString AppearanceLook::sampleGradient(const QColor &accent)
{
    // HexRgb leaves out the alpha, giving the six-digit form: accent 0xFF7C5CFF becomes
    // "linear-gradient(135deg,#7c5cff,#5B3BE8)".
    return QStringLiteral("linear-gradient(135deg,%1,#5B3BE8)").arg(accent.name(QColor::HexRgb));
}

QColor AppearanceLook::plateColor(double darkness)
{
    return glassPlateColor(darkness);
}

QColor AppearanceLook::ringColor(const QColor &swatch, double darkness)
{
    return swatchRingColor(swatch, darkness);
}

} // namespace settings
