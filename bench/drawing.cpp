// Prints microseconds per frame, drawn headless at 960 x 640 with a fixed frame time, for a draw
// node of 10,000 segments (kept, and rebuilt every frame) and for 100 clipping nodes, nested and
// side by side. Whole frames include the GPU (glFinish after the last); the CPU figure is the
// scene's visit with a 1 x 1 viewport, which keeps fill out of it but not llvmpipe's vertex work.
#include "BenchTiming.h"
#include "HeadlessDirector.h"
#include "SceneFrames.h"
#include "lark.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdio>
#include <functional>

using namespace lark;

namespace {

using namespace bench;

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kFrames = 200;
constexpr int kSegments = 10000;
constexpr int kClippers = 100;

void addSegments(LKDrawNode* node, int frame)
{
    for (int i = 0; i < kSegments; ++i) {
        const float x = static_cast<float>((i * 37 + frame) % kWidth);
        const float y = static_cast<float>((i * 91) % kHeight);
        node->drawSegment(
            LKPoint(x, y), LKPoint(x + 12, y + 5), 1.5f, lkColor4F { (i % 3) / 2.0f, (i % 5) / 4.0f, 1, 1 });
    }
}

// A stencil of one solid rectangle in its own space.
class RectStencil : public LKNode {
public:
    static RectStencil* create(const LKRect& rect)
    {
        RectStencil* node = new RectStencil();
        node->m_rect = rect;
        node->autorelease();
        return node;
    }
    void draw() override
    {
        lkDrawSolidRect(m_rect.origin, LKPoint(m_rect.getMaxX(), m_rect.getMaxY()), lkColor4F { 1, 1, 1, 1 });
    }

private:
    LKRect m_rect;
};

// Runs the scene for the frames, calling the step before each, and prints the figures.
void report(LKDirector* director, LKScene* scene, const char* name, const std::function<void(int)>& step)
{
    runScene(director, scene);
    const FrameFigures figures = measureFrames(director, scene, kFrames, kWidth, kHeight, step);
    printf("%-40s frame %9.1f us   cpu %9.1f us\n", name, figures.frameMicroseconds, figures.cpuMicroseconds);
}

void drawNode(LKDirector* director)
{
    LKPoolManager::sharedPoolManager()->push();
    LKScene* scene = LKScene::create();
    LKDrawNode* node = LKDrawNode::create();
    scene->addChild(node);
    addSegments(node, 0);
    // Appending alone, without GL.
    const double appendSeconds = measure([&] {
        for (int f = 0; f < kFrames; ++f) {
            node->clear();
            addSegments(node, f);
        }
    });
    printf("%-40s cpu %9.1f us\n", "draw node, appending 10000 segments", appendSeconds * 1e6 / kFrames);
    report(director, scene, "draw node, 10000 segments kept", [](int) {});
    report(director, scene, "draw node, 10000 segments every frame", [node](int f) {
        node->clear();
        addSegments(node, f);
    });
    LKPoolManager::sharedPoolManager()->pop();
}

void clippingNodes(LKDirector* director)
{
    LKPoolManager::sharedPoolManager()->push();
    // Nested: each level clips to a slightly smaller rectangle; past the stencil's bits they draw
    // unclipped, but every level still pays its visit.
    LKScene* nested = LKScene::create();
    LKNode* parent = nested;
    for (int i = 0; i < kClippers; ++i) {
        const float inset = static_cast<float>(i * 3);
        LKClippingNode* clipper = LKClippingNode::create(
            RectStencil::create(LKRect(inset, inset, kWidth - 2 * inset, kHeight - 2 * inset)));
        clipper->addChild(
            LKLayerColor::create(lkColor4B { static_cast<GLubyte>(i * 2), 40, 200, 255 }, 64, 64));
        parent->addChild(clipper);
        parent = clipper;
    }
    report(director, nested, "100 nested clipping nodes", [](int) {});

    LKScene* siblings = LKScene::create();
    for (int i = 0; i < kClippers; ++i) {
        const float x = static_cast<float>((i % 10) * 96);
        const float y = static_cast<float>((i / 10) * 64);
        LKClippingNode* clipper = LKClippingNode::create(RectStencil::create(LKRect(x, y, 80, 50)));
        LKLayerColor* content
            = LKLayerColor::create(lkColor4B { 200, static_cast<GLubyte>(i * 2), 40, 255 }, 90, 60);
        content->setPosition(LKPoint(x, y));
        clipper->addChild(content);
        siblings->addChild(clipper);
    }
    report(director, siblings, "100 sibling clipping nodes", [](int) {});
    LKPoolManager::sharedPoolManager()->pop();
}

} // namespace

int main()
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    // Depth with stencil, as the host's view has: the clipping nodes need the stencil.
    HeadlessDirector headless(kWidth, kHeight, 0x88F0);
    LKDirector* director = headless.director();
    if (!director)
        return 1;

    drawNode(director);
    clippingNodes(director);

    return 0;
}
