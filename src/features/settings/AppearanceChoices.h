#pragma once

#include <QColor>
#include <QString>

#include <vector>

// The choices the appearance pages offer (the desktop page and the narrow one): theme and glass cards, the
// accent swatches, and the preview's geometry per glass level. Free of views.
namespace settings {

struct ThemeCard
{
    QString mode; // "light", "dark", "system"
    QString label;
    QString icon; // an SVG path
};
const std::vector<ThemeCard> &themeCards();

struct GlassStyle
{
    int variant = 0;
    QString name;
    double plateOpacity = 0;
};
const std::vector<GlassStyle> &glassStyles();

// The swatches in order; the "+" control's colour is kMoreAccent, which none of them matches.
const std::vector<QColor> &accentSwatches();
inline const QColor kMoreAccent = QColor::fromRgba(0xFFA855F7);

// The mock-up's look at a glass level; a level outside 0..2 is drawn as the nearest one.
struct PreviewGeometry
{
    double spacing = 0; // inside the outer panel and between its two inner panels
    double innerRadius = 0;
    double outerRadius = 0;
    bool operator==(const PreviewGeometry &) const = default;
};
PreviewGeometry previewGeometry(int variant);

// The mock-up's sample content: the chat list's rows (the first is the open chat), its contact and the
// conversation, oldest message first.
struct PreviewChat
{
    QString name;
    QString avatar; // a CSS gradient
};
const std::vector<PreviewChat> &previewChats();
struct PreviewContact
{
    QString name;
    QString monogram;
    QString avatar;
};
PreviewContact previewContact();
struct PreviewMessage
{
    QString text;
    bool outgoing = false;
};
const std::vector<PreviewMessage> &previewMessages();

// The glass sample's plate: white towards the dark plate colour as the theme darkens (0 light, 1 dark).
QColor glassPlateColor(double darkness);
// The ring of the chosen swatch: its own colour towards white as the theme darkens.
QColor swatchRingColor(const QColor &swatch, double darkness);

} // namespace settings
