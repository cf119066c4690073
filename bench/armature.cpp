// Armature costs: 100 armatures of 40 bones playing a looping movement at 960 x 640 (CPU per bone
// per frame for the update and for building the batches, apart from GPU time; draw calls with and
// without a batch node), and the decoding of a 200-bone, 30-movement export as XML, JSON and the
// binary container.

#include "BenchTiming.h"
#include "HeadlessDirector.h"
#include "StudioContainerWriter.h"

#include "studio/LKArmature.h"
#include "studio/LKArmatureAnimation.h"
#include "studio/LKArmatureDataManager.h"
#include "studio/LKBatchNode.h"
#include "studio/LKDataReaderHelper.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace lark;
using namespace lark::extension;

// Builds an XML export of one armature whose bones b0..b{n-1} each name the previous bone as
// parent and show cell.png. It adds movements m0..m{n-1} with dr 30, to 0 and lp 1, each holding
// two f entries per bone with x of 3i and 3i+2 and kX of 5 and -5.
std::string exportXml(const char* name, int bones, int movements)
{
    std::string xml = "<skeleton version=\"1.0\"><armatures><armature name=\"" + std::string(name) + "\">";
    // Only bone 0 gets no parent attribute, so the chain has a single root: with three bones, b1's
    // parent is b0 and b2's is b1.
    for (int i = 0; i < bones; ++i)
        xml += "<b name=\"b" + std::to_string(i) + "\"" + (i ? " parent=\"b" + std::to_string(i - 1) + "\"" : "")
            + "><d name=\"cell.png\"/></b>";
    xml += "</armature></armatures><animations><animation name=\"" + std::string(name) + "\">";
    for (int m = 0; m < movements; ++m) {
        xml += "<mov name=\"m" + std::to_string(m) + "\" dr=\"30\" to=\"0\" lp=\"1\">";
        for (int i = 0; i < bones; ++i)
            xml += "<b name=\"b" + std::to_string(i) + "\"><f x=\"" + std::to_string(i * 3) + "\" kX=\"5\" dr=\"15\"/>"
                "<f x=\"" + std::to_string(i * 3 + 2) + "\" kX=\"-5\" dr=\"15\"/></b>";
        xml += "</mov>";
    }
    return xml + "</animation></animations></skeleton>";
}

// Builds the same shape in the JSON layout: chained bones with an empty parent for b0, and two
// frames per bone at fi 0 and 15 in every movement. A comma precedes every entry after the first,
// which keeps each array valid.
std::string exportJson(int bones, int movements)
{
    std::string json = "{\"armature_data\":[{\"strips\":[],\"version\":1.1,\"name\":\"big\",\"bone_data\":[";
    for (int i = 0; i < bones; ++i)
        json += std::string(i ? "," : "") + "{\"name\":\"b" + std::to_string(i) + "\",\"parent\":\""
            + (i ? "b" + std::to_string(i - 1) : "") + "\",\"x\":1,\"display_data\":[{\"name\":\"cell.png\",\"displayType\":0,"
            "\"skin_data\":[{\"x\":0}]}]}";
    json += "]}],\"animation_data\":[{\"name\":\"big\",\"mov_data\":[";
    for (int m = 0; m < movements; ++m) {
        json += std::string(m ? "," : "") + "{\"name\":\"m" + std::to_string(m) + "\",\"dr\":30,\"mov_bone_data\":[";
        for (int i = 0; i < bones; ++i)
            json += std::string(i ? "," : "") + "{\"name\":\"b" + std::to_string(i)
                + "\",\"frame_data\":[{\"fi\":0,\"x\":1,\"kX\":0.1},{\"fi\":15,\"x\":3,\"kX\":-0.1}]}";
        json += "]}";
    }
    return json + "]}]}";
}

// Caches a 16 x 16 texture of bytes all set to 200 as the sprite frame cell.png, the display name
// both exports use, so armatures find their display without a file.
void registerCell()
{
    std::vector<unsigned char> pixels(16 * 16 * 4, 200);
    auto* texture = new LKTexture2D();
    texture->initWithData(pixels.data(), pixels.size(), kLKTexture2DPixelFormat_RGBA8888, 16, 16, LKSize(16, 16));
    LKSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(
        LKSpriteFrame::createWithTexture(texture, LKRect(0, 0, 16, 16)), "cell.png");
    // The creating reference is dropped once the sprite frame has been made from the texture.
    texture->release();
}

} // namespace

