// The scroll, list and page views from Lua: their functions and limits, and the listener functions
// that take their events to Lua.

#include "LuaBindingFixture.h"

#include "../../bindings/studio/LuaStudioEventListener.h"
#include "base/LKDictionary.h"
#include "scene/LKTouch.h"

#include <string>
#include <vector>

using namespace lark;
using namespace lark::testing;

namespace {

// Tests the Lua bindings of the scroll, list and page views by running script chunks and comparing
// what they return, with the values joined by spaces. Before each test, SetUp puts a shared touch
// object and a logging helper into the Lua globals. expectCases checks returned values.
// expectErrors checks that a failing chunk's message contains a fragment. The listener test also
// reads the list view back from the Lua global "l" and checks on the C++ side that both listeners
// are stored in its script dictionary.
class ScrollViewBindingsTest : public LuaBindingTest {
protected:
    void SetUp() override
    {
        LuaBindingTest::SetUp();
        // The touch is made before any script runs so that chunks can reach it as the global
        // 'touch'. The fixture keeps its own reference and releases it in TearDown.
        touch = new LKTouch();
        touch->setTouchInfo(1, 50, 50);
        engine->getLuaStack()->pushLKObject(touch, "LKTouch");
        lua_setglobal(L, "touch");
        // logged(tag) returns a listener closure that appends "tag type event" to the global log.
        // For example, logged('s') called with a ScrollView and event 4 appends "s ScrollView 4".
        // log is created only once per test, so later cases that log reset it with log = {}
        // themselves.
        eval("log = {} function logged(tag) return function(sender, event) log[#log + 1] = tag .. ' ' .. "
             "lbind.type(sender) .. ' ' .. event end end");
    }

    void TearDown() override
    {
        // The touch is released before the base TearDown runs, which reverses the order SetUp
        // used.
        touch->release();
        LuaBindingTest::TearDown();
    }

    void expectCases(const std::vector<ScriptCase>& cases)
    {
        // Each failure streams the case itself, so the report names the script that broke.
        for (const ScriptCase& c : cases)
            EXPECT_EQ(c.expected, eval(c.script)) << c;
    }

    // Each chunk fails with a message that holds the text (a position may come before it).
    void expectErrors(const std::vector<ScriptCase>& cases)
    {
        for (const ScriptCase& c : cases) {
            // run returns the error message. A chunk that succeeds gives a message without the
            // fragment, so its expectation fails.
            const std::string message = run(c.script);
            EXPECT_NE(message.find(c.expected), std::string::npos) << c << "\n  raised: " << message;
        }
    }

