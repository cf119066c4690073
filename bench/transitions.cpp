// Prints microseconds per frame, drawn headless at 960 x 640 with a fixed frame time, GPU work
// included (glFinish after the frames), for: a page-turn transition between two scenes of sprites, a
// 32 x 24 waves effect on a scene of sprites, and a 18 x 12 turn-off-tiles transition. A plain frame
// of the same scene is the baseline. The effects run far longer than the frames measured.
#include "BenchTiming.h"
#include "HeadlessDirector.h"
#include "lark.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <functional>
#include <vector>

using namespace lark;

namespace {

using namespace bench;

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kFrames = 200;
constexpr int kSprites = 100;
constexpr float kLong = 1000;

LKScene* spriteScene(LKTexture2D* texture)
{
    LKScene* scene = LKScene::create();
    for (int i = 0; i < kSprites; ++i) {
        LKSprite* sprite = LKSprite::createWithTexture(texture);
        sprite->setPosition(
            LKPoint(static_cast<float>((i * 97) % kWidth), static_cast<float>((i * 53) % kHeight)));
        scene->addChild(sprite);
    }
    return scene;
}

void report(LKDirector* director, const char* name, const std::function<LKScene*()>& makeScene)
{
    LKScene* scene = makeScene();
    director->replaceScene(scene);
    director->drawScene();
    director->drawScene();
    glFinish();
    const double seconds = measure([&] {
        for (int f = 0; f < kFrames; ++f)
            director->drawScene();
        glFinish();
    });
    printf("%-34s %9.1f us/frame\n", name, seconds * 1e6 / kFrames);
}

} // namespace

int main()
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    HeadlessDirector headless(kWidth, kHeight);
    LKDirector* director = headless.director();
    if (!director)
        return 1;

    std::vector<unsigned char> pixels(32 * 32 * 4, 255);
    LKTexture2D* texture = new LKTexture2D();
    texture->initWithData(
        pixels.data(), pixels.size(), kLKTexture2DPixelFormat_RGBA8888, 32, 32, LKSize(32, 32));

    director->runWithScene(spriteScene(texture));
    director->drawScene();

    struct Case {
        const char* name;
        std::function<LKScene*()> make;
    } cases[] = {
        { "plain, 100 sprites", [&] { return spriteScene(texture); } },
        { "page turn 16 x 12",
            [&] { return LKTransitionPageTurn::create(kLong, spriteScene(texture), false); } },
        { "waves 32 x 24, 100 sprites",
            [&] {
                LKScene* scene = spriteScene(texture);
                scene->runAction(LKWaves::create(kLong, LKSize(32, 24), 4, 20, true, true));
                return scene;
            } },
        { "turn-off tiles 18 x 12",
            [&] { return LKTransitionTurnOffTiles::create(kLong, spriteScene(texture)); } },
    };
    for (const Case& c : cases) {
        LKPoolManager::sharedPoolManager()->push();
        report(director, c.name, c.make);
        LKPoolManager::sharedPoolManager()->pop();
    }

    texture->release();
    return 0;
}
