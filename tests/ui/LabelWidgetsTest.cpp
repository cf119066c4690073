// The three text widgets: the system-font label, the character-map label and the bitmap-font label.

#include "LeafWidgetFixture.h"

#include "../nodes/BMFontFixture.h"

#include "nodes/LKLabelTTF.h"
#include "render/LKTextureAtlas.h"
#include "ui/Label.h"
#include "ui/LabelAtlas.h"
#include "ui/LabelBMFont.h"

using namespace lark;
using namespace lark::ui;
using namespace lark::testing;

namespace {

using LabelTest = LeafWidgetTest;

TEST_F(LabelTest, FontSettersStoreWhatTheyAreGiven)
{
    Label* label = Label::create();
    // A new label starts with this font name and size 10.
    EXPECT_EQ(label->getFontName(), "Thonburi");
    EXPECT_EQ(label->getFontSize(), 10);
    EXPECT_FALSE(label->isTouchEnabled());
    label->setFontSize(16);
    label->setFontName("Helvetica");
    EXPECT_EQ(label->getFontSize(), 16);
    EXPECT_EQ(label->getFontName(), "Helvetica");
    // The size set on the widget must reach the system-font renderer.
    EXPECT_FLOAT_EQ(static_cast<LKLabelTTF*>(label->getVirtualRenderer())->getFontSize(), 16);
    // Bytes, not characters.
    label->setText("\xE4\xBD\xA0\xE5\xA5\xBD");
    // The six bytes give a length of 6, whatever characters they form.
    EXPECT_EQ(label->getStringLength(), 6);
    EXPECT_STREQ(label->getStringValue(), "\xE4\xBD\xA0\xE5\xA5\xBD");
    EXPECT_EQ(label->getDescription(), "Label");
}

TEST_F(LabelTest, IgnoringItsSizeTheTextAreaIsReset)
{
    Label* label = Label::create();
    label->setText("Hello");
    const LKSize measured = label->getVirtualRenderer()->getContentSize();
    EXPECT_GT(measured.width, 0);
    // While the label ignores its size, the widget takes the size the renderer measures for the
    // text.
    EXPECT_TRUE(label->getSize().equals(measured));
    label->setTextAreaSize(LKSize(100, 40));
    // A text area set in this mode reads back as zero.
    EXPECT_TRUE(label->getTextAreaSize().equals(LKSizeZero));

    label->ignoreContentAdaptWithSize(false);
    label->setSize(LKSize(200, 50));
    // Once it stops ignoring its size, setSize also becomes the text area.
    EXPECT_TRUE(label->getTextAreaSize().equals(LKSize(200, 50)));
    // Laid out in the widget's size, then scaled by what the text measures.
    const LKSize laidOut = label->getVirtualRenderer()->getContentSize();
    // For example, text laid out 180 wide in the 200 wide area would get a scale of 200 / 180
    // across.
    EXPECT_FLOAT_EQ(label->getVirtualRenderer()->getScaleX(), 200 / laidOut.width);
    EXPECT_FLOAT_EQ(label->getVirtualRenderer()->getScaleY(), 50 / laidOut.height);
}

TEST_F(LabelTest, TouchZoomAddsAHalf)
{
    Label* label = Label::create();
    label->setText("Tap");
    label->setFocused(true);
    // Focus alone changes nothing until touch zoom is switched on.
    EXPECT_FLOAT_EQ(label->getVirtualRenderer()->getScaleX(), 1);
    label->setFocused(false);
    label->setTouchScaleChangeEnabled(true);
    label->setFocused(true);
    // With zoom on, focus adds 0.5 to the scale on both axes, and losing focus puts it back to 1.
    EXPECT_FLOAT_EQ(label->getVirtualRenderer()->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(label->getVirtualRenderer()->getScaleY(), 1.5f);
    label->setFocused(false);
    EXPECT_FLOAT_EQ(label->getVirtualRenderer()->getScaleX(), 1);

    // The clone must keep both the text and the zoom setting.
    auto* copy = dynamic_cast<Label*>(label->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getStringValue(), "Tap");
    EXPECT_TRUE(copy->isTouchScaleChangeEnabled());
}

TEST_F(LabelTest, AtlasLabelDrawsCellsOnceItsMapIsSet)
{
    // Ten cells of 20 x 30, the digits from "0".
    image("digits.png", 200, 30, { 0, 255, 0, 255 });
    LabelAtlas* label = LabelAtlas::create();
    EXPECT_STREQ(label->getStringValue(), "");
    label->setPosition(LKPoint(32, 32));
    scene->addChild(label);
    // Without a character map the label draws nothing, so the probe sees the black background.
    EXPECT_TRUE(rgbaNear(render(nullptr).at(32, 32), { 0, 0, 0, 255 }, 1));

    label->setProperty("123", "digits.png", 20, 30, "0");
    // Three characters of 20 x 30 cells give 60 x 30, and one character later gives 20 x 30.
    EXPECT_TRUE(label->getSize().equals(LKSize(60, 30)));
    EXPECT_STREQ(label->getStringValue(), "123");
    EXPECT_TRUE(rgbaNear(render(nullptr).at(32, 32), { 0, 255, 0, 255 }, 1));
    label->setStringValue("4");
    EXPECT_TRUE(label->getSize().equals(LKSize(20, 30)));

    // The widget's opacity is the renderer's own, whatever comes from above.
    label->setOpacity(128);
    // The displayed value must stay 128 instead of combining with the 128 pushed in here.
    label->getVirtualRenderer()->updateDisplayedOpacity(128);
    EXPECT_EQ(label->getVirtualRenderer()->getDisplayedOpacity(), 128);
    EXPECT_EQ(label->getVirtualRenderer()->getOpacity(), 128);
}

TEST_F(LabelTest, AtlasLabelStartCharacters)
{
    // The map is 200 wide with cells of 20, so cell n starts at u = n * 20 / 200 = n / 10.
    image("digits.png", 200, 30);
    // The text's first character is cell (character - start); the left edge of its texture part tells.
    struct Case {
        const char* text;
        const char* start;
        float left;
    };
    // For example "3" from "0" is cell 3 at u = 0.3, and "C" from "A" is cell 2 at u = 0.2.
    for (const Case& c : { Case { "3", "0", 0.3f }, Case { "\x02", "", 0.2f }, Case { "C", "A", 0.2f } }) {
        LabelAtlas* label = LabelAtlas::create();
        label->setProperty(c.text, "digits.png", 20, 30, c.start);
        auto* atlas = static_cast<UILKLabelAtlas*>(label->getVirtualRenderer());
        ASSERT_NE(atlas->getTextureAtlas(), nullptr) << c.start;
        // The top-left texture coordinate of the first quad is the left edge of the first
        // character's cell.
        EXPECT_NEAR(atlas->getTextureAtlas()->getQuads()[0].tl.texCoords.u, c.left, 0.01f) << c.start;
    }
    // A missing map leaves the empty renderer.
    LabelAtlas* missing = LabelAtlas::create();
    missing->setProperty("12", "missing.png", 20, 30, "0");
    scene->addChild(missing);
    // No pixel is checked here; the frame only has to render with this label in the scene.
    render(nullptr);
}

// The fixture provides the test fonts and kLineHeight.
class LabelBMFontWidgetTest : public BMFontTest { };

TEST_F(LabelBMFontWidgetTest, TextWaitsForItsFontAndEachFontGetsOneRenderer)
{
    LabelBMFont* label = LabelBMFont::create();
    label->setText("abc");
    label->setText(nullptr);
    // Text given before any font is kept, and a null text leaves the stored text unchanged.
    EXPECT_STREQ(label->getStringValue(), "abc");
    // Without a font there is no renderer to measure, so the size stays zero.
    EXPECT_TRUE(label->getSize().equals(LKSizeZero));
    label->setFntFile("fonts/test.fnt");
    label->setFntFile("");
    label->setFntFile("fonts/plain.fnt");
    // The qualified call counts LKNode's own children: after three font changes only one renderer
    // remains.
    EXPECT_EQ(label->LKNode::getChildrenCount(), 1u);
    // The stored "abc" is laid out once a readable font arrives, measuring 30 wide and one line
    // high in plain.fnt.
    EXPECT_TRUE(label->getSize().equals(LKSize(30, kLineHeight)));
    EXPECT_STREQ(static_cast<LKLabelBMFont*>(label->getVirtualRenderer())->getString(), "abc");
    EXPECT_EQ(label->getDescription(), "LabelBMFont");

    // An unreadable font leaves an empty label.
    label->setFntFile("fonts/missing.fnt");
    label->setText("ab");
    // Even with the font unreadable, the text is still stored and a clone carries it.
    EXPECT_STREQ(label->getStringValue(), "ab");
    auto* copy = dynamic_cast<LabelBMFont*>(label->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getStringValue(), "ab");
}

} // namespace
