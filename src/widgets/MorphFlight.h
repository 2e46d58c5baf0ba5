#pragma once

#include <QObject>
#include <QRectF>
#include <QVariantAnimation>
#include <QtQmlIntegration>

namespace widgets {

// A spring from 0 to 1 (mass 1, stiffness 190, damping 24, starting at rest): slightly under-damped, so it
// passes 1 briefly before settling.
struct SpringCurve
{
    static constexpr double kMass = 1.0;
    static constexpr double kStiffness = 190.0;
    static constexpr double kDamping = 24.0;
    static double value(double seconds);
    static double velocity(double seconds);
    // When value and velocity stay within 0.001 of rest.
    static double settleSeconds();
};

// Flies a view from one window rectangle to another on the spring. The view binds to rect; the flight ends
// at once when the rectangles are equal or reduce motion is on.
class MorphFlight : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QRectF from READ from WRITE setFrom NOTIFY fromChanged)
    Q_PROPERTY(QRectF to READ to WRITE setTo NOTIFY toChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QRectF rect READ rect NOTIFY progressChanged)
public:
    explicit MorphFlight(QObject *parent = nullptr);

    QRectF from() const { return m_from; }
    void setFrom(const QRectF &rect);
    QRectF to() const { return m_to; }
    void setTo(const QRectF &rect);
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool on);
    bool running() const { return m_animation.state() == QAbstractAnimation::Running; }
    // The spring value clamped to 0..1, so the rectangle never overshoots the target.
    double progress() const { return m_progress; }
    QRectF rect() const;

    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();

signals:
    void fromChanged();
    void toChanged();
    void reduceMotionChanged();
    void runningChanged();
    void progressChanged();
    void finished();

private:
    QRectF m_from;
    QRectF m_to;
    bool m_reduceMotion = false;
    double m_progress = 0;
    QVariantAnimation m_animation;
};

} // namespace widgets
