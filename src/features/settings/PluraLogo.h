#pragma once

#include "widgets/ShownPaintedItem.h"
#include <QtQml/qqmlregistration.h>

namespace settings {

// The paid tier's logo: a big four-pointed star bobbing over eight small stars that fly outward and fade.
// t is the phase 0..1 of the 3.2 s cycle; a negative t paints the still star alone.
class PluraLogo : public widgets::ShownPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double t READ t WRITE setT NOTIFY tChanged)
public:
    explicit PluraLogo(QQuickItem *parent = nullptr);

    double t() const { return m_t; }
    void setT(double t);
    void paint(QPainter *painter) override;

signals:
    void tChanged();

private:
    double m_t = -1;
};

// The storage page's ring chart: one arc per share from the top, clockwise, the rest in the track colour.
class DonutChart : public widgets::ShownPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<double> shares READ shares WRITE setShares NOTIFY changed)
    Q_PROPERTY(QVariantList colors READ colors WRITE setColors NOTIFY changed)
    Q_PROPERTY(QColor trackColor READ trackColor WRITE setTrackColor NOTIFY changed)
public:
    explicit DonutChart(QQuickItem *parent = nullptr);

    const QList<double> &shares() const { return m_shares; }
    void setShares(const QList<double> &shares);
    const QVariantList &colors() const { return m_colors; }
    void setColors(const QVariantList &colors);
    QColor trackColor() const { return m_track; }
    void setTrackColor(const QColor &color);
    void paint(QPainter *painter) override;

signals:
    void changed();

private:
    QList<double> m_shares;
    QVariantList m_colors;
    QColor m_track;
};

} // namespace settings
