// The game client library's Lua classes, driven by scripts on the host's engine.

#include "ScriptCases.h"

#include "base/LKAutoreleasePool.h"
#include "client/ClientLuaModules.h"
#include "client/SocketClient.h"

#include <gtest/gtest.h>

#include <string>

using lark::SocketClient;
using lark::testing::ScriptCase;

namespace {

// SetUp opens the client library into the Lua state and defines the hex and buffer helpers that
// every case uses; TearDown destroys the client singleton and clears the interface name so the
// next test starts from a fresh client.
class ClientModuleBindingsTest : public lark::testing::WithScriptCases<lark::testing::LuaBindingTest> {
protected:
    void SetUp() override
    {
        lark::testing::LuaBindingTest::SetUp();
        luaopen_velatro_lib(L);
        // Whatever opening the library left on the Lua stack is dropped before any script runs.
        lua_settop(L, 0);
        // hex(buffer): every byte of a buffer from its start, in hex; the read position is kept.
        ASSERT_EQ(run("function hex(b)\n"
                      "  b:Reset()\n"
                      "  local out = ''\n"
                      "  while true do\n"
                      "    local v, ok = b:ReadUINT8()\n"
                      "    if not ok then break end\n"
                      "    out = out .. string.format('%02X', v)\n"
                      "  end\n"
                      "  b:Reset()\n"
                      "  return out\n"
                      "end\n"
                      "function buffer() return SocketRequest:create():getRequestData() end"),
            "");
    }

