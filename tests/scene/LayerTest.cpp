/*
 * Tests the layer family on top of the shared director and a recording script engine. Plain layers
 * take the window size and forward keypad and accelerometer input to scripts. Colour layers keep
 * four corner vertices and colours in step with size, colour and opacity, gradients interpolate
 * corner colours along a direction vector, and a multiplex shows one of its layers as its only
 * child. A second fixture draws colour and gradient layers into the render fixture's offscreen
 * framebuffer and reads pixels back. Both fixtures set the window size before creating layers,
 * because a new layer takes it as its content size.
 */
#include "lark.h"

#include "../render/RenderFixture.h"
#include "RecordingScriptEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace lark;
using lark::testing::RecordingScriptEngine;

namespace {

::testing::AssertionResult colorNear(const lkColor4F& actual, const lkColor4F& expected)
{
    // The channels are copied into arrays so one loop can check them. A tolerance of 0.002 is
    // about half of one 8-bit step (1/255 is about 0.0039), so byte colours converted to floats
    // must round to the expected value.
    const float a[4] = { actual.r, actual.g, actual.b, actual.a };
    const float e[4] = { expected.r, expected.g, expected.b, expected.a };
    for (int i = 0; i < 4; ++i) {
        if (std::fabs(a[i] - e[i]) > 0.002f)
            return ::testing::AssertionFailure()
                << "(" << a[0] << ", " << a[1] << ", " << a[2] << ", " << a[3] << ") is not (" << e[0] << ", "
                << e[1] << ", " << e[2] << ", " << e[3] << ")";
    }
    return ::testing::AssertionSuccess();
}

class LayerTest : public ::testing::Test {
protected:
    // The 320 x 480 window becomes the default layer size. The accelerometer delegate and interval
    // are reset so that the checks before any layer runs start from a known state.
    void SetUp() override
    {
        LKPoolManager::sharedPoolManager()->push();
        engine = RecordingScriptEngine::install();
        director = LKDirector::sharedDirector();
        director->setWinSize(LKSize(320, 480));
        accelerometer = AccelerometerDispatcher::sharedAccelerometerDispather();
        // Passing null clears the dispatcher's single delegate.
        accelerometer->addDelegate(nullptr);
        accelerometer->setAccelerometerInterval(0.0f);
    }

    void TearDown() override
    {
        // Cleared again so no layer freed by the pool purge is left as the accelerometer delegate.
        accelerometer->addDelegate(nullptr);
        director->release();
        LKShaderCache::purgeSharedShaderCache();
        LKPoolManager::purgePoolManager();
        LKScriptEngineManager::purgeSharedManager();
    }

    // Counts the recorded keypad script calls for one layer and one key code.
    size_t keypadCalls(LKLayer* layer, int key) const
    {
        size_t n = 0;
        for (const auto& call : engine->calls)
            n += call.name == "executeLayerKeypadEvent" && call.subject == layer && call.a == key;
        return n;
    }

