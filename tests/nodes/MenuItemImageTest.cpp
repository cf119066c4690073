/*
 * Renders menus built from image files and checks the drawn pixels, sprite frames, a character-map
 * item and a full tap through the platform view. Each test runs against a temporary bundle whose
 * PNGs SetUp writes and finds them through the "res/" search path. TearDown undoes that file
 * setup. The tap test goes from the view's touch handlers through the menu to a recording script
 * engine, so one click shows up as one recorded executeMenuItemEvent call.
 */
#include "SceneRenderer.h"

#include "base/LKFileUtils.h"
#include "nodes/LKLabelAtlas.h"
#include "nodes/LKMenu.h"
#include "nodes/LKMenuItem.h"
#include "platform/LKEGLView.h"
#include "platform/LKFileUtilsLinux.h"
#include "render/LKSprite.h"
#include "render/LKSpriteFrame.h"
#include "render/LKTextureCache.h"
#include "scene/LKScene.h"

#include "../platform/ImageFixtures.h"
#include "RecordingScriptEngine.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lark;
using lark::testing::Framebuffer;
using lark::testing::RGBA;

namespace {

// A bundle with search path "res/": plain images of one colour and a map of ten digit cells.
class MenuItemImageTest : public lark::testing::SceneRendererTest {
protected:
    void SetUp() override
    {
        SceneRendererTest::SetUp();
        // If the renderer fixture failed fatally, the bundle is left alone and the test stops
        // there.
        if (HasFatalFailure())
            return;
        // The bundle path is set before the search paths, so "res/" resolves inside the temporary
        // folder.
        LKFileUtilsLinux::setBundlePath(bundle.path());
        LKFileUtils::sharedFileUtils()->setSearchPaths({ "res/" });
        writeImage("red.png", 16, 8, 255, 0, 0);
        writeImage("green.png", 16, 8, 0, 255, 0);
        writeImage("blue.png", 16, 8, 0, 0, 255);
        // The map is 40 wide so that the 4-wide cells used by the character-map test fit in it.
        writeImage("digits.png", 40, 6, 255, 255, 255);
    }

    void TearDown() override
    {
        SceneRendererTest::TearDown();
        // The shared file utilities are dropped and the bundle path is cleared, so the search path
        // set above does not reach later tests.
        LKFileUtils::purgeFileUtils();
        LKFileUtilsLinux::setBundlePath("");
    }

    void writeImage(
        const std::string& name, unsigned w, unsigned h, unsigned char r, unsigned char g, unsigned char b)
    {
        // Every byte starts at 255, so the alpha byte of each pixel stays opaque and the loop
        // writes only red, green and blue; a 16 x 8 image is 128 pixels in 512 bytes.
        std::vector<unsigned char> rgba(w * h * 4, 255);
        for (unsigned i = 0; i < w * h; ++i) {
            rgba[i * 4] = r;
            rgba[i * 4 + 1] = g;
            rgba[i * 4 + 2] = b;
        }
        // The PNG goes under res/ so that the search path finds it by its bare name.
        bundle.write("res/" + name, fixtures::makeRgbaPng(w, h, rgba));
    }

    // Window pixels, y from the top, as the platform reports touches.
    void touch(void (LKEGLView::*phase)(int, int[], float[], float[]), float x, float y)
    {
        // One touch with id 1, in the single-entry arrays the view's handlers take along with a
        // count of 1.
        int ids[] = { 1 };
        float xs[] = { x };
        float ys[] = { y };
        (LKEGLView::sharedOpenGLView()->*phase)(1, ids, xs, ys);
    }

