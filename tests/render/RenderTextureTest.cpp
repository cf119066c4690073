/*
 * Tests LKRenderTexture through the SceneRendererTest fixture: how its texture is sized, which
 * sizes and formats it refuses, how begin, end and the clear calls leave GL and matrix state, how
 * its sprite and auto-draw put the texture on screen, where saved pictures go, and drawing under a
 * grid. Most tests start from paintedTexture, a blue texture with a red square in one corner, and
 * check either the texture's own pixels through newLKImage or the screen through render. A test
 * that changes the documents path relies on TearDown to reset it, so later tests do not write into
 * a removed temporary folder.
 */
#include "PNGReader.h"
#include "SceneRenderer.h"
#include "TemporaryFolder.h"

#include "base/mxmath/mxGLMatrix.h"
#include "platform/LKFileUtilsLinux.h"
#include "platform/LKImage.h"
#include "render/LKRenderTexture.h"
#include "render/LKSprite.h"
#include "render/LKTexture2D.h"
#include "scene/LKConfiguration.h"
#include "scene/LKGrid.h"
#include "scene/LKLayer.h"
#include "scene/LKScene.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace lark;
using lark::testing::Framebuffer;
using lark::testing::RGBA;

namespace {

// Stands in for a driver without non-power-of-two textures.
struct ConfigurationAccess : LKConfiguration {
    // Takes a pointer to the protected member through this derived type and applies it to the
    // shared configuration, so code that asks the configuration for non-power-of-two support sees
    // the chosen value.
    static void setNPOT(bool supported)
    {
        LKConfiguration::sharedConfiguration()->*(&ConfigurationAccess::m_bSupportsNPOT) = supported;
    }
};

// Expected pixels for the two colours paintedTexture leaves in a texture.
const RGBA kTargetRed { 255, 0, 0, 255 };
const RGBA kTargetBlue { 0, 0, 255, 255 };

// Reads one pixel of an image at whole coordinates, turned into the float form getColor4B takes,
// and repacks it as the fixture's RGBA so it compares with the expected colours.
RGBA imagePixel(LKImage* image, int x, int y)
{
    const lkColor4B c = image->getColor4B(static_cast<float>(x), static_cast<float>(y));
    return { c.r, c.g, c.b, c.a };
}

// A filled colour layer side by side points with its position set; callers draw it directly with
// visit or add it as a child.
LKLayerColor* square(const lkColor4B& color, float side, const LKPoint& position)
{
    LKLayerColor* layer = LKLayerColor::create(color, side, side);
    layer->setPosition(position);
    return layer;
}

class RenderTextureTest : public lark::testing::SceneRendererTest {
protected:
    // Clears the documents path that SavesPicturesWhereItIsTold points into its temporary folder,
    // before the base fixture tears down.
    void TearDown() override
    {
        LKFileUtilsLinux::setDocumentsPath("");
        SceneRendererTest::TearDown();
    }

