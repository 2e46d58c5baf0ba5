/*
 * Supplies the scene graph with a material whose shader writes a matrix and an opacity, and which
 * decides about blending itself. Before a draw the renderer asks the shader for uniform changes
 * and for pipeline changes, and each answer says whether anything differs from before. Blending
 * follows the node's current opacity.
 */
#include "widgets/OpaqueColorMaterial.h"

#include <QMatrix4x4>
#include <QSGMaterialShader>

#include <cstring>

namespace widgets {

namespace {

class OpaqueColorShader : public QSGMaterialShader
{
public:
    OpaqueColorShader()
    {
        setShaderFileName(VertexStage, QStringLiteral(":/Zelmor/Widgets/shaders/opaquecolor.vert.qsb"));
        setShaderFileName(FragmentStage, QStringLiteral(":/Zelmor/Widgets/shaders/opaquecolor.frag.qsb"));
        // Without this flag the renderer doesn't call updateGraphicsPipelineState, and the blend
        // choice there would have no effect.
        setFlag(UpdatesGraphicsPipelineState);
    }

    bool updateUniformData(RenderState &state, QSGMaterial *, QSGMaterial *) override
    {
        QByteArray *data = state.uniformData();
        bool changed = false;
        if (state.isMatrixDirty()) {
            const QMatrix4x4 matrix = state.combinedMatrix();
            // The matrix fills bytes 0 to 63 and the opacity float follows at 64; the shaders'
            // uniform block must keep this layout.
            std::memcpy(data->data(), matrix.constData(), 64);
            changed = true;
        }
        if (state.isOpacityDirty()) {
            const float opacity = state.opacity();
            std::memcpy(data->data() + 64, &opacity, sizeof(opacity));
            changed = true;
        }
        return changed;
    }

    bool updateGraphicsPipelineState(
        RenderState &state, GraphicsPipelineState *ps, QSGMaterial *, QSGMaterial *) override
    {
        const bool blend = state.opacity() < 1;
        if (ps->blendEnable == blend)
            return false;
        ps->blendEnable = blend;
        return true;
    }
};

} // namespace

OpaqueColorMaterial::OpaqueColorMaterial()
{
    // Left out of the blended pass should the window ever get a depth buffer.
    setFlag(Blending, false);
}

QSGMaterialType *OpaqueColorMaterial::type() const
{
    // The address identifies the material type, so every instance has to return the same object.
    static QSGMaterialType type;
    return &type;
}

QSGMaterialShader *OpaqueColorMaterial::createShader(QSGRendererInterface::RenderMode) const
{
    return new OpaqueColorShader;
}

int OpaqueColorMaterial::compare(const QSGMaterial *) const
{
    return 0; // no state beyond the vertices: any two batch together
}

} // namespace widgets