    RecordingScriptEngine* engine = nullptr;
    LKDirector* director = nullptr;
    AccelerometerDispatcher* accelerometer = nullptr;
};

TEST_F(LayerTest, IsAWindowSizedNodeCaughtByTouchesAnywhere)
{
    LKLayer* layer = LKLayer::create();
    EXPECT_TRUE(layer->getContentSize().equals(LKSize(320, 480)));
    EXPECT_TRUE(layer->getAnchorPoint().equals(LKPoint(0.5f, 0.5f)));
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_FALSE(layer->isTouchEnabled());
    EXPECT_EQ(layer->getTouchMode(), kLKTouchesOneByOne);
    EXPECT_FALSE(layer->isKeypadEnabled());
    EXPECT_FALSE(layer->isAccelerometerEnabled());
    // Its box is the window wherever it and its children are.
    layer->setPosition(LKPoint(100, 100));
    layer->setContentSize(LKSize(10, 10));
    EXPECT_TRUE(layer->getCascadeBoundingBox().equals(LKRect(0, 0, 320, 480)));
    // Once reset, the box is the layer's own rectangle at its position: origin 100,100 with size
    // 10 x 10.
    layer->resetCascadeBoundingBox();
    EXPECT_TRUE(layer->getCascadeBoundingBox().equals(LKRect(100, 100, 10, 10)));

    // The scene is a layer with its own start: no window-wide box of its own.
    LKScene* scene = LKScene::create();
    EXPECT_NE(dynamic_cast<LKLayer*>(scene), nullptr);
}

TEST_F(LayerTest, KeypadKeysReachTheScriptsWhileTheLayerRuns)
{
    LKKeypadDispatcher* keypad = director->getKeypadDispatcher();
    LKLayer* layer = LKLayer::create();
    layer->setKeypadEnabled(true);
    // Enabled but not running, so the layer has not registered with the dispatcher yet.
    EXPECT_EQ(keypad->getDelegates()->count(), 0u);

    layer->onEnter();
    // Entering registers the layer with the director's keypad dispatcher.
    EXPECT_EQ(keypad->getDelegates()->count(), 1u);
    keypad->dispatchKeypadMSG(kTypeBackClicked);
    EXPECT_EQ(keypadCalls(layer, kTypeBackClicked), 0u); // no listener, nothing sent

    // Once a keypad listener exists, each key reaches the scripts once with its own code.
    layer->addScriptEventListener(KEYPAD_EVENT, 4);
    keypad->dispatchKeypadMSG(kTypeBackClicked);
    keypad->dispatchKeypadMSG(kTypeMenuClicked);
    EXPECT_EQ(keypadCalls(layer, kTypeBackClicked), 1u);
    EXPECT_EQ(keypadCalls(layer, kTypeMenuClicked), 1u);

    // On a running layer, toggling the flag unregisters and registers at once.
    layer->setKeypadEnabled(false);
    EXPECT_EQ(keypad->getDelegates()->count(), 0u);
    layer->setKeypadEnabled(true);
    EXPECT_EQ(keypad->getDelegates()->count(), 1u);
    // Exiting unregisters, so the later back key adds no script call.
    layer->onExit();
    EXPECT_EQ(keypad->getDelegates()->count(), 0u);
    keypad->dispatchKeypadMSG(kTypeBackClicked);
    EXPECT_EQ(keypadCalls(layer, kTypeBackClicked), 1u);
}

TEST_F(LayerTest, TheLastLayerToEnableTheAccelerometerGetsTheSamples)
{
    LKLayer* first = LKLayer::create();
    LKLayer* second = LKLayer::create();
    first->addScriptEventListener(ACCELERATE_EVENT, 1);
    second->addScriptEventListener(ACCELERATE_EVENT, 2);

    // Not running: only the flag, and no interval change.
    first->setAccelerometerEnabled(true);
    // Before the layer runs, the interval is only stored, so the dispatcher keeps 0.
    first->setAccelerometerInterval(0.5);
    EXPECT_EQ(accelerometer->delegate_(), nullptr);
    EXPECT_EQ(accelerometer->getAccelerometerInterval(), 0.0f);

    first->onEnter();
    // Only first has the accelerometer enabled, so first becomes the delegate even though second
    // entered later.
    second->onEnter();
    EXPECT_EQ(accelerometer->delegate_(), first);
    first->setAccelerometerInterval(0.5);
    EXPECT_FLOAT_EQ(accelerometer->getAccelerometerInterval(), 0.5f);
    // second has not enabled the accelerometer, so its interval does not reach the dispatcher,
    // which keeps 0.5.
    second->setAccelerometerInterval(0.25); // off on this one
    EXPECT_FLOAT_EQ(accelerometer->getAccelerometerInterval(), 0.5f);

    // Enabling on a running layer takes the delegate over from first.
    second->setAccelerometerEnabled(true);
    EXPECT_EQ(accelerometer->delegate_(), second);
    LKAcceleration sample;
    sample.x = 0.5;
    // A sample given to the delegate reaches the scripts once, with second as the subject.
    accelerometer->delegate_()->didAccelerate(&sample);
    EXPECT_EQ(engine->count("executeAccelerometerEvent"), 1u);
    EXPECT_EQ(engine->calls.back().subject, second);

    // Either one leaving clears the delegate for both, until one sets itself again.
    first->onExit();
    EXPECT_EQ(accelerometer->delegate_(), nullptr);
    // An enabled layer sets itself as the delegate again when its enter transition finishes.
    second->onEnterTransitionDidFinish();
    EXPECT_EQ(accelerometer->delegate_(), second);
    // Disabling the current delegate clears it.
    second->setAccelerometerEnabled(false);
    EXPECT_EQ(accelerometer->delegate_(), nullptr);
    second->onExit();
}

TEST_F(LayerTest, ColourLayerCornersFollowItsSizeColourAndOpacity)
{
    LKLayerColor* clear = LKLayerColor::create();
    EXPECT_TRUE(clear->getContentSize().equals(LKSize(320, 480)));
    // Checks each of the four corners only when the colour array exists; the default colour layer
    // is transparent black.
    for (const lkColor4F& corner : clear->getSquareColors()
            ? std::vector<lkColor4F>(clear->getSquareColors(), clear->getSquareColors() + 4)
            : std::vector<lkColor4F> {})
        EXPECT_TRUE(colorNear(corner, lkColor4F { 0, 0, 0, 0 }));
    // The default blend is source alpha over one minus source alpha.
    EXPECT_EQ(clear->getBlendFunc().src, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(clear->getBlendFunc().dst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_FALSE(clear->isOpacityModifyRGB());

    // Byte channels divide by 255: 255, 0, 51 and 102 give 1, 0, 0.2 and 0.4 at every corner.
    LKLayerColor* layer = LKLayerColor::create(lkColor4B { 255, 0, 51, 102 }, 40, 30);
    const lkVertex2F* v = layer->getSquareVertices();
    // Corners are bottom-left, bottom-right, top-left and top-right of a 40 x 30 rectangle from
    // the origin.
    const float expected[4][2] = { { 0, 0 }, { 40, 0 }, { 0, 30 }, { 40, 30 } };
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, expected[i][0]);
        EXPECT_FLOAT_EQ(v[i].y, expected[i][1]);
        EXPECT_TRUE(colorNear(layer->getSquareColors()[i], lkColor4F { 1, 0, 0.2f, 0.4f }));
    }
    // v points into the layer, so a size change is seen through the same pointer, for example the
    // top-right corner moving to x 50.
    layer->changeWidth(50);
    EXPECT_TRUE(layer->getContentSize().equals(LKSize(50, 30)));
    EXPECT_FLOAT_EQ(v[3].x, 50);
    EXPECT_FLOAT_EQ(v[3].y, 30);
    layer->changeHeight(20);
    EXPECT_TRUE(layer->getContentSize().equals(LKSize(50, 20)));
    layer->changeWidthAndHeight(5, 6);
    EXPECT_FLOAT_EQ(v[1].x, 5);
    EXPECT_FLOAT_EQ(v[2].y, 6);

    // Full opacity and green make every corner opaque green.
    layer->setOpacity(255);
    layer->setColor(lkc3(0, 255, 0));
    EXPECT_TRUE(colorNear(layer->getSquareColors()[2], lkColor4F { 0, 1, 0, 1 }));
    // A parent's cascaded colour changes the displayed colour only; the corners wait for updateColor.
    LKNode* parent = LKNode::create();
    parent->setCascadeColorEnabled(true);
    parent->addChild(layer);
    parent->setColor(lkc3(0, 0, 0));
    // The corner still shows the layer's own green, not the cascaded black.
    EXPECT_TRUE(colorNear(layer->getSquareColors()[2], lkColor4F { 0, 1, 0, 1 }));
}

TEST_F(LayerTest, GradientCornersInterpolateAlongTheVector)
{
    const lkColor4B red { 255, 0, 0, 255 };
    const lkColor4B clearBlue { 0, 0, 255, 0 };
    const lkColor4F R { 1, 0, 0, 1 };
    const lkColor4F B { 0, 0, 1, 0 };
    // Weights the start by t: t of 1 gives the start colour and t of 0 gives the end colour.
    auto mix = [](const lkColor4F& s, const lkColor4F& e, float t) {
        return lkColor4F { e.r + (s.r - e.r) * t, e.g + (s.g - e.g) * t, e.b + (s.b - e.b) * t,
            e.a + (s.a - e.a) * t };
    };
    struct Case {
        const char* name;
        LKPoint vector;
        bool compressed;
        lkColor4F corners[4]; // bottom-left, bottom-right, top-left, top-right
    };
    const Case cases[] = {
        { "down", LKPoint(0, -1), true, { B, B, R, R } },
        { "down, longer", LKPoint(0, -7), true, { B, B, R, R } },
        { "right", LKPoint(1, 0), true, { R, B, R, B } },
        { "down, uncompressed", LKPoint(0, -1), false,
            { mix(R, B, 0.1464f), mix(R, B, 0.1464f), mix(R, B, 0.8536f), mix(R, B, 0.8536f) } },
        { "diagonal", LKPoint(1, 1), true, { R, mix(R, B, 0.5f), mix(R, B, 0.5f), B } },
        // No direction: the plain colour and opacity of the layer, start and end opacities ignored.
        { "none", LKPoint(0, 0), true, { R, R, R, R } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LKLayerGradient* gradient = LKLayerGradient::create(red, clearBlue, c.vector);
        // Setting the flag after creation must refresh the corners it changes.
        gradient->setCompressedInterpolation(c.compressed);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(colorNear(gradient->getSquareColors()[i], c.corners[i])) << "corner " << i;
    }

    LKLayerGradient* gradient = LKLayerGradient::create();
    // Defaults are a downward vector, full start, end and layer opacity, and compressed
    // interpolation.
    EXPECT_TRUE(gradient->getVector().equals(LKPoint(0, -1)));
    EXPECT_EQ(gradient->getStartOpacity(), 255);
    EXPECT_EQ(gradient->getEndOpacity(), 255);
    EXPECT_EQ(gradient->getOpacity(), 255);
    EXPECT_TRUE(gradient->isCompressedInterpolation());
    gradient->setStartColor(lkc3(0, 255, 0));
    EXPECT_EQ(gradient->getStartColor().g, 255);
    gradient->setEndColor(lkc3(0, 0, 255));
    gradient->setEndOpacity(0);
    gradient->setOpacity(128);
    // With the downward vector, the top-left corner takes the start colour with alpha 128/255 from
    // the layer opacity. The bottom-left takes the end colour with alpha 0 from the end opacity.
    EXPECT_TRUE(colorNear(gradient->getSquareColors()[2], lkColor4F { 0, 1, 0, 128 / 255.0f }));
    EXPECT_TRUE(colorNear(gradient->getSquareColors()[0], lkColor4F { 0, 0, 1, 0 }));
    gradient->setStartOpacity(0);
    // A start opacity of 0 zeroes the top alpha even though the layer opacity is 128.
    EXPECT_TRUE(colorNear(gradient->getSquareColors()[2], lkColor4F { 0, 1, 0, 0 }));
}

TEST_F(LayerTest, MultiplexShowsOneLayerAtATime)
{
    LKLayer* a = LKLayer::create();
    LKLayer* b = LKLayer::create();
    LKLayer* c = LKLayer::create();
    b->setTag(7);
    // The list ends at null. The first layer becomes the multiplex's only child.
    LKLayerMultiplex* multiplex = LKLayerMultiplex::create(a, b, nullptr);
    ASSERT_NE(multiplex, nullptr);
    EXPECT_EQ(multiplex->getLayers()->count(), 2u);
    EXPECT_EQ(multiplex->getChildrenCount(), 1u);
    EXPECT_EQ(a->getParent(), multiplex);

    // An added layer joins the list but is not shown.
    multiplex->addLayer(c);
    EXPECT_EQ(c->getParent(), nullptr);
    // Switching swaps the shown child, so a loses its parent and b, found by its tag, takes its
    // place.
    multiplex->switchTo(1);
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(multiplex->getChildByTag(7), b);
    multiplex->switchTo(1); // out and in again
    EXPECT_EQ(multiplex->getChildrenCount(), 1u);
    EXPECT_EQ(b->getParent(), multiplex);

    // Refused: an index past the list.
    multiplex->switchTo(3);
    EXPECT_EQ(multiplex->getEnabledLayer(), 1u);

    // Taken before the switch so the drop can be measured relative to it.
    const unsigned int retained = b->retainCount();
    multiplex->switchToAndReleaseMe(2);
    EXPECT_EQ(b->retainCount(), retained - 2); // out of the children and of the list
    // The slot stays as null, so c keeps index 2 and switching to index 1 is refused.
    EXPECT_EQ(multiplex->getLayers()->objectAtIndex(1), nullptr);
    multiplex->switchTo(1); // the released entry: refused
    EXPECT_EQ(multiplex->getEnabledLayer(), 2u);
    EXPECT_EQ(c->getParent(), multiplex);

    LKArray* list = LKArray::create(a, b, nullptr);
    LKLayerMultiplex* fromArray = LKLayerMultiplex::createWithArray(list);
    ASSERT_NE(fromArray, nullptr);
    EXPECT_EQ(fromArray->getLayers()->count(), 2u);
    EXPECT_EQ(a->getParent(), fromArray);
    // An empty array and a null layer both yield no multiplex.
    EXPECT_EQ(LKLayerMultiplex::createWithArray(LKArray::create()), nullptr);
    EXPECT_EQ(LKLayerMultiplex::createWithLayer(nullptr), nullptr);

    LKLayerMultiplex* empty = LKLayerMultiplex::create();
    ASSERT_NE(empty, nullptr);
    // With no layers at creation the list is null. Adding and switching then leave the multiplex
    // without children.
    EXPECT_EQ(empty->getLayers(), nullptr);
    empty->addLayer(a);
    empty->switchTo(0);
    empty->switchToAndReleaseMe(0);
    EXPECT_EQ(empty->getChildrenCount(), 0u);
}

// Drawn headless into a 16 x 16 framebuffer with a 2D projection of the same size.
class LayerRenderTest : public lark::testing::RenderTest {
protected:
    void SetUp() override
    {
        // Registered as a fixture step so the render context exists before the cache is purged and
        // shaders are rebuilt.
        RenderTest::SetUp();
        // A cache made by tests without a context holds no working programs.
        LKShaderCache::purgeSharedShaderCache();
        LKPoolManager::sharedPoolManager()->push();
        director = LKDirector::sharedDirector();
        // The window is kSize square, matching the framebuffer, and the orthographic projection
        // maps one unit to one pixel with the origin at the bottom-left.
        director->setWinSize(LKSize(kSize, kSize));
        mxMat4 ortho;
        mxMat4OrthographicProjection(&ortho, 0, kSize, 0, kSize, -1024, 1024);
        mxGLMatrixMode(GL_PROJECTION);
        mxGLLoadIdentity();
        mxGLMultMatrix(&ortho);
        mxGLMatrixMode(GL_MODELVIEW);
        mxGLLoadIdentity();
        // Blending is on with one and zero, so each draw overwrites pixels unless a layer sets its
        // own blend function.
        lkGLBlendFunc(GL_ONE, GL_ZERO);
        glEnable(GL_BLEND);
    }

    void TearDown() override
    {
        director->release();
        mxGLFreeAll();
        LKPoolManager::purgePoolManager();
        RenderTest::TearDown();
    }

    LKDirector* director = nullptr;
};

TEST_F(LayerRenderTest, GradientIsOpaqueRedAtTheTopAndTransparentAtTheBottom)
{
    LKLayerGradient* gradient
        = LKLayerGradient::create(lkColor4B { 255, 0, 0, 255 }, lkColor4B { 0, 0, 255, 0 });
    // Without a working program the draw would produce nothing, so the test stops here.
    ASSERT_NE(gradient->getShaderProgram(), nullptr);
    // Written as they are, not blended over the clear colour.
    gradient->setBlendFunc(lkBlendFunc { GL_ONE, GL_ZERO });
    // The global draw counter must rise by exactly one for one layer draw.
    const unsigned int draws = g_uNumberOfDraws;
    gradient->draw();
    EXPECT_EQ(g_uNumberOfDraws, draws + 1);
    // The default vector points down, so the top row shows the start colour and the bottom row the
    // end colour. The middle row is about halfway, 128 for each changing channel, within a
    // tolerance of 12.
    EXPECT_TRUE(lark::testing::pixelNear(pixelAt(8, kSize - 1), { { 255, 0, 0, 255 } }, 12));
    EXPECT_TRUE(lark::testing::pixelNear(pixelAt(8, 0), { { 0, 0, 255, 0 } }, 12));
    EXPECT_TRUE(lark::testing::pixelNear(pixelAt(0, 8), { { 128, 0, 128, 128 } }, 12));
}

TEST_F(LayerRenderTest, ColourLayerFillsOnlyItsRectangle)
{
    LKLayerColor* layer = LKLayerColor::create(lkColor4B { 0, 255, 0, 255 }, 8, 4);
    layer->draw();
    // The 8 x 4 rectangle starts at the origin: 2,2 lies inside, 12,2 lies to its right and 2,6
    // lies above it.
    EXPECT_TRUE(lark::testing::pixelNear(pixelAt(2, 2), { { 0, 255, 0, 255 } }, 2));
    EXPECT_TRUE(lark::testing::pixelNear(pixelAt(12, 2), { { 0, 0, 0, 0 } }, 2));
    EXPECT_TRUE(lark::testing::pixelNear(pixelAt(2, 6), { { 0, 0, 0, 0 } }, 2));

    // Transparent until its opacity is raised.
    glClear(GL_COLOR_BUFFER_BIT);
    LKLayerColor* clear = LKLayerColor::create();
    // The default colour layer fills the window but has zero alpha, so the cleared pixels stay
    // clear.
    clear->draw();
    EXPECT_TRUE(lark::testing::pixelNear(pixelAt(8, 8), { { 0, 0, 0, 0 } }, 2));
}

} // namespace
