#pragma once

#include "util/CssGradient.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <utility>

namespace util {

// Reads the CSS-like colour and gradient strings that the data model stores. Never fails: a notation it
// does not recognise gives a transparent colour.
class Css
{
public:
    static QColor color(QStringView text);
    static CssGradient linear(QStringView text);

    // Begin and end points for a CSS angle in degrees.
    static std::pair<QPointF, QPointF> alignFromDeg(double degrees);
    // Comma-separated parts, split only at commas outside parentheses; parts are not trimmed.
    static QList<QStringView> splitTopLevel(QStringView text);
};

} // namespace util
