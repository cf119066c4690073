/*
 * Tests an atlas of textured quads: how it lays out indices, how quads are written, inserted,
 * removed and moved, how its capacity changes, and what its draws send to GL. The fixture builds a
 * 2x1 texture, red texel on the left and green on the right, and records every atlas made through
 * makeAtlas so that releaseObjects can release it along with the shared pools and caches.
 * Placement tests mark each quad with a letter in its top-left x and read the quads back as a
 * string. Drawing tests lay clip-space rectangles over the left or right half of the target and
 * sample one pixel in each half. AtlasProbe subclasses the atlas to read its protected index
 * arrays, and WideIndices and QuadCap objects set the index width and quad cap that the expected
 * limits follow.
 */
#include "../platform/ImageFixtures.h"
#include "AtlasLimits.h"
#include "RenderFixture.h"
#include "TemporaryFolder.h"
#include "TextureTestSupport.h"

#include "base/LKAutoreleasePool.h"
#include "base/LKFileUtils.h"
#include "render/LKGLProgram.h"
#include "render/LKShaderCache.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureAtlas.h"
#include "render/LKTextureCache.h"
#include "render/lkGLStateCache.h"
#include "scene/LKDirector.h"

#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lark;
using lark::testing::Pixel;
using lark::testing::pixelNear;
using lark::testing::QuadCap;
using lark::testing::WideIndices;

namespace {

// Reads what the atlas keeps to itself.
class AtlasProbe : public LKTextureAtlas {
public:
    // Copies capacity times six indices, six per quad because each quad is drawn as two triangles.
    // It reads the 32-bit array when that array exists and otherwise the 16-bit one, so both kinds
    // compare as unsigned int.
    std::vector<unsigned int> indices() const
    {
        // A non-null wide array means the atlas addresses its vertices with 32-bit indices; wide()
        // reports the same test.
        if (m_pWideIndices)
            return { m_pWideIndices, m_pWideIndices + m_uCapacity * 6 };
        return { m_pIndices, m_pIndices + m_uCapacity * 6 };
    }
    bool wide() const { return m_pWideIndices != nullptr; }
};

// A quad marked by a letter in its top-left x, for tests of where quads go.
lkV3F_C4B_T2F_Quad marked(char letter)
{
    // Value-initialised, so every field the helper does not set stays zero; lettersOf shows an x
    // of zero as '.', so cleared or never-written quads read as dots.
    lkV3F_C4B_T2F_Quad quad {};
    quad.tl.vertices.x = letter;
    quad.br.colors.a = 255;
    return quad;
}

// A rectangle in clip space, one colour, sampling one texture coordinate.
lkV3F_C4B_T2F_Quad rectangle(float left, float bottom, float right, float top, lkColor4B colour, float u)
{
    lkV3F_C4B_T2F_Quad quad {};
    // All four corners share u and v 0.5, so the whole rectangle samples a single texel of the 2x1
    // texture: u 0.25 is the centre of the left texel and 0.75 the centre of the right.
    quad.tl = { { left, top, 0 }, colour, { u, 0.5f } };
    quad.bl = { { left, bottom, 0 }, colour, { u, 0.5f } };
    quad.tr = { { right, top, 0 }, colour, { u, 0.5f } };
    quad.br = { { right, bottom, 0 }, colour, { u, 0.5f } };
    return quad;
}

// Opaque white leaves the sampled texel's colour unchanged when the vertex colour tints it.
const lkColor4B kWhite { 255, 255, 255, 255 };
const float kRedTexel = 0.25f;
const float kGreenTexel = 0.75f;

class TextureAtlasTest : public lark::testing::TextureTest {
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // If the base setup failed fatally, no pool is pushed and no texture is made;
        // releaseObjects copes because texture stays null.
        if (HasFatalFailure())
            return;
        // Objects autoreleased during a test, such as those from createWithTexture, go into this
        // pool, which releaseObjects purges.
        LKPoolManager::sharedPoolManager()->push();
        // Left texel red, right texel green.
        const unsigned char pixels[] = { 255, 0, 0, 255, 0, 255, 0, 255 };
        // The fixture owns one reference; each atlas that takes the texture adds one, which is why
        // a fresh atlas leaves its retain count at 2.
        texture = new LKTexture2D();
        ASSERT_TRUE(texture->initWithData(
            pixels, sizeof(pixels), kLKTexture2DPixelFormat_RGBA8888, 2, 1, LKSize(2, 1)));
    }

