/*
 * Implements the base filter. A filter finds or builds its shader program once, under the key
 * shaderName in the shared shader cache, and keeps one retained reference to it. When the cache
 * has no program for the key, initProgram calls the subclass hooks in order: loadShader,
 * setAttributes, link, then updateUniforms. At draw time a filter only pushes its uniforms into
 * the program the sprite has made current. Uniform locations are cached per slot, with -2 meaning
 * not yet looked up.
 */
#include "filters/LKFilter.h"

#include "platform/LKCommon.h"
#include "render/LKGLProgram.h"
#include "render/LKShaderCache.h"
#include "render/lkGLStateCache.h"

namespace lark::extension {

float lkFilterClamp(float value, float lower, float upper)
{
    // Lower bound first: lkFilterClamp(-1, 0, 4) gives 0 and lkFilterClamp(5, 0, 4) gives 4; a NaN
    // fails both comparisons, so it passes the first and becomes upper at the second.
    value = lower > value ? lower : value;
    return value < upper ? value : upper;
}

float lkFilterInverse(float side)
{
    // A zero, negative or NaN side fails the comparison and gives 0, not an infinity.
    return side > 0 ? 1 / side : 0;
}

LKFilter::LKFilter()
    : shaderName(nullptr)
    , m_pProgram(nullptr)
{
    // -2 is distinct from the -1 that a failed lookup returns, so uniform() can tell a slot that
    // has not been looked up from one with no location.
    for (GLint& location : m_aLocations)
        location = -2;
}

LKFilter::~LKFilter()
{
    if (m_pProgram)
        m_pProgram->release();
}

void LKFilter::initProgram()
{
    if (!shaderName)
        return;
    LKShaderCache* cache = LKShaderCache::sharedShaderCache();
    LKGLProgram* program = cache->programForKey(shaderName);
    if (!program) {
        program = loadShader();
        if (!program)
            return;
        setAttributes(program);
        // On a failed link the only reference is released and nothing enters the cache, so the
        // next filter of this kind tries to build the program again.
        if (!program->link()) {
            LKLog("LKFilter: cannot link the program %s", shaderName);
            program->release();
            return;
        }
        program->updateUniforms();
        cache->addProgram(program, shaderName);
        // Drops the reference that newProgram created; the program is reached through the cache
        // from here on.
        program->release();
    }
    // A filter that already holds a program keeps it, even if the cache now returns another one
    // under the key.
    if (!m_pProgram) {
        m_pProgram = program;
        m_pProgram->retain();
    }
}

void LKFilter::initSprite(LKFilteredSprite*)
{
}

void LKFilter::draw()
{
    if (m_pProgram)
        setUniforms(m_pProgram);
}

LKGLProgram* LKFilter::loadShader()
{
    return nullptr;
}

void LKFilter::setAttributes(LKGLProgram*)
{
}

void LKFilter::setUniforms(LKGLProgram*)
{
}

LKGLProgram* LKFilter::newProgram(const char* vertexSource, const char* fragmentSource)
{
    LKGLProgram* program = new LKGLProgram();
    if (!program->initWithVertexShaderByteArray(vertexSource, fragmentSource)) {
        LKLog("LKFilter: cannot compile the shaders of a filter");
        program->release();
        return nullptr;
    }
    return program;
}

void LKFilter::bindAttributes(LKGLProgram* program, bool withColor)
{
    program->addAttribute(kLKAttributeNamePosition, kLKVertexAttrib_Position);
    if (withColor)
        program->addAttribute(kLKAttributeNameColor, kLKVertexAttrib_Color);
    program->addAttribute(kLKAttributeNameTexCoord, kLKVertexAttrib_TexCoords);
}

GLint LKFilter::uniform(int slot, const char* name)
{
    // slot must be below kUniformSlots (4); each subclass uses fixed slot numbers for its
    // uniforms.
    GLint& location = m_aLocations[slot];
    if (location == -2)
        location = m_pProgram ? m_pProgram->getUniformLocationForName(name) : -1;
    return location;
}

void LKSingleFloatParamFilter::setParameter(float param)
{
    m_param = param;
    // Runs on every set; once the filter holds a program, the call only finds the cached program
    // and keeps its own.
    initProgram();
}

} // namespace lark::extension
