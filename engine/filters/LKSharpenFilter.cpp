/*
 * Sharpens a sprite with its own shader pair. The vertex shader derives four neighbour coordinates
 * from the width and height factors, plus the weights 1 + 4s and s. The fragment shader subtracts
 * the weighted neighbours from the weighted centre texel. The factors are set directly or, for a
 * non-zero amount, in initSprite before initProgram builds the program. setUniforms passes
 * sharpness and both factors to the program.
 */
#include "filters/LKSharpenFilter.h"

#include "filters/LKFilterSupport.h"
#include "filters/LKFilteredSprite.h"
#include "render/LKGLProgram.h"

namespace lark::extension {

namespace {

// Left/right step by the width factor and top/bottom by the height factor, so the factors are
// offsets in texture coordinates.
const char* const kSharpenVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

uniform float u_sharpness;
uniform float u_widthFactor;
uniform float u_heightFactor;

varying vec2 v_texCoord;
varying vec4 v_leftRight;
varying vec4 v_topBottom;
varying vec2 v_multipliers;

void main()
{
    gl_Position = LK_MVPMatrix * a_position;
    vec2 across = vec2(u_widthFactor, 0.0);
    vec2 down = vec2(0.0, u_heightFactor);
    v_texCoord = a_texCoord;
    v_leftRight = vec4(a_texCoord - across, a_texCoord + across);
    v_topBottom = vec4(a_texCoord + down, a_texCoord - down);
    v_multipliers = vec2(1.0 + 4.0 * u_sharpness, u_sharpness);
}
)";

// The weights sum to 1: (1 + 4s) - 4s. Flat areas keep their colour; with s = 0.5 a pixel is
// centre × 3 minus its neighbours × 0.5. Alpha comes from the bottom sample.
const char* const kSharpenFrag = R"(
varying vec2 v_texCoord;
varying vec4 v_leftRight;
varying vec4 v_topBottom;
varying vec2 v_multipliers;
uniform sampler2D LK_Texture0;

void main()
{
    vec3 centre = texture2D(LK_Texture0, v_texCoord).rgb;
    vec3 left = texture2D(LK_Texture0, v_leftRight.xy).rgb;
    vec3 right = texture2D(LK_Texture0, v_leftRight.zw).rgb;
    vec3 top = texture2D(LK_Texture0, v_topBottom.xy).rgb;
    vec4 bottom = texture2D(LK_Texture0, v_topBottom.zw);
    vec3 edges = left + right + top + bottom.rgb;
    gl_FragColor = vec4(centre * v_multipliers.x - edges * v_multipliers.y, bottom.a);
}
)";

} // namespace

LKSharpenFilter::LKSharpenFilter()
{
    shaderName = "lkFilterShader_sharpen";
}

LKSharpenFilter* LKSharpenFilter::create()
{
    return lkFilterAutoreleased(new LKSharpenFilter());
}

LKSharpenFilter* LKSharpenFilter::create(float sharpness, float widthFactor, float heightFactor)
{
    LKSharpenFilter* filter = create();
    filter->setParameter(sharpness, widthFactor, heightFactor);
    return filter;
}

LKSharpenFilter* LKSharpenFilter::create(float sharpness, int amount)
{
    LKSharpenFilter* filter = create();
    filter->setParameter(sharpness, amount);
    return filter;
}

void LKSharpenFilter::setParameter(float sharpness, float widthFactor, float heightFactor)
{
    m_sharpness = sharpness;
    m_widthFactor = widthFactor;
    m_heightFactor = heightFactor;
}

void LKSharpenFilter::setParameter(float sharpness, int amount)
{
    m_sharpness = sharpness;
    m_amount = amount;
}

void LKSharpenFilter::initSprite(LKFilteredSprite* sprite)
{
    // An amount of 0 keeps the factors given by setParameter.
    if (m_amount != 0 && sprite) {
        const LKSize& size = sprite->getContentSize();
        // For example, amount 2 on a 200-wide sprite gives 2 × (1/200) = 0.01, two texels across.
        m_widthFactor = lkFilterInverse(size.width) * static_cast<float>(m_amount);
        m_heightFactor = static_cast<float>(m_amount) * lkFilterInverse(size.height);
    }
    // Called after the factors are final, so the program built here is fed by setUniforms with the
    // derived values.
    initProgram();
}

LKGLProgram* LKSharpenFilter::loadShader()
{
    return newProgram(kSharpenVert, kSharpenFrag);
}

void LKSharpenFilter::setAttributes(LKGLProgram* program)
{
    bindAttributes(program, true);
}

void LKSharpenFilter::setUniforms(LKGLProgram* program)
{
    program->setUniformLocationWith1f(uniform(0, "u_sharpness"), m_sharpness);
    program->setUniformLocationWith1f(uniform(1, "u_widthFactor"), m_widthFactor);
    program->setUniformLocationWith1f(uniform(2, "u_heightFactor"), m_heightFactor);
}

} // namespace lark::extension
