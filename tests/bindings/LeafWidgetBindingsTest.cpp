// The leaf widgets, labels, text field and rich text from Lua: argument forms, results, the native
// limits that raise clear errors, and the check box, slider and text field listeners.

#include "UIScriptFixture.h"

#include "../ui/LeafWidgetFixture.h"

#include "scene/LKScene.h"
#include "ui/RichText.h"
#include "scene/LKTouch.h"

#include <string>
#include <vector>

using namespace lark;
using namespace lark::testing;

namespace {

// Each test gets one shared touch and one shared event, exposed to scripts as the globals `touch`
// and `ev`. It also gets two images whose sizes the tests read back: bar.png is 200 wide, so a
// LoadingBar reports width 200, and box.png is 30 by 30, so a CheckBox reports width 30.
class LeafWidgetBindingsTest : public UIScriptTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first because `engine` and `L` are only valid after it.
        UIScriptTest::SetUp();
        solidImage("bar.png", 200, 20);
        solidImage("box.png", 30, 30);
        // The fixture creates both objects with new and owns them until TearDown releases them.
        touch = new LKTouch();
        event = new LKEvent();
        // The native objects are pushed under their own class names, so bindings that check for an
        // LKTouch or an LKEvent accept them.
        engine->getLuaStack()->pushLKObject(touch, "LKTouch");
        lua_setglobal(L, "touch");
        engine->getLuaStack()->pushLKObject(event, "LKEvent");
        lua_setglobal(L, "ev");
    }

    void TearDown() override
    {
        // The globals set by tests are cleared while the native touch and event still exist, and
        // before the base tears the engine down.
        run("touch = nil ev = nil c = nil s = nil t = nil");
        touch->release();
        event->release();
        UIScriptTest::TearDown();
    }

    // The touch at GL point (x, y).
    void touchAt(float x, float y) { touch->setTouchInfo(1, x, static_cast<float>(kHeight) - y); }

    ::testing::AssertionResult raises(const std::string& script, const std::string& text)
    {
        // Success needs both a non-empty message and the expected text within it. A chunk that
        // runs cleanly returns "" and so counts as a failure. For example, `raises("x()", "nil")`
        // passes only if calling the undefined x raises a message containing "nil".
        const std::string message = run(script);
        if (!message.empty() && message.find(text) != std::string::npos)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << script << "\n  raised: " << message << "\n  expected: " << text;
    }

    // Each case is evaluated and its results are joined by blanks. Streaming `c` prints the script
    // when a comparison fails.
    void expectCases(const std::vector<ScriptCase>& cases)
    {
        for (const ScriptCase& c : cases)
            EXPECT_EQ(c.expected, eval(c.script)) << c;
    }

    LKTouch* touch = nullptr;
    LKEvent* event = nullptr;
};

// getDescription reports each widget's own class. lbind.type names the Lua class of classes that
// have no description. Constants come back as plain numbers, e.g. CHECKBOX_STATE_EVENT_UNSELECTED
// is 1 and TEXTFIELD_EVENT_DELETE_BACKWARD is 3.
TEST_F(LeafWidgetBindingsTest, ClassesAndConstants)
{
    expectCases({
        { "return Button:create():getDescription(), CheckBox:create():getDescription(), "
          "ImageView:create():getDescription(), Label:create():getDescription(), "
          "LabelAtlas:create():getDescription(), LabelBMFont:create():getDescription()",
            "Button CheckBox ImageView Label LabelAtlas LabelBMFont" },
        { "return LoadingBar:create():getDescription(), Slider:create():getDescription(), "
          "TextField:create():getDescription(), lbind.type(RichText:create()), "
          "lbind.type(RichElementText:create(1, lkc3(1, 2, 3), 255, 'a', 'Arial', 12))",
            "LoadingBar Slider TextField RichText RichElementText" },
        { "return CHECKBOX_STATE_EVENT_UNSELECTED, LoadingBarTypeRight, SLIDER_PERCENTCHANGED, "
          "TEXTFIELD_EVENT_DELETE_BACKWARD, RICH_IMAGE",
            "1 1 0 3 1" },
        // Renderers come back under their own classes.
        { "return lbind.type(ImageView:create():getVirtualRenderer()), "
          "lbind.type(Label:create():getVirtualRenderer()), lbind.type(Button:create():getVirtualRenderer())",
            "LKSprite LKLabelTTF LKSprite" },
    });
}

