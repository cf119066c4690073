/*
 * Builds the colour filters' shader programs from GLSL sources kept here and hands them their
 * uniforms. The grey, gain and haze filters store their settings and call initProgram. The
 * one-float adjustments share LKAdjustmentFilter, which clamps the value to each subclass's bounds
 * before passing it on, while the hue filter converts degrees instead. Every fragment source
 * except grey, haze and the drop shadow keeps the texel's alpha; the drop shadow takes no setting
 * and sets its resolution when attached.
 */
#include "filters/LKColorFilters.h"

#include "filters/LKFilterSupport.h"
#include "render/LKGLProgram.h"
#include "render/lkShaders.h"

#include <cmath>

namespace lark::extension {

namespace {

// The grey level is a weighted sum of all four channels, alpha too. With the default weights an
// opaque pure red texel gives 0.299 grey with its alpha kept, and then the vertex colour tints the
// result.
const char* const kGrayFrag = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D LK_Texture0;
uniform vec4 u_grayParam;

void main()
{
    vec4 texel = texture2D(LK_Texture0, v_texCoord);
    float grey = dot(texel, u_grayParam);
    gl_FragColor = vec4(grey, grey, grey, texel.a) * v_fragmentColor;
}
)";

// Each channel is scaled by its own gain; gains of 1 leave the texel as it is.
const char* const kRGBFrag = R"(
varying vec2 v_texCoord;
uniform sampler2D LK_Texture0;
uniform float u_redAdj;
uniform float u_greenAdj;
uniform float u_blueAdj;

void main()
{
    vec4 texel = texture2D(LK_Texture0, v_texCoord);
    gl_FragColor = vec4(texel.r * u_redAdj, texel.g * u_greenAdj, texel.b * u_blueAdj, texel.a);
}
)";

// Splits the texel into luma y and the chroma vector (i, q), turns that vector by −u_hueAdjust
// radians while keeping its length, and converts back; y and alpha are untouched.
const char* const kHueFrag = R"(
varying vec2 v_texCoord;
uniform sampler2D LK_Texture0;
uniform float u_hueAdjust;

const vec4 kToY = vec4(0.299, 0.587, 0.114, 0.0);
const vec4 kToI = vec4(0.595716, -0.274453, -0.321263, 0.0);
const vec4 kToQ = vec4(0.211456, -0.522591, 0.31135, 0.0);
const vec3 kToR = vec3(1.0, 0.9563, 0.6210);
const vec3 kToG = vec3(1.0, -0.2721, -0.6474);
const vec3 kToB = vec3(1.0, -1.1070, 1.7046);

void main()
{
    vec4 texel = texture2D(LK_Texture0, v_texCoord);
    float y = dot(texel, kToY);
    float i = dot(texel, kToI);
    float q = dot(texel, kToQ);
    float chroma = sqrt(i * i + q * q);
    // A grey texel has no hue; atan(0, 0) is left undefined.
    float hue = (chroma > 0.0 ? atan(q, i) : 0.0) - u_hueAdjust;
    vec3 yiq = vec3(y, chroma * cos(hue), chroma * sin(hue));
    gl_FragColor = vec4(dot(yiq, kToR), dot(yiq, kToG), dot(yiq, kToB), texel.a);
}
)";

// Adds the same amount to each channel: −1, the lowest the class allows, takes any channel at or
// below 1 to 0 or less.
const char* const kBrightnessFrag = R"(
varying vec2 v_texCoord;
uniform sampler2D LK_Texture0;
uniform float u_brightness;

void main()
{
    vec4 texel = texture2D(LK_Texture0, v_texCoord);
    gl_FragColor = vec4(texel.rgb + vec3(u_brightness), texel.a);
}
)";

// Stretches each channel about 0.5: contrast 2 takes 0.7 to 0.9, and contrast 0 flattens
// everything to 0.5.
const char* const kContrastFrag = R"(
varying vec2 v_texCoord;
uniform sampler2D LK_Texture0;
uniform float u_contrast;

void main()
{
    vec4 texel = texture2D(LK_Texture0, v_texCoord);
    gl_FragColor = vec4((texel.rgb - vec3(0.5)) * u_contrast + vec3(0.5), texel.a);
}
)";

// Scales by 2^exposure: 1 doubles, −1 halves, and the class's ±10 bound spans 1/1024 to 1024.
const char* const kExposureFrag = R"(
varying vec2 v_texCoord;
uniform sampler2D LK_Texture0;
uniform float u_exposure;

