// The editor module from Lua: widgets, lookups, layouts and their parameters, the touch group, and
// the hand-written listener and margin functions.

#include "LuaBindingFixture.h"

#include "../../bindings/studio/LuaStudioEventListener.h"
#include "base/LKDictionary.h"
#include "scene/LKTouch.h"
#include "script/lbind_Studio.h"
#include "script/lbindfix.h"
#include "ui/Widget.h"

#include <string>
#include <vector>

using namespace lark;
using namespace lark::testing;

namespace {

// Fixture for the editor-module bindings. It adds a check that a chunk fails with a given message,
// a builder for argument-mismatch messages without a chunk position, and a runner for tables of
// script cases, which all share the one Lua state of the base fixture.
class StudioBindingsTest : public LuaBindingTest {
protected:
    // The chunk fails with a message holding the text (a position may come before it).
    ::testing::AssertionResult raises(const std::string& script, const std::string& text)
    {
        // run gives back an empty string when the chunk succeeds and the error text when it fails,
        // as the other binding tests compare it with "".
        const std::string message = run(script);
        // The message is matched as a substring, so a leading chunk name and line do not matter.
        // The empty check keeps a chunk that succeeds from passing, which an empty text alone
        // would allow since find of "" returns 0.
        if (!message.empty() && message.find(text) != std::string::npos)
            return ::testing::AssertionSuccess();
        // The failure shows the script, the actual message and the expected text, so a mismatch
        // can be read without rerunning.
        return ::testing::AssertionFailure()
            << script << "\n  raised: " << message << "\n  expected: " << text;
    }

    // Argument errors without their position.
    static std::string mismatch(
        const std::string& function, int index, const std::string& actual, const std::string& expected)
    {
        // The empty last argument leaves out the position part, so the result is a tail that
        // raises can find inside a message that carries a position prefix.
        return argumentError(function, index, actual, expected, "");
    }

