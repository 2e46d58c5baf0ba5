#pragma once

#include "features/news/NewsItem.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QtQmlIntegration>
#include <qcorotask.h>

class QQmlEngine;
class QJSEngine;

namespace news {

// The news and the helpers of the views that show them: date forms, menu placement, the article's growth out
// of its card, and the service's public web site.
class NewsService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    static NewsService *create(QQmlEngine *, QJSEngine *);

    // The built-in news (the same list every time); never fails, never goes to the network.
    static QCoro::Task<NewsList> fetchNews();
    static const NewsList &builtInNews();

    // "26 сен"; a date that does not read as ISO is returned unchanged.
    Q_INVOKABLE static QString shortDate(const QString &date);
    // "26 сентября 2026"; the same fallback.
    Q_INVOKABLE static QString longDate(const QString &date);

    static constexpr double kMenuWidth = 220;
    static constexpr double kMenuRow = 44;
    // Top-left corner of a context menu of `entries` rows opened at `pointer` on a screen of `screen`.
    Q_INVOKABLE static QPointF menuPosition(QPointF pointer, QSizeF screen, int entries);
    // The fully open article panel: centred, clamp(0.75 W, 500, 900) wide and 0.85 H tall.
    Q_INVOKABLE static QRectF articleRect(QSizeF screen);
    // The panel at progress t (0: the card's rectangle, 1: the open article), edge by edge.
    Q_INVOKABLE static QRectF morphRect(QRectF origin, QRectF target, double t);

    // The article's progress t from the route's linear progress: easeOutCubic opening, easeInCubic closing.
    Q_INVOKABLE static double morphCurve(double progress, bool opening);

    // The service's public web site (a build setting).
    Q_INVOKABLE static QString webSite();
    // Opens the web site in the system browser; any failure is silent.
    Q_INVOKABLE static void openInBrowser();
    // Puts the web site address on the clipboard.
    Q_INVOKABLE static void copyLink();
};

} // namespace news
