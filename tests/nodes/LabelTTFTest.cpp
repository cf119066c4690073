/*
 * Checks the TTF label node with the scene renderer fixture. It covers how each creation form sets
 * text, size, box, alignments and colour, and when a setter produces a new texture. It also covers
 * how the definition handed to the text renderer is scaled to pixels, and what alignment, shadow
 * and stroke look like in rendered frames. The helpers scan a framebuffer for pixels that match a
 * predicate and report their bounding box, so pixel tests can compare positions without knowing
 * exact glyph shapes. Texture identity is the re-render signal: a setter that changes the picture
 * leaves a different texture pointer.
 */
#include "SceneRenderer.h"

#include "nodes/LKLabelTTF.h"
#include "render/LKTexture2D.h"
#include "scene/LKLayer.h"
#include "scene/LKScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

using namespace lark;
using lark::testing::Framebuffer;
using lark::testing::RGBA;

namespace {

// Adds one cleanup step to the shared scene renderer fixture: the director's content scale is put
// back to 1 after each test, because the scaling test raises it to 2 and the setting would
// otherwise carry into later tests.
class LabelTTFTest : public lark::testing::SceneRendererTest {
protected:
    void TearDown() override
    {
        director->setContentScaleFactor(1);
        SceneRendererTest::TearDown();
    }
};

// Exposes the definition the label renders with.
struct InspectedLabel : LKLabelTTF {
    using LKLabelTTF::prepareFontDefinition;
};

// The box around the pixels that pass the test, and how many there are.
struct Ink {
    // Minima start at 1 << 30 and maxima at -1, so the first matching pixel sets all four bounds.
    // With count 0 the box stays inverted and centreX is meaningless, which is why callers check
    // count first.
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1, count = 0;
    // Midpoint of the outermost matching columns: minX 20 and maxX 43 give 31.5.
    float centreX() const { return (minX + maxX) / 2.0f; }
};

// Visits every pixel row by row and widens the box around each one the predicate accepts, so one
// call costs width times height predicate calls.
Ink findInk(const Framebuffer& frame, const std::function<bool(const RGBA&)>& wanted)
{
    Ink ink;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            if (!wanted(frame.at(x, y)))
                continue;
            ink.minX = std::min(ink.minX, x);
            ink.maxX = std::max(ink.maxX, x);
            ink.minY = std::min(ink.minY, y);
            ink.maxY = std::max(ink.maxY, y);
            ++ink.count;
        }
    }
    return ink;
}

// A pixel counts as drawn when any one channel is above 100, so faint antialiased edges below that
// are left out.
bool lit(const RGBA& p)
{
    return p.r > 100 || p.g > 100 || p.b > 100;
}