    // A 32-point texture cleared blue with a red 8-point square in its lower left corner.
    LKRenderTexture* paintedTexture()
    {
        // beginWithClear both clears the texture to opaque blue and redirects drawing into it, so
        // the square's visit lands in the texture rather than on screen until end.
        LKRenderTexture* texture = LKRenderTexture::create(32, 32);
        texture->beginWithClear(0, 0, 1, 1);
        square({ 255, 0, 0, 255 }, 8, LKPointZero)->visit();
        texture->end();
        return texture;
    }
};

// The texture is the content size in pixels, rounded up to powers of two when the configuration
// lacks non-power-of-two support: 100 x 50 at scale 2 is 200 x 100 pixels, stored as 256 x 128; 30
// x 17 becomes 32 x 32 without support and stays 30 x 17 with it; 3 at scale 1.5 is 4.5, which the
// expected values put at 4 for both content and texture.
TEST_F(RenderTextureTest, TextureSizeFollowsTheScaleAndThePowerOfTwoRule)
{
    struct Case {
        bool npot;
        float scale;
        int width, height;
        unsigned int wide, high;
        LKSize content;
    } cases[] = {
        { false, 2, 100, 50, 256, 128, LKSize(200, 100) },
        { false, 1, 30, 17, 32, 32, LKSize(30, 17) },
        { true, 1, 30, 17, 30, 17, LKSize(30, 17) },
        { true, 1.5f, 3, 3, 4, 4, LKSize(4, 4) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " at " << c.scale);
        ConfigurationAccess::setNPOT(c.npot);
        director->setContentScaleFactor(c.scale);
        LKRenderTexture* renderTexture = LKRenderTexture::create(c.width, c.height);
        ASSERT_NE(renderTexture, nullptr);
        LKSprite* sprite = renderTexture->getSprite();
        ASSERT_NE(sprite, nullptr);
        LKTexture2D* texture = sprite->getTexture();
        EXPECT_EQ(texture->getPixelsWide(), c.wide);
        EXPECT_EQ(texture->getPixelsHigh(), c.high);
        EXPECT_TRUE(texture->getContentSizeInPixels().equals(c.content));
        EXPECT_EQ(texture->getPixelFormat(), kLKTexture2DPixelFormat_RGBA8888);
        EXPECT_EQ(texture->retainCount(), 1u);
        // The sprite is flipped vertically and blends with ONE, ONE_MINUS_SRC_ALPHA, the function
        // for premultiplied colour.
        EXPECT_EQ(sprite->getScaleY(), -1.0f);
        EXPECT_EQ(sprite->getBlendFunc().src, static_cast<unsigned int>(GL_ONE));
        EXPECT_EQ(sprite->getBlendFunc().dst, static_cast<unsigned int>(GL_ONE_MINUS_SRC_ALPHA));
        EXPECT_EQ(sprite->getParent(), renderTexture);
        EXPECT_FALSE(renderTexture->isAutoDraw());
    }
}

// Each case must either give a render texture or nullptr, and neither outcome may leave a
// different framebuffer bound.
TEST_F(RenderTextureTest, SizesAndFormatsThatCannotBeDrawnIntoAreRefused)
{
    GLint maxSize = 0;
    // The largest texture side the driver allows, so one past it is a size that must be refused.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    struct Case {
        int width, height;
        LKTexture2DPixelFormat format;
        unsigned int depthStencil;
        bool made;
    } cases[] = {
        { 16, 16, kLKTexture2DPixelFormat_RGBA8888, 0, true },
        { 16, 16, kLKTexture2DPixelFormat_RGB565, 0, true },
        { 16, 16, kLKTexture2DPixelFormat_RGBA8888, 0x88F0, true },
        { 16, 16, kLKTexture2DPixelFormat_RGBA8888, GL_DEPTH_COMPONENT16, true },
        { 0, 16, kLKTexture2DPixelFormat_RGBA8888, 0, false },
        { 16, 0, kLKTexture2DPixelFormat_RGBA8888, 0, false },
        { -4, 16, kLKTexture2DPixelFormat_RGBA8888, 0, false },
        { maxSize + 1, 16, kLKTexture2DPixelFormat_RGBA8888, 0, false },
        { 1 << 30, 1 << 30, kLKTexture2DPixelFormat_RGBA8888, 0, false },
        { 16, 16, kLKTexture2DPixelFormat_PVRTC4, 0, false },
        { 16, 16, static_cast<LKTexture2DPixelFormat>(42), 0, false },
        { 16, 16, kLKTexture2DPixelFormat_RGBA8888, 0x1234, false },
    };
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
            << c.width << " x " << c.height << " format " << c.format << " depth " << c.depthStencil);
        LKRenderTexture* renderTexture = LKRenderTexture::create(c.width, c.height, c.format, c.depthStencil);
        EXPECT_EQ(renderTexture != nullptr, c.made);
        GLint now = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &now);
        EXPECT_EQ(now, framebuffer);
    }
    // Drains the GL errors the refused cases may raise, so none is left for later checks.
    while (glGetError() != GL_NO_ERROR) { }
}

