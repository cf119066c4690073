#pragma once
// Engine settings and what the GL driver can do, kept in one dictionary of "lark." and "gl." keys.

#include "base/LKObject.h"

#include <string>

namespace lark {

class LKDictionary;

class LKConfiguration : public LKObject {
public:
    static LKConfiguration* sharedConfiguration();
    static void purgeConfiguration();

    LKConfiguration();
    ~LKConfiguration() override;

    // Stores the fixed "lark." entries.
    bool init();

    // Reads the driver's strings, limits and extensions; needs a current GL context.
    void gatherGPUInfo();
    // Whether the extension string read by gatherGPUInfo contains the name; false before it ran.
    bool checkForGLExtension(const std::string& searchName) const;
    // Formats the values and lets the text go.
    void dumpInfo() const;

    int getMaxTextureSize() const { return m_nMaxTextureSize; }
    int getMaxModelviewStackDepth() const { return m_nMaxModelviewStackDepth; }
    int getMaxTextureUnits() const { return m_nMaxTextureUnits; }
    bool supportsNPOT() const { return m_bSupportsNPOT; }
    bool supportsPVRTC() const { return m_bSupportsPVRTC; }
    bool supportsBGRA8888() const { return m_bSupportsBGRA8888; }
    bool supportsDiscardFramebuffer() const { return m_bSupportsDiscardFramebuffer; }
    bool supportsShareableVAO() const { return m_bSupportsShareableVAO; }

    // Values of another type than asked for give the default.
    const char* getCString(const char* key, const char* defaultValue = nullptr) const;
    bool getBool(const char* key, bool defaultValue = false) const;
    double getNumber(const char* key, double defaultValue = 0.0) const;
    LKObject* getObject(const char* key) const;
    void setObject(const char* key, LKObject* value);

    // Adds the file's settings whose keys are not set yet, then has the director apply those it
    // added; the rest, named or not, stay as they are.
    void loadConfigFile(const char* filename);

    LKConfiguration(const LKConfiguration&) = delete;
    LKConfiguration& operator=(const LKConfiguration&) = delete;

protected:
    int m_nMaxTextureSize;
    int m_nMaxModelviewStackDepth;
    bool m_bSupportsPVRTC;
    bool m_bSupportsNPOT;
    bool m_bSupportsBGRA8888;
    bool m_bSupportsDiscardFramebuffer;
    bool m_bSupportsShareableVAO;
    int m_nMaxSamplesAllowed;
    int m_nMaxTextureUnits;
    // A copy: the driver's string lives only as long as its context.
    std::string m_sGlExtensions;
    bool m_bGlExtensionsKnown;
    LKDictionary* m_pValueDict;
};

} // namespace lark
