// The controls, the colour functions, the edit box and the scroll and table views from Lua.

#include "LuaBindingFixture.h"
#include "LuaSceneFixture.h"

#include "controls/LKControlUtils.h"
#include "controls/LKEditBox.h"
#include "controls/LKEditBoxImpl.h"
#include "controls/LKTableView.h"
#include "platform/LKEGLView.h"
#include "scene/LKIMEDispatcher.h"

#include <new>
#include <string>

using namespace lark;
using namespace lark::testing;

namespace {

// The scene tests' one surface view, reached through their fixture.
struct SharedSurface : SceneRendererTest {
    using SceneRendererTest::SetUpTestSuite;
};

class ControlBindingsTest : public LuaBindingTest {
protected:
    // The edit box reads the shared GL view, which takes its size from the surface view when it is
    // first used: make the surface first, so that the view does not keep a size of 0 (and touches
    // their y upward) for the scene tests that share the process.
    static void SetUpTestSuite() { SharedSurface::SetUpTestSuite(); }

    bool raises(const std::string& code, const std::string& text)
    {
        std::string error = run(code);
        bool found = error.find(text) != std::string::npos;
        EXPECT_TRUE(found) << code << " raised: " << error;
        return found;
    }

    // The engine object a global holds.
    template <class T> T* global(const char* name)
    {
        lua_getglobal(L, name);
        auto* object = dynamic_cast<T*>(static_cast<LKObject*>(lbind_tousertype(L, -1, nullptr)));
        lua_pop(L, 1);
        return object;
    }
};

TEST_F(ControlBindingsTest, ControlHandlersGetTheEmptyNameAndTheControl)
{
    EXPECT_EQ("1 LKControlButton true",
        eval("calls = {} b = LKControlButton:create() b:retain() "
             "b:addHandleOfControlEvent(function(name, sender) calls[#calls + 1] = {name, sender} end, "
             "LKControlEventTouchUpInside) "
             "b:sendActionsForControlEvents(LKControlEventTouchDown) "
             "b:sendActionsForControlEvents(LKControlEventTouchUpInside) "
             "return #calls, lbind.type(calls[1][2]), calls[1][1] == '' and calls[1][2] == b"));
    // A handler under 33 runs only for 33, once per bit; removing 32 leaves 256.
    EXPECT_EQ("2 1",
        eval("local n, v = 0, 0 b:addHandleOfControlEvent(function() n = n + 1 end, 33) "
             "b:addHandleOfControlEvent(function() v = v + 1 end, 256) "
             "b:sendActionsForControlEvents(1) b:sendActionsForControlEvents(32) "
             "b:sendActionsForControlEvents(33) b:removeHandleOfControlEvent(32) "
             "b:sendActionsForControlEvents(256) b:release() return n, v"));
    EXPECT_EQ("1 4 false",
        eval("local c = LKControlButton:create() local s = c:getState() c:setEnabled(false) "
             "return s, c:getState(), c:isEnabled()"));
}

TEST_F(ControlBindingsTest, ButtonForms)
{
    EXPECT_EQ("LKControlButton LKControlButton LKControlButton LKControlButton 10 20 Go",
        eval("local a = LKControlButton:create() "
             "local b = LKControlButton:create(LKScale9Sprite:create()) "
             "local c = LKControlButton:create(LKNode:create(), LKScale9Sprite:create()) "
             "local d = LKControlButton:create('Go', 'Arial', 12) d:setMargins(10, 20) "
             "return lbind.type(a), lbind.type(b), lbind.type(c), lbind.type(d), d:getHorizontalOrigin(), "
             "d:getVerticalMargin(), d:getTitleForState(LKControlStateNormal):getCString()"));
    raises("LKControlButton:create(1)", "error in function 'create'.");
    // A layer function on a control, whose native is no layer.
    raises(
        "LKControlButton:create():setKeypadEnabled(true)", "invalid 'self' in function 'setKeypadEnabled'");
    raises(
        "LKControlSlider:create(LKSprite:create(), LKSprite:create(), LKSprite:create()):isKeypadEnabled()",
        "invalid 'self' in function 'isKeypadEnabled'");
    EXPECT_EQ(
        "false", eval("local l = LKLayer:create() l:setKeypadEnabled(false) return l:isKeypadEnabled()"));
}

TEST_F(ControlBindingsTest, ValueControls)
{
    EXPECT_EQ("0.25 5 6 2 true",
        eval("local s = LKControlSlider:create(LKSprite:create(), LKSprite:create(), LKSprite:create()) "
             "s:setValue(0.25) local v = s:getValue() s:setMinimumValue(5) "
             "local st = LKControlStepper:create(LKSprite:create(), LKSprite:create()) "
             "st:setValueWithSendingEvent(2, false) "
             "return v, s:getMinimumValue(), s:getMaximumValue(), st:getValue(), st:isContinuous()"));
    EXPECT_EQ("nil", eval("return LKControlSwitch:create(nil, nil, nil, nil)"));
    EXPECT_EQ("0 1",
        eval("local h = LKControlHuePicker:create(nil, LKPoint(0, 0)) h:setHue(0) "
             "local sb = LKControlSaturationBrightnessPicker:create(nil, LKPoint(0, 0)) "
             "return h:getHue(), sb:getSaturation() + 1"));
}

TEST_F(ControlBindingsTest, ColourRecords)
{
    // Scripts get records only from the colour functions; the test hands one over.
    void* memory = lbind_newvalue(L, "RGBA", sizeof(extension::RGBA), nullptr);
    auto* rgba = new (memory) extension::RGBA();
    rgba->g = 1;
    lua_setglobal(L, "green");
    EXPECT_EQ("120 1 1 0 1 0 1",
        eval("local hsv = LKControlUtils:HSVfromRGB(green) local back = LKControlUtils:RGBfromHSV(hsv) "
             "return hsv.h, hsv.s, hsv.v, back.r, back.g, back.b, back.a"));
    EXPECT_EQ("0.5 0.5 0.5",
        eval("local hsv = LKControlUtils:HSVfromRGB(green) hsv.h = 30 hsv.s = 0 hsv.v = 0.5 "
             "local g = LKControlUtils:RGBfromHSV(hsv) return g.r, g.g, g.b"));
    raises("green.r = 'red'", "invalid type in variable assignment.");
    raises("green.b = {}", "invalid type in variable assignment.");
    raises("return RGBA.r", "invalid 'self' in accessing variable 'r'");
    EXPECT_EQ("0 0 15 30",
        eval("local r = LKControlUtils:LKRectUnion(LKRect(0, 0, 10, 10), LKRect(5, 20, 10, 10)) "
             "return r.origin.x, r.origin.y, r.size.width, r.size.height"));
}

TEST_F(ControlBindingsTest, EditBoxFromLua)
{
    EXPECT_EQ("LKEditBox 0",
        eval("box = LKEditBox:create(LKSize(100, 20), LKScale9Sprite:create()) box:retain() "
             "return lbind.type(box), box:getMaxLength()"));
    raises("LKEditBox:create(nil, LKScale9Sprite:create())", "error in function 'create'.");
    raises("LKEditBox.addEditBoxEventListener(nil, function() end)",
        "invalid 'self' in function 'registerScriptEditBoxHandler'");
    raises("LKEditBox.removeEditBoxEventListener(nil)",
        "invalid 'self' in function 'unregisterScriptEditBoxHandler'");
    raises("box:addEditBoxEventListener(1)", "error in function 'addEditBoxEventListener'.");

    // A new handler releases the old one's id.
    auto liveHandlers = [this]() {
        lua_getfield(L, LUA_REGISTRYINDEX, "lbindfix_refid_function_mapping");
        int live = 0;
        for (lua_pushnil(L); lua_next(L, -2); lua_pop(L, 1))
            ++live;
        lua_pop(L, 1);
        return live;
    };
    const int before = liveHandlers();
    eval("heard = {} box:registerScriptEditBoxHandler(function() end) "
         "box:addEditBoxEventListener(function(name, source) heard[#heard + 1] = name .. ':' .. "
         "lbind.type(source) end) "
         "box:setReturnType(kKeyboardReturnTypeGo)");
    EXPECT_EQ(liveHandlers(), before + 1);

    auto* box = global<extension::LKEditBox>("box");
    ASSERT_NE(box, nullptr);
    box->getImpl()->openKeyboard();
    LKIMEDispatcher::sharedDispatcher()->dispatchInsertText("hi\n", 3);
    EXPECT_EQ("began:LKEditBox changed:LKEditBox returnGo:LKEditBox ended:LKEditBox hi",
        eval("return heard[1], heard[2], heard[3], heard[4], box:getText()"));
    eval("box:removeEditBoxEventListener() box:release()");
}

TEST_F(ControlBindingsTest, ScrollViewFromLua)
{
    EXPECT_EQ("300 500",
        eval("local v = LKScrollView:create(LKSize(100, 100)) local size = v:getContentSize() "
             "v:setContentSize(LKSize(300, 500)) return size.width, size.height"));
    raises("local v = LKScrollView:create(LKSize(100, 100)) v:setViewSize(v:getContentSize())",
        "error in function 'setViewSize'.");
    EXPECT_EQ("1 true 0 1",
        eval("local v = LKScrollView:create(LKSize(100, 100)) v:setContentSize(LKSize(100, 400)) "
             "local args = {} v:registerScriptHandler(function(...) args = {...} end, "
             "LKScrollView.kScrollViewScroll) v:setContentOffset(LKPoint(0, -10)) "
             "return #args, args[1] == '', v:getScriptHandler(LKScrollView.kScrollViewZoom), "
             "LKScrollView.kScrollViewZoom"));
    raises("LKScrollView:create():setZoomScale(2, 'x')", "error in function 'setZoomScale'.");
    // A view made by new has no container until it is initialised.
    EXPECT_EQ("nil 0 true",
        eval("local v = LKScrollView:new() local c = v:getContainer() local o = v:getContentOffset() "
             "local ok = v:initWithViewSize(LKSize(10, 10)) v:delete() return c, o.x, ok"));
}

TEST_F(ControlBindingsTest, TableViewFromLua)
{
    EXPECT_EQ("4294967295 LKTableViewCell",
        eval("local c = LKTableViewCell:new() c:setIdx(3) c:reset() return c:getIdx(), lbind.type(c)"));
    const ScriptCase cases[] = {
        // Height first, then width; 12 cells of 300 x 40.
        { "size = function(t, i) return 40, 300 end count = function() return 12.7 end", "480 3600" },
        { "size = function(t, i) return 40 end count = function() return 3 end", "0 0" },
        { "size = function(t, i) return 'a', 'b' end count = function() return nil end", "0 0" },
        { "size = function(t, i) error('no') end count = function() return -4 end", "0 0" },
    };
    for (const auto& c : cases) {
        eval(c.script);
        EXPECT_EQ(c.expected,
            eval(
                "local t = LKTableView:create(LKSize(300, 100)) "
                "t:registerScriptHandler(function(t, i) return size(t, i) end, "
                "LKTableView.kTableCellSizeForIndex) "
                "t:registerScriptHandler(function() return count() end, "
                "LKTableView.kNumberOfCellsInTableView) "
                "t:registerScriptHandler(function(t, i) return t:dequeueCell() or LKTableViewCell:new() end, "
                "LKTableView.kTableCellSizeAtIndex) t:reloadData() "
                "local tall = t:getContainer():getContentSize().height "
                "t:setDirection(kLKScrollViewDirectionHorizontal) t:reloadData() "
                "return tall, t:getContainer():getContentSize().width"))
            << c.script;
    }
    // Cell events reach their handlers; a second handler of a type replaces the first.
    eval("tv = LKTableView:create(LKSize(100, 100), LKNode:create()) tv:retain() "
         "tv:registerScriptHandler(function() return 10, 100 end, LKTableView.kTableCellSizeForIndex) "
         "tv:registerScriptHandler(function() return 3 end, LKTableView.kNumberOfCellsInTableView) "
         "tv:registerScriptHandler(function() return LKTableViewCell:new() end, "
         "LKTableView.kTableCellSizeAtIndex) "
         "got = {} tv:registerScriptHandler(function() got = {1} end, LKTableView.kTableCellTouched) "
         "tv:registerScriptHandler(function(t, c) got = {2, t, c} end, LKTableView.kTableCellTouched) "
         "tv:reloadData()");
    auto* table = global<extension::LKTableView>("tv");
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->getDelegate(), nullptr);
    ASSERT_NE(table->cellAtIndex(0), nullptr);
    table->getDelegate()->tableCellTouched(table, table->cellAtIndex(0));
    EXPECT_EQ("2 LKTableView LKTableViewCell true",
        eval("local r = {got[1], lbind.type(got[2]), lbind.type(got[3]), got[2] == tv} tv:release() "
             "return unpack(r)"));
    // A table view whose user object a script replaced is refused.
    raises("local t = LKTableView:create(LKSize(10, 10)) t:setUserObject(LKNode:create()) t:setDataSource()",
        "user object");
    raises("LKTableView:create(1)", "error in function 'create'.");
    raises("LKTableView.setDataSource(nil)", "invalid 'self' in function 'setDataSource'");
    raises("LKTableViewCell:new(1)", "error in function 'new'.");
}

