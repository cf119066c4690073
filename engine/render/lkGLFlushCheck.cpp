// The check that a GL call which draws or changes state never reaches GL while gathered quads wait.
// Only code the linker did not route through the flushing wrappers can do that: a native Lua module
// that does not call lkGLSendGatheredQuads first, or an entry point called through an address that
// flushes nothing. Not part of the engine library: a program gets it with LARK_GL_FLUSH_CHECK (on in
// Debug builds) or its target property LARK_GL_FLUSH_CHECK, and one without it carries none of it.
//
// The program defines every function of render/lkGLFlushingCalls.h and exports it (a dynamic list
// made by engine/CMakeLists.txt), so that libraries loaded at run time bind to these definitions
// before GL's own; the engine's wrappers reach them too, after flushing. eglGetProcAddress is
// defined here as well and hands out the same checking functions. Each stops the program, naming
// itself, when quads wait, and otherwise calls GL's own function.
//
// Out of its reach: entry points found with dlsym on a handle of GL's library (or RTLD_NEXT) rather
// than through the program, which is how some GL loaders work; they reach GL unchecked.

#include "render/lkGLFlushingCalls.h"
#include "render/lkGLStateCache.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace {

// GL's own function of that name: the next definition after this program's.
void* nextDefinition(const char* name)
{
    void* address = dlsym(RTLD_NEXT, name);
    if (!address) {
        std::fprintf(stderr, "lark: the GL flush check cannot find GL's own %s\n", name);
        std::abort();
    }
    return address;
}

void stopIfQuadsWait(const char* call)
{
    const unsigned int waiting = lark::lkGLPendingQuads();
    if (waiting == 0)
        return;
    std::fprintf(stderr,
        "lark: %s reached GL with %u gathered quad(s) not yet drawn before it; code the engine did not "
        "link calls lkGLSendGatheredQuads() (render/lkGLNative.h) before its own GL calls\n",
        call, waiting);
    std::abort();
}

// The extension entry points as eglGetProcAddress gave them, before this file's stand-ins.
struct ExtensionDefinitions {
#define LK_EXTENSION_POINTER(result, name, parameters, arguments)                                            \
    result(GL_APIENTRY* name) parameters = nullptr;
    LK_FLUSHING_GL_EXTENSION_CALLS(LK_EXTENSION_POINTER)
#undef LK_EXTENSION_POINTER
};

ExtensionDefinitions s_extensions;

} // namespace

extern "C" {

#define LK_CHECKED_GL_CALL(name, parameters, arguments)                                                      \
    GL_APICALL void GL_APIENTRY name parameters                                                              \
    {                                                                                                        \
        stopIfQuadsWait(#name);                                                                              \
        static const auto own = reinterpret_cast<decltype(&name)>(nextDefinition(#name));                    \
        own arguments;                                                                                       \
    }
LK_FLUSHING_GL_CALLS(LK_CHECKED_GL_CALL)
#undef LK_CHECKED_GL_CALL

} // extern "C"

namespace {

#define LK_CHECKED_EXTENSION_CALL(result, name, parameters, arguments)                                       \
    result GL_APIENTRY checked_##name parameters                                                             \
    {                                                                                                        \
        stopIfQuadsWait(#name);                                                                              \
        return s_extensions.name arguments;                                                                  \
    }
LK_FLUSHING_GL_EXTENSION_CALLS(LK_CHECKED_EXTENSION_CALL)
#undef LK_CHECKED_EXTENSION_CALL

using Proc = __eglMustCastToProperFunctionPointerType;

// This file's stand-in for the entry point EGL found under the name, or the entry point itself. A
// function above is found as a library finds it: taking its address here would give the linker's
// flushing wrapper instead.
Proc standIn(const char* name, Proc found)
{
#define LK_CORE_STAND_IN(function, parameters, arguments)                                                    \
    if (std::strcmp(name, #function) == 0)                                                                   \
        return reinterpret_cast<Proc>(dlsym(RTLD_DEFAULT, #function));
    LK_FLUSHING_GL_CALLS(LK_CORE_STAND_IN)
#undef LK_CORE_STAND_IN
#define LK_EXTENSION_STAND_IN(result, function, parameters, arguments)                                       \
    if (std::strcmp(name, #function) == 0) {                                                                 \
        s_extensions.function = reinterpret_cast<decltype(s_extensions.function)>(found);                    \
        return reinterpret_cast<Proc>(&checked_##function);                                                  \
    }
    LK_FLUSHING_GL_EXTENSION_CALLS(LK_EXTENSION_STAND_IN)
#undef LK_EXTENSION_STAND_IN
    return found;
}

} // namespace

extern "C" EGLAPI Proc EGLAPIENTRY eglGetProcAddress(const char* name)
{
    static const auto own
        = reinterpret_cast<Proc(EGLAPIENTRY*)(const char*)>(nextDefinition("eglGetProcAddress"));
    Proc found = own(name);
    return found && name ? standIn(name, found) : found;
}
