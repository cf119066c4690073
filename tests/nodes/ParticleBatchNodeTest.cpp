/*
 * Checks that a particle batch node packs its particle-system children into one shared texture
 * atlas, each child holding a run of quads that starts where the previous child's run ends, in
 * child order. Child order is z-order, with children of equal z kept in the order they were added.
 * Adding, removing, reordering and resizing children must shift those runs without touching the
 * quads of other children. The fixture builds a batch over a 4x4 white texture before each test.
 * Its helpers read each child's atlas index, or write a letter into a child's quads and read the
 * atlas back as a string. Other tests render frames to count draw calls, drive the quad limits
 * through QuadCap and WideIndices, and check what a child does once the batch lets it go.
 */
#include "ParticleTestSupport.h"

#include "../render/SpriteTestSupport.h"
#include "AtlasLimits.h"

#include "base/LKArray.h"
#include "nodes/LKParticleBatchNode.h"
#include "render/LKTextureAtlas.h"
#include "scene/LKScene.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace lark;
using lark::testing::Framebuffer;
using lark::testing::steadySquares;
using lark::testing::QuadCap;
using lark::testing::RecordingParticles;
using lark::testing::RGBA;
using lark::testing::rgbaNear;
using lark::testing::TestTexture;
using lark::testing::WideIndices;

namespace {

class ParticleBatchNodeTest : public lark::testing::ParticleTest {
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        if (HasFatalFailure())
            return;
        texture = TestTexture::solid(4, 4, 255, 255, 255, 255);
        // The capacity of 10 is only a starting size: the first test grows the atlas to exactly
        // 300 quads as its three children of 100 arrive.
        batch = LKParticleBatchNode::createWithTexture(texture, 10);
        ASSERT_NE(batch, nullptr);
    }

    std::vector<unsigned int> atlasIndices()
    {
        std::vector<unsigned int> out;
        LKArray* children = batch->getChildren();
        // A batch with no children may have no children array, so the null check makes this return
        // an empty vector instead of dereferencing null.
        for (unsigned int i = 0; children && i < children->count(); ++i)
            out.push_back(static_cast<LKParticleSystem*>(children->objectAtIndex(i))->getAtlasIndex());
        return out;
    }

    // Marks each child's quads with its letter, then reads the atlas back as letters.
    void markRanges(const std::vector<std::pair<LKParticleSystem*, char>>& systems)
    {
        // A child's quads run from its atlas index for getTotalParticles quads; the letter goes in
        // the red byte of the top-left vertex, which no test renders, so the marks only label the
        // layout.
        lkV3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
        for (const auto& s : systems) {
            for (unsigned int i = 0; i < s.first->getTotalParticles(); ++i)
                quads[s.first->getAtlasIndex() + i].tl.colors.r = static_cast<unsigned char>(s.second);
        }
    }

    std::string letters()
    {
        std::string out;
        LKTextureAtlas* atlas = batch->getTextureAtlas();
        // One character per quad up to getTotalQuads, so "abbccc" means a holds quad 0, b holds
        // quads 1–2 and c holds quads 3–5.
        for (unsigned int i = 0; i < atlas->getTotalQuads(); ++i)
            out += static_cast<char>(atlas->getQuads()[i].tl.colors.r);
        return out;
    }

    LKTexture2D* texture = nullptr;
    LKParticleBatchNode* batch = nullptr;
};

