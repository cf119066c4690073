/*
 * Holds GL programs by string key in a dictionary, in one shared instance that is created on first
 * use and dropped by purgeSharedShaderCache. A fixed table of built-in programs lists, for each
 * key, its vertex and fragment sources, attribute flags and texture-coordinate attribute name.
 * programForKey returns a stored program or, for a built-in key not yet stored, builds it through
 * loadBuiltin and then restores the caller's current program. loadDefaultShaders builds every
 * entry at once, and addProgram stores a caller's program under any key.
 */
#include "render/LKShaderCache.h"

#include "base/LKDictionary.h"
#include "platform/LKCommon.h"
#include "render/LKGLProgram.h"
#include "render/lkGLStateCache.h"
#include "render/lkShaders.h"

#include <cstring>

namespace lark {

struct LKShaderCache::BuiltinProgram {
    const char* key;
    const char* vertex;
    const char* fragment;
    unsigned int attributes;
    // Only the circle program spells its texture coordinates in lower case.
    const char* texCoordName;
};

namespace {

LKShaderCache* s_sharedShaderCache = nullptr;

// There are eleven entries; programForKey searches them by key with strcmp, so a key outside this
// table yields null unless addProgram stored it.
const LKShaderCache::BuiltinProgram kBuiltinPrograms[] = {
    { "ShaderPositionTextureColor", lkPositionTextureColor_vert, lkPositionTextureColor_frag,
        kLKVertexAttribFlag_PosColorTex, "a_texCoord" },
    { "ShaderPositionTextureGray", lkPositionTextureColor_vert, lkPositionTextureGray_frag,
        kLKVertexAttribFlag_PosColorTex, "a_texCoord" },
    { "ShaderPositionTextureColorAlphaTest", lkPositionTextureColor_vert,
        lkPositionTextureColorAlphaTest_frag, kLKVertexAttribFlag_PosColorTex, "a_texCoord" },
    { "ShaderPositionColor", lkPositionColor_vert, lkPositionColor_frag,
        kLKVertexAttribFlag_Position | kLKVertexAttribFlag_Color, nullptr },
    { "ShaderPositionTexture", lkPositionTexture_vert, lkPositionTexture_frag,
        kLKVertexAttribFlag_Position | kLKVertexAttribFlag_TexCoords, "a_texCoord" },
    { "ShaderPositionTexture_uColor", lkPositionTexture_vert, lkPositionTexture_uColor_frag,
        kLKVertexAttribFlag_Position | kLKVertexAttribFlag_TexCoords, "a_texCoord" },
    { "ShaderPositionTextureA8Color", lkPositionTextureColor_vert, lkPositionTextureA8Color_frag,
        kLKVertexAttribFlag_PosColorTex, "a_texCoord" },
    { "ShaderPosition_uColor", lkPosition_uColor_vert, lkPosition_uColor_frag, kLKVertexAttribFlag_Position,
        nullptr },
    { "ShaderPositionLengthTextureColor", lkPositionColorLengthTexture_vert,
        lkPositionColorLengthTexture_frag, kLKVertexAttribFlag_PosColorTex, "a_texcoord" },
    { "Shader_ControlSwitch", lkPositionTextureColor_vert, lkControlSwitch_frag,
        kLKVertexAttribFlag_PosColorTex, "a_texCoord" },
    { "kShader_LabelOutline", lkPositionTextureColor_vert, lkLabelOutline_frag,
        kLKVertexAttribFlag_PosColorTex, "a_texCoord" },
};

} // namespace

LKShaderCache* LKShaderCache::sharedShaderCache()
{
    // Created and initialised together on first call.
    if (!s_sharedShaderCache) {
        s_sharedShaderCache = new LKShaderCache();
        s_sharedShaderCache->init();
    }
    return s_sharedShaderCache;
}

void LKShaderCache::purgeSharedShaderCache()
{
    // The global is cleared before release, so the destructor's check finds nothing, and the next
    // call builds a fresh cache.
    LKShaderCache* cache = s_sharedShaderCache;
    s_sharedShaderCache = nullptr;
    if (cache)
        cache->release();
}

LKShaderCache::LKShaderCache()
    : m_pPrograms(nullptr)
{
}

LKShaderCache::~LKShaderCache()
{
    if (m_pPrograms)
        m_pPrograms->release();
    // Covers the shared cache being destroyed by a release other than purge, so the accessor does
    // not return a dead pointer.
    if (s_sharedShaderCache == this)
        s_sharedShaderCache = nullptr;
}

bool LKShaderCache::init()
{
    // The built-in programs are compiled on first use (programForKey).
    m_pPrograms = new LKDictionary();
    return true;
}

void LKShaderCache::loadDefaultShaders()
{
    for (const BuiltinProgram& builtin : kBuiltinPrograms)
        loadBuiltin(builtin);
}

void LKShaderCache::loadBuiltin(const BuiltinProgram& builtin)
{
    LKGLProgram* program = new LKGLProgram();
    // Attributes are added after compiling and before linking, and only for the flags the entry
    // sets.
    bool built = program->initWithVertexShaderByteArray(builtin.vertex, builtin.fragment);
    if (builtin.attributes & kLKVertexAttribFlag_Position)
        program->addAttribute(kLKAttributeNamePosition, kLKVertexAttrib_Position);
    if (builtin.attributes & kLKVertexAttribFlag_Color)
        program->addAttribute(kLKAttributeNameColor, kLKVertexAttrib_Color);
    if (builtin.attributes & kLKVertexAttribFlag_TexCoords)
        program->addAttribute(builtin.texCoordName, kLKVertexAttrib_TexCoords);
    // Link runs even if compiling failed; built is true only if both succeeded.
    built = program->link() && built;
    program->updateUniforms();
    // This vertex source moves positions by "LK_MVPMatrix" alone, so quads drawn with it may be
    // moved into eye space beforehand and drawn together.
    program->setGathersQuads(builtin.vertex == lkPositionTextureColor_vert);
    // Kept even when broken, so that drawing with it does nothing rather than finding no program.
    if (!built)
        LKLog("LKShaderCache: the program \"%s\" cannot be built", builtin.key);
    // The dictionary retains the program, so this function's own reference is released next.
    m_pPrograms->setObject(program, builtin.key);
    // The dictionary now holds the only reference.
    program->release();
}

LKGLProgram* LKShaderCache::programForKey(const char* key)
{
    if (!key)
        return nullptr;
    if (LKObject* program = m_pPrograms->objectForKey(key))
        return static_cast<LKGLProgram*>(program);
    // A built-in program is compiled when first asked for: compiling all of them cost a fifth of
    // start-up. Building makes the new program current, so the caller's program is put back.
    for (const BuiltinProgram& builtin : kBuiltinPrograms) {
        if (std::strcmp(builtin.key, key) == 0) {
            // lkGLRestoreProgram puts back the program that was current before the build.
            GLuint current = lkGLCurrentProgram();
            loadBuiltin(builtin);
            lkGLRestoreProgram(current);
            // Looked up again because loadBuiltin stores the program rather than returning it.
            return static_cast<LKGLProgram*>(m_pPrograms->objectForKey(key));
        }
    }
    return nullptr;
}

void LKShaderCache::addProgram(LKGLProgram* program, const char* key)
{
    if (!program || !key)
        return;
    // Stored under the caller's key, which can be the key of a built-in program.
    m_pPrograms->setObject(program, key);
}

} // namespace lark
