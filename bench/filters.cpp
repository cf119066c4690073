// Prints, for each filter kind, 200 one-filter 64 x 64 sprites drawn headless at 960 x 640 with a
// fixed frame time: the mean frame time, and the main thread's CPU time per frame spent visiting
// them (state changes, uniform uploads, the draw calls) with the fill kept out (a 1 x 1 viewport and
// glFinish around each frame; Mesa's llvmpipe still runs the vertex stage inside the draw calls).
// Then the time to bake a three-filter chain on a 512 x 512 texture, and, for each kind, the first
// filter (compile, link and one draw) against a second filter that reuses the shared program.
#include "BenchTiming.h"
#include "HeadlessDirector.h"
#include "lark.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace lark;
using namespace lark::extension;

namespace {

using namespace bench;

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr unsigned int kSprites = 200;
// Frames per measurement; the first argument may give another count.
int s_frames = 300;

struct Kind {
    const char* name;
    std::function<LKFilter*()> make;
};

const std::vector<Kind>& kinds()
{
    static const std::vector<Kind> all = {
        { "gray", [] { return LKGrayFilter::create(); } },
        { "rgb", [] { return LKRGBFilter::create(0.5f, 1, 1.5f); } },
        { "hue", [] { return LKHueFilter::create(90); } },
        { "brightness", [] { return LKBrightnessFilter::create(0.2f); } },
        { "contrast", [] { return LKContrastFilter::create(1.5f); } },
        { "exposure", [] { return LKExposureFilter::create(1); } },
        { "gamma", [] { return LKGammaFilter::create(2); } },
        { "saturation", [] { return LKSaturationFilter::create(1.5f); } },
        { "haze", [] { return LKHazeFilter::create(0.2f, 0.1f); } },
        { "sharpen", [] { return LKSharpenFilter::create(0.5f, 1); } },
        { "drop shadow", [] { return LKDropShadowFilter::create(); } },
        { "hblur", [] { return LKHBlurFilter::create(0.1f); } },
        { "vblur", [] { return LKVBlurFilter::create(0.1f); } },
        { "gaussian hblur", [] { return LKGaussianHBlurFilter::create(2); } },
        { "gaussian vblur", [] { return LKGaussianVBlurFilter::create(2); } },
        { "zoom blur", [] { return LKZoomBlurFilter::create(2, 0.5f, 0.5f); } },
        { "motion blur", [] { return LKMotionBlurFilter::create(2, 30); } },
    };
    return all;
}

LKTexture2D* newTexture(unsigned int side)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(side) * side * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 31);
    LKTexture2D* texture = new LKTexture2D();
    texture->initWithData(pixels.data(), pixels.size(), kLKTexture2DPixelFormat_RGBA8888, side, side,
        LKSize(static_cast<float>(side), static_cast<float>(side)));
    return texture;
}

void drawKind(LKDirector* director, LKTexture2D* texture, const Kind& kind)
{
    LKPoolManager::sharedPoolManager()->push();
    LKScene* scene = LKScene::create();
    for (unsigned int i = 0; i < kSprites; ++i) {
        LKFilteredSpriteWithOne* sprite = LKFilteredSpriteWithOne::createWithTexture(texture);
        sprite->setFilter(kind.make());
        sprite->setPosition(LKPoint(static_cast<float>((i * 37) % kWidth), static_cast<float>((i * 91) % kHeight)));
        scene->addChild(sprite);
    }
    if (director->getRunningScene())
        director->replaceScene(scene);
    else
        director->runWithScene(scene);
    director->drawScene();
    director->drawScene();

    glFinish();
    double frameSeconds = measure([&] {
        for (int f = 0; f < s_frames; ++f)
            director->drawScene();
        glFinish();
    });

    glViewport(0, 0, 1, 1);
    double cpuSeconds = 0;
    for (int f = 0; f < s_frames; ++f) {
        glFinish();
        cpuSeconds += measureThreadCpu([&] {
            scene->visit();
            lkGLFlushQuads();
        });
    }
    glFinish();
    glViewport(0, 0, kWidth, kHeight);
    printf("%-15s %u sprites   frame %7.2f ms   cpu %7.1f us/frame\n", kind.name, kSprites,
        frameSeconds * 1e3 / s_frames, cpuSeconds * 1e6 / s_frames);
    LKPoolManager::sharedPoolManager()->pop();
}

void bakeChain(LKTexture2D* texture)
{
    constexpr int kBakes = 20;
    LKPoolManager::sharedPoolManager()->push();
    LKFilteredSpriteWithMulti* sprite = LKFilteredSpriteWithMulti::createWithTexture(texture);
    LKArray* chain = LKArray::create(LKGrayFilter::create(), LKContrastFilter::create(1.5f), LKHBlurFilter::create(0.05f), nullptr);
    sprite->setFilters(chain);
    glFinish();
    double seconds = measure([&] {
        for (int i = 0; i < kBakes; ++i) {
            sprite->setFilters(chain);
            glFinish();
        }
    });
    printf("bake of gray, contrast, hblur on 512 x 512: %.2f ms\n", seconds * 1e3 / kBakes);
    LKPoolManager::sharedPoolManager()->pop();
}

void compileKinds(LKTexture2D* texture)
{
    for (const Kind& kind : kinds()) {
        LKPoolManager::sharedPoolManager()->push();
        // A fresh cache: the built-in programs are made again outside the timing.
        LKShaderCache::purgeSharedShaderCache();
        LKShaderCache::sharedShaderCache();
        LKFilteredSpriteWithOne* sprite = LKFilteredSpriteWithOne::createWithTexture(texture);
        sprite->setPosition(LKPoint(100, 100));
        // With one draw each: Mesa finishes a program's code at its first draw.
        auto attachAndDraw = [&] {
            sprite->setFilter(kind.make());
            sprite->visit();
            lkGLFlushQuads();
            glFinish();
        };
        glFinish();
        double first = measure(attachAndDraw);
        double shared = measure(attachAndDraw);
        printf("%-15s first %8.3f ms   shared %8.3f ms\n", kind.name, first * 1e3, shared * 1e3);
        LKPoolManager::sharedPoolManager()->pop();
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::atoi(argv[1]) > 0)
        s_frames = std::atoi(argv[1]);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    HeadlessDirector headless(kWidth, kHeight);
    LKDirector* director = headless.director();
    if (!director)
        return 1;
    LKTexture2D* small = newTexture(64);
    LKTexture2D* large = newTexture(512);
    for (const Kind& kind : kinds())
        drawKind(director, small, kind);
    bakeChain(large);
    compileKinds(small);
    small->release();
    large->release();
    return 0;
}