void main()
{
    vec4 texel = texture2D(LK_Texture0, v_texCoord);
    gl_FragColor = vec4(texel.rgb * pow(2.0, u_exposure), texel.a);
}
)";

// Raises each channel to u_gamma: 0.25 with gamma 0.5 gives 0.5, and gamma 1 changes nothing.
const char* const kGammaFrag = R"(
varying vec2 v_texCoord;
uniform sampler2D LK_Texture0;
uniform float u_gamma;

void main()
{
    vec4 texel = texture2D(LK_Texture0, v_texCoord);
    gl_FragColor = vec4(pow(texel.rgb, vec3(u_gamma)), texel.a);
}
)";

// Mixes from the luminance grey (0) through the texel itself (1) to beyond it (2): at 2, a channel
// 0.2 above the grey ends up 0.4 above.
const char* const kSaturationFrag = R"(
varying vec2 v_texCoord;
uniform sampler2D LK_Texture0;
uniform float u_saturation;

void main()
{
    vec4 texel = texture2D(LK_Texture0, v_texCoord);
    float luminance = dot(texel.rgb, vec3(0.2125, 0.7154, 0.0721));
    gl_FragColor = vec4(mix(vec3(luminance), texel.rgb, u_saturation), texel.a);
}
)";

// Subtracts a haze d that varies with the texture's y and rescales by 1 − d, alpha included:
// distance 0.2, slope 0 and a channel of 0.6 give (0.6 − 0.2) / 0.8 = 0.5.
const char* const kHazeFrag = R"(
varying vec2 v_texCoord;
uniform sampler2D LK_Texture0;
uniform float u_hazeDistance;
uniform float u_slope;

void main()
{
    float d = v_texCoord.y * u_slope + u_hazeDistance;
    vec4 texel = texture2D(LK_Texture0, v_texCoord);
    gl_FragColor = (texel - d * vec4(1.0)) / (1.0 - d);
}
)";

// Measures each fragment's distance from the centre of a u_resolution-sized screen, with width
// scaled by the aspect ratio. It darkens by up to half towards the edges, then pulls the colour
// three quarters of the way to a grey scaled by (1.2, 1.0, 0.8); alpha is forced to 1.
const char* const kDropShadowFrag = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D LK_Texture0;
uniform vec2 u_resolution;

void main()
{
    vec4 texel = texture2D(LK_Texture0, v_texCoord);
    vec2 position = gl_FragCoord.xy / u_resolution - vec2(0.5);
    position.x *= u_resolution.x / u_resolution.y;
    // Falls from 1 inside 0.3 to 0 at 0.75 (smoothstep with its edges the right way round).
    float vignette = 1.0 - smoothstep(0.30, 0.75, length(position));
    vec3 rgb = mix(texel.rgb, texel.rgb * vignette, 0.5);
    float grey = dot(rgb, vec3(0.299, 0.587, 0.114));
    gl_FragColor = vec4(mix(rgb, grey * vec3(1.2, 1.0, 0.8), 0.75), 1.0);
}
)";

} // namespace

// Grey

LKGrayFilter::LKGrayFilter()
    : m_weights { 0.299f, 0.587f, 0.114f, 0.0f }
{
    shaderName = "lkFilterShader_gray";
}

LKGrayFilter* LKGrayFilter::create()
{
    return lkFilterWithProgram(new LKGrayFilter());
}

LKGrayFilter* LKGrayFilter::create(float r, float g, float b, float a)
{
    LKGrayFilter* filter = create();
    filter->setParameter(r, g, b, a);
    return filter;
}

void LKGrayFilter::setParameter(float r, float g, float b, float a)
{
    m_weights[0] = r;
    m_weights[1] = g;
    m_weights[2] = b;
    m_weights[3] = a;
    initProgram();
}

LKGLProgram* LKGrayFilter::loadShader()
{
    return newProgram(lkPositionTextureColor_vert, kGrayFrag);
}

void LKGrayFilter::setAttributes(LKGLProgram* program)
{
    bindAttributes(program, true);
}

void LKGrayFilter::setUniforms(LKGLProgram* program)
{
    // All four weights, alpha's included, reach the shader's dot product.
    program->setUniformLocationWith4f(uniform(0, "u_grayParam"), m_weights[0], m_weights[1], m_weights[2], m_weights[3]);
}

