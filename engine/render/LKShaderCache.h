#pragma once
// The programs the engine draws with, by key: the eleven built-in programs, each compiled when first
// asked for, and whatever scripts and extensions add.

#include "base/LKObject.h"

namespace lark {

class LKDictionary;
class LKGLProgram;

class LKShaderCache : public LKObject {
public:
    // Made on first use; needs a current GL context.
    static LKShaderCache* sharedShaderCache();
    // Lets the singleton and its programs go; the next use builds them again.
    static void purgeSharedShaderCache();

    LKShaderCache();
    ~LKShaderCache() override;

    bool init();
    // Builds the built-in programs, replacing any stored under their keys.
    void loadDefaultShaders();

    // Null for an unknown or null key. A built-in key not yet stored is compiled now; the current
    // program stays current.
    LKGLProgram* programForKey(const char* key);
    // Keeps (retains) the program under the key, replacing the one there. Null arguments are
    // refused.
    void addProgram(LKGLProgram* program, const char* key);

    struct BuiltinProgram;

    LKShaderCache(const LKShaderCache&) = delete;
    LKShaderCache& operator=(const LKShaderCache&) = delete;

protected:
    void loadBuiltin(const BuiltinProgram& builtin);

    LKDictionary* m_pPrograms;
};

} // namespace lark