int main()
{
    // If no GL context can be made, director() is null and main returns 1 before creating any
    // node.
    bench::HeadlessDirector headless(960, 640);
    LKDirector* director = headless.director();
    if (!director)
        return 1;
    registerCell();
    {
        // A 40-bone, one-movement export named hero is decoded from memory and registered, so
        // LKArmature::create("hero") and play("m0") below can use it.
        DataInfo info;
        info.filePath = "bench.xml";
        const std::string xml = exportXml("hero", 40, 1);
        LKDataReaderHelper::addDataFromCache(xml.data(), xml.size(), info);
        LKDataReaderHelper::registerDecoded(info);
    }

    constexpr int kArmatures = 100;
    constexpr int kBones = 40;
    constexpr int kFrames = 300;
    // Two passes, the armatures under a plain node first and then under a batch node, so their
    // draw-call counts can be compared.
    for (int batched = 0; batched < 2; ++batched) {
        LKScene* scene = LKScene::create();
        LKNode* parent = batched ? static_cast<LKNode*>(LKBatchNode::create()) : LKNode::create();
        scene->addChild(parent);
        std::vector<LKArmature*> armatures;
        for (int i = 0; i < kArmatures; ++i) {
            LKArmature* armature = LKArmature::create("hero");
            // Places the armatures on a 10 by 10 grid, 90 apart in x and 60 in y. Armature 23 sits
            // at (290, 160).
            armature->setPosition(LKPoint(20.0f + (i % 10) * 90.0f, 40.0f + (i / 10) * 60.0f));
            armature->getAnimation()->play("m0");
            parent->addChild(armature);
            armatures.push_back(armature);
        }
        if (director->getRunningScene())
            director->replaceScene(scene);
        else
            director->runWithScene(scene);
        // The second pass replaces the first pass's scene. Five untimed frames come before the
        // measurements.
        for (int i = 0; i < 5; ++i)
            director->drawScene();

        // Thread CPU of 300 updates of every armature at 1/60 s, with no drawing.
        const double update = bench::measureThreadCpu([&] {
            for (int f = 0; f < kFrames; ++f)
                for (LKArmature* armature : armatures)
                    armature->update(1.0f / 60.0f);
        });
        // Visits and flushes the quads each frame, timing only the CPU side of building and
        // submitting batches.
        const double draw = bench::measureThreadCpu([&] {
            for (int f = 0; f < kFrames; ++f) {
                scene->visit();
                lkGLFlushQuads();
            }
        });
        // glFinish clears queued work first. The change in the draw counter over one visit and
        // flush is the draw calls of a frame.
        glFinish();
        const unsigned int before = g_uNumberOfDraws;
        scene->visit();
        lkGLFlushQuads();
        const unsigned int draws = g_uNumberOfDraws - before;
        // Converts seconds to nanoseconds per bone per frame. 300 frames x 100 armatures x 40
        // bones make 1,200,000, so 0.6 s becomes 500 ns.
        const double perBone = 1e9 / (double(kFrames) * kArmatures * kBones);
        printf("%s: update %.1f ns per bone per frame, draw submission %.1f ns per bone per frame, %u draw calls\n",
               batched ? "in a batch node" : "standalone", update * perBone, draw * perBone, draws);
    }

    const std::string xml = exportXml("big", 200, 30);
    const std::string json = exportJson(200, 30);
    // Each decode is timed once into a fresh DataInfo, so these are single-run figures.
    const double xmlSeconds = bench::measure([&] {
        DataInfo info;
        LKDataReaderHelper::addDataFromCache(xml.data(), xml.size(), info);
    });
    const double jsonSeconds = bench::measure([&] {
        DataInfo info;
        LKDataReaderHelper::addDataFromJsonCache(json.data(), json.size(), info);
    });
    // The binary container is written from the JSON text with a compressed block, so all three
    // formats hold the same data.
    const std::vector<unsigned char> csb = lark::test::writeStudioContainer(json, lark::test::StudioBlock::Compressed);
    const double csbSeconds = bench::measure([&] {
        DataInfo info;
        LKDataReaderHelper::addDataFromBinaryCache(reinterpret_cast<const char*>(csb.data()), csb.size(), info);
    });
    printf("decode 200 bones, 30 movements: XML %.1f ms (%zu KiB), JSON %.1f ms (%zu KiB), CSB %.1f ms (%zu KiB)\n",
           xmlSeconds * 1e3, xml.size() / 1024, jsonSeconds * 1e3, json.size() / 1024, csbSeconds * 1e3,
           csb.size() / 1024);
    // Purges the decoded armature data before the headless director is torn down when main
    // returns.
    LKArmatureDataManager::purge();
    return 0;
}