    LKTouch* touch = nullptr;
};

TEST_F(ScrollViewBindingsTest, ViewsFromLua)
{
    // In the container case, a 500-high inner container in a 200-high view starts with its bottom
    // at -300. Jumping to 50% of the 300 overflow puts it at -150, and jumpToBottom brings it to
    // 0. In the both-direction case, the jump leaves the left edge at 0 while the direction is
    // still the default. After SCROLLVIEW_DIR_BOTH, 50% of the 200 overflow (300 minus 100) gives
    // -100.
    expectCases({
        { "return SCROLLVIEW_DIR_BOTH, SCROLLVIEW_EVENT_BOUNCE_RIGHT, PAGEVIEW_TOUCHRIGHT, "
          "LISTVIEW_GRAVITY_CENTER_VERTICAL, LISTVIEW_ONSELECTEDITEM_END",
            "3 8 1 5 1" },
        { "local v = ScrollView:create() v:setInnerContainerSize(LKSize(100, 500)) v:setSize(LKSize(100, "
          "200)) "
          "local c = v:getInnerContainer() local y0 = c:getBottomInParent() v:jumpToPercentVertical(50) "
          "local y1 = c:getBottomInParent() v:jumpToBottom() "
          "return lbind.type(v), lbind.type(c), y0, y1, c:getBottomInParent(), v:getDirection()",
            "ScrollView Layout -300 -150 0 1" },
        // The size is the container's own: it shows later changes.
        { "local v = ScrollView:create() local s = v:getInnerContainerSize() "
          "v:setInnerContainerSize(LKSize(10, 900)) return s.height, lbind.type(s)",
            "900 const LKSize" },
        { "local v = ScrollView:create() v:setSize(LKSize(100, 100)) v:setInnerContainerSize(LKSize(300, "
          "300)) "
          "v:jumpToPercentBothDirection(lkp(50, 50)) local a = v:getInnerContainer():getLeftInParent() "
          "v:setDirection(SCROLLVIEW_DIR_BOTH) v:jumpToPercentBothDirection(lkp(50, 50)) "
          "return a, v:getInnerContainer():getLeftInParent()",
            "0 -100" },
        { "local v = ScrollView:create() local w = Widget:create() v:addChild(w, 1, 5) "
          "v:addNode(LKNode:create()) "
          "return v:getChildByTag(5) == w, w:getParent() == v:getInnerContainer(), v:getChildrenCount(), "
          "v:getNodes():count(), v:getChildren():count()",
            "true true 1 1 1" },
        { "local v = ScrollView:create() v:setBounceEnabled(true) v:setInertiaScrollEnabled(false) "
          "v:setLayoutType(LAYOUT_LINEAR_VERTICAL) "
          "return v:isBounceEnabled(), v:isInertiaScrollEnabled(), v:getLayoutType(), v:getDescription(), "
          "lbind.type(v.__UIScrollInterface__)",
            "true false 1 ScrollView UIScrollInterface" },
        { "local l = ListView:create() return ScrollView.getDescription(l), lbind.type(l), "
          "l:getDirection(), l:getLayoutType()",
            "ListView ListView 1 1" },
        { "local l = ListView:create() l:setItemModel(Widget:create()) l:pushBackDefaultItem() "
          "l:insertDefaultItem(0) local w = Widget:create() l:pushBackCustomItem(w) "
          "l:insertCustomItem(Widget:create(), 3) "
          "l:removeItem(3) l:removeLastItem() l:setGravity(LISTVIEW_GRAVITY_LEFT) l:setItemsMargin(4) "
          "l:setDirection(SCROLLVIEW_DIR_BOTH) "
          "return l:getItems():count(), l:getIndex(nil), l:getIndex(w), l:getItem(2), l:getItem(-1), "
          "l:getCurSelectedIndex(), l:getDirection()",
            "2 4294967295 4294967295 nil nil 0 1" },
        { "local p = PageView:create() p:setSize(LKSize(300, 200)) p:addPage(Layout:create()) "
          "p:addWidgetToPage(Widget:create(), 3, true) p:insertPage(Layout:create(), 0) p:setLayoutType(1) "
          "return p:getPages():count(), p:getPage(-1), p:getPage(2):getLeftInParent(), p:getLayoutType(), "
          "p:getDescription(), lbind.type(p.__UIScrollInterface__), p:getCurPageIndex()",
            "3 nil 600 0 PageView UIScrollInterface 0" },
        { "local p = PageView:create() p:setSize(LKSize(300, 200)) p:addPage(Layout:create()) "
          "p:addPage(Layout:create()) p:scrollToPage(1) p:update(0.1) local half = "
          "p:getPage(1):getLeftInParent() "
          "p:update(0.2) p:removePageAtIndex(0) p:removePage(nil) p:removeAllPages() "
          "return half, p:getCurPageIndex(), p:getPages():count()",
            "150 0 0" },
    });
}

TEST_F(ScrollViewBindingsTest, ArgumentErrorsAndLimits)
{
    // Wrong argument counts and nil arguments raise named errors. Views built with new instead of
    // create raise "widget not initialised". Those chunks catch the error with pcall and release
    // the view before rethrowing it. error(e, 0) rethrows the message without adding a second
    // position.
    expectErrors({
        { "local v = ScrollView:create() v:addChild(Widget:create(), 1, 2, 3)",
            "error in function 'addChild'." },
        { "local v = ScrollView:create() v:removeChild(Widget:create(), 'x')",
            "error in function 'removeChild'." },
        { "ScrollView.update(nil, 1)", "invalid 'self' in function 'update'" },
        { "local v = ScrollView:new() v:delete() return v.__UIScrollInterface__",
            "invalid 'self' in accessing variable '__UIScrollInterface__'" },
        { "ScrollView:create():addChild(nil, 1)", "invalid 'child' in function 'addChild'" },
        { "ScrollView:create():removeChild(nil)", "invalid 'child' in function 'removeChild'" },
        { "ScrollView:create():addNode(nil)", "invalid 'node' in function 'addNode'" },
        { "ScrollView:create():removeNode(nil)", "invalid 'node' in function 'removeNode'" },
        { "ScrollView:create():getChildByName(nil)", "invalid 'name' in function 'getChildByName'" },
        { "ListView:create():pushBackCustomItem(nil)", "invalid 'item' in function 'pushBackCustomItem'" },
        { "ListView:create():insertCustomItem(nil, 0)", "invalid 'item' in function 'insertCustomItem'" },
        { "ListView:create():insertCustomItem(Widget:create(), 1)",
            "index out of range in function 'insertCustomItem'" },
        { "ListView:create():insertDefaultItem(-1)", "index out of range in function 'insertDefaultItem'" },
        // An item can be listed once, and a widget held by another parent is not taken.
        { "local l = ListView:create() local w = Widget:create() l:pushBackCustomItem(w) "
          "l:pushBackCustomItem(w)",
            "item already in the list in function 'pushBackCustomItem'" },
        { "local l = ListView:create() local w = Widget:create() l:pushBackCustomItem(w) "
          "l:insertCustomItem(w, 0)",
            "item already in the list in function 'insertCustomItem'" },
        { "local w = Widget:create() Layout:create():addChild(w) ListView:create():pushBackCustomItem(w)",
            "item has another parent in function 'pushBackCustomItem'" },
        { "local w = Widget:create() Layout:create():addChild(w) ListView:create():insertCustomItem(w, 0)",
            "item has another parent in function 'insertCustomItem'" },
        { "PageView:create():onTouchBegan(nil, nil)", "invalid 'touch' in function 'onTouchBegan'" },
        // Views made by new lack what create makes; the script releases them itself.
        { "local v = ScrollView:new() local ok, e = pcall(v.addChild, v, Widget:create()) v:release() "
          "error(e, 0)",
            "widget not initialised in function 'addChild'" },
        { "local v = ScrollView:new() local ok, e = pcall(v.getInnerContainerSize, v) v:release() error(e, "
          "0)",
            "widget not initialised in function 'getInnerContainerSize'" },
        { "local v = ScrollView:new() local ok, e = pcall(v.scrollToTop, v, 1, true) v:release() error(e, 0)",
            "widget not initialised in function 'scrollToTop'" },
        { "local v = ListView:new() local ok, e = pcall(v.pushBackCustomItem, v, Widget:create()) "
          "v:release() "
          "error(e, 0)",
            "widget not initialised in function 'pushBackCustomItem'" },
        { "local v = PageView:new() local ok, e = pcall(v.addPage, v, Layout:create()) v:release() error(e, "
          "0)",
            "widget not initialised in function 'addPage'" },
    });
    // What needs no initialisation answers plainly.
    expectCases({
        { "local v = ListView:new() local r = { v:getItem(0), v:getIndex(nil), v:getInnerContainer() } "
          "v:removeAllItems() v:refreshView() v:release() return r[1], r[2], r[3]",
            "nil 4294967295 nil" },
        { "local p = PageView:new() local r = p:getPage(0) p:scrollToPage(0) p:removeAllPages() p:release() "
          "return r",
            "nil" },
    });
}

TEST_F(ScrollViewBindingsTest, ListenersGetTheViewAndTheEvent)
{
    // Each later logging case starts by resetting log. The list case expects its two list events
    // first, then three scroll events, with the selected index 0 returned last.
    expectCases({
        // A plain scroll view takes the scroll listener; its events come with the view.
        { "local v = ScrollView:create() v:setInnerContainerSize(LKSize(100, 500)) v:setSize(LKSize(100, "
          "200)) "
          "v:addEventListenerScrollView(logged('s')) v:scrollToBottom(0.1, false) v:update(0.2) "
          "return table.concat(log, ', ')",
            "s ScrollView 4, s ScrollView 1" },
        { "log = {} local p = PageView:create() p:setSize(LKSize(300, 200)) p:addPage(Layout:create()) "
          "p:addPage(Layout:create()) p:addEventListenerPageView(logged('p')) p:scrollToPage(1) p:update(1) "
          "return table.concat(log, ', ')",
            "p PageView 0" },
        // A list view keeps both listeners: pressing an item selects it, and a scroll of content
        // as high as the view meets both ends.
        { "log = {} l = ListView:create() l:setSize(LKSize(100, 100)) l:setClippingEnabled(false) "
          "local item = Widget:create() item:setTouchEnabled(true) item:ignoreContentAdaptWithSize(false) "
          "item:setSize(LKSize(100, 100)) l:pushBackCustomItem(item) l:refreshView() l:sortAllChildren() "
          "l:addEventListenerScrollView(logged('s')) l:addEventListenerListView(logged('l')) "
          "item:setPosition(lkp(10, 10)) item:onTouchBegan(touch, nil) item:onTouchEnded(touch, nil) "
          "l:scrollToTop(0, false) l:scrollToBottom(1, false) l:update(1) "
          "return table.concat(log, ', '), l:getCurSelectedIndex()",
            "l ListView 0, l ListView 1, s ListView 4, s ListView 1, s ListView 0 0" },
    });
    // The list was left in the global "l" so C++ can fetch it. lbind_tousertype gives the stored
    // object, the dynamic_cast yields null unless it is a ListView, and the pop keeps the Lua
    // stack balanced.
    lua_getglobal(L, "l");
    auto* list = dynamic_cast<ui::ListView*>(static_cast<LKObject*>(lbind_tousertype(L, -1, nullptr)));
    lua_pop(L, 1);
    ASSERT_NE(list, nullptr);
    // ASSERT rather than EXPECT, so the test stops before dereferencing a missing dictionary.
    ASSERT_NE(list->getScriptObjectDict(), nullptr);
    // The two listeners sit under separate keys, so adding the list listener does not replace the
    // scroll one.
    EXPECT_NE(list->getScriptObjectDict()->objectForKey("scrollViewEventListener"), nullptr);
    EXPECT_NE(list->getScriptObjectDict()->objectForKey("listViewEventListener"), nullptr);
    // Clears the global so the script no longer refers to the list once the checks are done.
    eval("l = nil");

    // Listener adders reject nil functions, extra arguments and a nil self. A Layout has no
    // page-view listener method at all.
    expectErrors({
        { "ScrollView:create():addEventListenerScrollView(nil)",
            "error in function 'addEventListenerScrollView'." },
        { "ListView:create():addEventListenerListView(print, 1)",
            "error in function 'addEventListenerListView'." },
        { "PageView.addEventListenerPageView(nil, print)",
            "invalid 'self' in function 'addEventListenerPageView'" },
        { "Layout:create():addEventListenerPageView(print)",
            "attempt to call method 'addEventListenerPageView'" },
    });
}

} // namespace
