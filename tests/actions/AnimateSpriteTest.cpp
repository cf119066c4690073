/*
 * Runs an LKAnimate on a real sprite through an LKActionManager that is updated by hand: three
 * frames of 0.25 s each, with restoring of the original frame switched on. Each update must show
 * the next frame and size the sprite to that frame's rect. The update after the last frame ends
 * the action and puts back the sprite's own 1×1 rect at (3, 3).
 */
#include "../render/SpriteTestSupport.h"
#include "SceneRenderer.h"
#include "lark.h"

#include <gtest/gtest.h>

using namespace lark;
using lark::testing::TestTexture;

namespace {

// A frame animation on a real sprite, with the sprite's own frame handling.
class AnimateSpriteTest : public lark::testing::SceneRendererTest { };

TEST_F(AnimateSpriteTest, ShowsEachFrameAndRestoresTheOriginal)
{
    LKTexture2D* texture = TestTexture::solid(4, 4, 255, 255, 255, 255);
    LKSpriteFrame* frames[] = {
        LKSpriteFrame::createWithTexture(texture, LKRect(0, 0, 1, 1)),
        LKSpriteFrame::createWithTexture(texture, LKRect(1, 0, 1, 2)),
        LKSpriteFrame::createWithTexture(texture, LKRect(2, 0, 2, 2)),
    };
    LKArray* spriteFrames = LKArray::create();
    for (LKSpriteFrame* frame : frames)
        spriteFrames->addObject(frame);
    LKAnimation* animation = LKAnimation::createWithSpriteFrames(spriteFrames, 0.25f);
    animation->setRestoreOriginalFrame(true);

    LKSprite* sprite = LKSprite::createWithTexture(texture, LKRect(3, 3, 1, 1));
    LKActionManager* manager = new LKActionManager();
    manager->addAction(LKAnimate::create(animation), sprite, false);
    for (LKSpriteFrame* frame : frames) {
        manager->update(0.25f);
        EXPECT_TRUE(sprite->isFrameDisplayed(frame));
        EXPECT_EQ(sprite->getContentSize().width, frame->getRect().size.width);
    }
    manager->update(0.25f);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(sprite), 0u);
    // A fresh frame with the same texture and rect is compared, so the check rests on the frame's
    // contents rather than on one object.
    EXPECT_TRUE(sprite->isFrameDisplayed(LKSpriteFrame::createWithTexture(texture, LKRect(3, 3, 1, 1))));
    manager->release();
}

} // namespace
