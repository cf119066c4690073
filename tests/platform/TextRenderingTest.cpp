/*
 * Tests measuring text and rendering it into LKImage bitmaps. The render helper forwards every
 * Style field to initWithStringShadowStroke, and measure wraps measureText. inkBox scans the RGBA
 * buffer with a predicate and returns the bounding rectangle of the accepted pixels. Tests compare
 * bitmap sizes against measured text passed through evenAbove, and compare ink boxes between two
 * renders to check alignment, shadow and stroke offsets. samePixels compares whole buffers to show
 * that two renders are identical. FontLookupTest points the bundle at a fresh temporary folder for
 * each test, so font files written there can be found, and it resets the lookup state afterwards.
 */
#include "TemporaryFolder.h"
#include "lark.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace lark;

namespace {

// Defaults are a red fill with no shadow and no stroke, at size 20. Each test overrides only the
// fields it exercises, and render passes all of them positionally.
struct Style {
    const char* font = nullptr;
    int size = 20;
    float fill[3] = { 1.0f, 0.0f, 0.0f };
    bool shadow = false;
    float shadowX = 0.0f;
    float shadowY = 0.0f;
    float shadowOpacity = 1.0f;
    float shadowBlur = 0.0f;
    bool stroke = false;
    float strokeColor[3] = { 0.0f, 0.0f, 1.0f };
    float strokeSize = 0.0f;
};

// align stays an int so that tests can pass values outside the enumeration, such as 0x45; it is
// cast straight to ETextAlign. A width or height of 0 means no box on that side.
bool render(LKImage& image, const char* text, int width, int height, int align, const Style& s = Style())
{
    return image.initWithStringShadowStroke(text, width, height, static_cast<LKImage::ETextAlign>(align),
        s.font, s.size, s.fill[0], s.fill[1], s.fill[2], s.shadow, s.shadowX, s.shadowY, s.shadowOpacity,
        s.shadowBlur, s.stroke, s.strokeColor[0], s.strokeColor[1], s.strokeColor[2], s.strokeSize);
}

struct Size {
    int width = 0;
    int height = 0;
};

// A failed measureText fails the current test through EXPECT_TRUE but still returns a size, which
// stays 0 by 0 in that case. A box side of 0 leaves that side unbounded.
Size measure(const char* text, int boxWidth = 0, int boxHeight = 0, const char* font = nullptr, int size = 20)
{
    Size s;
    EXPECT_TRUE(measureText(text, font, size, boxWidth, boxHeight, s.width, s.height));
    return s;
}

// Gives the expected bitmap side for a content side: it rounds down to even and then adds 2, so
// both parities land on the next even number strictly above. For example, 37 gives 36 + 2 = 38,
// and 38 gives 40.
int evenAbove(int side)
{
    return 2 * (side / 2) + 2;
}

// Assumes 4 bytes per pixel with rows packed tightly. For example, x 3 and y 2 in a bitmap 10 wide
// sit at byte (2 * 10 + 3) * 4 = 92.
const unsigned char* pixel(LKImage& image, int x, int y)
{
    return image.getData() + (y * image.getWidth() + x) * 4;
}

// The smallest rectangle holding every pixel the test accepts; empty when none does.
struct Box {
    // Extremes that the first accepted pixel overwrites on all four sides; right stays -1 when
    // nothing is accepted, which is what empty() checks.
    int left = std::numeric_limits<int>::max();
    int top = std::numeric_limits<int>::max();
    int right = -1;
    int bottom = -1;
    bool empty() const { return right < 0; }
};

// Visits every pixel row by row and keeps inclusive bounds, so a single inked pixel gives a box
// whose left equals right and whose top equals bottom.
Box inkBox(LKImage& image, const std::function<bool(const unsigned char*)>& inked)
{
    Box box;
    for (int y = 0; y < image.getHeight(); ++y) {
        for (int x = 0; x < image.getWidth(); ++x) {
            if (!inked(pixel(image, x, y)))
                continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

// Counts antialiased edges and shadow pixels as ink as well, since any non-zero alpha qualifies.
bool anyAlpha(const unsigned char* p)
{
    return p[3] != 0;
}
// Red is non-zero only where a fill with red in it contributes; the black shadow adds none.
bool anyRed(const unsigned char* p)
{
    return p[0] != 0;
}

// One channel of the pixels inside a box, row by row.
std::vector<unsigned char> crop(LKImage& image, const Box& box, int channel)
{
    // Yields (right - left + 1) * (bottom - top + 1) values. For an empty box top exceeds bottom,
    // so nothing is pushed.
    std::vector<unsigned char> values;
    for (int y = box.top; y <= box.bottom; ++y)
        for (int x = box.left; x <= box.right; ++x)
            values.push_back(pixel(image, x, y)[channel]);
    return values;
}

// Sizes are compared first, so memcmp runs only on buffers of equal length; the byte count is
// computed in size_t.
bool samePixels(LKImage& a, LKImage& b)
{
    return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight()
        && std::memcmp(a.getData(), b.getData(), static_cast<size_t>(a.getWidth()) * a.getHeight() * 4) == 0;
}

} // namespace

// The host loads the font configuration on a thread of its own while text may already be asked for.
TEST(TextRenderingTest, FontsPreparedOnAnotherThreadServeTextMeanwhileAndAfter)
{
    // prepareFonts runs concurrently with the first measurement, and both measurements must agree,
    // so text asked for before preparation finishes has to get the same metrics.
    std::thread preparation(prepareFonts);
    const Size meanwhile = measure("Lark 123");
    preparation.join();
    const Size after = measure("Lark 123");
    EXPECT_GT(meanwhile.width, 0);
    EXPECT_GT(meanwhile.height, 0);
    EXPECT_EQ(meanwhile.width, after.width);
    EXPECT_EQ(meanwhile.height, after.height);
}

TEST(TextRenderingTest, TextBecomesAPremultipliedImageWithInk)
{
    LKImage image;
    // 0x11 is top-left placement, as the first alignment case shows.
    ASSERT_TRUE(render(image, "Hello", 0, 0, 0x11));
    EXPECT_EQ(image.getBitsPerComponent(), 8);
    EXPECT_TRUE(image.hasAlpha());
    EXPECT_TRUE(image.isPremultipliedAlpha());
    // Red text: premultiplied red equals alpha, green and blue stay 0, and the strokes are solid somewhere.
    int solid = 0;
    bool pure = true;
    for (int y = 0; y < image.getHeight(); ++y) {
        for (int x = 0; x < image.getWidth(); ++x) {
            const unsigned char* p = pixel(image, x, y);
            // With a premultiplied red fill, a pixel at coverage a holds (a, 0, 0, a). pure stays
            // false once any pixel breaks that pattern.
            pure = pure && p[1] == 0 && p[2] == 0 && p[0] == p[3];
            // More than 20 fully opaque pixels shows that the glyph interiors are solid and not
            // just antialiased.
            solid += p[3] == 255;
        }
    }
    EXPECT_TRUE(pure);
    EXPECT_GT(solid, 20);
}

TEST(TextRenderingTest, BitmapIsEvenAndLargerThanTextOrBox)
{
    const Size text = measure("Hello");
    // Ensures the text is large enough for the cases below to tell box sizes from text sizes.
    ASSERT_GT(text.width, 20);
    ASSERT_GT(text.height, 15);
    struct Case {
        int boxWidth;
        int boxHeight;
    };
    // The cases cover no box, even and odd widths, a height-only box, a larger box, negative
    // sides, a box smaller than the text, and boxes equal to or one above the text.
    const Case cases[] = { { 0, 0 }, { 100, 0 }, { 101, 0 }, { 0, 100 }, { 200, 61 }, { -5, -5 }, { 10, 10 },
        { text.width, text.height }, { text.width + 1, text.height + 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "box " << c.boxWidth << " x " << c.boxHeight);
        // Within a box narrower than the text the lines wrap, so the text is measured in the same box.
        const Size inBox = measure("Hello", c.boxWidth, c.boxHeight);
        // The box side wins only when it is positive and exceeds the text measured inside it. For
        // a box 101 wide the side is 101 and the bitmap is evenAbove(101) = 102. Negative sides
        // and a side of 0 fall back to the text.
        const int width = c.boxWidth > 0 && c.boxWidth > inBox.width ? c.boxWidth : inBox.width;
        const int height = c.boxHeight > 0 && c.boxHeight > inBox.height ? c.boxHeight : inBox.height;
        LKImage image;
        ASSERT_TRUE(render(image, "Hello", c.boxWidth, c.boxHeight, 0x11));
        EXPECT_EQ(image.getWidth(), evenAbove(width));
        EXPECT_EQ(image.getHeight(), evenAbove(height));
    }
}

TEST(TextRenderingTest, StrokeAndShadowPadTheBitmap)
{
    const Size text = measure("Hello");
    struct Case {
        const char* name;
        bool shadow;
        float shadowX;
        float shadowY;
        bool stroke;
        float strokeSize;
        int padX;
        int padY;
    };
    // padX and padY add to the even text size. A stroke pads by its size rounded up, so 2.5 gives
    // 3. When a shadow is present as well, each axis takes the larger pad: x 4 against 3 gives 4,
    // and y 2 against 3 gives 3. Shadow offsets count by magnitude truncated, so 1.9 gives 1 and
    // -7.5 gives 7.
    const Case cases[] = {
        { "stroke 2.5 rounds up", false, 0, 0, true, 2.5f, 3, 3 },
        { "stroke 2", false, 0, 0, true, 2.0f, 2, 2 },
        { "stroke off ignores its size", false, 0, 0, false, 5.0f, 0, 0 },
        { "shadow beyond the stroke on x", true, -4, 2, true, 2.5f, 4, 3 },
        { "shadow offsets truncate", true, 1.9f, -7.5f, false, 0, 1, 7 },
        { "shadow off ignores its offsets", false, 9, 9, false, 0, 0, 0 },
        { "negative stroke adds nothing", false, 0, 0, true, -3.0f, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Style style;
        style.shadow = c.shadow;
        style.shadowX = c.shadowX;
        style.shadowY = c.shadowY;
        style.stroke = c.stroke;
        style.strokeSize = c.strokeSize;
        LKImage image;
        ASSERT_TRUE(render(image, "Hello", 0, 0, 0x11, style));
        EXPECT_EQ(image.getWidth(), evenAbove(text.width) + c.padX);
        EXPECT_EQ(image.getHeight(), evenAbove(text.height) + c.padY);
    }
}

// A box 101 high holds one line of text: top alignment starts at row 0, centre lower by half the
// height left over (truncated), bottom by all of it. Horizontally the line sits in the bitmap's width.
TEST(TextRenderingTest, AlignmentPlacesTheLinesInTheBox)
{
    const Size text = measure("Hello");
    const int boxWidth = 200;
    const int boxHeight = 101; // odd, so that centring truncates a half
    // The bitmap for a box 200 wide is 202 wide; horizontal placement uses this width.
    const int rectWidth = evenAbove(boxWidth);
    LKImage reference;
    ASSERT_TRUE(render(reference, "Hello", boxWidth, boxHeight, 0x11));
    // The top-left render is the origin from which every other shift is measured.
    const Box topLeft = inkBox(reference, anyAlpha);
    ASSERT_FALSE(topLeft.empty());

    struct Case {
        int align;
        int rowShift;
        double columnShift; // within a pixel: the line's own width is not a whole number
    };
    // If the text were 24 high, (101 - 24) * 0.5 = 38.5 would truncate to 38.
    const int centre = static_cast<int>((boxHeight - text.height) * 0.5);
    const int bottom = boxHeight - text.height;
    // Horizontal room is measured against the even bitmap width, not the box width; right
    // placement uses all of it and centre placement uses half.
    const double right = rectWidth - text.width;
    // As the cases pair them, the high nibble picks the vertical placement (1 top, 3 centre, 2
    // bottom) and the low nibble the horizontal one (1 left, 3 centre, 2 right).
    const Case cases[] = {
        { 0x11, 0, 0 },
        { 0x13, 0, right / 2 },
        { 0x12, 0, right },
        { 0x31, centre, 0 },
        { 0x33, centre, right / 2 },
        { 0x32, centre, right },
        { 0x21, bottom, 0 },
        { 0x23, bottom, right / 2 },
        { 0x22, bottom, right },
        // Any other vertical nibble places like bottom; any other horizontal like left.
        { 0x01, bottom, 0 },
        { 0x45, bottom, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << "align 0x" << c.align);
        LKImage image;
        ASSERT_TRUE(render(image, "Hello", boxWidth, boxHeight, c.align));
        EXPECT_EQ(image.getWidth(), rectWidth);
        EXPECT_EQ(image.getHeight(), evenAbove(boxHeight));
        const Box ink = inkBox(image, anyAlpha);
        // Top and bottom move by the same amount, so the line is moved whole rather than clipped.
        EXPECT_EQ(ink.top - topLeft.top, c.rowShift);
        EXPECT_EQ(ink.bottom - topLeft.bottom, c.rowShift);
        // The tolerance of 1.5 covers the fractional line width and the rounding of edge pixels
        // into ink.
        EXPECT_NEAR(ink.left - topLeft.left, c.columnShift, 1.5);
        EXPECT_EQ(ink.right - ink.left, topLeft.right - topLeft.left);
    }

    // A box lower than the text starts every alignment at the top.
    LKImage low;
    // A height of 5 is below one line, so bottom placement would need a negative shift; the result
    // must match the top render pixel for pixel.
    ASSERT_TRUE(render(low, "Hello", 0, 5, 0x21));
    LKImage lowTop;
    ASSERT_TRUE(render(lowTop, "Hello", 0, 5, 0x11));
    EXPECT_TRUE(samePixels(low, lowTop));
}

// With stroke 2.5 and shadow (-4, 2) the text moves 4 right (its shadow falls left) and 3 down (the
// shadow rises): its fill is the fill of the stroked text without shadow, shifted.
TEST(TextRenderingTest, TextMovesAwayFromItsShadow)
{
    // Large enough that the stroke leaves some fill uncovered.
    Style stroked;
    stroked.size = 48;
    stroked.stroke = true;
    stroked.strokeSize = 2.5f;
    Style shadowed = stroked;
    shadowed.shadow = true;
    shadowed.shadowX = -4;
    shadowed.shadowY = 2;

    LKImage plain;
    ASSERT_TRUE(render(plain, "Hello", 0, 0, 0x11, stroked));
    LKImage image;
    ASSERT_TRUE(render(image, "Hello", 0, 0, 0x11, shadowed));
    // The shadow adds one column, because the x pad becomes 4 instead of the stroke's 3. The
    // height is unchanged because the stroke's 3 already exceeds the shadow's 2.
    ASSERT_EQ(image.getWidth(), plain.getWidth() + 1);
    ASSERT_EQ(image.getHeight(), plain.getHeight());
    // The shadow is black, so red comes from the fill alone.
    const Box fill = inkBox(plain, anyRed);
    ASSERT_FALSE(fill.empty());
    // The bounds keep x + 4 and y + 3 inside the shadowed image, which is one column wider than
    // plain.
    for (int y = 0; y < plain.getHeight() - 3; ++y) {
        for (int x = 0; x < plain.getWidth() - 4; ++x)
            ASSERT_EQ(pixel(image, x + 4, y + 3)[0], pixel(plain, x, y)[0]) << "at " << x << ", " << y;
    }
    const Box moved = inkBox(image, anyRed);
    EXPECT_EQ(moved.left, fill.left + 4);
    EXPECT_EQ(moved.top, fill.top + 3);
}

TEST(TextRenderingTest, ShadowIsBlackAtAThirdAndFallsByItsOffset)
{
    Style style;
    // A white fill keeps red non-zero wherever fill lies, which separates fill pixels from the
    // black shadow.
    style.fill[0] = style.fill[1] = style.fill[2] = 1.0f;
    style.shadow = true;
    style.shadowX = 5;
    // A negative y offset moves the shadow down in the bitmap, so the shadow reaches 5 rows below
    // the fill.
    style.shadowY = -5; // down
    LKImage image;
    ASSERT_TRUE(render(image, "Hello", 0, 0, 0x11, style));
    const Box fill = inkBox(image, anyRed);
    const Box all = inkBox(image, anyAlpha);
    // Text at the top left; the shadow reaches 5 further right and down.
    EXPECT_EQ(all.right, fill.right + 5);
    EXPECT_EQ(all.bottom, fill.bottom + 5);
    // The shadow extends only right and down, so left and top come from the fill.
    EXPECT_EQ(all.left, fill.left);
    EXPECT_EQ(all.top, fill.top);
    // Where only the shadow lies, the pixel is black at a third of full alpha.
    int shadowOnly = 0;
    for (int y = 0; y < image.getHeight(); ++y) {
        for (int x = 0; x < image.getWidth(); ++x) {
            const unsigned char* p = pixel(image, x, y);
            // Skips transparent pixels and any pixel with red in it, which means fill, possibly
            // blended over shadow.
            if (p[3] == 0 || p[0] != 0)
                continue;
            ++shadowOnly;
            // 85 is 255 / 3, the third of full alpha.
            EXPECT_LE(p[3], 85);
        }
    }
    EXPECT_GT(shadowOnly, 20);
    // At least one shadow-only pixel reaches exactly 85, so a third is the shadow's full strength
    // and not just an upper limit.
    EXPECT_EQ(inkBox(image, [](const unsigned char* p) { return p[0] == 0 && p[3] == 85; }).empty(), false);

    // The opacity argument is not applied.
    style.shadowOpacity = 0.1f;
    LKImage faint;
    ASSERT_TRUE(render(faint, "Hello", 0, 0, 0x11, style));
    EXPECT_TRUE(samePixels(image, faint));

    // A blur spreads the shadow past its sharp edge.
    style.shadowBlur = 6;
    LKImage blurred;
    ASSERT_TRUE(render(blurred, "Hello", 0, 0, 0x11, style));
    EXPECT_FALSE(samePixels(image, blurred));
}

TEST(TextRenderingTest, StrokeIsDrawnOverTheFillInItsColour)
{
    Style style;
    style.stroke = true;
    style.strokeSize = 2;
    LKImage image;
    ASSERT_TRUE(render(image, "Hello", 0, 0, 0x11, style));
    // Opaque pure blue, the default stroke colour with no red, shows where the stroke fully covers
    // the fill.
    const Box blue
        = inkBox(image, [](const unsigned char* p) { return p[2] == 255 && p[0] == 0 && p[3] == 255; });
    EXPECT_FALSE(blue.empty());
    // The outline also reaches outside the letters: the ink is wider than the fill alone.
    LKImage plain;
    ASSERT_TRUE(render(plain, "Hello", 0, 0, 0x11));
    const Box strokeInk = inkBox(image, anyAlpha);
    const Box fillInk = inkBox(plain, anyAlpha);
    // The ink extents are compared against a render without stroke in the same top-left placement.
    EXPECT_GT(strokeInk.right, fillInk.right);
    EXPECT_GT(strokeInk.bottom, fillInk.bottom);
}

TEST(TextRenderingTest, LinesSplitAtNewlinesAndWrapWithinTheBox)
{
    // The width of one three-letter word sizes the boxes in the cases below.
    const Size line = measure("aaa");
    const Size one = measure("a");
    // Widths are whole pixels rounded up; three lines are three line heights.
    EXPECT_EQ(measure("a\nb").height, 2 * one.height);
    EXPECT_EQ(measure("a\n\nb").height, 3 * one.height);
    EXPECT_EQ(measure("a\n").height, 2 * one.height);
    EXPECT_EQ(measure("").width, 0);
    EXPECT_EQ(measure("").height, one.height);

    struct Case {
        const char* name;
        const char* text;
        int boxWidth;
        int boxHeight;
        int lines;
    };
    const Case cases[] = {
        { "words wrap at spaces", "aaa bbb ccc", line.width + 5, 0, 3 },
        { "spaces hang at the break", "aaa   aaa", line.width + 1, 0, 2 },
        { "a long word breaks between letters", "aaaaaaaaaaaaaaaaaaaa", line.width, 0, 7 },
        { "ideographs break between characters", "你好你好你好你好", 50, 0, 4 },
        { "only the lines the box height holds count", "aaa bbb ccc", line.width + 5, 2 * line.height + 5,
            2 },
        { "at least one line counts", "aaa bbb ccc", line.width + 5, 3, 1 },
        { "each newline-separated line is limited on its own", "aaa bbb\nccc ddd", line.width + 5,
            line.height + 1, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Size size = measure(c.text, c.boxWidth, c.boxHeight);
        // The height is always a whole number of line heights, and the width never exceeds the
        // box.
        EXPECT_EQ(size.height, c.lines * one.height);
        EXPECT_LE(size.width, c.boxWidth);
        EXPECT_GT(size.width, 0);
    }

    // Only the lines that fit the box are drawn.
    LKImage image;
    // A box one line plus 10 pixels high draws only the first line, so no ink falls below one line
    // height.
    ASSERT_TRUE(render(image, "aaa bbb ccc", line.width + 5, one.height + 10, 0x11));
    const Box ink = inkBox(image, anyAlpha);
    EXPECT_LT(ink.bottom, one.height);
    LKImage all;
    ASSERT_TRUE(render(all, "aaa bbb ccc", line.width + 5, 0, 0x11));
    // Without a height limit the third line puts ink below two line heights.
    EXPECT_GT(inkBox(all, anyAlpha).bottom, 2 * one.height);
}

TEST(TextRenderingTest, EmptyTextRendersAClearBitmap)
{
    const Size one = measure("a");
    LKImage image;
    ASSERT_TRUE(render(image, "", 0, 0, 0x11));
    // Empty text has width 0, so the bitmap width is evenAbove(0) = 2.
    EXPECT_EQ(image.getWidth(), 2);
    EXPECT_EQ(image.getHeight(), evenAbove(one.height));
    EXPECT_TRUE(inkBox(image, anyAlpha).empty());
}

class FontLookupTest : public ::testing::Test {
protected:
    // Each test gets a fresh TemporaryFolder as the bundle. TearDown purges the file utilities so
    // that cached lookups do not carry over, then clears the path.
    void SetUp() override { LKFileUtilsLinux::setBundlePath(bundle.path()); }
    void TearDown() override
    {
        LKFileUtils::purgeFileUtils();
        LKFileUtilsLinux::setBundlePath("");
    }

    bool renderWith(LKImage& image, const char* font, const char* text = "Hamburgefonts")
    {
        Style style;
        style.font = font;
        return render(image, text, 0, 0, 0x11, style);
    }

    TemporaryFolder bundle;
};

TEST_F(FontLookupTest, NamesFindFamiliesFilesOrTheDefault)
{
    LKImage sans;
    ASSERT_TRUE(renderWith(sans, "DejaVu Sans"));
    LKImage serif;
    ASSERT_TRUE(renderWith(serif, "DejaVu Serif"));
    // The two families must render differently, or the comparisons below could not tell them
    // apart.
    ASSERT_FALSE(samePixels(sans, serif));

    struct Case {
        const char* name;
        const char* font;
        LKImage* same;
    };
    // Each case names the render it must match pixel for pixel.
    const Case cases[] = {
        { "a path names the family by its base name", "/no/such/folder/DejaVu Serif.ttf", &serif },
        { "family names ignore case", "dejavu serif", &serif },
        { "a PostScript name", "DejaVuSerif", &serif },
        { "an unknown name falls back to the default", "No Such Font Anywhere", &sans },
        { "a family fontconfig would substitute is not taken", "Helvetica", &sans },
        { "no name", nullptr, &sans },
        { "an empty name", "", &sans },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LKImage image;
        ASSERT_TRUE(renderWith(image, c.font));
        EXPECT_TRUE(samePixels(image, *c.same));
    }
}

TEST_F(FontLookupTest, FontFilesInTheBundleAreUsed)
{
    const std::string serifFile = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    // Reads the whole system font file into a string; it stays empty when the file cannot be
    // opened, and the assertion below reports that.
    const std::string bytes = [&] {
        std::FILE* f = std::fopen(serifFile.c_str(), "rb");
        std::string data;
        if (!f)
            return data;
        char buffer[65536];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
            data.append(buffer, n);
        std::fclose(f);
        return data;
    }();
    ASSERT_FALSE(bytes.empty()) << "fonts-dejavu-core provides " << serifFile;
    // A path relative to the bundle then names this copy.
    bundle.write("fonts/Shipped Face.ttf", bytes);
    bundle.write("fonts/broken.ttf", "not a font");

    LKImage serif;
    ASSERT_TRUE(renderWith(serif, "DejaVu Serif"));
    LKImage shipped;
    ASSERT_TRUE(renderWith(shipped, "fonts/Shipped Face.ttf"));
    EXPECT_TRUE(samePixels(shipped, serif));

    LKImage sans;
    ASSERT_TRUE(renderWith(sans, nullptr));
    LKImage broken;
    ASSERT_TRUE(renderWith(broken, "fonts/broken.ttf"));
    // A file that is not a font renders exactly like no font name.
    EXPECT_TRUE(samePixels(broken, sans));
}

// The default family has no Chinese; those characters come from the fallback family.
TEST_F(FontLookupTest, ChineseTextRendersWithTheFallbackFont)
{
    LKImage fallback;
    ASSERT_TRUE(renderWith(fallback, nullptr, "你好"));
    LKImage direct;
    ASSERT_TRUE(renderWith(direct, "WenQuanYi Micro Hei", "你好"));
    const Box a = inkBox(fallback, anyAlpha);
    const Box b = inkBox(direct, anyAlpha);
    ASSERT_FALSE(a.empty());
    // The same glyphs, placed on the default font's lines.
    EXPECT_EQ(a.right - a.left, b.right - b.left);
    EXPECT_EQ(a.bottom - a.top, b.bottom - b.top);
    // Equal alpha crops mean identical glyph shapes; only their position may differ, since line
    // metrics come from the default font.
    EXPECT_EQ(crop(fallback, a, 3), crop(direct, b, 3));
    // An ideograph is one em wide.
    EXPECT_EQ(measure("你好").width, 40);
}

TEST(TextRenderingTest, BadArgumentsFailOrRenderSafely)
{
    LKImage image;
    EXPECT_FALSE(render(image, nullptr, 0, 0, 0x11));
    Style style;
    // A size of 0, a negative size and a huge size each make the render fail.
    for (int size : { 0, -5, 100000 }) {
        style.size = size;
        EXPECT_FALSE(render(image, "Hello", 0, 0, 0x11, style)) << size;
    }
    // None of the failed renders above left pixel data in the image.
    EXPECT_EQ(image.getData(), nullptr);
    // A box larger than any image.
    EXPECT_FALSE(render(image, "Hello", 100000, 100000, 0x11));
    // A 16384 by 16384 box is also refused.
    EXPECT_FALSE(render(image, "Hello", 16384, 16384, 0x33));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Style odd;
    odd.shadow = true;
    odd.shadowX = nan;
    odd.shadowY = -inf;
    odd.shadowBlur = nan;
    odd.stroke = true;
    odd.strokeSize = nan;
    odd.fill[0] = nan;
    odd.fill[1] = 7.0f;
    odd.fill[2] = -1.0f;
    odd.strokeColor[0] = inf;
    // Non-finite and out-of-range style values still render.
    EXPECT_TRUE(render(image, "Hello", 0, 0, 0x11, odd));
    // An INT_MAX height fails, while INT_MIN sides render like no box, as negative sides do in the
    // size test.
    EXPECT_FALSE(render(image, "Hello", 0, std::numeric_limits<int>::max(), 0x33));
    EXPECT_TRUE(
        render(image, "Hello", std::numeric_limits<int>::min(), std::numeric_limits<int>::min(), 0x33));

    Style wide;
    wide.shadow = true;
    // An enormous blur must still produce an image.
    wide.shadowBlur = 1e9f;
    EXPECT_TRUE(render(image, "Hello", 0, 0, 0x11, wide));
    // Ill-formed UTF-8 still renders.
    EXPECT_TRUE(render(image, "\xff\xfe ok \xe4\xbd", 0, 0, 0x11));
    // Ink shows that the readable part of the text was still drawn.
    EXPECT_FALSE(inkBox(image, anyAlpha).empty());
}
