#pragma once
// The OES vertex-array-object and map-buffer entry points, which OpenGL ES 2 offers only as
// extensions. They are looked up once, through EGL, the first time a current context is seen. Those
// that change state or buffer contents send the gathered quads first, as core GL calls do.

#include <GLES2/gl2.h>

namespace lark {

// Whether the driver offers both extensions; needs a current context. Logs once which one is
// missing. The wrappers below do nothing (and give 0 or null) while this is false.
bool lkGLLoadExtensions();

void lkGLGenVertexArrays(GLsizei count, GLuint* arrays);
void lkGLDeleteVertexArrays(GLsizei count, const GLuint* arrays);
void lkGLBindVertexArray(GLuint array);
// Maps the buffer bound to the target; null when it cannot be mapped.
void* lkGLMapBuffer(GLenum target, GLenum access);
GLboolean lkGLUnmapBuffer(GLenum target);

} // namespace lark
