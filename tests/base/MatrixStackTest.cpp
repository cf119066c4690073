/*
 * Tests a matrix stack record (km_mat4_stack) and a GL-style matrix-mode API that keeps one such
 * stack each for modelview, projection and texture. The record test calls push, pop and release
 * directly and tracks capacity, item count and the top pointer as the array grows in steps of
 * fifty. The fixture calls mxGLFreeAll before and after each case, so every test starts with one
 * identity per stack and modelview current. Results are read back through mxGLGetMatrix, mostly as
 * the x translation held at element 12 of the column-major array.
 */
#include "lark.h"

#include <gtest/gtest.h>

namespace {

mxMat4 translation(float x, float y = 0, float z = 0)
{
    mxMat4 m;
    mxMat4Translation(&m, x, y, z);
    return m;
}

// Element i of the flat 4x4 array is on the diagonal when i % 5 == 0, that is at 0, 5, 10 and 15;
// those must be exactly 1 and every other element exactly 0.
bool isIdentity(const mxMat4& m)
{
    for (int i = 0; i < 16; ++i)
        if (m.mat[i] != ((i % 5 == 0) ? 1.f : 0.f))
            return false;
    return true;
}

mxMat4 topOf(unsigned int mode)
{
    mxMat4 m;
    mxGLGetMatrix(mode, &m);
    return m;
}

TEST(MatrixStackRecordTest, GrowsByFiftyAndKeepsEveryMatrix)
{
    km_mat4_stack stack;
    km_mat4_stack_initialize(&stack);
    EXPECT_EQ(stack.capacity, 30);
    EXPECT_EQ(stack.item_count, 0);
    EXPECT_EQ(stack.top, nullptr);

    // Matrix i carries x translation i, so element 12 of stack[i] identifies it later; 29 pushes
    // fill all but one of the 30 slots.
    for (int i = 0; i < 29; ++i) {
        const mxMat4 m = translation(static_cast<float>(i));
        km_mat4_stack_push(&stack, &m);
    }
    EXPECT_EQ(stack.capacity, 30);
    const mxMat4 last = translation(29);
    km_mat4_stack_push(&stack, &last);
    // The thirtieth push overflows the 30 slots, so capacity grows to 30 + 50 = 80.
    EXPECT_EQ(stack.capacity, 80);
    EXPECT_EQ(stack.item_count, 30);
    // The top follows the matrices into the new array.
    ASSERT_EQ(stack.top, &stack.stack[29]);
    EXPECT_EQ(stack.top->mat[12], 29);

    // Pushing the top itself across a growth copies it before the old array goes.
    for (int i = 30; i < 81; ++i)
        km_mat4_stack_push(&stack, stack.top);
    // 51 more pushes take the count from 30 to 81, one past 80, so capacity steps again to 130,
    // and every copy still reads 29.
    EXPECT_EQ(stack.capacity, 130);
    EXPECT_EQ(stack.item_count, 81);
    EXPECT_EQ(stack.top->mat[12], 29);

    // These 51 pops drop the copies and bring the count back to 30, so the next pop shows matrix
    // 28.
    for (int i = 80; i > 29; --i)
        km_mat4_stack_pop(&stack, nullptr);
    for (int i = 28; i >= 0; --i) {
        km_mat4_stack_pop(&stack, nullptr);
        EXPECT_EQ(stack.top->mat[12], static_cast<float>(i));
    }
    EXPECT_EQ(stack.item_count, 1);
    // The bottom matrix stays.
    km_mat4_stack_pop(&stack, nullptr);
    EXPECT_EQ(stack.item_count, 1);
    EXPECT_EQ(stack.top, &stack.stack[0]);
    // Popping never shrinks the array.
    EXPECT_EQ(stack.capacity, 130);

    km_mat4_stack_release(&stack);
    EXPECT_EQ(stack.capacity, 0);
    EXPECT_EQ(stack.item_count, 0);
    EXPECT_EQ(stack.top, nullptr);
    EXPECT_EQ(stack.stack, nullptr);

    // A released stack takes pushes again instead of writing through null.
    km_mat4_stack_push(&stack, &last);
    EXPECT_EQ(stack.item_count, 1);
    EXPECT_EQ(stack.top->mat[12], 29);
    km_mat4_stack_release(&stack);
}

class MatrixStackTest : public ::testing::Test {
protected:
    void SetUp() override { mxGLFreeAll(); }
    void TearDown() override { mxGLFreeAll(); }
};

TEST_F(MatrixStackTest, StacksStartWithOneIdentityEach)
{
    EXPECT_TRUE(isIdentity(topOf(GL_MODELVIEW)));
    EXPECT_TRUE(isIdentity(topOf(GL_PROJECTION)));
    EXPECT_TRUE(isIdentity(topOf(GL_TEXTURE)));
}

TEST_F(MatrixStackTest, ModeSelectsTheStackThatChanges)
{
    mxGLTranslatef(1, 2, 3);
    EXPECT_EQ(topOf(GL_MODELVIEW).mat[13], 2);

    mxGLMatrixMode(GL_PROJECTION);
    mxGLTranslatef(5, 0, 0);
    // A mode that names none of the three stacks leaves projection current, so this translation
    // also lands there and projection ends at 5 + 5 = 10.
    mxGLMatrixMode(0x1234);
    mxGLTranslatef(5, 0, 0);
    EXPECT_EQ(topOf(GL_PROJECTION).mat[12], 10);
    EXPECT_EQ(topOf(GL_MODELVIEW).mat[12], 1);
    EXPECT_TRUE(isIdentity(topOf(GL_TEXTURE)));

    mxGLMatrixMode(GL_TEXTURE);
    mxGLTranslatef(0, 0, 7);
    EXPECT_EQ(topOf(GL_TEXTURE).mat[14], 7);

    mxMat4 untouched = translation(42);
    // Reading an unknown mode writes nothing into the output.
    mxGLGetMatrix(0x1234, &untouched);
    EXPECT_EQ(untouched.mat[12], 42);
}

TEST_F(MatrixStackTest, MultAndTranslateMultiplyOnTheRight)
{
    mxGLTranslatef(10, 0, 0);
    const mxMat4 scale = { { 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1 } };
    mxGLMultMatrix(&scale);
    mxGLTranslatef(1, 0, 0);
    // 10 + 2 * 1: the later translation happens in the scaled frame.
    const mxMat4 top = topOf(GL_MODELVIEW);
    EXPECT_EQ(top.mat[0], 2);
    EXPECT_EQ(top.mat[12], 12);

    // A null matrix leaves the top unchanged.
    mxGLMultMatrix(nullptr);
    EXPECT_EQ(topOf(GL_MODELVIEW).mat[12], 12);

    mxGLLoadIdentity();
    EXPECT_TRUE(isIdentity(topOf(GL_MODELVIEW)));
}

TEST_F(MatrixStackTest, PushAndPopRestoreEarlierTopsInOrder)
{
    // The fresh stack holds one matrix; 31 more pass its first capacity.
    for (int i = 1; i <= 31; ++i) {
        mxGLPushMatrix();
        mxGLTranslatef(1, 0, 0);
        EXPECT_EQ(topOf(GL_MODELVIEW).mat[12], static_cast<float>(i));
    }
    // After pass i of the push loop the top sits at i, so each pop here must bring back the top
    // saved one pass earlier, from 30 down to 0.
    for (int i = 30; i >= 0; --i) {
        mxGLPopMatrix();
        EXPECT_EQ(topOf(GL_MODELVIEW).mat[12], static_cast<float>(i));
    }
}

TEST_F(MatrixStackTest, PoppingTheBottomMatrixKeepsIt)
{
    mxGLTranslatef(3, 0, 0);
    // The second pop is on the lone bottom matrix, which stays in place with its translation of 3.
    mxGLPopMatrix();
    mxGLPopMatrix();
    EXPECT_EQ(topOf(GL_MODELVIEW).mat[12], 3);
    mxGLPushMatrix();
    mxGLLoadIdentity();
    mxGLPopMatrix();
    EXPECT_EQ(topOf(GL_MODELVIEW).mat[12], 3);
}

TEST_F(MatrixStackTest, FreeAllStartsAgainFromIdentities)
{
    mxGLMatrixMode(GL_PROJECTION);
    mxGLPushMatrix();
    mxGLTranslatef(4, 4, 4);
    mxGLFreeAll();
    EXPECT_TRUE(isIdentity(topOf(GL_PROJECTION)));

    // The modelview stack is current again.
    mxGLTranslatef(6, 0, 0);
    EXPECT_EQ(topOf(GL_MODELVIEW).mat[12], 6);
    EXPECT_TRUE(isIdentity(topOf(GL_PROJECTION)));

    // Freeing twice in a row and then popping the bottom matrix still leave one identity in place.
    mxGLFreeAll();
    mxGLFreeAll();
    mxGLPopMatrix();
    EXPECT_TRUE(isIdentity(topOf(GL_MODELVIEW)));
}

} // namespace
