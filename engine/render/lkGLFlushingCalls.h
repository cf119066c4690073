#pragma once
// The GL functions that send the gathered quads before they reach GL: whatever draws, clears or reads
// the framebuffer, and whatever changes state that a draw of gathered quads depends on (targets,
// viewport, fixed-function tests, programs and uniforms, textures) or that the flush itself sets
// (buffer bindings, attribute arrays). A new GL function of that kind that the engine starts to call
// belongs here too. Queries (glGet*, glIsEnabled, glGetError) and object creation need no flush.
//
// The linker routes the engine's calls of LK_FLUSHING_GL_CALLS through render/lkGLFlushingCalls.cpp
// (engine/CMakeLists.txt reads the names from this file). The entry points of
// LK_FLUSHING_GL_EXTENSION_CALLS exist only as addresses from eglGetProcAddress, which the linker
// never sees: render/lkGLExtensions.cpp flushes before calling them.

#include <GLES2/gl2.h>

// X(name, parameters, arguments) for each function; all return nothing.
#define LK_FLUSHING_GL_CALLS(X)                                                                              \
    X(glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))                         \
    X(glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices),                        \
        (mode, count, type, indices))                                                                        \
    X(glClear, (GLbitfield mask), (mask))                                                                    \
    X(glReadPixels, (GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* pixels),      \
        (x, y, w, h, format, type, pixels))                                                                  \
    X(glFinish, (), ())                                                                                      \
    X(glFlush, (), ())                                                                                       \
    X(glBindFramebuffer, (GLenum target, GLuint framebuffer), (target, framebuffer))                         \
    X(glFramebufferTexture2D,                                                                                \
        (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level),                   \
        (target, attachment, textarget, texture, level))                                                     \
    X(glFramebufferRenderbuffer, (GLenum target, GLenum attachment, GLenum rbtarget, GLuint renderbuffer),   \
        (target, attachment, rbtarget, renderbuffer))                                                        \
    X(glRenderbufferStorage, (GLenum target, GLenum format, GLsizei w, GLsizei h), (target, format, w, h))   \
    X(glDeleteFramebuffers, (GLsizei n, const GLuint* names), (n, names))                                    \
    X(glDeleteRenderbuffers, (GLsizei n, const GLuint* names), (n, names))                                   \
    X(glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                                    \
    X(glScissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                                     \
    X(glEnable, (GLenum cap), (cap))                                                                         \
    X(glDisable, (GLenum cap), (cap))                                                                        \
    X(glBlendFunc, (GLenum source, GLenum destination), (source, destination))                               \
    X(glBlendFuncSeparate,                                                                                   \
        (GLenum rgbSource, GLenum rgbDestination, GLenum alphaSource, GLenum alphaDestination),              \
        (rgbSource, rgbDestination, alphaSource, alphaDestination))                                          \
    X(glBlendEquation, (GLenum mode), (mode))                                                                \
    X(glBlendEquationSeparate, (GLenum rgb, GLenum alpha), (rgb, alpha))                                     \
    X(glBlendColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))                              \
    X(glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))                       \
    X(glDepthMask, (GLboolean flag), (flag))                                                                 \
    X(glDepthFunc, (GLenum func), (func))                                                                    \
    X(glDepthRangef, (GLfloat nearValue, GLfloat farValue), (nearValue, farValue))                           \
    X(glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask))                               \
    X(glStencilFuncSeparate, (GLenum face, GLenum func, GLint ref, GLuint mask), (face, func, ref, mask))    \
    X(glStencilOp, (GLenum fail, GLenum depthFail, GLenum pass), (fail, depthFail, pass))                    \
    X(glStencilOpSeparate, (GLenum face, GLenum fail, GLenum depthFail, GLenum pass),                        \
        (face, fail, depthFail, pass))                                                                       \
    X(glStencilMask, (GLuint mask), (mask))                                                                  \
    X(glStencilMaskSeparate, (GLenum face, GLuint mask), (face, mask))                                       \
    X(glCullFace, (GLenum mode), (mode))                                                                     \
    X(glFrontFace, (GLenum mode), (mode))                                                                    \
    X(glLineWidth, (GLfloat width), (width))                                                                 \
    X(glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units))                                     \
    X(glSampleCoverage, (GLfloat value, GLboolean invert), (value, invert))                                  \
    X(glUseProgram, (GLuint program), (program))                                                             \
    X(glLinkProgram, (GLuint program), (program))                                                            \
    X(glDeleteProgram, (GLuint program), (program))                                                          \
    X(glUniform1f, (GLint location, GLfloat x), (location, x))                                               \
    X(glUniform2f, (GLint location, GLfloat x, GLfloat y), (location, x, y))                                 \
    X(glUniform3f, (GLint location, GLfloat x, GLfloat y, GLfloat z), (location, x, y, z))                   \
    X(glUniform4f, (GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w), (location, x, y, z, w))     \
    X(glUniform1i, (GLint location, GLint x), (location, x))                                                 \
    X(glUniform2i, (GLint location, GLint x, GLint y), (location, x, y))                                     \
    X(glUniform3i, (GLint location, GLint x, GLint y, GLint z), (location, x, y, z))                         \
    X(glUniform4i, (GLint location, GLint x, GLint y, GLint z, GLint w), (location, x, y, z, w))             \
    X(glUniform1fv, (GLint location, GLsizei count, const GLfloat* v), (location, count, v))                 \
    X(glUniform2fv, (GLint location, GLsizei count, const GLfloat* v), (location, count, v))                 \
    X(glUniform3fv, (GLint location, GLsizei count, const GLfloat* v), (location, count, v))                 \
    X(glUniform4fv, (GLint location, GLsizei count, const GLfloat* v), (location, count, v))                 \
    X(glUniform1iv, (GLint location, GLsizei count, const GLint* v), (location, count, v))                   \
    X(glUniform2iv, (GLint location, GLsizei count, const GLint* v), (location, count, v))                   \
    X(glUniform3iv, (GLint location, GLsizei count, const GLint* v), (location, count, v))                   \
    X(glUniform4iv, (GLint location, GLsizei count, const GLint* v), (location, count, v))                   \
    X(glUniformMatrix2fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* v),            \
        (location, count, transpose, v))                                                                     \
    X(glUniformMatrix3fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* v),            \
        (location, count, transpose, v))                                                                     \
    X(glUniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* v),            \
        (location, count, transpose, v))                                                                     \
    X(glBindTexture, (GLenum target, GLuint texture), (target, texture))                                     \
    X(glDeleteTextures, (GLsizei n, const GLuint* names), (n, names))                                        \
    X(glTexImage2D,                                                                                          \
        (GLenum target, GLint level, GLint format, GLsizei w, GLsizei h, GLint border, GLenum pixelFormat,   \
            GLenum type, const void* pixels),                                                                \
        (target, level, format, w, h, border, pixelFormat, type, pixels))                                    \
    X(glTexSubImage2D,                                                                                       \
        (GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,     \
            const void* pixels),                                                                             \
        (target, level, x, y, w, h, format, type, pixels))                                                   \
    X(glCompressedTexImage2D,                                                                                \
        (GLenum target, GLint level, GLenum format, GLsizei w, GLsizei h, GLint border, GLsizei size,        \
            const void* data),                                                                               \
        (target, level, format, w, h, border, size, data))                                                   \
    X(glCompressedTexSubImage2D,                                                                             \
        (GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLsizei size,    \
            const void* data),                                                                               \
        (target, level, x, y, w, h, format, size, data))                                                     \
    X(glCopyTexImage2D,                                                                                      \
        (GLenum target, GLint level, GLenum format, GLint x, GLint y, GLsizei w, GLsizei h, GLint border),   \
        (target, level, format, x, y, w, h, border))                                                         \
    X(glCopyTexSubImage2D,                                                                                   \
        (GLenum target, GLint level, GLint xOffset, GLint yOffset, GLint x, GLint y, GLsizei w, GLsizei h),  \
        (target, level, xOffset, yOffset, x, y, w, h))                                                       \
    X(glTexParameterf, (GLenum target, GLenum name, GLfloat value), (target, name, value))                   \
    X(glTexParameterfv, (GLenum target, GLenum name, const GLfloat* values), (target, name, values))         \
    X(glTexParameteri, (GLenum target, GLenum name, GLint value), (target, name, value))                     \
    X(glTexParameteriv, (GLenum target, GLenum name, const GLint* values), (target, name, values))           \
    X(glGenerateMipmap, (GLenum target), (target))                                                           \
    X(glBindBuffer, (GLenum target, GLuint buffer), (target, buffer))                                        \
    X(glBufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage),                        \
        (target, size, data, usage))                                                                         \
    X(glBufferSubData, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data),                  \
        (target, offset, size, data))                                                                        \
    X(glVertexAttribPointer,                                                                                 \
        (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer),  \
        (index, size, type, normalized, stride, pointer))                                                    \
    X(glEnableVertexAttribArray, (GLuint index), (index))                                                    \
    X(glDisableVertexAttribArray, (GLuint index), (index))

// X(result, name, parameters, arguments) for each extension entry point.
#define LK_FLUSHING_GL_EXTENSION_CALLS(X)                                                                    \
    X(void, glBindVertexArrayOES, (GLuint array), (array))                                                   \
    X(void, glDeleteVertexArraysOES, (GLsizei n, const GLuint* arrays), (n, arrays))                         \
    X(void*, glMapBufferOES, (GLenum target, GLenum access), (target, access))                               \
    X(GLboolean, glUnmapBufferOES, (GLenum target), (target))
