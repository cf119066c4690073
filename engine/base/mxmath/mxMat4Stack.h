#pragma once
// A growable stack of 4x4 matrices. It never shrinks, so pushes in a frame stop allocating quickly.

#include "base/mxmath/mxMat4.h"

struct km_mat4_stack {
    int capacity;
    int item_count;
    mxMat4* top;
    mxMat4* stack;
};

// Room for 30 matrices, none held.
void km_mat4_stack_initialize(km_mat4_stack* stack);
// Copies the matrix on top; grows by 50 matrices when full. item may point into the stack.
void km_mat4_stack_push(km_mat4_stack* stack, const mxMat4* item);
// Drops the top matrix. The bottom matrix is never popped. pOut is not written.
void km_mat4_stack_pop(km_mat4_stack* stack, mxMat4* pOut);
void km_mat4_stack_release(km_mat4_stack* stack);
