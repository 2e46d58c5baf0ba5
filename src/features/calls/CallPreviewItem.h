#pragma once

#include "widgets/ShownPaintedItem.h"
#include <QImage>
#include <QPointer>
#include <QVideoSink>
#include <QtQml/qqmlregistration.h>

namespace calls {

class CallLobbyModel;

// The lobby's camera preview: the preview track's picture filling the item (cropped) and mirrored, as a
// local camera is shown.
class CallPreviewItem : public widgets::ShownPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *lobby READ lobby WRITE setLobby NOTIFY lobbyChanged)
    Q_PROPERTY(bool hasFrame READ hasFrame NOTIFY frameChanged)
public:
    explicit CallPreviewItem(QQuickItem *parent = nullptr);
    ~CallPreviewItem() override;

    QObject *lobby() const;
    void setLobby(QObject *lobby);
    bool hasFrame() const { return !m_frame.isNull(); }
    QVideoSink *sink() { return &m_sink; }

    void paint(QPainter *painter) override;

signals:
    void lobbyChanged();
    void frameChanged();

private:
    void reattach();

    QPointer<CallLobbyModel> m_lobby;
    QPointer<QObject> m_track;
    QVideoSink m_sink;
    QImage m_frame;
};

} // namespace calls
