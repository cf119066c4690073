// The scripts' resource read: CZHelperFunc.getFileData on the engine's own state, through the
// search paths and the deciphering of signed files.

#include "LuaTestHelpers.h"
#include "TemporaryFolder.h"
#include "base/LKFileUtils.h"
#include "scene/LKScriptSupport.h"
#include "script/LKLuaEngine.h"
#include "script/LKLuaFileData.h"
#include "script/LKLuaStack.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace lark;
using luatest::encipherWithSign;

namespace {

const char kKey[] = "hoxlirent";
const char kSign[] = "XT";

// The explicit length of 15 keeps the embedded NUL bytes, which a C-string constructor would cut
// at the first NUL.
const std::string kPlain("zero\0bytes\0kept", 15);

class HelperFuncBindingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LKScriptEngineManager::sharedManager()->setScriptEngine(LKLuaEngine::defaultEngine());
        stack = LKLuaEngine::defaultEngine()->getLuaStack();
        L = stack->getLuaState();
        LKFileUtils* utils = LKFileUtils::sharedFileUtils();
        m_savedPaths = utils->getSearchPaths();
        utils->setSearchPaths({ folder / "res/" });
        // Cached lookups from earlier tests could otherwise resolve names outside the fresh
        // folder.
        utils->purgeCachedEntries();
        folder.write("res/plain.bin", kPlain);
        folder.write("res/empty.bin", "");
        // Written with the sign at its start. otherkey.bin has the same sign but a different key,
        // so it cannot be deciphered with kKey.
        folder.write("res/sealed.bin", encipherWithSign(kPlain, kKey, kSign));
        folder.write("res/otherkey.bin", encipherWithSign(kPlain, "another key", kSign));
        folder.write("res/12", "twelve");
        lua_pushlstring(L, kPlain.data(), kPlain.size());
        // Global `plain` lets the Lua checks compare results byte for byte.
        lua_setglobal(L, "plain");
    }

    void TearDown() override
    {
        // The key is cleared so that later tests read signed files as stored.
        stack->cleanupXXTEAKeyAndSign();
        LKFileUtils::sharedFileUtils()->setSearchPaths(m_savedPaths);
        LKScriptEngineManager::purgeSharedManager();
    }

    std::string run(const std::string& code) { return luatest::runChunk(L, code); }

    TemporaryFolder folder;
    LKLuaStack* stack = nullptr;
    lua_State* L = nullptr;

private:
    std::vector<std::string> m_savedPaths;
};

TEST_F(HelperFuncBindingTest, ReadsFilesWholeAndDeciphersSignedOnes)
{
    // A missing file and an empty file both return no values at all. A nil name yields nil.
    const char* plainChecks[] = {
        "assert(CZHelperFunc:getFileData('plain.bin') == plain)",
        "assert(select('#', CZHelperFunc:getFileData('missing.bin')) == 0)",
        "assert(select('#', CZHelperFunc:getFileData('empty.bin')) == 0)",
        "assert(CZHelperFunc:getFileData(nil) == nil)",
        // A number passes as its string form.
        "assert(CZHelperFunc:getFileData(12) == 'twelve')",
        // Without the key a signed file comes back as stored.
        "assert(CZHelperFunc:getFileData('sealed.bin'):sub(1, 2) == 'XT')",
        // From a coroutine the read lands on the coroutine's own stack.
        "assert(coroutine.wrap(function() return 1, CZHelperFunc:getFileData('plain.bin') end)() == 1)",
        "local a, b = coroutine.wrap(function() return 1, CZHelperFunc:getFileData('plain.bin') end)()\n"
        "assert(a == 1 and b == plain)",
    };
    for (const char* code : plainChecks)
        EXPECT_EQ(run(code), "") << code;

    // Lengths 9 and 2 are the character counts of kKey and kSign.
    stack->setXXTEAKeyAndSign(kKey, 9, kSign, 2);
    // With the key set, signed files are deciphered and plain files pass unchanged. A file
    // enciphered with another key returns nothing.
    const char* keyedChecks[] = {
        "assert(CZHelperFunc:getFileData('sealed.bin') == plain)",
        "assert(CZHelperFunc:getFileData('plain.bin') == plain)",
        "assert(select('#', CZHelperFunc:getFileData('otherkey.bin')) == 0)",
    };
    for (const char* code : keyedChecks)
        EXPECT_EQ(run(code), "") << code;
}

TEST_F(HelperFuncBindingTest, ArgumentErrors)
{
    // A dot call makes the file name argument #1, where the class was expected. An extra argument
    // is reported as #3 with '[no object]'.
    const struct {
        const char* code;
        const char* message;
    } cases[] = {
        { "CZHelperFunc.getFileData('plain.bin')",
            "error in function 'getFileData'.\n     argument #1 is 'string'; 'CZHelperFunc' expected." },
        { "CZHelperFunc:getFileData('plain.bin', 'more')",
            "error in function 'getFileData'.\n     argument #3 is 'string'; '[no object]' expected." },
        { "CZHelperFunc:getFileData({})",
            "error in function 'getFileData'.\n     argument #2 is 'table'; 'string' expected." },
    };
    for (const auto& c : cases) {
        std::string error = run(c.code);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.code << "\n" << error;
    }
}

// The native form reads onto the default engine's stack.
TEST_F(HelperFuncBindingTest, NativeFormPushesOntoTheEngineStack)
{
    lua_pushstring(L, "dropped");
    // A successful read returns 1 and leaves only the file data on the stack. The earlier
    // "dropped" value is gone.
    ASSERT_EQ(LKLuaGetFileData("plain.bin"), 1);
    ASSERT_EQ(lua_gettop(L), 1);
    size_t length = 0;
    const char* bytes = lua_tolstring(L, 1, &length);
    EXPECT_EQ(std::string(bytes, length), kPlain);

    // A missing file, an empty file and a null name all return 0.
    for (const char* name : { "missing.bin", "empty.bin", static_cast<const char*>(nullptr) }) {
        EXPECT_EQ(LKLuaGetFileData(name), 0);
        EXPECT_EQ(lua_gettop(L), 1) << "a failed read leaves the stack alone";
    }
    lua_settop(L, 0);
}

} // namespace
