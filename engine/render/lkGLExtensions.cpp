#include "render/lkGLExtensions.h"

#include "platform/LKCommon.h"
#include "render/lkGLStateCache.h"

#include <EGL/egl.h>
#include <GLES2/gl2ext.h>

#include <cstring>

namespace lark {

namespace {

struct ExtensionProcs {
    bool known = false;
    bool supported = false;
    PFNGLGENVERTEXARRAYSOESPROC genVertexArrays = nullptr;
    PFNGLDELETEVERTEXARRAYSOESPROC deleteVertexArrays = nullptr;
    PFNGLBINDVERTEXARRAYOESPROC bindVertexArray = nullptr;
    PFNGLMAPBUFFEROESPROC mapBuffer = nullptr;
    PFNGLUNMAPBUFFEROESPROC unmapBuffer = nullptr;
};

ExtensionProcs s_procs;

// A whole name in the space-separated list, so that one name that begins another does not count.
bool hasExtension(const char* list, const char* name)
{
    size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name)) {
        bool startsWord = at == list || at[-1] == ' ';
        bool endsWord = at[length] == ' ' || at[length] == '\0';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

template <typename Proc> Proc lookUp(const char* name)
{
    return reinterpret_cast<Proc>(eglGetProcAddress(name));
}

} // namespace

bool lkGLLoadExtensions()
{
    if (s_procs.known)
        return s_procs.supported;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // No current context: nothing can be known yet.
    if (!extensions)
        return false;
    s_procs.known = true;

    // EGL hands out a stub even for names the driver lacks, so the extension list decides.
    bool hasVAO = hasExtension(extensions, "GL_OES_vertex_array_object");
    bool hasMapBuffer = hasExtension(extensions, "GL_OES_mapbuffer");
    if (!hasVAO)
        LKLog("OpenGL ES extension GL_OES_vertex_array_object is required.");
    if (!hasMapBuffer)
        LKLog("OpenGL ES extension GL_OES_mapbuffer is required.");
    if (!hasVAO || !hasMapBuffer)
        return false;

    s_procs.genVertexArrays = lookUp<PFNGLGENVERTEXARRAYSOESPROC>("glGenVertexArraysOES");
    s_procs.deleteVertexArrays = lookUp<PFNGLDELETEVERTEXARRAYSOESPROC>("glDeleteVertexArraysOES");
    s_procs.bindVertexArray = lookUp<PFNGLBINDVERTEXARRAYOESPROC>("glBindVertexArrayOES");
    s_procs.mapBuffer = lookUp<PFNGLMAPBUFFEROESPROC>("glMapBufferOES");
    s_procs.unmapBuffer = lookUp<PFNGLUNMAPBUFFEROESPROC>("glUnmapBufferOES");
    s_procs.supported = s_procs.genVertexArrays && s_procs.deleteVertexArrays && s_procs.bindVertexArray
        && s_procs.mapBuffer && s_procs.unmapBuffer;
    if (!s_procs.supported)
        LKLog("OpenGL ES vertex array object or map buffer functions cannot be found.");
    return s_procs.supported;
}

void lkGLGenVertexArrays(GLsizei count, GLuint* arrays)
{
    if (lkGLLoadExtensions())
        s_procs.genVertexArrays(count, arrays);
    else if (arrays)
        std::memset(arrays, 0, sizeof(GLuint) * (count > 0 ? count : 0));
}

// The linker cannot route calls through a looked-up address to the flushing wrappers
// (render/lkGLFlushingCalls.h), so each of these sends the gathered quads itself, as they would.

void lkGLDeleteVertexArrays(GLsizei count, const GLuint* arrays)
{
    if (!lkGLLoadExtensions())
        return;
    lkGLFlushQuads();
    s_procs.deleteVertexArrays(count, arrays);
}

void lkGLBindVertexArray(GLuint array)
{
    if (!lkGLLoadExtensions())
        return;
    lkGLFlushQuads();
    s_procs.bindVertexArray(array);
}

void* lkGLMapBuffer(GLenum target, GLenum access)
{
    if (!lkGLLoadExtensions())
        return nullptr;
    lkGLFlushQuads();
    return s_procs.mapBuffer(target, access);
}

GLboolean lkGLUnmapBuffer(GLenum target)
{
    if (!lkGLLoadExtensions())
        return GL_FALSE;
    lkGLFlushQuads();
    return s_procs.unmapBuffer(target);
}

} // namespace lark