    TemporaryFolder bundle;
};

bool near(const RGBA& p, int r, int g, int b)
{
    // Each colour channel may be off by up to 8, and alpha must be fully opaque.
    return lark::testing::rgbaNear(p, { r, g, b, 255 }, 8) == ::testing::AssertionSuccess();
}

TEST_F(MenuItemImageTest, ImageItemShowsTheImageOfItsState)
{
    LKScene* scene = LKScene::create();
    LKMenuItemImage* item = LKMenuItemImage::create("red.png", "green.png", "blue.png");
    ASSERT_NE(item->getNormalImage(), nullptr);
    ASSERT_NE(item->getSelectedImage(), nullptr);
    ASSERT_NE(item->getDisabledImage(), nullptr);
    // The item takes its size from the normal image, 16 x 8.
    EXPECT_TRUE(item->getContentSize().equals(LKSize(16, 8)));
    // With scaling off, selection only swaps the images, so the sampled pixel shows the selected
    // colour without any zoom.
    item->setIsScale(false);
    scene->addChild(LKMenu::create(item, nullptr));

    // The menu's origin is the window's centre, (32, 32).
    EXPECT_TRUE(near(render(scene).at(32, 32), 255, 0, 0));
    item->selected();
    EXPECT_TRUE(near(render(scene).at(32, 32), 0, 255, 0));
    // The item is unselected first, so the last image swap is the one made by disabling.
    item->unselected();
    item->setEnabled(false);
    EXPECT_TRUE(near(render(scene).at(32, 32), 0, 0, 255));
    // Outside the item's 16 x 8 nothing is drawn.
    EXPECT_FALSE(near(render(scene).at(32, 40), 0, 0, 255));
}

TEST_F(MenuItemImageTest, ImagesFromSpriteFrames)
{
    // The texture is loaded through the cache so that sprite frames can cut regions out of
    // green.png.
    LKTexture2D* texture = LKTextureCache::sharedTextureCache()->addImage("green.png");
    ASSERT_NE(texture, nullptr);
    LKMenuItemImage* item = LKMenuItemImage::create("red.png", nullptr);
    // No selected file was given, so there is no selected image until a frame supplies one.
    EXPECT_EQ(item->getSelectedImage(), nullptr);
    item->setSelectedSpriteFrame(LKSpriteFrame::createWithTexture(texture, LKRect(0, 0, 8, 8)));
    ASSERT_NE(item->getSelectedImage(), nullptr);
    // An image made from a frame takes the frame's rectangle as its size, 8 x 8 here.
    EXPECT_TRUE(item->getSelectedImage()->getContentSize().equals(LKSize(8, 8)));
    item->setNormalSpriteFrame(LKSpriteFrame::createWithTexture(texture, LKRect(0, 0, 4, 4)));
    // The item's own size follows the normal image, which is now the 4 x 4 frame.
    EXPECT_TRUE(item->getContentSize().equals(LKSize(4, 4)));
    item->setDisabledSpriteFrame(LKSpriteFrame::createWithTexture(texture, LKRect(0, 0, 2, 2)));
    EXPECT_NE(item->getDisabledImage(), nullptr);
}

TEST_F(MenuItemImageTest, CharacterMapItem)
{
    // "12" is drawn in 4 x 6 cells, with '0' as the first character of the map.
    LKMenuItemAtlasFont* item = LKMenuItemAtlasFont::create("12", "digits.png", 4, 6, '0');
    ASSERT_NE(item, nullptr);
    auto* label = dynamic_cast<LKLabelAtlas*>(item->getLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getString(), "12");
    // Two characters of width 4 make 8; "123" below makes 12.
    EXPECT_TRUE(item->getContentSize().equals(LKSize(8, 6)));
    item->setString("123");
    EXPECT_TRUE(item->getContentSize().equals(LKSize(12, 6)));

    // A map that does not load, or cells of no size, leave the item without a label.
    const struct {
        const char* file;
        int width;
        int height;
    } broken[]
        = { { "missing.png", 4, 6 }, { nullptr, 4, 6 }, { "digits.png", 0, 6 }, { "digits.png", 4, -1 } };
    for (const auto& b : broken) {
        LKMenuItemAtlasFont* none = LKMenuItemAtlasFont::create("12", b.file, b.width, b.height, '0');
        ASSERT_NE(none, nullptr);
        EXPECT_EQ(none->getLabel(), nullptr);
        // With no label these calls have nothing to change; the test only needs them to return.
        none->setString("3");
        none->setEnabled(false);
        none->selected();
    }
}

TEST_F(MenuItemImageTest, TapThroughThePlatformViewReachesTheListeners)
{
    // The installed engine records every script call it receives, so the click can be counted by
    // name.
    auto* engine = lark::testing::RecordingScriptEngine::install();
    LKScene* scene = LKScene::create();
    LKMenuItemImage* item = LKMenuItemImage::create("red.png", "green.png");
    item->setTag(42);
    // With a click listener registered, activation goes on to the script engine.
    item->addScriptEventListener(MENU_ITEM_CLICKED_EVENT, 7);
    scene->addChild(LKMenu::create(item, nullptr));
    render(scene);

    // The window's centre: the item.
    touch(&LKEGLView::handleTouchesBegin, 32, 32);
    EXPECT_TRUE(item->isSelected());
    // While the item is selected, the normal image is hidden in favour of the selected one.
    EXPECT_FALSE(item->getNormalImage()->isVisible());
    // The finger lifts one pixel to the right, still inside the 16 x 8 item, so the tap counts.
    touch(&LKEGLView::handleTouchesEnd, 33, 32);
    EXPECT_FALSE(item->isSelected());
    ASSERT_EQ(engine->count("executeMenuItemEvent"), 1u);

    // Off the item: nothing.
    render(scene, 40);
    // (5, 5) is far from the item around the window's centre, so neither touch selects it and no
    // click is recorded.
    touch(&LKEGLView::handleTouchesBegin, 5, 5);
    touch(&LKEGLView::handleTouchesEnd, 5, 5);
    EXPECT_EQ(engine->count("executeMenuItemEvent"), 1u);
}

} // namespace
