// Prints the cost of node-tree timelines and of the node-tree and scene readers, headless:
// - an action of 1,000 position timelines of 10 key frames each on 1,000 tagged nodes: microseconds
//   per frame of playback (mostly between two key frames, so no search) and per gotoFrame jump;
// - milliseconds per load of a 2,000-node tree export (plain nodes and sprites);
// - milliseconds per load of a 500-object scene export, as JSON and as a stored binary container.
#include "BenchTiming.h"
#include "ReaderLoads.h"
#include "HeadlessDirector.h"
#include "StudioContainerWriter.h"
#include "lark.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace lark;
using namespace studio::timeline;

namespace {

constexpr int kNodes = 1000;
constexpr int kKeyFrames = 10;
// Frames between key frames: the 10 key frames sit at 0, 6, ..., 54, and 54 is also the duration.
constexpr int kSpacing = 6;
constexpr int kTreeNodes = 2000;
constexpr int kSceneObjects = 500;


// One root Node with kTreeNodes - 1 = 1999 children, 2000 nodes in all; even i gives a Node and
// odd i a Sprite, each with tag and actionTag i and x = i % 100.
std::string treeText()
{
    std::string text = R"({"nodeTree":{"classname":"Node","options":{"visible":true},"children":[)";
    // A comma goes before every child except the first, which keeps the array valid JSON.
    for (int i = 0; i < kTreeNodes - 1; ++i)
        text += (i ? "," : "") + std::string(R"({"classname":")") + (i % 2 ? "Sprite" : "Node") +
                R"(","options":{"tag":)" + std::to_string(i) + R"(,"actionTag":)" + std::to_string(i) +
                R"(,"x":)" + std::to_string(i % 100) + R"(,"visible":true,"opacity":200}})";
    // The action part has a duration of 0 and no timelines, so the load times only the tree.
    return text + R"(]},"action":{"duration":0,"timelines":[]}})";
}

// Groups of game objects: a container object holds at most 255 members.
std::string sceneText()
{
    constexpr int kGroups = 20;
    // kPerGroup = 500 / 20 - 1 = 24 members, plus the group's own object gives 25 objects per
    // group and 20 * 25 = 500 in all.
    constexpr int kPerGroup = kSceneObjects / kGroups - 1;
    // Each object puts x = tag % 100, its tag and the given members into its gameobjects list, and
    // has one controller component.
    const auto object = [](int tag, const std::string& children) {
        return std::string(R"({"name":"o","classname":"LKNode","x":)") + std::to_string(tag % 100) +
               R"(,"y":1,"visible":1,"objecttag":)" + std::to_string(tag) +
               R"(,"zorder":0,"scalex":1,"scaley":1,"rotation":0,"layerType":0,"misc":0,"gameobjects":[)" + children +
               R"(],"components":[{"__type":"ComController","classname":"LKComController","name":null}]})";
    };
    std::string text = R"({"classname":"LKNode","name":"scene","x":0,"y":0,"visible":1,"objecttag":0,"zorder":0,)"
                       R"("scalex":1,"scaley":1,"rotation":0,"version":"1.2.0.0","gameobjects":[)";
    // The scene itself carries tag 0, so tags start at 1, and each group takes its tag before its
    // members: group 0 is 1 with members 2 to 25, and group 1 is 26.
    int tag = 1;
    for (int g = 0; g < kGroups; ++g) {
        const int groupTag = tag++;
        std::string children;
        for (int i = 0; i < kPerGroup; ++i)
            children += (i ? "," : "") + object(tag++, "");
        text += (g ? "," : "") + object(groupTag, children);
    }
    return text + R"(],"CanvasSize":{"_width":480,"_height":320},"Triggers":[],"layerType":0,"components":[]})";
}

} // namespace

