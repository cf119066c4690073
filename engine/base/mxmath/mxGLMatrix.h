#pragma once
// The modelview, projection and texture matrix stacks that stand in for the fixed-function GL ones.
// Main thread only. The stacks are made on first use, each holding one identity matrix.

#include "base/mxmath/mxMat4.h"

// OpenGL ES 2 headers do not define the fixed-function modes.
#ifndef GL_MODELVIEW
#define GL_MODELVIEW 0x1700
#endif
#ifndef GL_PROJECTION
#define GL_PROJECTION 0x1701
#endif
#ifndef GL_TEXTURE
#define GL_TEXTURE 0x1702
#endif

// An unknown mode is ignored.
void mxGLMatrixMode(unsigned int mode);
void mxGLPushMatrix();
// Keeps the bottom matrix: pops must balance pushes.
void mxGLPopMatrix();
void mxGLLoadIdentity();
// top = top x pIn.
void mxGLMultMatrix(const mxMat4* pIn);
void mxGLTranslatef(float x, float y, float z);
// Copies the top of the named stack; nothing for an unknown mode.
void mxGLGetMatrix(unsigned int mode, mxMat4* pOut);
// Frees the stacks; the next call starts again from identities.
void mxGLFreeAll();
