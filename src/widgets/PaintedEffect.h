#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QVector4D>
#include <QtQmlIntegration>

class QSGTextureProvider;

namespace widgets {

// The rounded cut, edge fade and backdrop blur of the shader effects, painted where the scene graph draws
// without a graphics API (Qt Quick's software renderer, chosen on machines without a GPU), where a shader
// effect draws nothing. It sits inside the effect it stands in for and draws only under that renderer:
// `source` (an Image, a layer or a ShaderEffectSource) is painted over the item from its `crop` (fractions of
// the source), optionally blurred first, cut to `radius`, and its alpha ramped from clear at the top to opaque at
// `fadeFrom` and back to clear from `fadeTo` to the bottom (fractions of the height).
class PaintedEffect : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant source READ source WRITE setSource NOTIFY changed)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(QVector4D crop READ crop WRITE setCrop NOTIFY changed)
    Q_PROPERTY(double fadeFrom READ fadeFrom WRITE setFadeFrom NOTIFY changed)
    Q_PROPERTY(double fadeTo READ fadeTo WRITE setFadeTo NOTIFY changed)
    Q_PROPERTY(double blur READ blur WRITE setBlur NOTIFY changed)
public:
    explicit PaintedEffect(QQuickItem *parent = nullptr);

    QVariant source() const;
    void setSource(const QVariant &source);
    double radius() const { return m_radius; }
    void setRadius(double radius);
    QVector4D crop() const { return m_crop; }
    void setCrop(const QVector4D &crop);
    double fadeFrom() const { return m_fadeFrom; }
    void setFadeFrom(double at);
    double fadeTo() const { return m_fadeTo; }
    void setFadeTo(double at);
    // The blur's sigma in the source's pixels; 0 draws it sharp.
    double blur() const { return m_blur; }
    void setBlur(double sigma);

    // `image` blurred by about `sigma` pixels (three box passes each way), premultiplied; the edges clamp.
    static QImage blurred(const QImage &image, double sigma);
    // `image` with its alpha multiplied by the ramp clear at the top row to opaque at `from` and back to clear
    // from `to` at the bottom row (fractions of its height).
    static QImage faded(const QImage &image, double from, double to);

signals:
    void changed();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    QPointer<QQuickItem> m_source;
    QPointer<QSGTextureProvider> m_provider; // render thread
    double m_radius = 0;
    QVector4D m_crop{0, 0, 1, 1};
    double m_fadeFrom = 0;
    double m_fadeTo = 1;
    double m_blur = 0;
};

} // namespace widgets