TEST_F(RenderTextureTest, BeginAndEndDrawIntoTheTextureAndRestoreEverything)
{
    // Snapshots framebuffer, both matrices and clear colour before drawing into a texture, to
    // compare after end.
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    mxMat4 projection, modelview;
    mxGLGetMatrix(GL_PROJECTION, &projection);
    mxGLGetMatrix(GL_MODELVIEW, &modelview);
    GLfloat clearColor[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);

    LKRenderTexture* texture = paintedTexture();

    GLint nowFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &nowFramebuffer);
    EXPECT_EQ(nowFramebuffer, framebuffer);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The viewport must be back to the fixture's size, not the 32-point texture's.
    EXPECT_EQ(viewport[2], kWidth);
    EXPECT_EQ(viewport[3], kHeight);
    mxMat4 nowProjection, nowModelview;
    mxGLGetMatrix(GL_PROJECTION, &nowProjection);
    mxGLGetMatrix(GL_MODELVIEW, &nowModelview);
    GLfloat nowClear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, nowClear);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(nowProjection.mat[i], projection.mat[i]) << i;
        EXPECT_FLOAT_EQ(nowModelview.mat[i], modelview.mat[i]) << i;
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(nowClear[i], clearColor[i]) << i;

    // Without flipping the rows come bottom-up: the red square is in the first rows.
    LKImage* bottomUp = texture->newLKImage(false);
    ASSERT_NE(bottomUp, nullptr);
    EXPECT_EQ(bottomUp->getWidth(), 32);
    EXPECT_EQ(bottomUp->getHeight(), 32);
    EXPECT_EQ(imagePixel(bottomUp, 4, 4), kTargetRed);
    EXPECT_EQ(imagePixel(bottomUp, 4, 29), kTargetBlue);
    EXPECT_EQ(imagePixel(bottomUp, 12, 4), kTargetBlue);
    bottomUp->release();
    // Flipped rows put the square at the top: (4, 29) is red and (4, 4) blue.
    LKImage* upright = texture->newLKImage(true);
    ASSERT_NE(upright, nullptr);
    EXPECT_EQ(imagePixel(upright, 4, 29), kTargetRed);
    EXPECT_EQ(imagePixel(upright, 4, 4), kTargetBlue);
    upright->release();
}

TEST_F(RenderTextureTest, EveryDirectorProjectionDrawsTheSamePicture)
{
    // The same checks run under both director projections, so the square's edge must land between
    // (8, 8) and (9, 9) in each.
    for (lkDirectorProjection projection : { kLKDirectorProjection2D, kLKDirectorProjection3D }) {
        SCOPED_TRACE(projection);
        director->setProjection(projection);
        LKRenderTexture* texture = paintedTexture();
        LKImage* image = texture->newLKImage(false);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(imagePixel(image, 1, 1), kTargetRed);
        EXPECT_EQ(imagePixel(image, 8, 8), kTargetRed);
        EXPECT_EQ(imagePixel(image, 9, 9), kTargetBlue);
        EXPECT_EQ(imagePixel(image, 32, 32), kTargetBlue);
        image->release();
    }
}

// The sprite is flipped, so the texture's lower left red square appears in the scene's lower left
// quarter of the texture, while (8, 8) outside it shows the opaque black background.
TEST_F(RenderTextureTest, ItsSpriteShowsTheTextureUpright)
{
    LKScene* scene = LKScene::create();
    LKRenderTexture* texture = paintedTexture();
    texture->setPosition(LKPoint(32, 32));
    scene->addChild(texture);
    const Framebuffer frame = render(scene);
    // The texture covers (16, 16) to (48, 48).
    EXPECT_EQ(frame.at(20, 20), kTargetRed);
    EXPECT_EQ(frame.at(20, 44), kTargetBlue);
    EXPECT_EQ(frame.at(44, 20), kTargetBlue);
    EXPECT_EQ(frame.at(8, 8), RGBA({ 0, 0, 0, 255 }));
}

