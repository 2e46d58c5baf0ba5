#pragma once

#include "state/AppState.h"
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace viewer {

// The viewer rules as the views call them: times, speeds, geometry of the floating frames, the capsule's texts
// and the equaliser's labels and presets.
class ViewerFormat : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit ViewerFormat(QObject *parent = nullptr);
    static ViewerFormat *create(QQmlEngine *engine, QJSEngine *);

    Q_INVOKABLE static QString fmtTime(qint64 ms);
    Q_INVOKABLE static QString trimSpeed(double rate);
    Q_INVOKABLE static double roundRate(double rate);
    Q_INVOKABLE static bool rateSelected(double rate, double preset, double tolerance);
    Q_INVOKABLE static double controlsWidth(double pageWidth);
    Q_INVOKABLE static qint64 seekTarget(qint64 durationMs, double fraction);
    Q_INVOKABLE static double playerVolume(double volume, bool muted);
    Q_INVOKABLE static bool inVideoRect(
        double x, double y, double pageW, double pageH, qint64 fileW, qint64 fileH, qint64 playerW, qint64 playerH);
    // [{rate, label}] of the viewer's (false) or the capsule's (true) speed menu.
    Q_INVOKABLE static QVariantList ratePresets(bool capsule);
    Q_INVOKABLE static QVariantMap capsuleTexts(state::AppState *app);
    Q_INVOKABLE static bool capsuleVisible(state::AppState *app);
    Q_INVOKABLE static QPointF circleCorner(int index, double w, double h, double top, double bottom);
    Q_INVOKABLE static QPointF clampCircle(double x, double y, double w, double h, double top, double bottom);
    Q_INVOKABLE static int nearestCircleCorner(double x, double y, double w, double h, double top, double bottom);
    Q_INVOKABLE static double pipFrameHeight(qint64 w, qint64 h);
    Q_INVOKABLE static QPointF pipFrameCorner(int index, double w, double h, double frameHeight);
    Q_INVOKABLE static QPointF clampPipFrame(double x, double y, double w, double h, double frameHeight);
    Q_INVOKABLE static int nearestPipCorner(double x, double y, double w, double h, double frameHeight);
    Q_INVOKABLE static double cycleRate(double rate);
    Q_INVOKABLE static QString pipRateLabel(double rate);
    Q_INVOKABLE static QString eqGainLabel(double gain);
    Q_INVOKABLE static double eqSliderValue(double gain);
    Q_INVOKABLE static double eqGainOf(double value);
    Q_INVOKABLE static QStringList eqBandLabels();
    Q_INVOKABLE static QVariantList eqPresets();
    // The gains of an equaliser link, or an empty list when the text is none.
    Q_INVOKABLE static QVariantList eqShareGains(const QString &text);
};

} // namespace viewer
