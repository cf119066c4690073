/*
 * Tests quad gathering: runs of sprite quads that share a program, texture and blend function are
 * held back and sent to GL as one draw call. Any GL state change, direct GL call, render texture
 * or pixel read sends the held quads first. Most cases compare draw counts from g_uNumberOfDraws
 * and pictures from the DrawingTest fixture's render with gathering on and off, and samePicture
 * allows a difference of 1 per channel. Other tests cover splitting long runs, the fallback when
 * GL memory runs out, statistics, the configuration switch, and, through the replaced operator
 * new, that a steady frame allocates nothing.
 */
#include "DrawingTestSupport.h"
#include "SpriteTestSupport.h"
#include "TemporaryFolder.h"

#include "actions/LKActionGrid3D.h"
#include "base/mxmath/mxGLMatrix.h"
#include "nodes/LKLabelAtlas.h"
#include "nodes/LKLabelTTF.h"
#include "nodes/LKMenu.h"
#include "nodes/LKMenuItem.h"
#include "render/LKClippingNode.h"
#include "render/LKClippingRegionNode.h"
#include "render/LKDrawNode.h"
#include "render/LKGLProgram.h"
#include "render/LKGraySprite.h"
#include "render/LKProgressTimer.h"
#include "render/LKRenderTexture.h"
#include "render/LKShaderCache.h"
#include "render/LKSprite.h"
#include "render/LKSpriteBatchNode.h"
#include "render/lkGLExtensions.h"
#include "render/lkGLStateCache.h"
#include "render/lkShaders.h"
#include "scene/LKConfiguration.h"
#include "scene/LKLayer.h"
#include "scene/LKTransition.h"
#include "scene/LKTransitionPageTurn.h"
#include "scene/LKTransitionProgress.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <new>
#include <string>
#include <vector>

// Counts heap allocations while a test asks for it, handing each to the operator new that would
// have run otherwise (the C++ library's, or a sanitizer's), so that every delete still matches.
namespace {
// Set only around the frame FramesAllocateNothingPerQuad measures; TearDown clears it as well.
bool s_countAllocations = false;
unsigned long s_allocations = 0;
using NewFunction = void* (*)(std::size_t);
} // namespace

// Replaces the global operator new for the whole test binary but only counts, leaving the
// allocation itself to the next definition that dlsym finds with RTLD_NEXT.
void* operator new(std::size_t size)
{
    // Looked up once; with nothing to forward to the program aborts rather than return without
    // memory.
    static const NewFunction next = reinterpret_cast<NewFunction>(dlsym(RTLD_NEXT, "_Znwm"));
    if (!next)
        std::abort();
    if (s_countAllocations)
        ++s_allocations;
    return next(size);
}

using namespace lark;
using lark::testing::CallbackNode;
using lark::testing::Framebuffer;
using lark::testing::RGBA;
using lark::testing::TestTexture;

namespace {

constexpr RGBA kQuadRed = { 255, 0, 0, 255 };
constexpr RGBA kQuadGreen = { 0, 255, 0, 255 };
constexpr RGBA kQuadBlue = { 0, 0, 255, 255 };

// A sprite of the texture centred at the point, scaled, tinted.
LKSprite* spriteOf(
    LKTexture2D* texture, LKPoint centre, float scale = 1, lkColor3B colour = { 255, 255, 255 })
{
    LKSprite* sprite = LKSprite::createWithTexture(texture);
    sprite->setPosition(centre);
    sprite->setScale(scale);
    sprite->setColor(colour);
    return sprite;
}

// The position-texture-colour program built anew: it draws as the built-in one does but is not known
// to move positions by the model-view alone, so its quads are never gathered. Autoreleased.
LKGLProgram* programOfItsOwn()
{
    LKGLProgram* program = new LKGLProgram();
    program->initWithVertexShaderByteArray(lkPositionTextureColor_vert, lkPositionTextureColor_frag);
    // The three attributes the built-in position-texture-colour program also uses, so the quads'
    // vertex data fits it.
    program->addAttribute(kLKAttributeNamePosition, kLKVertexAttrib_Position);
    program->addAttribute(kLKAttributeNameColor, kLKVertexAttrib_Color);
    program->addAttribute(kLKAttributeNameTexCoord, kLKVertexAttrib_TexCoords);
    program->link();
    program->updateUniforms();
    program->autorelease();
    return program;
}

// Pixels whose colour differs between the frames.
int differingPixels(const Framebuffer& a, const Framebuffer& b)
{
    // Frames of different sizes count as differing everywhere, a.width x a.height pixels.
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size())
        return a.width * a.height;
    int differing = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        // A pixel counts once, however many of its four channels differ.
        for (size_t c = 0; c < 4; ++c) {
            if (a.rgba[i + c] != b.rgba[i + c]) {
                ++differing;
                break;
            }
        }
    }
    return differing;
}

// Every pixel within 1 of the picture drawn a quad at a time, edges and texel boundaries included.
::testing::AssertionResult samePicture(const Framebuffer& gathered, const Framebuffer& alone)
{
    // An empty frame fails too, so two failed reads cannot pass as one picture.
    if (gathered.width != alone.width || gathered.height != alone.height
        || gathered.rgba.size() != alone.rgba.size() || gathered.rgba.empty())
        return ::testing::AssertionFailure() << "the frames differ in size";
    int differing = 0;
    int worst = 0;
    int worstX = 0;
    int worstY = 0;
    for (int y = 0; y < gathered.height; ++y) {
        for (int x = 0; x < gathered.width; ++x) {
            const RGBA a = gathered.at(x, y);
            const RGBA b = alone.at(x, y);
            // The pixel's largest channel difference; 1 passes as rounding, and the worst pixel is
            // kept for the failure message.
            const int d = std::max(
                { std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a) });
            if (d > 1)
                ++differing;
            if (d > worst) {
                worst = d;
                worstX = x;
                worstY = y;
            }
        }
    }
    if (differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << differing << " pixels differ by more than 1, by up to " << worst << " at " << worstX << ", "
        << worstY << " (" << gathered.at(worstX, worstY) << " gathered, " << alone.at(worstX, worstY)
        << " alone)";
}

