#pragma once

#include <QSGMaterial>

namespace widgets {

// Per-vertex colours that are all opaque, drawn without blending while the node is fully shown. The windows
// have no depth buffer, so Qt Quick draws every batch in its blended pass and would blend even a material
// that says it needs none: under software GL a blended window-sized fill costs a read of every pixel below
// it on each frame. Faded (opacity below 1), the node blends as any other.
// Geometry: QSGGeometry::defaultAttributes_ColoredPoint2D(), colours premultiplied.
class OpaqueColorMaterial : public QSGMaterial
{
public:
    OpaqueColorMaterial();

    QSGMaterialType *type() const override;
    QSGMaterialShader *createShader(QSGRendererInterface::RenderMode renderMode) const override;
    int compare(const QSGMaterial *other) const override;
};

} // namespace widgets