int main()
{
    bench::HeadlessDirector headless(480, 320);
    if (!headless.director())
        return 1;

    // Playback and jumps.
    LKNode* root = LKNode::create();
    // root and action are retained so that clearing the pool after the timeline runs cannot free
    // them early; both are released just before that clear.
    root->retain();
    ActionTimeline* action = ActionTimeline::create();
    action->retain();
    // (10 - 1) * 6 = 54.
    const int duration = (kKeyFrames - 1) * kSpacing;
    action->setDuration(duration);
    for (int n = 0; n < kNodes; ++n) {
        LKNode* node = LKNode::create();
        // Node n carries the number n, the same value as the action tag of timeline n below.
        node->setUserObject(TimelineActionData::create(n));
        root->addChild(node);
        Timeline* timeline = Timeline::create();
        timeline->setActionTag(n);
        for (int k = 0; k < kKeyFrames; ++k) {
            PositionFrame* frame = PositionFrame::create();
            frame->setFrameIndex(static_cast<unsigned int>(k * kSpacing));
            // Key frame k puts the node at x = k * 10 + n, so node 3 moves through 3, 13, ..., 93.
            frame->setX(static_cast<float>(k * 10 + n));
            timeline->addFrame(frame);
        }
        action->addTimeline(timeline);
    }
    action->startWithTarget(root);
    action->gotoFrameAndPlay(0, duration, true);
    const int playFrames = 600;
    // 600 steps of 1/60 s; with the loop on, playback wraps back to frame 0 after the 54-frame
    // duration instead of ending.
    const double play = bench::measureThreadCpu([&] {
        for (int i = 0; i < playFrames; ++i)
            action->step(1.0f / 60.0f);
    });
    const int jumps = 600;
    const double jump = bench::measureThreadCpu([&] {
        for (int i = 0; i < jumps; ++i)
            action->gotoFrame((i * 37) % (duration + 1));
    });
    printf("timeline action: %d timelines of %d key frames on %d nodes\n", kNodes, kKeyFrames, kNodes);
    printf("  playback: %8.1f us per frame\n", play * 1e6 / playFrames);
    printf("  gotoFrame:%8.1f us per jump\n", jump * 1e6 / jumps);
    action->release();
    root->release();
    // Clearing the current pool frees the autoreleased nodes, timelines and frames that nothing
    // else retains.
    LKPoolManager::sharedPoolManager()->getCurAutoreleasePool()->clear();

    // Readers.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "lark-bench-timeline";
    std::filesystem::create_directories(folder);
    const std::string tree = treeText();
    const std::string scene = sceneText();
    // The container holds the same scene JSON in a stored block, so the two scene loads differ
    // only in format.
    const std::vector<unsigned char> sceneBinary = test::writeStudioContainer(scene, test::StudioBlock::Stored);
    bench::writeFile((folder / "tree.json").string(), tree);
    bench::writeFile((folder / "scene.json").string(), scene);
    bench::writeFile((folder / "scene.csb").string(), std::string(sceneBinary.begin(), sceneBinary.end()));
    // The trailing slash lets the readers below find the three files by bare name.
    LKFileUtils::sharedFileUtils()->addSearchPath((folder.string() + "/").c_str());

    const double treeLoad = bench::millisecondsPerLoad([&] { NodeReader::getInstance()->loadNodeWithFile("tree.json"); });
    extension::SceneReader* reader = extension::SceneReader::sharedSceneReader();
    // The same reader loads the same scene twice, and only the file extension picks JSON or the
    // container.
    const double sceneJson = bench::millisecondsPerLoad([&] { reader->createNodeWithSceneFile("scene.json"); });
    const double sceneCsb = bench::millisecondsPerLoad([&] { reader->createNodeWithSceneFile("scene.csb"); });
    printf("node tree of %d nodes (%zu bytes): %7.2f ms per load\n", kTreeNodes, tree.size(), treeLoad);
    printf("scene of %d objects: JSON (%zu bytes) %7.2f ms, container (%zu bytes) %7.2f ms per load\n", kSceneObjects,
           scene.size(), sceneJson, sceneBinary.size(), sceneCsb);
    // The reader singletons are destroyed before the folder they read from is removed.
    NodeReader::destroyInstance();
    ActionTimelineCache::destroyInstance();
    extension::SceneReader::purge();
    std::filesystem::remove_all(folder);
    return 0;
}
