#include "SceneRenderer.h"
#include "../render/SpriteTestSupport.h"

#include "base/LKArray.h"
#include "base/LKAutoreleasePool.h"
#include "base/LKSet.h"
#include "client/RichBox.h"
#include "controls/LKScrollView.h"
#include "nodes/LKLabelTTF.h"
#include "render/LKSprite.h"
#include "scene/LKDirector.h"
#include "scene/LKLayer.h"
#include "scene/LKScene.h"
#include "scene/LKScheduler.h"
#include "scene/LKTouch.h"
#include "scene/LKTouchDispatcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace lark;
using lark::testing::Framebuffer;
using lark::testing::RGBA;

namespace {

// Every character 10 wide and as tall as its font size plus 6 (14 gives rows of 20).
LKSize richBoxMeasure(const std::string&, const std::string&, int fontSize)
{
    return LKSize(10, static_cast<float>(fontSize + 6));
}

class RichBoxTest : public lark::testing::SceneRendererTest {
protected:
    // A box laid out with the stub measure; its labels are real.
    RichBox* box(const std::string& content)
    {
        RichBox* made = RichBox::create();
        made->getParser()->setMeasure(richBoxMeasure);
        made->initWithString(content);
        return made;
    }

    std::vector<LKLabelTTF*> labels(RichBox* b)
    {
        std::vector<LKLabelTTF*> out;
        LKArray* children = b->getContainer()->getChildren();
        for (unsigned i = 0; children && i < children->count(); ++i)
            out.push_back(static_cast<LKLabelTTF*>(children->objectAtIndex(i)));
        return out;
    }

    // One touch event through the director's dispatcher, at a view point (y down).
    void touch(int phase, int id, float x, float y)
    {
        LKTouch*& finger = m_touches[id];
        if (!finger)
            finger = new LKTouch();
        finger->setTouchInfo(id, x, y);
        LKSet* set = LKSet::create();
        set->addObject(finger);
        LKEvent event;
        director->getTouchDispatcher()->touches(set, &event, static_cast<unsigned>(phase));
        if (phase == LKTOUCHENDED || phase == LKTOUCHCANCELLED) {
            finger->release();
            finger = nullptr;
        }
    }

    void TearDown() override
    {
        for (LKTouch*& finger : m_touches) {
            if (finger)
                finger->release();
            finger = nullptr;
        }
        SceneRendererTest::TearDown();
    }

    LKTouch* m_touches[5] = {};
};

bool isRed(const RGBA& p)
{
    return p.r > 200 && p.g < 50 && p.b < 50;
}

TEST_F(RichBoxTest, LabelsHangRowByRowUnderTheTopEdge)
{
    // Rows of 21 (each row starts as tall as the one above) with 4 points below each; the box is
    // locked 100 high.
    RichBox* b = box("$LockWidth$=200^$RowSpace$=4^$Text$=<prop ff112233-14>ab<prop 80445566-15--2>c/n"
                     "<prop ffffffff-14--0-1>abcdefghijkl/n<prop ffffffff-14--0-2>abcdefghijkl");
    EXPECT_EQ(b->getContentSize().width, 200);
    EXPECT_EQ(b->getContentSize().height, 100);
    std::vector<LKLabelTTF*> shown = labels(b);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_STREQ(shown[0]->getString(), "ab");
    EXPECT_EQ(shown[0]->getPosition().x, 0);
    EXPECT_EQ(shown[0]->getPosition().y, 100);
    EXPECT_EQ(shown[0]->getAnchorPoint().y, 1);
    const lkColor3B& color = shown[0]->getColor();
    EXPECT_EQ(color.r, 0x11);
    EXPECT_EQ(color.g, 0x22);
    EXPECT_EQ(color.b, 0x33);
    EXPECT_EQ(shown[0]->getOpacity(), 0xFF);
    EXPECT_EQ(shown[1]->getOpacity(), 0x80);
    // "c" is 21 high in a row of 21: bottom alignment changes nothing; x follows "ab".
    EXPECT_EQ(shown[1]->getPosition().x, 20);
    EXPECT_EQ(shown[1]->getPosition().y, 100);
    // Rows of 120 in a box 200 wide: centred from 40, right-aligned from 80.
    EXPECT_EQ(shown[2]->getPosition().x, 40);
    EXPECT_EQ(shown[2]->getPosition().y, 100 - 21 - 4);
    EXPECT_EQ(shown[3]->getPosition().x, 80);
    EXPECT_EQ(shown[3]->getPosition().y, 100 - 21 - 4 - 21 - 4);
    EXPECT_EQ(b->calculateRealWidth(1), 120);
    EXPECT_EQ(b->calculateRealWidth(3), 0);
    EXPECT_EQ(b->calculateRealWidth(-1), 0);
    EXPECT_EQ(b->calculateRealHeight(), 3 * (21 + 4));
    EXPECT_EQ(b->getMaxScrollOffset(), 0) << "the rows fit: nothing to scroll";
}

TEST_F(RichBoxTest, VerticalAlignmentWithinARow)
{
    // A row of 21 (size 15) holding a run of 10 (size 4): centre hangs 5.5 lower, cut to a whole y.
    const struct {
        int alignment;
        float y;
    } cases[] = { { 0, 100 }, { 1, 94 }, { 2, 89 }, { 7, 89 } };
    for (const auto& c : cases) {
        RichBox* b = box("$Text$=<prop ffffffff-15>A<prop ffffffff-4--" + std::to_string(c.alignment) + ">b");
        std::vector<LKLabelTTF*> shown = labels(b);
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[1]->getPosition().y, c.y) << c.alignment;
    }
}