    void TearDown() override
    {
        // The singleton is destroyed before the base teardown, so no test inherits a live
        // instance.
        SocketClient::destroyInstance();
        SocketClient::setMacInterface("");
        lark::testing::LuaBindingTest::TearDown();
    }
};

TEST_F(ClientModuleBindingsTest, BufferWritesConvertNumbersAsTheNativesTakeThem)
{
    // Values are written big-endian: 3000000000.9 truncates to 3000000000, which is B2D05E00. The
    // widths convert differently: UINT32 gives 0 for -1 and all ones above its range, while UINT8
    // keeps the low byte (300 gives 2C, 256 gives 00). Strings get a two-byte length before their
    // bytes, so 'abc' becomes 0003 616263, and 70000 bytes fail without writing. WriteEnd fills in
    // the length opened by WriteBegin, counting the two length bytes themselves (0004 for one
    // UINT16). Without a WriteBegin it returns false but keeps the bytes written.
    const ScriptCase cases[] = {
        { "local b = buffer() b:WriteUINT32(-1) return hex(b)", "00000000" },
        { "local b = buffer() b:WriteUINT32(5e9) return hex(b)", "FFFFFFFF" },
        { "local b = buffer() b:WriteUINT32(3000000000.9) return hex(b)", "B2D05E00" },
        { "local b = buffer() b:WriteUINT16(-1) return hex(b)", "FFFF" },
        { "local b = buffer() b:WriteUINT16(1e10) return hex(b)", "FFFF" },
        { "local b = buffer() b:WriteUINT8(256) b:WriteUINT8(-1) b:WriteUINT8(300) b:WriteUINT8(7.9) return hex(b)",
            "00FF2C07" },
        { "local b = buffer() b:WriteUINT8(-1e10) return hex(b)", "00" },
        { "local b = buffer() b:WriteUINT64(-5) return hex(b)", "0000000000000000" },
        { "local b = buffer() b:WriteUINT64(2^53 + 2) return hex(b)", "0020000000000002" },
        { "local b = buffer() return b:Write('abc', 3), hex(b)", "true 0003616263" },
        { "local b = buffer() return b:Write('a\\0bc', 3), hex(b)", "true 0003610062" },
        { "local b = buffer() b:Write(nil, 0) b:Write(12, 2) return hex(b)", "000000023132" },
        { "local b = buffer() return b:Write(string.rep('x', 70000), 70000), hex(b)", "false " },
        { "local b = buffer() return b:WriteBegin(), b:WriteUINT16(0x1234), b:WriteEnd(), hex(b)",
            "true true true 00041234" },
        { "local b = buffer() b:WriteUINT8(1) return b:WriteEnd(), hex(b)", "false 01" },
        { "return buffer():Write('abc')", "error in function 'Write'." },
        { "return buffer():Write('abc', 4)", "length beyond the string in function 'Write'" },
        { "return buffer():Write(nil, 1)", "length beyond the string in function 'Write'" },
        { "return buffer():WriteUINT8('x')", "error in function 'WriteUINT8'." },
        { "return buffer():WriteBegin(1)", "error in function 'WriteBegin'." },
    };
    expectCases(cases);
}

TEST_F(ClientModuleBindingsTest, BufferReadsReturnTheValueAndWhetherTheyRead)
{
    // A failed read returns 0 and false and consumes nothing, so the next UINT8 still reads 0x41
    // (65). A UINT64 of 2^53 comes back as a Lua float. A failed SkipUINT64 on four bytes leaves
    // the following read false, and Reset rewinds to the start.
    const ScriptCase cases[] = {
        { "local b = buffer() b:WriteUINT8(0x41) return b:ReadUINT16()", "0 false" },
        { "local b = buffer() b:WriteUINT8(0x41) b:ReadUINT16() return b:ReadUINT8()", "65 true" },
        { "local b = buffer() b:WriteUINT32(4000000000) return b:ReadUINT32()", "4000000000 true" },
        { "local b = buffer() b:WriteUINT64(2^53) return b:ReadUINT64()", "9.007199254741e+15 true" },
        { "local b = buffer() b:WriteUINT16(65535) return b:ReadUINT16()", "65535 true" },
        { "local b = buffer() b:Write('hi', 2) b:Write('', 0) return b:ReadString(), b:ReadString(), b:ReadString()",
            "hi  " },
        { "local b = buffer() b:WriteUINT32(1) b:SkipUINT16() b:SkipUINT8() return b:ReadUINT8()", "1 true" },
        { "local b = buffer() b:WriteUINT32(1) b:SkipUINT64() local v, ok = b:ReadUINT8() b:Reset() "
          "return ok, b:ReadUINT32()",
            "false 1 true" },
        { "local b = buffer() b:WriteUINT64(9) b:SkipUINT32() b:SkipUINT16() return b:ReadUINT16()", "9 true" },
        // SkipBYTE takes a "uint16_t" object, never a number; one cast from a float whose low bits are 3.
        { "return buffer():SkipBYTE(3)", "error in function 'SkipBYTE'." },
        { "return buffer():SkipBYTE(nil)", "error in function 'SkipBYTE'." },
        { "local b = buffer() b:WriteUINT32(0x0A0B0C0D) "
          "b:SkipBYTE(lbind.cast(LKSizeMake(3.0000007152557373, 0), 'uint16_t')) return b:ReadUINT8()",
            "13 true" },
        { "return buffer():ReadUINT8(1)", "error in function 'ReadUINT8'." },
        { "return SerBuffer.ReadUINT32(nil)", "invalid 'self' in function 'ReadUINT32'" },
        { "return SerBuffer.Reset(nil)", "invalid 'self' in function 'Reset'" },
    };
    expectCases(cases);
}

TEST_F(ClientModuleBindingsTest, ClientFunctionsAndTheirErrors)
{
    // An interface name that does not exist makes getMacAddress return nil.
    SocketClient::setMacInterface("nosuch0");
    // isAlive turns true only once getInstance has created the singleton. canAutoConnect(3.7)
    // stores 3 and port 8080.9 stores 8080. A nil server IP reads back as an empty string, and
    // setAutoConnection with no argument turns the flag off. After destroyInstance, a client value
    // kept from before reports an invalid self.
    const ScriptCase cases[] = {
        { "return SocketClient:isAlive(), SocketClient:getInstance() == SocketClient:getInstance(), "
          "SocketClient:isAlive()",
            "false true true" },
        { "local c = SocketClient:getInstance() c:setAutoConnection(true) local a = c:getAutoConnection() "
          "c:setAutoConnection() return a, c:getAutoConnection()",
            "false false" },
        { "local c = SocketClient:getInstance() c:canAutoConnect(3.7) return c:getCanAutoConnect()", "3" },
        { "local c = SocketClient:getInstance() c:setServerIP(nil) c:setServerPort(8080.9) "
          "return '[' .. c:getServerIP() .. ']', c:getServerPort()",
            "[] 8080" },
        { "local c = SocketClient:getInstance() c:setServerIP('game.example') c:setServerPort(0) return c:getServerIP()",
            "game.example" },
        { "return SocketClient:getInstance():getConnect()", "false" },
        { "return SocketClient:getInstance():getMacAddress()", "nil" },
        { "SocketClient:getInstance():clearResponseObjects() SocketClient:destroyInstance() "
          "return SocketClient:isAlive()",
            "false" },
        { "return SocketClient:getInstance():getCanAutoConnect(1)", "error in function 'getCanAutoConnect'." },
        { "return SocketClient.getInstance(5)", "error in function 'getInstance'." },
        { "return SocketClient:getInstance():registerMessageDispatch(nil)",
            "error in function 'registerMessageDispatch'." },
        { "return SocketClient:getInstance():registerHeartBitConnect(5)",
            "error in function 'registerHeartBitConnect'." },
        { "return SocketClient:getInstance():Send(5)", "error in function 'Send'." },
        { "return SocketClient.Send(nil, nil)", "invalid 'self' in function 'Send'" },
        { "local c = SocketClient:getInstance() SocketClient:destroyInstance() return c:getConnect()",
            "invalid 'self' in function 'getConnect'" },
        { "return SocketRequest.create(1)", "error in function 'create'." },
        { "return SocketRequest:create():setTag('x')", "error in function 'setTag'." },
        { "return SocketRequest.getRequestData(nil)", "invalid 'self' in function 'getRequestData'" },
    };
    expectCases(cases);
    // An empty server IP string is accepted, and the script runs on to its return.
    EXPECT_EQ(eval("SocketClient:getInstance():setServerIP('') return 1"), "1");
}

TEST_F(ClientModuleBindingsTest, RequestsBelongToTheirValuesAndTheirBuffersKeepThemAlive)
{
    ::testing::internal::CaptureStdout();
    // The request goes with its value; its buffer's value keeps it alive meanwhile.
    EXPECT_EQ(eval("local b = SocketRequest:create():getRequestData()\n"
                   "collectgarbage() collectgarbage() collectgarbage()\n"
                   "b:WriteUINT8(7)\n"
                   "return hex(b), b == b, lbind.type(b)"),
        "07 true SerBuffer");
    EXPECT_EQ(eval("local r = SocketRequest:create() r:setTag(70000)\n"
                   "local b1, b2 = r:getRequestData(), r:getRequestData()\n"
                   "r = nil collectgarbage() collectgarbage()\n"
                   "return b1 == b2"),
        "true");
    // Two hundred requests dropped right after a write give the collector many buffers to finalize
    // at once.
    EXPECT_EQ(eval("for i = 1, 200 do SocketRequest:create():getRequestData():WriteUINT8(i) end\n"
                   "collectgarbage() collectgarbage() collectgarbage() collectgarbage()\n"
                   "return 1"),
        "1");
    // A request still referenced elsewhere (here the pool) outlives its value.
    EXPECT_EQ(eval("local r = SocketRequest:create() r:retain() r:autorelease() kept = r:getRequestData() r = nil\n"
                   "collectgarbage() collectgarbage() collectgarbage()\n"
                   "kept:WriteUINT8(1) return hex(kept)"),
        "01");
    // Clearing the pool drops the extra retain, so once kept is set to nil the collection below
    // frees the request.
    lark::LKPoolManager::sharedPoolManager()->getCurAutoreleasePool()->clear();
    EXPECT_EQ(eval("kept = nil collectgarbage() collectgarbage() collectgarbage() return 1"), "1");
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("LUA ERROR"), std::string::npos) << log;
}

} // namespace
