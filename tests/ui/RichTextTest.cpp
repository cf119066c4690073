// The rich text: one-line layout, wrapping into lines, splitting text runs between characters, lazy
// formatting and the element classes.

#include "LeafWidgetFixture.h"

#include "base/LKArray.h"
#include "nodes/LKLabelTTF.h"
#include "render/LKSprite.h"
#include "ui/RichText.h"
#include "ui/UTF8Cut.h"

#include <cstring>

using namespace lark;
using namespace lark::ui;
using namespace lark::testing;

namespace {

// Text colour for runs; checks read the green channel to tell whether a renderer took it (0) or
// kept its own (255).
const lkColor3B kRunRed = { 255, 0, 0 };

// In these tests a renderer's tag is ten times its line plus its place in the line: 0, 1, 2 on the
// first line, 10 for the first on the second.
class RichTextTest : public LeafWidgetTest {
protected:
    // A custom element showing a plain node of the size.
    static RichElementCustomNode* box(float width, float height)
    {
        LKNode* node = LKNode::create();
        node->setContentSize(LKSize(width, height));
        // Every element gets tag 0; the tags read back come from formatting.
        return RichElementCustomNode::create(0, lkWHITE, 255, node);
    }
    static RichElementText* text(const char* value, unsigned char opacity = 255)
    {
        // Same font and size as `measure`, so measured widths predict where runs split.
        return RichElementText::create(0, kRunRed, opacity, value, "Helvetica", 12);
    }
    static float measure(const char* value) { return LKLabelTTF::create(value, "Helvetica", 12)->getContentSize().width; }

    // The formatted renderers, by tag.
    static LKNode* rendered(RichText* rich, int tag)
    {
        return rich->getElementRenderersContainer()->getChildByTag(tag);
    }
    static std::string renderedText(RichText* rich, int tag)
    {
        auto* label = dynamic_cast<LKLabelTTF*>(rendered(rich, tag));
        return label ? label->getString() : "<none>";
    }
    static unsigned int renderedCount(RichText* rich)
    {
        return rich->getElementRenderersContainer()->getChildrenCount();
    }
};

TEST_F(RichTextTest, IgnoringItsSizeEverythingSitsOnOneLine)
{
    RichText* rich = RichText::create();
    rich->pushBackElement(box(50, 10));
    rich->pushBackElement(box(30, 24));
    rich->pushBackElement(box(20, 16));
    // Nothing is rendered until formatText runs.
    EXPECT_EQ(renderedCount(rich), 0u);
    rich->formatText();
    // Ignoring its size the text spans 50 + 30 + 20 = 100 points and is as tall as its tallest
    // element, 24.
    EXPECT_TRUE(rich->getContentSize().equals(LKSize(100, 24)));
    EXPECT_TRUE(rich->getSize().equals(LKSize(100, 24)));
    const float xs[] = { 0, 50, 80 };
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(rendered(rich, i), nullptr);
        // Elements sit left to right at their running widths 0, 50, 80, at y 0.
        EXPECT_TRUE(rendered(rich, i)->getPosition().equals(LKPoint(xs[i], 0))) << i;
        EXPECT_TRUE(rendered(rich, i)->getAnchorPoint().equals(LKPointZero));
    }
    EXPECT_EQ(rich->getDescription(), "RichText");
}

TEST_F(RichTextTest, LinesStackFromTheTopWithTheVerticalSpace)
{
    RichText* rich = RichText::create();
    // With content adaptation off, the set size bounds the lines.
    rich->ignoreContentAdaptWithSize(false);
    rich->setSize(LKSize(100, 200));
    rich->setVerticalSpace(2);
    rich->pushBackElement(box(60, 20));
    rich->pushBackElement(box(60, 20));
    rich->formatText();
    // The first line is 20 tall under a top of 200, so 200 - 20 - 2 = 178; the second follows at
    // 178 - 20 - 2 = 156.
    EXPECT_TRUE(rendered(rich, 0)->getPosition().equals(LKPoint(0, 178)));
    EXPECT_TRUE(rendered(rich, 10)->getPosition().equals(LKPoint(0, 156)));
    EXPECT_TRUE(rich->getContentSize().equals(LKSize(100, 200)));

    // A node wider than a line sits alone and overflows; the first line stays empty.
    RichText* wide = RichText::create();
    wide->ignoreContentAdaptWithSize(false);
    wide->setSize(LKSize(50, 100));
    wide->pushBackElement(box(80, 10));
    wide->pushBackElement(box(10, 10));
    wide->formatText();
    EXPECT_TRUE(rendered(wide, 10)->getPosition().equals(LKPoint(0, 90)));
    EXPECT_TRUE(rendered(wide, 20)->getPosition().equals(LKPoint(0, 80)));
}

TEST_F(RichTextTest, TextRunsSplitByTheShareThatFits)
{
    // The ten-character run's own width, used as the line width.
    const float whole = measure("aaaaaaaaaa");
    ASSERT_GT(whole, 0);
    RichText* rich = RichText::create();
    rich->ignoreContentAdaptWithSize(false);
    rich->setSize(LKSize(whole, 100));
    // 0.45 of the run's width remains: 4 of its 10 characters stay.
    rich->pushBackElement(box(whole * 0.55f, 10));
    rich->pushBackElement(text("aaaaaaaaaa", 128));
    rich->formatText();
    // Four characters stay on the first line as tag 1; the other six start the next line as tag
    // 10.
    EXPECT_EQ(renderedText(rich, 1), "aaaa");
    EXPECT_EQ(renderedText(rich, 10), "aaaaaa");
    EXPECT_EQ(rendered(rich, 1)->getColor().g, 0);
    // The first piece keeps the run's colour and opacity.
    EXPECT_EQ(rendered(rich, 1)->getOpacity(), 128);
}

