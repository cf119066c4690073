/*
 * Reads and clears one pending GL error flag, printing its code with the caller's function and
 * line.
 */
#include "platform/LKGLError.h"

#include <GLES2/gl2.h>
#include <cstdio>

namespace lark {

void LKPrintGLError(const char* function, int line)
{
    GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        printf("OpenGL error 0x%04X in %s %d\n", error, function, line);
}

} // namespace lark
