#pragma once
// The GL state cache: remembers the current program, blend factors, 2D texture per unit, vertex
// array object and enabled vertex attribute arrays, and reaches GL only when a value changes. It is
// valid only while every change of that state goes through these functions. Main thread only.
//
// It also gathers textured quads (lkGLDrawQuad): consecutive quads with the same program, texture
// and blend function go to GL in one draw call. Every function here sends the gathered quads before
// it changes anything, and so does every GL call that draws, reads pixels or changes drawing state:
// the linker routes those through the wrappers of render/lkGLFlushingCalls.cpp. Code needs to call
// lkGLFlushQuads itself only where something other than a GL call needs the quads sent (the draw
// counter, presenting a frame). Code loaded at run time, whose GL calls the linker never routes,
// calls lkGLSendGatheredQuads (render/lkGLNative.h) before its own.

#include "base/LKTypes.h"

#include <GLES2/gl2.h>

namespace lark {

class LKGLProgram;

// Fixed vertex attribute locations.
enum {
    kLKVertexAttrib_Position = 0,
    kLKVertexAttrib_Color = 1,
    kLKVertexAttrib_TexCoords = 2,
    kLKVertexAttrib_MAX,
};

// Flags of lkGLEnableVertexAttribs.
enum {
    kLKVertexAttribFlag_None = 0,
    kLKVertexAttribFlag_Position = 1 << 0,
    kLKVertexAttribFlag_Color = 1 << 1,
    kLKVertexAttribFlag_TexCoords = 1 << 2,
    kLKVertexAttribFlag_PosColorTex
    = kLKVertexAttribFlag_Position | kLKVertexAttribFlag_Color | kLKVertexAttribFlag_TexCoords,
};

// Texture units the cache keeps a binding for.
enum { kLKMaxActiveTexture = 16 };

// Frees the matrix stacks and forgets every cached value, so the next change of each reaches GL.
void lkGLInvalidateStateCache();

void lkGLUseProgram(GLuint program);
// The program the cache last made current; lkGLRestoreProgram makes it current again (a no-op
// when the cache did not know the current program).
GLuint lkGLCurrentProgram();
void lkGLRestoreProgram(GLuint program);
// Forgets the program if it is the current one, then deletes it.
void lkGLDeleteProgram(GLuint program);

// (GL_ONE, GL_ZERO) turns blending off; any other pair turns it on with that function.
void lkGLBlendFunc(GLenum sfactor, GLenum dfactor);

// Binds on unit 0.
void lkGLBindTexture2D(GLuint textureId);
// Leaves the active unit at the given one. Units from kLKMaxActiveTexture on are refused.
void lkGLBindTexture2DN(GLuint textureUnit, GLuint textureId);
// Forgets the texture on every unit that has it bound, then deletes it.
void lkGLDeleteTexture(GLuint textureId);

// Needs the OES vertex-array-object extension; nothing reaches GL without it.
void lkGLBindVAO(GLuint vaoId);

// Unbinds any vertex array object, then enables exactly the flagged arrays.
void lkGLEnableVertexAttribs(unsigned int flags);

// Kept for callers; neither has an effect.
void lkGLEnable(lkGLServerState flags);
void lkSetProjectionMatrixDirty();

// Draws a quad (vertices top-left, bottom-left, top-right, bottom-right) in the current model-view
// space. With gathering on and a program whose vertices depend on the matrices only through
// "LK_MVPMatrix" (LKGLProgram::gathersQuads), the quad is moved into clip coordinates as that program
// would move it, and kept until the next flush; otherwise it is drawn at once. Either way it covers
// the same pixels.
void lkGLDrawQuad(LKGLProgram* program, GLenum blendSource, GLenum blendDestination, GLuint textureId,
    const lkV3F_C4B_T2F_Quad& quad);
// Quads one draw call of gathered quads takes at most: a longer run is sent in several.
enum { kLKMaxGatheredQuadsPerDraw = 8192 };
// Sends the gathered quads in one draw call (g_uNumberOfDraws counts it). Cheap when none wait.
void lkGLFlushQuads();
// On by default; turning it off sends what is gathered.
void lkGLSetQuadGathering(bool enabled);
bool lkGLIsQuadGathering();
// Quads waiting for the next flush.
unsigned int lkGLPendingQuads();
// Tests only: a vertex buffer store for more quads fails as GL out of memory does, both when the
// buffers grow and when a flush asks for a fresh store. 0 lifts the limit.
void lkGLSetQuadBufferLimitForTesting(unsigned int quads);

// GL calls the cache has issued since start-up, by kind; tests read them.
struct lkGLStateCacheCalls {
    unsigned int useProgram;
    unsigned int blendFunc;
    unsigned int bindTexture;
    unsigned int bindVAO;
    unsigned int vertexAttribArray;
};
const lkGLStateCacheCalls& lkGLStateCacheIssuedCalls();

} // namespace lark
