#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQmlIntegration>

namespace auth {

class MotionBeat;

// A turn of the card's own spinners on the card's beat: `progress` goes round 0 → 1 every `periodMs` while
// `running`, one step a beat, instead of a frame of the window for every step of an animation at the
// display's rate. It stands where it stood while not running.
class MotionPhase : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(int periodMs READ periodMs WRITE setPeriodMs NOTIFY periodMsChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool moving READ moving NOTIFY movingChanged)
public:
    explicit MotionPhase(QObject *parent = nullptr);
    ~MotionPhase() override;

    int periodMs() const { return m_periodMs; }
    void setPeriodMs(int ms);
    bool running() const { return m_running; }
    void setRunning(bool running);
    double progress() const { return double(m_atMs) / m_periodMs; }
    bool moving() const { return m_moving; }

    // Back to the start of the turn.
    Q_INVOKABLE void restart();
    // Goes on this beat (tests, or the window's beat once the view is built).
    void start(MotionBeat *beat);

    void classBegin() override { }
    void componentComplete() override;

signals:
    void periodMsChanged();
    void runningChanged();
    void progressChanged();
    void movingChanged();

private:
    void updateMoving();
    void onBeat();

    QPointer<MotionBeat> m_beat;
    int m_periodMs = 900;
    int m_atMs = 0;
    bool m_running = false;
    bool m_moving = false;
};

} // namespace auth
