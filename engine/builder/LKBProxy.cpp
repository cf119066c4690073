/*
 * Gives scripts a layer object through which they make scene-builder readers on the shared loader
 * library, read documents with the proxy as owner when asked, name a node's engine class and bind
 * Lua handlers. Class names come from a fixed table of dynamic_cast tests tried in order. Handlers
 * go to menu items through their script event and to controls once per event bit.
 */
#include "builder/LKBProxy.h"

#include "builder/LKBReader.h"
#include "builder/LKNodeLoaderLibrary.h"
#include "controls/LKControl.h"
#include "controls/LKControlButton.h"
#include "controls/LKScale9Sprite.h"
#include "controls/LKScrollView.h"
#include "nodes/LKLabelBMFont.h"
#include "nodes/LKLabelTTF.h"
#include "nodes/LKMenu.h"
#include "nodes/LKMenuItem.h"
#include "nodes/LKParticleSystemQuad.h"
#include "render/LKSprite.h"

using namespace lark;
using namespace lark::extension;

namespace {

// The script event a menu item raises when clicked.
constexpr int kMenuItemClickedEvent = 4;

// True when the node is a T or derives from it; each entry of the type table uses it as its test.
template <class T> bool isA(LKNode* node)
{
    return dynamic_cast<T*>(node) != nullptr;
}

} // namespace

LKBProxy* LKBProxy::create()
{
    // Two-step creation: a failed init deletes the proxy and yields null, a good one hands back an
    // autoreleased object.
    LKBProxy* proxy = new LKBProxy();
    if (!proxy->init()) {
        delete proxy;
        return nullptr;
    }
    proxy->autorelease();
    return proxy;
}

LKBReader* LKBProxy::createLKBReader()
{
    // The reader is autoreleased, so a caller that keeps it must retain it.
    LKBReader* reader = new LKBReader(LKNodeLoaderLibrary::sharedLKNodeLoaderLibrary());
    reader->autorelease();
    return reader;
}

LKNode* LKBProxy::readLKBFromFile(const char* fileName, LKBReader* reader, bool setOwner)
{
    // A missing reader, or a null or empty name, reads nothing and yields null.
    if (!reader || !fileName || !*fileName)
        return nullptr;
    // With setOwner the proxy becomes the document's owner, the target of its owner outlets and
    // callbacks.
    return setOwner ? reader->readNodeGraphFromFile(fileName, this) : reader->readNodeGraphFromFile(fileName);
}

const char* LKBProxy::getNodeTypeName(LKNode* node)
{
    if (!node)
        return nullptr;
    // Most derived first: a label before its sprite, a gradient before its colour layer.
    struct Entry {
        bool (*test)(LKNode*);
        const char* name;
    };
    static const Entry kTypes[] = {
        {isA<LKLabelTTF>, "LKLabelTTF"},
        {isA<LKLabelBMFont>, "LKLabelBMFont"},
        {isA<LKSprite>, "LKSprite"},
        {isA<LKControlButton>, "LKControlButton"},
        {isA<LKLayerGradient>, "LKLayerGradient"},
        {isA<LKLayerColor>, "LKLayerColor"},
        {isA<LKScale9Sprite>, "LKScale9Sprite"},
        {isA<LKMenu>, "LKMenu"},
        {isA<LKMenuItemAtlasFont>, "LKMenuItemAtlasFont"},
        {isA<LKMenuItemFont>, "LKMenuItemFont"},
        {isA<LKMenuItemLabel>, "LKMenuItemLabel"},
        {isA<LKMenuItemImage>, "LKMenuItemImage"},
        {isA<LKMenuItemToggle>, "LKMenuItemToggle"},
        {isA<LKMenuItemSprite>, "LKMenuItemSprite"},
        {isA<LKMenuItem>, "LKMenuItem"},
        {isA<LKScrollView>, "LKScrollView"},
        {isA<LKLayer>, "LKLayer"},
        {isA<LKParticleSystemQuad>, "LKParticleSystemQuad"},
    };
    // The first matching entry wins, so order decides the name; a node matching none is reported
    // as a plain LKNode.
    for (const Entry& entry : kTypes) {
        if (entry.test(node))
            return entry.name;
    }
    return "LKNode";
}

bool LKBProxy::setCallback(LKNode* node, int handler, int controlEvents)
{
    if (!node)
        return false;
    // Menu items are checked first and take the handler whatever the mask holds.
    if (auto* item = dynamic_cast<LKMenuItem*>(node)) {
        item->addScriptEventListener(kMenuItemClickedEvent, handler, 0);
        return true;
    }
    auto* control = dynamic_cast<LKControl*>(node);
    if (!control)
        return false;
    bool bound = false;
    // Bits above 8 are ignored. Example: a mask of 5 (bits 0 and 2) adds the handler twice, for
    // events 1 and 4; a mask of 0 binds nothing and returns false.
    for (int bit = 0; bit <= 8; ++bit) {
        if (controlEvents & (1 << bit)) {
            control->addHandleOfControlEvent(handler, 1u << bit);
            bound = true;
        }
    }
    return bound;
}
