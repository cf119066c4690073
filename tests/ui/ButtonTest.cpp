// The button: sizes from its images, fitting to a custom size, nine-slice mode, press looks, flips
// and the title.

#include "LeafWidgetFixture.h"

#include "controls/LKScale9Sprite.h"
#include "nodes/LKLabelTTF.h"
#include "platform/LKLoadFailureLog.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/LoadingBar.h"
#include "ui/Slider.h"

#include <functional>
#include <vector>

using namespace lark;
using namespace lark::ui;
using namespace lark::testing;

namespace {

class ButtonTest : public LeafWidgetTest {
protected:
    void SetUp() override
    {
        LeafWidgetTest::SetUp();
        image("normal.png", 120, 40);
        image("small.png", 100, 50);
        image("pressed.png", 150, 60);
        image("disabled.png", 50, 25);
    }

    static void expectScale(LKNode* node, float x, float y)
    {
        EXPECT_FLOAT_EQ(node->getScaleX(), x);
        EXPECT_FLOAT_EQ(node->getScaleY(), y);
    }
};

TEST_F(ButtonTest, IgnoringItsSizeTheNormalImageSizesTheButton)
{
    Button* button = Button::create();
    EXPECT_TRUE(button->isTouchEnabled());
    EXPECT_TRUE(button->isIgnoreContentAdaptWithSize());
    // A null name and an empty name are both accepted and leave the size at zero; only the first
    // real image sets it.
    button->loadTextureNormal(nullptr);
    button->loadTextureNormal("");
    EXPECT_TRUE(button->getSize().equals(LKSizeZero));

    button->loadTextureNormal("normal.png");
    EXPECT_TRUE(button->getSize().equals(LKSize(120, 40)));
    EXPECT_TRUE(button->getContentSize().equals(LKSize(120, 40)));
    // The pressed image is 150 x 60, yet the button keeps the normal image's 120 x 40 and the
    // pressed renderer stays unscaled, so here only the normal image sizes a button that ignores
    // its own size.
    button->loadTexturePressed("pressed.png");
    EXPECT_TRUE(button->getSize().equals(LKSize(120, 40)));
    expectScale(button->getPressedRenderer(), 1, 1);
    EXPECT_EQ(button->getDescription(), "Button");
    // Renderers are nodes, never child widgets.
    EXPECT_EQ(button->getChildrenCount(), 0u);
}

TEST_F(ButtonTest, CustomSizeScalesPlainImagesAndSizesNineSliceOnes)
{
    Button* button = Button::create();
    // Turning content adaptation off first is what lets setSize hold; the textures loaded
    // afterwards are scaled to fit, 200 / 100 = 2 across and 100 / 50 = 2 down, in all three
    // states.
    button->ignoreContentAdaptWithSize(false);
    button->setSize(LKSize(200, 100));
    button->loadTextures("small.png", "small.png", "small.png");
    expectScale(button->getNormalRenderer(), 2, 2);
    expectScale(button->getPressedRenderer(), 2, 2);
    expectScale(button->getDisabledRenderer(), 2, 2);

    // After the switch the normal renderer is a nine-slice sprite, which reaches 200 x 100 through
    // its content size rather than its scale, so its scale goes back to 1.
    button->setScale9Enabled(true);
    auto* nine = dynamic_cast<extension::LKScale9Sprite*>(button->getNormalRenderer());
    ASSERT_NE(nine, nullptr);
    expectScale(nine, 1, 1);
    EXPECT_TRUE(nine->getContentSize().equals(LKSize(200, 100)));
    // Flips mirror nine-slice images by their scale.
    button->setFlipX(true);
    EXPECT_FLOAT_EQ(button->getNormalRenderer()->getScaleX(), -1);
    // The title label is mirrored by its own flip flag rather than by a negative scale.
    EXPECT_TRUE(button->getTitleRenderer()->isFlipX());
    button->setFlipX(false);
    EXPECT_FLOAT_EQ(button->getNormalRenderer()->getScaleX(), 1);
}

// A widget of its own size keeps that size on its nine-slice renderers, through the switch to
// nine-slice mode (which re-applies the cap insets) and through cap insets set afterwards; the image
// is 100 x 50, the widget 200 x 100.
TEST_F(ButtonTest, NineSliceRenderersKeepTheWidgetsSize)
{
    // Registered at the same 100 x 50 as small.png, so every case below starts from an image half
    // the widget's size on each axis.
    image("bar.png", 100, 50);
    // Each case names a widget, builds it with an image loaded, lists the renderers that must
    // become nine-slice sprites, sets fresh cap insets and switches to nine-slice mode; the loop
    // runs every case through the same steps.
    const struct {
        const char* name;
        std::function<Widget*()> make;
        std::function<std::vector<LKNode*>(Widget*)> renderers;
        std::function<void(Widget*)> setInsets;
        std::function<void(Widget*)> toNineSlice;
    } cases[] = {
        { "button",
            [] {
                Button* b = Button::create();
                b->loadTextures("small.png", "small.png", "small.png");
                return b;
            },
            [](Widget* w) {
                auto* b = static_cast<Button*>(w);
                return std::vector<LKNode*> { b->getNormalRenderer(), b->getPressedRenderer(),
                    b->getDisabledRenderer() };
            },
            [](Widget* w) { static_cast<Button*>(w)->setCapInsets(LKRect(10, 10, 20, 20)); },
            [](Widget* w) { static_cast<Button*>(w)->setScale9Enabled(true); } },
        { "image view",
            [] {
                ImageView* v = ImageView::create();
                v->loadTexture("small.png");
                return v;
            },
            [](Widget* w) { return std::vector<LKNode*> { w->getVirtualRenderer() }; },
            [](Widget* w) { static_cast<ImageView*>(w)->setCapInsets(LKRect(10, 10, 20, 20)); },
            [](Widget* w) { static_cast<ImageView*>(w)->setScale9Enabled(true); } },
        { "loading bar",
            [] {
                LoadingBar* bar = LoadingBar::create();
                bar->loadTexture("bar.png");
                return bar;
            },
            [](Widget* w) { return std::vector<LKNode*> { w->getVirtualRenderer() }; },
            [](Widget* w) { static_cast<LoadingBar*>(w)->setCapInsets(LKRect(10, 10, 20, 20)); },
            [](Widget* w) { static_cast<LoadingBar*>(w)->setScale9Enabled(true); } },
        { "slider",
            [] {
                Slider* slider = Slider::create();
                slider->loadBarTexture("bar.png");
                return slider;
            },
            [](Widget* w) { return std::vector<LKNode*> { w->getVirtualRenderer() }; },
            [](Widget* w) { static_cast<Slider*>(w)->setCapInsets(LKRect(10, 10, 20, 20)); },
            [](Widget* w) { static_cast<Slider*>(w)->setScale9Enabled(true); } },
    };
    for (const auto& c : cases) {
        Widget* widget = c.make();
        widget->ignoreContentAdaptWithSize(false);
        widget->setSize(LKSize(200, 100));
        // Nine-slice mode is switched on only after setSize, so the switch itself must carry the
        // custom size into the rebuilt renderers.
        c.toNineSlice(widget);
        // Round 0 checks the renderers straight after the switch; the insets are set at the end of
        // round 0, so round 1 checks them after new insets.
        for (int round = 0; round < 2; ++round) {
            const char* when = round == 0 ? "after switching to nine-slice" : "after new cap insets";
            for (LKNode* renderer : c.renderers(widget)) {
                auto* nine = dynamic_cast<extension::LKScale9Sprite*>(renderer);
                ASSERT_NE(nine, nullptr) << c.name;
                // The preferred size and the content size must both be 200 x 100; the message
                // prints the preferred size so a failing case shows what it got.
                EXPECT_TRUE(nine->getPreferredSize().equals(LKSize(200, 100)))
                    << c.name << " " << when << ": " << nine->getPreferredSize().width << " x "
                    << nine->getPreferredSize().height;
                EXPECT_TRUE(nine->getContentSize().equals(LKSize(200, 100))) << c.name << " " << when;
            }
            c.setInsets(widget);
        }
    }
}

TEST_F(ButtonTest, NineSliceTurnsIgnoringTheSizeOffAndBackOn)
{
    Button* button = Button::create();
    button->loadTextureNormal("normal.png");
    // Enabling nine-slice mode clears the ignore-size flag, and a later request to set it again is
    // refused while the mode lasts.
    button->setScale9Enabled(true);
    EXPECT_FALSE(button->isIgnoreContentAdaptWithSize());
    button->ignoreContentAdaptWithSize(true);
    EXPECT_FALSE(button->isIgnoreContentAdaptWithSize());
    // The rebuilt renderer loads the same image, stretched to the widget's size.
    EXPECT_TRUE(button->getContentSize().equals(LKSize(120, 40)));
    // In nine-slice mode a custom size reaches the renderer's content size directly, here 30 x 20,
    // smaller than the 120 x 40 image.
    button->setSize(LKSize(30, 20));
    EXPECT_TRUE(button->getNormalRenderer()->getContentSize().equals(LKSize(30, 20)));
    // Leaving nine-slice mode restores the ignore-size flag and puts a plain sprite back as the
    // normal renderer, which the two casts tell apart.
    button->setScale9Enabled(false);
    EXPECT_TRUE(button->isIgnoreContentAdaptWithSize());
    EXPECT_NE(dynamic_cast<LKSprite*>(button->getNormalRenderer()), nullptr);
    EXPECT_EQ(dynamic_cast<extension::LKScale9Sprite*>(button->getNormalRenderer()), nullptr);
}

TEST_F(ButtonTest, PressLooksWithoutAPressedImage)
{
    Button* plain = Button::create();
    plain->loadTextureNormal("normal.png");
    // With no pressed image, a plain button shows focus by scaling its normal image to 1.1, and
    // returns to 1 when focus goes.
    plain->setFocused(true);
    expectScale(plain->getNormalRenderer(), 1.1f, 1.1f);
    plain->setFocused(false);
    expectScale(plain->getNormalRenderer(), 1, 1);

    Button* nine = Button::create();
    // A nine-slice button without a pressed image shows focus by colour instead of scale: its set
    // colour 200, 100, 50 is replaced by an even grey of 166 and restored when focus goes.
    nine->setScale9Enabled(true);
    nine->loadTextureNormal("normal.png");
    nine->setColor(lkColor3B { 200, 100, 50 });
    nine->setFocused(true);
    const lkColor3B grey = nine->getNormalRenderer()->getColor();
    EXPECT_EQ(grey.r, 166);
    EXPECT_EQ(grey.g, 166);
    EXPECT_EQ(grey.b, 166);
    nine->setFocused(false);
    EXPECT_EQ(nine->getNormalRenderer()->getColor().r, 200);
    EXPECT_EQ(nine->getNormalRenderer()->getColor().b, 50);
}

TEST_F(ButtonTest, PressedActionZoomsThePressedImage)
{
    Button* button = Button::create();
    button->loadTextures("normal.png", "pressed.png", "disabled.png");
    button->setPressedActionEnabled(true);
    // The button is put in the scene so that the frames rendered below run its zoom action.
    scene->addChild(button);
    button->setFocused(true);
    EXPECT_FALSE(button->getNormalRenderer()->isVisible());
    EXPECT_TRUE(button->getPressedRenderer()->isVisible());
    EXPECT_EQ(button->getVirtualRenderer(), button->getPressedRenderer());
    // A zoom of 0.05 s: its first frame starts the clock, then halfway after 25 ms, done after 50 ms.
    render(nullptr, 2, 25000);
    // After these two frames only one 25 ms step has counted, so the scale is near 1.05, halfway
    // from 1 to 1.1, within 0.02.
    EXPECT_NEAR(button->getPressedRenderer()->getScaleX(), 1.05f, 0.02f);
    render(nullptr, 1, 25000);
    expectScale(button->getPressedRenderer(), 1.1f, 1.1f);
    button->setFocused(false);
    EXPECT_TRUE(button->getNormalRenderer()->isVisible());
    // After three more frames, the normal image, shown again, is at scale 1.
    render(nullptr, 3, 25000);
    expectScale(button->getNormalRenderer(), 1, 1);

    // Turning brightness off shows the disabled image alone and makes it the virtual renderer, as
    // focus did for the pressed image.
    button->setBright(false);
    EXPECT_TRUE(button->getDisabledRenderer()->isVisible());
    EXPECT_FALSE(button->getNormalRenderer()->isVisible());
    EXPECT_EQ(button->getVirtualRenderer(), button->getDisabledRenderer());
}

TEST_F(ButtonTest, TitleColourAndText)
{
    Button* button = Button::create();
    button->setTitleText("Go");
    EXPECT_EQ(button->getTitleText(), "Go");
    button->setTitleColor(lkColor3B { 255, 0, 0 });
    // The displayed colour of the title carries the red set here, with green 0.
    EXPECT_EQ(button->getTitleRenderer()->getDisplayedColor().g, 0);
    // The label's own colour, not the tint.
    const lkColor3B own = button->getTitleColor();
    EXPECT_EQ(own.g, button->getTitleRenderer()->getColor().g);
    EXPECT_NE(own.g, 0);
    button->setTitleFontSize(18);
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), 18);
    const std::string font = button->getTitleFontName();
    // A null font name is ignored, and the name read before stays.
    button->setTitleFontName(nullptr);
    EXPECT_EQ(button->getTitleFontName(), font);

    // The title stays centred whatever the anchor.
    button->loadTextureNormal("normal.png");
    button->setAnchorPoint(LKPoint(0, 0));
    // With anchor (0, 0), the centre of the 120 x 40 button lies at (60, 20) in its own space, and
    // the title sits there.
    EXPECT_TRUE(button->getTitleRenderer()->getPosition().equals(LKPoint(60, 20)));
}

