// Prints the cost of bitmap-font labels drawn headless at 960 x 640: laying out and creating 1,000
// labels of 40 characters, drawing them in a frame, and re-setting the text of one label 10,000
// times, in microseconds per label (or per text). The font is made here: printable ASCII in 8 x 12
// cells of a 256 x 64 page.
#include "BenchTiming.h"
#include "lark.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace lark;

namespace {

using namespace bench;

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kLabels = 1000;
constexpr int kSets = 10000;
constexpr int kFrames = 60;

// Writes the page and its description into the folder; returns the description's path.
std::string writeFont(const std::string& folder)
{
    // Four bytes a pixel, every one 255.
    const int pageWidth = 256, pageHeight = 64;
    std::vector<unsigned char> pixels(pageWidth * pageHeight * 4, 255);
    writePNGFile((folder + "/page.png").c_str(), pixels.data(), pageWidth, pageHeight);

    std::string text = "info face=\"Bench\" size=12 padding=0,0,0,0\n"
                       "common lineHeight=14 base=12 scaleW=256 scaleH=64 pages=1\n"
                       "page id=0 file=\"page.png\"\nchars count=95\n";
    for (int c = 32; c < 127; ++c) {
        // Cells fill rows of 32: 'A' (65) is cell 33, at x 8 and y 12; the 95 characters take
        // three rows of 12, which fit in the page's 64.
        const int cell = c - 32;
        text += "char id=" + std::to_string(c) + " x=" + std::to_string(cell % 32 * 8) + " y="
            + std::to_string(cell / 32 * 12) + " width=8 height=12 xoffset=0 yoffset=1 xadvance=9 page=0\n";
    }
    // Two kerning pairs, A then V and V then A, so the layout also applies kerning.
    text += "kernings count=2\nkerning first=65 second=86 amount=-1\nkerning first=86 second=65 amount=-1\n";
    const std::string path = folder + "/bench.fnt";
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(path) << text;
    return path;
}

std::string textFor(int i)
{
    std::string text;
    // Adds a letter, with a space after every sixth, until there are at least 40 characters; for i
    // = 0 it begins AHOVCJ and a space, and the resize below trims the one extra character that a
    // final space can add.
    for (int k = 0; text.size() < 40; ++k)
        text += static_cast<char>('A' + (i + k * 7) % 26) + std::string(k % 6 == 5 ? " " : "");
    text.resize(40);
    return text;
}

void run(
    LKDirector* director, const std::string& font, float width, LKTextAlignment alignment, const char* name)
{
    LKPoolManager::sharedPoolManager()->push();
    LKScene* scene = LKScene::create();
    std::vector<std::string> texts;
    for (int i = 0; i < kLabels; ++i)
        texts.push_back(textFor(i));

    std::vector<LKLabelBMFont*> labels;
    labels.reserve(kLabels);
    // The timing covers creating each label, its layout for the given width and alignment, and
    // adding it to the scene.
    const double createSeconds = measure([&] {
        for (int i = 0; i < kLabels; ++i) {
            LKLabelBMFont* label = LKLabelBMFont::create(texts[i].c_str(), font.c_str(), width, alignment);
            // Three columns at x 160, 480 and 800, and 45 rows 14 apart from y 7 to 623, the
            // font's line height.
            label->setPosition(
                LKPoint(static_cast<float>(i % 3 * 320 + 160), static_cast<float>(i % 45 * 14 + 7)));
            scene->addChild(label);
            labels.push_back(label);
        }
    });
    // The first run starts the director with its scene; the second replaces the scene the first
    // one left.
    if (director->getRunningScene())
        director->replaceScene(scene);
    else
        director->runWithScene(scene);
    // One untimed frame before the timed ones.
    director->drawScene();

    glFinish();
    const double frameSeconds = measure([&] {
        for (int f = 0; f < kFrames; ++f)
            director->drawScene();
        glFinish();
    });

    const std::string other = textFor(kLabels + 1);
    LKLabelBMFont* changing = labels.front();
    const double setSeconds = measure([&] {
        // Odd i sets the label's own first text and even i the other one, so every call changes
        // the text, starting with the first since the label was made with texts.front().
        for (int i = 0; i < kSets; ++i)
            changing->setString(i % 2 ? texts.front().c_str() : other.c_str());
    });

    printf("%-22s create+layout %7.2f us/label   frame %7.2f ms (%5.2f us/label)   setString %6.2f us\n",
        name, createSeconds * 1e6 / kLabels, frameSeconds * 1e3 / kFrames,
        frameSeconds * 1e6 / kFrames / kLabels, setSeconds * 1e6 / kSets);
    LKPoolManager::sharedPoolManager()->pop();
}

} // namespace

int main()
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    auto view = EAGLView::viewWithSurface(
        LKGLSurface::create(LKGLSurface::kHeadless, kWidth, kHeight, nullptr), kEAGLColorFormatRGBA8, 0);
    if (!view || !view->makeContextCurrent()) {
        printf("no headless GL context\n");
        return 1;
    }
    std::string folder = (std::filesystem::temp_directory_path() / "lark-bench-text-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place to give a unique name, and returns null when the folder
    // cannot be made.
    if (!mkdtemp(folder.data())) {
        printf("no temporary folder\n");
        return 1;
    }
    const std::string font = writeFont(folder);

    // Fixed steps of 1/60 s for the director, so every drawn frame advances the same game time
    // whatever the wall time.
    LKFixedStepClock clock(1.0 / 60, false);
    LKClock::setCurrent(&clock);
    LKPoolManager::sharedPoolManager()->push();
    LKDirector* director = LKDirector::sharedDirector();
    director->setOpenGLView(LKEGLView::sharedOpenGLView());
    director->setProjection(kLKDirectorProjection2D);

    run(director, font, kLKLabelAutomaticWidth, kLKTextAlignmentLeft, "one line, left");
    run(director, font, 200, kLKTextAlignmentCenter, "width 200, centred");

    director->end();
    director->mainLoop();
    LKClock::setCurrent(nullptr);
    // Deletes the font page, its description and the temporary folder.
    std::filesystem::remove_all(folder);
    return 0;
}
