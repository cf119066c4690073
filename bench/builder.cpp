// Prints what scene-builder documents cost, without GL: reading a document of 2,000 nodes with ten
// properties a node, and the per-frame cost (scheduler update at a fixed 1/60 s) of a sequence
// animating position, rotation and opacity of 500 nodes.
#include "BenchTiming.h"
#include "LKBDocumentWriter.h"
#include "lark.h"

#include <cstdio>
#include <vector>

using namespace lark;
using namespace lark::extension;
using namespace lark::testing;

namespace {

// Fills a property spec from a type, a name and a value writer, moving the writer in.
LKBPropertySpec prop(int type, const char* name, LKBValueWriter value)
{
    LKBPropertySpec property;
    property.type = type;
    property.name = name;
    property.value = std::move(value);
    return property;
}

// A document whose LKLayer root has nodes children, alternating LKLayerColor (even i) and LKNode
// (odd i), each with the same ten properties. Position wraps at 480 x 320, so node 500 sits at
// (20, 180); tag is i and score is 3i.
std::vector<uint8_t> readDocument(int nodes)
{
    LKBDocumentSpec document;
    document.root.className = "LKLayer";
    for (int i = 0; i < nodes; ++i) {
        LKBNodeSpec node;
        node.className = i % 2 ? "LKNode" : "LKLayerColor";
        node.properties = {prop(kTPosition, "position", lkb::position(i % 480, i % 320, 0)),
            prop(kTPoint, "anchorPoint", lkb::point(0.5f, 0.5f)), prop(kTSize, "contentSize", lkb::size(20, 20, 0)),
            prop(kTScaleLock, "scale", lkb::scaleLock(1.5f, 1.5f, 0)), prop(kTDegrees, "rotation", lkb::floats({12.5f})),
            prop(kTInteger, "tag", lkb::integer(i)), prop(kTCheck, "visible", lkb::check(true)),
            prop(kTFloatXY, "skew", lkb::floats({1, 2})), prop(kTInteger, "score", lkb::integer(i * 3)),
            prop(kTFloat, "speed", lkb::floats({0.25f}))};
        document.root.children.push_back(node);
    }
    return LKBDocumentWriter::write(document);
}

// A document with one sequence named move, of duration 100, and nodes children. In sequence 0 each
// child animates position from (0, 0) to (400, 300), rotation from 0 through 360 at 50 and back to
// 0, and opacity from 0 to 255.
std::vector<uint8_t> animatedDocument(int nodes)
{
    LKBDocumentSpec document;
    LKBSequenceSpec sequence;
    sequence.name = "move";
    sequence.duration = 100;
    document.sequences = {sequence};
    for (int i = 0; i < nodes; ++i) {
        LKBNodeSpec node;
        node.properties = {prop(kTPosition, "position", lkb::position(0, 0, 0))};
        node.animated = {{0,
            {{"position", kTPosition, {{0, 1, 0, lkb::floats({0, 0})}, {100, 2, 2, lkb::floats({400, 300})}}},
                {"rotation", kTDegrees, {{0, 1, 0, lkb::floats({0})}, {50, 1, 0, lkb::floats({360})}, {100, 1, 0, lkb::floats({0})}}},
                {"opacity", kTByte, {{0, 1, 0, lkb::byte(0)}, {100, 1, 0, lkb::byte(255)}}}}}};
        document.root.children.push_back(node);
    }
    return LKBDocumentWriter::write(document);
}

} // namespace

int main()
{
    // The outer pool for objects made outside the timed reads. It is popped as main returns.
    LKPoolManager::sharedPoolManager()->push();
    LKDirector* director = LKDirector::sharedDirector();
    director->setWinSize(LKSize(480, 320));
    LKNodeLoaderLibrary* library = LKNodeLoaderLibrary::sharedLKNodeLoaderLibrary();

    const std::vector<uint8_t> bytes = readDocument(2000);
    bool failed = false;
    // Each of the 15 runs pushes its own pool and pops it after releasing the reader and the data,
    // so the release of the nodes read is timed too. The printed figure is the median in thread
    // CPU.
    const double read = bench::median(15, [&] {
        LKPoolManager::sharedPoolManager()->push();
        LKData* data = new LKData(bytes.data(), bytes.size());
        LKBReader* reader = new LKBReader(library);
        LKNode* root = reader->readNodeGraphFromData(data, nullptr, LKSize(480, 320));
        // Once any run returns no root or a child count other than 2000, failed stays true.
        failed = failed || !root || root->getChildrenCount() != 2000;
        reader->release();
        data->release();
        LKPoolManager::sharedPoolManager()->pop();
    });
    if (failed)
        std::printf("read failed\n");
    std::printf("read 2,000 nodes x 10 properties (%zu bytes): %.2f ms (median of 15, thread CPU, release included)\n", bytes.size(),
        read * 1e3);

    LKScene* scene = LKScene::create();
    // The scene is entered before the root is added to it.
    scene->onEnter();
    const std::vector<uint8_t> animated = animatedDocument(500);
    LKData* data = new LKData(animated.data(), animated.size());
    LKBReader* reader = new LKBReader(library);
    LKNode* root = reader->readNodeGraphFromData(data, nullptr, LKSize(480, 320));
    scene->addChild(root);
    reader->getAnimationManager()->runAnimationsForSequenceNamed("move");
    LKScheduler* scheduler = director->getScheduler();
    // Thirty untimed updates at 1/60 s come before the measurement.
    for (int i = 0; i < 30; ++i)
        scheduler->update(1.0f / 60);
    const int frames = 600;
    // Thread CPU of 600 scheduler updates, divided by 600 and scaled to microseconds a frame.
    const double seconds = bench::measureThreadCpu([&] {
        for (int i = 0; i < frames; ++i)
            scheduler->update(1.0f / 60);
    });
    // Only the first node is checked. An x still at or below 0, or a running-action count other
    // than 3 (one per animated property), is reported as the sequence not running.
    auto* probe = static_cast<LKNode*>(root->getChildren()->objectAtIndex(0));
    if (probe->getPosition().x <= 0 || probe->numberOfRunningActions() != 3)
        std::printf("the sequence does not run\n");
    std::printf("sequence animating 500 nodes (position eased, rotation, opacity): %.1f us a frame (%d frames)\n",
        seconds / frames * 1e6, frames);
    // Times starting the move sequence again on the same reader's animation manager.
    const double start = bench::measureThreadCpu([&] { reader->getAnimationManager()->runAnimationsForSequenceNamed("move"); });
    std::printf("starting that sequence: %.2f ms\n", start * 1e3);
    reader->release();
    data->release();
    scene->onExit();
    LKPoolManager::sharedPoolManager()->pop();
    return 0;
}
