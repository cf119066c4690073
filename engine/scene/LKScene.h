#pragma once
// The root of a running tree of nodes: a window-sized node centred on its anchor, which the
// director visits each frame.

#include "scene/LKNode.h"

namespace lark {

class LKScene : public LKNode {
public:
    LKScene();
    ~LKScene() override;

    // A scene the size of the director's window.
    static LKScene* create();
    bool init() override;

    LKScene* getScene() override { return this; }
    // Numbers the tree in drawing order from the scene on, then draws it.
    void visit() override;
};

} // namespace lark