    void releaseObjects() override
    {
        // Releases every recorded atlas, including ones whose init failed, then the fixture's
        // texture, then purges the pools, the texture cache and the file utilities.
        for (LKTextureAtlas* atlas : atlases)
            atlas->release();
        // Null when setup stopped early or when a test has handed the fixture's reference over, as
        // SetTextureRetainsTheNewOneFirst does.
        if (texture)
            texture->release();
        LKPoolManager::purgePoolManager();
        LKTextureCache::purgeSharedTextureCache();
        LKFileUtils::purgeFileUtils();
    }

    AtlasProbe* makeAtlas(unsigned int capacity)
    {
        AtlasProbe* atlas = new AtlasProbe();
        // Recorded before init, so the atlas is released even when init fails; EXPECT rather than
        // ASSERT lets the test carry on with the atlas either way.
        atlases.push_back(atlas);
        EXPECT_TRUE(atlas->initWithTexture(texture, capacity));
        return atlas;
    }

    // An atlas holding the letters in order.
    AtlasProbe* atlasOf(const std::string& letters, unsigned int capacity)
    {
        AtlasProbe* atlas = makeAtlas(capacity);
        for (size_t i = 0; i < letters.size(); ++i) {
            lkV3F_C4B_T2F_Quad quad = marked(letters[i]);
            // Writing at the used count appends, so each call raises the total by one: "ABC" gives
            // an atlas with three used quads.
            atlas->updateQuad(&quad, static_cast<unsigned int>(i));
        }
        return atlas;
    }

    // The letters of the used quads.
    static std::string lettersOf(LKTextureAtlas* atlas, unsigned int count = 0)
    {
        // getQuads sets the dirty flag, so the flag is saved and restored to keep reading from
        // disturbing tests that check it.
        bool dirty = atlas->isDirty();
        const lkV3F_C4B_T2F_Quad* quads = atlas->getQuads();
        atlas->setDirty(dirty);
        std::string letters;
        // A count of zero reads only the used quads; a larger count also shows leftovers past
        // them, as in lettersOf(atlas, 6) after a tail move.
        for (unsigned int i = 0; i < (count ? count : atlas->getTotalQuads()); ++i)
            letters += quads[i].tl.vertices.x == 0 ? '.' : static_cast<char>(quads[i].tl.vertices.x);
        return letters;
    }

    void prepareDraw()
    {
        // Identity matrices put the rectangles' clip-space coordinates straight onto the target.
        loadIdentityMatrices();
        // GL_ONE, GL_ZERO writes the source colour unchanged, which lets pixel checks use a
        // tolerance of zero.
        lkGLBlendFunc(GL_ONE, GL_ZERO);
        LKGLProgram* program
            = LKShaderCache::sharedShaderCache()->programForKey("ShaderPositionTextureColor");
        program->use();
        program->setUniformsForBuiltins();
    }

    // A quarter of the width lies inside rectangles spanning x from -1 to 0, and three quarters
    // inside those spanning 0 to 1.
    Pixel left() { return pixelAt(kSize / 4, kSize / 2); }
    Pixel right() { return pixelAt(kSize * 3 / 4, kSize / 2); }

    LKTexture2D* texture = nullptr;
    std::vector<LKTextureAtlas*> atlases;
};

const Pixel kAtlasRed { { 255, 0, 0, 255 } };
const Pixel kAtlasGreen { { 0, 255, 0, 255 } };
// All zero, the value of a pixel that no quad covered after a clear.
const Pixel kAtlasClear { { 0, 0, 0, 0 } };

TEST_F(TextureAtlasTest, IndicesDrawEachQuadAsTwoTriangles)
{
    AtlasProbe* atlas = makeAtlas(3);
    // Quad q gets 4q, 4q+1, 4q+2, 4q+3, 4q+2, 4q+1: quad 1 is 4, 5, 6, 7, 6, 5.
    EXPECT_EQ(atlas->indices(),
        std::vector<unsigned int>({ 0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5, 8, 9, 10, 11, 10, 9 }));
    EXPECT_EQ(atlas->getCapacity(), 3u);
    EXPECT_EQ(atlas->getTotalQuads(), 0u);
    EXPECT_EQ(atlas->getTexture(), texture);
    // One reference from the fixture and one from the atlas.
    EXPECT_EQ(texture->retainCount(), 2u);
    EXPECT_TRUE(atlas->isDirty());
}

