#pragma once

#include "features/conversation/MediaTileView.h"
#include "state/stores/HistoryMerge.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>

namespace services {
class MpvPlayer;
class MpvVideoOutput;
} // namespace services

namespace state {
class AppState;
}

namespace conversation {

// The video of an album tile playing inline: muted and looping on a player of its own, started 300 ms after the
// tile shows while video autoplay is on and nothing covers the chat, stopped when that changes. Its label is the
// time left once the player knows the length (never below zero), else the stored length; a video stored without
// its size gets the size of its first frame.
class InlineVideoModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(conversation::MediaTileView *tile READ tile WRITE setTile NOTIFY inputChanged)
    Q_PROPERTY(int fileIndex READ fileIndex WRITE setFileIndex NOTIFY inputChanged)
    Q_PROPERTY(QObject *output READ outputObject NOTIFY changed)
    Q_PROPERTY(bool showsVideo READ showsVideo NOTIFY changed)
    Q_PROPERTY(bool waiting READ waiting NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
public:
    static constexpr int kStartDelayMs = 300;

    explicit InlineVideoModel(QObject *parent = nullptr);
    ~InlineVideoModel() override;

    MediaTileView *tile() const { return m_tile; }
    void setTile(MediaTileView *tile);
    int fileIndex() const { return m_fileIndex; }
    void setFileIndex(int index);
    QObject *outputObject() const;
    bool showsVideo() const;
    bool waiting() const { return m_delay.isActive(); }
    bool live() const { return m_player != nullptr; }
    QString label() const;
    // A frame size reported by the player (also used by tests without a player).
    void frameSize(int width, int height);

signals:
    void inputChanged();
    void changed();

private:
    void evaluate();
    bool allowed() const;
    void start();
    QCoro::Task<> open(QString source);
    void teardown();
    state::AppState *app() const;
    state::MessagePtr message() const;
    QString source() const;

    QPointer<MediaTileView> m_tile;
    int m_fileIndex = -1;
    QTimer m_delay;
    std::unique_ptr<services::MpvPlayer> m_player;
    std::unique_ptr<services::MpvVideoOutput> m_output;
    QString m_source;
    bool m_ready = false;
    qint64 m_positionMs = 0;
    qint64 m_durationMs = 0;
    QList<QMetaObject::Connection> m_links;
    QPointer<state::AppState> m_watched;
    QMetaObject::Connection m_settingsLink;
    QMetaObject::Connection m_overlaysLink;
};

} // namespace conversation
