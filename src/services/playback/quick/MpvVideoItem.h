#pragma once

#include <QPointer>
#include <QQuickFramebufferObject>

#include <memory>

namespace services {

class MpvCore;
class MpvVideoOutput;

// Draws the frames of a media player's video output in Qt Quick through the libmpv render API (OpenGL: the
// window must use the OpenGL scene graph backend).
class MpvVideoItem : public QQuickFramebufferObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *output READ output WRITE setOutput NOTIFY outputChanged)

public:
    explicit MpvVideoItem(QQuickItem *parent = nullptr);

    QObject *output() const;
    void setOutput(QObject *output);
    // The core now shown, read by the renderer on the render thread while the GUI thread waits.
    std::shared_ptr<MpvCore> core() const;

    Renderer *createRenderer() const override;

signals:
    void outputChanged();

private:
    QPointer<MpvVideoOutput> m_output;
};

} // namespace services
