/*
 * Tests label, text-field and menu bindings against a glyph sheet and a bitmap font that SetUp
 * writes into a temporary folder. Scripts find the files through Lua globals that hold absolute
 * paths. TearDown clears LKLabelBMFont's cached data before the base fixture's own teardown.
 * Beyond creation and accessors, the tests check how delete treats objects that are still
 * referenced, and that menu clicks reach Lua listeners once per activation.
 */
#include "UIScriptFixture.h"

#include "../platform/ImageFixtures.h"
#include "TemporaryFolder.h"

#include "nodes/LKLabelBMFont.h"
#include "nodes/LKMenuItem.h"

#include <string>
#include <vector>

using namespace lark;
using namespace lark::testing;

namespace {

// A white 8 x 8 glyph sheet of "0123" and a font of "AB" on one page, written to a temporary
// folder; the scripts see their absolute paths as the globals MAP, PAGE and FNT.
class LabelMenuBindingsTest : public UIScriptTest {
protected:
    void SetUp() override
    {
        UIScriptTest::SetUp();
        // If the base fixture failed fatally, there is no usable Lua state to hold the globals, so
        // setup stops here.
        if (HasFatalFailure())
            return;
        // 32 x 8 pixels at 4 bytes each, all 255, which is opaque white. The sheet is four 8 x 8
        // cells wide.
        std::vector<unsigned char> white(32 * 8 * 4, 255);
        folder.write("map.png", fixtures::makeRgbaPng(32, 8, white));
        folder.write("page.png", fixtures::makeRgbaPng(32, 8, white));
        // The font defines a space (32), A (65) at x 0 and B (66) at x 8. Each advances 8, so 'AB'
        // measures 16 wide.
        folder.write("font.fnt",
            "info face=\"T\" size=8 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
            "padding=0,0,0,0 spacing=1,1\n"
            "common lineHeight=8 base=7 scaleW=32 scaleH=8 pages=1 packed=0\n"
            "page id=0 file=\"page.png\"\nchars count=3\n"
            "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15\n"
            "char id=65 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15\n"
            "char id=66 x=8 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15\n");
        setGlobal("MAP", folder / "map.png");
        setGlobal("FNT", folder / "font.fnt");
    }

    void TearDown() override
    {
        // Cached font data is purged first, before the base fixture shuts down.
        LKLabelBMFont::purgeCachedData();
        UIScriptTest::TearDown();
    }

    // lua_pushstring copies the text into Lua, and lua_setglobal pops it into the named global.
    void setGlobal(const char* name, const std::string& value)
    {
        lua_pushstring(L, value.c_str());
        lua_setglobal(L, name);
    }

