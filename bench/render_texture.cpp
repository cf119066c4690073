// Prints microseconds per frame, drawn headless at 960 x 640 with a fixed frame time, GPU work
// included (glFinish after the frames), for: a 1024 x 1024 render texture cleared and redrawn with
// its children every frame by auto-draw, the same texture only cleared, and a scene drawn through an
// 18 x 12 grid of each kind. A plain frame of the same scene is the baseline.
#include "BenchTiming.h"
#include "HeadlessDirector.h"
#include "SceneFrames.h"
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

// Sprites spread over the window, as the children of the given node.
void addSprites(LKNode* parent, LKTexture2D* texture)
{
    for (int i = 0; i < kSprites; ++i) {
        LKSprite* sprite = LKSprite::createWithTexture(texture);
        sprite->setPosition(
            LKPoint(static_cast<float>((i * 97) % kWidth), static_cast<float>((i * 53) % kHeight)));
        parent->addChild(sprite);
    }
}

void report(LKDirector* director, const char* name, LKScene* scene)
{
    runScene(director, scene);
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

    const std::function<LKScene*()> scenes[] = {
        [&] {
            LKScene* scene = LKScene::create();
            addSprites(scene, texture);
            return scene;
        },
        [&] {
            LKScene* scene = LKScene::create();
            LKRenderTexture* target = LKRenderTexture::create(1024, 1024);
            target->setAutoDraw(true);
            target->setClearFlags(GL_COLOR_BUFFER_BIT);
            target->setPosition(LKPoint(kWidth / 2, kHeight / 2));
            addSprites(target, texture);
            scene->addChild(target);
            return scene;
        },
        [&] {
            LKScene* scene = LKScene::create();
            LKRenderTexture* target = LKRenderTexture::create(1024, 1024);
            target->setAutoDraw(true);
            target->setClearFlags(GL_COLOR_BUFFER_BIT);
            scene->addChild(target);
            return scene;
        },
        [&] {
            LKScene* scene = LKScene::create();
            LKNode* node = LKNode::create();
            addSprites(node, texture);
            LKGrid3D* grid = LKGrid3D::create(LKSize(18, 12));
            node->setGrid(grid);
            grid->setActive(true);
            scene->addChild(node);
            return scene;
        },
        [&] {
            LKScene* scene = LKScene::create();
            LKNode* node = LKNode::create();
            addSprites(node, texture);
            LKTiledGrid3D* grid = LKTiledGrid3D::create(LKSize(18, 12));
            node->setGrid(grid);
            grid->setActive(true);
            scene->addChild(node);
            return scene;
        },
    };
    const char* names[]
        = { "plain, 100 sprites", "render texture 1024, 100 sprites", "render texture 1024, cleared only",
              "3D grid 18 x 12, 100 sprites", "tiled grid 18 x 12, 100 sprites" };
    for (size_t i = 0; i < sizeof(names) / sizeof(names[0]); ++i) {
        LKPoolManager::sharedPoolManager()->push();
        report(director, names[i], scenes[i]());
        LKPoolManager::sharedPoolManager()->pop();
    }

    texture->release();
    return 0;
}
