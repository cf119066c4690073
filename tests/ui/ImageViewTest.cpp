// The image view: sizes, fitting, texture rectangles, nine-slice mode and flips.

#include "LeafWidgetFixture.h"

#include "controls/LKScale9Sprite.h"
#include "render/LKSprite.h"
#include "ui/ImageView.h"

using namespace lark;
using namespace lark::ui;
using namespace lark::testing;

namespace {

class ImageViewTest : public LeafWidgetTest {
protected:
    void SetUp() override
    {
        LeafWidgetTest::SetUp();
        // Every test here starts with a 64 x 32 opaque red image registered under this name.
        image("wide.png", 64, 32, { 255, 0, 0, 255 });
    }
};

// By default the view ignores its own size, so loading the image gives it 64 x 32 and leaves the
// renderer at scale 1.
TEST_F(ImageViewTest, IgnoringItsSizeTheImageSizesTheView)
{
    ImageView* view = ImageView::create();
    EXPECT_FALSE(view->isTouchEnabled());
    // A null name comes before the real load, and the view must still take the image's size
    // afterwards.
    view->loadTexture(nullptr);
    view->loadTexture("wide.png");
    EXPECT_TRUE(view->getSize().equals(LKSize(64, 32)));
    EXPECT_FLOAT_EQ(view->getVirtualRenderer()->getScaleX(), 1);
    EXPECT_EQ(view->getDescription(), "ImageView");
}

TEST_F(ImageViewTest, TextureRectIsFittedAtTheNextResize)
{
    ImageView* view = ImageView::create();
    view->ignoreContentAdaptWithSize(false);
    view->setSize(LKSize(128, 128));
    view->loadTexture("wide.png");
    // Once it stops ignoring its size, the image is fitted by scale: 128 / 64 = 2 across and 128 /
    // 32 = 4 up.
    EXPECT_FLOAT_EQ(view->getVirtualRenderer()->getScaleX(), 2);
    EXPECT_FLOAT_EQ(view->getVirtualRenderer()->getScaleY(), 4);
    // The new 32 x 32 rectangle is only fitted at the following setSize, which gives 128 / 32 = 4
    // on both axes.
    view->setTextureRect(LKRect(0, 0, 32, 32));
    view->setSize(LKSize(128, 128));
    EXPECT_FLOAT_EQ(view->getVirtualRenderer()->getScaleX(), 4);
    EXPECT_FLOAT_EQ(view->getVirtualRenderer()->getScaleY(), 4);
    EXPECT_TRUE(view->getContentSize().equals(LKSize(64, 32)));
}

TEST_F(ImageViewTest, NineSliceRebuildsTheRendererAndFlipsByScale)
{
    ImageView* view = ImageView::create();
    view->loadTexture("wide.png");
    view->setCapInsets(LKRect(4, 4, 8, 8));
    // Cap insets set before nine-slice mode must reach the nine-slice renderer that replaces the
    // sprite.
    view->setScale9Enabled(true);
    EXPECT_FALSE(view->isIgnoreContentAdaptWithSize());
    auto* nine = dynamic_cast<extension::LKScale9Sprite*>(view->getVirtualRenderer());
    ASSERT_NE(nine, nullptr);
    EXPECT_TRUE(nine->getCapInsets().equals(LKRect(4, 4, 8, 8)));
    view->setSize(LKSize(100, 50));
    // In nine-slice mode the size goes to the renderer's content size instead of a scale.
    EXPECT_TRUE(nine->getContentSize().equals(LKSize(100, 50)));
    // Ignored in nine-slice mode.
    view->setTextureRect(LKRect(0, 0, 8, 8));
    view->setFlipX(true);
    // The nine-slice renderer is flipped by a scale of -1, not by a sprite flag.
    EXPECT_FLOAT_EQ(nine->getScaleX(), -1);

    // Turning nine-slice off brings back a plain sprite, which carries the flip as a flag, and the
    // size adaptation returns with the image's 64 x 32.
    view->setScale9Enabled(false);
    EXPECT_TRUE(view->isIgnoreContentAdaptWithSize());
    auto* sprite = dynamic_cast<LKSprite*>(view->getVirtualRenderer());
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(dynamic_cast<extension::LKScale9Sprite*>(sprite), nullptr);
    EXPECT_TRUE(sprite->isFlipX());
    EXPECT_TRUE(view->getSize().equals(LKSize(64, 32)));
}

TEST_F(ImageViewTest, DrawsItsImageAtItsSize)
{
    ImageView* view = ImageView::create();
    view->ignoreContentAdaptWithSize(false);
    view->setSize(LKSize(16, 16));
    view->loadTexture("wide.png");
    view->setPosition(LKPoint(32, 32));
    scene->addChild(view);
    const Framebuffer frame = render(nullptr);
    // The probes expect a 16 x 16 square centred on (32, 32), spanning about 24 to 40, so x = 25
    // is red while x = 20 and y = 44 show the black background.
    EXPECT_TRUE(rgbaNear(frame.at(32, 32), { 255, 0, 0, 255 }, 1));
    EXPECT_TRUE(rgbaNear(frame.at(25, 32), { 255, 0, 0, 255 }, 1));
    EXPECT_TRUE(rgbaNear(frame.at(20, 32), { 0, 0, 0, 255 }, 1));
    EXPECT_TRUE(rgbaNear(frame.at(32, 44), { 0, 0, 0, 255 }, 1));
}

} // namespace
