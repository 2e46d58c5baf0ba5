#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace settings {

// The small text and number rules of the settings views: sizes, percentages, folder counts, the activity
// strip, the text-size slider and the accent swatches.
class SettingsFormat : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    static constexpr double kScaleMin = 0.85;
    static constexpr double kScaleMax = 1.3;

    // A size with Russian units cut at powers of 1024: "512 Б", "2 КБ", "1.5 МБ", "1.25 ГБ".
    Q_INVOKABLE static QString size(qint64 bytes);
    // A percentage: a whole number without decimals, else its shortest decimal form; then "%".
    Q_INVOKABLE static QString percent(double value);
    // "n чат/чата/чатов" by the Russian plural rule.
    Q_INVOKABLE static QString chatCount(int n);
    // What the connections strip says is shared now (translated).
    Q_INVOKABLE static QString activityLine(const QString &kind, const QString &app, const QString &title);
    // The part of a full turn the ring chart leaves to the track.
    static double donutRemainder(const QList<double> &percentages);
    // The text-size slider: the knob fraction of a factor, and the quantised factor at a fraction.
    Q_INVOKABLE static double scaleFraction(double value);
    Q_INVOKABLE static double scaleAt(double fraction);
    Q_INVOKABLE static double clampScale(double value);
    // The continuous factor at a fraction (the settings section's slider has no steps).
    Q_INVOKABLE static double scaleValue(double fraction);
    // The swatch that shows the current accent: the same 32-bit ARGB value.
    Q_INVOKABLE static bool sameColor(const QColor &a, const QColor &b) { return a.rgba() == b.rgba(); }
    // "m:ss" of whole seconds (negative counts as 0).
    Q_INVOKABLE static QString clock(qint64 seconds);
    // The activity card's time text: elapsed and total, empty without a length; elapsed stays within the length.
    Q_INVOKABLE static QString playTimes(qint64 startMs, qint64 endMs, qint64 nowMs);
    Q_INVOKABLE static double playFraction(qint64 startMs, qint64 endMs, qint64 nowMs);
    // The game line's minutes since the start (0 without a start).
    Q_INVOKABLE static qint64 minutesSince(qint64 startMs, qint64 nowMs);
    // The game card's second line: the details and, past the first minute, "<n> мин", joined by " · ".
    Q_INVOKABLE static QString gameLine(const QString &details, qint64 startMs, qint64 nowMs);
    // Opens an activity's action link in an external application when it is http(s) with a host, mailto,
    // tel or spotify; false (nothing opened) otherwise.
    Q_INVOKABLE static bool openActionLink(const QString &link);
};

} // namespace settings