TEST_F(TextureAtlasTest, InitRefusesWhatItCannotHold)
{
    WideIndices narrow(false);
    LKTextureAtlas* atlas = new LKTextureAtlas();
    atlases.push_back(atlas);
    EXPECT_FALSE(atlas->initWithTexture(nullptr, 4));
    // 16-bit indices reach 16,384 quads and no more.
    EXPECT_FALSE(atlas->initWithTexture(texture, LKTextureAtlas::kMaxQuads + 1));
    // Still 1, so neither failed init kept a reference to the texture.
    EXPECT_EQ(texture->retainCount(), 1u);
    EXPECT_EQ(LKTextureAtlas::createWithTexture(nullptr, 1), nullptr);

    AtlasProbe* largest = makeAtlas(LKTextureAtlas::kMaxQuads);
    std::vector<unsigned int> indices = largest->indices();
    // The last quad, 16383, starts at vertex 4 * 16383 = 65532, so its fourth index, third from
    // the end, is 65535, the largest 16-bit value.
    EXPECT_EQ(indices[indices.size() - 3], 65535u);
    EXPECT_FALSE(largest->wide());

    // The atlas of a failed init refuses everything and draws nothing.
    lkV3F_C4B_T2F_Quad quad = marked('A');
    // The write, the count increase and the resize below are all no-ops on the atlas whose init
    // failed.
    atlas->updateQuad(&quad, 0);
    atlas->increaseTotalQuadsWith(1);
    EXPECT_FALSE(atlas->resizeCapacity(LKTextureAtlas::kMaxQuads + 1));
    // g_uNumberOfDraws counts draw calls, so an unchanged value means no draw reached GL.
    unsigned int draws = g_uNumberOfDraws;
    atlas->drawQuads();
    EXPECT_EQ(atlas->getTotalQuads(), 0u);
    EXPECT_EQ(g_uNumberOfDraws, draws);
}

TEST_F(TextureAtlasTest, CreateWithTextureGivesAnAutoreleasedAtlas)
{
    LKTextureAtlas* atlas = LKTextureAtlas::createWithTexture(texture, 2);
    ASSERT_NE(atlas, nullptr);
    // One autorelease, into the pool pushed in SetUp.
    EXPECT_EQ(atlas->autoreleaseCount(), 1u);
    EXPECT_EQ(atlas->getCapacity(), 2u);
}

TEST_F(TextureAtlasTest, CreateFromAFileTakesTheTextureFromTheTextureCache)
{
    TemporaryFolder folder;
    const std::string path
        = folder.write("tiles.png", fixtures::makeRgbaPng(2, 2, std::vector<unsigned char>(16, 200)));
    LKTextureAtlas* atlas = LKTextureAtlas::create(path.c_str(), 3);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getCapacity(), 3u);
    // The atlas holds the very texture the cache keeps under the file's path.
    EXPECT_EQ(atlas->getTexture(), LKTextureCache::sharedTextureCache()->textureForKey(path.c_str()));

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(LKTextureAtlas::create((folder / "missing.png").c_str(), 3), nullptr);
    EXPECT_EQ(LKTextureAtlas::create(nullptr, 3), nullptr);
    ::testing::internal::GetCapturedStdout();
}

TEST_F(TextureAtlasTest, UpdateQuadPastTheUsedOnesKeepsThoseBetween)
{
    AtlasProbe* atlas = atlasOf("AB", 8);
    lkV3F_C4B_T2F_Quad* quads = atlas->getQuads();
    // Written past the used count of 2, directly through the array that getQuads returns.
    quads[2] = marked('c');
    quads[4] = marked('e');
    // Clears the flag getQuads set, so the check after updateQuad shows that the update marked the
    // atlas.
    atlas->setDirty(false);

    lkV3F_C4B_T2F_Quad quad = marked('F');
    // Index 5 raises the used count to 6 and leaves quads 2 to 4 as they were, including the
    // never-written quad 3.
    atlas->updateQuad(&quad, 5);
    EXPECT_EQ(atlas->getTotalQuads(), 6u);
    EXPECT_EQ(lettersOf(atlas), "ABc.eF");
    EXPECT_TRUE(atlas->isDirty());

    // Writing below the used count leaves it alone.
    quad = marked('X');
    atlas->updateQuad(&quad, 1);
    EXPECT_EQ(lettersOf(atlas), "AXc.eF");

    atlas->setDirty(false);
    // Index 8 equals the capacity and a null quad is refused; neither call writes anything or
    // marks the atlas.
    atlas->updateQuad(&quad, 8);
    atlas->updateQuad(nullptr, 0);
    EXPECT_EQ(lettersOf(atlas), "AXc.eF");
    EXPECT_FALSE(atlas->isDirty());
}