    // Cases run in order against one state, and eval joins a chunk's results with single spaces. A
    // global set by one case is still visible to the next.
    void expectCases(const std::vector<ScriptCase>& cases)
    {
        for (const ScriptCase& c : cases)
            EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
};

// Checks that the module's classes arrive as tables and its constants as numbers. Helper and
// internal types must have no global, and the registration table and the open function must keep
// their shape.
TEST_F(StudioBindingsTest, ModuleTablesAndConstants)
{
    expectCases({
        { "return type(Widget), type(Layout), type(UIHelper), type(TouchGroup), type(LayoutParameter), "
          "type(LinearLayoutParameter), type(UIRelativeLayoutParameter)",
            "table table table table table table table" },
        { "return rawget(_G, 'UILayoutParameter'), rawget(_G, 'LKProcessBase'), rawget(_G, 'DisplayType'), "
          "rawget(_G, 'UIRelativeAlign'), rawget(_G, 'rapidjson::Value')",
            "nil nil nil nil nil" },
        { "return PAGEVIEW_EVENT_TURNING, PAGEVIEW_TOUCHLEFT, DEFAULT, RELATIVE_CENTER_IN_PARENT, "
          "BRIGHT_NONE",
            "0 0 0 5 -1" },
        { "return TOUCH_EVENT_CANCELED, LAYOUT_RELATIVE, LAYOUT_CLIPPING_SCISSOR, LAYOUT_PARAMETER_RELATIVE, "
          "RELATIVE_LOCATION_BELOW_RIGHTALIGN, RICH_CUSTOM, SCROLLVIEW_EVENT_BOUNCE_RIGHT",
            "3 3 1 2 21 2 8" },
        // A widget passes the tests of its Lua bases and their const twins.
        { "local w = Widget:create() local n = LKNode:create() n:addChild(w) return w:getParent() == n, "
          "lbind.type(n:getChildByTag(-1))",
            "true Widget" },
    });
    // Entries are tallied by their kind string from the generated registration table. The fixed
    // totals below must change whenever a class or constant binding is added or removed.
    int classes = 0, constants = 0;
    for (size_t i = 0; i < lbind_Studio_entry_count; ++i) {
        classes += std::string(lbind_Studio_entries[i].kind) == "class";
        constants += std::string(lbind_Studio_entries[i].kind) == "const";
    }
    EXPECT_EQ(classes, 45);
    EXPECT_EQ(constants, 95);
    // The sentinel 5 sits under the call, so the height check shows that opening the module
    // returns 1 yet leaves the stack exactly as it found it.
    lua_pushnumber(L, 5);
    const int top = lua_gettop(L);
    EXPECT_EQ(1, lbind_Studio_open(L));
    EXPECT_EQ(top, lua_gettop(L));
    // Pops the sentinel so the fixture's teardown sees the stack it set up.
    lua_pop(L, 1);
}

// Pins how widget functions convert arguments and results. nil reads as false. An opacity of 300
// wraps to 300 - 256 = 44. Colour and percent getters give const views that follow later setters,
// and each getWorldPosition call gives a new point. The hit area of a widget at 10,20 with anchor
// 0 and size 5 covers x up to 15, so 16 misses. A widget released after new reports an invalid
// self.
TEST_F(StudioBindingsTest, WidgetArgumentsAndResults)
{
    expectCases({
        { "local w = Widget:create() return lbind.type(w), w:getName(), w:isEnabled(), w:getDescription(), "
          "w:getWidgetType(), w:isIgnoreContentAdaptWithSize()",
            "Widget default true Widget 0 true" },
        { "local w = Widget:create() w:setEnabled(nil) return w:isEnabled()", "false" },
        { "local w = Widget:create() w:setOpacity(300) return w:getOpacity()", "44" },
        { "local w = Widget:create() w:setColor(lkc3(1, 2, 3)) local c = w:getColor() "
          "w:setColor(lkc3(4, 5, 6)) return c.g, lbind.type(c)",
            "5 const lkColor3B" },
        { "local w = Widget:create() local p = w:getPositionPercent() w:setPositionPercent(lkp(0.5, 0.25)) "
          "return p.x, p.y, lbind.type(p)",
            "0.5 0.25 const LKPoint" },
        { "local w = Widget:create() local a, b = w:getWorldPosition(), w:getWorldPosition() "
          "return a ~= b, lbind.type(a)",
            "true LKPoint" },
        { "local w = Widget:create() w:ignoreContentAdaptWithSize(false) w:setSize(LKSize(30, 20)) "
          "local s = w:getSize() return s.width, w:getContentSize().height, w:getCustomSize().width",
            "30 20 30" },
        { "local w = Widget:create() w:setPosition(lkp(10, 20)) w:setAnchorPoint(lkp(0, 0)) "
          "w:ignoreContentAdaptWithSize(false) w:setSize(LKSize(5, 5)) "
          "return w:getLeftInParent(), w:getTopInParent(), w:hitTest(lkp(15, 25)), w:hitTest(lkp(16, 25))",
            "10 25 true false" },
        { "local w, c, n = Widget:create(), Widget:create(), LKNode:create() w:addChild(c, 1, 7) "
          "w:addNode(n) "
          "local kids = w:getChildren() w:addChild(Widget:create()) "
          "return w:getChildrenCount(), kids:count(), w:getNodes():count(), w:getChildByTag(7) == c, "
          "w:getNodeByTag(-1) == n",
            "2 2 1 true true" },
        { "local w = Widget:create() w:removeChildByTag(3, true) w:removeAllChildrenWithCleanup(false) "
          "w:removeFromParentAndCleanup(true) return w:getChildrenCount()",
            "0" },
        { "local w = Widget:create() w:setName('box') w:setTag(4) w:setActionTag(9) local r = "
          "Widget:create() "
          "r:addChild(w) return UIHelper:seekWidgetByTag(r, 4) == w, UIHelper:seekWidgetByName(r, 'box') == "
          "w, "
          "UIHelper:seekActionWidgetByActionTag(r, 9) == w, UIHelper:seekWidgetByTag(nil, 4), "
          "r:getChildByName('box') == w",
            "true true true nil true" },
        { "local l = Layout:create() l:addChild(Widget:create()) local c = l:clone() "
          "return lbind.type(c), c:getChildrenCount(), c:getDescription()",
            "Layout 1 Layout" },
        { "return Widget():getChildren(), Widget():getChildrenCount(), Widget:new_local():getNodes()",
            "nil 0 nil" },
        { "local w = Widget:new() w:release() return pcall(w.isEnabled, w)",
            "false invalid 'self' in function 'isEnabled'" },
    });
    // Argument indices count self as 1. An extra argument expects "[no object]", and a missing
    // required one reports "[no object]" as its actual type.
    EXPECT_TRUE(
        raises("Widget:create():setEnabled(true, nil)", mismatch("setEnabled", 3, "nil", "[no object]")));
    EXPECT_TRUE(raises("Widget:create():setEnabled(1)", mismatch("setEnabled", 2, "number", "boolean")));
    EXPECT_TRUE(
        raises("Widget:create():setPosition(1, 2)", mismatch("setPosition", 2, "number", "const LKPoint")));
    EXPECT_TRUE(raises("Widget:create():setPosition(nil)", mismatch("setPosition", 2, "nil", "value")));
    EXPECT_TRUE(raises(
        "Widget:create():removeChildByTag(1)", mismatch("removeChildByTag", 3, "[no object]", "boolean")));
    EXPECT_TRUE(raises("Widget:create():removeFromParentAndCleanup()",
        mismatch("removeFromParentAndCleanup", 2, "[no object]", "boolean")));
    EXPECT_TRUE(raises(
        "Widget:create():addChild(LKNode:create(), 'x')", mismatch("addChild", 3, "string", "[no object]")));
    // Calling a method with a dot and no receiver reports the self slot, index 1, as missing.
    EXPECT_TRUE(raises("Widget.isEnabled()", mismatch("isEnabled", 1, "[no object]", "const Widget")));
    // With dot syntax the widget lands in the UIHelper self slot, so the mismatch is at index 1
    // rather than at the widget parameter.
    EXPECT_TRUE(raises("UIHelper.seekWidgetByTag(Widget:create(), 1)",
        mismatch("seekWidgetByTag", 1, "Widget", "UIHelper")));
    // Calling the class table goes through new, so the first real argument is index 2.
    EXPECT_TRUE(raises("Widget(1)", mismatch("new", 2, "number", "[no object]")));
}

// Natives that cannot take nil, a parentless widget or an object made by new without init must
// raise a named error rather than reach native code. Where the native does accept nil, the call
// must just return.
TEST_F(StudioBindingsTest, NativeLimitsRaiseClearErrors)
{
    // Each case holds a chunk and a fragment of the message it must raise.
    const struct {
        const char* script;
        const char* error;
    } cases[] = {
        { "Widget:create():addChild(nil)", "invalid 'child' in function 'addChild'" },
        { "Widget:create():addChild(nil, 1, 2)", "invalid 'child' in function 'addChild'" },
        { "Layout:create():addChild(nil)", "invalid 'child' in function 'addChild'" },
        { "Widget:create():addNode(nil, 1)", "invalid 'node' in function 'addNode'" },
        { "Widget:create():setName(nil)", "invalid 'name' in function 'setName'" },
        { "Widget:create():getChildByName(nil)", "invalid 'name' in function 'getChildByName'" },
        { "UIHelper:seekWidgetByName(Widget:create(), nil)",
            "invalid 'name' in function 'seekWidgetByName'" },
        { "Widget:create():onTouchBegan(nil, nil)", "invalid 'touch' in function 'onTouchBegan'" },
        { "Widget:create():onTouchEnded(nil, nil)", "invalid 'touch' in function 'onTouchEnded'" },
        { "Widget:create():updateSizeAndPosition()",
            "widget without parent in function 'updateSizeAndPosition'" },
        { "UIRelativeLayoutParameter:create():setRelativeName(nil)",
            "invalid 'name' in function 'setRelativeName'" },
        { "TouchGroup:create():addWidget(nil)", "invalid 'widget' in function 'addWidget'" },
        { "TouchGroup:create():getWidgetByName(nil)", "invalid 'name' in function 'getWidgetByName'" },
        // Objects made by new are not initialised; the script releases them itself.
        { "local w = Widget:new() local ok, e = pcall(w.addChild, w, Widget:create()) w:release() error(e, "
          "0)",
            "widget not initialised in function 'addChild'" },
        { "local w = Widget:new() local ok, e = pcall(w.setLayoutParameter, w, "
          "LinearLayoutParameter:create()) "
          "w:release() error(e, 0)",
            "widget not initialised in function 'setLayoutParameter'" },
        { "local l = Layout:new() local ok, e = pcall(l.removeChild, l, Widget:create()) l:release() "
          "error(e, 0)",
            "widget not initialised in function 'removeChild'" },
        { "local g = TouchGroup:new() local ok, e = pcall(g.addWidget, g, Widget:create()) g:release() "
          "error(e, 0)",
            "touch group not initialised in function 'addWidget'" },
    };
    // Each chunk must fail with its own text. A chunk that succeeds fails the check even if the
    // text is short.
    for (const auto& c : cases)
        EXPECT_TRUE(raises(c.script, c.error));
    // Nil where the native takes it: a nil root finds nothing, a nil image name changes nothing.
    expectCases({
        { "return UIHelper:seekWidgetByName(nil, nil)", "nil" },
        { "local g = TouchGroup:new() local r = g:getRootWidget() g:init() local s = g:getRootWidget() "
          "g:release() return r, lbind.type(s)",
            "nil Widget" },
    });
}

// The plain parameter class arrives under the UILayoutParameter type, which has no functions. Only
// the linear class carries getLayoutType and gravity. getLayoutParameter(1) returns the linear
// parameter set on the widget and 2 returns nil. setAlign stores its argument so that a later
// getAlign gives a different object.
TEST_F(StudioBindingsTest, LayoutParameters)
{
    expectCases({
        // An object of the exact parameter class arrives under the functionless usertype.
        { "local p = LayoutParameter:create() return lbind.type(p), p.getLayoutType",
            "UILayoutParameter nil" },
        { "local p = LinearLayoutParameter:create() local w = Widget:create() w:setLayoutParameter(p) "
          "return lbind.type(p), p:getLayoutType(), p:getGravity(), w:getLayoutParameter(1) == p, "
          "w:getLayoutParameter(2)",
            "LinearLayoutParameter 1 0 true nil" },
        { "local p = LinearLayoutParameter:create() p:setGravity(LINEAR_GRAVITY_RIGHT) return p:getGravity()",
            "3" },
        { "local r = UIRelativeLayoutParameter:create() local a = r:getAlign() "
          "return lbind.type(r), lbind.type(a), r.getLayoutType, r:getRelativeName()",
            "UIRelativeLayoutParameter UIRelativeAlign nil " },
        { "local r, s = UIRelativeLayoutParameter:create(), UIRelativeLayoutParameter:create() "
          "r:setRelativeName('a') r:setRelativeToWidgetName('b') s:setAlign(r:getAlign()) "
          "return r:getRelativeName(), r:getRelativeToWidgetName(), s:getAlign() ~= r:getAlign()",
            "a b true" },
        // Destroyed objects read as a nil self, the relative parameters too.
        { "local r = UIRelativeLayoutParameter:new() r:delete() return pcall(r.getRelativeName, r)",
            "false invalid 'self' in function 'getRelativeName'" },
    });
    // The align argument must be a UIRelativeAlign object; a plain number is refused at index 2.
    EXPECT_TRUE(raises("UIRelativeLayoutParameter:create():setAlign(5)",
        mismatch("setAlign", 2, "number", "UIRelativeAlign")));
    // setLayoutParameter accepts only the LayoutParameter type. Both the relative class and the
    // functionless base type are refused by name.
    EXPECT_TRUE(raises("Widget:create():setLayoutParameter(UIRelativeLayoutParameter:create())",
        mismatch("setLayoutParameter", 2, "UIRelativeLayoutParameter", "LayoutParameter")));
    EXPECT_TRUE(raises("Widget:create():setLayoutParameter(LayoutParameter:create())",
        mismatch("setLayoutParameter", 2, "UILayoutParameter", "LayoutParameter")));
}

// Pins the Layout getters and setters. Opacity 300 wraps to 44 and -1 to 255. The two-colour
// setter fills the start and end colours: start red 7, end blue 6. In the vertical-layout case, 10
// is half the widget's 20 width, and 80 is the 100 height less the 5 top margin less half its 30
// height, which fits the widget's anchor at its centre.
TEST_F(StudioBindingsTest, LayoutFunctions)
{
    expectCases({
        { "local l = Layout:create() return lbind.type(l), l:getLayoutType(), l:isClippingEnabled(), "
          "l:getBackGroundColorType(), l:getDescription(), l:getAnchorPoint().x",
            "Layout 0 false 0 Layout 0" },
        { "local l = Layout:create() local c = l:getBackGroundColor() l:setBackGroundColor(lkc3(1, 2, 3)) "
          "local s = l:getBackGroundStartColor() l:setBackGroundColor(lkc3(7, 8, 9), lkc3(4, 5, 6)) "
          "return c.g, s.r, l:getBackGroundEndColor().b, lbind.type(c)",
            "2 7 6 const lkColor3B" },
        { "local l = Layout:create() l:setBackGroundColorOpacity(300) l:setBackGroundColorVector(lkp(1, 0)) "
          "l:setBackGroundImageOpacity(-1) l:setBackGroundImage(nil) l:setBackGroundImage('') "
          "return l:getBackGroundColorOpacity(), l:getBackGroundColorVector().x, "
          "l:getBackGroundImageOpacity(), "
          "l:getBackGroundImageTextureSize().width",
            "44 1 255 0" },
        { "local l = Layout:create() l:setLayoutType(LAYOUT_LINEAR_VERTICAL) l:setSize(LKSize(100, 100)) "
          "local w = Widget:create() w:ignoreContentAdaptWithSize(false) w:setSize(LKSize(20, 30)) "
          "l:addChild(w) "
          "local p = w:getLayoutParameter(LAYOUT_PARAMETER_LINEAR) p:setMargin({ top = 5 }) "
          "l:requestDoLayout() l:sortAllChildren() return w:getPosition()",
            "10 80" },
        { "local l = Layout:create() l:setClippingType(LAYOUT_CLIPPING_SCISSOR) l:setClippingEnabled(true) "
          "return l:getClippingType(), l:isClippingEnabled(), l:hitTest(lkp(0, 0))",
            "1 true true" },
    });
    // create takes no argument after its class, so a number at index 2 is refused.
    EXPECT_TRUE(raises("Layout:create(1)", mismatch("create", 2, "number", "[no object]")));
    EXPECT_TRUE(raises("Layout:create():setBackGroundColor(5)",
        mismatch("setBackGroundColor", 2, "number", "const lkColor3B")));
    // A nil colour fails with the generic function error rather than an argument mismatch.
    EXPECT_TRUE(raises("Layout:create():setBackGroundColor(nil)", "error in function 'setBackGroundColor'."));
    // addChild on a Layout takes at most child, z-order and tag; the fourth value is reported at
    // index 3.
    EXPECT_TRUE(raises("Layout:create():addChild(Widget:create(), 1, 2, 3)",
        mismatch("addChild", 3, "number", "[no object]")));
}

// setMargin reads left, top, right and bottom from a table. A missing field, a non-numeric string
// or a boolean becomes 0, while the numeric string '2' becomes 2. getMargin builds a new table on
// each call, so two calls are never equal.
TEST_F(StudioBindingsTest, MarginAsATable)
{
    expectCases({
        { "local p = LinearLayoutParameter:create() p:setMargin({ left = 5 }) local m = p:getMargin() "
          "return m.left, m.top, m.right, m.bottom",
            "5 0 0 0" },
        { "local p = LinearLayoutParameter:create() p:setMargin({ left = 'x', top = '2', right = 1.5, bottom "
          "= true }) "
          "local m = p:getMargin() return m.left, m.top, m.right, m.bottom",
            "0 2 1.5 0" },
        { "local p = LinearLayoutParameter:create() return p:getMargin() ~= p:getMargin()", "true" },
    });
    // setMargin accepts only a table and refuses a second argument.
    EXPECT_TRUE(
        raises("LinearLayoutParameter:create():setMargin(5)", mismatch("setMargin", 2, "number", "table")));
    EXPECT_TRUE(raises("LinearLayoutParameter:create():setMargin({}, 1)",
        mismatch("setMargin", 3, "number", "[no object]")));
    // A nil self is caught before the margin is read.
    EXPECT_TRUE(raises("LinearLayoutParameter.getMargin(nil)", "invalid 'self' in function 'getMargin'"));
    // Only the linear parameter class has the margin functions; on the relative class the method
    // is absent and Lua's own call error results.
    EXPECT_TRUE(
        raises("UIRelativeLayoutParameter:create():setMargin({})", "attempt to call method 'setMargin'"));
}

// A touch group holds widgets under its root. It looks them up by name and tag and returns nil for
// unknown names. removeWidget detaches the widget and clear empties the root, and a group released
// after new reports an invalid self.
TEST_F(StudioBindingsTest, TouchGroupFunctions)
{
    expectCases({
        { "local g = TouchGroup:create() local w = Widget:create() w:setName('w') w:setTag(3) g:addWidget(w) "
          "return lbind.type(g), lbind.type(g:getRootWidget()), g:getWidgetByName('w') == w, "
          "g:getWidgetByTag(3) == w, g:getWidgetByName('nobody')",
            "TouchGroup Widget true true nil" },
        { "local g = TouchGroup:create() local w = Widget:create() g:addWidget(w) g:removeWidget(w) "
          "g:addWidget(Widget:create()) g:clear() return g:getRootWidget():getChildrenCount(), w:getParent()",
            "0 nil" },
        { "local g = TouchGroup:new() g:release() return pcall(g.getRootWidget, g)",
            "false invalid 'self' in function 'getRootWidget'" },
    });
}

// Touches come from native code; the scripts' listeners log what they are sent.
class StudioListenerTest : public StudioBindingsTest {
protected:
    // Builds a 100x100 touch-enabled widget at 10,10 and a native touch at 10,10, pushed as the
    // global touch. logged(tag) makes a listener that appends the tag, the sender's type and the
    // event number to log.
    void SetUp() override
    {
        StudioBindingsTest::SetUp();
        // The test owns this touch, and TearDown releases it once the script's widget is dropped.
        touch = new LKTouch();
        touch->setTouchInfo(1, 10, 10);
        engine->getLuaStack()->pushLKObject(touch, "LKTouch");
        lua_setglobal(L, "touch");
        eval("log = {} "
             "w = Widget:create() w:setTouchEnabled(true) w:ignoreContentAdaptWithSize(false) "
             "w:setSize(LKSize(100, 100)) w:setPosition(lkp(10, 10)) "
             "function logged(tag) return function(sender, event) log[#log + 1] = tag .. ' ' .. "
             "lbind.type(sender) .. ' ' .. event end end");
    }