TEST_F(ParticleBatchNodeTest, ChildrenTakeConsecutiveRangesInChildOrder)
{
    RecordingParticles* first = RecordingParticles::create(100);
    RecordingParticles* middle = RecordingParticles::create(100);
    RecordingParticles* last = RecordingParticles::create(100);
    // Only the first child is additive; the batch takes its blend function from that child, which
    // the GL_ONE destination below confirms.
    first->setBlendAdditive(true);
    batch->addChild(first);
    batch->addChild(middle);
    batch->addChild(last);
    EXPECT_EQ(atlasIndices(), std::vector<unsigned int>({ 0, 100, 200 }));
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 300u);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 300u);
    // The first child gave the batch its blend function.
    EXPECT_EQ(batch->getBlendFunc().dst, static_cast<unsigned int>(GL_ONE));
    // Batched systems keep no quads of their own.
    EXPECT_EQ(middle->getBatchNode(), batch);
    EXPECT_EQ(middle->quads(), nullptr);
    EXPECT_EQ(middle->vertexBuffer(), 0u);

    // Removing the middle child moves the last child's range from 200 down to 100. The removed
    // system gets its own quads and vertex buffer back and keeps the batch's texture, so it can
    // draw alone.
    batch->removeChild(middle, true);
    EXPECT_EQ(atlasIndices(), std::vector<unsigned int>({ 0, 100 }));
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 200u);
    EXPECT_EQ(middle->getBatchNode(), nullptr);
    EXPECT_NE(middle->quads(), nullptr);
    EXPECT_NE(middle->vertexBuffer(), 0u);
    EXPECT_EQ(middle->getTexture(), texture);

    // A lower z-order goes first; equal ones go after those already there.
    RecordingParticles* front = RecordingParticles::create(5);
    RecordingParticles* equal = RecordingParticles::create(7);
    // front (z -1) goes to child index 0 and takes quads 0–4, which pushes first to 5 and last to
    // 105. equal (z 0) goes after the existing z 0 children at 205, for 5+100+100+7 = 212 quads.
    batch->addChild(front, -1);
    batch->addChild(equal, 0);
    EXPECT_EQ(batch->getChildren()->objectAtIndex(0), front);
    EXPECT_EQ(batch->getChildren()->objectAtIndex(3), equal);
    EXPECT_EQ(atlasIndices(), std::vector<unsigned int>({ 0, 5, 105, 205 }));
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 212u);
}

TEST_F(ParticleBatchNodeTest, ReorderingMovesTheRangeEitherWay)
{
    RecordingParticles* a = RecordingParticles::create(1);
    RecordingParticles* b = RecordingParticles::create(2);
    RecordingParticles* c = RecordingParticles::create(3);
    batch->addChild(a, 0);
    batch->addChild(b, 1);
    batch->addChild(c, 2);
    markRanges({ { a, 'a' }, { b, 'b' }, { c, 'c' } });
    ASSERT_EQ(letters(), "abbccc");

    // Traced with sizes 1, 2 and 3 at z 0, 1 and 2. Moving a to 10 gives b,c,a ("bbccca"). Moving
    // a to -1 gives a,b,c. Moving c to -5 gives c,a,b. b at 3 still sorts after a at -1, so
    // nothing changes. c at 4 then sorts last, giving "abbccc".
    const struct {
        RecordingParticles* child;
        int z;
        const char* result;
    } steps[] = {
        { a, 10, "bbccca" },
        { a, -1, "abbccc" },
        { c, -5, "cccabb" },
        { b, 3, "cccabb" },
        { c, 4, "abbccc" },
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.result);
        batch->reorderChild(s.child, s.z);
        EXPECT_EQ(s.child->getZOrder(), s.z);
        EXPECT_EQ(letters(), s.result);
        // Each child's range still holds its own letters.
        for (const auto& child : { std::make_pair(a, 'a'), std::make_pair(b, 'b'), std::make_pair(c, 'c') })
            EXPECT_EQ(letters()[child.first->getAtlasIndex()], child.second);
    }
}

