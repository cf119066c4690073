/*
 * Renders controls through the shared scene renderer and checks their pixels and layout. It covers
 * a switch clipped by its mask and moving between its sides, a colour picker built from a sample
 * sprite sheet, and an edit box that cuts long text and lifts the view over a keyboard. Each test
 * builds a scene, renders it into a framebuffer and samples single pixels. The fixture's solid
 * helper supplies plain-coloured sprites, and the colour predicates allow for blending.
 */
#include "SceneRenderer.h"

#include "base/LKFileUtils.h"
#include "controls/LKControlColourPicker.h"
#include "controls/LKControlSwitch.h"
#include "controls/LKEditBox.h"
#include "controls/LKEditBoxImplLinux.h"
#include "controls/LKScale9Sprite.h"
#include "nodes/LKLabelTTF.h"
#include "render/LKRenderTexture.h"
#include "render/LKSprite.h"
#include "render/LKSpriteFrameCache.h"
#include "render/LKTexture2D.h"
#include "scene/LKScene.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

using namespace lark;
using namespace lark::extension;
using lark::testing::Framebuffer;

namespace {

class ControlRenderTest : public lark::testing::SceneRendererTest {
protected:
    void TearDown() override
    {
        // Frames cached during a test, such as those from the colour picker's sheet, are dropped
        // here so they do not carry into later tests.
        LKSpriteFrameCache::purgeSharedSpriteFrameCache();
        SceneRendererTest::TearDown();
    }

    // A sprite of one colour; alpha 0 from column `clearFrom` on.
    static LKSprite* solid(int width, int height, lark::testing::RGBA colour, int clearFrom = -1)
    {
        // Four bytes per pixel in row-major order, matching the RGBA8888 format given to
        // initWithData; the size is computed in size_t so that width times height cannot overflow
        // int.
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
                // A negative clearFrom leaves every column opaque; for example, width 40 with
                // clearFrom 30 keeps columns 0 to 29 at the colour's alpha and zeroes columns 30
                // to 39.
                bool clear = clearFrom >= 0 && x >= clearFrom;
                p[0] = static_cast<unsigned char>(colour.r);
                p[1] = static_cast<unsigned char>(colour.g);
                p[2] = static_cast<unsigned char>(colour.b);
                p[3] = clear ? 0 : static_cast<unsigned char>(colour.a);
            }
        }
        LKTexture2D* texture = new LKTexture2D();
        EXPECT_TRUE(texture->initWithData(pixels.data(), pixels.size(), kLKTexture2DPixelFormat_RGBA8888,
            static_cast<unsigned int>(width), static_cast<unsigned int>(height),
            LKSize(static_cast<float>(width), static_cast<float>(height))));
        LKSprite* sprite = LKSprite::createWithTexture(texture);
        // The sprite is expected to hold its own reference to the texture, so the reference from
        // new is given up here.
        texture->release();
        return sprite;
    }

    // The loose thresholds let blending or filtering shift a channel a little without failing the
    // check.
    static bool isGreen(const lark::testing::RGBA& p) { return p.g > 200 && p.r < 60 && p.b < 60; }
    static bool isRed(const lark::testing::RGBA& p) { return p.r > 200 && p.g < 60 && p.b < 60; }
    static bool isBlack(const lark::testing::RGBA& p) { return p.r < 30 && p.g < 30 && p.b < 30; }
};