    void TearDown() override
    {
        // Clears the script's widget before the touch and the base state go.
        run("w = nil");
        touch->release();
        StudioBindingsTest::TearDown();
    }

    // Finds the listener that addTouchEventListener stored in the widget's script dictionary under
    // "widgetTouchEvent" and returns its Lua handler reference. It returns 0 when w is not a
    // widget, has no dictionary or has no listener.
    int handlerOfListener()
    {
        lua_getglobal(L, "w");
        // The usertype is read with no type check and cast through LKObject, so a global that is
        // not a widget yields null instead of a bad pointer.
        auto* widget = dynamic_cast<ui::Widget*>(static_cast<LKObject*>(lbind_tousertype(L, -1, nullptr)));
        lua_pop(L, 1);
        auto* listener = widget && widget->getScriptObjectDict() ? dynamic_cast<LuaStudioEventListener*>(
                             widget->getScriptObjectDict()->objectForKey("widgetTouchEvent"))
                                                                 : nullptr;
        return listener ? listener->getHandler() : 0;
    }

    LKTouch* touch = nullptr;
};

// Touch events reach a Lua listener with the widget as sender: began is 0 and ended is 2. Only the
// latest listener is called. A listener may replace itself and detach its widget during a call,
// and the next event then goes to the replacement.
TEST_F(StudioListenerTest, TouchListenersGetTheWidgetAndTheEvent)
{
    expectCases({
        { "w:addTouchEventListener(logged('a')) w:onTouchBegan(touch, nil) w:onTouchEnded(touch, nil) "
          "return table.concat(log, ', ')",
            "a Widget 0, a Widget 2" },
        // A second listener replaces the first.
        { "log = {} w:addTouchEventListener(logged('b')) w:onTouchBegan(touch, nil) return table.concat(log, "
          "', ')",
            "b Widget 0" },
        // A listener may replace itself or remove its widget while it runs.
        { "log = {} local p = Widget:create() p:addChild(w) "
          "w:addTouchEventListener(function(s, e) w:addTouchEventListener(logged('c')) w:removeFromParent() "
          "log[#log + 1] = 'first' end) w:onTouchBegan(touch, nil) w:onTouchEnded(touch, nil) "
          "return table.concat(log, ', '), w:getParent()",
            "first, c Widget 2 nil" },
    });
    // The listener must be a function. A nil refuses at index 2, and a trailing argument refuses
    // at index 3.
    EXPECT_TRUE(raises(
        "w:addTouchEventListener(nil)", mismatch("addTouchEventListener", 2, "nil", "[not function]")));
    EXPECT_TRUE(raises(
        "w:addTouchEventListener(print, 1)", mismatch("addTouchEventListener", 3, "number", "[no object]")));
    EXPECT_TRUE(raises(
        "Widget.addTouchEventListener(nil, print)", "invalid 'self' in function 'addTouchEventListener'"));
}

// A replaced listener must free its Lua handler reference once the autorelease pool drains. The
// current listener's handler stays until its widget is destroyed.
TEST_F(StudioListenerTest, ReplacedListenersGiveTheirHandlerBack)
{
    // Draining the current autorelease pool stands for the end of a frame, when objects dropped
    // during the frame are released.
    auto endFrame = [] {
        if (LKAutoreleasePool* pool = LKPoolManager::sharedPoolManager()->getCurAutoreleasePool())
            pool->clear();
    };
    // A freed reference id looks up as nil. The lookup's value is popped either way, so the stack
    // stays balanced.
    auto handlerIsGone = [this](int handler) {
        lbindfix_get_function_by_refid(L, handler);
        const bool gone = lua_isnil(L, -1);
        lua_pop(L, 1);
        return gone;
    };
    // The retain keeps the widget alive across the pool drains below, and the release near the end
    // balances it.
    eval("w:retain() w:addTouchEventListener(logged('a'))");
    const int first = handlerOfListener();
    ASSERT_GT(first, 0);
    eval("w:addTouchEventListener(logged('b'))");
    const int second = handlerOfListener();
    EXPECT_NE(second, first);
    // The first listener has been replaced, so after the drain its handler must be gone while the
    // second stays.
    endFrame();
    EXPECT_TRUE(handlerIsGone(first));
    EXPECT_FALSE(handlerIsGone(second));

    // A widget that goes takes its listener's handler with it.
    eval("w:release() w = nil");
    // With the widget released and the global cleared, the drain destroys the widget, and its
    // listener's handler must go with it.
    endFrame();
    EXPECT_TRUE(handlerIsGone(second));
}

} // namespace
