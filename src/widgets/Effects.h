#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQmlIntegration>

class QQmlEngine;
class QJSEngine;

namespace widgets {

// Numbers behind the glass plates, edge fades, staggered entrances and the keyboard inset.
class Effects : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double webKeyboardInset READ webKeyboardInset CONSTANT)
public:
    static Effects *create(QQmlEngine *, QJSEngine *);

    // Dark: rgb(20, 20, 25), light: white; at the given alpha.
    Q_INVOKABLE static QColor glassPlateColor(bool dark, double alpha);
    // The given opacity, never below 0.8; 0.8 when none is given (negative).
    Q_INVOKABLE static double glassFillAlpha(double opacity = -1);
    // Mask stops of an edge fade over a height: {0, a, b, 1}.
    Q_INVOKABLE static QList<double> edgeFadeStops(double height, double top, double bottom);
    // One of those stops (0 to 3), for a view's gradient stop.
    Q_INVOKABLE static double edgeFadeStop(int index, double height, double top, double bottom);
    // The placeholder bubbles of a loading history, top to bottom: {width, height, out} each, outgoing ones on
    // the right.
    Q_INVOKABLE static QVariantList skeletonBubbles();
    // Entrance delay of the item at an index: 40 ms a step, at most 12 steps.
    Q_INVOKABLE static int staggerDelayMs(int index);
    // How far content must rise above an on-screen keyboard.
    static double keyboardLift(
        double bottomInset, double physicalHeight, double devicePixelRatio, double logicalHeight);
    // A web host's keyboard height; there is none on the desktop.
    double webKeyboardInset() const { return 0; }

private:
    Effects() = default;
};

} // namespace widgets