TEST_F(RichTextTest, MultiByteRunsSplitBetweenCharactersOnly)
{
    const char* run = "\xE4\xBD\xA0\xE5\xA5\xBD\xC3\xA9\xF0\x9F\x98\x80\xE4\xBD\xA0\xE5\xA5\xBD";
    RichText* rich = RichText::create();
    rich->ignoreContentAdaptWithSize(false);
    // A third of the run's width forces the run into several pieces.
    rich->setSize(LKSize(measure(run) / 3, 100));
    rich->pushBackElement(text(run));
    rich->formatText();
    std::string joined;
    LKArray* children = rich->getElementRenderersContainer()->getChildren();
    ASSERT_GT(children->count(), 1u);
    for (unsigned int i = 0; i < children->count(); ++i) {
        const std::string piece = static_cast<LKLabelTTF*>(children->objectAtIndex(i))->getString();
        // Each piece is checked with utf8PrefixBytes against its own length, and joined the pieces
        // must give back the run byte for byte.
        EXPECT_EQ(utf8PrefixBytes(piece.data(), piece.size(), 100), piece.size()) << i;
        joined += piece;
    }
    EXPECT_EQ(joined, run);
}

TEST_F(RichTextTest, RunsThatCannotFitOneCharacterTakeOnePerLine)
{
    RichText* rich = RichText::create();
    rich->ignoreContentAdaptWithSize(false);
    rich->setSize(LKSize(0, 100));
    rich->pushBackElement(text("abc"));
    rich->pushBackElement(RichElementText::create(0, kRunRed, 255, "\xE4", "Helvetica", 12));
    // A bare element and an unloadable image show nothing.
    auto* bare = new RichElement();
    bare->autorelease();
    rich->pushBackElement(bare);
    rich->pushBackElement(RichElementImage::create(0, kRunRed, 255, "missing.png"));
    rich->formatText();
    EXPECT_EQ(renderedText(rich, 10), "a");
    EXPECT_EQ(renderedText(rich, 20), "b");
    EXPECT_EQ(renderedText(rich, 30), "c");
    // Three letters plus one more renderer; the bare element and the missing image add none.
    EXPECT_EQ(renderedCount(rich), 4u);
}

TEST_F(RichTextTest, FormattingWaitsForAVisitAndAnElementChange)
{
    // Registers an 8 x 8 image for the element below to load.
    image("dot.png", 8, 8);
    RichText* rich = RichText::create();
    rich->ignoreContentAdaptWithSize(false);
    rich->setSize(LKSize(100, 100));
    rich->pushBackElement(RichElementImage::create(0, kRunRed, 255, "dot.png"));
    scene->addChild(rich);
    // Adding to the scene leaves formatting pending until the render's visit.
    EXPECT_TRUE(rich->isFormatDirty());
    render(nullptr);
    EXPECT_FALSE(rich->isFormatDirty());
    ASSERT_NE(dynamic_cast<LKSprite*>(rendered(rich, 0)), nullptr);
    // Images keep their own colour when wrapping.
    EXPECT_EQ(rendered(rich, 0)->getColor().g, 255);
    // One line of the 8-point image under a 100-point top: 100 - 8 = 92.
    EXPECT_FLOAT_EQ(rendered(rich, 0)->getPosition().y, 92);

    rich->setVerticalSpace(10);
    render(nullptr);
    // Changing only the vertical space does not reformat, so the image stays at 92.
    EXPECT_FLOAT_EQ(rendered(rich, 0)->getPosition().y, 92);
    rich->insertElement(box(4, 4), 0);
    rich->insertElement(box(4, 4), 5);
    render(nullptr);
    // Inserting marks the text for formatting, and the space of 10 now applies: 100 - 8 - 10 = 82
    // for the image, tag 1 after the box.
    EXPECT_FLOAT_EQ(rendered(rich, 1)->getPosition().y, 82);
    rich->removeElement(0);
    rich->removeElement(7);
    rich->removeElement(box(1, 1));
    EXPECT_EQ(rich->getElementCount(), 1u);

    // Not formatted while disabled.
    rich->setEnabled(false);
    // Elements pushed while disabled stay unformatted after a render.
    rich->pushBackElement(box(4, 4));
    render(nullptr);
    EXPECT_TRUE(rich->isFormatDirty());
}

TEST_F(RichTextTest, AnchorAndElements)
{
    RichText* rich = RichText::create();
    rich->setAnchorPoint(LKPoint(1, 0));
    // The anchor is passed on to the renderer container.
    EXPECT_TRUE(rich->getElementRenderersContainer()->getAnchorPoint().equals(LKPoint(1, 0)));

    RichElementText* element = RichElementText::create(7, kRunRed, 9, nullptr, nullptr, 3);
    EXPECT_EQ(element->getType(), RICH_TEXT);
    EXPECT_EQ(element->getTag(), 7);
    EXPECT_EQ(element->getOpacity(), 9);
    // Null text and font give an empty string.
    EXPECT_EQ(element->getText(), "");
    RichElement bare;
    // A bare element reports type -1 and still initialises.
    EXPECT_EQ(bare.getType(), -1);
    EXPECT_TRUE(bare.init(1, kRunRed, 255));

    LKNode* node = LKNode::create();
    node->retain();
    auto* custom = new RichElementCustomNode();
    EXPECT_TRUE(custom->init(0, kRunRed, 255, node));
    EXPECT_EQ(custom->getType(), RICH_CUSTOM);
    // create's reference, the retain above and the one taken by init make three; releasing the
    // element drops one.
    EXPECT_EQ(node->retainCount(), 3u);
    custom->release();
    EXPECT_EQ(node->retainCount(), 2u);
    node->release();
}

} // namespace
