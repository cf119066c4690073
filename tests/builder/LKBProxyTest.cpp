// The scripting proxy: node type names, handler binding and reading through the shared library.
#include "BuilderFixture.h"

#include "builder/LKBProxy.h"
#include "scene/LKScriptSupport.h"

#include <algorithm>
#include "controls/LKControlButton.h"
#include "controls/LKEditBox.h"
#include "controls/LKScale9Sprite.h"
#include "controls/LKScrollView.h"
#include "nodes/LKMenu.h"
#include "nodes/LKMenuItem.h"
#include "nodes/LKParticleSystemQuad.h"
#include "render/LKSprite.h"
#include "scene/LKLayer.h"

using namespace lark;
using namespace lark::extension;
using namespace lark::testing;

namespace {

// ProxyTest adds nothing to BuilderFixture; it only gives these tests their own suite name.
class ProxyTest : public BuilderFixture {};

// The edit box is expected to report "LKControlButton", so the proxy returns the nearest type it
// checks for rather than the node's own class, while each menu-item and layer subtype still
// expects its own name ahead of its base.
TEST_F(ProxyTest, NodeTypeNamesPickTheMostDerivedClass)
{
    LKBProxy* proxy = LKBProxy::create();
    ASSERT_NE(proxy, nullptr);
    struct Case {
        LKNode* node;
        const char* expected;
    } cases[] = {
        {LKEditBox::create(LKSize(100, 30), LKScale9Sprite::create()), "LKControlButton"},
        {LKControlButton::create(), "LKControlButton"},
        {LKMenuItemImage::create(), "LKMenuItemImage"},
        {LKMenuItemSprite::create(nullptr, nullptr), "LKMenuItemSprite"},
        {LKMenuItem::create(), "LKMenuItem"},
        {LKLayerGradient::create(), "LKLayerGradient"},
        {LKLayerColor::create(), "LKLayerColor"},
        {LKMenu::create(), "LKMenu"},
        {LKScrollView::create(), "LKScrollView"},
        {LKLayer::create(), "LKLayer"},
        {LKSprite::create(), "LKSprite"},
        {LKScale9Sprite::create(), "LKScale9Sprite"},
        {LKParticleSystemQuad::create(), "LKParticleSystemQuad"},
        {LKNode::create(), "LKNode"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.node, nullptr) << c.expected;
        EXPECT_STREQ(proxy->getNodeTypeName(c.node), c.expected);
        // Each created node is cleaned up once its name is checked; none of them is ever added to
        // a parent.
        c.node->cleanup();
    }
    // A null node yields a null name, not an empty string.
    EXPECT_EQ(proxy->getNodeTypeName(nullptr), nullptr);
}

// Each case builds a fresh button and binds handle 11 under a mask; setCallback returns true only
// when at least one event was bound. Traced: 1+32 binds 1 and 32, 3 binds 1 and 2, 512 binds
// nothing and returns false, and 256|1024 binds only 256.
TEST_F(ProxyTest, CallbacksBindToMenuItemsAndControlEvents)
{
    LKBProxy* proxy = LKBProxy::create();
    struct Case {
        int mask;
        std::vector<unsigned> bound;
    } cases[] = {{1 + 32, {1, 32}}, {3, {1, 2}}, {512, {}}, {256 | 1024, {256}}};
    for (const Case& c : cases) {
        LKControlButton* button = LKControlButton::create();
        EXPECT_EQ(proxy->setCallback(button, 11, c.mask), !c.bound.empty()) << c.mask;
        // Bits 0 to 11 cover events 1 to 2048; every event outside the bound list must read handle
        // 0.
        for (unsigned bit = 0; bit < 12; ++bit) {
            const unsigned event = 1u << bit;
            const bool expected = std::find(c.bound.begin(), c.bound.end(), event) != c.bound.end();
            EXPECT_EQ(button->getHandleOfControlEvent(event), expected ? 11 : 0) << c.mask << " event " << event;
        }
    }
    LKControlButton* plain = LKControlButton::create();
    // Without a mask the handle lands on event 1.
    proxy->setCallback(plain, 12);
    EXPECT_EQ(plain->getHandleOfControlEvent(1), 12);

    // A menu item keeps the handle as a script listener pair instead; its first pair carries event
    // 4 and listener 13.
    LKMenuItemImage* item = LKMenuItemImage::create();
    EXPECT_TRUE(proxy->setCallback(item, 13));
    ASSERT_NE(item->getAllScriptEventListeners(), nullptr);
    auto* pair = static_cast<LKScriptHandlePair*>(item->getAllScriptEventListeners()->objectAtIndex(0));
    EXPECT_EQ(pair->event, 4);
    EXPECT_EQ(pair->listener, 13);
    // A plain node and a null node both refuse the callback.
    EXPECT_FALSE(proxy->setCallback(LKNode::create(), 14));
    EXPECT_FALSE(proxy->setCallback(nullptr, 15));
}

TEST_F(ProxyTest, ReadsThroughTheSharedLibrary)
{
    LKBProxy* proxy = LKBProxy::create();
    // The file is saved with its ".lkbi" suffix, yet the first successful read names it without
    // one.
    save("menu.lkbi", documentOf(nodeOf("LKLayer", {prop(kTInteger, "tag", lkb::integer(3))})));
    LKBReader* reader = LKBProxy::createLKBReader();
    ASSERT_NE(reader, nullptr);
    // An empty file name and a null reader each give a null root.
    EXPECT_EQ(proxy->readLKBFromFile("", reader, true), nullptr);
    EXPECT_EQ(proxy->readLKBFromFile((folder / "menu").c_str(), nullptr, true), nullptr);
    LKNode* root = proxy->readLKBFromFile((folder / "menu").c_str(), reader, true);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getTag(), 3);
    // Passing true makes the proxy the reader's owner; the read with false leaves the second
    // reader without one.
    EXPECT_EQ(reader->getOwner(), proxy);
    LKBReader* second = LKBProxy::createLKBReader();
    ASSERT_NE(proxy->readLKBFromFile((folder / "menu.lkbi").c_str(), second, false), nullptr);
    EXPECT_EQ(second->getOwner(), nullptr);
}

} // namespace