class QuadGatheringTest : public lark::testing::DrawingTest {
protected:
    // Restores the switches a test may change, gathering on, the buffer limit back to 0 and
    // allocation counting off, so a failing test cannot leave them for the next.
    void TearDown() override
    {
        lkGLSetQuadGathering(true);
        lkGLSetQuadBufferLimitForTesting(0);
        s_countAllocations = false;
        DrawingTest::TearDown();
    }

    // Draw calls that rendering the frames takes.
    unsigned int drawsFor(LKScene* scene, int frames = 1)
    {
        // Draw calls are counted as the change in g_uNumberOfDraws across the rendered frames.
        const unsigned int before = g_uNumberOfDraws;
        render(scene, frames);
        return g_uNumberOfDraws - before;
    }

    static LKTexture2D* white() { return TestTexture::solid(4, 4, 255, 255, 255, 255); }
    static LKTexture2D* green() { return TestTexture::solid(4, 4, 0, 255, 0, 255); }
};

TEST_F(QuadGatheringTest, RunsOfTheSameProgramTextureAndBlendingTakeOneDrawCall)
{
    using Build = std::function<void(LKScene*, LKTexture2D * a, LKTexture2D * b)>;
    // gathered and alone are the draw calls expected with gathering on and off; each run builds
    // the scene anew, with a red texture as a and a blue one as b.
    const struct {
        const char* name;
        Build build;
        unsigned int gathered;
        unsigned int alone;
    } cases[] = {
        { "six sprites of one texture",
            [](LKScene* s, LKTexture2D* a, LKTexture2D*) {
                // Six sprites in a row with one texture, program and blending: one draw gathered,
                // one per sprite alone.
                for (int i = 0; i < 6; ++i)
                    s->addChild(spriteOf(a, LKPoint(8 + 8 * i, 32), 2));
            },
            1, 6 },
        { "runs of two textures",
            [](LKScene* s, LKTexture2D* a, LKTexture2D* b) {
                for (int i = 0; i < 6; ++i)
                    s->addChild(spriteOf(i < 3 ? a : b, LKPoint(8 + 8 * i, 32), 2));
            },
            2, 6 },
        { "alternating textures",
            [](LKScene* s, LKTexture2D* a, LKTexture2D* b) {
                for (int i = 0; i < 4; ++i)
                    s->addChild(spriteOf(i % 2 ? b : a, LKPoint(8 + 8 * i, 32), 2));
            },
            4, 4 },
        { "z-orders set the drawing order, not the order of adding",
            [](LKScene* s, LKTexture2D* a, LKTexture2D* b) {
                // Z-order 0 for the a sprites and 1 for the b sprites, so both a's draw before
                // both b's, making two runs.
                for (int i = 0; i < 4; ++i)
                    s->addChild(spriteOf(i % 2 ? b : a, LKPoint(8 + 8 * i, 32), 2), i % 2);
            },
            2, 4 },
        { "a child drawn after its sprite",
            [](LKScene* s, LKTexture2D* a, LKTexture2D*) {
                LKSprite* parent = spriteOf(a, LKPoint(20, 32), 2);
                // The child shares its parent's texture and is drawn right after it, so the two
                // make one run.
                parent->addChild(spriteOf(a, LKPoint(10, 2)));
                s->addChild(parent);
            },
            1, 2 },
        { "another blend function in between",
            [](LKScene* s, LKTexture2D* a, LKTexture2D*) {
                for (int i = 0; i < 3; ++i) {
                    LKSprite* sprite = spriteOf(a, LKPoint(8 + 8 * i, 32), 2);
                    // The middle sprite's additive blending breaks the run on both sides, three
                    // draws.
                    if (i == 1)
                        sprite->setBlendFunc({ GL_SRC_ALPHA, GL_ONE });
                    s->addChild(sprite);
                }
            },
            3, 3 },
        { "a gray sprite in between",
            [](LKScene* s, LKTexture2D* a, LKTexture2D*) {
                s->addChild(spriteOf(a, LKPoint(8, 32), 2));
                // The gray sprite's program differs from the plain sprites', so it splits them;
                // three gray sprites in a row share one program and gather into one draw.
                LKGraySprite* grey = LKGraySprite::createWithTexture(a);
                grey->setPosition(LKPoint(16, 32));
                s->addChild(grey);
                s->addChild(spriteOf(a, LKPoint(24, 32), 2));
            },
            3, 3 },
        { "gray sprites together",
            [](LKScene* s, LKTexture2D* a, LKTexture2D*) {
                for (int i = 0; i < 3; ++i) {
                    LKGraySprite* grey = LKGraySprite::createWithTexture(a);
                    grey->setPosition(LKPoint(8 + 8 * i, 32));
                    s->addChild(grey);
                }
            },
            1, 3 },
        { "a sprite with a program of its own in between",
            [](LKScene* s, LKTexture2D* a, LKTexture2D*) {
                // A program that draws like the built-in one still breaks the run, because its
                // quads are drawn alone.
                LKGLProgram* own = programOfItsOwn();
                for (int i = 0; i < 3; ++i) {
                    LKSprite* sprite = spriteOf(a, LKPoint(8 + 8 * i, 32), 2);
                    if (i == 1)
                        sprite->setShaderProgram(own);
                    s->addChild(sprite);
                }
            },
            3, 3 },
        { "menu items' sprites",
            [](LKScene* s, LKTexture2D* a, LKTexture2D*) {
                LKMenuItemSprite* first = LKMenuItemSprite::create(spriteOf(a, LKPoint()), nullptr, nullptr);
                LKMenuItemSprite* second = LKMenuItemSprite::create(spriteOf(a, LKPoint()), nullptr, nullptr);
                first->setPosition(LKPoint(-10, 0));
                second->setPosition(LKPoint(10, 0));
                // Each menu item holds a sprite of texture a, and the two sprites gather into one
                // draw.
                LKMenu* menu = LKMenu::create(first, second, nullptr);
                s->addChild(menu);
            },
            1, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Framebuffer frames[2];
        // Gathered first, then alone; frames is indexed by the bool, so frames[true] is the
        // gathered picture.
        for (bool gathering : { true, false }) {
            lkGLSetQuadGathering(gathering);
            LKScene* scene = LKScene::create();
            c.build(
                scene, TestTexture::solid(4, 4, 255, 0, 0, 255), TestTexture::solid(4, 4, 0, 0, 255, 255));
            EXPECT_EQ(drawsFor(scene), gathering ? c.gathered : c.alone)
                << (gathering ? "gathered" : "alone");
            // A null scene renders the running scene once more, the frame whose picture is
            // compared.
            frames[gathering] = render(nullptr);
        }
        EXPECT_TRUE(samePicture(frames[true], frames[false]));
    }
}

TEST_F(QuadGatheringTest, WhatIsDrawnBetweenTwoSpritesKeepsItsPlace)
{
    // The clipping node case needs a stencil buffer in the view.
    ASSERT_NO_FATAL_FAILURE(giveTheViewAStencil());
    // Between a red sprite over the whole window and a small blue one in the middle, both of one
    // program, texture and blending, something else draws green over the square 16..48: the red
    // quad must reach GL before it, the blue one after it.
    const struct {
        const char* name;
        std::function<LKNode*()> make;
        RGBA between;
    } cases[] = {
        { "colour layer",
            [] {
                LKLayerColor* layer = LKLayerColor::create({ 0, 255, 0, 255 }, 32, 32);
                // The green layer covers 16 to 48 on both axes, the square where the probes at
                // (20, 20) and (44, 44) sit.
                layer->setPosition(LKPoint(16, 16));
                return layer;
            },
            kQuadGreen },
        { "draw node",
            [] {
                LKDrawNode* node = LKDrawNode::create();
                const LKPoint square[]
                    = { LKPoint(16, 16), LKPoint(48, 16), LKPoint(48, 48), LKPoint(16, 48) };
                node->drawPolygon(square, 4, { 0, 1, 0, 1 }, 0, { 0, 0, 0, 0 });
                return node;
            },
            kQuadGreen },
        { "drawing primitives",
            [] {
                return CallbackNode::create([] {
                    lkDrawSolidRect(LKPoint(16, 16), LKPoint(48, 48), lkColor4F { 0, 1, 0, 1 });
                });
            },
            kQuadGreen },
        { "batch node",
            [] {
                LKTexture2D* texture = green();
                LKSpriteBatchNode* batch = LKSpriteBatchNode::createWithTexture(texture, 0);
                // Scale 8 makes the 4-point green texture 32 points wide around (32, 32), the same
                // square.
                batch->addChild(spriteOf(texture, LKPoint(32, 32), 8));
                return batch;
            },
            kQuadGreen },
        { "progress timer",
            [] {
                LKProgressTimer* timer = LKProgressTimer::create(LKSprite::createWithTexture(green()));
                timer->setPercentage(100);
                timer->setScale(8);
                timer->setPosition(LKPoint(32, 32));
                return timer;
            },
            kQuadGreen },
        { "sprite with a program of its own",
            [] {
                LKSprite* sprite = spriteOf(white(), LKPoint(32, 32), 8, { 0, 255, 0 });
                sprite->setShaderProgram(programOfItsOwn());
                return sprite;
            },
            kQuadGreen },
        { "gray sprite",
            [] {
                // A gray sprite of a white texture stays white, hence the white expected between
                // the two sprites.
                LKGraySprite* grey = LKGraySprite::createWithTexture(white());
                grey->setScale(8);
                grey->setPosition(LKPoint(32, 32));
                return grey;
            },
            RGBA { 255, 255, 255, 255 } },
        { "render texture",
            [] {
                LKRenderTexture* texture = LKRenderTexture::create(32, 32);
                texture->clear(0, 1, 0, 1);
                texture->setPosition(LKPoint(32, 32));
                return texture;
            },
            kQuadGreen },
        { "scissor of a clipping region",
            [] {
                // The scissor confines a full-window green layer to the square.
                LKClippingRegionNode* region = LKClippingRegionNode::create(LKRect(16, 16, 32, 32));
                region->addChild(LKLayerColor::create({ 0, 255, 0, 255 }));
                return region;
            },
            kQuadGreen },
        { "stencil of a clipping node",
            [] {
                // The stencil is the square drawn through the callback, so only the part of the
                // green layer inside it shows.
                LKClippingNode* clipper = LKClippingNode::create(CallbackNode::create([] {
                    lkDrawSolidRect(LKPoint(16, 16), LKPoint(48, 48), lkColor4F { 1, 1, 1, 1 });
                }));
                clipper->addChild(LKLayerColor::create({ 0, 255, 0, 255 }));
                return clipper;
            },
            kQuadGreen },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LKTexture2D* shared = white();
        LKScene* scene = LKScene::create();
        // Scale 16 makes the red sprite 64 points around the centre, which the corner probes at
        // (4, 4) and (60, 60) show; scale 2 keeps the blue one to 8 points inside the green
        // square.
        scene->addChild(spriteOf(shared, LKPoint(32, 32), 16, { 255, 0, 0 }));
        LKNode* between = c.make();
        ASSERT_NE(between, nullptr);
        scene->addChild(between);
        scene->addChild(spriteOf(shared, LKPoint(32, 32), 2, { 0, 0, 255 }));
        const Framebuffer frame = render(scene);
        // Had the red quad waited past the green drawing it would cover the green, and had the
        // blue been drawn early the green would cover it.
        EXPECT_EQ(frame.at(4, 4), kQuadRed);
        EXPECT_EQ(frame.at(60, 60), kQuadRed);
        EXPECT_EQ(frame.at(20, 20), c.between);
        EXPECT_EQ(frame.at(44, 44), c.between);
        EXPECT_EQ(frame.at(32, 32), kQuadBlue);
    }
}

TEST_F(QuadGatheringTest, ChangingGLStateSendsTheGatheredQuadsFirst)
{
    LKTexture2D* texture = white();
    LKTexture2D* other = green();
    LKSprite* sprite = spriteOf(texture, LKPoint(32, 32), 4);
    LKGLProgram* program = sprite->getShaderProgram();
    ASSERT_NE(program, nullptr);
    LKGLProgram* grey = LKShaderCache::sharedShaderCache()->programForKey(kLKShader_PositionTextureGray);
    LKRenderTexture* renderTexture = LKRenderTexture::create(8, 8);
    ASSERT_NE(renderTexture, nullptr);
    // The sprite's own blend function, repeated below as a call that changes nothing.
    const lkBlendFunc blend = sprite->getBlendFunc();
    GLuint spare = 0;
    // A texture name of its own for the deletion case, so deleting it touches nothing the sprite
    // uses.
    glGenTextures(1, &spare);

    const struct {
        const char* name;
        std::function<void()> action;
        // Quads still held after the action; 0 means the action sent the held quad as one draw
        // call.
        unsigned int pendingAfter;
    } cases[] = {
        { "another blend function", [] { lkGLBlendFunc(GL_SRC_ALPHA, GL_ONE); }, 0 },
        { "a texture on another unit", [&] { lkGLBindTexture2DN(1, other->getName()); }, 0 },
        { "another program", [&] { grey->use(); }, 0 },
        { "vertex arrays for another draw", [] { lkGLEnableVertexAttribs(kLKVertexAttribFlag_Position); },
            0 },
        { "a uniform of the program",
            [&] {
                mxMat4 matrix;
                mxMat4Translation(&matrix, 1, 2, 3);
                program->setUniformLocationWithMatrix4fv(
                    program->getBuiltinUniformLocation(kLKUniformMVPMatrix), matrix.mat, 1);
            },
            0 },
        { "deleting a texture", [&] { lkGLDeleteTexture(spare); }, 0 },
        { "texture parameters", [&] { texture->setAntiAliasTexParameters(); }, 0 },
        { "viewport", [&] { director->setViewport(); }, 0 },
        { "depth test", [&] { director->setDepthTest(false); }, 0 },
        { "projection", [&] { director->setProjection(kLKDirectorProjection2D); }, 0 },
        { "render texture",
            [&] {
                renderTexture->begin();
                renderTexture->end();
            },
            0 },
        { "reading pixels",
            [] {
                Framebuffer frame;
                surfaceView()->readPixels(frame.rgba, frame.width, frame.height);
            },
            0 },
        { "gathering turned off", [] { lkGLSetQuadGathering(false); }, 0 },
        // GL called directly, as a node of one's own or a new call site does, each time with the value
        // GL already has: the call alone sends the quads.
        { "glViewport",
            [] {
                GLint box[4] = {};
                glGetIntegerv(GL_VIEWPORT, box);
                glViewport(box[0], box[1], box[2], box[3]);
            },
            0 },
        { "glScissor",
            [] {
                GLint box[4] = {};
                glGetIntegerv(GL_SCISSOR_BOX, box);
                glScissor(box[0], box[1], box[2], box[3]);
            },
            0 },
        { "glDisable", [] { glDisable(GL_SCISSOR_TEST); }, 0 },
        { "glStencilMask",
            [] {
                GLint mask = 0;
                glGetIntegerv(GL_STENCIL_WRITEMASK, &mask);
                glStencilMask(static_cast<GLuint>(mask));
            },
            0 },
        { "glLineWidth", [] { glLineWidth(1); }, 0 },
        { "glBindFramebuffer",
            [] {
                GLint framebuffer = 0;
                glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
                glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
            },
            0 },
        { "glUseProgram", [] { glUseProgram(lkGLCurrentProgram()); }, 0 },
        { "glBindTexture", [&] { glBindTexture(GL_TEXTURE_2D, texture->getName()); }, 0 },
        { "glTexParameteri",
            [&] {
                GLint filter = 0;
                glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            },
            0 },
        { "glBindBuffer", [] { glBindBuffer(GL_ARRAY_BUFFER, 0); }, 0 },
        { "glDrawArrays", [] { glDrawArrays(GL_TRIANGLES, 0, 0); }, 0 },
        { "glClear", [] { glClear(0); }, 0 },
        { "glReadPixels",
            [] {
                unsigned char pixel[4] = {};
                glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
            },
            0 },
        { "glFinish", [] { glFinish(); }, 0 },
        // Calls that change nothing keep the quads waiting.
        { "the same blend function", [&] { lkGLBlendFunc(blend.src, blend.dst); }, 1 },
        { "the same texture", [&] { lkGLBindTexture2D(texture->getName()); }, 1 },
        { "the same program", [&] { program->use(); }, 1 },
        { "another quad like it", [&] { sprite->visit(); }, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lkGLSetQuadGathering(true);
        // Each case starts with exactly one quad held, from a single visit of the sprite.
        sprite->visit();
        ASSERT_EQ(lkGLPendingQuads(), 1u);
        const unsigned int before = g_uNumberOfDraws;
        c.action();
        EXPECT_EQ(lkGLPendingQuads(), c.pendingAfter);
        // Sending the held quads costs exactly one draw, and keeping them costs none.
        EXPECT_EQ(g_uNumberOfDraws - before, c.pendingAfter ? 0u : 1u);
        // Sends whatever is still held so the next case starts with nothing pending.
        lkGLFlushQuads();
    }
}

TEST_F(QuadGatheringTest, QuadsBeforeARenderTextureStayOnTheScreen)
{
    LKTexture2D* texture = white();
    LKRenderTexture* target = LKRenderTexture::create(64, 64);
    ASSERT_NE(target, nullptr);
    // The target is cleared to opaque black, and an empty frame leaves the screen black with
    // nothing held.
    target->clear(0, 0, 0, 1);
    render(LKScene::create());

    // The red quad waits when the texture's framebuffer is bound; the green one is drawn into it.
    spriteOf(texture, LKPoint(16, 32), 4, { 255, 0, 0 })->visit();
    // Binding the render texture's framebuffer must send the held red quad to the screen first.
    target->begin();
    spriteOf(texture, LKPoint(48, 32), 4, { 0, 255, 0 })->visit();
    target->end();

    Framebuffer screen;
    surfaceView()->readPixels(screen.rgba, screen.width, screen.height);
    EXPECT_EQ(screen.at(16, 32), kQuadRed);
    // The green quad went into the texture, so the screen stays black at its place.
    EXPECT_EQ(screen.at(48, 32), RGBA({ 0, 0, 0, 255 }));

    LKImage* image = target->newLKImage(false);
    ASSERT_NE(image, nullptr);
    const unsigned char* data = image->getData();
    auto texel = [&](int x, int y) {
        // Rows of 64 texels of 4 bytes each: texel (48, 32) starts at byte (32 * 64 + 48) * 4 =
        // 8384.
        const unsigned char* p = data + (static_cast<size_t>(y) * 64 + x) * 4;
        return RGBA { p[0], p[1], p[2], p[3] };
    };
    EXPECT_EQ(texel(48, 32), kQuadGreen);
    EXPECT_EQ(texel(16, 32), RGBA({ 0, 0, 0, 255 }));
    // The image is released once its texels have been read.
    image->release();
}

// Gathered quads are moved with the whole model-view-projection matrix, w included.
TEST_F(QuadGatheringTest, ModelViewThatIsNotAffineIsGatheredToo)
{
    LKSprite* sprite = spriteOf(white(), LKPoint(32, 32), 4);
    render(LKScene::create());

    // w = 2 halves every position once GL divides by it.
    mxMat4 projective;
    mxMat4Identity(&projective);
    // mat[15], the bottom-right element, gives every point with w = 1 a w of 2.
    projective.mat[15] = 2;
    mxGLMatrixMode(GL_MODELVIEW);
    // Pushed and popped around the visit, so the matrix stack ends as it began while the quad
    // keeps the matrix it was gathered under.
    mxGLPushMatrix();
    mxGLMultMatrix(&projective);
    const unsigned int before = g_uNumberOfDraws;
    sprite->visit();
    mxGLPopMatrix();
    // The quad is held and not drawn alone, though the matrix is not affine.
    EXPECT_EQ(lkGLPendingQuads(), 1u);
    lkGLFlushQuads();
    EXPECT_EQ(g_uNumberOfDraws - before, 1u);

    Framebuffer frame;
    surfaceView()->readPixels(frame.rgba, frame.width, frame.height);
    // The 16-point square around (32, 32) now spans 8 points around (16, 16).
    EXPECT_EQ(frame.at(16, 16), RGBA({ 255, 255, 255, 255 }));
    // The centre falls outside the shrunken square and stays black.
    EXPECT_EQ(frame.at(32, 32), RGBA({ 0, 0, 0, 255 }));
}

// A run goes on across another projection: each quad was moved with the one it was drawn under.
TEST_F(QuadGatheringTest, QuadsKeepTheProjectionTheyWereDrawnUnder)
{
    LKTexture2D* texture = white();
    render(LKScene::create());
    const unsigned int before = g_uNumberOfDraws;
    // Red sprite at (16, 16) under the usual projection, held rather than drawn.
    spriteOf(texture, LKPoint(16, 16), 2, { 255, 0, 0 })->visit();
    // Loaded without touching GL, as a node of one's own might; it moves what follows by (32, 32).
    mxGLMatrixMode(GL_PROJECTION);
    mxGLPushMatrix();
    mxGLTranslatef(32, 32, 0);
    mxGLMatrixMode(GL_MODELVIEW);
    // Same program, texture and blending, so it joins the run though the projection has changed.
    spriteOf(texture, LKPoint(16, 16), 2, { 0, 0, 255 })->visit();
    mxGLMatrixMode(GL_PROJECTION);
    mxGLPopMatrix();
    mxGLMatrixMode(GL_MODELVIEW);

    Framebuffer frame;
    // Reading pixels sends the run: one draw call puts red at (16, 16) and blue, moved by (32,
    // 32), at (48, 48).
    surfaceView()->readPixels(frame.rgba, frame.width, frame.height);
    EXPECT_EQ(g_uNumberOfDraws - before, 1u);
    EXPECT_EQ(frame.at(16, 16), kQuadRed);
    EXPECT_EQ(frame.at(48, 48), kQuadBlue);
}

TEST_F(QuadGatheringTest, RunLongerThanOneDrawCallTakesIsSplit)
{
    // A pixel each: the fill is not what is tested.
    LKSprite* sprite = LKSprite::createWithTexture(TestTexture::solid(1, 1, 255, 255, 255, 255));
    LKGLProgram* program = sprite->getShaderProgram();
    const lkBlendFunc blend = sprite->getBlendFunc();
    const GLuint texture = sprite->getTexture()->getName();
    const struct {
        unsigned int quads;
        unsigned int draws;
    } cases[] = { { 8192, 1 }, { 8193, 2 }, { 20000, 3 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quads);
        const unsigned int before = g_uNumberOfDraws;
        for (unsigned int i = 0; i < c.quads; ++i)
            lkGLDrawQuad(program, blend.src, blend.dst, texture, sprite->getQuad());
        lkGLFlushQuads();
        EXPECT_EQ(g_uNumberOfDraws - before, c.draws);
    }
}

TEST_F(QuadGatheringTest, FlushWithoutGLMemoryDrawsEveryQuadOnItsOwnAndSaysSoOnce)
{
    LKTexture2D* texture = white();
    // Five red sprites of one texture, a single run of five quads when gathered.
    auto scene = [&] {
        LKScene* s = LKScene::create();
        for (int i = 0; i < 5; ++i)
            s->addChild(spriteOf(texture, LKPoint(8 + 12 * i, 32), 2, { 255, 0, 0 }));
        return s;
    };
    // The reference picture is drawn a quad at a time.
    lkGLSetQuadGathering(false);
    render(scene());
    const Framebuffer alone = render(nullptr);

    const struct {
        const char* name;
        // Gathered frames drawn before GL runs out of memory.
        int framesBefore;
    } cases[] = {
        { "growing the buffers at the first flush", 0 },
        // Each flush asks for a fresh store of the size the buffers have.
        { "renewing the store at a later flush", 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Buffers, and the failure, start afresh.
        lkGLInvalidateStateCache();
        director->setProjection(kLKDirectorProjection2D);
        lkGLSetQuadGathering(true);
        LKScene* gathered = scene();
        // Gathered frames drawn first give the buffers a size, so the failure below hits the
        // renewal of the store instead of its growth; each such frame is one draw.
        if (c.framesBefore) {
            EXPECT_EQ(drawsFor(gathered, c.framesBefore), static_cast<unsigned int>(c.framesBefore));
        }
        // With a limit of 1, asking for a buffer of 256 quads fails as if GL had no memory.
        lkGLSetQuadBufferLimitForTesting(1);
        ::testing::internal::CaptureStdout();
        // Without buffers each of the five sprites is its own draw: 5 for one frame and 10 for
        // two.
        EXPECT_EQ(drawsFor(gathered), 5u);
        EXPECT_EQ(drawsFor(nullptr, 2), 10u);
        const std::string log = ::testing::internal::GetCapturedStdout();
        lkGLSetQuadBufferLimitForTesting(0);
        // The fallback matches the picture drawn alone pixel for pixel.
        EXPECT_EQ(differingPixels(render(nullptr), alone), 0);

        const std::string line = "no GL memory for a buffer of 256 quads";
        const size_t first = log.find(line);
        EXPECT_NE(first, std::string::npos) << log;
        // The message appears once, not at every flush that fails.
        EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;
        // Gathering stays switched on; only the failed flushes fall back.
        EXPECT_TRUE(lkGLIsQuadGathering());
    }
}

// The labels the director keeps to itself.
struct StatsLabels : LKDirector {
    // A pointer to member named through the derived class can be applied to the director object
    // itself, which reaches its protected label without a friend declaration.
    static LKLabelAtlas* draws(LKDirector* d) { return d->*(&StatsLabels::m_pDrawsLabel); }
};

TEST_F(QuadGatheringTest, StatisticsCountTheDrawCallsThatReachGL)
{
    const struct {
        bool gathering;
        const char* shown;
    } cases[] = { { true, "   3" }, { false, "  11" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gathering ? "gathered" : "alone");
        lkGLSetQuadGathering(c.gathering);
        LKTexture2D* first = white();
        LKTexture2D* second = green();
        LKScene* scene = LKScene::create();
        scene->addChild(LKLayerColor::create({ 0, 0, 64, 255 }));
        for (int i = 0; i < 10; ++i)
            scene->addChild(spriteOf(i < 5 ? first : second, LKPoint(6 + 6 * i, 50)));
        director->setDisplayStats(true);
        // Frames of 0.1 s: the sixth passes half a second and shows the figures of its frame.
        render(scene, 6, 100000);
        director->setDisplayStats(false);
        ASSERT_NE(StatsLabels::draws(director), nullptr);
        EXPECT_STREQ(StatsLabels::draws(director)->getString(), c.shown);
    }
}

TEST_F(QuadGatheringTest, ConfigurationValueTurnsGatheringOff)
{
    EXPECT_TRUE(lkGLIsQuadGathering());
    TemporaryFolder folder;
    // A property list whose data sets lark.gl.gather_quads to false.
    const std::string path = folder.write("config.plist",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
        "<key>metadata</key><dict><key>format</key><integer>1</integer></dict>"
        "<key>data</key><dict><key>lark.gl.gather_quads</key><false/></dict>"
        "</dict></plist>");
    LKConfiguration::sharedConfiguration()->loadConfigFile(path.c_str());
    // Loading the file is enough for gathering to report off.
    EXPECT_FALSE(lkGLIsQuadGathering());

    LKScene* scene = LKScene::create();
    for (int i = 0; i < 3; ++i)
        scene->addChild(spriteOf(white(), LKPoint(8 + 8 * i, 32)));
    // Three sprites of one texture, one draw each.
    EXPECT_EQ(drawsFor(scene), 3u);
}

TEST_F(QuadGatheringTest, FramesAllocateNothingPerQuad)
{
    LKTexture2D* texture = white();
    LKScene* scene = LKScene::create();
    // 500 sprites of one texture at scale 2, laid out over the window in rows of eight.
    for (int i = 0; i < 500; ++i)
        scene->addChild(spriteOf(texture, LKPoint(static_cast<float>(i % 64), static_cast<float>(i / 8)), 2));
    // The first frames grow what is kept for later ones.
    render(scene, 3);

    s_allocations = 0;
    s_countAllocations = true;
    // A frame done by hand, a visit and a flush, so only what visiting and sending quads allocate
    // is counted.
    scene->visit();
    lkGLFlushQuads();
    s_countAllocations = false;
    EXPECT_EQ(s_allocations, 0u);
}

// A 2 x 2 checker of red and yellow: nearest filtering shows where each texel boundary falls.
LKTexture2D* checkerTexture()
{
    return TestTexture::make(
        { 255, 0, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 0, 0, 255 }, 2, 2, true);
}

// Sprites at quarter and half points with scales in quarter steps, so that edges and texel boundaries
// fall on pixel centres, where a position off by one rounding step changes the pixel; turned and
// skewed by multiples of the given angles.
void scatterSprites(
    LKNode* parent, LKTexture2D* texture, int count, float turn, float skew, float extent = 56)
{
    for (int i = 0; i < count; ++i) {
        // x steps by 7, wraps within extent - 6 and gains a quarter point for i % 4: for i = 9
        // with extent 56, 3 + fmod(63, 50) + 0.25 = 16.25.
        const float x = 3 + std::fmod(i * 7.0f, extent - 6) + 0.25f * static_cast<float>(i % 4);
        const float y = 3 + std::fmod(i * 5.0f, extent - 6) + 0.5f * static_cast<float>(i % 3);
        // Scales run from 0.5 to 2 in quarter steps as i % 7 goes from 0 to 6.
        LKSprite* sprite = spriteOf(texture, LKPoint(x, y), 0.5f + 0.25f * static_cast<float>(i % 7));
        // Rotation grows with i, and skew cycles over five steps.
        sprite->setRotation(turn * static_cast<float>(i));
        sprite->setSkewX(skew * static_cast<float>(i % 5));
        parent->addChild(sprite);
    }
}

TEST_F(QuadGatheringTest, SameSceneLooksTheSameGatheredOrNot)
{
    ASSERT_NO_FATAL_FAILURE(giveTheViewAStencil());
    const struct {
        const char* name;
        std::function<void(LKScene*)> build;
        // Frames drawn before the comparison.
        int frames;
        lkDirectorProjection projection;
    } cases[] = {
        { "scaled sprites", [](LKScene* s) { scatterSprites(s, checkerTexture(), 60, 0, 0); }, 1,
            kLKDirectorProjection2D },
        { "rotated sprites", [](LKScene* s) { scatterSprites(s, checkerTexture(), 60, 15, 0); }, 1,
            kLKDirectorProjection2D },
        { "skewed sprites", [](LKScene* s) { scatterSprites(s, checkerTexture(), 60, 0, 7); }, 1,
            kLKDirectorProjection2D },
        { "rotated and skewed sprites in a scaled parent",
            [](LKScene* s) {
                LKNode* parent = LKNode::create();
                parent->setScale(1.25f);
                parent->setPosition(LKPoint(-4.5f, -2.25f));
                scatterSprites(parent, checkerTexture(), 60, 13, 7);
                s->addChild(parent);
            },
            1, kLKDirectorProjection2D },
        { "scaled sprites inside a render texture of an odd size",
            [](LKScene* s) {
                LKRenderTexture* canvas = LKRenderTexture::create(37, 29);
                ASSERT_NE(canvas, nullptr);
                // The canvas is filled once while the scene is built; only the canvas itself is
                // part of the scene.
                canvas->beginWithClear(0, 0.25f, 0, 1);
                LKNode* holder = LKNode::create();
                scatterSprites(holder, checkerTexture(), 60, 0, 0, 34);
                holder->visit();
                canvas->end();
                canvas->setPosition(LKPoint(30.5f, 31));
                canvas->setScale(1.5f);
                s->addChild(canvas);
            },
            1, kLKDirectorProjection2D },
        { "sprites a render texture draws itself",
            [](LKScene* s) {
                LKRenderTexture* canvas = LKRenderTexture::create(41, 23);
                ASSERT_NE(canvas, nullptr);
                // With auto-draw the canvas is meant to draw its children into itself each frame,
                // clearing with the colour set below.
                canvas->setAutoDraw(true);
                canvas->setClearFlags(GL_COLOR_BUFFER_BIT);
                canvas->setClearColor({ 0, 0, 0.5f, 1 });
                scatterSprites(canvas, checkerTexture(), 40, 11, 5, 22);
                canvas->setPosition(LKPoint(32.25f, 30.5f));
                canvas->setRotation(8);
                s->addChild(canvas);
            },
            1, kLKDirectorProjection2D },
        { "sprites clipped by a turned sprite's stencil",
            [](LKScene* s) {
                LKSprite* stencil = spriteOf(checkerTexture(), LKPoint(32.5f, 30.25f), 17.5f);
                stencil->setRotation(21);
                LKClippingNode* clipper = LKClippingNode::create(stencil);
                // With the checker fully opaque, the stencil is the turned square itself.
                clipper->setAlphaThreshold(0.5f);
                scatterSprites(clipper, checkerTexture(), 60, 0, 0);
                s->addChild(clipper);
            },
            1, kLKDirectorProjection2D },
        { "sprites clipped by a scissor rectangle",
            [](LKScene* s) {
                LKClippingRegionNode* region = LKClippingRegionNode::create(LKRect(9.5f, 7.25f, 37.5f, 41));
                scatterSprites(region, checkerTexture(), 60, 9, 0);
                s->addChild(region);
            },
            1, kLKDirectorProjection2D },
        { "sprites under a grid effect",
            [](LKScene* s) {
                LKNode* waving = LKNode::create();
                scatterSprites(waving, checkerTexture(), 60, 0, 3);
                waving->runAction(LKWaves3D::create(1, LKSize(5, 3), 2, 6));
                s->addChild(waving);
            },
            12, kLKDirectorProjection2D },
        { "sprites under the perspective projection",
            [](LKScene* s) {
                scatterSprites(s, checkerTexture(), 60, 13, 0);
                LKSprite* tilted = spriteOf(checkerTexture(), LKPoint(30.5f, 20.25f), 9.5f);
                // A nonzero vertex z puts this sprite at another depth under the perspective
                // projection.
                tilted->setVertexZ(-3.5f);
                s->addChild(tilted);
            },
            1, kLKDirectorProjection3D },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        director->setProjection(c.projection);
        Framebuffer frames[2];
        for (bool gathering : { true, false }) {
            lkGLSetQuadGathering(gathering);
            LKScene* scene = LKScene::create();
            c.build(scene);
            // The picture is the one of the last of c.frames frames, so the grid effect has run
            // for twelve.
            frames[gathering] = render(scene, c.frames);
            // The next scene starts afresh: a replaced scene may still be drawing for a frame.
            render(LKScene::create(), 1);
        }
        // The projection is restored so later cases start in 2D.
        director->setProjection(kLKDirectorProjection2D);
        EXPECT_TRUE(samePicture(frames[true], frames[false]));
    }
}

// Two scenes that mix sprites of two textures, a system-font label, a clipping node, a render
// texture, a draw node, a menu and z-orders.
LKScene* mixedScene(int variant)
{
    LKScene* scene = LKScene::create();
    // The layer's colour depends on variant so the two scenes differ, and z-order -10 keeps it
    // behind everything.
    scene->addChild(LKLayerColor::create({ 30, static_cast<GLubyte>(40 * variant), 60, 255 }), -10);

    LKTexture2D* checker = TestTexture::make(
        { 255, 0, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 0, 0, 255 }, 2, 2, true);
    LKTexture2D* stripes = TestTexture::make(
        { 0, 0, 255, 255, 0, 255, 255, 255, 0, 0, 255, 255, 0, 255, 255, 255 }, 2, 2, true);
    const float shift = 4.0f * variant;
    // Z-orders out of the adding order, so runs of one texture form across the order in which
    // sprites were added.
    const int zs[] = { 1, -1, 2, 0, -2, 1 };
    for (int i = 0; i < 6; ++i) {
        LKSprite* sprite = spriteOf(i % 2 ? stripes : checker, LKPoint(6 + 10 * i + shift, 8), 5);
        scene->addChild(sprite, zs[i]);
    }
    LKSprite* turned = spriteOf(checker, LKPoint(52, 28), 6);
    turned->setRotation(30);
    turned->setOpacity(200);
    scene->addChild(turned, 3);

    // The label is added only when the system font yields one.
    if (LKLabelTTF* label = LKLabelTTF::create("Hi", "Arial", 14)) {
        label->setPosition(LKPoint(14 + shift, 54));
        scene->addChild(label, 4);
    }

    // The stencil square spans (0, 0) to (14, 14) in the clipper's space, which sits at (6, 22).
    LKClippingNode* clipper = LKClippingNode::create(CallbackNode::create([] {
        lkDrawSolidRect(LKPoint(0, 0), LKPoint(14, 14), lkColor4F { 1, 1, 1, 1 });
    }));
    clipper->setPosition(LKPoint(6, 22));
    clipper->addChild(spriteOf(stripes, LKPoint(7, 7), 12));
    scene->addChild(clipper, 1);

    if (LKRenderTexture* canvas = LKRenderTexture::create(16, 16)) {
        // Both sprites are visited into the canvas before end, once, while the scene is built.
        canvas->beginWithClear(0, 0.5f, 0, 1);
        spriteOf(checker, LKPoint(4, 4), 3)->visit();
        spriteOf(stripes, LKPoint(12, 12), 3)->visit();
        canvas->end();
        canvas->setPosition(LKPoint(30, 30));
        scene->addChild(canvas, 2);
    }
    // Scaled, turned and skewed sprites inside a render texture whose size divides the window's
    // unevenly, itself scaled to a half point.
    if (LKRenderTexture* canvas = LKRenderTexture::create(21, 13)) {
        canvas->beginWithClear(0.5f, 0, 0.5f, 1);
        LKNode* holder = LKNode::create();
        // Twelve sprites, turned 17 degrees and skewed up to 24 degrees in steps of 6, within 16
        // points.
        scatterSprites(holder, checker, 12, 17, 6, 16);
        holder->visit();
        canvas->end();
        canvas->setPosition(LKPoint(44.5f + shift, 14.5f));
        canvas->setScale(1.5f);
        scene->addChild(canvas, 2);
    }

    LKDrawNode* shapes = LKDrawNode::create();
    shapes->drawDot(LKPoint(46, 50), 5, { 1, 1, 1, 1 });
    shapes->drawSegment(LKPoint(30, 44), LKPoint(60, 60), 1.5f, { 1, 0.5f, 0, 1 });
    scene->addChild(shapes, 0);

    LKMenuItemSprite* item = LKMenuItemSprite::create(spriteOf(stripes, LKPoint(), 3), nullptr, nullptr);
    LKMenu* menu = LKMenu::create(item, nullptr);
    menu->setPosition(LKPoint(56, 8));
    scene->addChild(menu, 5);
    return scene;
}

TEST_F(QuadGatheringTest, SameSceneLooksTheSameGatheredOrNotDuringATransition)
{
    ASSERT_NO_FATAL_FAILURE(giveTheViewAStencil());
    using Transition = std::function<LKScene*(float, LKScene*)>;
    const struct {
        const char* name;
        Transition make;
    } cases[] = {
        { "none", [](float, LKScene* s) { return s; } },
        { "cross fade", [](float t, LKScene* s) { return LKTransitionCrossFade::create(t, s); } },
        { "move in", [](float t, LKScene* s) { return LKTransitionMoveInL::create(t, s); } },
        { "flip", [](float t, LKScene* s) { return LKTransitionFlipX::create(t, s); } },
        { "page turn", [](float t, LKScene* s) { return LKTransitionPageTurn::create(t, s, false); } },
        { "radial progress", [](float t, LKScene* s) { return LKTransitionProgressRadialCW::create(t, s); } },
        { "fading tiles", [](float t, LKScene* s) { return LKTransitionFadeTR::create(t, s); } },
    };
    // Inside the sprites, the label, the clipped sprite, the render texture, the dot and the menu.
    const LKPoint probes[] = { LKPoint(6, 8), LKPoint(26, 8), LKPoint(56, 8), LKPoint(12, 28),
        LKPoint(30, 30), LKPoint(46, 50), LKPoint(52, 28), LKPoint(3, 60) };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Framebuffer frames[2];
        for (bool gathering : { true, false }) {
            lkGLSetQuadGathering(gathering);
            render(mixedScene(0), 2);
            // The second scene comes in through a transition of 1 second, and the picture is taken
            // on the 24th frame.
            frames[gathering] = render(c.make(1.0f, mixedScene(1)), 24);
            // Let the transition end before the next run starts.
            render(nullptr, 60);
        }
        // Probes first, so a mismatch names its point before the whole-frame comparison.
        for (const LKPoint& p : probes) {
            const int x = static_cast<int>(p.x);
            const int y = static_cast<int>(p.y);
            EXPECT_EQ(frames[true].at(x, y), frames[false].at(x, y)) << "at " << x << ", " << y;
        }
        EXPECT_TRUE(samePicture(frames[true], frames[false]));
    }
}

} // namespace