// Touch listeners on the scroll and table views, with touches from the GL view as the host hands
// them over, in window points (y downward) on the 64 x 64 view.
class ControlTouchBindingsTest : public LuaSceneTest {
protected:
    enum Step { Begin, Move, End, Cancel };

    static void touch(Step step, float x, float y)
    {
        int id = 1;
        LKEGLView* view = LKEGLView::sharedOpenGLView();
        switch (step) {
        case Begin:
            view->handleTouchesBegin(1, &id, &x, &y);
            break;
        case Move:
            view->handleTouchesMove(1, &id, &x, &y);
            break;
        case End:
            view->handleTouchesEnd(1, &id, &x, &y);
            break;
        case Cancel:
            view->handleTouchesCancel(1, &id, &x, &y);
            break;
        }
    }

    // A drag up from window y 50 by two moves of 20 points: the first starts the scroll, the second
    // scrolls by 20.
    static void dragUp(Step last = End)
    {
        touch(Begin, 32, 50);
        touch(Move, 32, 30);
        touch(Move, 32, 10);
        touch(last, 32, 10);
    }
};

TEST_F(ControlTouchBindingsTest, ScrollViewTouchListenerHearsEachStepAfterTheView)
{
    // The listener notes the offset it finds: the view has moved before the listener hears a step.
    eval("log = {} scene = LKScene:create() view = LKScrollView:create(LKSize(64, 64)) "
         "view:setContentSize(LKSize(64, 300)) view:setDirection(kLKScrollViewDirectionVertical) "
         "view:setContentOffset(LKPoint(0, -200)) "
         "view:addNodeEventListener(NODE_TOUCH_EVENT, function(e) "
         "    log[#log + 1] = e.name .. ' ' .. view:getContentOffset().y return true end) "
         "scene:addChild(view) LKDirector:sharedDirector():runWithScene(scene)");
    render(nullptr, 1);
    dragUp();
    EXPECT_EQ("began -200 moved -200 moved -180 ended -180", eval("return table.concat(log, ' ')"));
    // The fling goes on after the touch (a timer starts counting at its first frame).
    render(nullptr, 2);
    EXPECT_EQ("true", eval("return view:getContentOffset().y > -180"));

    // A listener that answers false to "began" hears no more of that touch; the view still scrolls.
    eval("log = {} view:removeAllNodeEventListeners() view:setContentOffset(LKPoint(0, -200)) "
         "view:addNodeEventListener(NODE_TOUCH_EVENT, function(e) log[#log + 1] = e.name return false end)");
    dragUp(Cancel);
    EXPECT_EQ("began -180", eval("return table.concat(log, ' '), view:getContentOffset().y"));
}

