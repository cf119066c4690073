// Prints timings of the node tree: visiting (transform and sort) and adding and removing children.
#include "lark.h"

#include <chrono>
#include <cstdio>
#include <vector>

using namespace lark;

namespace {

using Clock = std::chrono::steady_clock;

// Wall time on the steady clock, in seconds.
template <typename F> double measure(F&& body)
{
    auto start = Clock::now();
    body();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Example: 200 frames in 0.3 s prints 1500.0 us/frame.
void reportFrames(const char* what, int frames, double seconds)
{
    printf("%-52s %6d frames %10.1f us/frame\n", what, frames, seconds * 1e6 / frames);
}

// Example: 10,000 operations in 2 ms prints 200.0 ns/op.
void reportOps(const char* what, long operations, double seconds)
{
    printf(
        "%-52s %6ld ops %10.1f ns/op\n", what, operations, seconds * 1e9 / static_cast<double>(operations));
}

} // namespace

int main()
{
    // Pushes a pool to hold what LKNode::create autoreleases; purgePoolManager at the end disposes
    // of it.
    LKPoolManager::sharedPoolManager()->push();
    mxGLMatrixMode(GL_MODELVIEW);

    // 100 branches of 99 leaves: 10,000 nodes with the root.
    const int branches = 100;
    const int leaves = 99;
    const int frames = 200;
    LKNode* root = new LKNode();
    std::vector<LKNode*> all;
    for (int i = 0; i < branches; ++i) {
        LKNode* branch = LKNode::create();
        branch->setPosition(LKPoint(static_cast<float>(i), 0));
        // Branch z orders cycle through -1, 0 and 1, and leaf z orders through -2 to 2, so both
        // levels hold children of mixed z.
        root->addChild(branch, i % 3 - 1);
        all.push_back(branch);
        for (int j = 0; j < leaves; ++j) {
            LKNode* leaf = LKNode::create();
            leaf->setContentSize(LKSize(8, 8));
            leaf->setAnchorPoint(LKPoint(0.5f, 0.5f));
            branch->addChild(leaf, j % 5 - 2);
            all.push_back(leaf);
        }
    }
    printf("tree of %zu nodes\n", all.size() + 1);

    reportFrames("visit, clean transforms, sorted children", frames, measure([&] {
        for (int f = 0; f < frames; ++f)
            root->visit();
    }));

    reportFrames("visit, every node moved", frames, measure([&] {
        for (int f = 0; f < frames; ++f) {
            for (LKNode* node : all)
                node->setRotation(static_cast<float>(f));
            root->visit();
        }
    }));

    // Reordering without changing the order: the sort walks an already sorted list.
    reportFrames("visit, every child reordered to its own z", frames, measure([&] {
        for (int f = 0; f < frames; ++f) {
            for (LKNode* node : all)
                node->setZOrder(node->getZOrder());
            root->visit();
        }
    }));

    reportFrames("visit, every child to a new z", frames, measure([&] {
        for (int f = 0; f < frames; ++f) {
            // Starting k at f gives every frame a new pattern over -5 to 5. For f = 0 the first
            // two nodes get -5 and 2; for f = 1 they get 2 and -2.
            int k = f;
            for (LKNode* node : all)
                node->setZOrder((k++ * 7) % 11 - 5);
            root->visit();
        }
    }));

    reportFrames("cascade bounding box of the root", frames, measure([&] {
        for (int f = 0; f < frames; ++f)
            root->getCascadeBoundingBox();
    }));
    root->release();

    const int children = 10000;
    // The parent and children come from new, so each child keeps its own reference through the
    // removals. Those references are released only after removeAllChildren.
    LKNode* parent = new LKNode();
    std::vector<LKNode*> nodes(children);
    for (LKNode*& node : nodes)
        node = new LKNode();
    reportOps("add 10,000 children", children, measure([&] {
        for (LKNode* node : nodes)
            parent->addChild(node);
    }));
    reportOps("remove 10,000 children, last first", children, measure([&] {
        // Removal starts from the last child added and ends with the first.
        for (int i = children - 1; i >= 0; --i)
            parent->removeChild(nodes[i]);
    }));
    // The children are added again so that removeAllChildren has all 10,000 to clear.
    for (LKNode* node : nodes)
        parent->addChild(node);
    reportOps("remove all 10,000 children", children, measure([&] { parent->removeAllChildren(); }));
    for (LKNode* node : nodes)
        node->release();
    parent->release();

    LKPoolManager::purgePoolManager();
    mxGLFreeAll();
    return 0;
}
