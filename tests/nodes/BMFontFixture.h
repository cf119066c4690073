/*
 * Builds, before each test, a temporary bundle whose "res/" folder holds the page image and two
 * descriptions from one template: fonts/test.fnt with a single kerning pair and fonts/plain.fnt
 * without. SetUp runs the scene renderer's SetUp first and stops on a fatal failure before
 * pointing the bundle and search paths at the folder. TearDown purges the label cache and restores
 * the content scale before the renderer's TearDown, then drops the file utilities and clears the
 * bundle path. glyphLine, fontText and writeFont let tests add further descriptions.
 */
#pragma once
// Bitmap-font tests: a temporary bundle with search path "res/" holding a small font made here. Its
// page is 256 x 16 pixels; glyph n of kGlyphs sits at x = 8n, 8 x 8 pixels (the space has no
// picture), every glyph advances 10 pixels, and lines are 10 pixels high. "A" is red, "V" green,
// every other glyph white.

#include "SceneRenderer.h"

#include "base/LKFileUtils.h"
#include "nodes/LKBMFontConfiguration.h"
#include "nodes/LKLabelBMFont.h"
#include "platform/LKFileUtilsLinux.h"
#include "render/LKTextureCache.h"

#include "../platform/ImageFixtures.h"
#include "TemporaryFolder.h"

#include <string>
#include <vector>

namespace lark::testing {

// The index of a byte in this string is both its column on the page and its place in the
// description; the leading space is index 0.
inline constexpr const char* kGlyphs = " AVabcdefghijklmnopqrstuvwxyz";
// Both match the lineHeight and xadvance values that fontText and glyphLine write.
inline constexpr int kLineHeight = 10;
inline constexpr int kAdvance = 10;

class BMFontTest : public SceneRendererTest {
protected:
    void SetUp() override
    {
        SceneRendererTest::SetUp();
        // Without a working renderer the bundle is left untouched.
        if (HasFatalFailure())
            return;
        LKFileUtilsLinux::setBundlePath(bundle.path());
        LKFileUtils::sharedFileUtils()->setSearchPaths({ "res/" });
        // Files go under "res/" so that names such as "fonts/test.fnt" resolve through the search
        // path.
        writePage("fonts/page.png");
        // Both descriptions name "page.png" alone, which the loader joins to their folder,
        // "fonts/".
        writeFont("fonts/test.fnt", fontText("page.png", true));
        writeFont("fonts/plain.fnt", fontText("page.png", false));
    }

    void TearDown() override
    {
        LKLabelBMFont::purgeCachedData();
        // Some tests raise the content scale; it is put back so later tests start at 1.
        director->setContentScaleFactor(1);
        SceneRendererTest::TearDown();
        LKFileUtils::purgeFileUtils();
        LKFileUtilsLinux::setBundlePath("");
    }

    static std::string glyphLine(int index, int width = 8, int height = 8, int xAdvance = kAdvance)
    {
        // The id is the byte read as unsigned char. For index 2 the line reads "char id=86 x=16
        // y=0 width=8 height=8 xoffset=0 yoffset=1 xadvance=10 page=0 chnl=15".
        return "char id=" + std::to_string(static_cast<unsigned char>(kGlyphs[index]))
            + " x=" + std::to_string(index * 8) + " y=0 width=" + std::to_string(width)
            + " height=" + std::to_string(height)
            + " xoffset=0 yoffset=1 xadvance=" + std::to_string(xAdvance) + " page=0 chnl=15\n";
    }

    // The fixture font's description; with kerning, the pair AV moves 2 pixels closer.
    static std::string fontText(const std::string& page, bool kerning, const std::string& extraChars = "")
    {
        // padding lists top, right, bottom and left; chars count is the length of kGlyphs, 29.
        std::string text = "info face=\"Test\" size=10 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 "
                           "smooth=1 aa=1 padding=1,4,3,2 spacing=1,1\n"
                           "common lineHeight=10 base=8 scaleW=256 scaleH=16 pages=1 packed=0\n"
                           "page id=0 file=\""
            + page + "\"\nchars count=" + std::to_string(std::char_traits<char>::length(kGlyphs)) + "\n";
        // The space gets a 0 x 0 rectangle but the usual advance of 10.
        text += glyphLine(0, 0, 0);
        // Starts at 1, after the space, and stops at the string's terminating NUL.
        for (int i = 1; kGlyphs[i]; ++i)
            text += glyphLine(i);
        // Extra lines come after the standard glyphs, so a repeated id replaces its earlier
        // definition.
        text += extraChars;
        if (kerning)
            text += "kernings count=1\nkerning first=65  second=86  amount=-2\n";
        return text;
    }

    void writePage(const std::string& relative)
    {
        const unsigned width = 256, height = 16;
        // Zeroed bytes leave every pixel outside a glyph fully transparent.
        std::vector<unsigned char> rgba(width * height * 4, 0);
        // Index 0 is skipped, so the space's cell stays empty.
        for (int i = 1; kGlyphs[i]; ++i) {
            const unsigned char r = kGlyphs[i] == 'V' ? 0 : 255;
            const unsigned char g = kGlyphs[i] == 'A' ? 0 : 255;
            const unsigned char b = kGlyphs[i] == 'A' || kGlyphs[i] == 'V' ? 0 : 255;
            for (unsigned y = 0; y < 8; ++y) {
                for (unsigned x = 0; x < 8; ++x) {
                    // Four bytes per pixel, rows of 256 pixels, column 8 * i + x; for 'V' (i = 2)
                    // at y = 0 and x = 0 this is byte 64.
                    unsigned char* p = &rgba[((y * width) + i * 8 + x) * 4];
                    p[0] = r;
                    p[1] = g;
                    p[2] = b;
                    p[3] = 255;
                }
            }
        }
        bundle.write("res/" + relative, fixtures::makeRgbaPng(width, height, rgba));
    }

    std::string writeFont(const std::string& relative, const std::string& text)
    {
        return bundle.write("res/" + relative, text);
    }

    static std::vector<unsigned short> units(const std::string& text)
    {
        return std::vector<unsigned short>(text.begin(), text.end());
    }

    // The bundle path points at this folder from SetUp until TearDown clears it.
    TemporaryFolder bundle;
};

} // namespace lark::testing
