#pragma once
// The layer scripts use to work with scene-builder documents: makes readers over the shared loader
// library, reads documents with itself as owner, names a node's engine class and binds Lua handlers
// to the menu items and controls of a document.

#include "scene/LKLayer.h"

namespace lark {
class LKNode;
}

namespace lark::extension {
class LKBReader;
}

class LKBProxy : public lark::LKLayer {
public:
    static LKBProxy* create();
    static lark::extension::LKBReader* createLKBReader();
    lark::LKNode* readLKBFromFile(const char* fileName, lark::extension::LKBReader* reader, bool setOwner);
    // Null for a null node.
    const char* getNodeTypeName(lark::LKNode* node);
    // Menu items take the handler for their clicked event; controls once per set bit 0 to 8 of the
    // mask. Returns whether the handler was bound to anything.
    bool setCallback(lark::LKNode* node, int handler, int controlEvents = 1);
};
