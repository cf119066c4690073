/*
 * Builds the blur filters' shader programs from GLSL sources kept here and feeds them their
 * uniforms. Each create() makes a filter, and loadShader, setAttributes and setUniforms hand the
 * program its sources, attribute binding and uniform values. The radius, zoom and Gaussian blurs
 * store their settings and call initProgram in setParameter, while the motion blur waits for
 * initSprite, which needs the sprite's width. The horizontal and vertical pairs differ only in the
 * axis constant that alongAxis puts before a shared body.
 */
#include "filters/LKBlurFilter.h"

#include "filters/LKFilterSupport.h"
#include "filters/LKFilteredSprite.h"
#include "render/LKGLProgram.h"
#include "render/lkShaders.h"

#include <cmath>
#include <string>

namespace lark::extension {

namespace {

// After the axis line: seven pairs of coordinates k x radius / 7 away along the axis, two to a varying.
const char* const kBlurVertBody = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

uniform float u_radius;

varying vec2 v_texCoord;
varying vec4 v_blurCoords[7];

void main()
{
    gl_Position = LK_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
    for (int k = 0; k < 7; ++k) {
        vec2 offset = kAxis * (float(k + 1) * u_radius / 7.0);
        v_blurCoords[k] = vec4(a_texCoord - offset, a_texCoord + offset);
    }
}
)";

// Fifteen taps: the centre texel plus seven mirrored pairs worked out in the vertex stage, each
// pair sharing one weight, so the blur is symmetric about the pixel.
const char* const kBlurFrag = R"(
varying vec2 v_texCoord;
varying vec4 v_blurCoords[7];
uniform sampler2D LK_Texture0;

vec4 pair(int k)
{
    return texture2D(LK_Texture0, v_blurCoords[k].xy) + texture2D(LK_Texture0, v_blurCoords[k].zw);
}

void main()
{
    vec4 sum = texture2D(LK_Texture0, v_texCoord) * 0.159576912161;
    sum += pair(0) * 0.147308056121;
    sum += pair(1) * 0.115876621105;
    sum += pair(2) * 0.0776744219933;
    sum += pair(3) * 0.0443683338718;
    sum += pair(4) * 0.0215963866053;
    sum += pair(5) * 0.00895781211794;
    sum += pair(6) * 0.0044299121055113265;
    gl_FragColor = sum;
}
)";

// Nine taps a step apart along kAxis, with step = radius / resolution: radius 0.1 and resolution
// 800 give a step of 0.000125 texture units, so the outer taps sit 0.0005 away. The sum is tinted
// by the vertex colour.
const char* const kGaussianFragBody = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D LK_Texture0;
uniform float u_radius;
uniform float u_resolution;

void main()
{
    vec2 step = kAxis * (u_radius / u_resolution);
    vec4 sum = texture2D(LK_Texture0, v_texCoord - 4.0 * step) * 0.05;
    sum += texture2D(LK_Texture0, v_texCoord - 3.0 * step) * 0.09;
    sum += texture2D(LK_Texture0, v_texCoord - 2.0 * step) * 0.12;
    sum += texture2D(LK_Texture0, v_texCoord - step) * 0.15;
    sum += texture2D(LK_Texture0, v_texCoord) * 0.16;
    sum += texture2D(LK_Texture0, v_texCoord + step) * 0.15;
    sum += texture2D(LK_Texture0, v_texCoord + 2.0 * step) * 0.12;
    sum += texture2D(LK_Texture0, v_texCoord + 3.0 * step) * 0.09;
    sum += texture2D(LK_Texture0, v_texCoord + 4.0 * step) * 0.05;
    gl_FragColor = v_fragmentColor * sum;
}
)";

// Each tap is pulled towards u_blurCenter by 1% of the distance times the size: at (0.25, 0.5)
// with centre (0.5, 0.5) and size 1 the offset is (0.0025, 0). Pixels far from the centre smear
// most, and the centre itself stays sharp.
const char* const kZoomBlurFrag = R"(
varying vec2 v_texCoord;
uniform sampler2D LK_Texture0;
uniform float u_blurSize;
uniform vec2 u_blurCenter;

vec4 pair(vec2 offset)
{
    return texture2D(LK_Texture0, v_texCoord + offset) + texture2D(LK_Texture0, v_texCoord - offset);
}

void main()
{
    vec2 offset = 0.01 * (u_blurCenter - v_texCoord) * u_blurSize;
    vec4 sum = texture2D(LK_Texture0, v_texCoord) * 0.18;
    sum += pair(offset) * 0.15;
    sum += pair(2.0 * offset) * 0.12;
    sum += pair(3.0 * offset) * 0.09;
    sum += pair(4.0 * offset) * 0.05;
    gl_FragColor = sum;
}
)";

// Works out four pairs of taps, 1 to 4 steps either side, once per vertex; the fragment stage gets
// them interpolated.
const char* const kMotionBlurVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

