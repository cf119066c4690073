/*
 * Tests how a touch keeps its start, previous and current view points and turns them into GL
 * points for a 100 x 50 window, and how a node maps a touch into its own space. Each test gets a
 * fresh pool, that window size and an orthographic projection, and afterwards the saved size is
 * restored and the matrix stacks and pools are freed.
 */
#include "lark.h"

#include <gtest/gtest.h>

using namespace lark;

namespace {

// Compares within 1e-3 so float rounding in the conversions cannot fail a check.
void expectTouchPoint(const LKPoint& p, float x, float y)
{
    EXPECT_NEAR(p.x, x, 1e-3f);
    EXPECT_NEAR(p.y, y, 1e-3f);
}

// A 100 x 50 window with the 2D projection: GL y grows upward from the bottom edge.
class TouchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LKPoolManager::sharedPoolManager()->push();
        director = LKDirector::sharedDirector();
        savedWinSize = director->getWinSize();
        // The flip into GL y uses this height, so the expected GL points below all follow from 50.
        director->setWinSize(LKSize(100, 50));
        mxMat4 ortho;
        mxMat4OrthographicProjection(&ortho, 0, 100, 0, 50, -1024, 1024);
        mxGLMatrixMode(GL_PROJECTION);
        mxGLLoadIdentity();
        mxGLMultMatrix(&ortho);
        mxGLMatrixMode(GL_MODELVIEW);
        mxGLLoadIdentity();
        touch = new LKTouch();
    }

    void TearDown() override
    {
        touch->release();
        director->setWinSize(savedWinSize);
        mxGLFreeAll();
        LKPoolManager::purgePoolManager();
    }

    LKDirector* director = nullptr;
    LKSize savedWinSize;
    LKTouch* touch = nullptr;
};

TEST_F(TouchTest, FirstInfoSetsTheStartAndLaterOnesMoveCurrentToPrevious)
{
    touch->setTouchInfo(3, 10, 20);
    EXPECT_EQ(touch->getID(), 3);
    expectTouchPoint(touch->getLocationInView(), 10, 20);
    // After only one report the previous point is still zero, while the start already equals the
    // first point.
    expectTouchPoint(touch->getPreviousLocationInView(), 0, 0);
    expectTouchPoint(touch->getStartLocationInView(), 10, 20);

    touch->setTouchInfo(3, 30, 40);
    expectTouchPoint(touch->getLocationInView(), 30, 40);
    expectTouchPoint(touch->getPreviousLocationInView(), 10, 20);
    expectTouchPoint(touch->getStartLocationInView(), 10, 20);
}

TEST_F(TouchTest, LocationsAreGivenInGLCoordinates)
{
    touch->setTouchInfo(0, 10, 20);
    touch->setTouchInfo(0, 25, 0);
    // GL y is the height minus the view y: 50 - 0 = 50, and for the earlier point 50 - 20 = 30.
    expectTouchPoint(touch->getLocation(), 25, 50);
    expectTouchPoint(touch->getPreviousLocation(), 10, 30);
}

TEST_F(TouchTest, WithoutAWindowSizeTheViewPointIsKept)
{
    director->setWinSize(LKSizeZero);
    touch->setTouchInfo(0, 10, 20);
    expectTouchPoint(touch->getLocation(), 10, 20);
}

TEST_F(TouchTest, NodesConvertTouchesIntoTheirSpace)
{
    LKNode* node = LKNode::create();
    node->setPosition(LKPoint(5, 5));
    node->setContentSize(LKSize(10, 10));
    node->setAnchorPoint(LKPoint(0.5f, 0.5f));
    touch->setTouchInfo(0, 10, 20);

    // GL (10, 30); the node's origin sits at (0, 0) and its anchor at (5, 5).
    expectTouchPoint(node->convertTouchToNodeSpace(touch), 10, 30);
    expectTouchPoint(node->convertTouchToNodeSpaceAR(touch), 5, 25);
    // A null touch gives the zero point in both forms.
    expectTouchPoint(node->convertTouchToNodeSpace(nullptr), 0, 0);
    expectTouchPoint(node->convertTouchToNodeSpaceAR(nullptr), 0, 0);
}

} // namespace
