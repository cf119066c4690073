// Chunks and chunk archives as the Lua host loads them, with deciphering on: the sign test, the
// deciphering, and every entry of an archive read into package.preload. Nothing loaded is run.
// The first byte picks the path; the rest is the chunk or the archive, enciphered first when asked,
// so the fuzzer also reaches what lies behind a good cipher text.

#include "FuzzFile.h"
#include "base/LKAutoreleasePool.h"
#include "base/xxtea.h"
#include "script/LKLuaStack.h"

#include <cstdint>
#include <memory>
#include <string>

using namespace lark;

namespace {

const char kKey[] = "hoxlirent";
const char kSign[] = "XT";

LKLuaStack* fuzzStack()
{
    static LKLuaStack* stack = [] {
        LKLuaStack* made = LKLuaStack::create();
        made->retain();
        made->setXXTEAKeyAndSign(kKey, 9, kSign, 2);
        return made;
    }();
    return stack;
}

std::string encipher(const uint8_t* data, size_t size)
{
    xxtea_long length = 0;
    std::unique_ptr<unsigned char[]> cipher(xxtea_encrypt(
        data, static_cast<xxtea_long>(size), reinterpret_cast<const unsigned char*>(kKey), 9, &length));
    std::string out(kSign);
    if (cipher)
        out.append(reinterpret_cast<const char*>(cipher.get()), length);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFile file;
    if (size < 1)
        return 0;
    LKLuaStack* stack = fuzzStack();
    lua_State* L = stack->getLuaState();
    const uint8_t mode = data[0] & 3;
    ++data;
    --size;

    std::string bytes
        = (mode & 1) ? encipher(data, size) : std::string(reinterpret_cast<const char*>(data), size);
    if (mode & 2) {
        const std::string& path = file.hold(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        stack->loadChunksFromZIP(path.c_str());
        // A fresh preload table, so entries do not pile up across runs; nor do the reasons of
        // entries left out.
        lua_getglobal(L, "package");
        lua_newtable(L);
        lua_setfield(L, -2, "preload");
        lua_pop(L, 1);
        lua_pushnil(L);
        lua_setfield(L, LUA_REGISTRYINDEX, "lark_chunk_archive_failures");
    } else {
        LKLuaStack::lua_loadbuffer(L, bytes.data(), static_cast<int>(bytes.size()), "fuzz");
    }
    lua_settop(L, 0);
    if (LKAutoreleasePool* pool = LKPoolManager::sharedPoolManager()->getCurAutoreleasePool())
        pool->clear();
    return 0;
}