    TemporaryFolder folder;
};

// The atlas arguments are an 8 x 8 cell and start character 48, the code of '0', the sheet's first
// glyph.
TEST_F(LabelMenuBindingsTest, CharacterMapLabels)
{
    const ScriptCase cases[] = {
        { "local l = LKLabelAtlas:create('0123', MAP, 8, 8, 48) return lbind.type(l), l:getString()",
            "LKLabelAtlas 0123" },
        { "local l = LKLabelAtlas:create('01', MAP, 8, 8, 48) l:setString('3210') return l:getString()",
            "3210" },
        // A property list that does not exist: the native's null.
        { "return LKLabelAtlas:create('01', MAP .. '.plist')", "nil" },
        // The Lua base is LKNode, not LKAtlasNode.
        { "return lbind.type(LKLabelAtlas:create('0', MAP, 8, 8, 48).getTexture)", "nil" },
    };
    for (const ScriptCase& c : cases)
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    EXPECT_EQ(argumentError("create", 3, "table", "string"), run("LKLabelAtlas:create('0', {})"));
    EXPECT_EQ(argumentError("create", 1, "string", "LKLabelAtlas"), run("LKLabelAtlas.create('0', MAP)"));
}

// setString with false as its second argument leaves getString reporting the earlier 'A'.
// setOpacity(300) reads back as 300 mod 256 = 44. setColor copies the colour, so a takes b's green
// value of 8.
TEST_F(LabelMenuBindingsTest, BitmapFontLabels)
{
    const ScriptCase cases[] = {
        { "local l = LKLabelBMFont:create() return lbind.type(l), l:getString()", "LKLabelBMFont " },
        { "return LKLabelBMFont:create('AB', FNT):getString()", "AB" },
        { "local l = LKLabelBMFont:new() local ok = l:initWithString('A', FNT) local s = l:getString() "
          "l:delete() return ok, s",
            "true A" },
        { "local l = LKLabelBMFont() local ok = l:initWithString('AB', FNT, 100, kLKTextAlignmentRight, "
          "lkp(2, 3)) l:release() return ok",
            "true" },
        { "local l = LKLabelBMFont:create('A', FNT) l:setString('BA', false) local a = l:getString() "
          "l:setString('AAB') l:setCString('B') return a, l:getString(), l:getFntFile() == FNT",
            "A B true" },
        { "local l = LKLabelBMFont:create('A', FNT) l:setColor(lkc3(1, 2, 3)) local c = l:getColor() "
          "return lbind.type(c), c.r, c.g, c.b",
            "lkColor3B 1 2 3" },
        { "local a = LKLabelBMFont:create('A', FNT) local b = LKLabelBMFont:create('B', FNT) "
          "b:setColor(lkc3(9, 8, 7)) a:setColor(b:getColor()) return a:getColor().g",
            "8" },
        { "local l = LKLabelBMFont:create('A', FNT) l:setOpacity(300) l:setCascadeOpacityEnabled(true) "
          "return l:getOpacity(), l:isCascadeOpacityEnabled()",
            "44 true" },
        { "return LKLabelBMFont:create('A', FNT .. 'x')", "nil" },
    };
    for (const ScriptCase& c : cases)
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    // Automatic width fits the glyphs; a given width and alignment are the label's.
    EXPECT_EQ("",
        run("auto = LKLabelBMFont:create('AB', FNT) wide = LKLabelBMFont:create('AB', FNT, 200, "
            "kLKTextAlignmentCenter) offset = LKLabelBMFont:create('A', FNT, 50, kLKTextAlignmentRight, "
            "lkp(1, 2))"));
    // Automatic width is the glyph advances: 8 + 8 = 16.
    EXPECT_FLOAT_EQ(16, global<LKLabelBMFont>("auto")->getContentSize().width);
    EXPECT_EQ(kLKTextAlignmentLeft, global<LKLabelBMFont>("auto")->getAlignment());
    EXPECT_FLOAT_EQ(kLKLabelAutomaticWidth, global<LKLabelBMFont>("auto")->getWidth());
    EXPECT_FLOAT_EQ(200, global<LKLabelBMFont>("wide")->getWidth());
    EXPECT_EQ(kLKTextAlignmentCenter, global<LKLabelBMFont>("wide")->getAlignment());
    EXPECT_EQ(kLKTextAlignmentRight, global<LKLabelBMFont>("offset")->getAlignment());
    EXPECT_EQ(argumentError("setColor", 2, "lkColor4B", "lkColor3B"),
        run("LKLabelBMFont:create('A', FNT):setColor(lkc4(1, 2, 3, 4))"));
    EXPECT_EQ(argumentError("create", 3, "table", "string"), run("LKLabelBMFont:create(1, {})"));
    // After the first delete, the same object no longer counts as a valid self.
    EXPECT_EQ(
        "t:1: invalid 'self' in function 'delete'", run("local l = LKLabelBMFont:new() l:delete() l:delete()"));
    // A label that the autorelease pool or a holder still references is not destroyed under them.
    EXPECT_EQ("t:1: object still held in function 'delete'", run("LKLabelBMFont:create('A', FNT):delete()"));
    // Here the holder is the LKMenuItemLabel. The later release balances the reference that new
    // gave.
    EXPECT_EQ("t:1: object still held in function 'delete'",
        run("held = LKLabelTTF:new() LKMenuItemLabel:create(held) held:delete()"));
    EXPECT_EQ("", run("held:release()"));
    // No form of initWithString takes a number in its last position, so the whole call is refused.
    EXPECT_EQ(argumentError("initWithString", 6, "number", "[no object]"),
        run("spare = LKLabelBMFont() spare:initWithString('A', FNT, 1, 1, 5)"));
    EXPECT_EQ("", run("spare:delete()"));
}

// The reported font name is 'STHeiti-Medium' whatever name is requested, while sizes and other
// settings keep their given values. Alignment Right and vertical Bottom both read back as 2.
TEST_F(LabelMenuBindingsTest, SystemFontLabelsAndTextFields)
{
    const ScriptCase cases[] = {
        { "local l = LKLabelTTF:create('Hi', 'Arial', 20) return l:getString(), l:getFontName(), "
          "l:getFontSize()",
            "Hi STHeiti-Medium 20" },
        { "local l = LKLabelTTF:create('Hi', 'Arial', 14, LKSizeMake(80, 20), kLKTextAlignmentRight, "
          "kLKVerticalTextAlignmentBottom) local d = l:getDimensions() "
          "return l:getHorizontalAlignment(), l:getVerticalAlignment(), d.width, d.height",
            "2 2 80 20" },
        { "local l = LKLabelTTF:new() local ok = l:initWithString('x', 'y', 9, LKSizeMake(5, 6), "
          "kLKTextAlignmentCenter) l:delete() return ok",
            "true" },
        // Each definition is a new record; changing it changes the label only when set.
        { "local l = LKLabelTTF:create('A', 'f', 10) local a = l:getTextDefinition() "
          "local b = l:getTextDefinition() a.m_fontSize = 30 local before = l:getFontSize() "
          "l:setTextDefinition(a) l:setTextDefinition(nil) return a ~= b, before, l:getFontSize()",
            "true 10 30" },
        { "local l = LKLabelTTF:create('A', 'f', 10) l:setFontName('Other') l:setFontSize(11) "
          "l:enableShadow(LKSizeMake(1, -1), 0.5, 2, nil) l:disableShadow() "
          "l:enableStroke(lkc3(1, 2, 3), 1) l:disableStroke(false) l:setFontFillColor(lkc3(4, 5, 6)) "
          "return l:getFontName(), l:getFontSize()",
            "STHeiti-Medium 11" },
        { "local d = lkFontDefinition() d.m_fontName = 'Mono' d.m_fontSize = 16 local l = LKLabelTTF() "
          "local ok = l:initWithStringAndTextDefinition('Q', d) local n = l:getFontName() l:delete() return "
          "ok, n",
            "true Mono" },
        { "local f = LKTextFieldTTF:textFieldWithPlaceHolder('type', 'Arial', 12) "
          "return lbind.type(f), f:getPlaceHolder(), f:getString(), f:getCharCount()",
            "LKTextFieldTTF type  0" },
        { "local f = LKTextFieldTTF:textFieldWithPlaceHolder('p', LKSizeMake(50, 10), kLKTextAlignmentLeft, "
          "'Arial', 12) f:setString('abc') f:setSecureTextEntry(true) f:setPlaceHolder('q') "
          "f:setColorSpaceHolder(lkc3(7, 7, 7)) "
          "return f:getString(), f:getCharCount(), f:isSecureTextEntry(), f:getPlaceHolder(), "
          "f:getColorSpaceHolder().r",
            "abc 3 true q 7" },
    };
    for (const ScriptCase& c : cases)
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    // The last case calls new on an instance, so position 1 holds an LKLabelTTF object instead of
    // the class. That spare is then deleted.
    const ScriptCase errors[] = {
        { "LKLabelTTF:create('a', 'b')", argumentError("create", 4, "[no object]", "number") },
        { "LKLabelTTF:create('a', 'b', 1):enableShadow(nil, 1, 1)",
            argumentError("enableShadow", 2, "nil", "value") },
        { "LKLabelTTF:create('a', 'b', 1):initWithStringAndTextDefinition('a', nil)",
            argumentError("initWithStringAndTextDefinition", 3, "nil", "value") },
        { "LKTextFieldTTF:textFieldWithPlaceHolder('a')",
            argumentError("textFieldWithPlaceHolder", 3, "[no object]", "LKSize") },
        { "spare = LKLabelTTF:new() spare:new()", argumentError("new", 1, "LKLabelTTF", "LKLabelTTF") },
    };
    for (const ScriptCase& c : errors)
        EXPECT_EQ(c.expected, run(c.script)) << c;
    EXPECT_EQ("", run("spare:delete()"));
}

// alignItemsVertically places the first item above the second. Font size is a class-wide setting,
// so it is restored after the item is created at 24. A toggle with no sub-items reports
// 4294967295, the all-ones 32-bit unsigned value, as its selected index.
TEST_F(LabelMenuBindingsTest, MenusAndItems)
{
    const ScriptCase cases[] = {
        { "local a = LKMenuItemFont:create('One') local b = LKMenuItemFont:create('Two') "
          "local items = LKArray:create() items:addObject(a) items:addObject(b) "
          "local m = LKMenu:createWithArray(items) m:alignItemsVertically() "
          "return lbind.type(m), m:isEnabled(), a:rect().origin.y > b:rect().origin.y",
            "LKMenu true true" },
        { "local m = LKMenu:createWithItem(LKMenuItem:create()) m:setEnabled(false) "
          "m:setSwallowsTouches(false) "
          "return m:isEnabled(), m:getSwallowsTouches()",
            "false false" },
        { "local l = LKLabelBMFont:create('A', FNT) local i = LKMenuItemLabel:create(l) "
          "i:setDisabledColor(lkc3(1, 1, 1)) return lbind.type(i:getLabel()), i:getDisabledColor().r",
            "LKLabelBMFont 1" },
        { "local i = LKMenuItemLabel:create(LKLabelTTF:create('a', 'b', 10)) i:setString('longer') "
          "return i:getLabel():getString()",
            "longer" },
        { "local s = LKMenuItemFont:fontSize() LKMenuItemFont:setFontSize(24) local i = "
          "LKMenuItemFont:create('x') "
          "LKMenuItemFont:setFontSize(s) i:setFontNameObj('Serif') return i:fontSizeObj(), i:fontNameObj()",
            "24 Serif" },
        { "local i = LKMenuItemSprite:create(LKLabelTTF:create('n', 'f', 8), LKLabelTTF:create('s', 'f', 8)) "
          "local a = i:getIsScale() i:setIsScale(false) return i:getDisabledImage(), a, i:getIsScale()",
            "nil true false" },
        { "local t = LKMenuItemToggle:create() local i = LKMenuItem:create() local before = "
          "t:getSelectedIndex() "
          "t:addSubItem(i) t:setSelectedIndex(0) return before, t:selectedItem() == i, "
          "t:getSubItems():count()",
            "4294967295 true 1" },
        { "local i = LKMenuItemAtlasFont:create('01', MAP, 8, 8, 48) return lbind.type(i:getLabel())",
            "LKLabelAtlas" },
        { "return LKMenuItemImage:create(MAP, MAP):getNormalImage() ~= nil", "true" },
    };
    for (const ScriptCase& c : cases)
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    const ScriptCase errors[] = {
        { "LKMenuItemSprite.getIsScale(nil)", "t:1: invalid 'self' in function 'getIsScale'" },
        { "LKMenuItemSprite:create(LKMenuItem:create(), LKMenuItem:create()):setIsScale(1)",
            argumentError("setIsScale", 2, "number", "boolean") },
        { "LKMenuItemLabel:create(5)", argumentError("create", 2, "number", "LKNode") },
        { "LKMenu:createWithItem(lkc3(1, 1, 1))",
            argumentError("createWithItem", 2, "lkColor3B", "LKMenuItem") },
    };
    for (const ScriptCase& c : errors)
        EXPECT_EQ(c.expected, run(c.script)) << c;
}

// A click reaches the item's Lua listener with the tag and the item, once per unlocked activation.
TEST_F(LabelMenuBindingsTest, ClicksReachLuaListeners)
{
    // The listener records each click's tag and sender in the global clicks.
    EXPECT_EQ("",
        run("clicks = {} item = LKMenuItemFont:create('Go') "
            "item:addNodeEventListener(MENU_ITEM_CLICKED_EVENT, function(tag, sender) "
            "clicks[#clicks + 1] = { tag, sender } end)"));
    // Two activations in a row give one click, because the second falls within the activation
    // lock.
    EXPECT_EQ("1 true", eval("item:activate() item:activate() return #clicks, clicks[1][2] == item"));
    // The first recorded tag is -1.
    EXPECT_EQ("-1", eval("return clicks[1][1]"));
    // Disabling the item adds no click.
    EXPECT_EQ("1", eval("item:setEnabled(false) return #clicks"));
    // The toggle moves its selection from 0 to 1 before its listener runs, so the first recorded
    // index is 1.
    EXPECT_EQ("",
        run("toggled = {} t = LKMenuItemToggle:create(LKMenuItemFont:create('a')) "
            "t:addSubItem(LKMenuItemFont:create('b')) "
            "t:addNodeEventListener(MENU_ITEM_CLICKED_EVENT, function() "
            "toggled[#toggled + 1] = t:getSelectedIndex() end) t:activate()"));
    EXPECT_EQ("1 1", eval("return #toggled, toggled[1]"));
    // The activation lock is a scheduled callback that holds the item until cleanup.
    for (const char* name : { "item", "t" }) {
        // The assertion stops the test before cleanup could be called through a null pointer.
        ASSERT_NE(nullptr, global<LKNode>(name));
        global<LKNode>(name)->cleanup();
    }
}

} // namespace
