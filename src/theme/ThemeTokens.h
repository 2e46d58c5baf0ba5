/*
 * Defines the interface's look as one value: numbers and colours sit in two arrays indexed by
 * enum, each with a named getter and a QML property. A value comes from the constructor or from
 * lerp, and a change of look means replacing it whole, which is why the properties are constant. A
 * blended value holds mixed numbers and colours, and may also carry a WallBlend with both
 * wallpapers it lies between.
 */
#pragma once

#include "theme/BoxShadow.h"
#include "theme/WallLayer.h"
#include "util/CssGradient.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQmlIntegration>
#include <array>
#include <memory>

namespace theme {

// Publishes the namespace to QML under the name AppTheme, so QML can write AppTheme.Dark;
// ThemeColor and ThemeNumber are not registered and stay in C++.
Q_NAMESPACE
QML_NAMED_ELEMENT(AppTheme)

enum class AppTheme { Dark, Light };
Q_ENUM_NS(AppTheme)

enum class ThemeColor {
    // The values are array indices: a new token goes before Count and needs a colour in the
    // ThemeTokens constructor.
    Text,
    Dim,
    Faint,
    Border,
    BorderHi,
    Hover,
    Online,
    Scrim,
    Titlebar,
    BubbleIn,
    Panel,
    PanelChat,
    PanelStrong,
    CardBg,
    FieldBg,
    Search,
    InputBg,
    HeaderBg,
    PillBg,
    AvatarRing,
    AccentText,
    AccentSoft,
    AccentBord,
    CoverA,
    CoverB,
    // Number of tokens, which sizes m_colors; not a colour itself.
    Count
};

// Indexes m_numbers; lerp interpolates each of these, the font scale included.
enum class ThemeNumber { Blur, Gap, GapDrawer, Rad, DrawerRad, FontScale, Count };

// The resolved look of the interface, computed from five appearance inputs. An immutable value that views
// bind to; ThemeTokens::lerp blends two of them while the appearance switches.
class ThemeTokens
{
    // CONSTANT tells QML that a property does not change within one value; bindings update when
    // the property holding the tokens gets a new value.
    Q_GADGET
    QML_VALUE_TYPE(themeTokens)

    Q_PROPERTY(bool dark READ dark CONSTANT)
    Q_PROPERTY(int glassLevel READ glassLevel CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QString wallpaperId READ wallpaperId CONSTANT)
    Q_PROPERTY(double fontScale READ fontScale CONSTANT)
    Q_PROPERTY(double blur READ blur CONSTANT)
    Q_PROPERTY(double gap READ gap CONSTANT)
    Q_PROPERTY(double gapDrawer READ gapDrawer CONSTANT)
    Q_PROPERTY(double rad READ rad CONSTANT)
    Q_PROPERTY(double drawerRad READ drawerRad CONSTANT)
    Q_PROPERTY(QColor text READ text CONSTANT)
    Q_PROPERTY(QColor dim READ dim CONSTANT)
    Q_PROPERTY(QColor faint READ faint CONSTANT)
    Q_PROPERTY(QColor border READ border CONSTANT)
    Q_PROPERTY(QColor borderHi READ borderHi CONSTANT)
    Q_PROPERTY(QColor hover READ hover CONSTANT)
    Q_PROPERTY(QColor online READ online CONSTANT)
    Q_PROPERTY(QColor scrim READ scrim CONSTANT)
    Q_PROPERTY(QColor titlebar READ titlebar CONSTANT)
    Q_PROPERTY(QColor bubbleIn READ bubbleIn CONSTANT)
    Q_PROPERTY(QColor panel READ panel CONSTANT)
    Q_PROPERTY(QColor panelChat READ panelChat CONSTANT)
    Q_PROPERTY(QColor panelStrong READ panelStrong CONSTANT)
    Q_PROPERTY(QColor cardBg READ cardBg CONSTANT)
    Q_PROPERTY(QColor fieldBg READ fieldBg CONSTANT)
    Q_PROPERTY(QColor search READ search CONSTANT)
    Q_PROPERTY(QColor inputBg READ inputBg CONSTANT)
    Q_PROPERTY(QColor headerBg READ headerBg CONSTANT)
    Q_PROPERTY(QColor pillBg READ pillBg CONSTANT)
    Q_PROPERTY(QColor avatarRing READ avatarRing CONSTANT)
    Q_PROPERTY(QColor accentText READ accentText CONSTANT)
    Q_PROPERTY(QColor accentSoft READ accentSoft CONSTANT)
    Q_PROPERTY(QColor accentBord READ accentBord CONSTANT)
    Q_PROPERTY(QColor coverA READ coverA CONSTANT)
    Q_PROPERTY(QColor coverB READ coverB CONSTANT)
    Q_PROPERTY(QColor glassPlate READ glassPlate CONSTANT)
    Q_PROPERTY(QColor chromeMuted READ chromeMuted CONSTANT)
    Q_PROPERTY(QColor chromeIcon READ chromeIcon CONSTANT)
    Q_PROPERTY(QColor chromeHover READ chromeHover CONSTANT)
    Q_PROPERTY(QVariantList wallBaseColors READ wallBaseColors CONSTANT)
    Q_PROPERTY(QList<double> wallBaseStops READ wallBaseStops CONSTANT)
    Q_PROPERTY(QPointF wallBaseBegin READ wallBaseBegin CONSTANT)
    Q_PROPERTY(QPointF wallBaseEnd READ wallBaseEnd CONSTANT)
    Q_PROPERTY(QVariantList wallLayers READ wallLayerList CONSTANT)

public:
    static inline const QColor kDefaultAccent = QColor::fromRgba(0xFF7C5CFF);