TEST_F(LeafWidgetBindingsTest, ArgumentsAndResults)
{
    // Numbers are truncated where an integer is taken: 42.9 gives 42 and 10.9 gives 10. A numeric
    // string such as '30' is accepted. A number passed as text comes back as its string, and nil
    // text reads back as empty, which is why "42 42 " ends in a blank and "10 12  p p" has a
    // double blank.
    expectCases({
        { "local b = Button:create() return b:setTitleText(42), b:getTitleText(), b:setTitleText(nil)", "42 42 " },
        { "return Label:create():setText('hi'), Label:create():setFontName('Arial')", "hi Arial" },
        { "return LabelAtlas:create():setProperty('12', 'm.png', 12.7, 32, '0')", "12 m.png 0" },
        { "return LabelAtlas:create():setProperty(nil, 'm.png', 12, 32, '')", " m.png " },
        { "local s = Slider:create() s:setPercent(42.9) local a = s:getPercent() s:setPercent('30') "
          "return a, s:getPercent()",
            "42 30" },
        { "local b = LoadingBar:create() b:loadTexture('bar.png') b:setPercent(42.9) "
          "b:setDirection(LoadingBarTypeRight) return b:getPercent(), b:getDirection(), b:getContentSize().width",
            "42 1 200" },
        { "local t = TextField:create() t:setMaxLength(10.9) return t:getMaxLength(), t:setText(12), "
          "t:setText(nil), t:setPlaceHolder('p'), t:getPlaceHolder()",
            "10 12  p p" },
        { "local t = TextField:create() t:setTouchSize(LKSize(3, 4)) local s = t:getTouchSize() "
          "t:setTouchSize(LKSize(5, 6)) return s.width, t:getTouchSize().width",
            "3 5" },
        { "local c = CheckBox:create() local a = c:getSelectedState() c:setSelectedState(true) "
          "return a, c:getSelectedState()",
            "false true" },
        { "local c = CheckBox:create() c:loadTextures('box.png', 'box.png', 'box.png', 'box.png', 'box.png') "
          "return c:getContentSize().width",
            "30" },
        // A size read from a view follows the widget; one copied out does not.
        { "local i = ImageView:create() local s = i:getContentSize() i:loadTexture('box.png') "
          "local l = Label:create() local a = l:getTextAreaSize() l:ignoreContentAdaptWithSize(false) "
          "l:setSize(LKSize(9, 9)) return s.width, a.width, l:getTextAreaSize().width",
            "30 0 9" },
        { "local b = Button:create() b:setCapInsetsPressedRenderer(LKRect(1, 2, 3, 4)) "
          "return b:getCapInsetPressedRenderer().size.height, b:getTitleColor().r ~= nil",
            "4 true" },
    });
    // Too few arguments (four textures instead of five, four properties instead of five) and an
    // argument of the wrong kind (a number where a touch is expected, a string for update) each
    // raise the generic binding error named after the method.
    EXPECT_TRUE(raises("CheckBox:create():loadTextures('a', 'b', 'c', 'd')", "error in function 'loadTextures'."));
    EXPECT_TRUE(raises("LabelAtlas:create():setProperty('1', 'm.png', 1, 2)", "error in function 'setProperty'."));
    EXPECT_TRUE(raises("Slider:create():onTouchBegan(nil, nil, 1)", "error in function 'onTouchBegan'."));
    EXPECT_TRUE(raises("TextField:create():update('x')", "error in function 'update'."));
    // Calling a class's method through its table with a self of another widget class is also
    // rejected, not applied to the wrong object.
    EXPECT_TRUE(raises("TextField.setText(Label:create(), 'a')", "error in function 'setText'."));
    EXPECT_TRUE(raises("Button.setTitleText(Label:create(), 'a')", "error in function 'setTitleText'."));
}

TEST_F(LeafWidgetBindingsTest, TextFieldFlagsReportOnce)
{
    // Insert is set before attach, yet update reports attach (0) before insert (2). The second
    // update adds nothing, and getInsertText is false afterwards, so each flag is reported once
    // and then cleared.
    expectCases({
        { "log = {} local t = TextField:create() "
          "t:addEventListenerTextField(function(s, e) log[#log + 1] = lbind.type(s) .. ' ' .. e end) "
          "t:setInsertText(true) t:setAttachWithIME(true) t:update(0) t:update(0) "
          "return table.concat(log, ', '), t:getInsertText()",
            "TextField 0, TextField 2 false" },
        { "local t = TextField:create() t:setPasswordStyleText('ab') return t:getPasswordStyleText()", "ab" },
    });
}