TEST_F(TextureAtlasTest, InsertQuadMovesTheRestUp)
{
    AtlasProbe* atlas = atlasOf("ABC", 5);
    lkV3F_C4B_T2F_Quad quad = marked('X');
    atlas->insertQuad(&quad, 1);
    EXPECT_EQ(lettersOf(atlas), "AXBC");
    quad = marked('Y');
    // Index 4 equals the used count, so this insert appends.
    atlas->insertQuad(&quad, 4);
    EXPECT_EQ(lettersOf(atlas), "AXBCY");

    // Full, and past the used quads: refused.
    quad = marked('Z');
    // Five of five quads used, so there is no room.
    atlas->insertQuad(&quad, 0);
    EXPECT_EQ(lettersOf(atlas), "AXBCY");
    atlas->removeQuadAtIndex(4);
    // Index 5 is past the four used quads.
    atlas->insertQuad(&quad, 5);
    EXPECT_EQ(lettersOf(atlas), "AXBC");

    // One of the atlas's own quads goes in as it was before the move.
    atlas->insertQuad(&atlas->getQuads()[1], 1);
    EXPECT_EQ(lettersOf(atlas), "AXXBC");
}

TEST_F(TextureAtlasTest, RemovingQuadsMovesTheRestDown)
{
    AtlasProbe* atlas = atlasOf("ABCDE", 5);
    atlas->removeQuadsAtIndex(1, 2);
    EXPECT_EQ(lettersOf(atlas), "ADE");
    EXPECT_EQ(atlas->getTotalQuads(), 3u);

    // Ranges past the used quads, also ones that wrap around, are refused.
    atlas->removeQuadsAtIndex(2, 2);
    // 1 + 0xFFFFFFFF wraps to 0 in unsigned arithmetic, so a check on the sum alone would let this
    // through.
    atlas->removeQuadsAtIndex(1, 0xFFFFFFFFu);
    // Index 3 equals the used count.
    atlas->removeQuadAtIndex(3);
    EXPECT_EQ(lettersOf(atlas), "ADE");

    atlas->removeQuadAtIndex(0);
    EXPECT_EQ(lettersOf(atlas), "DE");
    atlas->removeQuadsAtIndex(0, 2);
    EXPECT_EQ(atlas->getTotalQuads(), 0u);
}

TEST_F(TextureAtlasTest, RemoveAllAndCountChangesDoNotMarkDirty)
{
    AtlasProbe* atlas = atlasOf("ABC", 6);
    atlas->setDirty(false);
    // Only the count drops; the quad data stays, which is why raising the count again shows A, B
    // and C.
    atlas->removeAllQuads();
    EXPECT_EQ(atlas->getTotalQuads(), 0u);
    atlas->increaseTotalQuadsWith(4);
    EXPECT_EQ(lettersOf(atlas), "ABC.");
    atlas->fillWithEmptyQuadsFromIndex(1, 2);
    EXPECT_EQ(lettersOf(atlas), "A...");
    EXPECT_FALSE(atlas->isDirty());

    // Past the capacity: refused.
    atlas->increaseTotalQuadsWith(3);
    atlas->fillWithEmptyQuadsFromIndex(0, 7);
    atlas->fillWithEmptyQuadsFromIndex(1, 0xFFFFFFFFu);
    EXPECT_EQ(atlas->getTotalQuads(), 4u);
    EXPECT_EQ(lettersOf(atlas), "A...");

    // Even a call whose result is unused marks the atlas dirty.
    atlas->getQuads();
    EXPECT_TRUE(atlas->isDirty());
}

// One move: amount quads starting at oldIndex go to newIndex, and result is the expected letters
// afterwards.
struct MoveCase {
    unsigned int oldIndex;
    unsigned int amount;
    unsigned int newIndex;
    const char* result;
};

// Lets gtest print a case as its three numbers in failure messages.
void PrintTo(const MoveCase& c, std::ostream* out)
{
    *out << "(" << c.oldIndex << ", " << c.amount << ", " << c.newIndex << ")";
}

class MoveQuadsTest : public TextureAtlasTest, public ::testing::WithParamInterface<MoveCase> { };

TEST_P(MoveQuadsTest, RunMovesAndTheQuadsBetweenKeepTheirOrder)
{
    const MoveCase& c = GetParam();
    AtlasProbe* atlas = atlasOf("ABCDEF", 8);
    atlas->setDirty(false);
    atlas->moveQuadsFromIndex(c.oldIndex, c.amount, c.newIndex);
    EXPECT_EQ(lettersOf(atlas), c.result);
    // Dirty only when the letters changed: the { 2, 2, 2 } case moves a run onto itself and leaves
    // the flag clear.
    EXPECT_EQ(atlas->isDirty(), std::string(c.result) != "ABCDEF");
    EXPECT_EQ(atlas->getTotalQuads(), 6u);
}