    // Delegates so that a default value has its colours filled in too: dark, glass level 0, a flat
    // wallpaper and font scale 1.
    ThemeTokens()
        : ThemeTokens(AppTheme::Dark, 0, kDefaultAccent, QString(), 1.0)
    { }
    ThemeTokens(AppTheme theme, int glassLevel, const QColor &accent, const QString &wallpaperId, double fontScale);

    // Returns a for t up to 0 and b from 1 on. In between, theme, level and id switch to b at 0.5
    // while numbers and colours mix.
    static ThemeTokens lerp(const ThemeTokens &a, const ThemeTokens &b, double t);

    AppTheme theme() const { return m_theme; }
    bool dark() const { return m_theme == AppTheme::Dark; }
    int glassLevel() const { return m_glassLevel; } // as given; the tables use it clamped to 0..2
    QColor accent() const { return m_accent; }
    QString wallpaperId() const { return m_wallpaperId; }
    double fontScale() const { return m_numbers[size_t(ThemeNumber::FontScale)]; }

    double blur() const { return m_numbers[size_t(ThemeNumber::Blur)]; }
    double gap() const { return m_numbers[size_t(ThemeNumber::Gap)]; }
    double gapDrawer() const { return m_numbers[size_t(ThemeNumber::GapDrawer)]; }
    double rad() const { return m_numbers[size_t(ThemeNumber::Rad)]; }
    double drawerRad() const { return m_numbers[size_t(ThemeNumber::DrawerRad)]; }

    // There is no range check: token must be a real colour, not Count.
    QColor color(ThemeColor token) const { return m_colors[size_t(token)]; }
    QColor text() const { return color(ThemeColor::Text); }
    QColor dim() const { return color(ThemeColor::Dim); }
    QColor faint() const { return color(ThemeColor::Faint); }
    QColor border() const { return color(ThemeColor::Border); }
    QColor borderHi() const { return color(ThemeColor::BorderHi); }
    QColor hover() const { return color(ThemeColor::Hover); }
    QColor online() const { return color(ThemeColor::Online); }
    QColor scrim() const { return color(ThemeColor::Scrim); }
    QColor titlebar() const { return color(ThemeColor::Titlebar); }
    QColor bubbleIn() const { return color(ThemeColor::BubbleIn); }
    QColor panel() const { return color(ThemeColor::Panel); }
    QColor panelChat() const { return color(ThemeColor::PanelChat); }
    QColor panelStrong() const { return color(ThemeColor::PanelStrong); }
    QColor cardBg() const { return color(ThemeColor::CardBg); }
    QColor fieldBg() const { return color(ThemeColor::FieldBg); }
    QColor search() const { return color(ThemeColor::Search); }
    QColor inputBg() const { return color(ThemeColor::InputBg); }
    QColor headerBg() const { return color(ThemeColor::HeaderBg); }
    QColor pillBg() const { return color(ThemeColor::PillBg); }
    QColor avatarRing() const { return color(ThemeColor::AvatarRing); }
    QColor accentText() const { return color(ThemeColor::AccentText); }
    QColor accentSoft() const { return color(ThemeColor::AccentSoft); }
    QColor accentBord() const { return color(ThemeColor::AccentBord); }
    QColor coverA() const { return color(ThemeColor::CoverA); }
    QColor coverB() const { return color(ThemeColor::CoverB); }