// Without auto-draw the child appears neither in the texture nor at its own place in the scene:
// both points stay black.
TEST_F(RenderTextureTest, ChildrenAreDrawnOnlyIntoTheTextureByAutoDraw)
{
    LKScene* scene = LKScene::create();
    LKRenderTexture* texture = LKRenderTexture::create(32, 32);
    texture->setPosition(LKPoint(32, 32));
    LKLayerColor* child = square({ 255, 0, 0, 255 }, 8, LKPointZero);
    texture->addChild(child);
    scene->addChild(texture);

    Framebuffer frame = render(scene);
    EXPECT_EQ(frame.at(20, 20), RGBA({ 0, 0, 0, 255 }));
    EXPECT_EQ(frame.at(4, 4), RGBA({ 0, 0, 0, 255 }));

    // Auto-draw with a colour clear to transparent black; render(nullptr) draws again after the
    // earlier render(scene), and the checks expect the same scene.
    texture->setAutoDraw(true);
    texture->setClearFlags(GL_COLOR_BUFFER_BIT);
    texture->setClearColor({ 0, 0, 0, 0 });
    frame = render(nullptr);
    // The child lands in the texture; the sprite shows the texture as it was before this frame's draw.
    frame = render(nullptr);
    EXPECT_EQ(frame.at(20, 20), kTargetRed);
    EXPECT_EQ(frame.at(4, 4), RGBA({ 0, 0, 0, 255 }));

    // Each visit clears first, so a moved child leaves no trail.
    child->setPosition(LKPoint(16, 16));
    frame = render(nullptr);
    frame = render(nullptr);
    EXPECT_EQ(frame.at(20, 20), RGBA({ 0, 0, 0, 255 }));
    EXPECT_EQ(frame.at(36, 36), kTargetRed);

    // Without clear flags the old picture stays under the new one.
    texture->setClearFlags(0);
    child->setPosition(LKPointZero);
    frame = render(nullptr);
    frame = render(nullptr);
    EXPECT_EQ(frame.at(20, 20), kTargetRed);
    EXPECT_EQ(frame.at(36, 36), kTargetRed);
}

TEST_F(RenderTextureTest, ClearsSetTheirValuesOnlyForTheirOwnClear)
{
    // Made with a depth and stencil attachment so that depth and stencil clears have something to
    // clear.
    LKRenderTexture* texture = LKRenderTexture::create(8, 8, kLKTexture2DPixelFormat_RGBA8888, 0x88F0);
    ASSERT_NE(texture, nullptr);
    // Values the texture's clears must put back once each is done.
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClearDepthf(0.5f);
    glClearStencil(3);

    // The green clear is overwritten by the red beginWithClear, and the later depth and stencil
    // clears must not touch colour, so the texture ends up red.
    texture->clear(0, 1, 0, 1);
    texture->beginWithClear(1, 0, 0, 1, 0.25f, 7);
    texture->clearStencil(9);
    texture->end();
    texture->clearDepth(1.0f);
    texture->clearStencil(11);

    GLfloat color[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
    EXPECT_FLOAT_EQ(color[0], 0.25f);
    EXPECT_FLOAT_EQ(color[3], 1.0f);
    GLfloat depth = 0;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
    EXPECT_FLOAT_EQ(depth, 0.5f);
    GLint stencil = 0;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencil);
    EXPECT_EQ(stencil, 3);

    LKImage* image = texture->newLKImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(imagePixel(image, 4, 4), kTargetRed);
    image->release();

    // A fractional stencil clear value is stored as an integer: 5.9 reads back as 5.
    texture->setClearStencil(5.9f);
    EXPECT_EQ(texture->getClearStencil(), 5);
    // Puts the GL clear colour back to opaque black for the tests that follow.
    glClearColor(0, 0, 0, 1);
}