TEST_F(RichBoxTest, UnlockedBoxesGrowAndTakeNoTouches)
{
    RichBox* fresh = RichBox::create();
    EXPECT_EQ(fresh->calculateRealHeight(), 0);
    EXPECT_EQ(fresh->getContentSize().width, 64) << "window-sized until laid out";
    EXPECT_FALSE(fresh->isTouchEnabled());

    RichBox* b = box("$IsLockHeight$=false^$RowSpace$=4^$Text$=a/nb/nc");
    EXPECT_EQ(b->calculateRealHeight(), 72);
    EXPECT_EQ(b->getContentSize().height, 72);
    EXPECT_FALSE(b->isTouchEnabled());

    RichBox* locked = box("$LockHeight$=50^$RowSpace$=4^$Text$=a/nb/nc");
    EXPECT_EQ(locked->getMaxScrollOffset(), 22);
    EXPECT_TRUE(locked->isTouchEnabled());

    // A new layout scrolls back to the top.
    locked->contentMove(15);
    EXPECT_EQ(locked->getContainer()->getPositionY(), 15);
    locked->getRbContent()->lockWidth = 300;
    locked->reparse();
    EXPECT_EQ(locked->getContainer()->getPositionY(), 0);
    EXPECT_EQ(locked->getContentSize().width, 300);
}

TEST_F(RichBoxTest, RealLabelsMeasureEachCharacter)
{
    RichBox* b = RichBox::create();
    b->initWithString("$Text$=abc");
    float width = 0;
    float height = 0;
    for (const char* c : { "a", "b", "c" }) {
        LKLabelTTF* label = LKLabelTTF::create(c, "STHeiti-Medium", 14);
        width += label->getContentSize().width;
        height = std::max(height, label->getContentSize().height);
    }
    const vecRbRowElement& rows = *b->getParser()->getRowElement();
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0]->elements.size(), 1u);
    EXPECT_GT(width, 0);
    EXPECT_EQ(rows[0]->elements[0]->size.width, width);
    EXPECT_EQ(rows[0]->elements[0]->size.height, height);
    EXPECT_EQ(rows[0]->height, static_cast<int>(height));
    EXPECT_EQ(b->calculateRealWidth(0), width);
}

// Rows of 20: a box 40 high over five of them can scroll 60.
class RichBoxScrollTest : public RichBoxTest {
protected:
    void SetUp() override
    {
        RichBoxTest::SetUp();
        scene = LKScene::create();
        b = box("$LockWidth$=40^$LockHeight$=40^$Text$=a/nb/nc/nd/ne");
        b->setPosition(LKPoint(10, 10));
        scene->addChild(b);
        render(scene);
    }

    void TearDown() override
    {
        // A glide still running holds the box, and the box holds the scheduler.
        director->getScheduler()->unscheduleAll();
        RichBoxTest::TearDown();
    }

    float offset() { return b->getContainer()->getPositionY(); }

    LKScene* scene = nullptr;
    RichBox* b = nullptr;
};