INSTANTIATE_TEST_SUITE_P(Moves, MoveQuadsTest,
    ::testing::Values(MoveCase { 4, 2, 1, "AEFBCD" }, MoveCase { 1, 2, 3, "ADEBCF" },
        MoveCase { 0, 1, 5, "BCDEFA" }, MoveCase { 5, 1, 0, "FABCDE" }, MoveCase { 2, 2, 2, "ABCDEF" },
        // The run or its destination past the used quads: refused.
        MoveCase { 5, 2, 0, "ABCDEF" }, MoveCase { 0, 2, 5, "ABCDEF" },
        MoveCase { 0, 0xFFFFFFFFu, 1, "ABCDEF" }));

TEST_F(TextureAtlasTest, MovingTheTailCopiesItOverlappingWithoutMarkingDirty)
{
    AtlasProbe* atlas = atlasOf("ABCD", 6);
    atlas->setDirty(false);
    // Every quad from index 1 to the used count goes to 3: B, C and D land in 3 to 5 over the old
    // copies, and slots 1 and 2 keep theirs.
    atlas->moveQuadsFromIndex(1, 3);
    EXPECT_EQ(lettersOf(atlas, 6), "ABCBCD");
    EXPECT_EQ(atlas->getTotalQuads(), 4u);
    EXPECT_FALSE(atlas->isDirty());

    // Moves quads 2 and 3, C and B, to 0 and 1.
    atlas->moveQuadsFromIndex(2, 0);
    EXPECT_EQ(lettersOf(atlas, 6), "CBCBCD");

    // The moved quads would end past the capacity, or start past the used ones: refused.
    atlas->moveQuadsFromIndex(0, 3);
    atlas->moveQuadsFromIndex(5, 0);
    EXPECT_EQ(lettersOf(atlas, 6), "CBCBCD");
}

TEST_F(TextureAtlasTest, ResizingKeepsTheQuadsThatFitAndZeroesNewOnes)
{
    WideIndices narrow(false);
    AtlasProbe* atlas = atlasOf("ABCDEFG", 10);
    lkV3F_C4B_T2F_Quad* quads = atlas->getQuads();
    for (int i = 7; i < 10; ++i)
        quads[i] = marked('x');

    // Shrinking to 4 cuts the used count from 7 to 4 and the index array to 4 * 6 = 24.
    EXPECT_TRUE(atlas->resizeCapacity(4));
    EXPECT_EQ(atlas->getCapacity(), 4u);
    EXPECT_EQ(atlas->getTotalQuads(), 4u);
    EXPECT_EQ(lettersOf(atlas), "ABCD");
    EXPECT_EQ(atlas->indices().size(), 24u);

    // Growing zeroes quads 4 to 9, so the 'x' quads at 7 to 9 are gone; the last quad, 9, gets
    // indices starting at 4 * 9 = 36.
    EXPECT_TRUE(atlas->resizeCapacity(10));
    EXPECT_EQ(atlas->getTotalQuads(), 4u);
    EXPECT_EQ(lettersOf(atlas, 10), "ABCD......");
    std::vector<unsigned int> indices = atlas->indices();
    EXPECT_EQ(std::vector<unsigned int>(indices.end() - 6, indices.end()),
        std::vector<unsigned int>({ 36, 37, 38, 39, 38, 37 }));
    EXPECT_TRUE(atlas->isDirty());

    // Resizing to the current capacity succeeds; a size past the limit fails and leaves capacity
    // and quads as they were.
    EXPECT_TRUE(atlas->resizeCapacity(10));
    EXPECT_FALSE(atlas->resizeCapacity(LKTextureAtlas::kMaxQuads + 1));
    EXPECT_EQ(atlas->getCapacity(), 10u);
    EXPECT_EQ(lettersOf(atlas), "ABCD");

    // A capacity of zero is accepted and drops the used count to 0; growing again gives zeroed
    // quads.
    EXPECT_TRUE(atlas->resizeCapacity(0));
    EXPECT_EQ(atlas->getTotalQuads(), 0u);
    EXPECT_TRUE(atlas->resizeCapacity(2));
    EXPECT_EQ(lettersOf(atlas, 2), "..");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureAtlasTest, TheLimitFollowsTheDriverAndTheQuadCap)
{
    // Mesa draws 32-bit indices.
    EXPECT_TRUE(LKTextureAtlas::supportsWideIndices());
    EXPECT_EQ(LKTextureAtlas::getQuadCap(), 1048576u);

    const struct {
        bool wide;
        unsigned int cap;
        unsigned int limit;
    } cases[] = {
        { false, 1048576, 16384 },
        { true, 1048576, 1048576 },
        { true, 20000, 20000 },
        { false, 100, 100 },
        { true, 100, 100 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "wide " << c.wide << ", cap " << c.cap);
        WideIndices driver(c.wide);
        QuadCap cap(c.cap);
        EXPECT_EQ(LKTextureAtlas::getMaxQuads(), c.limit);
        LKTextureAtlas* beyond = new LKTextureAtlas();
        // One quad past the limit must be refused by init in each case.
        EXPECT_FALSE(beyond->initWithTexture(texture, c.limit + 1));
        beyond->release();
    }
}

