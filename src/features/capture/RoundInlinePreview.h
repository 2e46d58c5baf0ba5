#pragma once

#include "features/capture/NoteTiles.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>

namespace services {
class MpvPlayer;
class MpvVideoOutput;
} // namespace services

namespace capture {

// The muted, looping preview a round note plays in its tile while it is not the window's current clip. A
// window plays at most four (RoundPreviewPool); a tile past them waits in line and starts when a place frees.
// While the note is the current clip the preview pauses, and when it stops being so it starts again from the
// beginning, muted.
class RoundInlinePreview : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(capture::NoteTileView *note READ note WRITE setNote NOTIFY changed)
    Q_PROPERTY(capture::RoundPreviewPool *pool READ pool WRITE setPool NOTIFY changed)
    Q_PROPERTY(QObject *output READ outputObject NOTIFY changed)
    Q_PROPERTY(bool live READ live NOTIFY changed)
public:
    explicit RoundInlinePreview(QObject *parent = nullptr);
    ~RoundInlinePreview() override;

    NoteTileView *note() const { return m_note; }
    void setNote(NoteTileView *note);
    RoundPreviewPool *pool() const { return m_pool; }
    void setPool(RoundPreviewPool *pool);
    QObject *outputObject() const;
    // Holds a place in the pool and a player.
    bool live() const { return m_player != nullptr; }
    QString key() const { return m_key; }

signals:
    void changed();

private:
    void tryStart();
    void start();
    QCoro::Task<> open(QString source);
    void onPlayback();

    QPointer<NoteTileView> m_note;
    QPointer<RoundPreviewPool> m_pool;
    QString m_key;
    bool m_waiting = false;
    bool m_mine = false;
    std::unique_ptr<services::MpvPlayer> m_player;
    std::unique_ptr<services::MpvVideoOutput> m_output;
};

} // namespace capture
