/*
 * Holds one process-wide dictionary of engine settings and GL driver facts, created lazily by
 * sharedConfiguration and filled in three stages. init stores the fixed lark entries,
 * gatherGPUInfo adds gl entries once a context exists, and loadConfigFile adds a file's settings
 * and passes the keys it added to the director to apply. The typed getters read that dictionary
 * and convert between the stored object kinds, while the driver facts are also kept in fields for
 * the direct getters. purgeConfiguration drops the shared instance, so the next
 * sharedConfiguration builds a fresh one.
 */
#include "scene/LKConfiguration.h"

#include "base/LKBool.h"
#include "base/LKDataVisitor.h"
#include "base/LKDictionary.h"
#include "base/LKDouble.h"
#include "base/LKInteger.h"
#include "base/LKString.h"
#include "platform/LKClassHash.h"
#include "scene/LKDirector.h"

#include <GLES2/gl2.h>
#include <set>
#include <string>

namespace lark {

namespace {

LKConfiguration* s_gSharedConfiguration = nullptr;

// From the APPLE multisample extension; other drivers may not know it and leave the value alone.
constexpr GLenum kMaxSamplesApple = 0x8D57;

const char* glText(GLenum name)
{
    const GLubyte* text = glGetString(name);
    // A driver that returns null for the string yields an empty text instead, so the dictionary
    // still gets a string object.
    return text ? reinterpret_cast<const char*>(text) : "";
}

GLint glInteger(GLenum name)
{
    // Starts at zero, so a query the driver rejects without writing its output reports zero.
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

} // namespace

LKConfiguration* LKConfiguration::sharedConfiguration()
{
    // Built on first use; init's result is not checked.
    if (!s_gSharedConfiguration) {
        s_gSharedConfiguration = new LKConfiguration();
        s_gSharedConfiguration->init();
    }
    return s_gSharedConfiguration;
}

void LKConfiguration::purgeConfiguration()
{
    if (s_gSharedConfiguration) {
        LKConfiguration* configuration = s_gSharedConfiguration;
        // The static pointer is cleared before the release, so the destructor finds nothing to
        // clear and a later sharedConfiguration makes a new instance.
        s_gSharedConfiguration = nullptr;
        configuration->release();
    }
}

LKConfiguration::LKConfiguration()
    : m_nMaxTextureSize(0)
    , m_nMaxModelviewStackDepth(0)
    , m_bSupportsPVRTC(false)
    , m_bSupportsNPOT(false)
    , m_bSupportsBGRA8888(false)
    , m_bSupportsDiscardFramebuffer(false)
    , m_bSupportsShareableVAO(false)
    , m_nMaxSamplesAllowed(0)
    , m_nMaxTextureUnits(0)
    , m_bGlExtensionsKnown(false)
    , m_pValueDict(nullptr)
{
}

LKConfiguration::~LKConfiguration()
{
    if (m_pValueDict)
        m_pValueDict->release();
    // A configuration that is not the shared one leaves the static pointer alone.
    if (s_gSharedConfiguration == this)
        s_gSharedConfiguration = nullptr;
}

bool LKConfiguration::init()
{
    // Calling init again discards every entry, driver facts and file settings included, and starts
    // over from the three fixed ones.
    if (m_pValueDict)
        m_pValueDict->release();
    m_pValueDict = new LKDictionary();
    m_pValueDict->setObject(LKString::create(larkVersion()), "lark.version");
    m_pValueDict->setObject(LKBool::create(false), "lark.compiled_with_profiler");
    m_pValueDict->setObject(LKBool::create(true), "lark.compiled_with_gl_state_cache");
    return true;
}

void LKConfiguration::gatherGPUInfo()
{
    m_pValueDict->setObject(LKString::create(glText(GL_VENDOR)), "gl.vendor");
    m_pValueDict->setObject(LKString::create(glText(GL_RENDERER)), "gl.renderer");
    m_pValueDict->setObject(LKString::create(glText(GL_VERSION)), "gl.version");

    const GLubyte* extensions = glGetString(GL_EXTENSIONS);
    m_bGlExtensionsKnown = extensions != nullptr;
    // Without an extension string the flag stays false, so checkForGLExtension answers false for
    // every name.
    m_sGlExtensions = extensions ? reinterpret_cast<const char*>(extensions) : "";

    m_nMaxTextureSize = glInteger(GL_MAX_TEXTURE_SIZE);
    m_pValueDict->setObject(LKInteger::create(m_nMaxTextureSize), "gl.max_texture_size");
    m_nMaxTextureUnits = glInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    m_pValueDict->setObject(LKInteger::create(m_nMaxTextureUnits), "gl.max_texture_units");
    m_nMaxSamplesAllowed = glInteger(kMaxSamplesApple);
    m_pValueDict->setObject(LKInteger::create(m_nMaxSamplesAllowed), "gl.max_samples_allowed");
    // A driver without the APPLE query flags it; that error is ours, not the next caller's.
    while (glGetError() != GL_NO_ERROR) { }

    m_bSupportsPVRTC = checkForGLExtension("GL_IMG_texture_compression_pvrtc");
    m_pValueDict->setObject(LKBool::create(m_bSupportsPVRTC), "gl.supports_PVRTC");
    // Recorded as true without asking the driver.
    m_bSupportsNPOT = true;
    m_pValueDict->setObject(LKBool::create(m_bSupportsNPOT), "gl.supports_NPOT");
    m_bSupportsBGRA8888 = checkForGLExtension("GL_IMG_texture_format_BGRA888");
    m_pValueDict->setObject(LKBool::create(m_bSupportsBGRA8888), "gl.supports_BGRA8888");
    m_bSupportsDiscardFramebuffer = checkForGLExtension("GL_EXT_discard_framebuffer");
    m_pValueDict->setObject(LKBool::create(m_bSupportsDiscardFramebuffer), "gl.supports_discard_framebuffer");
    m_bSupportsShareableVAO = checkForGLExtension("vertex_array_object");
    m_pValueDict->setObject(LKBool::create(m_bSupportsShareableVAO), "gl.supports_vertex_array_object");
}

bool LKConfiguration::checkForGLExtension(const std::string& searchName) const
{
    // A plain substring search: a name matches any extension whose name contains it, such as
    // "vertex_array_object" inside a longer prefixed extension name.
    return m_bGlExtensionsKnown && m_sGlExtensions.find(searchName) != std::string::npos;
}

void LKConfiguration::dumpInfo() const
{
    LKPrettyPrinter visitor(0);
    m_pValueDict->acceptVisitor(visitor);
}

const char* LKConfiguration::getCString(const char* key, const char* defaultValue) const
{
    // Only a stored string qualifies; a number or bool under the key gives the default.
    if (const LKString* text = dynamic_cast<const LKString*>(getObject(key)))
        return text->getCString();
    return defaultValue;
}

bool LKConfiguration::getBool(const char* key, bool defaultValue) const
{
    LKObject* object = getObject(key);
    // A bool is returned as stored, and a string, such as one read from a file, is converted by
    // its boolValue. Anything else, or a missing key, gives the default.
    if (const LKBool* value = dynamic_cast<const LKBool*>(object))
        return value->getValue();
    if (const LKString* text = dynamic_cast<const LKString*>(object))
        return text->boolValue();
    return defaultValue;
}

double LKConfiguration::getNumber(const char* key, double defaultValue) const
{
    LKObject* object = getObject(key);
    // Tried in the order double, integer, string; an integer such as the stored max texture size
    // comes back widened to double.
    if (const LKDouble* value = dynamic_cast<const LKDouble*>(object))
        return value->getValue();
    if (const LKInteger* value = dynamic_cast<const LKInteger*>(object))
        return value->getValue();
    if (const LKString* text = dynamic_cast<const LKString*>(object))
        return text->doubleValue();
    return defaultValue;
}

LKObject* LKConfiguration::getObject(const char* key) const
{
    // Before init there is no dictionary, so every getter returns its default and setObject does
    // nothing.
    return m_pValueDict ? m_pValueDict->objectForKey(key) : nullptr;
}

void LKConfiguration::setObject(const char* key, LKObject* value)
{
    if (m_pValueDict)
        m_pValueDict->setObject(value, key);
}

void LKConfiguration::loadConfigFile(const char* filename)
{
    LKDictionary* dict = LKDictionary::createWithContentsOfFile(filename);
    // A missing or unreadable file, or a configuration without a dictionary, ends the load with
    // nothing changed and the director not called.
    if (!dict || !m_pValueDict)
        return;

    LKDictionary* metadata = dynamic_cast<LKDictionary*>(dict->objectForKey("metadata"));
    if (!metadata)
        return;
    const LKString* format = dynamic_cast<const LKString*>(metadata->objectForKey("format"));
    // The format version must be stored as a string whose integer value is 1; a numeric entry or
    // any other version is refused.
    if (!format || format->intValue() != 1)
        return;

    LKDictionary* data = dynamic_cast<LKDictionary*>(dict->objectForKey("data"));
    if (!data)
        return;

    // Settings are named: a dictionary with integer keys has none to give.
    std::set<std::string> taken;
    // Example: data holding lark.fps 30 and lark.gl.projection "2d", with lark.fps already set,
    // adds only the projection, and the director then applies only that key.
    if (data->m_eDictType == LKDictionary::kDictStr) {
        LKDictElement* element = nullptr;
        LKDICT_FOREACH(data, element)
        {
            // Settings already made, the driver's and an earlier file's among them, win over the
            // file; applying them again would undo what the game set since.
            if (m_pValueDict->objectForKey(element->getStrKey()))
                continue;
            m_pValueDict->setObject(element->getObject(), element->getStrKey());
            taken.insert(element->getStrKey());
        }
    }

    // Called even when no key was added: the empty set makes the director apply nothing, unlike
    // the no-argument overload used by init, which applies every setting.
    LKDirector::sharedDirector()->setDefaultValues(taken);
}

} // namespace lark