TEST_F(TextureAtlasTest, WideIndicesAddressQuadsBeyondSixteenBits)
{
    WideIndices wide(true);
    // 16,385 is one past what 16-bit indices reach; the atlas holds one more quad so that this
    // index is the last.
    const unsigned int far = LKTextureAtlas::kMaxQuads + 1;
    AtlasProbe* atlas = makeAtlas(far + 1);
    ASSERT_TRUE(atlas->wide());
    std::vector<unsigned int> indices = atlas->indices();
    EXPECT_EQ(std::vector<unsigned int>(indices.end() - 6, indices.end()),
        std::vector<unsigned int>({ 4 * far, 4 * far + 1, 4 * far + 2, 4 * far + 3, 4 * far + 2, 4 * far + 1 }));

    // Only the last quad shows: a 16-bit index would wrap round to an empty quad near the start.
    lkV3F_C4B_T2F_Quad red = rectangle(-1, -1, 0, 1, kWhite, kRedTexel);
    atlas->updateQuad(&red, far);
    prepareDraw();
    unsigned int draws = g_uNumberOfDraws;
    // The count comes first and the starting quad second: one quad, starting at far.
    atlas->drawNumberOfQuads(1, far);
    EXPECT_EQ(g_uNumberOfDraws, draws + 1);
    EXPECT_TRUE(pixelNear(left(), kAtlasRed, 0));
    EXPECT_TRUE(pixelNear(right(), kAtlasClear, 0));

    // Shrinking goes back to 16-bit indices and growing again to 32-bit ones; the quads stay.
    lkV3F_C4B_T2F_Quad green = rectangle(0, -1, 1, 1, kWhite, kGreenTexel);
    // Quad 0 is kept through the shrink and the regrowth, while quad far lies past the new
    // capacity of 4 and comes back zeroed, so red is written again.
    atlas->updateQuad(&green, 0);
    EXPECT_TRUE(atlas->resizeCapacity(4));
    EXPECT_FALSE(atlas->wide());
    EXPECT_EQ(atlas->indices().size(), 24u);
    EXPECT_TRUE(atlas->resizeCapacity(far + 1));
    EXPECT_TRUE(atlas->wide());
    atlas->updateQuad(&red, far);
    glClear(GL_COLOR_BUFFER_BIT);
    // Draws all far + 1 used quads; the zeroed ones in between cover no pixels.
    atlas->drawQuads();
    EXPECT_TRUE(pixelNear(left(), kAtlasRed, 0));
    EXPECT_TRUE(pixelNear(right(), kAtlasGreen, 0));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The cap holds in 32-bit mode too.
    QuadCap cap(far);
    // With the cap at far, far + 2 is refused and the capacity stays at far + 1, above the new
    // cap.
    EXPECT_FALSE(atlas->resizeCapacity(far + 2));
    EXPECT_EQ(atlas->getCapacity(), far + 1);
}

