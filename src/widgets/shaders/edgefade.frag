#version 440

layout(location = 0) in vec2 qt_TexCoord0;

layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float opaqueFrom; // fractions of the height: clear at 0 and 1, opaque between these two
    float opaqueTo;
};

layout(binding = 1) uniform sampler2D source;

void main()
{
    float y = qt_TexCoord0.y;
    float a = 1.0;
    if (opaqueFrom > 0.0)
        a = min(a, clamp(y / opaqueFrom, 0.0, 1.0));
    if (opaqueTo < 1.0)
        a = min(a, clamp((1.0 - y) / (1.0 - opaqueTo), 0.0, 1.0));
    fragColor = texture(source, qt_TexCoord0) * (a * qt_Opacity);
}