uniform vec2 u_directionalTexelStep;

varying vec2 v_texCoord;
varying vec4 v_steps[4];

void main()
{
    gl_Position = LK_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
    for (int k = 0; k < 4; ++k) {
        vec2 offset = float(k + 1) * u_directionalTexelStep;
        v_steps[k] = vec4(a_texCoord + offset, a_texCoord - offset);
    }
}
)";

const char* const kMotionBlurFrag = R"(
varying vec2 v_texCoord;
varying vec4 v_steps[4];
uniform sampler2D LK_Texture0;

vec4 pair(int k)
{
    return texture2D(LK_Texture0, v_steps[k].xy) + texture2D(LK_Texture0, v_steps[k].zw);
}

void main()
{
    vec4 sum = texture2D(LK_Texture0, v_texCoord) * 0.18;
    sum += pair(0) * 0.15;
    sum += pair(1) * 0.12;
    sum += pair(2) * 0.09;
    sum += pair(3) * 0.05;
    gl_FragColor = sum;
}
)";

// A source whose samples run along x (horizontal) or y.
const char* alongAxis(const char* body, bool horizontal)
{
    // Built once, on the first call, and static, so the pointers handed out stay valid while the
    // program runs. The body is matched by pointer, and anything but kBlurVertBody picks a
    // Gaussian source: kGaussianFragBody vertical gives index 2 + 1 = 3.
    static const std::string sources[4] = {
        std::string("const vec2 kAxis = vec2(1.0, 0.0);\n") + kBlurVertBody,
        std::string("const vec2 kAxis = vec2(0.0, 1.0);\n") + kBlurVertBody,
        std::string("const vec2 kAxis = vec2(1.0, 0.0);\n") + kGaussianFragBody,
        std::string("const vec2 kAxis = vec2(0.0, 1.0);\n") + kGaussianFragBody,
    };
    return sources[(body == kBlurVertBody ? 0 : 2) + (horizontal ? 0 : 1)].c_str();
}

// create() then the blur's setParameter with the radius.
template <class T> T* createWithRadius(float radius)
{
    T* filter = T::create();
    filter->setParameter(radius);
    return filter;
}

} // namespace

// Radius blurs

LKBlurBaseFilter::LKBlurBaseFilter(const char* name, const char* vertexSource, const char* fragmentSource)
    : m_vertexSource(vertexSource)
    , m_fragmentSource(fragmentSource)
{
    // Keeps the two source pointers, not copies, so each source must outlive the filter.
    shaderName = name;
}

void LKBlurBaseFilter::setParameter(float radius)
{
    m_radius = radius;
    // The radius is stored first, then initProgram runs; it reaches the shader only through
    // setUniforms.
    initProgram();
}

LKGLProgram* LKBlurBaseFilter::loadShader()
{
    return newProgram(m_vertexSource, m_fragmentSource);
}

void LKBlurBaseFilter::setAttributes(LKGLProgram* program)
{
    // Passes true, matching the a_color attribute the blur vertex source declares; the filters on
    // lkPositionTexture_vert pass false.
    bindAttributes(program, true);
}

void LKBlurBaseFilter::setUniforms(LKGLProgram* program)
{
    // Slot 0 holds the radius; the Gaussian filters add the resolution at slot 1.
    program->setUniformLocationWith1f(uniform(0, "u_radius"), m_radius);
}

LKHBlurFilter::LKHBlurFilter()
    : LKBlurBaseFilter("lkFilterShader_hblur", alongAxis(kBlurVertBody, true), kBlurFrag)
{
}

LKHBlurFilter* LKHBlurFilter::create()
{
    return lkFilterWithProgram(new LKHBlurFilter());
}

LKHBlurFilter* LKHBlurFilter::create(float radius)
{
    return createWithRadius<LKHBlurFilter>(radius);
}

LKVBlurFilter::LKVBlurFilter()
    : LKBlurBaseFilter("lkFilterShader_vblur", alongAxis(kBlurVertBody, false), kBlurFrag)
{
}

LKVBlurFilter* LKVBlurFilter::create()
{
    return lkFilterWithProgram(new LKVBlurFilter());
}

LKVBlurFilter* LKVBlurFilter::create(float radius)
{
    return createWithRadius<LKVBlurFilter>(radius);
}

void LKGaussianBlurFilter::initSprite(LKFilteredSprite*)
{
    // Sets 1024 whatever the sprite, without calling initProgram, so the value reaches the shader
    // only when setUniforms next runs. Radius 0.1 then gives a step of 0.1 / 1024 ≈ 0.0000977,
    // against 0.000125 before.
    m_resolution = 1024;
}

void LKGaussianBlurFilter::setUniforms(LKGLProgram* program)
{
    LKBlurBaseFilter::setUniforms(program);
    program->setUniformLocationWith1f(uniform(1, "u_resolution"), m_resolution);
}

