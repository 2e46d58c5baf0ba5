#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QVideoSink>
#include <QtQml/qqmlregistration.h>

namespace calls {

class CallViewModel;

// A tile's picture: the camera of one participant of the call view, drawn to fill the item (cropped).
class CallVideoItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *view READ view WRITE setView NOTIFY sourceChanged)
    Q_PROPERTY(QString identity READ identity WRITE setIdentity NOTIFY sourceChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY sourceChanged)
    Q_PROPERTY(bool hasFrame READ hasFrame NOTIFY frameChanged)
public:
    explicit CallVideoItem(QQuickItem *parent = nullptr);
    ~CallVideoItem() override;

    QObject *view() const;
    void setView(QObject *view);
    QString identity() const { return m_identity; }
    void setIdentity(const QString &identity);
    bool active() const { return m_active; }
    void setActive(bool active);
    bool hasFrame() const { return !m_frame.isNull(); }
    QVideoSink *sink() { return &m_sink; }

    void paint(QPainter *painter) override;

signals:
    void sourceChanged();
    void frameChanged();

private:
    void reattach();

    QPointer<CallViewModel> m_view;
    QString m_identity;
    bool m_active = false;
    QVideoSink m_sink;
    QImage m_frame;
};

} // namespace calls