TEST_F(RenderTextureTest, SavesPicturesWhereItIsTold)
{
    TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    LKFileUtilsLinux::setDocumentsPath(folder / "documents");
    LKRenderTexture* texture = LKRenderTexture::create(16, 8);
    // Half-transparent blue, premultiplied as drawing leaves it.
    texture->clear(0, 0, 0.5f, 0.5f);
    texture->begin();
    square({ 255, 0, 0, 255 }, 4, LKPointZero)->visit();
    texture->end();

    // The one-argument form writes exactly there and keeps alpha.
    const std::string exact = folder / "exact.png";
    ASSERT_TRUE(texture->saveToFile(exact.c_str()));
    lark::testing::PNGPicture picture;
    ASSERT_TRUE(lark::testing::readPNGFile(exact, picture));
    EXPECT_EQ(picture.width, 16);
    EXPECT_EQ(picture.height, 8);
    EXPECT_NEAR(picture.pixel(15, 0)[3], 128, 1);
    // Upright: the red square sits in the bottom rows.
    EXPECT_EQ(picture.pixel(1, 7)[0], 255);
    EXPECT_EQ(picture.pixel(1, 0)[0], 0);

    // The two-argument form writes under the writable folder without alpha; the name picks the type.
    ASSERT_TRUE(texture->saveToFile("shot.png", kFmtJpg));
    ASSERT_TRUE(lark::testing::readPNGFile(folder / "documents/shot.png", picture));
    EXPECT_EQ(picture.pixel(15, 0)[3], 255);
    // And shot.jpg with kFmtPng must start with the JPEG start-of-image bytes 0xFF 0xD8.
    ASSERT_TRUE(texture->saveToFile("shot.jpg", kFmtPng));
    std::ifstream jpeg(folder / "documents/shot.jpg", std::ios::binary);
    char magic[2] = {};
    jpeg.read(magic, 2);
    EXPECT_EQ(static_cast<unsigned char>(magic[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(magic[1]), 0xD8);

    // Failures are reported, not claimed as success.
    const std::string outside = folder / "outside.png";
    // Null, empty, an absolute path and names climbing out of the documents folder must all fail
    // with no file written outside it.
    const char* refused[] = { nullptr, "", outside.c_str(), "../outside.png", "a/../../outside.png", ".." };
    for (const char* name : refused) {
        SCOPED_TRACE(name ? name : "null");
        EXPECT_FALSE(texture->saveToFile(name, kFmtPng));
    }
    EXPECT_FALSE(std::filesystem::exists(outside));
    // A folder that does not exist makes both forms fail, as does a null name for the one-argument
    // form.
    const std::string missingFolder = folder / "no/such/folder/x.png";
    EXPECT_FALSE(texture->saveToFile(missingFolder.c_str()));
    EXPECT_FALSE(texture->saveToFile(nullptr));
    EXPECT_FALSE(texture->saveToFile("no/such/folder/x.png", kFmtPng));
}

TEST_F(RenderTextureTest, AGridDrawsTheRenderTextureToo)
{
    LKScene* scene = LKScene::create();
    LKRenderTexture* texture = paintedTexture();
    texture->setPosition(LKPoint(32, 32));
    scene->addChild(texture);
    const Framebuffer plain = render(scene);
    LKGrid3D* grid = LKGrid3D::create(LKSize(2, 2));
    ASSERT_NE(grid, nullptr);
    texture->setGrid(grid);
    grid->setActive(true);
    // Counts draw calls across one frame; with the grid active the test expects exactly two.
    const unsigned int draws = g_uNumberOfDraws;
    const Framebuffer frame = render(nullptr);
    EXPECT_EQ(g_uNumberOfDraws - draws, 2u);
    // A freshly made 2 x 2 grid must give the same pixels as drawing without it.
    EXPECT_EQ(frame.at(20, 20), plain.at(20, 20));
    EXPECT_EQ(frame.at(20, 44), plain.at(20, 44));
    EXPECT_EQ(frame.at(8, 8), plain.at(8, 8));
}

} // namespace
