// The loading bar and the slider: percentages, cuts of their images, nine-slice sizes, placement,
// and what touching a slider sends.

#include "LeafWidgetFixture.h"

#include "base/LKArray.h"
#include "controls/LKScale9Sprite.h"
#include "render/LKSprite.h"
#include "ui/LoadingBar.h"
#include "ui/Slider.h"

using namespace lark;
using namespace lark::ui;
using namespace lark::testing;

namespace {

// Registers three solid white images under file names: a 200 x 20 bar, a 200 x 10 progress strip
// and a 10 x 10 thumb. The widgets load them from the texture cache by these names.
class LoadingBarSliderTest : public LeafWidgetTest {
protected:
    void SetUp() override
    {
        LeafWidgetTest::SetUp();
        image("bar.png", 200, 20);
        image("progress.png", 200, 10);
        image("ball.png", 10, 10);
    }
};

TEST_F(LoadingBarSliderTest, LoadingBarIgnoresPercentsOutOfRangeOrBeforeATexture)
{
    // A bar with no texture starts at 100 and ignores a new percent. Once it has a texture, values
    // above 100 or below 0 are ignored, while 0 is kept.
    LoadingBar* bar = LoadingBar::create();
    EXPECT_EQ(bar->getPercent(), 100);
    bar->setPercent(50);
    EXPECT_EQ(bar->getPercent(), 100);
    bar->loadTexture("bar.png");
    for (int ignored : { 150, -5, 101 }) {
        bar->setPercent(ignored);
        EXPECT_EQ(bar->getPercent(), 100) << ignored;
    }
    bar->setPercent(0);
    EXPECT_EQ(bar->getPercent(), 0);
    EXPECT_EQ(bar->getDescription(), "LoadingBar");
}

TEST_F(LoadingBarSliderTest, LoadingBarCutsFromTheEdgeItGrowsFrom)
{
    LoadingBar* bar = LoadingBar::create();
    bar->loadTexture("bar.png");
    EXPECT_TRUE(bar->getSize().equals(LKSize(200, 20)));
    // A quarter of the 200-wide texture is 50 wide. The anchor sits at the left middle at -100,
    // half the widget width left of its centre, so the cut grows from the left end.
    bar->setPercent(25);
    auto* sprite = static_cast<LKSprite*>(bar->getVirtualRenderer());
    EXPECT_FLOAT_EQ(sprite->getTextureRect().size.width, 50);
    EXPECT_TRUE(sprite->getAnchorPoint().equals(LKPoint(0, 0.5f)));
    EXPECT_TRUE(sprite->getPosition().equals(LKPoint(-100, 0)));
    EXPECT_FALSE(sprite->isFlipX());

    // Growing from the right moves the anchor and the position to the right end and flips the
    // sprite; setting the same direction again leaves the sprite flipped rather than toggling it.
    bar->setDirection(LoadingBarTypeRight);
    EXPECT_EQ(bar->getDirection(), LoadingBarTypeRight);
    EXPECT_TRUE(sprite->getAnchorPoint().equals(LKPoint(1, 0.5f)));
    EXPECT_TRUE(sprite->getPosition().equals(LKPoint(100, 0)));
    EXPECT_TRUE(sprite->isFlipX());
    bar->setDirection(LoadingBarTypeRight);
    EXPECT_TRUE(sprite->isFlipX());

    // Drawn: the quarter shows at the right end only.
    bar->setPosition(LKPoint(32, 32));
    bar->ignoreContentAdaptWithSize(false);
    // The 40 x 8 bar centred at x 32 spans 12 to 52, so its right quarter covers 42 to 52. Pixel
    // 50 is white and pixel 20 stays black.
    bar->setSize(LKSize(40, 8));
    scene->addChild(bar);
    const Framebuffer frame = render(nullptr);
    EXPECT_TRUE(rgbaNear(frame.at(50, 32), { 255, 255, 255, 255 }, 1));
    EXPECT_TRUE(rgbaNear(frame.at(20, 32), { 0, 0, 0, 255 }, 1));
}

TEST_F(LoadingBarSliderTest, NineSliceBarTakesItsShareOfTheLength)
{
    LoadingBar* bar = LoadingBar::create();
    bar->loadTexture("bar.png");
    bar->setScale9Enabled(true);
    // Nine-slice turns fixed sizing on, so the 300 x 30 size holds and 40 percent of it is 120
    // wide. Turning nine-slice off restores content sizing, keeps the percent and cuts 40 percent
    // of the 200-wide texture, which is 80.
    EXPECT_FALSE(bar->isIgnoreContentAdaptWithSize());
    bar->setSize(LKSize(300, 30));
    bar->setPercent(40);
    auto* nine = dynamic_cast<extension::LKScale9Sprite*>(bar->getVirtualRenderer());
    ASSERT_NE(nine, nullptr);
    EXPECT_TRUE(nine->getContentSize().equals(LKSize(120, 30)));
    bar->setScale9Enabled(false);
    EXPECT_TRUE(bar->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(bar->getPercent(), 40);
    EXPECT_FLOAT_EQ(static_cast<LKSprite*>(bar->getVirtualRenderer())->getTextureRect().size.width, 80);
}

TEST_F(LoadingBarSliderTest, SliderClampsAndPlacesItsThumbAndProgress)
{
    Slider* slider = Slider::create();
    // Touch is on by default, and the size comes from the bar image.
    EXPECT_TRUE(slider->isTouchEnabled());
    slider->loadBarTexture("bar.png");
    slider->loadProgressBarTexture("progress.png");
    slider->loadSlidBallTextures("ball.png", "ball.png", "ball.png");
    EXPECT_TRUE(slider->getSize().equals(LKSize(200, 20)));
    EXPECT_FLOAT_EQ(slider->getBarLength(), 200);
    struct Case {
        int given, kept;
    };
    // Percents are clamped into 0 to 100, and the thumb sits 2 points per percent from the left
    // end at -100. So 150 keeps 100 at x 100, -5 keeps 0 at -100, and 30 lands at -40.
    for (const Case& c : { Case { 150, 100 }, Case { -5, 0 }, Case { 30, 30 } }) {
        slider->setPercent(c.given);
        EXPECT_EQ(slider->getPercent(), c.kept) << c.given;
        EXPECT_FLOAT_EQ(slider->getSlidBallRenderer()->getPosition().x, -100 + 2 * c.kept) << c.given;
    }
    auto* progress = static_cast<LKSprite*>(slider->getProgressBarRenderer());
    // The progress strip shows 30 percent of 200, which is 60 wide, from the left end.
    EXPECT_FLOAT_EQ(progress->getTextureRect().size.width, 60);
    EXPECT_TRUE(progress->getPosition().equals(LKPoint(-100, 0)));

    slider->setScale9Enabled(true);
    auto* nine = dynamic_cast<extension::LKScale9Sprite*>(slider->getProgressBarRenderer());
    ASSERT_NE(nine, nullptr);
    // After the switch to nine-slice the size is set again, and the nine-slice progress takes the
    // same 60 width.
    slider->setSize(LKSize(200, 20));
    EXPECT_FLOAT_EQ(nine->getContentSize().width, 60);
    EXPECT_EQ(slider->getDescription(), "Slider");
}

TEST_F(LoadingBarSliderTest, SliderTouchesPickPercentsAndSendOneEventPerStep)
{
    Slider* slider = Slider::create();
    slider->loadBarTexture("bar.png");
    slider->setPosition(LKPoint(32, 32));
    scene->addChild(slider);
    log->listenTo(slider);
    // The node origin sits at the widget position: node x = GL x - 32.
    struct Case {
        float nodeX;
        int percent;
    };
    LKTouch* touch = finger(32, 32);
    // A press at the centre gives 50 and sends the touch event before the slider event.
    ASSERT_TRUE(slider->onTouchBegan(touch, event));
    EXPECT_EQ(slider->getPercent(), 50);
    EXPECT_EQ(log->take(), "touch 0, slider 0");
    // Percent is (x + 100) / 2 with the fraction dropped, so 99.9 gives 99.95, kept as 99. 150
    // clamps to 100, and a repeated move to the same point still sends one slider event.
    for (const Case& c : { Case { -100, 0 }, Case { 0, 50 }, Case { 99.9f, 99 }, Case { 150, 100 }, Case { 150, 100 } }) {
        moveTo(touch, c.nodeX + 32, 32);
        slider->onTouchMoved(touch, event);
        EXPECT_EQ(slider->getPercent(), c.percent) << c.nodeX;
        EXPECT_EQ(log->take(), "slider 0") << c.nodeX;
    }
    moveTo(touch, 32, 32);
    slider->onTouchEnded(touch, event);
    // The release sends only the touch event.
    EXPECT_EQ(log->take(), "touch 2");

    // Outside the bar: no hit, nothing sent.
    EXPECT_FALSE(slider->onTouchBegan(finger(32, 60), event));
    EXPECT_EQ(log->take(), "");
}

TEST_F(LoadingBarSliderTest, SliderWithoutImagesDividesByNothing)
{
    Slider* slider = Slider::create();
    slider->setPosition(LKPoint(32, 32));
    scene->addChild(slider);
    slider->ignoreContentAdaptWithSize(false);
    slider->setSize(LKSize(0, 10));
    slider->setTouchEnabled(true);
    // With a bar length of 0, a move leaves the percent at 0. Returning to content sizing leaves
    // the progress renderer unscaled, and the frame still renders.
    slider->onTouchMoved(finger(40, 32), event);
    EXPECT_EQ(slider->getPercent(), 0);
    slider->ignoreContentAdaptWithSize(true);
    EXPECT_FLOAT_EQ(slider->getProgressBarRenderer()->getScaleX(), 1);
    EXPECT_FLOAT_EQ(slider->getProgressBarRenderer()->getScaleY(), 1);
    render(nullptr);
}

TEST_F(LoadingBarSliderTest, SliderThumbFollowsThePressLook)
{
    Slider* slider = Slider::create();
    slider->loadSlidBallTextures("ball.png", "ball.png", "ball.png");
    // The thumb renderer holds three children, and exactly one of them shows: the first at rest,
    // the second when focused, and the third when not bright.
    LKArray* thumbs = slider->getSlidBallRenderer()->getChildren();
    auto visible = [thumbs]() {
        std::string shown;
        for (unsigned int i = 0; i < thumbs->count(); ++i)
            shown += static_cast<LKNode*>(thumbs->objectAtIndex(i))->isVisible() ? "1" : "0";
        return shown;
    };
    EXPECT_EQ(visible(), "100");
    slider->setFocused(true);
    EXPECT_EQ(visible(), "010");
    slider->setBright(false);
    EXPECT_EQ(visible(), "001");
    // A clone of the slider is itself a slider.
    auto* copy = dynamic_cast<Slider*>(slider->clone());
    ASSERT_NE(copy, nullptr);
}

} // namespace