// Here the axis lives in the fragment source, so the stock position-texture-colour vertex shader
// serves.
LKGaussianHBlurFilter::LKGaussianHBlurFilter()
    : LKGaussianBlurFilter("lkFilterShader_gaussian_hblur", lkPositionTextureColor_vert, alongAxis(kGaussianFragBody, true))
{
}

LKGaussianHBlurFilter* LKGaussianHBlurFilter::create()
{
    return lkFilterWithProgram(new LKGaussianHBlurFilter());
}

LKGaussianHBlurFilter* LKGaussianHBlurFilter::create(float radius)
{
    return createWithRadius<LKGaussianHBlurFilter>(radius);
}

LKGaussianVBlurFilter::LKGaussianVBlurFilter()
    : LKGaussianBlurFilter("lkFilterShader_gaussian_vblur", lkPositionTextureColor_vert, alongAxis(kGaussianFragBody, false))
{
}

LKGaussianVBlurFilter* LKGaussianVBlurFilter::create()
{
    return lkFilterWithProgram(new LKGaussianVBlurFilter());
}

LKGaussianVBlurFilter* LKGaussianVBlurFilter::create(float radius)
{
    return createWithRadius<LKGaussianVBlurFilter>(radius);
}

// Zoom

LKZoomBlurFilter::LKZoomBlurFilter()
{
    shaderName = "lkFilterShader_zoom_blur";
}

LKZoomBlurFilter* LKZoomBlurFilter::create()
{
    return lkFilterWithProgram(new LKZoomBlurFilter());
}

LKZoomBlurFilter* LKZoomBlurFilter::create(float size, float centerX, float centerY)
{
    LKZoomBlurFilter* filter = create();
    filter->setParameter(size, centerX, centerY);
    return filter;
}

void LKZoomBlurFilter::setParameter(float size, float centerX, float centerY)
{
    // The centre is in texture coordinates; the default 0.5, 0.5 is the middle of the sprite.
    m_size = size;
    m_center[0] = centerX;
    m_center[1] = centerY;
    initProgram();
}

LKGLProgram* LKZoomBlurFilter::loadShader()
{
    return newProgram(lkPositionTexture_vert, kZoomBlurFrag);
}

void LKZoomBlurFilter::setAttributes(LKGLProgram* program)
{
    bindAttributes(program, false);
}

void LKZoomBlurFilter::setUniforms(LKGLProgram* program)
{
    program->setUniformLocationWith1f(uniform(0, "u_blurSize"), m_size);
    program->setUniformLocationWith2f(uniform(1, "u_blurCenter"), m_center[0], m_center[1]);
}

// Motion

LKMotionBlurFilter::LKMotionBlurFilter()
{
    shaderName = "lkFilterShader_motion_blur";
}

LKMotionBlurFilter* LKMotionBlurFilter::create()
{
    // Made without a program; initSprite builds it once the sprite's width gives the step.
    return lkFilterAutoreleased(new LKMotionBlurFilter());
}

LKMotionBlurFilter* LKMotionBlurFilter::create(float size, float angle)
{
    LKMotionBlurFilter* filter = create();
    filter->setParameter(size, angle);
    return filter;
}

void LKMotionBlurFilter::setParameter(float size, float angle)
{
    // The angle is stored unchecked, and nothing here rebuilds the program; initSprite later turns
    // a non-finite result into no step.
    m_size = size > 0 ? size : 0;
    m_angle = angle;
}

void LKMotionBlurFilter::initSprite(LKFilteredSprite* sprite)
{
    // Degrees become radians, then step = size × (cos, sin) × perWidth; with no sprite, perWidth
    // is 0 and so is the step. At angle 0 the step is (size × perWidth, 0), all along x.
    double radians = static_cast<double>(m_angle) * M_PI / 180.0;
    float perWidth = sprite ? lkFilterInverse(sprite->getContentSize().width) : 0;
    m_step[0] = static_cast<float>(m_size * std::cos(radians)) * perWidth;
    m_step[1] = static_cast<float>(m_size * std::sin(radians)) * perWidth;
    // An angle that is not a number gives no direction.
    for (float& component : m_step) {
        if (!std::isfinite(component))
            component = 0;
    }
    // The program is built only now, after the step is known.
    initProgram();
}

LKGLProgram* LKMotionBlurFilter::loadShader()
{
    return newProgram(kMotionBlurVert, kMotionBlurFrag);
}

void LKMotionBlurFilter::setAttributes(LKGLProgram* program)
{
    bindAttributes(program, false);
}

void LKMotionBlurFilter::setUniforms(LKGLProgram* program)
{
    // The step feeds the vertex stage, which lays out the four tap pairs.
    program->setUniformLocationWith2f(uniform(0, "u_directionalTexelStep"), m_step[0], m_step[1]);
}

} // namespace lark::extension