// Gains

LKRGBFilter::LKRGBFilter()
    : m_gains { 1, 1, 1 }
{
    shaderName = "lkFilterShader_rgb";
}

LKRGBFilter* LKRGBFilter::create()
{
    return lkFilterWithProgram(new LKRGBFilter());
}

LKRGBFilter* LKRGBFilter::create(float red, float green, float blue)
{
    LKRGBFilter* filter = create();
    filter->setParameter(red, green, blue);
    return filter;
}

void LKRGBFilter::setParameter(float red, float green, float blue)
{
    m_gains[0] = red;
    m_gains[1] = green;
    m_gains[2] = blue;
    initProgram();
}

LKGLProgram* LKRGBFilter::loadShader()
{
    return newProgram(lkPositionTexture_vert, kRGBFrag);
}

void LKRGBFilter::setAttributes(LKGLProgram* program)
{
    bindAttributes(program, false);
}

void LKRGBFilter::setUniforms(LKGLProgram* program)
{
    program->setUniformLocationWith1f(uniform(0, "u_redAdj"), m_gains[0]);
    program->setUniformLocationWith1f(uniform(1, "u_greenAdj"), m_gains[1]);
    program->setUniformLocationWith1f(uniform(2, "u_blueAdj"), m_gains[2]);
}

// One-float adjustments

LKAdjustmentFilter::LKAdjustmentFilter(const char* name, const char* uniformName, const char* fragmentSource,
    float initial, float lower, float upper)
    : m_uniformName(uniformName)
    , m_fragmentSource(fragmentSource)
    , m_lower(lower)
    , m_upper(upper)
{
    shaderName = name;
    // The starting value is set directly, so it skips the clamp in setParameter.
    m_param = initial;
}

void LKAdjustmentFilter::setParameter(float param)
{
    // The value is clamped to the subclass's bounds first: contrast 5 becomes 4, and brightness −3
    // becomes −1.
    LKSingleFloatParamFilter::setParameter(lkFilterClamp(param, m_lower, m_upper));
}

LKGLProgram* LKAdjustmentFilter::loadShader()
{
    return newProgram(lkPositionTexture_vert, m_fragmentSource);
}

void LKAdjustmentFilter::setAttributes(LKGLProgram* program)
{
    bindAttributes(program, false);
}

void LKAdjustmentFilter::setUniforms(LKGLProgram* program)
{
    // Always slot 0, under the uniform name the subclass chose.
    program->setUniformLocationWith1f(uniform(0, m_uniformName), m_param);
}

namespace {

// create() then the class's own setParameter.
template <class T> T* createWith(float param)
{
    // T's own setParameter runs, so the hue filter converts degrees and the others clamp.
    T* filter = T::create();
    filter->setParameter(param);
    return filter;
}

} // namespace

// Bounds 0 and 0 never apply, because the hue filter's setParameter skips the clamp.
LKHueFilter::LKHueFilter()
    : LKAdjustmentFilter("lkFilterShader_hue", "u_hueAdjust", kHueFrag, 0, 0, 0)
{
}

LKHueFilter* LKHueFilter::create()
{
    return lkFilterWithProgram(new LKHueFilter());
}

LKHueFilter* LKHueFilter::create(float degrees)
{
    return createWith<LKHueFilter>(degrees);
}

void LKHueFilter::setParameter(float degrees)
{
    // Degrees become radians after fmod, which keeps the sign: 450 gives 90 and then π/2 ≈ 1.571,
    // while −90 gives −π/2.
    LKSingleFloatParamFilter::setParameter(static_cast<float>(std::fmod(static_cast<double>(degrees), 360.0) * M_PI / 180.0));
}

// The last three arguments are start, lower and upper: brightness starts at 0, which changes
// nothing, within −1..1.
LKBrightnessFilter::LKBrightnessFilter()
    : LKAdjustmentFilter("lkFilterShader_brightness", "u_brightness", kBrightnessFrag, 0, -1, 1)
{
}

LKBrightnessFilter* LKBrightnessFilter::create()
{
    return lkFilterWithProgram(new LKBrightnessFilter());
}

LKBrightnessFilter* LKBrightnessFilter::create(float brightness)
{
    return createWith<LKBrightnessFilter>(brightness);
}