// What a draw sends to GL: the quads marked changed since the last upload, not the whole atlas. A
// quad written behind the atlas's back shows what was last uploaded of it.
TEST_F(TextureAtlasTest, DrawsUploadOnlyWhatChanged)
{
    AtlasProbe* atlas = makeAtlas(2);
    lkV3F_C4B_T2F_Quad redLeft = rectangle(-1, -1, 0, 1, kWhite, kRedTexel);
    lkV3F_C4B_T2F_Quad redRight = rectangle(0, -1, 1, 1, kWhite, kRedTexel);
    atlas->updateQuad(&redLeft, 0);
    atlas->updateQuad(&redRight, 1);
    prepareDraw();
    atlas->drawQuads();
    ASSERT_TRUE(pixelNear(left(), kAtlasRed, 0));
    ASSERT_TRUE(pixelNear(right(), kAtlasRed, 0));
    EXPECT_FALSE(atlas->isDirty());

    auto paint = [](lkV3F_C4B_T2F_Quad& quad, float texel) {
        for (lkV3F_C4B_T2F* vertex : { &quad.tl, &quad.bl, &quad.tr, &quad.br })
            vertex->texCoords.u = texel;
    };
    // Only quad 1 is marked; quad 0 is written through the same pointer.
    lkV3F_C4B_T2F_Quad* second = atlas->getQuadsAt(1, 1);
    ASSERT_NE(second, nullptr);
    paint(second[0], kGreenTexel);
    paint(second[-1], kGreenTexel);
    EXPECT_TRUE(atlas->isDirty());
    glClear(GL_COLOR_BUFFER_BIT);
    atlas->drawQuads();
    // Quad 0 still shows the red it had at the last upload.
    EXPECT_TRUE(pixelNear(left(), kAtlasRed, 0));
    EXPECT_TRUE(pixelNear(right(), kAtlasGreen, 0));

    // Uploaded early, a run is left out of the next draw's upload.
    lkV3F_C4B_T2F_Quad* quads = atlas->getQuadsAt(0, 2);
    paint(quads[1], kRedTexel);
    // Sends quad 1, now red, and clears its mark, but quad 0 is still marked from getQuadsAt(0,
    // 2), so the atlas stays dirty until it too is uploaded.
    atlas->uploadQuads(1, 1);
    EXPECT_TRUE(atlas->isDirty());
    atlas->uploadQuads(0, 1);
    EXPECT_FALSE(atlas->isDirty());
    // Changed after its upload and not marked again, so the draw still shows quad 1 red while quad
    // 0 shows the green uploaded just before.
    paint(quads[1], kGreenTexel);
    glClear(GL_COLOR_BUFFER_BIT);
    atlas->drawQuads();
    EXPECT_TRUE(pixelNear(left(), kAtlasGreen, 0));
    EXPECT_TRUE(pixelNear(right(), kAtlasRed, 0));

    // getQuads and setDirty mark every quad; a run past the capacity is refused.
    atlas->getQuads();
    glClear(GL_COLOR_BUFFER_BIT);
    atlas->drawQuads();
    EXPECT_TRUE(pixelNear(right(), kAtlasGreen, 0));
    // 1 + 2 = 3 is past the capacity of 2; index 3 is past it even with a count of zero.
    EXPECT_EQ(atlas->getQuadsAt(1, 2), nullptr);
    EXPECT_EQ(atlas->getQuadsAt(3, 0), nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureAtlasTest, SetTextureRetainsTheNewOneFirst)
{
    AtlasProbe* atlas = makeAtlas(1);
    // The fixture gives its reference up, leaving the atlas's as the only one; nulling texture
    // stops releaseObjects from releasing it again.
    texture->release();
    LKTexture2D* held = texture;
    texture = nullptr;
    ASSERT_EQ(held->retainCount(), 1u);
    // Setting the same texture must retain it before releasing the old one, or that release would
    // free the only reference first; the count staying at 1 shows both happened.
    atlas->setTexture(held);
    EXPECT_EQ(held->retainCount(), 1u);
    EXPECT_EQ(atlas->getTexture(), held);
    atlas->setTexture(nullptr);
    EXPECT_EQ(atlas->getTexture(), nullptr);
}

TEST_F(TextureAtlasTest, TwoQuadsDrawWithOneCall)
{
    AtlasProbe* atlas = makeAtlas(4);
    lkV3F_C4B_T2F_Quad red = rectangle(-1, -1, 0, 1, kWhite, kRedTexel);
    lkV3F_C4B_T2F_Quad green = rectangle(0, -1, 1, 1, kWhite, kGreenTexel);
    atlas->updateQuad(&red, 0);
    atlas->updateQuad(&green, 1);
    prepareDraw();

    unsigned int draws = g_uNumberOfDraws;
    atlas->drawQuads();
    // Both quads go out in a single draw call, and the draw uploads them and clears the dirty
    // flag.
    EXPECT_EQ(g_uNumberOfDraws, draws + 1);
    EXPECT_FALSE(atlas->isDirty());
    EXPECT_TRUE(pixelNear(left(), kAtlasRed, 0));
    EXPECT_TRUE(pixelNear(right(), kAtlasGreen, 0));

    // The vertex colour tints the texel.
    lkV3F_C4B_T2F_Quad tinted = rectangle(0, -1, 1, 1, { 255, 128, 255, 255 }, kGreenTexel);
    atlas->updateQuad(&tinted, 1);
    atlas->drawQuads();
    // The green texel (0, 255, 0) scaled by the colour (255, 128, 255) / 255 gives (0, 128, 0); a
    // tolerance of 1 allows for rounding.
    EXPECT_TRUE(pixelNear(right(), Pixel { { 0, 128, 0, 255 } }, 1));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureAtlasTest, DrawingARunStartsAtItsFirstQuad)
{
    AtlasProbe* atlas = makeAtlas(6);
    for (unsigned int i = 0; i < 5; ++i) {
        // Quads 0 to 2 fill the left half red, 3 and 4 the right half green.
        lkV3F_C4B_T2F_Quad quad = i < 3 ? rectangle(-1, -1, 0, 1, kWhite, kRedTexel)
                                        : rectangle(0, -1, 1, 1, kWhite, kGreenTexel);
        atlas->updateQuad(&quad, i);
    }
    prepareDraw();
    // Two quads starting at 3, the green ones, so the red quads 0 to 2 leave the left half clear.
    atlas->drawNumberOfQuads(2, 3);
    EXPECT_TRUE(pixelNear(left(), kAtlasClear, 0));
    EXPECT_TRUE(pixelNear(right(), kAtlasGreen, 0));
}

TEST_F(TextureAtlasTest, NothingPastTheUsedQuadsIsDrawn)
{
    AtlasProbe* atlas = makeAtlas(4);
    lkV3F_C4B_T2F_Quad red = rectangle(-1, -1, 0, 1, kWhite, kRedTexel);
    lkV3F_C4B_T2F_Quad green = rectangle(0, -1, 1, 1, kWhite, kGreenTexel);
    atlas->updateQuad(&red, 0);
    atlas->updateQuad(&green, 1);
    prepareDraw();

    unsigned int draws = g_uNumberOfDraws;
    // A count of zero, and a start equal to the used count, both draw nothing and leave the atlas
    // dirty since no upload happened.
    atlas->drawNumberOfQuads(0, 0);
    atlas->drawNumberOfQuads(2, 2);
    EXPECT_EQ(g_uNumberOfDraws, draws);
    EXPECT_TRUE(atlas->isDirty());
    EXPECT_TRUE(pixelNear(left(), kAtlasClear, 0));

    // A count past the used quads draws those there are.
    atlas->drawNumberOfQuads(4, 1);
    EXPECT_EQ(g_uNumberOfDraws, draws + 1);
    EXPECT_TRUE(pixelNear(left(), kAtlasClear, 0));
    EXPECT_TRUE(pixelNear(right(), kAtlasGreen, 0));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureAtlasTest, QuadsCountedInWithoutAChangeAreStillUploaded)
{
    AtlasProbe* atlas = makeAtlas(2);
    // getQuads marks every quad, but only one is counted in before the first draw.
    lkV3F_C4B_T2F_Quad* quads = atlas->getQuads();
    quads[0] = rectangle(-1, -1, 0, 1, kWhite, kRedTexel);
    quads[1] = rectangle(0, -1, 1, 1, kWhite, kGreenTexel);
    atlas->increaseTotalQuadsWith(1);
    prepareDraw();
    atlas->drawQuads();
    // Only quad 0 was counted in, so the green quad 1 was not drawn.
    EXPECT_TRUE(pixelNear(right(), kAtlasClear, 0));

    // The vertex buffer holds one quad now; the second is counted in without marking the atlas.
    atlas->increaseTotalQuadsWith(1);
    EXPECT_FALSE(atlas->isDirty());
    atlas->drawQuads();
    EXPECT_TRUE(pixelNear(left(), kAtlasRed, 0));
    EXPECT_TRUE(pixelNear(right(), kAtlasGreen, 0));
}

TEST_F(TextureAtlasTest, DestroyingAnAtlasUnbindsItsVertexArrayObject)
{
    AtlasProbe* first = makeAtlas(1);
    lkV3F_C4B_T2F_Quad red = rectangle(-1, -1, 1, 1, kWhite, kRedTexel);
    first->updateQuad(&red, 0);
    prepareDraw();
    first->drawQuads();
    GLint bound = 0;
    // After a draw the atlas's vertex array object stays bound, so the binding is non-zero.
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &bound);
    EXPECT_NE(bound, 0);

    // Cleared so releaseObjects does not release this atlas a second time.
    atlases.clear();
    first->release();
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &bound);
    // Releasing the atlas leaves no vertex array object bound.
    EXPECT_EQ(bound, 0);

    // A new atlas may get the same name; it must still be bound to draw.
    glClear(GL_COLOR_BUFFER_BIT);
    AtlasProbe* second = makeAtlas(1);
    lkV3F_C4B_T2F_Quad green = rectangle(-1, -1, 1, 1, kWhite, kGreenTexel);
    second->updateQuad(&green, 0);
    // drawQuads binds its own vertex array object even when the bound name is 0, and the green
    // pixel confirms the quad was drawn.
    second->drawQuads();
    EXPECT_TRUE(pixelNear(left(), kAtlasGreen, 0));
}

} // namespace
