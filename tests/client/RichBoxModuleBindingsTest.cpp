// The rich text and parameter list classes from Lua, on the host's engine over a headless view.

#include "../bindings/LuaSceneFixture.h"
#include "LoopbackPeer.h"
#include "ScriptCases.h"

#include "base/LKAutoreleasePool.h"
#include "client/ClientLuaModules.h"
#include "client/SocketClient.h"
#include "client/XmlParser.h"

#include <gtest/gtest.h>

#include <string>

using lark::SocketClient;
using lark::testing::LoopbackPeer;
using lark::testing::ScriptCase;

namespace {

// Each ScriptCase runs a script and compares its output with the expected text. As the cases show,
// return values are joined by spaces, nil prints as nothing, and a failure gives its error
// message.
class RichBoxModuleBindingsTest : public lark::testing::WithScriptCases<lark::testing::LuaSceneTest> {
protected:
    void SetUp() override
    {
        lark::testing::LuaSceneTest::SetUp();
        // As the host opens them, results dropped.
        for (lua_CFunction opener : { luaopen_velatro_lib, luaopen_xml_core, luaopen_RichBox }) {
            // The three modules are opened into the test's Lua state. Setting the stack to 0 drops
            // whatever each opener pushed, so every case starts on an empty stack.
            opener(L);
            lua_settop(L, 0);
        }
    }

