// Skeleton runtime costs: advancing 200 armatures of 30 bones, each with two layered animations
// fading in and out and slots changing their z order (blend, bone poses, sorting and the engine
// bridge; nothing is drawn), with the allocations a frame makes, and loading a skeleton of 100
// bones with 20 animations.

#include "AllocationCount.h"
#include "BenchTiming.h"

#include "base/LKAutoreleasePool.h"
#include "scene/LKNode.h"
#include "skeleton/Animation.h"
#include "skeleton/Armature.h"
#include "skeleton/BaseFactory.h"
#include "skeleton/LKDBDisplay.h"
#include "skeleton/SkeletonData.h"
#include "skeleton/XMLDataParser.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace boneKit;

// Engine nodes without textures stand in for images, so the bridge's work is counted.
class NodeFactory : public LKDBFactory {
public:
    // Ignores the atlas, name and pivot and wraps a fresh engine node with no texture, so every
    // slot display still passes through the engine bridge.
    Object* generateDisplay(ITextureAtlas*, const std::string&, float, float) override
    {
        return new LKDBNode(lark::LKNode::create());
    }
};

// Bones form one chain, bone i the child of bone i-1, each with one slot at z i; each animation
// has one timeline per bone, and its three 10-frame keys fill the 30-frame duration.
std::string skeletonXml(int bones, int animations)
{
    std::string xml = "<boneKit version=\"2.3\" name=\"bench\" frameRate=\"30\"><armature name=\"a\">";
    for (int i = 0; i < bones; ++i) {
        // Only the first bone has no parent attribute, so it is the root; x steps by 4 along the
        // chain.
        xml += "<bone name=\"b" + std::to_string(i) + "\"" + (i ? " parent=\"b" + std::to_string(i - 1) + "\"" : "")
            + "><transform x=\"" + std::to_string(i * 4) + "\" y=\"0\" skX=\"5\" skY=\"5\" scX=\"1\" scY=\"1\"/></bone>";
    }
    xml += "<skin>";
    for (int i = 0; i < bones; ++i)
        xml += "<slot name=\"s" + std::to_string(i) + "\" parent=\"b" + std::to_string(i) + "\" z=\""
            + std::to_string(i) + "\"><display name=\"img\"><transform x=\"0\" y=\"0\" scX=\"1\" scY=\"1\" "
            + "pX=\"8\" pY=\"8\"/></display></slot>";
    xml += "</skin>";
    for (int a = 0; a < animations; ++a) {
        xml += "<animation name=\"anim" + std::to_string(a) + "\" duration=\"30\" loop=\"0\" scale=\"1\">";
        for (int i = 0; i < bones; ++i) {
            xml += "<timeline name=\"b" + std::to_string(i) + "\" scale=\"1\" offset=\"0\">";
            // Keys alternate tweenEasing 0 and 1, and their alpha multiplier falls from 100 to 90
            // and 80; where a + f is odd, z moves by 1.5, up for even bones and down for odd ones,
            // so bones 0 and 1 get 1.5 and -0.5 and trade places.
            for (int f = 0; f < 3; ++f)
                // Every other frame swaps neighbouring slots (the first frames of the two animations
                // too), so the z order is sorted again.
                xml += "<frame duration=\"10\" tweenEasing=\"" + std::to_string(f % 2) + "\" z=\""
                    + std::to_string(i + ((a + f) % 2 ? (i % 2 ? -1.5 : 1.5) : 0.0)) + "\"><transform x=\""
                    + std::to_string(i * 4 + f) + "\" y=\"" + std::to_string(f * a) + "\" skX=\""
                    + std::to_string(10 * f + a) + "\" skY=\"" + std::to_string(10 * f + a)
                    + "\" scX=\"1\" scY=\"1\"/><colorTransform aM=\"" + std::to_string(100 - 10 * f)
                    + "\" rM=\"100\" gM=\"100\" bM=\"100\"/></frame>";
            xml += "</timeline>";
        }
        xml += "</animation>";
    }
    return xml + "</armature></boneKit>";
}

} // namespace

int main()
{
    lark::LKPoolManager::sharedPoolManager()->push();

    const std::string big = skeletonXml(100, 20);
    // Takes the median of five parses, each releasing its data, so one slow run does not set the
    // figure.
    const double load = bench::median(5, [&] {
        SkeletonData* data = XMLDataParser::parseSkeletonBuffer(big.data(), big.size());
        data->release();
    });
    std::printf("load of a skeleton of 100 bones and 20 animations (%zu bytes): %.2f ms\n", big.size(), load * 1e3);

    const std::string small = skeletonXml(30, 2);
    NodeFactory factory;
    // The factory takes the parsed data under the name bench, which buildArmature then asks for.
    factory.addSkeletonData(XMLDataParser::parseSkeletonBuffer(small.data(), small.size()), "bench");
    // The unique_ptrs own the armatures; they are cleared before the pools are purged at the end.
    std::vector<std::unique_ptr<Armature>> armatures;
    for (int i = 0; i < 200; ++i)
        armatures.emplace_back(factory.buildArmature("a", "", "bench"));

    const float dt = 1.f / 60.f;
    // Odd rounds put anim0 on layer 0 and anim1 on layer 1, and even rounds do the reverse, so
    // each call swaps what both layers play and both fade from one animation to the other.
    auto start = [&](int round) {
        for (auto& armature : armatures) {
            armature->getAnimation()->gotoAndPlay(round % 2 ? "anim0" : "anim1", 0.3f, -1.f, NaN, 0, "lower");
            armature->getAnimation()->gotoAndPlay(round % 2 ? "anim1" : "anim0", 0.3f, -1.f, NaN, 1, "upper");
        }
    };
    start(0);
    // Thirty untimed frames with the round 0 animations, so timing starts from poses already in
    // motion.
    for (int frame = 0; frame < 30; ++frame)
        for (auto& armature : armatures)
            armature->advanceTime(dt);
    std::vector<double> frames;
    long allocations = 0;
    for (int frame = 0; frame < 600; ++frame) {
        // New animations every half second keep both layers fading.
        if (frame % 30 == 0)
            start(frame / 30 + 1);
        // Each frame is timed alone in thread CPU time, and the allocations of the same advance
        // are added to the total.
        frames.push_back(bench::measureThreadCpu([&] {
            allocations += bench::allocationsOf([&] {
                for (auto& armature : armatures)
                    armature->advanceTime(dt);
            });
        }));
    }
    double total = 0;
    for (double seconds : frames)
        total += seconds;
    std::sort(frames.begin(), frames.end());
    // After sorting, the element at index 300 of the 600 frame times is taken as the median, so
    // the slower frames count only in the mean.
    const double perFrame = frames[frames.size() / 2];
    std::printf(
        "advance of 200 armatures of 30 bones, two layers fading: %.3f ms a frame (%.2f us an armature), "
        "mean %.3f ms (frames where states fade out and go back to their pools included)\n",
        perFrame * 1e3, perFrame * 1e6 / 200.0, total / static_cast<double>(frames.size()) * 1e3);
    // When this build does not count allocations, the line says so instead of printing a mean.
    std::printf("allocations a frame while advancing (mean of %zu frames): %s\n", frames.size(),
        LARK_BENCH_COUNTS_ALLOCATIONS
            ? std::to_string(static_cast<double>(allocations) / static_cast<double>(frames.size())).c_str()
            : "not counted here");
    armatures.clear();
    lark::LKPoolManager::purgePoolManager();
    return 0;
}