// An opacity of 256 or -1 is accepted at creation. A RichElementText from new() can be initialised
// through RichElement.init and must then be released by hand. Removing an element that was never
// pushed raises no error, and removal by index follows it.
TEST_F(LeafWidgetBindingsTest, RichTextElements)
{
    expectCases({
        { "return RichElementText:create(1, lkc3(1, 2, 3), 256, 'a', 'Arial', 12) ~= nil", "true" },
        { "local e = RichElementText:new() local ok = RichElement.init(e, 1, lkc3(1, 2, 3), 255) e:release() "
          "return ok",
            "true" },
        { "local e = RichElementImage:create(0, lkc3(1, 2, 3), -1, 'box.png') return lbind.type(e)",
            "RichElementImage" },
        { "local r = RichText:create() local e = RichElementText:create(0, lkc3(1, 2, 3), 255, 'a', 'Arial', 12) "
          "r:pushBackElement(e) r:insertElement(RichElementCustomNode:create(0, lkc3(1, 1, 1), 255, "
          "LKNode:create()), 0) r:removeElement(RichElementText:create(0, lkc3(1, 2, 3), 255, 'b', 'A', 1)) "
          "r:removeElement(1) r:formatText() return r:getContentSize().width",
            "0" },
    });
    // init called as a method on an element that came from create raises, unlike RichElement.init
    // on a bare new() element above.
    EXPECT_TRUE(raises("local e = RichElementText:create(1, lkc3(1, 2, 3), 255, 'a', 'Arial', 12) e:init(1, lkc3(1, "
                       "2, 3), 255)",
        "error in function 'init'."));
    // A nil colour, two numbers for RichText's anchor point and a string index for removeElement
    // each raise the generic error for that function.
    EXPECT_TRUE(raises("RichElementText:create(1, nil, 255, 'a', 'Arial', 12)", "error in function 'create'."));
    EXPECT_TRUE(raises("RichText:create():setAnchorPoint(1, 2)", "error in function 'setAnchorPoint'."));
    EXPECT_TRUE(raises("RichText:create():removeElement('x')", "error in function 'removeElement'."));
}

// Opacity reaches the element as the low byte of the truncated number.
TEST_F(LeafWidgetBindingsTest, ElementOpacityIsTheLowByte)
{
    // The number is truncated and then only its low byte is kept: 256 gives 0, -1 gives 255, and
    // 255.9 truncates to 255.
    for (const auto& c : std::vector<std::pair<const char*, int>> { { "256", 0 }, { "-1", 255 }, { "255.9", 255 } }) {
        // The element is stored in a global so that global<> can fetch the native pointer and read
        // its opacity in C++.
        eval(std::string("element = RichElementText:create(0, lkc3(1, 2, 3), ") + c.first + ", 'a', 'A', 1)");
        auto* element = global<ui::RichElementText>("element");
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->getOpacity(), c.second) << c.first;
    }
}