TEST_F(ControlRenderTest, SwitchShowsTheMaskedPictureAndTweensBetweenSides)
{
    LKScene* scene = LKScene::create();
    // The mask lets the left 30 of its 40 columns through.
    LKControlSwitch* toggle = LKControlSwitch::create(solid(40, 20, { 255, 255, 255, 255 }, 30),
        solid(40, 20, { 0, 255, 0, 255 }), solid(40, 20, { 255, 0, 0, 255 }),
        solid(4, 4, { 0, 0, 255, 255 }));
    ASSERT_NE(toggle, nullptr);
    LKControlSwitchSprite* sprite = toggle->getSwitchSprite();
    EXPECT_FLOAT_EQ(sprite->getOffPosition(), -38);
    LKRenderTexture* picture = sprite->getRenderTexture();
    ASSERT_NE(picture, nullptr);
    toggle->setPosition(LKPoint(32, 32));
    scene->addChild(toggle);

    // On: the switch spans x 12 to 52; the on side shows left of the mask's edge, nothing right of it.
    Framebuffer frame = render(scene);
    // With the 40-wide switch centred at x 32, x 22 falls on mask column 10, inside the 30 open
    // columns, and x 45 falls on column 33, which is cleared, so the background shows there.
    EXPECT_TRUE(isGreen(frame.at(22, 32))) << frame.at(22, 32);
    EXPECT_TRUE(isBlack(frame.at(45, 32))) << frame.at(45, 32);

    toggle->setOn(false);
    frame = render(scene);
    EXPECT_TRUE(isRed(frame.at(22, 32))) << frame.at(22, 32);
    EXPECT_TRUE(isBlack(frame.at(45, 32))) << frame.at(45, 32);
    // One render texture per switch, whatever the number of layouts.
    EXPECT_EQ(sprite->getRenderTexture(), picture);

    // Animated: 0.2 s from off to on.
    toggle->setOn(true, true);
    // Several frames are rendered so that the 0.2 s tween can finish before the slider position is
    // read; 0 is the fully-on position.
    render(scene, 6, 40000);
    EXPECT_NEAR(sprite->getSliderXPosition(), 0, 1e-4);
    EXPECT_TRUE(isGreen(render(scene).at(22, 32)));
    EXPECT_TRUE(toggle->isOn());

    // Disabling dims the picture but keeps the state.
    toggle->setEnabled(false);
    EXPECT_EQ(toggle->getState(), LKControlStateNormal);
    EXPECT_EQ(sprite->getOpacity(), 128);
}

TEST_F(ControlRenderTest, ColourPickerLoadsItsSheet)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    // The picker finds its sheet through the file search path, so the sample directory two levels
    // above the working directory is added first; the test depends on being run from a directory
    // where that path exists.
    LKFileUtils::sharedFileUtils()->addSearchPath((std::string(cwd) + "/../../samples/starter/").c_str());
    LKScene* scene = LKScene::create();
    LKControlColourPicker* picker = LKControlColourPicker::create();
    ASSERT_NE(picker->getBackground(), nullptr);
    ASSERT_NE(picker->getHuePicker()->getBackground(), nullptr);
    ASSERT_NE(picker->getcolourPicker()->getBackground(), nullptr);
    // The 196 is the unscaled width; after setScale(0.3) the panel spans about 58.8 points around
    // its position.
    EXPECT_EQ(picker->getContentSize().width, 196);
    picker->setScale(0.3f);
    picker->setPosition(LKPoint(32, 32));
    scene->addChild(picker);
    picker->setColor(lkc3(255, 0, 0));
    // The square's base takes the hue at full saturation.
    EXPECT_EQ(picker->getcolourPicker()->getBackground()->getColor().r, 255);
    EXPECT_EQ(picker->getcolourPicker()->getBackground()->getColor().g, 0);
    Framebuffer frame = render(scene);
    // The panel's dark face shows at its corner.
    lark::testing::RGBA corner = frame.at(32 - 25, 32 - 22);
    EXPECT_LT(corner.r, 90) << corner;
    EXPECT_GT(corner.a, 0) << corner;
}

TEST_F(ControlRenderTest, EditBoxCutsALongTextAndMovesTheViewOverTheKeyboard)
{
    LKScene* scene = LKScene::create();
    LKEditBox* box = LKEditBox::create(LKSize(40, 12), LKScale9Sprite::create());
    box->setPosition(LKPoint(32, 8));
    scene->addChild(box);
    render(scene);
    auto* platform = static_cast<LKEditBoxImplLinux*>(box->getImpl());
    box->setText("a text much longer than the box");
    // The label's texture rect shows how much of the text is drawn: 30 points inside the 40-wide
    // box, not the full string.
    EXPECT_FLOAT_EQ(platform->getTextLabel()->getTextureRect().size.width, 30);

    EAGLView* view = surfaceView().get();
    view->setKeyboardHeight(20);
    const float originalY = view->frame().origin.y;
    box->getImpl()->openKeyboard();
    EXPECT_TRUE(view->isKeyboardShown());
    EXPECT_TRUE(view->isUseUITextField());
    // The box's bottom (y 2) less the 4-point margin lies 22 below the keyboard's top (20).
    EXPECT_FLOAT_EQ(box->getAdjustHeight(), 22);
    EXPECT_LT(view->frame().origin.y, originalY);

    // A tap beside the keyboard makes the field resign; the view moves back.
    view->handleTouchesAfterKeyboardShow();
    EXPECT_FALSE(box->getImpl()->isEditing());
    EXPECT_FALSE(view->isKeyboardShown());
    EXPECT_FLOAT_EQ(view->frame().origin.y, originalY);
    // The shared view outlives the test, so the keyboard height is reset for later tests.
    view->setKeyboardHeight(0);
}

} // namespace
