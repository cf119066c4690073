/*
 * Checks the font menu item: its class-wide font size and name, the label it builds from them, how
 * changing an item's own font replaces that label, and how a disabled item is drawn. The
 * class-wide size and name are static state shared by every test. TearDown resets them to 32 and
 * "Marker Felt", the values the first test expects at the start.
 */
#include "SceneRenderer.h"

#include "nodes/LKLabelTTF.h"
#include "nodes/LKMenu.h"
#include "nodes/LKMenuItem.h"
#include "scene/LKScene.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace lark;
using lark::testing::Framebuffer;
using lark::testing::RGBA;

namespace {

class MenuItemFontTest : public lark::testing::SceneRendererTest {
protected:
    void TearDown() override
    {
        LKMenuItemFont::setFontSize(32);
        LKMenuItemFont::setFontName("Marker Felt");
        SceneRendererTest::TearDown();
    }
};

// The brightest channel of any pixel in the frame.
int brightest(const Framebuffer& frame)
{
    // The largest r, g or b over every pixel gives one brightness figure for the text, whatever
    // its shape.
    int best = 0;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const RGBA p = frame.at(x, y);
            best = std::max({ best, p.r, p.g, p.b });
        }
    }
    return best;
}

TEST_F(MenuItemFontTest, NewItemsTakeTheClassWideFont)
{
    EXPECT_EQ(LKMenuItemFont::fontSize(), 32u);
    EXPECT_STREQ(LKMenuItemFont::fontName(), "Marker Felt");
    LKMenuItemFont* before = LKMenuItemFont::create("Play");
    ASSERT_NE(before, nullptr);
    auto* label = dynamic_cast<LKLabelTTF*>(before->getLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_FLOAT_EQ(label->getFontSize(), 32);
    EXPECT_STREQ(label->getString(), "Play");
    EXPECT_TRUE(before->getContentSize().equals(label->getContentSize()));

    LKMenuItemFont::setFontSize(20);
    LKMenuItemFont::setFontName("Arial");
    // A null name is ignored, so Arial stays in effect for the next item.
    LKMenuItemFont::setFontName(nullptr);
    LKMenuItemFont* after = LKMenuItemFont::create("Play");
    EXPECT_EQ(after->fontSizeObj(), 20u);
    EXPECT_STREQ(after->fontNameObj(), "Arial");
    EXPECT_FLOAT_EQ(static_cast<LKLabelTTF*>(after->getLabel())->getFontSize(), 20);
    // Items made before keep their font.
    EXPECT_EQ(before->fontSizeObj(), 32u);
    EXPECT_FLOAT_EQ(label->getFontSize(), 32);
    // The 20-point item is shorter than the 32-point one made earlier.
    EXPECT_LT(after->getContentSize().height, before->getContentSize().height);
}

TEST_F(MenuItemFontTest, ChangingTheItemsFontMakesANewLabelWithTheSameText)
{
    LKMenuItemFont* item = LKMenuItemFont::create("Start");
    item->setString("Go");
    LKNode* old = item->getLabel();
    // Changing the size replaces the label node. The old node is detached, and the new one carries
    // the current text "Go", not "Start".
    item->setFontSizeObj(12);
    ASSERT_NE(item->getLabel(), old);
    EXPECT_EQ(old->getParent(), nullptr);
    auto* label = static_cast<LKLabelTTF*>(item->getLabel());
    EXPECT_STREQ(label->getString(), "Go");
    EXPECT_FLOAT_EQ(label->getFontSize(), 12);
    EXPECT_TRUE(item->getContentSize().equals(label->getContentSize()));
    item->setFontNameObj("Courier");
    EXPECT_STREQ(item->fontNameObj(), "Courier");
    EXPECT_STREQ(static_cast<LKLabelTTF*>(item->getLabel())->getString(), "Go");
    // A null name leaves the item's name as it was, as with the class-wide setter.
    item->setFontNameObj(nullptr);
    EXPECT_STREQ(item->fontNameObj(), "Courier");
}

TEST_F(MenuItemFontTest, DisabledItemDrawsInTheDisabledColour)
{
    LKMenuItemFont::setFontSize(24);
    LKScene* scene = LKScene::create();
    LKMenuItemFont* item = LKMenuItemFont::create("HI");
    static_cast<LKLabelTTF*>(item->getLabel())->setColor(lkWHITE);
    scene->addChild(LKMenu::create(item, nullptr));
    Framebuffer enabled = render(scene);
    // At least 250 shows the white label drawn at full brightness.
    EXPECT_GE(brightest(enabled), 250);

    item->setEnabled(false);
    Framebuffer disabled = render(scene);
    const int grey = brightest(disabled);
    // When disabled, the brightest channel falls between 120 and 128, a mid grey, instead of the
    // label's white.
    EXPECT_GE(grey, 120);
    EXPECT_LE(grey, 128);

    item->setEnabled(true);
    // Enabling the item again restores full brightness.
    EXPECT_GE(brightest(render(scene)), 250);
}

} // namespace