TEST_F(RichBoxScrollTest, ADragMovesTheTextAndAGlideDecaysPerFrame)
{
    ASSERT_EQ(b->getMaxScrollOffset(), 60);
    // View points: the box covers x 10..50 and y 14..54 from the top.
    touch(LKTOUCHBEGAN, 0, 20, 40);
    touch(LKTOUCHMOVED, 0, 20, 30); // 10 points up
    EXPECT_EQ(offset(), 10);
    EXPECT_EQ(b->getScrollVelocity(), 5);
    touch(LKTOUCHENDED, 0, 20, 30);
    render(nullptr); // the glide's timer starts counting
    float expected = 10;
    float speed = 5;
    int frames = 0;
    while (std::fabs(speed) >= 2) {
        speed *= 0.93f;
        expected += speed;
        render(nullptr);
        ++frames;
        EXPECT_FLOAT_EQ(offset(), expected) << frames;
    }
    EXPECT_EQ(frames, 13);
    render(nullptr, 3);
    EXPECT_FLOAT_EQ(offset(), expected) << "the glide has ended";

    // Dragging past either end is clamped.
    touch(LKTOUCHBEGAN, 0, 20, 40);
    touch(LKTOUCHMOVED, 0, 20, -200);
    EXPECT_EQ(offset(), 60);
    touch(LKTOUCHMOVED, 0, 20, 300);
    EXPECT_EQ(offset(), 0);
    touch(LKTOUCHENDED, 0, 20, 300);
}

TEST_F(RichBoxScrollTest, OnlyTheFirstFingerInsideTheBoxScrolls)
{
    // Outside the box, nothing is claimed.
    touch(LKTOUCHBEGAN, 0, 60, 40);
    touch(LKTOUCHMOVED, 0, 60, 30);
    touch(LKTOUCHENDED, 0, 60, 30);
    EXPECT_EQ(offset(), 0);

    touch(LKTOUCHBEGAN, 0, 20, 40);
    touch(LKTOUCHMOVED, 0, 20, 20);
    touch(LKTOUCHENDED, 0, 20, 20);
    render(nullptr, 2);
    const float gliding = offset();
    EXPECT_GT(gliding, 20);
    // A second finger neither scrolls nor stops the glide.
    touch(LKTOUCHBEGAN, 1, 20, 40);
    touch(LKTOUCHMOVED, 1, 20, 10);
    touch(LKTOUCHENDED, 1, 20, 10);
    render(nullptr);
    EXPECT_GT(offset(), gliding);

    // A tap stops the glide; lifting the finger starts it again with the speed left.
    touch(LKTOUCHBEGAN, 0, 20, 40);
    const float held = offset();
    const float speed = b->getScrollVelocity();
    render(nullptr, 3);
    EXPECT_EQ(offset(), held);
    touch(LKTOUCHENDED, 0, 20, 40);
    render(nullptr, 2);
    EXPECT_FLOAT_EQ(offset(), std::min(60.0f, held + speed * 0.93f));
}

TEST_F(RichBoxScrollTest, TheTouchHandlerIsHeldOnlyOnStageWithTouchOn)
{
    // Held by the scene and the dispatcher's handler, which goes with the pool once removed.
    auto drain = [] { LKPoolManager::sharedPoolManager()->getCurAutoreleasePool()->clear(); };
    drain();
    ASSERT_EQ(b->retainCount(), 2u);
    b->retain();
    b->removeFromParentAndCleanup(true);
    drain();
    EXPECT_EQ(b->retainCount(), 1u) << "the scene and the dispatcher let go";
    scene->addChild(b);
    b->setTouchEnabled(true);
    drain();
    EXPECT_EQ(b->retainCount(), 3u);
    b->setTouchEnabled(false);
    drain();
    EXPECT_EQ(b->retainCount(), 2u);
    touch(LKTOUCHBEGAN, 0, 20, 40);
    touch(LKTOUCHMOVED, 0, 20, 30);
    touch(LKTOUCHENDED, 0, 20, 30);
    EXPECT_EQ(offset(), 0);
    b->release();
}

TEST_F(RichBoxScrollTest, ScaledBoxesTakeTouchesInTheScaledRectangle)
{
    b->setScale(2);
    b->setAnchorPoint(LKPoint(0, 0));
    b->setPosition(LKPoint(0, 0));
    const LKRect rect = b->hitRect();
    EXPECT_EQ(rect.origin.x, 0);
    EXPECT_EQ(rect.origin.y, 0);
    EXPECT_EQ(rect.size.width, 80);
    EXPECT_EQ(rect.size.height, 80);
    // (60, 60) from the bottom lies outside the unscaled box but inside the scaled one.
    touch(LKTOUCHBEGAN, 0, 60, 4);
    touch(LKTOUCHMOVED, 0, 60, 0);
    EXPECT_EQ(offset(), 4);
    touch(LKTOUCHENDED, 0, 60, 0);
}

