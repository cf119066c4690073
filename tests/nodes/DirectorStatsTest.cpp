/*
 * Checks the statistics the director can draw: three LKLabelAtlas labels for frames per second,
 * seconds per frame and draw count, all on the texture cached under "lk_fps_images". StatsLabels
 * reaches the director's protected label pointers, and litPixels counts bright pixels in a
 * rectangle of a rendered frame. The tests follow the labels through creation, a change of content
 * scale, and half-second updates while rendering over a scene.
 */
#include "SceneRenderer.h"

#include "nodes/LKLabelAtlas.h"
#include "render/LKTextureCache.h"
#include "scene/LKDirector.h"
#include "scene/LKLayer.h"
#include "scene/LKScene.h"

#include <gtest/gtest.h>

using namespace lark;
using lark::testing::Framebuffer;

namespace {

class DirectorStatsTest : public lark::testing::SceneRendererTest {
protected:
    void TearDown() override
    {
        // Stats and scale are put back before the renderer's own TearDown so later tests start
        // without them.
        director->setDisplayStats(false);
        director->setContentScaleFactor(1);
        SceneRendererTest::TearDown();
    }
};

// The labels the director keeps to itself.
struct StatsLabels : LKDirector {
    // Inside a class derived from LKDirector, &StatsLabels::m_pFPSLabel may name the protected
    // member, and applying that member pointer to any LKDirector reads the field without a cast.
    static LKLabelAtlas* fps(LKDirector* d) { return d->*(&StatsLabels::m_pFPSLabel); }
    static LKLabelAtlas* spf(LKDirector* d) { return d->*(&StatsLabels::m_pSPFLabel); }
    static LKLabelAtlas* draws(LKDirector* d) { return d->*(&StatsLabels::m_pDrawsLabel); }
};

// Counts pixels in the half-open rectangle x in [left, right), y in [bottom, top) whose red
// exceeds 128, so white glyphs count and the dark blue layer below does not.
int litPixels(const Framebuffer& frame, int left, int bottom, int right, int top)
{
    int lit = 0;
    for (int y = bottom; y < top; ++y)
        for (int x = left; x < right; ++x)
            lit += frame.at(x, y).r > 128;
    return lit;
}

TEST_F(DirectorStatsTest, ViewGivesThreeLabelsOnTheGlyphTexture)
{
    LKTexture2D* glyphs = LKTextureCache::sharedTextureCache()->textureForKey("lk_fps_images");
    ASSERT_NE(glyphs, nullptr);
    // Labels stack upward 17 points apart from the bottom left; each cell is 12 x 32, so "00.0" is
    // 48 wide and "0.000" 60.
    const struct {
        const char* name;
        LKLabelAtlas* label;
        const char* text;
        float y;
    } labels[] = {
        { "FPS", StatsLabels::fps(director), "00.0", 0 },
        { "SPF", StatsLabels::spf(director), "0.000", 17 },
        { "draws", StatsLabels::draws(director), "000", 34 },
    };
    for (const auto& l : labels) {
        SCOPED_TRACE(l.name);
        ASSERT_NE(l.label, nullptr);
        EXPECT_STREQ(l.label->getString(), l.text);
        EXPECT_EQ(l.label->getTexture(), glyphs);
        EXPECT_TRUE(l.label->getPosition().equals(LKPoint(0, l.y)));
        EXPECT_FLOAT_EQ(l.label->getScale(), 1);
        EXPECT_TRUE(l.label->getContentSize().equals(LKSize(12.0f * strlen(l.text), 32)));
    }
}

TEST_F(DirectorStatsTest, NewScaleRemakesLabelsAndTextureInPixelCells)
{
    LKLabelAtlas* before = StatsLabels::fps(director);
    director->setContentScaleFactor(2);
    LKLabelAtlas* after = StatsLabels::fps(director);
    ASSERT_NE(after, nullptr);
    // Changing the scale builds new label objects, yet they share the cached texture.
    EXPECT_NE(after, before);
    EXPECT_EQ(after->getTexture(), LKTextureCache::sharedTextureCache()->textureForKey("lk_fps_images"));
    // The glyphs ignore the content scale: still 12 x 32, 21 cells in a row of 256 pixels.
    EXPECT_TRUE(after->getContentSize().equals(LKSize(48, 32)));
    EXPECT_EQ(after->getItemsPerRow(), 21u);
}

TEST_F(DirectorStatsTest, LabelsShowTheFiguresEveryHalfSecondOverTheScene)
{
    LKScene* scene = LKScene::create();
    scene->addChild(LKLayerColor::create({ 0, 0, 64, 255 }));
    Framebuffer quiet = render(scene);
    // Before stats are switched on, the frame holds no bright pixel.
    EXPECT_EQ(litPixels(quiet, 0, 0, 64, 64), 0);

    director->setDisplayStats(true);
    // Frames of 0.1 s: the sixth passes half a second.
    Framebuffer frame = render(scene, 5, 100000);
    // No update has happened yet, so the label keeps its initial text.
    EXPECT_STREQ(StatsLabels::fps(director)->getString(), "00.0");
    frame = render(scene, 1, 100000);
    // One frame every 0.1 s gives 10.0 frames per second.
    EXPECT_STREQ(StatsLabels::fps(director)->getString(), "10.0");
    EXPECT_STREQ(StatsLabels::spf(director)->getString(), "0.000");
    // The layer is the one draw of the frame.
    EXPECT_STREQ(StatsLabels::draws(director)->getString(), "   1");
    // The global counter itself reads zero once the frame has finished.
    EXPECT_EQ(g_uNumberOfDraws, 0u);
    // White glyphs at the bottom left, nothing beyond the longest label.
    EXPECT_GT(litPixels(frame, 0, 0, 48, 64), 50);
    // The longest label, "0.000", is 5 cells of 12 = 60 wide, so columns 60 to 63 stay dark.
    EXPECT_EQ(litPixels(frame, 60, 0, 64, 64), 0);
}

} // namespace