// Each case must raise a message containing a specific reason, not just the generic error. The
// reasons are: a nil touch, event, name or element; an index outside the element list (0 for
// removal, 1 for insertion into an empty RichText); or a widget made with new() and never
// initialised.
TEST_F(LeafWidgetBindingsTest, NativeLimitsRaiseClearErrors)
{
    const struct {
        const char* script;
        const char* error;
    } cases[] = {
        { "CheckBox:create():onTouchEnded(nil, ev)", "invalid 'touch' in function 'onTouchEnded'" },
        { "CheckBox:create():onTouchEnded(touch, nil)", "invalid 'event' in function 'onTouchEnded'" },
        { "Slider:create():onTouchMoved(nil, ev)", "invalid 'touch' in function 'onTouchMoved'" },
        { "Slider:create():onTouchCancelled(touch, nil)", "invalid 'event' in function 'onTouchCancelled'" },
        { "TextField:create():onTouchBegan(nil, nil)", "invalid 'touch' in function 'onTouchBegan'" },
        { "Button:create():setTitleFontName(nil)", "invalid 'fontName' in function 'setTitleFontName'" },
        { "TextField:create():setPasswordStyleText(nil)",
            "invalid 'styleText' in function 'setPasswordStyleText'" },
        { "RichElementCustomNode:create(0, lkc3(1, 1, 1), 255, nil)", "invalid 'customNode' in function 'create'" },
        { "RichText:create():pushBackElement(nil)", "invalid 'element' in function 'pushBackElement'" },
        { "RichText:create():insertElement(RichElement:new_local(), 1)", "index out of range in function 'insertElement'" },
        { "RichText:create():removeElement(0)", "index out of range in function 'removeElement'" },
        { "local w = Button:new() local ok, e = pcall(w.loadTextureNormal, w, 'a') w:release() error(e, 0)",
            "widget not initialised in function 'loadTextureNormal'" },
        { "local w = TextField:new() local ok, e = pcall(w.setText, w, 'a') w:release() error(e, 0)",
            "widget not initialised in function 'setText'" },
        { "local w = Slider:new() local ok, e = pcall(w.getContentSize, w) w:release() error(e, 0)",
            "widget not initialised in function 'getContentSize'" },
        { "local w = RichText:new() local ok, e = pcall(w.formatText, w) w:release() error(e, 0)",
            "widget not initialised in function 'formatText'" },
    };
    // For the new() cases, pcall catches the error so the widget can be released before error(e,
    // 0) re-raises the same message without adding a position.
    for (const auto& c : cases)
        EXPECT_TRUE(raises(c.script, c.error));
    // A bitmap-font label that is gone reads as a nil self.
    eval("bm = LabelBMFont:create()");
    // Draining the pool destroys the label, which only the pool held. The Lua global `bm` is still
    // set, but its self now reads as nil.
    drainPool();
    EXPECT_TRUE(raises("bm:setText('a')", "invalid 'self' in function 'setText'"));
}

TEST_F(LeafWidgetBindingsTest, ListenersGetTheWidgetAndTheEvent)
{
    // taken() returns the log joined by commas and empties it, so each case below sees only its
    // own events. The 30x30 check box and the slider are both placed at (32, 32) so that one touch
    // reaches both.
    eval("log = {} function logged(s, e) log[#log + 1] = lbind.type(s) .. ' ' .. e end "
         "function taken() local t = table.concat(log, ', ') log = {} return t end "
         "c = CheckBox:create() c:loadTextures('box.png', 'box.png', 'box.png', 'box.png', 'box.png') "
         "c:setPosition(lkp(32, 32)) c:addEventListenerCheckBox(logged) "
         "s = Slider:create() s:loadBarTexture('bar.png') s:setPosition(lkp(32, 32)) s:addEventListenerSlider(logged) "
         "t = TextField:create() t:addEventListenerTextField(logged)");
    // touchAt flips y against kHeight, because the touch takes the point in the other orientation
    // from GL.
    touchAt(32, 32);
    // Two taps on the check box report 0 and then 1 (UNSELECTED), so the first tap selects it.
    // Began and moved on the slider each report 0 (SLIDER_PERCENTCHANGED), and a touch at the
    // slider's own position gives 50 percent. All four text-field flags set before one update are
    // reported in the order 0, 1, 2, 3.
    expectCases({
        { "c:onTouchBegan(touch, ev) c:onTouchEnded(touch, ev) c:onTouchBegan(touch, ev) c:onTouchEnded(touch, ev) "
          "return taken()",
            "CheckBox 0, CheckBox 1" },
        { "s:onTouchBegan(touch, ev) s:onTouchMoved(touch, ev) return taken(), s:getPercent()",
            "Slider 0, Slider 0 50" },
        { "t:setAttachWithIME(true) t:setDetachWithIME(true) t:setInsertText(true) t:setDeleteBackward(true) "
          "t:update(0) return taken()",
            "TextField 0, TextField 1, TextField 2, TextField 3" },
    });
    // A nil listener, a nil self and a self of another class each raise an error instead of
    // registering anything.
    EXPECT_TRUE(raises("c:addEventListenerCheckBox(nil)", "error in function 'addEventListenerCheckBox'."));
    EXPECT_TRUE(raises("Slider.addEventListenerSlider(nil, print)", "invalid 'self' in function 'addEventListenerSlider'"));
    EXPECT_TRUE(raises("TextField.addEventListenerTextField(Button:create(), print)",
        "error in function 'addEventListenerTextField'."));
}

} // namespace
