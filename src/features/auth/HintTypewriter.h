#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQmlIntegration>

namespace auth {

class MotionBeat;

// The placeholder of a glass field that types itself out letter by letter, rests, erases itself and starts
// again, with a blinking caret after it. It moves on the card's beat: the letters keep their own pace, but a
// beat shows every letter that came due since the last one, so the window draws once per beat for the hint,
// the caret and the title's wave together. While the input has the focus, or the field is not `running`
// (hidden, or its window away or without the focus), it stands where it stood.
class HintTypewriter : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString hint READ hint WRITE setHint NOTIFY hintChanged)
    Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY focusedChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(QString shownHint READ shownHint NOTIFY shownHintChanged)
    Q_PROPERTY(bool caretLit READ caretLit NOTIFY caretLitChanged)
    Q_PROPERTY(bool moving READ moving NOTIFY movingChanged)
public:
    static constexpr int kStartMs = 400;
    static constexpr int kTypeMs = 65;
    static constexpr int kRestMs = 2000;
    static constexpr int kEraseMs = 35;
    static constexpr int kPauseMs = 800;
    static constexpr int kBlinkMs = 600;

    explicit HintTypewriter(QObject *parent = nullptr);
    ~HintTypewriter() override;

    QString hint() const { return m_hint; }
    // A different hint starts over from nothing, in the loop already running.
    void setHint(const QString &hint);
    bool focused() const { return m_focused; }
    void setFocused(bool focused);
    bool running() const { return m_running; }
    void setRunning(bool running);
    QString shownHint() const { return m_hint.left(m_typed); }
    bool caretLit() const { return m_caretLit; }
    // On the beat: started, running and without the focus.
    bool moving() const { return m_moving; }

    // Starts the loop on this beat (tests, or the window's beat once the view is built).
    void start(MotionBeat *beat);

    void classBegin() override { }
    void componentComplete() override;

signals:
    void hintChanged();
    void focusedChanged();
    void runningChanged();
    void shownHintChanged();
    void caretLitChanged();
    void movingChanged();

private:
    using Step = void (HintTypewriter::*)();
    void after(int ms, Step next);
    void onBeat();
    void updateMoving();
    void loop();
    void typeOne();
    void eraseOne();
    void rested();
    void paused();

    QPointer<MotionBeat> m_beat;
    QString m_hint;
    int m_typed = 0;
    bool m_typing = true;
    bool m_focused = false;
    bool m_running = true;
    bool m_moving = false;
    bool m_caretLit = true;
    // The hint's own time: it goes on only on beats, and each step falls due at its pace in it.
    qint64 m_nowMs = 0;
    qint64 m_stepAtMs = 0;
    qint64 m_dueMs = 0;
    Step m_next = nullptr;
    int m_caretMs = 0;
};

} // namespace auth