    QColor glassPlate() const;
    QColor chromeMuted() const;
    QColor chromeIcon() const;
    QColor chromeHover() const;

    // These getters return references into this object, so copy the list if it must outlive the
    // tokens.
    const QList<BoxShadow> &shadow() const { return m_shadow; }
    const QList<BoxShadow> &bigShadow() const { return m_bigShadow; }
    const QList<BoxShadow> &sendGlow() const { return m_sendGlow; }

    const util::CssGradient &wallBase() const { return m_wallBase; }
    const QList<WallLayer> &wallLayers() const { return m_wallLayers; }

    // Wraps each colour in a QVariant for QML; C++ code can use the typed wallBase().
    QVariantList wallBaseColors() const;
    QList<double> wallBaseStops() const { return m_wallBase.effectiveStops(); }
    QPointF wallBaseBegin() const { return m_wallBase.begin; }
    QPointF wallBaseEnd() const { return m_wallBase.end; }
    // Exposed to QML as wallLayers, while the C++ getter of that name gives the typed list.
    QVariantList wallLayerList() const;

    // A wallpaper as drawn: its base gradient and glows.
    struct WallPicture
    {
        util::CssGradient base;
        QList<WallLayer> layers;
        bool operator==(const WallPicture &other) const = default;
    };
    // Tokens part of the way between two themes whose wallpapers differ: both wallpapers and how far (0..1),
    // so a wallpaper can show the blend as a cross-fade of two finished pictures; empty otherwise.
    struct WallBlend
    {
        // Both pictures are held by value, so the blend does not depend on the tokens it came
        // from.
        WallPicture from;
        WallPicture to;
        // Weight of the second picture: 0.25 is a quarter of the way from the first.
        double t = 0;
        bool operator==(const WallBlend &other) const = default;
    };
    // For tokens that are themselves a blend this is the mixed gradient and glows, not either
    // original.
    WallPicture wallPicture() const { return {m_wallBase, m_wallLayers}; }
    // Null unless lerp found two different wallpapers; the pointer stays valid while some copy of
    // these tokens keeps the blend.
    const WallBlend *wallBlend() const { return m_wallBlend.blend.get(); }

    // Takes in the blend with its t, so two different steps of one wallpaper switch compare
    // unequal.
    bool operator==(const ThemeTokens &other) const = default;

private:
    AppTheme m_theme = AppTheme::Dark;
    int m_glassLevel = 0;
    QColor m_accent;
    QString m_wallpaperId;
    // Zeroed here, then filled by index in the constructor.
    std::array<double, size_t(ThemeNumber::Count)> m_numbers{};
    // A default QColor is invalid, so the constructor has to set each slot.
    std::array<QColor, size_t(ThemeColor::Count)> m_colors{};
    QList<BoxShadow> m_shadow;
    QList<BoxShadow> m_bigShadow;
    QList<BoxShadow> m_sendGlow;
    util::CssGradient m_wallBase;
    // Empty when the wallpaper id matches no table row, one glow when it does, and in a blend as
    // many as the longer side has.
    QList<WallLayer> m_wallLayers;
    // Shared by the copies of one blend's tokens, and compared by value like the rest.
    struct SharedWallBlend
    {
        // Const, because several tokens may point to the same blend.
        std::shared_ptr<const WallBlend> blend;
        bool operator==(const SharedWallBlend &other) const
        {
            // Comparing the pointers alone would make two equal blends built separately differ.
            // The same pointer, or null on both sides, is equal at once; null on one side only is
            // unequal.
            return blend == other.blend || (blend && other.blend && *blend == *other.blend);
        }
    };
    // Empty in tokens made by the constructor; only lerp sets it.
    SharedWallBlend m_wallBlend;
};

} // namespace theme
