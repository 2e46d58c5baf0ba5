#version 440

layout(location = 0) in vec2 qt_TexCoord0;

layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 size;      // the item in pixels, for its rounded shape
    float radius;   // 0: the whole rectangle
    vec2 direction; // one texel of the source along the blur's axis
    vec4 crop;      // the part of the source under the item: offset in xy, extent in zw
};

layout(binding = 1) uniform sampler2D source;

// One axis of a Gaussian of sigma 3.5 texels over +-10 texels, each tap between two texels so that the linear
// filter weighs both (11 samples instead of 21).
const float kCentre = 0.114282;
const float kOffsets[5] = float[5](1.469426, 3.429053, 5.389603, 7.351547, 9.315288);
const float kWeights[5] = float[5](0.206778, 0.138626, 0.067485, 0.023851, 0.006118);

void main()
{
    vec2 uv = crop.xy + qt_TexCoord0 * crop.zw;
    vec4 c = texture(source, uv) * kCentre;
    for (int i = 0; i < 5; ++i) {
        vec2 d = direction * kOffsets[i];
        c += (texture(source, uv + d) + texture(source, uv - d)) * kWeights[i];
    }
    float a = 1.0;
    if (radius > 0.0) {
        vec2 p = qt_TexCoord0 * size;
        float r = min(radius, 0.5 * min(size.x, size.y));
        vec2 q = abs(p - 0.5 * size) - (0.5 * size - vec2(r));
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
        a = clamp(0.5 - d, 0.0, 1.0);
    }
    fragColor = c * (a * qt_Opacity);
}
