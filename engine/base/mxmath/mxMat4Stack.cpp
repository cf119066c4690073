/*
 * Manages a growable array of matrices whose top pointer addresses the last stored item, or is
 * null when the stack is empty. Push grows the array as soon as it fills, so a live stack always
 * has a free slot; pop never removes the bottom matrix; release empties the stack, and a later
 * push starts again from 50 slots.
 */
#include "base/mxmath/mxMat4Stack.h"

#include <algorithm>

namespace {
constexpr int kInitialCapacity = 30;
constexpr int kCapacityIncrement = 50;

void grow(km_mat4_stack* stack)
{
    // Growth is linear: 30 slots, then 80 after the 30th push, then 130.
    const int capacity = stack->capacity + kCapacityIncrement;
    mxMat4* matrices = new mxMat4[capacity];
    if (stack->stack)
        std::copy(stack->stack, stack->stack + stack->item_count, matrices);
    delete[] stack->stack;
    stack->stack = matrices;
    stack->capacity = capacity;
    // The top moved with the array.
    stack->top = stack->item_count > 0 ? &stack->stack[stack->item_count - 1] : nullptr;
}
} // namespace

void km_mat4_stack_initialize(km_mat4_stack* stack)
{
    stack->stack = new mxMat4[kInitialCapacity];
    stack->top = nullptr;
    stack->item_count = 0;
    stack->capacity = kInitialCapacity;
}

void km_mat4_stack_push(km_mat4_stack* stack, const mxMat4* item)
{
    // Copied first: item may be the current top, which a growth would free.
    const mxMat4 matrix = *item;
    // Only a released or never-initialised stack lacks room here.
    if (stack->item_count >= stack->capacity)
        grow(stack);

    stack->top = &stack->stack[stack->item_count];
    *stack->top = matrix;
    ++stack->item_count;

    if (stack->item_count >= stack->capacity)
        grow(stack);
}

void km_mat4_stack_pop(km_mat4_stack* stack, mxMat4*)
{
    // The second argument is ignored, and one item is always kept.
    if (stack->item_count <= 1)
        return;
    --stack->item_count;
    stack->top = &stack->stack[stack->item_count - 1];
}

void km_mat4_stack_release(km_mat4_stack* stack)
{
    delete[] stack->stack;
    stack->stack = nullptr;
    stack->top = nullptr;
    stack->capacity = 0;
    stack->item_count = 0;
}