TEST_F(ControlTouchBindingsTest, TableViewTouchListenerHearsEachStepAndCellsStillGetTheirs)
{
    // Four cells 10 high from the bottom of a 64 x 40 table.
    eval("log = {} scene = LKScene:create() tv = LKTableView:create(LKSize(64, 40)) "
         "local function note(name) return function(t, c) log[#log + 1] = name .. ' ' .. c:getIdx() end end "
         "tv:registerScriptHandler(function() return 10, 64 end, LKTableView.kTableCellSizeForIndex) "
         "tv:registerScriptHandler(function() return 4 end, LKTableView.kNumberOfCellsInTableView) "
         "tv:registerScriptHandler(function(t) return t:dequeueCell() or LKTableViewCell:new() end, "
         "    LKTableView.kTableCellSizeAtIndex) "
         "tv:registerScriptHandler(note('highlight'), LKTableView.kTableCellHighLight) "
         "tv:registerScriptHandler(note('unhighlight'), LKTableView.kTableCellUnhighLight) "
         "tv:registerScriptHandler(note('touched'), LKTableView.kTableCellTouched) "
         "tv:addNodeEventListener(NODE_TOUCH_EVENT, function(e) log[#log + 1] = e.name return true end) "
         "scene:addChild(tv) tv:reloadData() LKDirector:sharedDirector():runWithScene(scene)");
    render(nullptr, 1);
    const float windowY[] = { 49, 59 };
    struct Case {
        const char* name;
        Step last;
        const char* log;
    };
    // A tap on cell 1 (window y 49 is GL y 15), a cancelled tap on cell 0.
    const Case taps[] = {
        { "tap", End, "highlight 1 began unhighlight 1 touched 1 ended" },
        { "cancel", Cancel, "highlight 0 began unhighlight 0 cancelled" },
    };
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(taps[i].name);
        eval("log = {}");
        touch(Begin, 32, windowY[i]);
        touch(taps[i].last, 32, windowY[i]);
        EXPECT_EQ(taps[i].log, eval("return table.concat(log, ' ')"));
    }
    // A drag unhighlights without a touch, and the table scrolls.
    eval("log = {} start = tv:getContentOffset().y");
    touch(Begin, 32, 49);
    touch(Move, 32, 29);
    touch(Move, 32, 26);
    EXPECT_EQ("3", eval("return math.floor(tv:getContentOffset().y - start + 0.5)"));
    touch(End, 32, 26);
    EXPECT_EQ("highlight 1 began unhighlight 1 moved moved ended", eval("return table.concat(log, ' ')"));
}

} // namespace