TEST_F(ParticleBatchNodeTest, DrawsEveryChildInOneCallAndDeadParticlesVanish)
{
    LKScene* scene = LKScene::create();
    scene->addChild(batch);
    // The global draw counter is read before and after rendering, so only the draws made by these
    // frames are counted.
    unsigned int draws = g_uNumberOfDraws;
    render(scene, 2);
    // A batch with no children draws nothing.
    EXPECT_EQ(g_uNumberOfDraws, draws);

    RecordingParticles* red = steadySquares(5, { 1, 0, 0, 1 }, LKPoint(16, 32), 8);
    RecordingParticles* green = steadySquares(5, { 0, 1, 0, 1 }, LKPoint(48, 32), 8);
    // Emission stops after 0.05 and each particle lives 0.1, so every green particle is gone
    // within the twelve frames rendered below.
    green->setLife(0.1f);
    green->setDuration(0.05f);
    batch->setBlendFunc({ GL_ONE, GL_ZERO });
    batch->addChild(red);
    batch->addChild(green);
    // The blend is set again after adding the children because the first child overwrites the
    // batch's blend function; this keeps opaque replace blending, so the pixel colours are exact.
    batch->setBlendFunc({ GL_ONE, GL_ZERO });
    draws = g_uNumberOfDraws;
    Framebuffer frame = render(nullptr);
    // Both systems, ten quads between them, go out in a single draw call.
    EXPECT_EQ(g_uNumberOfDraws - draws, 1u);
    EXPECT_TRUE(rgbaNear(frame.at(16, 32), { 255, 0, 0, 255 }, 2));
    EXPECT_TRUE(rgbaNear(frame.at(48, 32), { 0, 255, 0, 255 }, 2));
    // The midpoint between the two squares is left at the clear colour, so neither system draws
    // there.
    EXPECT_TRUE(rgbaNear(frame.at(32, 32), { 0, 0, 0, 255 }, 2));

    // Green's particles die: their quads collapse, the range stays where it is.
    frame = render(nullptr, 12);
    EXPECT_EQ(green->getParticleCount(), 0u);
    // A system with no live particles keeps its range: the indices stay 0 and 5, and only its
    // quads collapse to nothing.
    EXPECT_EQ(atlasIndices(), std::vector<unsigned int>({ 0, 5 }));
    EXPECT_TRUE(rgbaNear(frame.at(48, 32), { 0, 0, 0, 255 }, 2));
    EXPECT_TRUE(rgbaNear(frame.at(16, 32), { 255, 0, 0, 255 }, 2));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// What the batch should hold for one child: its place, z-order, total and the mark its quads carry.
struct BatchModelChild {
    RecordingParticles* system;
    int z;
    unsigned int total;
    // Written into vertex z, which particles never touch, so any change to a range shows up as a
    // missing mark.
    float mark;
};

// A seeded run of adds, removes, reorders and resizes, each checked against a model of the children:
// their order, their ranges (each starting where the one before ends) and the quads in each range,
// which only the child's own changes may touch.
TEST_F(ParticleBatchNodeTest, RangesFollowARunOfAddsRemovesReordersAndResizes)
{
    // A fixed seed makes the 400 steps the same on every run, so a failure reported with its step
    // number can be reproduced.
    std::mt19937 random(49);
    std::vector<BatchModelChild> model;
    float nextMark = 1;
    LKTextureAtlas* atlas = batch->getTextureAtlas();

    // Vertex z is never written by a particle: it carries the mark.
    auto mark = [&](const BatchModelChild& child) {
        // The mark goes into both the top-left and bottom-right z of every quad in the child's
        // range; the check below reads only the top-left.
        lkV3F_C4B_T2F_Quad* quads = atlas->getQuads() + child.system->getAtlasIndex();
        for (unsigned int i = 0; i < child.total; ++i)
            quads[i].tl.vertices.z = quads[i].br.vertices.z = child.mark;
    };
    auto positionFor = [&](int z) {
        // Returns the index just after the last model child whose z is at most z, matching how the
        // batch places a child behind equal ones. For model z values [-1,0,0,2] and z 0 it returns
        // 3.
        size_t at = 0;
        while (at < model.size() && model[at].z <= z)
            ++at;
        return at;
    };

    for (int step = 0; step < 400; ++step) {
        // An empty model forces an add. Otherwise each of the four operations is equally likely,
        // applied to a child picked at random.
        const unsigned int op = model.empty() ? 0 : random() % 4;
        const size_t pick = model.empty() ? 0 : random() % model.size();
        // The child whose range starts cleared: the one added or resized.
        RecordingParticles* fresh = nullptr;
        std::string what;
        if (op == 0) {
            // Totals run from 0 to 11, so children with empty ranges also occur; z runs from -2 to
            // 2, so equal z values are common.
            const unsigned int total = random() % 12;
            const int z = static_cast<int>(random() % 5) - 2;
            fresh = RecordingParticles::create(total);
            model.insert(model.begin() + positionFor(z), { fresh, z, total, nextMark++ });
            batch->addChild(fresh, z);
            what = "add";
        } else if (op == 1) {
            batch->removeChild(model[pick].system, true);
            EXPECT_EQ(model[pick].system->getBatchNode(), nullptr);
            model.erase(model.begin() + pick);
            what = "remove";
        } else if (op == 2) {
            const int z = static_cast<int>(random() % 5) - 2;
            BatchModelChild child = model[pick];
            batch->reorderChild(child.system, z);
            // An unchanged z leaves the model as it is, which requires the batch to keep the child
            // in place rather than move it behind its equals.
            if (z != child.z) {
                size_t at = positionFor(z);
                // positionFor counts the child being moved while it is still in the model. If the
                // child sits before that point, erasing it shifts the target down by one. For z
                // values [0,1,2], moving index 0 to z 1 gives at = 2, then 1 after the erase, so
                // it lands behind the existing z 1 child.
                if (pick < at)
                    --at;
                model.erase(model.begin() + pick);
                child.z = z;
                model.insert(model.begin() + at, child);
            }
            what = "reorder";
        } else {
            BatchModelChild& child = model[pick];
            // New totals run from 0 to 23, so a resize may grow past the atlas capacity, shrink
            // the child, or empty it.
            const unsigned int total = random() % 24;
            child.system->setTotalParticles(total);
            // The same total changes nothing.
            if (total != child.total)
                fresh = child.system;
            child.total = total;
            what = "resize";
        }
        SCOPED_TRACE("step " + std::to_string(step) + ": " + what);

        LKArray* children = batch->getChildren();
        ASSERT_EQ(children->count(), model.size());
        unsigned int start = 0;
        for (size_t i = 0; i < model.size(); ++i) {
            const BatchModelChild& child = model[i];
            ASSERT_EQ(children->objectAtIndex(static_cast<unsigned int>(i)), child.system);
            ASSERT_EQ(child.system->getTotalParticles(), child.total);
            // Ranges must be contiguous: each child's index equals the sum of the totals before
            // it, and the atlas holds exactly that sum.
            ASSERT_EQ(child.system->getAtlasIndex(), start);
            // A new or resized child's range is cleared; every other one keeps its marks.
            const float expected = child.system == fresh ? 0.0f : child.mark;
            for (unsigned int q = start; q < start + child.total; ++q)
                ASSERT_EQ(atlas->getQuads()[q].tl.vertices.z, expected) << "quad " << q;
            start += child.total;
        }
        ASSERT_EQ(atlas->getTotalQuads(), start);
        // Every child is marked again after the check, the fresh one included, so the next step
        // can tell which ranges it disturbed.
        for (const BatchModelChild& child : model)
            mark(child);
    }
}

TEST_F(ParticleBatchNodeTest, ResizingOneSystemLeavesTheOtherDrawing)
{
    LKScene* scene = LKScene::create();
    scene->addChild(batch);
    RecordingParticles* red = steadySquares(5, { 1, 0, 0, 1 }, LKPoint(16, 32), 8);
    RecordingParticles* green = steadySquares(5, { 0, 1, 0, 1 }, LKPoint(48, 32), 8);
    batch->addChild(red);
    batch->addChild(green);
    batch->setBlendFunc({ GL_ONE, GL_ZERO });
    // The whole pool at once.
    red->setEmissionRate(1e6f);

    const struct {
        unsigned int total;
    } sizes[] = { { 40 }, { 2 }, { 5 } };
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.total);
        red->setTotalParticles(size.total);
        Framebuffer frame = render(scene, 3);
        EXPECT_EQ(red->getParticleCount(), size.total);
        // green's range starts right after red's, so its index tracks red's total through growth
        // to 40 and shrinking to 2 and 5.
        EXPECT_EQ(green->getAtlasIndex(), size.total);
        EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), size.total + 5);
        EXPECT_TRUE(rgbaNear(frame.at(16, 32), { 255, 0, 0, 255 }, 2));
        EXPECT_TRUE(rgbaNear(frame.at(48, 32), { 0, 255, 0, 255 }, 2));
    }

    // The removal takes the grown system's quads and none of the other's.
    red->setTotalParticles(30);
    render(scene, 2);
    // red is grown to 30 and rendered before removal, so the removal must take out its current 30
    // quads, which leaves green at index 0 with 5 quads.
    batch->removeChild(red, true);
    Framebuffer frame = render(scene, 2);
    EXPECT_EQ(green->getAtlasIndex(), 0u);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 5u);
    EXPECT_TRUE(rgbaNear(frame.at(16, 32), { 0, 0, 0, 255 }, 2));
    EXPECT_TRUE(rgbaNear(frame.at(48, 32), { 0, 255, 0, 255 }, 2));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ParticleBatchNodeTest, RefusesWhatItCannotHoldAndIndicesOutsideTheAtlas)
{
    ::testing::internal::CaptureStdout();
    // A plain node is refused with the "only particle systems" log line and never becomes a child.
    batch->addChild(LKNode::create());
    EXPECT_EQ(batch->getChildrenCount(), 0u);

    // Another texture is taken, as the batch never checks it.
    RecordingParticles* other = RecordingParticles::create(4);
    other->setTexture(TestTexture::solid(2, 2, 0, 0, 255, 255));
    batch->addChild(other);
    EXPECT_EQ(batch->getChildrenCount(), 1u);

    {
        // Caps the atlas at 10 quads while this scope lasts. The existing 4 plus 7 would make 11
        // and is refused; 4 plus 6 makes exactly 10 and is accepted.
        QuadCap cap(10);
        batch->addChild(RecordingParticles::create(7));
        EXPECT_EQ(batch->getChildrenCount(), 1u);
        batch->addChild(RecordingParticles::create(6));
        EXPECT_EQ(batch->getChildrenCount(), 2u);
        // Growing a child past the limit leaves it and its range as they were.
        other->setTotalParticles(5);
        EXPECT_EQ(other->getTotalParticles(), 4u);
        EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 10u);
    }

    // With 10 quads in the atlas, index 11 lies beyond its end and is refused with a log line; a
    // null system is refused too, and neither changes the quad count.
    batch->insertChild(RecordingParticles::create(2), 11);
    batch->insertChild(nullptr, 0);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 10u);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("only particle systems"), std::string::npos) << log;
    EXPECT_NE(log.find("past 10 quads"), std::string::npos) << log;
    EXPECT_NE(log.find("a system of 5 particles would take the batch past 10 quads"), std::string::npos)
        << log;
    EXPECT_NE(log.find("atlas index 11"), std::string::npos) << log;

    lkV3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
    quads[9].tr.vertices = { 5, 6, 0 };
    // Index 10 and the largest unsigned value both lie outside the 10 quads and leave quad 9
    // alone; index 9 is inside and zeroes its vertices.
    batch->disableParticle(10);
    batch->disableParticle(0xFFFFFFFFu);
    EXPECT_EQ(quads[9].tr.vertices.x, 5);
    batch->disableParticle(9);
    EXPECT_EQ(quads[9].tr.vertices.x, 0);
    EXPECT_EQ(quads[9].tr.vertices.y, 0);

    EXPECT_EQ(LKParticleBatchNode::createWithTexture(nullptr, 10), nullptr);
    EXPECT_EQ(LKParticleBatchNode::create("missing.png", 10), nullptr);
}