LKContrastFilter::LKContrastFilter()
    : LKAdjustmentFilter("lkFilterShader_contrast", "u_contrast", kContrastFrag, 1, 0, 4)
{
}

LKContrastFilter* LKContrastFilter::create()
{
    return lkFilterWithProgram(new LKContrastFilter());
}

LKContrastFilter* LKContrastFilter::create(float contrast)
{
    return createWith<LKContrastFilter>(contrast);
}

LKExposureFilter::LKExposureFilter()
    : LKAdjustmentFilter("lkFilterShader_exposure", "u_exposure", kExposureFrag, 0, -10, 10)
{
}

LKExposureFilter* LKExposureFilter::create()
{
    return lkFilterWithProgram(new LKExposureFilter());
}

LKExposureFilter* LKExposureFilter::create(float exposure)
{
    return createWith<LKExposureFilter>(exposure);
}

LKGammaFilter::LKGammaFilter()
    : LKAdjustmentFilter("lkFilterShader_gamma", "u_gamma", kGammaFrag, 1, 0, 3)
{
}

LKGammaFilter* LKGammaFilter::create()
{
    return lkFilterWithProgram(new LKGammaFilter());
}

LKGammaFilter* LKGammaFilter::create(float gamma)
{
    return createWith<LKGammaFilter>(gamma);
}

LKSaturationFilter::LKSaturationFilter()
    : LKAdjustmentFilter("lkFilterShader_saturation", "u_saturation", kSaturationFrag, 1, 0, 2)
{
}

LKSaturationFilter* LKSaturationFilter::create()
{
    return lkFilterWithProgram(new LKSaturationFilter());
}

LKSaturationFilter* LKSaturationFilter::create(float saturation)
{
    return createWith<LKSaturationFilter>(saturation);
}

// Haze

LKHazeFilter::LKHazeFilter()
{
    shaderName = "lkFilterShader_haze";
}

LKHazeFilter* LKHazeFilter::create()
{
    return lkFilterWithProgram(new LKHazeFilter());
}

LKHazeFilter* LKHazeFilter::create(float distance, float slope)
{
    LKHazeFilter* filter = create();
    filter->setParameter(distance, slope);
    return filter;
}

void LKHazeFilter::setParameter(float distance, float slope)
{
    // Both values are held to −0.5..0.5; a distance of 0.8 becomes 0.5.
    m_distance = lkFilterClamp(distance, -0.5f, 0.5f);
    m_slope = lkFilterClamp(slope, -0.5f, 0.5f);
    initProgram();
}

LKGLProgram* LKHazeFilter::loadShader()
{
    return newProgram(lkPositionTexture_vert, kHazeFrag);
}

void LKHazeFilter::setAttributes(LKGLProgram* program)
{
    bindAttributes(program, false);
}

void LKHazeFilter::setUniforms(LKGLProgram* program)
{
    program->setUniformLocationWith1f(uniform(0, "u_hazeDistance"), m_distance);
    program->setUniformLocationWith1f(uniform(1, "u_slope"), m_slope);
}

// Drop shadow

LKDropShadowFilter::LKDropShadowFilter()
{
    shaderName = "lkFilterShader_drop_shadow";
}

LKDropShadowFilter* LKDropShadowFilter::create()
{
    // Made without a program; initSprite builds it.
    return lkFilterAutoreleased(new LKDropShadowFilter());
}

// The float is ignored, since the filter takes no setting.
LKDropShadowFilter* LKDropShadowFilter::create(float)
{
    return create();
}

void LKDropShadowFilter::setParameter(float)
{
}

void LKDropShadowFilter::initSprite(LKFilteredSprite*)
{
    // A fixed 480 × 320 whatever the sprite, and then the program is built.
    m_resolution[0] = 480;
    m_resolution[1] = 320;
    initProgram();
}

LKGLProgram* LKDropShadowFilter::loadShader()
{
    return newProgram(lkPositionTextureColor_vert, kDropShadowFrag);
}

void LKDropShadowFilter::setAttributes(LKGLProgram* program)
{
    // Passes true with the colour vertex source, as the grey filter does.
    bindAttributes(program, true);
}

void LKDropShadowFilter::setUniforms(LKGLProgram* program)
{
    program->setUniformLocationWith2f(uniform(0, "u_resolution"), m_resolution[0], m_resolution[1]);
}

} // namespace lark::extension