TEST_F(ButtonTest, CloneCopiesImagesModesAndTitle)
{
    Button* button = Button::create();
    button->loadTextures("normal.png", "pressed.png", "disabled.png");
    button->setScale9Enabled(true);
    button->setCapInsets(LKRect(2, 2, 4, 4));
    button->setTitleText("Copy");
    button->setPressedActionEnabled(true);
    // clone returns a Widget pointer; the cast checks that the copy is a Button before its state
    // is read.
    auto* copy = dynamic_cast<Button*>(button->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_EQ(copy->getTitleText(), "Copy");
    // The pressed renderer's insets match those given to setCapInsets, so that call reaches the
    // pressed state and the clone carries it over.
    EXPECT_TRUE(copy->getCapInsetPressedRenderer().equals(LKRect(2, 2, 4, 4)));
    // The copy's content size again comes from the 120 x 40 normal image.
    EXPECT_TRUE(copy->getContentSize().equals(LKSize(120, 40)));
}

TEST_F(ButtonTest, UnloadableImagesLeaveEmptyRenderers)
{
    Button* button = Button::create();
    button->ignoreContentAdaptWithSize(false);
    button->setSize(LKSize(40, 40));
    // Every state names a file that does not exist, then a frame name absent from the sprite-frame
    // cache; none of these loads may stop the test.
    button->loadTextures("missing.png", "missing.png", "missing.png");
    button->loadTextureNormal("missing", UI_TEX_TYPE_PLIST);
    // An empty renderer inside a 40 x 40 widget keeps scale 1 rather than a ratio against a zero
    // image size.
    expectScale(button->getNormalRenderer(), 1, 1);
    button->setScale9Enabled(true);
    // The test passes if rendering completes, first the scene without the button and then with it,
    // while its nine-slice renderers are empty.
    render(scene);
    scene->addChild(button);
    render(nullptr);
}

// A button whose image does not load keeps its empty size, and the log names the image once, however
// many of its states or its loads ask for it; a frame name missing from the cache is named too.
TEST_F(ButtonTest, UnloadableImagesAreLoggedOnceEach)
{
    // The log names each image only once, so it is cleared first; names reported earlier could
    // otherwise print nothing here.
    LKLoadFailureLog::reset();
    ::testing::internal::CaptureStdout();
    // Three buttons, each asking for the same missing file in three states and for the same
    // missing frame, still give exactly one line per name.
    for (int frame = 0; frame < 3; ++frame) {
        Button* button = Button::create();
        button->loadTextures("absent.png", "absent.png", "absent.png");
        EXPECT_TRUE(button->getContentSize().equals(LKSizeZero));
        button->setScale9Enabled(true);
        button->loadTextureNormal("absent frame", UI_TEX_TYPE_PLIST);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
        "Lark: LKTextureCache: cannot load the image 'absent.png': no such file\n"
        "Lark: Widget: cannot load the sprite frame 'absent frame': no frame of that name in the "
        "sprite-frame "
        "cache; load its sheet first\n");
}

} // namespace
