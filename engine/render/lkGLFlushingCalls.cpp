// The one place that sends gathered quads before other GL work. The linker routes every call of the
// functions listed in render/lkGLFlushingCalls.h, from any object linked with the engine, to a wrapper
// here that flushes the gathered quads and then makes the call (engine/CMakeLists.txt passes --wrap
// for each name). So a call site never has to remember to flush, and a new one cannot draw out of
// order.

#include "render/lkGLFlushingCalls.h"

#include "render/lkGLNative.h"
#include "render/lkGLStateCache.h"

#include <GLES2/gl2.h>

#define LK_FLUSHING_GL_CALL(name, parameters, arguments)                                                     \
    void __real_##name parameters;                                                                           \
    void __wrap_##name parameters                                                                            \
    {                                                                                                        \
        lark::lkGLFlushQuads();                                                                              \
        __real_##name arguments;                                                                             \
    }

extern "C" {
LK_FLUSHING_GL_CALLS(LK_FLUSHING_GL_CALL)

void lkGLSendGatheredQuads(void)
{
    lark::lkGLFlushQuads();
}
}
