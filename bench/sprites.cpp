// Prints, for N moving, rotating 64 x 64 sprites of one texture drawn headless at 960 x 640 with a
// fixed frame time, the mean frame time, and the main thread's CPU time per sprite per frame spent
// in update, transform and building the vertex data ("cpu"), then in sending what was built
// ("send": the batch nodes' atlas draws, or the gathered quads' draw calls), with the fill kept out
// (a 1 x 1 viewport and glFinish before and after). Mesa's llvmpipe runs the vertex stage on the
// CPU inside those draw calls, so "send" holds work that a GPU does. Sprites go under batch nodes of
// at most 10,000 sprites each, or straight into the scene, with the renderer gathering their quads
// into shared draw calls or drawing each on its own (its draw calls then count under "cpu"). Sprites
// in the scene sit in groups of one gathered draw call's quads, so that the draw call a long run
// sends while it is being gathered is timed under "send" too.
#include "BenchTiming.h"
#include "HeadlessDirector.h"
#include "SceneFrames.h"
#include "lark.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace lark;

namespace {

using namespace bench;

constexpr int kWidth = 960;
constexpr int kHeight = 640;
// Frames per measurement; the first argument may give another count.
int s_frames = 300;
constexpr unsigned int kPerBatch = 10000;

struct Moving {
    LKSprite* sprite;
    float x, y, dx, dy, spin;
};

// Moves and turns every sprite one frame on.
void step(std::vector<Moving>& sprites)
{
    for (Moving& m : sprites) {
        m.x += m.dx;
        m.y += m.dy;
        if (m.x < 0 || m.x > kWidth)
            m.dx = -m.dx;
        if (m.y < 0 || m.y > kHeight)
            m.dy = -m.dy;
        m.sprite->setPosition(LKPoint(m.x, m.y));
        m.sprite->setRotation(m.sprite->getRotation() + m.spin);
    }
}

enum class Mode { BatchNode, Gathered, OneByOne };

const char* name(Mode mode)
{
    switch (mode) {
    case Mode::BatchNode:
        return "batch node";
    case Mode::Gathered:
        return "scene, gathered";
    case Mode::OneByOne:
        return "scene, one by one";
    }
    return "";
}

void run(LKDirector* director, LKTexture2D* texture, unsigned int count, Mode mode)
{
    const bool batched = mode == Mode::BatchNode;
    lkGLSetQuadGathering(mode != Mode::OneByOne);
    LKPoolManager::sharedPoolManager()->push();
    LKScene* scene = LKScene::create();
    std::vector<LKSpriteBatchNode*> batches;
    std::vector<LKNode*> groups;
    std::vector<Moving> sprites;
    sprites.reserve(count);
    for (unsigned int i = 0; i < count; ++i) {
        LKNode* parent = scene;
        if (batched) {
            if (i % kPerBatch == 0) {
                batches.push_back(LKSpriteBatchNode::createWithTexture(texture, kPerBatch));
                scene->addChild(batches.back());
            }
            parent = batches.back();
        } else {
            if (i % kLKMaxGatheredQuadsPerDraw == 0) {
                groups.push_back(LKNode::create());
                scene->addChild(groups.back());
            }
            parent = groups.back();
        }
        LKSprite* sprite = LKSprite::createWithTexture(texture);
        parent->addChild(sprite);
        float x = static_cast<float>((i * 37) % kWidth);
        float y = static_cast<float>((i * 91) % kHeight);
        sprites.push_back({ sprite, x, y, static_cast<float>(i % 7) - 3, static_cast<float>(i % 5) - 2,
            static_cast<float>(i % 3) + 1 });
    }
    runScene(director, scene);

    // Whole frames, GPU included.
    glFinish();
    double frameSeconds = measure([&] {
        for (int f = 0; f < s_frames; ++f) {
            step(sprites);
            director->drawScene();
        }
        glFinish();
    });

    // CPU work only: update plus what the frame does for each sprite before the GPU draws. Thread
    // time, so that other processes on the machine do not count.
    glViewport(0, 0, 1, 1);
    glFinish();
    double cpuSeconds = 0;
    double sendSeconds = 0;
    for (int f = 0; f < s_frames; ++f) {
        glFinish();
        cpuSeconds += measureThreadCpu([&] {
            step(sprites);
            if (batched) {
                for (LKSpriteBatchNode* batch : batches) {
                    batch->sortAllChildren();
                    LKArray* children = batch->getChildren();
                    for (unsigned int i = 0; i < children->count(); ++i)
                        static_cast<LKNode*>(children->objectAtIndex(i))->updateTransform();
                }
            }
        });
        if (batched) {
            sendSeconds += measureThreadCpu([&] {
                // The quads are up to date: each child's transform finds nothing dirty.
                for (LKSpriteBatchNode* batch : batches)
                    batch->draw();
            });
            continue;
        }
        // The scene's visit, a group at a time: gathering a group fills one draw call and sends
        // nothing, the flush after it sends that call.
        for (LKNode* group : groups) {
            cpuSeconds += measureThreadCpu([&] { group->visit(); });
            sendSeconds += measureThreadCpu([] { lkGLFlushQuads(); });
        }
    }
    glFinish();
    glViewport(0, 0, kWidth, kHeight);

    printf("%-18s %6u sprites   frame %8.2f ms   cpu %7.1f   send %7.1f ns/sprite/frame\n", name(mode), count,
        frameSeconds * 1e3 / s_frames, cpuSeconds * 1e9 / s_frames / count,
        sendSeconds * 1e9 / s_frames / count);
    LKPoolManager::sharedPoolManager()->pop();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::atoi(argv[1]) > 0)
        s_frames = std::atoi(argv[1]);
    // Each line as soon as it is measured: the large runs take a while.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    HeadlessDirector headless(kWidth, kHeight);
    LKDirector* director = headless.director();
    if (!director)
        return 1;

    std::vector<unsigned char> pixels(64 * 64 * 4, 255);
    LKTexture2D* texture = new LKTexture2D();
    texture->initWithData(
        pixels.data(), pixels.size(), kLKTexture2DPixelFormat_RGBA8888, 64, 64, LKSize(64, 64));

    for (Mode mode : { Mode::BatchNode, Mode::Gathered, Mode::OneByOne }) {
        for (unsigned int count : { 1000u, 5000u, 20000u })
            run(director, texture, count, mode);
    }
    lkGLSetQuadGathering(true);
    texture->release();
    return 0;
}