// The renderer's picture holds the whole box and rounds up to even sides with at least a pixel to spare.
::testing::AssertionResult fillsBox(const LKSize& size, const LKSize& box)
{
    // Each side must be strictly larger than the box and at most 2 larger. A 40 x 20 box passes
    // with 41 x 21 or 42 x 22, and fails with exactly 40 x 20 or with 43 x 20.
    if (size.width > box.width && size.width <= box.width + 2 && size.height > box.height
        && size.height <= box.height + 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << size.width << " x " << size.height << " does not fill " << box.width << " x " << box.height;
}

bool sameColor(const lkColor3B& a, const lkColor3B& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

TEST_F(LabelTTFTest, CreationFormsSetTheSystemFontAndTheirDefaults)
{
    // Each row pairs a factory with the values it must leave. The requested font name is replaced
    // by the system font in every row. The three-argument create centres the text, while the
    // three-argument initialiser aligns left.
    const LKSize box(40, 20);
    const struct {
        const char* name;
        std::function<LKLabelTTF*()> make;
        const char* text;
        float fontSize;
        LKSize dimensions;
        LKTextAlignment horizontal;
        LKVerticalTextAlignment vertical;
    } cases[] = {
        { "no arguments", [] { return LKLabelTTF::create(); }, "", 12, LKSizeZero, kLKTextAlignmentLeft,
            kLKVerticalTextAlignmentTop },
        { "text, font and size", [] { return LKLabelTTF::create("Hi", "Arial", 20); }, "Hi", 20, LKSizeZero,
            kLKTextAlignmentCenter, kLKVerticalTextAlignmentTop },
        { "with box and alignment",
            [&] { return LKLabelTTF::create("Hi", "Arial", 14, box, kLKTextAlignmentRight); }, "Hi", 14, box,
            kLKTextAlignmentRight, kLKVerticalTextAlignmentTop },
        { "with both alignments",
            [&] {
                return LKLabelTTF::create(
                    "Hi", "Arial", 14, box, kLKTextAlignmentLeft, kLKVerticalTextAlignmentBottom);
            },
            "Hi", 14, box, kLKTextAlignmentLeft, kLKVerticalTextAlignmentBottom },
        { "three-argument initialiser aligns left",
            [] {
                // Built by hand to reach initWithString directly. autorelease hands the label to
                // the release pool, so the loop never frees it.
                LKLabelTTF* label = new LKLabelTTF();
                label->initWithString("Hi", "Arial", 20);
                label->autorelease();
                return label;
            },
            "Hi", 20, LKSizeZero, kLKTextAlignmentLeft, kLKVerticalTextAlignmentTop },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LKLabelTTF* label = c.make();
        ASSERT_NE(label, nullptr);
        EXPECT_STREQ(label->getString(), c.text);
        EXPECT_STREQ(label->getFontName(), "STHeiti-Medium");
        EXPECT_FLOAT_EQ(label->getFontSize(), c.fontSize);
        EXPECT_TRUE(label->getDimensions().equals(c.dimensions));
        EXPECT_EQ(label->getHorizontalAlignment(), c.horizontal);
        EXPECT_EQ(label->getVerticalAlignment(), c.vertical);
        // Every creation form starts with the same node colour, whatever text or box it was given.
        EXPECT_TRUE(sameColor(label->getColor(), lkc3(249, 243, 215)));
        // An empty string gives no picture, so the content size stays zero; any text gives both
        // sides above zero.
        if (c.text[0] == 0) {
            EXPECT_TRUE(label->getContentSize().equals(LKSizeZero));
        } else {
            EXPECT_GT(label->getContentSize().width, 0);
            EXPECT_GT(label->getContentSize().height, 0);
        }
        // Only a fixed box pins the size. With LKSizeZero the picture follows the text, so
        // fillsBox is not checked.
        if (c.dimensions.width > 0) {
            EXPECT_TRUE(fillsBox(label->getContentSize(), c.dimensions));
        }
    }
}

TEST_F(LabelTTFTest, DrawsWhiteGlyphsTintedByTheNodeColour)
{
    LKScene* scene = LKScene::create();
    LKLabelTTF* label = LKLabelTTF::create("HI", "Arial", 24);
    ASSERT_NE(label, nullptr);
    label->setPosition(LKPoint(32, 32));
    scene->addChild(label);
    Framebuffer frame = render(scene);

    Ink ink = findInk(frame, lit);
    // More than 20 lit pixels rules out a stray dot being taken for text.
    ASSERT_GT(ink.count, 20);
    // Centred on its position, within the label's box.
    const LKSize size = label->getContentSize();
    // Ink may reach one pixel past half the content width on each side, to allow for rounding at
    // the edges.
    EXPECT_GE(ink.minX, 32 - size.width / 2 - 1);
    EXPECT_LE(ink.maxX, 32 + size.width / 2 + 1);
    // The stems of H and I are fully covered: there the colour is the node colour itself.
    Ink solid = findInk(frame, [](const RGBA& p) {
        // A pixel counts as solid when every channel is within 2 of the node colour at full alpha.
        return lark::testing::rgbaNear(p, { 249, 243, 215, 255 }, 2) == ::testing::AssertionSuccess();
    });
    EXPECT_GT(solid.count, 10);
}

TEST_F(LabelTTFTest, FontNameIsTheSystemFontUnlessADefinitionNamesAnother)
{
    LKLabelTTF* label = LKLabelTTF::create("Hi", "Arial", 20);
    LKTexture2D* before = label->getTexture();
    // This label was created from a font name, not from a definition, so setFontName is ignored.
    // The name stays the system font, and the unchanged texture pointer shows nothing was
    // rendered.
    label->setFontName("Arial");
    EXPECT_STREQ(label->getFontName(), "STHeiti-Medium");
    EXPECT_EQ(label->getTexture(), before);

    lkFontDefinition definition;
    definition.m_fontName = "Arial";
    definition.m_fontSize = 18;
    LKLabelTTF* fromDefinition = new LKLabelTTF();
    // Only a name that came in through a definition is kept as given.
    ASSERT_TRUE(fromDefinition->initWithStringAndTextDefinition("Hi", definition));
    fromDefinition->autorelease();
    EXPECT_STREQ(fromDefinition->getFontName(), "Arial");
    // The same name keeps it; another name turns it into the system font without rendering.
    fromDefinition->setFontName("Arial");
    EXPECT_STREQ(fromDefinition->getFontName(), "Arial");
    // The texture is captured after the same-name call, so the next check measures only the switch
    // to another name.
    before = fromDefinition->getTexture();
    fromDefinition->setFontName("Helvetica");
    EXPECT_STREQ(fromDefinition->getFontName(), "STHeiti-Medium");
    EXPECT_EQ(fromDefinition->getTexture(), before);
}

TEST_F(LabelTTFTest, SettersRenderOnlyWhenThePictureChanges)
{
    using Step = std::function<void(LKLabelTTF*)>;
    // Prepare steps run before the texture is captured, so each case measures only its act step.
    const Step nothing = [](LKLabelTTF*) {};
    // With the update flag false, the effect is stored but the texture is left as it is. The "same
    // shadow" case, which follows this step, renders nothing, which shows the comparison is
    // against the stored effect, not against the picture.
    const Step withShadow = [](LKLabelTTF* l) { l->enableShadow(LKSize(2, -2), 0.5f, 1, false); };
    const Step withStroke = [](LKLabelTTF* l) { l->enableStroke(lkc3(255, 0, 0), 2, false); };
    const struct {
        const char* name;
        Step prepare;
        Step act;
        bool renders;
    } cases[] = {
        { "same text", nothing, [](LKLabelTTF* l) { l->setString("Hi"); }, false },
        { "other text", nothing, [](LKLabelTTF* l) { l->setString("Ho"); }, true },
        { "null text empties", nothing, [](LKLabelTTF* l) { l->setString(nullptr); }, true },
        { "same size", nothing, [](LKLabelTTF* l) { l->setFontSize(20); }, false },
        { "other size", nothing, [](LKLabelTTF* l) { l->setFontSize(21); }, true },
        { "same box", nothing, [](LKLabelTTF* l) { l->setDimensions(LKSizeZero); }, false },
        { "other box", nothing, [](LKLabelTTF* l) { l->setDimensions(LKSize(50, 30)); }, true },
        { "same alignment", nothing, [](LKLabelTTF* l) { l->setHorizontalAlignment(kLKTextAlignmentCenter); },
            false },
        { "other alignment", nothing, [](LKLabelTTF* l) { l->setHorizontalAlignment(kLKTextAlignmentRight); },
            true },
        { "same vertical alignment", nothing,
            [](LKLabelTTF* l) { l->setVerticalAlignment(kLKVerticalTextAlignmentTop); }, false },
        { "other vertical alignment", nothing,
            [](LKLabelTTF* l) { l->setVerticalAlignment(kLKVerticalTextAlignmentBottom); }, true },
        { "font name", nothing, [](LKLabelTTF* l) { l->setFontName("Courier"); }, false },
        { "new shadow", nothing, [](LKLabelTTF* l) { l->enableShadow(LKSize(2, -2), 0.5f, 1, true); }, true },
        { "new shadow without update", nothing,
            [](LKLabelTTF* l) { l->enableShadow(LKSize(2, -2), 0.5f, 1, false); }, false },
        { "same shadow", withShadow, [](LKLabelTTF* l) { l->enableShadow(LKSize(2, -2), 0.5f, 1, true); },
            false },
        { "shadow moved", withShadow, [](LKLabelTTF* l) { l->enableShadow(LKSize(3, -2), 0.5f, 1, true); },
            true },
        { "shadow blurred", withShadow, [](LKLabelTTF* l) { l->enableShadow(LKSize(2, -2), 0.5f, 2, true); },
            true },
        { "shadow off", withShadow, [](LKLabelTTF* l) { l->disableShadow(true); }, true },
        { "shadow off without update", withShadow, [](LKLabelTTF* l) { l->disableShadow(false); }, false },
        { "no shadow to turn off", nothing, [](LKLabelTTF* l) { l->disableShadow(true); }, false },
        { "new stroke", nothing, [](LKLabelTTF* l) { l->enableStroke(lkc3(255, 0, 0), 2, true); }, true },
        { "same stroke", withStroke, [](LKLabelTTF* l) { l->enableStroke(lkc3(255, 0, 0), 2, true); },
            false },
        { "stroke recoloured", withStroke, [](LKLabelTTF* l) { l->enableStroke(lkc3(0, 0, 255), 2, true); },
            true },
        { "stroke off", withStroke, [](LKLabelTTF* l) { l->disableStroke(true); }, true },
        { "no stroke to turn off", nothing, [](LKLabelTTF* l) { l->disableStroke(true); }, false },
        { "same fill", nothing, [](LKLabelTTF* l) { l->setFontFillColor(lkWHITE, true); }, false },
        { "other fill", nothing, [](LKLabelTTF* l) { l->setFontFillColor(lkc3(0, 255, 0), true); }, true },
        { "other fill without update", nothing,
            [](LKLabelTTF* l) { l->setFontFillColor(lkc3(0, 255, 0), false); }, false },
        { "definition", nothing,
            [](LKLabelTTF* l) {
                // getTextDefinition returns a new definition that the caller deletes, hence the
                // unique_ptr. Feeding back an identical definition still renders, unlike the
                // single setters, which compare first.
                std::unique_ptr<lkFontDefinition> same(l->getTextDefinition());
                l->setTextDefinition(same.get());
            },
            true },
        { "null definition", nothing, [](LKLabelTTF* l) { l->setTextDefinition(nullptr); }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh label: text "Hi", size 20, no box, centred and top-aligned. These
        // are the values the "same" cases repeat.
        LKLabelTTF* label = LKLabelTTF::create("Hi", "Arial", 20);
        ASSERT_NE(label, nullptr);
        c.prepare(label);
        // Held so that a new texture cannot take the old one's address.
        LKTexture2D* before = label->getTexture();
        // The retain keeps the old texture alive through the act, so a new texture cannot take its
        // address.
        before->retain();
        c.act(label);
        // The pointer comparison is the render check: it is true exactly when the act left another
        // texture on the label.
        EXPECT_EQ(label->getTexture() != before, c.renders);
        before->release();
    }
}

TEST_F(LabelTTFTest, LayoutSettingsOnAnEmptyLabelWaitForText)
{
    LKLabelTTF* label = LKLabelTTF::create("", "Arial", 12);
    LKTexture2D* before = label->getTexture();
    // With no text, the layout setters store their values but leave the texture and the zero
    // content size untouched.
    label->setFontSize(30);
    label->setDimensions(LKSize(60, 40));
    label->setHorizontalAlignment(kLKTextAlignmentRight);
    label->setVerticalAlignment(kLKVerticalTextAlignmentCenter);
    EXPECT_EQ(label->getTexture(), before);
    EXPECT_TRUE(label->getContentSize().equals(LKSizeZero));
    EXPECT_FLOAT_EQ(label->getFontSize(), 30);
    EXPECT_EQ(label->getHorizontalAlignment(), kLKTextAlignmentRight);

    // The first text renders once with every stored setting, which is why the result already fills
    // the 60 x 40 box.
    label->setString("A");
    EXPECT_NE(label->getTexture(), before);
    EXPECT_TRUE(fillsBox(label->getContentSize(), LKSize(60, 40)));
}

TEST_F(LabelTTFTest, RenderingDefinitionScalesSizesToPixels)
{
    // At scale 2, point values double in the rendered definition. TearDown restores the scale to
    // 1.
    director->setContentScaleFactor(2);
    // Pixel sizes are points times 2, made whole: 12.5 gives 25, 12.7 gives 25.4, which becomes
    // 25, and 12 gives 24.
    const struct {
        float points;
        int pixels;
    } sizes[] = { { 12.5f, 25 }, { 12.7f, 25 }, { 12, 24 } };
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.points);
        auto* label = new InspectedLabel();
        ASSERT_TRUE(label->initWithString("Hi", "Arial", s.points));
        label->autorelease();
        label->enableShadow(LKSize(2, -2), 0.75f, 1.5f, false);
        label->enableStroke(lkc3(10, 20, 30), 1.5f, false);
        label->setDimensions(LKSize(40, 20));
        // Passing true asks for pixels. The 40 x 20 box becomes 80 x 40, the shadow offset (2, -2)
        // becomes (4, -4) and the stroke 1.5 becomes 3, while blur 1.5 and opacity 0.75 pass
        // through unscaled.
        lkFontDefinition rendered = label->prepareFontDefinition(true);
        EXPECT_EQ(rendered.m_fontSize, s.pixels);
        EXPECT_TRUE(rendered.m_dimensions.equals(LKSize(80, 40)));
        EXPECT_TRUE(rendered.m_shadow.m_shadowEnabled);
        EXPECT_TRUE(rendered.m_shadow.m_shadowOffset.equals(LKSize(4, -4)));
        EXPECT_FLOAT_EQ(rendered.m_shadow.m_shadowBlur, 1.5f);
        EXPECT_FLOAT_EQ(rendered.m_shadow.m_shadowOpacity, 0.75f);
        EXPECT_TRUE(rendered.m_stroke.m_strokeEnabled);
        EXPECT_FLOAT_EQ(rendered.m_stroke.m_strokeSize, 3);

        // What scripts read back stays in points, with the size cut to a whole number.
        std::unique_ptr<lkFontDefinition> reported(label->getTextDefinition());
        // Both 12.5 and 12.7 read back as 12, not 13, so the reported size is truncated, not
        // rounded.
        EXPECT_EQ(reported->m_fontSize, 12);
        EXPECT_TRUE(reported->m_dimensions.equals(LKSize(40, 20)));
        EXPECT_TRUE(reported->m_shadow.m_shadowOffset.equals(LKSize(2, -2)));
        EXPECT_FLOAT_EQ(reported->m_stroke.m_strokeSize, 1.5f);
        // The Arial given to initWithString is reported as the system font.
        EXPECT_STREQ(reported->m_fontName.c_str(), "STHeiti-Medium");
    }
}

// A size out of int's range (a file can hold any float) is held at the largest size, not cast.
TEST_F(LabelTTFTest, SizeBeyondIntRangeIsHeldInRange)
{
    auto* label = new InspectedLabel();
    ASSERT_TRUE(label->initWithString("", "Arial", 12));
    label->autorelease();
    // 1.0e27 is far beyond int's largest value of about 2.1e9, so the size handed on is clamped to
    // std::numeric_limits<int>::max().
    label->setFontSize(1.0e27f);
    // The scale here is 1, so the clamp alone decides the result.
    EXPECT_EQ(label->prepareFontDefinition(false).m_fontSize, std::numeric_limits<int>::max());
}

TEST_F(LabelTTFTest, DefinitionReplacesSettingsButKeepsEffectsItLeavesOff)
{
    LKLabelTTF* label = LKLabelTTF::create("Hi", "Arial", 20);
    // The definition below never touches shadow or stroke, yet both stay enabled afterwards, and
    // the stroke keeps its blue colour.
    label->enableShadow(LKSize(1, -1), 1, 0, false);
    label->enableStroke(lkc3(0, 0, 255), 1, false);

    lkFontDefinition definition;
    definition.m_fontName = "DejaVu Sans";
    definition.m_fontSize = 16;
    definition.m_alignment = kLKTextAlignmentRight;
    definition.m_vertAlignment = kLKVerticalTextAlignmentBottom;
    definition.m_dimensions = LKSize(50, 30);
    definition.m_fontFillColor = lkc3(0, 255, 0);
    label->setTextDefinition(&definition);

    std::unique_ptr<lkFontDefinition> now(label->getTextDefinition());
    EXPECT_STREQ(now->m_fontName.c_str(), "DejaVu Sans");
    EXPECT_EQ(now->m_fontSize, 16);
    EXPECT_EQ(now->m_alignment, kLKTextAlignmentRight);
    EXPECT_EQ(now->m_vertAlignment, kLKVerticalTextAlignmentBottom);
    EXPECT_TRUE(now->m_dimensions.equals(LKSize(50, 30)));
    EXPECT_TRUE(sameColor(now->m_fontFillColor, lkc3(0, 255, 0)));
    EXPECT_TRUE(now->m_shadow.m_shadowEnabled);
    EXPECT_TRUE(now->m_stroke.m_strokeEnabled);
    EXPECT_TRUE(sameColor(now->m_stroke.m_strokeColor, lkc3(0, 0, 255)));
    // The kept shadow and stroke pad the box.
    EXPECT_GT(label->getContentSize().width, 50);
    EXPECT_GT(label->getContentSize().height, 30);
}

TEST_F(LabelTTFTest, HorizontalAlignmentPlacesTheTextInsideTheBox)
{
    LKScene* scene = LKScene::create();
    // A single narrow glyph in a 60-pixel-wide box leaves room to move. A white node colour keeps
    // the ink above the lit threshold.
    LKLabelTTF* label = LKLabelTTF::create("I", "Arial", 16, LKSize(60, 20), kLKTextAlignmentLeft);
    label->setColor(lkWHITE);
    label->setPosition(LKPoint(32, 32));
    scene->addChild(label);

    const LKTextAlignment alignments[]
        = { kLKTextAlignmentLeft, kLKTextAlignmentCenter, kLKTextAlignmentRight };
    // Starting at -100 lets the first alignment pass. Each later alignment must move the ink
    // centre more than 10 pixels to the right of the previous one.
    float previous = -100;
    for (LKTextAlignment alignment : alignments) {
        SCOPED_TRACE(alignment);
        label->setHorizontalAlignment(alignment);
        Ink ink = findInk(render(scene), lit);
        ASSERT_GT(ink.count, 0);
        EXPECT_GT(ink.centreX(), previous + 10);
        previous = ink.centreX();
    }
    // Centred text sits at the middle of the box, which is centred on the position.
    label->setHorizontalAlignment(kLKTextAlignmentCenter);
    // Centred, the ink midpoint must lie within 2 pixels of x = 32.
    EXPECT_NEAR(findInk(render(scene), lit).centreX(), 32, 2);
}

TEST_F(LabelTTFTest, StrokeAndShadowShowInTheirColours)
{
    LKScene* scene = LKScene::create();
    // Against the white layer, the plain label is blue on white, so a grey pixel can only come
    // from the shadow and a strong red pixel only from the stroke.
    scene->addChild(LKLayerColor::create({ 255, 255, 255, 255 }));
    LKLabelTTF* label = LKLabelTTF::create("I", "Arial", 24);
    label->setColor(lkWHITE);
    label->setFontFillColor(lkc3(0, 0, 255));
    label->setPosition(LKPoint(32, 32));
    scene->addChild(label);

    // Grey means equal channels below 230, which leaves out the pure white background.
    auto grey = [](const RGBA& p) { return p.r == p.g && p.g == p.b && p.r < 230; };
    auto red = [](const RGBA& p) { return p.r > 200 && p.g < 80 && p.b < 80; };
    Framebuffer plain = render(scene);
    EXPECT_EQ(findInk(plain, grey).count, 0);
    EXPECT_EQ(findInk(plain, red).count, 0);

    // Full opacity with no blur gives a hard grey shadow. The checks below expect the lower shadow
    // to have the smaller minY.
    label->enableShadow(LKSize(4, -4), 1, 0);
    Framebuffer shadowed = render(scene);
    Ink shadow = findInk(shadowed, grey);
    // A blue fill under a white node colour leaves glyph pixels strongly blue with little red.
    Ink glyph = findInk(shadowed, [](const RGBA& p) { return p.b > 200 && p.r < 60; });
    ASSERT_GT(shadow.count, 0);
    ASSERT_GT(glyph.count, 0);
    // The shadow falls right and down of the glyph.
    EXPECT_GT(shadow.maxX, glyph.maxX);
    EXPECT_LT(shadow.minY, glyph.minY);

    // Only the stroke is on for the last frame, so more than 10 red pixels must come from it.
    label->disableShadow();
    label->enableStroke(lkc3(255, 0, 0), 2);
    EXPECT_GT(findInk(render(scene), red).count, 10);
}

} // namespace
