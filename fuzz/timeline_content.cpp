// Timeline content: the bytes loaded as a node-tree animation, cloned, run on a small tagged tree,
// stepped through and jumped about.

#include "base/LKAutoreleasePool.h"
#include "scene/LKNode.h"
#include "studio/ActionTimeline.h"
#include "studio/ActionTimelineCache.h"
#include "studio/TimelineActionData.h"

#include <cstdint>
#include <string>

using namespace lark;
using namespace studio::timeline;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LKPoolManager::sharedPoolManager()->push();
    const std::string content(reinterpret_cast<const char*>(data), size);
    ActionTimelineCache* cache = ActionTimelineCache::getInstance();
    cache->loadAnimationActionWithContent("fuzz", content);
    ActionTimeline* action = cache->createAction("fuzz");
    LKNode* root = LKNode::create();
    // The root carries tag 0 and its three children tags 1 to 3, each as a TimelineActionData user
    // object.
    root->setUserObject(TimelineActionData::create(0));
    for (int tag = 1; tag < 4; ++tag) {
        LKNode* child = LKNode::create();
        child->setUserObject(TimelineActionData::create(tag));
        root->addChild(child);
    }
    action->startWithTarget(root);
    // Play loops from frame 0 to the duration, capped at 200. For example, a duration of 500 plays
    // frames 0 to 200.
    action->gotoFrameAndPlay(0, action->getDuration() < 200 ? action->getDuration() : 200, true);
    // 64 steps of 1/60 s, just over one second.
    for (int i = 0; i < 64; ++i)
        action->step(1.0f / 60.0f);
    // The jumps include negative frames and frame 1000, past the cap used above.
    for (int frame : { -5, 0, 3, 17, 1000, -1 })
        action->gotoFrame(frame);
    action->clone();
    cache->removeAction("fuzz");
    // The pop frees the autoreleased root, its children and the timeline objects made during this
    // run.
    LKPoolManager::sharedPoolManager()->pop();
    return 0;
}