TEST_F(ParticleBatchNodeTest, ChildrenDrawAloneOnceTheBatchLetsThemGo)
{
    RecordingParticles* kept = RecordingParticles::create(3);
    RecordingParticles* other = RecordingParticles::create(3);
    // The extra retain keeps kept alive after removeAllChildrenWithCleanup releases the batch's
    // hold on it.
    kept->retain();
    batch->addChild(kept);
    batch->addChild(other);
    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(batch->getChildrenCount(), 0u);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);
    EXPECT_EQ(other->getBatchNode(), nullptr);

    LKParticleBatchNode* gone = LKParticleBatchNode::createWithTexture(texture, 3);
    gone->retain();
    gone->addChild(kept);
    gone->release();
    // Popping and pushing the pool releases the autoreleased objects, so the batch, whose explicit
    // reference was dropped just above, is destroyed while kept is still its child.
    LKPoolManager::sharedPoolManager()->pop();
    LKPoolManager::sharedPoolManager()->push();
    // Whoever holds the child last finds it drawing by itself with the batch's texture.
    EXPECT_EQ(kept->getBatchNode(), nullptr);
    EXPECT_NE(kept->quads(), nullptr);
    EXPECT_EQ(kept->getTexture(), texture);
    kept->release();
}

TEST_F(ParticleBatchNodeTest, TheLimitIsTheAtlasMaximum)
{
    {
        // With wide indices the atlas may pass kMaxQuads; a single child of kMaxQuads + 1 is taken
        // and the capacity grows to fit it.
        WideIndices wide(true);
        batch->addChild(RecordingParticles::create(LKTextureAtlas::kMaxQuads + 1));
        EXPECT_EQ(batch->getChildrenCount(), 1u);
        EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), LKTextureAtlas::kMaxQuads + 1);
    }
    WideIndices narrow(false);
    LKParticleBatchNode* small = LKParticleBatchNode::createWithTexture(texture, 10);
    small->addChild(RecordingParticles::create(LKTextureAtlas::kMaxQuads - 1));
    ::testing::internal::CaptureStdout();
    // With narrow indices, kMaxQuads - 1 plus 2 goes one past the limit, which the log reports as
    // 16384 quads. Adding 1 instead fills the atlas to exactly kMaxQuads and is accepted.
    small->addChild(RecordingParticles::create(2));
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(small->getChildrenCount(), 1u);
    EXPECT_NE(log.find("past 16384 quads"), std::string::npos) << log;
    small->addChild(RecordingParticles::create(1));
    EXPECT_EQ(small->getTextureAtlas()->getTotalQuads(), static_cast<unsigned int>(LKTextureAtlas::kMaxQuads));
}

} // namespace
