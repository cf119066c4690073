#include "ParticleTestSupport.h"

#include "../render/SpriteTestSupport.h"
#include "AtlasLimits.h"

#include "base/LKArray.h"
#include "nodes/LKParticleBatchNode.h"
#include "render/LKTextureAtlas.h"
#include "scene/LKScene.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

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
        batch = LKParticleBatchNode::createWithTexture(texture, 10);
        ASSERT_NE(batch, nullptr);
    }

    std::vector<unsigned int> atlasIndices()
    {
        std::vector<unsigned int> out;
        LKArray* children = batch->getChildren();
        for (unsigned int i = 0; children && i < children->count(); ++i)
            out.push_back(static_cast<LKParticleSystem*>(children->objectAtIndex(i))->getAtlasIndex());
        return out;
    }

    // Marks each child's quads with its letter, then reads the atlas back as letters.
    void markRanges(const std::vector<std::pair<LKParticleSystem*, char>>& systems)
    {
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
    unsigned int draws = g_uNumberOfDraws;
    render(scene, 2);
    // A batch with no children draws nothing.
    EXPECT_EQ(g_uNumberOfDraws, draws);

    RecordingParticles* red = steadySquares(5, { 1, 0, 0, 1 }, LKPoint(16, 32), 8);
    RecordingParticles* green = steadySquares(5, { 0, 1, 0, 1 }, LKPoint(48, 32), 8);
    green->setLife(0.1f);
    green->setDuration(0.05f);
    batch->setBlendFunc({ GL_ONE, GL_ZERO });
    batch->addChild(red);
    batch->addChild(green);
    batch->setBlendFunc({ GL_ONE, GL_ZERO });
    draws = g_uNumberOfDraws;
    Framebuffer frame = render(nullptr);
    EXPECT_EQ(g_uNumberOfDraws - draws, 1u);
    EXPECT_TRUE(rgbaNear(frame.at(16, 32), { 255, 0, 0, 255 }, 2));
    EXPECT_TRUE(rgbaNear(frame.at(48, 32), { 0, 255, 0, 255 }, 2));
    EXPECT_TRUE(rgbaNear(frame.at(32, 32), { 0, 0, 0, 255 }, 2));

    // Green's particles die: their quads collapse, the range stays where it is.
    frame = render(nullptr, 12);
    EXPECT_EQ(green->getParticleCount(), 0u);
    EXPECT_EQ(atlasIndices(), std::vector<unsigned int>({ 0, 5 }));
    EXPECT_TRUE(rgbaNear(frame.at(48, 32), { 0, 0, 0, 255 }, 2));
    EXPECT_TRUE(rgbaNear(frame.at(16, 32), { 255, 0, 0, 255 }, 2));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ParticleBatchNodeTest, RefusesWhatItCannotHoldAndIndicesOutsideTheAtlas)
{
    ::testing::internal::CaptureStdout();
    batch->addChild(LKNode::create());
    EXPECT_EQ(batch->getChildrenCount(), 0u);

    // Another texture is taken, as the batch never checks it.
    RecordingParticles* other = RecordingParticles::create(4);
    other->setTexture(TestTexture::solid(2, 2, 0, 0, 255, 255));
    batch->addChild(other);
    EXPECT_EQ(batch->getChildrenCount(), 1u);

    {
        QuadCap cap(10);
        batch->addChild(RecordingParticles::create(7));
        EXPECT_EQ(batch->getChildrenCount(), 1u);
        batch->addChild(RecordingParticles::create(6));
        EXPECT_EQ(batch->getChildrenCount(), 2u);
    }

    batch->insertChild(RecordingParticles::create(2), 11);
    batch->insertChild(nullptr, 0);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 10u);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("only particle systems"), std::string::npos) << log;
    EXPECT_NE(log.find("past 10 quads"), std::string::npos) << log;
    EXPECT_NE(log.find("atlas index 11"), std::string::npos) << log;

    lkV3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
    quads[9].tr.vertices = { 5, 6, 0 };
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
        WideIndices wide(true);
        batch->addChild(RecordingParticles::create(LKTextureAtlas::kMaxQuads + 1));
        EXPECT_EQ(batch->getChildrenCount(), 1u);
        EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), LKTextureAtlas::kMaxQuads + 1);
    }
    WideIndices narrow(false);
    LKParticleBatchNode* small = LKParticleBatchNode::createWithTexture(texture, 10);
    small->addChild(RecordingParticles::create(LKTextureAtlas::kMaxQuads - 1));
    ::testing::internal::CaptureStdout();
    small->addChild(RecordingParticles::create(2));
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(small->getChildrenCount(), 1u);
    EXPECT_NE(log.find("past 16384 quads"), std::string::npos) << log;
    small->addChild(RecordingParticles::create(1));
    EXPECT_EQ(small->getTextureAtlas()->getTotalQuads(), static_cast<unsigned int>(LKTextureAtlas::kMaxQuads));
}

} // namespace
