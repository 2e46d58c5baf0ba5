/*
 * Holds one shadow as a value that C++ blends and compares and QML reads by property; ThemeTokens
 * keeps lists of it.
 */
#pragma once

#include <QColor>
#include <QPointF>
#include <QtQmlIntegration>

namespace theme {

// One box shadow of a shadow token.
struct BoxShadow
{
    Q_GADGET
    QML_VALUE_TYPE(boxShadow)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(QPointF offset MEMBER offset)
    Q_PROPERTY(double blurRadius MEMBER blurRadius)
    Q_PROPERTY(double spreadRadius MEMBER spreadRadius)

public:
    QColor color;
    QPointF offset;
    double blurRadius = 0;
    double spreadRadius = 0;

    static BoxShadow lerp(const BoxShadow &a, const BoxShadow &b, double t);
    // Needed by the defaulted comparison of ThemeTokens, which covers its shadow lists.
    bool operator==(const BoxShadow &other) const = default;
};

} // namespace theme