// Locked boxes clip their children to their rectangle and leave any enclosing clip in force.
TEST_F(RichBoxTest, DrawingIsClippedToALockedBox)
{
    const struct {
        bool locked;
        bool outsideRed;
    } cases[] = { { true, false }, { false, true } };
    for (const auto& c : cases) {
        LKScene* scene = LKScene::create();
        RichBox* b = box(std::string(c.locked ? "" : "$IsLockHeight$=false^") + "$LockWidth$=32^$LockHeight$=32^$Text$=a");
        b->setPosition(LKPoint(16, 16));
        LKLayerColor* red = LKLayerColor::create(lkColor4B { 255, 0, 0, 255 }, 200, 200);
        red->setPosition(LKPoint(-50, -50));
        b->addChild(red, -1);
        scene->addChild(b);
        // Drawn after the box: the clip is over by then.
        LKLayerColor* after = LKLayerColor::create(lkColor4B { 0, 0, 255, 255 }, 8, 8);
        after->setPosition(LKPoint(56, 0));
        scene->addChild(after);
        Framebuffer frame = render(scene);
        EXPECT_TRUE(isRed(frame.at(20, 20))) << c.locked;
        EXPECT_EQ(isRed(frame.at(8, 32)), c.outsideRed) << c.locked;
        EXPECT_EQ(isRed(frame.at(56, 56)), c.outsideRed) << c.locked;
        EXPECT_GT(frame.at(60, 4).b, 200) << c.locked;
    }

    // Inside a clipping scroll view, the box draws only where both rectangles meet, and what the
    // view draws after the box is still clipped by the view.
    LKScene* scene = LKScene::create();
    auto* view = extension::LKScrollView::create(LKSize(32, 32), LKLayer::create());
    view->setPosition(LKPoint(0, 0));
    view->setClippingToBounds(true);
    RichBox* b = box("$LockWidth$=32^$LockHeight$=32^$Text$=a");
    b->setPosition(LKPoint(16, 16));
    LKLayerColor* red = LKLayerColor::create(lkColor4B { 255, 0, 0, 255 }, 200, 200);
    red->setPosition(LKPoint(-50, -50));
    b->addChild(red, -1);
    view->getContainer()->addChild(b);
    LKLayerColor* later = LKLayerColor::create(lkColor4B { 0, 255, 0, 255 }, 64, 8);
    later->setPosition(LKPoint(0, 56));
    view->getContainer()->addChild(later);
    scene->addChild(view);
    Framebuffer frame = render(scene);
    EXPECT_TRUE(isRed(frame.at(20, 20)));
    EXPECT_FALSE(isRed(frame.at(40, 40))) << "outside the view";
    EXPECT_FALSE(isRed(frame.at(8, 8))) << "outside the box";
    EXPECT_LT(frame.at(20, 60).g, 50) << "the view's clip still holds after the box";
}

// Sprite quads are gathered and sent later: the box's clip must cover those drawn inside it, and
// only those.
TEST_F(RichBoxTest, GatheredSpritesKeepToTheBoxClip)
{
    LKTexture2D* texture = lark::testing::TestTexture::solid(4, 4, 255, 0, 0, 255);
    LKScene* scene = LKScene::create();
    LKSprite* before = LKSprite::createWithTexture(texture);
    before->setScale(2);
    before->setPosition(LKPoint(4, 60));
    scene->addChild(before);
    RichBox* b = box("$LockWidth$=32^$LockHeight$=32^$Text$=a");
    b->setPosition(LKPoint(16, 16));
    LKSprite* inside = LKSprite::createWithTexture(texture);
    inside->setScale(50);
    b->addChild(inside, -1);
    scene->addChild(b);
    Framebuffer frame = render(scene);
    EXPECT_TRUE(isRed(frame.at(4, 60))) << "drawn before the box, outside its clip";
    EXPECT_TRUE(isRed(frame.at(20, 20)));
    EXPECT_FALSE(isRed(frame.at(56, 56))) << "inside the box, beyond its rectangle";
}

} // namespace
