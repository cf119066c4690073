#pragma once
// For native Lua modules and other code loaded at run time: the linker that routes the engine's own GL
// calls through the wrappers that send the gathered quads first (render/lkGLFlushingCalls.h) never sees
// theirs, so their GL calls reach GL at once, ahead of quads the engine still holds. Such code calls
// lkGLSendGatheredQuads before a GL call of its own that draws or changes state while the engine may
// hold quads: in a node's draw, between a render texture's begin and end, in a scheduled function that
// draws. Main thread only; cheap when nothing is held. Every program linked with the engine exports it.

#ifdef __cplusplus
extern "C" {
#endif

void lkGLSendGatheredQuads(void);

#ifdef __cplusplus
}
#endif
