/*
 * Keeps three matrix stacks as file-level state, each made lazily with one identity matrix, and a
 * pointer to the stack mxGLMatrixMode last chose, which push, pop, load, multiply and translate
 * act on. Every entry point but mxGLFreeAll initialises first, so the current stack starts as
 * modelview; mxGLFreeAll clears the flag so that the next call rebuilds all three.
 */
#include "base/mxmath/mxGLMatrix.h"

#include "base/mxmath/mxMat4Stack.h"

namespace {

km_mat4_stack s_modelview = { 0, 0, nullptr, nullptr };
km_mat4_stack s_projection = { 0, 0, nullptr, nullptr };
km_mat4_stack s_texture = { 0, 0, nullptr, nullptr };
km_mat4_stack* s_current = nullptr;
bool s_initialized = false;

void initializeStack(km_mat4_stack* stack)
{
    mxMat4 identity;
    mxMat4Identity(&identity);
    km_mat4_stack_initialize(stack);
    km_mat4_stack_push(stack, &identity);
}

void lazyInitialize()
{
    if (s_initialized)
        return;
    initializeStack(&s_modelview);
    initializeStack(&s_projection);
    initializeStack(&s_texture);
    s_current = &s_modelview;
    s_initialized = true;
}

km_mat4_stack* stackForMode(unsigned int mode)
{
    switch (mode) {
    case GL_MODELVIEW:
        return &s_modelview;
    case GL_PROJECTION:
        return &s_projection;
    case GL_TEXTURE:
        return &s_texture;
    default:
        return nullptr;
    }
}

} // namespace

void mxGLMatrixMode(unsigned int mode)
{
    lazyInitialize();
    if (km_mat4_stack* stack = stackForMode(mode))
        s_current = stack;
}

void mxGLPushMatrix()
{
    lazyInitialize();
    // Pushes a copy of the top, so the new top starts equal to the matrix below it.
    km_mat4_stack_push(s_current, s_current->top);
}

void mxGLPopMatrix()
{
    lazyInitialize();
    km_mat4_stack_pop(s_current, nullptr);
}

void mxGLLoadIdentity()
{
    lazyInitialize();
    mxMat4Identity(s_current->top);
}

void mxGLMultMatrix(const mxMat4* pIn)
{
    lazyInitialize();
    if (pIn)
        mxMat4Multiply(s_current->top, s_current->top, pIn);
}

void mxGLTranslatef(float x, float y, float z)
{
    lazyInitialize();
    mxMat4 translation;
    mxMat4Translation(&translation, x, y, z);
    // Multiplies on the right, so the translation applies to points before the transforms already
    // on the stack.
    mxMat4Multiply(s_current->top, s_current->top, &translation);
}

void mxGLGetMatrix(unsigned int mode, mxMat4* pOut)
{
    lazyInitialize();
    km_mat4_stack* stack = stackForMode(mode);
    if (stack && pOut)
        mxMat4Assign(pOut, stack->top);
}

void mxGLFreeAll()
{
    km_mat4_stack_release(&s_modelview);
    km_mat4_stack_release(&s_projection);
    km_mat4_stack_release(&s_texture);
    s_current = nullptr;
    s_initialized = false;
}
