#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace settings {

// The microphone echo test of the calls section: five seconds recorded without processing into a private
// file of its own, played back, then removed. One test at a time; taps while one runs are ignored. Leaving
// the section (destroying the test) ends a recording without playing it.
class EchoTest : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)
public:
    // The microphone and the player; replaced in tests.
    struct Ports
    {
        std::function<bool()> permitted;
        // A fresh private file for the recording (empty when none can be made).
        std::function<QString()> newPath;
        std::function<bool(const QString &path)> startRecording;
        // Ends the recording; the completed file, or none.
        std::function<QCoro::Task<std::optional<QString>>()> stopRecording;
        // Drops a running recording and its file.
        std::function<void()> discardRecording;
        // Starts playing the file; the first duration above zero within 2 s, or none.
        std::function<QCoro::Task<std::optional<double>>(QString path)> play;
        std::function<void()> stopPlayback;
    };

    static constexpr int kRecordMs = 5000;
    static constexpr int kUnknownWaitMs = 6000;

    explicit EchoTest(QObject *parent = nullptr);
    ~EchoTest() override;

    // "idle", "recording" or "playing".
    const QString &state() const { return m_state; }
    void setPorts(Ports ports) { m_ports = std::move(ports); }
    // Tests run the clock faster: every wait is multiplied by this factor.
    void setTimeScale(double scale) { m_scale = scale; }

    Q_INVOKABLE void start();
    // How long playback is given: the duration plus 300 ms, or 6 s when it is unknown.
    static int playbackWaitMs(std::optional<double> durationSeconds);

signals:
    void stateChanged();

private:
    static Ports realPorts();
    QCoro::Task<> playBack();
    void setState(const QString &state);
    void finish();

    Ports m_ports;
    QString m_state = QStringLiteral("idle");
    QString m_path;
    QTimer m_recordTimer;
    QTimer m_waitTimer;
    double m_scale = 1.0;
};

} // namespace settings
