#pragma once
// The programs the engine draws with, by key: the eleven built-in programs, made at first use, and
// whatever scripts and extensions add.

#include "base/LKObject.h"

namespace lark {

class LKDictionary;
class LKGLProgram;

class LKShaderCache : public LKObject {
public:
    // Made, with the built-in programs, on first use; needs a current GL context.
    static LKShaderCache* sharedShaderCache();
    // Lets the singleton and its programs go; the next use builds them again.
    static void purgeSharedShaderCache();

    LKShaderCache();
    ~LKShaderCache() override;

    bool init();
    // Builds the built-in programs, replacing any stored under their keys.
    void loadDefaultShaders();

    // Null for an unknown or null key.
    LKGLProgram* programForKey(const char* key);
    // Keeps (retains) the program under the key, replacing the one there. Null arguments are
    // refused.
    void addProgram(LKGLProgram* program, const char* key);

    LKShaderCache(const LKShaderCache&) = delete;
    LKShaderCache& operator=(const LKShaderCache&) = delete;

protected:
    LKDictionary* m_pPrograms;
};

} // namespace lark
