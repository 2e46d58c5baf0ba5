#pragma once

#include "services/rtc/RoomClient.h"

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QVideoSink>
#include <QtQml/qqmlregistration.h>

namespace calls {

class LiveKitRoom;

// A tile's picture: the camera or the screen share of one participant of a room. A camera covers the item
// (cropped), a screen share fits inside it (letterboxed); `mirror` flips it sideways. The frame's pixels go to
// the scene graph as they are, uploaded once; scaling, cropping and mirroring happen on the graphics side.
class CallVideoItem : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *room READ room WRITE setRoom NOTIFY sourceChanged)
    Q_PROPERTY(QString identity READ identity WRITE setIdentity NOTIFY sourceChanged)
    Q_PROPERTY(bool screen READ screen WRITE setScreen NOTIFY sourceChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY sourceChanged)
    Q_PROPERTY(bool cover READ cover WRITE setCover NOTIFY lookChanged)
    Q_PROPERTY(bool mirror READ mirror WRITE setMirror NOTIFY lookChanged)
    Q_PROPERTY(bool hasFrame READ hasFrame NOTIFY frameChanged)
    // Under the software renderer, where no layer effect cuts it, the picture's corners are cut to this radius.
    Q_PROPERTY(double softwareRadius READ softwareRadius WRITE setSoftwareRadius NOTIFY lookChanged)
public:
    explicit CallVideoItem(QQuickItem *parent = nullptr);
    ~CallVideoItem() override;

    QObject *room() const;
    void setRoom(QObject *room);
    QString identity() const { return m_identity; }
    void setIdentity(const QString &identity);
    bool screen() const { return m_screen; }
    void setScreen(bool screen);
    bool active() const { return m_active; }
    void setActive(bool active);
    bool cover() const { return m_cover; }
    void setCover(bool cover);
    bool mirror() const { return m_mirror; }
    void setMirror(bool mirror);
    bool hasFrame() const { return !m_frame.isNull(); }
    double softwareRadius() const { return m_softwareRadius; }
    void setSoftwareRadius(double radius);
    QVideoSink *sink() { return &m_sink; }
    rtc::Track *track() const { return m_track; }

    // Where a frame of this size is drawn in a box of that size.
    static QRectF target(QSizeF frame, QSizeF box, bool cover);
    // The part of the frame that shows: all of it letterboxed, the centre that fills the box covered.
    static QRectF source(QSizeF frame, QSizeF box, bool cover);
    // `frame` as a box of `pixels` shows it, placed, mirrored and with the box's corners cut to `radius` (in
    // the box's pixels), clear outside.
    static QImage cut(const QImage &frame, QSize pixels, bool cover, bool mirror, double radius);

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &next, const QRectF &last) override;

signals:
    void sourceChanged();
    void lookChanged();
    void frameChanged();

private:
    void reattach();
    void detach();

    QPointer<LiveKitRoom> m_room;
    QMetaObject::Connection m_roomChanged;
    QString m_identity;
    bool m_screen = false;
    bool m_active = false;
    bool m_cover = true;
    bool m_mirror = false;
    double m_softwareRadius = 0;
    QPointer<rtc::Track> m_track;
    QVideoSink m_sink;
    QImage m_frame;
    bool m_frameDirty = false;
};

} // namespace calls