    // Clearing the current autorelease pool releases objects held only by the pool, so the checks
    // that follow show what other references keep alive.
    void drainPool() { lark::LKPoolManager::sharedPoolManager()->getCurAutoreleasePool()->clear(); }
};

TEST_F(RichBoxModuleBindingsTest, ConstantsAndRecords)
{
    const ScriptCase cases[] = {
        { "return rbfHorizontalAlignment_right, mxParamType_string, mxParamType_int8, rbElementType_return, "
          "rbfVerticalAlignment_center",
            "2 246 241 3 1" },
        { "local t = sRbText() return t.argb, t.text, t.fontSize, t.hAlignment, t.type", "0  0 0 0" },
        { "local t = sRbText() t.argb = 3000000000 return t.argb", "3000000000" },
        { "local t = sRbText:new_local() t.argb = -1 local a = t.argb t.argb = 5e9 return a, t.argb", "0 4294967295" },
        { "local t = sRbText() t.hAlignment = -1 t.fontSize = 12.5 t.text = 7 return t.hAlignment, t.fontSize, t.text",
            "4294967295 12.5 7" },
        { "local c = sRbfContent() return c.lockWidth, c.IsLockHeight, c.fontName", "0 false " },
        { "local c = sRbfContent() c.IsLockHeight = true c.fontName = nil return c.IsLockHeight, '[' .. c.fontName .. ']'",
            "true []" },
        { "local c = sRbfContent() c.IsLockHeight = 1", "invalid type in variable assignment." },
        { "local t = sRbText() t.text = {}", "invalid type in variable assignment." },
        { "local t = sRbText() t.argb = 'x'", "invalid type in variable assignment." },
        // A record's size is its own: changes through it change the record; writing copies.
        { "local e = sRbElement() e.size = LKSizeMake(3, 4) local s = e.size s.width = 9 return e.size.width, "
          "e.size.height",
            "9 4" },
        { "local s = sRbText().size collectgarbage() collectgarbage() s.height = 2 return s.height", "2" },
        { "local e = sRbElement() e.size = nil", "invalid type in variable assignment." },
        { "local e = sRbElement() e.size = 5", "invalid type in variable assignment." },
        { "local p = paramUint() return p.data, p.len", "nil 0" },
        { "local p = paramUint() p.data = 'ab\\0c' p.type = 246 return p.data, p.len, p.type", "ab 0 246" },
        { "local p = paramUint() p.data = nil return p.data", "nil" },
    };
    expectCases(cases);
}

TEST_F(RichBoxModuleBindingsTest, ParsersAndTheirViews)
{
    const ScriptCase cases[] = {
        { "local p = RbfParser() return p:parseRbf('$LockWidth$=300^$Text$=x'), p:getRbfContent().lockWidth, "
          "p:getRbfContent().text",
            "$LockWidth$=300^$Text$=x 300 x" },
        { "local p = RbfParser() return p:parseRbf(12), p:parseRbf(nil)", "12 " },
        { "return RbfParser():parseRbf({})", "error in function 'parseRbf'." },
        { "local p = RbfParser() return p:getRbfContent().lockWidth, p:getRbfContent().fontName, "
          "p:getRbfContent().IsLockHeight",
            "200 STHeiti-Medium true" },
        { "local p = RbfParser() return lbind.type(p:getRowElement())", "vecRbRowElement" },
        // Views outlive the value they came from: they keep it.
        { "local c = RbfParser():getRbfContent() collectgarbage() collectgarbage() c.lockWidth = 5 return c.lockWidth",
            "5" },
        { "local p = RbfParser() local c = p:getRbfContent() p:parseRbf('$Text$=a/nb') c.lockWidth = 1 p:reParse() "
          "return c.lockWidth, c.text",
            "1 a/nb" },
        { "return RbfParser.getRbfContent(nil)", "invalid 'self' in function 'getRbfContent'" },
        { "return RbfParser():getRowElement(1)", "error in function 'getRowElement'." },
    };
    expectCases(cases);
}

TEST_F(RichBoxModuleBindingsTest, ParameterListsAndCellParsers)
{
    const ScriptCase cases[] = {
        { "local p = ParamListParser:new() local s = p:convertParamToRbfString(0) p:delete() return s", "" },
        { "local p = ParamListParser() return p:calculateNewRbfStrByOldRbfStr('@(0)@!')", "@(0)@!" },
        { "local b = SocketRequest:create():getRequestData()\n"
          "b:WriteUINT16(2) b:WriteUINT8(246) b:Write('Tom', 3) b:WriteUINT8(243) b:WriteUINT32(3)\n"
          "local p = ParamListParser:new() local r = p:parseParamList(b)\n"
          "local text = p:calculateNewRbfStrByOldRbfStr('@(0)@ got @(1)@') p:delete()\n"
          "return r, text",
            "nil Tom got 3" },
        { "local p = ParamListParser() return p:parseParamList(nil), p:convertParamToRbfString(-1)", "nil " },
        { "local b = SocketRequest:create():getRequestData() b:WriteUINT16(513)\n"
          "return ParamString():getSize(b), ParamInt64():getSize(b), ParamCommonObject:getInstance():getParamSize(246, b)",
            "513 8 0" },
        { "return ParamCommonObject:getInstance() == ParamCommonObject:getInstance()", "true" },
        { "ParamCommonObject:getInstance():delete()", "the shared instance cannot be deleted in function 'delete'" },
        { "local o = ParamCommonObject:new() o:delete() return lbind.isnull and 1 or 1", "1" },
        // Raw addresses: at most the userdata's own block is read.
        { "local u = ParamInt8() return ParamInt8():convertToRbfString(u, 64)", "" },
        { "local u = ParamInt8() return #ParamInt16():convertToRbfString(u, 2) > 0", "true" },
        { "return ParamBool():convertToRbfString(nil, 1)", "" },
        { "local u = ParamInt8() return ParamCommonObject:getInstance():convertParamToRbfString(244, u, 9)", "" },
        { "return ParamInt8():convertToRbfString(1, 1)", "error in function 'convertToRbfString'." },
        { "return ParamCommonObject:getInstance():convertParamToRbfString(244)",
            "error in function 'convertParamToRbfString'." },
    };
    expectCases(cases);
}

TEST_F(RichBoxModuleBindingsTest, BoxesFromLua)
{
    const ScriptCase cases[] = {
        { "local b = RichBox:create() return b:calculateRealHeight(), b:initWithString('$Text$=hi')", "0 $Text$=hi" },
        { "local b = RichBox:create() b:initWithString('$Text$=hi') local c = b:getRbContent() c.lockWidth = 300 "
          "b:reparse() return b:getContentSize().width",
            "300" },
        { "local b = RichBox:create() b:initWithString('$IsLockHeight$=false^$Text$=hi') "
          "return b:calculateRealHeight() == b:getContentSize().height, b:isTouchEnabled()",
            "true false" },
        // new and new_local run init: the box is usable right away.
        { "local b = RichBox:new() b:initWithString('$Text$=x') local h = b:calculateRealHeight() b:delete() "
          "return h > 0",
            "true" },
        // The reference new hands over is the script's to give back with release.
        { "local b = RichBox:new() b:release() return lbind.isnull(b)", "true" },
        { "local b = RichBox() b:initWithString('$Text$=x') return b:calculateRealHeight() > 0, lbind.type(b)",
            "true RichBox" },
        { "local b = RichBox:new_local() local s = LKScene:create() s:addChild(b) b:delete()",
            "object still held in function 'delete'" },
        // A box its record holds is not deleted; once the record is collected it is.
        { "local b = RichBox:new() local c = b:getRbContent() local ok, e = pcall(b.delete, b) c = nil "
          "collectgarbage() collectgarbage() collectgarbage() b:delete() return ok, e",
            "false object still held in function 'delete'" },
        { "return RichBox.getRbContent(nil)", "invalid 'self' in function 'getRbContent'" },
        { "return RichBox:create():initWithString({})", "error in function 'initWithString'." },
    };
    expectCases(cases);

    // A box's record keeps the box; a collected box made by new_local is released, not freed while a
    // scene holds it.
    ASSERT_EQ(run("content = RichBox:create():getRbContent()"), "");
    // Draining the pool takes away the pool's hold. The global record's hold keeps the box alive
    // through the collections that follow.
    drainPool();
    EXPECT_EQ(eval("collectgarbage() collectgarbage() content.lockHeight = 20 return content.lockHeight"), "20");
    // The local box is collected while the scene is its parent. The scene survives the drain only
    // through its own retain.
    ASSERT_EQ(run("content = nil scene = LKScene:create() scene:retain() do local b = RichBox() b:initWithString('$Text$=x') "
                  "scene:addChild(b) end collectgarbage() collectgarbage() collectgarbage()"),
        "");
    drainPool();
    EXPECT_EQ(eval("local kids = scene:getChildren() return kids:count(), lbind.type(kids:objectAtIndex(0))"),
        "1 RichBox");
    EXPECT_EQ(eval("return scene:getChildren():objectAtIndex(0):calculateRealHeight() > 0"), "true");
    // release balances the earlier retain, so the scene and its child can go.
    run("scene:release() scene = nil collectgarbage() collectgarbage()");
}

// The road of a server message: a frame carrying a parameter list fills a template, and the result
// is shown in a box on the running scene.
TEST_F(RichBoxModuleBindingsTest, ReceivedParametersFillATemplateShownInABox)
{
    // A short address wait and no connect pause let the client connect fast to the loopback peer.
    // Both are set back to 1 at the end.
    SocketClient::setAddressWait(0.001f);
    SocketClient::setConnectPause(0);
    // The peer is made first so its port is known before the script is run.
    LoopbackPeer peer;
    lua_pushinteger(L, peer.port());
    lua_setglobal(L, "port");
    // The dispatch skips two bytes and then one more before reading a 16-bit protocol number. With
    // the reply below, that number is 0x07D2 = 2002, since the two skipped bytes are the frame's
    // length.
    ASSERT_EQ(run("scene = LKScene:create() LKDirector:sharedDirector():runWithScene(scene)\n"
                  "local client = SocketClient:getInstance()\n"
                  "client:setServerIP('127.0.0.1') client:setServerPort(port)\n"
                  "client:registerMessageDispatch(function(buffer)\n"
                  "  buffer:SkipUINT16() buffer:SkipUINT8()\n"
                  "  proto = buffer:ReadUINT16()\n"
                  "  local params = ParamListParser()\n"
                  "  params:parseParamList(buffer)\n"
                  "  local text = params:calculateNewRbfStrByOldRbfStr(\n"
                  "    '$LockWidth$=64^$IsLockHeight$=false^$Text$=<prop ffff0000-14>@(0)@ <prop ff00ff00-14>@(1)@')\n"
                  "  box = RichBox:create()\n"
                  "  shown = box:initWithString(text)\n"
                  "  scene:addChild(box)\n"
                  "end)\n"
                  "local request = SocketRequest:create()\n"
                  "local out = request:getRequestData()\n"
                  "out:WriteBegin() out:WriteUINT16(1001) out:Write('hello', 5) out:WriteEnd()\n"
                  "client:Send(request)"),
        "");
    // The frame sent is 2 bytes of length, then 1001 = 0x03E9, then Write's 16-bit length 5 and
    // "hello": 2 + 2 + 2 + 5 = 11 = 0x0B. So the length counts its own two bytes.
    ASSERT_TRUE(peer.waitForBytes(11));
    EXPECT_EQ(peer.received(), std::vector<unsigned char>({ 0x00, 0x0B, 0x03, 0xE9, 0x00, 0x05, 'h', 'e', 'l', 'l', 'o' }));
    // Payload: one byte, protocol 2002, then the list "Tom" and 3.
    std::string payload("\x01\x07\xD2\x00\x02\xF6\x00\x03Tom\xF3\x00\x00\x00\x03", 16);
    // The frame length is 16 + 2 = 18, counting the two length bytes, as in the frame the client
    // sent.
    peer.send(std::string { 0x00, static_cast<char>(payload.size() + 2) } + payload);
    ASSERT_TRUE(SocketClient::getInstance()->waitForDelivery(10000));
    // "@(0)@" became "Tom" and "@(1)@" became "3", each inside its own coloured prop tag.
    EXPECT_EQ(eval("drawFrame(3) return proto, shown"),
        "2002 $LockWidth$=64^$IsLockHeight$=false^$Text$=<prop ffff0000-14>Tom <prop ff00ff00-14>3");
    EXPECT_EQ(eval("return box:getParent() == scene, box:calculateRealHeight() > 0, trackback[1]"), "true true nil");
    lark::testing::Framebuffer frame = render(nullptr);
    int red = 0;
    int green = 0;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const lark::testing::RGBA p = frame.at(x, y);
            // The thresholds pick out the pixels of the red name (ffff0000) and the green number
            // (ff00ff00).
            red += p.r > 150 && p.g < 80 && p.b < 80;
            green += p.g > 150 && p.r < 80 && p.b < 80;
        }
    }
    EXPECT_GT(red, 0) << "the name in red";
    EXPECT_GT(green, 0) << "the number in green";
    // Teardown runs in order. The Lua globals are dropped, the dispatch is unregistered, and the
    // shared client is cleared and destroyed. The wait and pause are then set back to 1.
    run("box = nil scene = nil");
    SocketClient::getInstance()->registerMessageDispatch(0);
    SocketClient::getInstance()->setServerIP("");
    SocketClient::destroyInstance();
    SocketClient::setAddressWait(1);
    SocketClient::setConnectPause(1);
}

} // namespace
