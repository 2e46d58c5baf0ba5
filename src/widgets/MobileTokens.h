#pragma once

#include "theme/ThemeTokens.h"

#include <QColor>
#include <QObject>
#include <QtQmlIntegration>

class QQmlEngine;
class QJSEngine;

namespace widgets {

// The narrow layout's extra colours and numbers, derived from the theme tokens, and the colours of its glass
// capsules and circles.
class MobileTokens : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static MobileTokens *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE static QColor mHover(const theme::ThemeTokens &t);
    Q_INVOKABLE static QColor mCardBg(const theme::ThemeTokens &t);
    Q_INVOKABLE static QColor mInputBg(const theme::ThemeTokens &t);
    Q_INVOKABLE static QColor mAccentSoft(const theme::ThemeTokens &t);
    Q_INVOKABLE static QColor mLensBord(const theme::ThemeTokens &t);
    Q_INVOKABLE static QColor mLensBg(const theme::ThemeTokens &t);
    Q_INVOKABLE static QColor mStoryGap(const theme::ThemeTokens &t);
    // 16, 26 or 36 for glass level 0, 1, 2 (other levels clamped).
    Q_INVOKABLE static double mBlur(const theme::ThemeTokens &t);
    static double blurForLevel(int glassLevel);
    // Icon colour on glass and the faint fill on glass.
    Q_INVOKABLE static QColor glassIcon(const theme::ThemeTokens &t);
    Q_INVOKABLE static QColor onGlass(const theme::ThemeTokens &t);

private:
    MobileTokens() = default;
};

} // namespace widgets
