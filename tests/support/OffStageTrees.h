#pragma once
// Trees a test reads or builds without leaving them on a stage. A game takes a tree away with
// cleanup (cleanup, removeFromParentAndCleanup); cleanUp does the same for every tree kept here.
// Nodes that schedule themselves when they are made (particle systems, owners of controller
// components) and the scheduler hold each other until then, so a tree only released would leak.

#include "scene/LKNode.h"

#include <vector>

namespace lark::testing {

class OffStageTrees {
public:
    OffStageTrees() = default;
    OffStageTrees(const OffStageTrees&) = delete;
    OffStageTrees& operator=(const OffStageTrees&) = delete;
    ~OffStageTrees() { cleanUp(); }

    // Keeps the tree (null stays null) until cleanUp; returns it.
    LKNode* keep(LKNode* tree)
    {
        if (tree) {
            tree->retain();
            m_trees.push_back(tree);
        }
        return tree;
    }

    // Cleans every kept tree up and lets it go; call it while the director is still there.
    void cleanUp()
    {
        for (LKNode* tree : m_trees) {
            tree->cleanup();
            tree->release();
        }
        m_trees.clear();
    }

private:
    std::vector<LKNode*> m_trees;
};

} // namespace lark::testing
