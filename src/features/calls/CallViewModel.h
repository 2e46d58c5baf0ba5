#pragma once

#include "features/calls/CallWindowHost.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QVideoSink;

namespace calls {

// The minimal call view of the call window: one tile per participant (local first, then by join time) with
// video or an avatar, and the microphone, camera and hang-up controls. Reports a snapshot to the host every
// second and after each microphone toggle.
class CallViewModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the call window")
    Q_PROPERTY(int phase READ phase NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString mediaError READ mediaError NOTIFY changed)
    Q_PROPERTY(bool micOn READ micOn NOTIFY changed)
    Q_PROPERTY(bool cameraOn READ cameraOn NOTIFY changed)
    Q_PROPERTY(bool reconnecting READ reconnecting NOTIFY changed)
    Q_PROPERTY(QString durationText READ durationText NOTIFY changed)
    Q_PROPERTY(QString chatName READ chatName NOTIFY changed)
public:
    enum Role {
        IdentityRole = Qt::UserRole + 1,
        NameRole,
        MicRole,
        SpeakingRole,
        HasVideoRole,
        LocalRole,
        InitialsRole
    };
    enum Phase { Connecting, Connected, Disconnected, Failed, NotConfigured };
    Q_ENUM(Phase)

    explicit CallViewModel(CallWindowHost &host, QObject *parent = nullptr);
    ~CallViewModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int phase() const;
    QString error() const;
    QString mediaError() const;
    bool micOn() const;
    bool cameraOn() const;
    bool reconnecting() const;
    QString durationText() const;
    QString chatName() const { return m_host ? m_host->chatName() : QString(); }

    Q_INVOKABLE void toggleMic();
    Q_INVOKABLE void toggleCamera();
    Q_INVOKABLE void hangUp();
    // Feeds a tile's video output with the participant's camera (or removes the feed with null).
    Q_INVOKABLE void attachVideo(const QString &identity, QObject *videoSink);
    Q_INVOKABLE void detachVideo(QObject *videoSink);

    CallSnapshot snapshot() const;
    void tick();

signals:
    void changed();

private:
    struct Row
    {
        QString identity;
        QString name;
        bool mic = false;
        bool speaking = false;
        bool hasVideo = false;
        bool local = false;
    };
    void rebuild();
    void report();
    rtc::Participant *participant(const QString &identity) const;

    QPointer<CallWindowHost> m_host;
    QList<Row> m_rows;
    QTimer m_tick;
    qint64 m_connectedAtMs = 0;
    qint64 m_sec = 0;
    QHash<QVideoSink *, QPointer<rtc::Track>> m_sinks;
};

} // namespace calls
