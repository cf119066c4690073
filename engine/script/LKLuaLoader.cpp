// Chunk loading for the stack: plain and enciphered chunks, chunk archives into package.preload,
// and the package loader over the file search paths.

#include "base/LKFileUtils.h"
#include "base/LKZipFile.h"
#include "base/xxtea.h"
#include "platform/LKCommon.h"
#include "script/LKLuaStack.h"

#include <climits>
#include <cstring>
#include <lauxlib.h>
#include <memory>
#include <string>

namespace lark {

namespace {

typedef std::unique_ptr<unsigned char[]> Bytes;

// The stack that owns exactly this state; coroutines have states of their own and find none.
LKLuaStack* stackOf(lua_State* L)
{
    auto found = LKLuaStack::s_map.find(L);
    return found == LKLuaStack::s_map.end() ? nullptr : found->second;
}

// Raises the load error on top of the stack as the module's own error, naming the module and its
// file; Lua's message gives the chunk and the line. Returned only to keep callers' shape.
int raiseLoadError(lua_State* L, const std::string& module, const std::string& file)
{
    const char* message = lua_tostring(L, -1);
    lua_pushfstring(L, "cannot load the module '%s' from '%s': %s", module.c_str(), file.c_str(),
        message ? message : "(no message)");
    return lua_error(L);
}

} // namespace

std::string resolveScriptFile(const std::string& name)
{
    LKFileUtils* utils = LKFileUtils::sharedFileUtils();
    std::string path = utils->fullPathForFilename(name.c_str());
    // A name no search path holds comes back as it was, which the file layer would open from the
    // current folder.
    if (!utils->isAbsolutePath(path) || !utils->isFileExist(path))
        return std::string();
    return path;
}

void restrictModuleSearch(lua_State* L)
{
    lua_getglobal(L, "package");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    // Lua's defaults (and LUA_PATH, LUA_CPATH) name the current folder and the system's module
    // folders; the host's loader takes "./" to mean the search paths.
    lua_pushstring(L, "./?.lua");
    lua_setfield(L, -2, "path");
    lua_pushstring(L, "");
    lua_setfield(L, -2, "cpath");
    // Lua's own file searcher would read the same templates from the current folder.
    lua_getfield(L, -1, "loaders");
    if (lua_istable(L, -1)) {
        int count = static_cast<int>(lua_objlen(L, -1));
        for (int i = 3; i < count; ++i) {
            lua_rawgeti(L, -1, i + 1);
            lua_rawseti(L, -2, i);
        }
        if (count >= 3) {
            lua_pushnil(L);
            lua_rawseti(L, -2, count);
        }
    }
    lua_pop(L, 2);
}

int LKLuaStack::lua_loadbuffer(lua_State* L, const char* chunk, int chunkSize, const char* chunkName)
{
    if (chunkSize < 0 || (!chunk && chunkSize > 0)) {
        lua_pushfstring(L, "cannot load chunk '%s'", chunkName ? chunkName : "?");
        return LUA_ERRSYNTAX;
    }
    if (!chunk)
        chunk = "";
    LKLuaStack* stack = stackOf(L);
    if (stack && stack->_xxteaEnabled && chunkSize >= stack->_xxteaSignLen
        && std::memcmp(chunk, stack->_xxteaSign, static_cast<size_t>(stack->_xxteaSignLen)) == 0) {
        xxtea_long length = 0;
        Bytes plain(xxtea_decrypt(reinterpret_cast<const unsigned char*>(chunk) + stack->_xxteaSignLen,
            static_cast<xxtea_long>(chunkSize - stack->_xxteaSignLen),
            reinterpret_cast<const unsigned char*>(stack->_xxteaKey),
            static_cast<xxtea_long>(stack->_xxteaKeyLen), &length));
        // A wrong key or damaged text must not run as an empty chunk.
        if (!plain) {
            lua_pushfstring(L, "cannot decipher chunk '%s'", chunkName ? chunkName : "?");
            return LUA_ERRSYNTAX;
        }
        return luaL_loadbuffer(L, reinterpret_cast<const char*>(plain.get()), length, chunkName);
    }
    return luaL_loadbuffer(L, chunk, static_cast<size_t>(chunkSize), chunkName);
}

int LKLuaStack::lua_loadChunksFromZIP(lua_State* L)
{
    if (lua_gettop(L) < 1)
        return 0;
    std::string path;
    if (const char* given = lua_tostring(L, -1))
        path = given;
    lua_settop(L, 0);

    unsigned long size = 0;
    Bytes file;
    std::string fullPath = path.empty() ? std::string() : resolveScriptFile(path);
    if (!fullPath.empty())
        file.reset(LKFileUtils::sharedFileUtils()->getFileData(fullPath.c_str(), "rb", &size));
    if (!file) {
        lua_pushboolean(L, 0);
        return 1;
    }

    const unsigned char* archive = file.get();
    unsigned long archiveSize = size;
    Bytes plain;
    LKLuaStack* stack = stackOf(L);
    if (stack && stack->_xxteaEnabled && size >= static_cast<unsigned long>(stack->_xxteaSignLen)
        && std::memcmp(file.get(), stack->_xxteaSign, static_cast<size_t>(stack->_xxteaSignLen)) == 0) {
        xxtea_long length = 0;
        plain.reset(xxtea_decrypt(file.get() + stack->_xxteaSignLen,
            static_cast<xxtea_long>(size - static_cast<unsigned long>(stack->_xxteaSignLen)),
            reinterpret_cast<const unsigned char*>(stack->_xxteaKey),
            static_cast<xxtea_long>(stack->_xxteaKeyLen), &length));
        file.reset();
        archive = plain.get();
        archiveSize = length;
    }

    LKZipFile* zip = archive ? LKZipFile::createWithBuffer(archive, archiveSize) : nullptr;
    lua_getglobal(L, "package");
    if (lua_istable(L, -1))
        lua_getfield(L, -1, "preload");
    if (!zip || !lua_istable(L, -1)) {
        lua_settop(L, 0);
        lua_pushboolean(L, 0);
        return 1;
    }
    int preload = lua_gettop(L);

    // Each entry is read where the walk stands, so a later entry of a repeated name replaces the
    // earlier one. What cannot be read or loaded is left out, and the log says why.
    for (std::string name = zip->getFirstFilename(); !name.empty(); name = zip->getNextFilename()) {
        unsigned long length = 0;
        Bytes entry(zip->getCurrentFileData(&length));
        if (!entry) {
            LKLog("cannot read '%s' from the archive '%s': %s", name.c_str(), path.c_str(),
                zip->getReadError().c_str());
            continue;
        }
        if (length == 0)
            continue;
        if (length > static_cast<unsigned long>(INT_MAX)) {
            LKLog("cannot load '%s' from the archive '%s': too large", name.c_str(), path.c_str());
            continue;
        }
        if (lua_loadbuffer(
                L, reinterpret_cast<const char*>(entry.get()), static_cast<int>(length), name.c_str())
            == 0) {
            lua_setfield(L, preload, name.c_str());
        } else {
            const char* message = lua_tostring(L, -1);
            LKLog("cannot load '%s' from the archive '%s': %s", name.c_str(), path.c_str(),
                message ? message : "(no message)");
            lua_pop(L, 1);
        }
    }
    lua_settop(L, 0);
    lua_pushboolean(L, 1);
    return 1;
}

int lark_lua_loader(lua_State* L)
{
    std::string module = luaL_checkstring(L, 1);

    lua_getglobal(L, "DEBUG_DISABLE_LARK_LUA_LOADER");
    bool literal = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (literal) {
        const int status = luaL_loadfile(L, module.c_str());
        if (status == 0)
            return 1;
        // A file that is there but does not compile is an error of its own, not a module not found.
        if (status == LUA_ERRSYNTAX)
            return raiseLoadError(L, module, module);
        lua_pop(L, 1);
        return 0;
    }

    static const std::string kExtension = ".lua";
    if (module.size() >= kExtension.size()
        && module.compare(module.size() - kExtension.size(), kExtension.size(), kExtension) == 0)
        module.resize(module.size() - kExtension.size());
    for (char& c : module) {
        if (c == '.')
            c = '/';
    }
    module += kExtension;

    lua_getglobal(L, "package");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return 0;
    }
    lua_getfield(L, -1, "path");
    std::string searchPath = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 2);

    LKFileUtils* utils = LKFileUtils::sharedFileUtils();
    size_t begin = 0;
    while (begin <= searchPath.size()) {
        size_t end = searchPath.find(';', begin);
        if (end == std::string::npos)
            end = searchPath.size();
        std::string pattern = searchPath.substr(begin, end - begin);
        begin = end + 1;

        if (pattern.compare(0, 2, "./") == 0)
            pattern.erase(0, 2);
        size_t mark = pattern.find("?.lua");
        if (mark != std::string::npos)
            pattern.resize(mark);
        std::string fullPath = resolveScriptFile(pattern + module);
        if (fullPath.empty())
            continue;
        unsigned long size = 0;
        Bytes data(utils->getFileData(fullPath.c_str(), "rb", &size));
        if (!data || size > static_cast<unsigned long>(INT_MAX))
            return 0;
        if (LKLuaStack::lua_loadbuffer(
                L, reinterpret_cast<const char*>(data.get()), static_cast<int>(size), fullPath.c_str())
            != 0) {
            data.reset();
            return raiseLoadError(L, lua_tostring(L, 1), fullPath);
        }
        return 1;
    }
    return 0;
}

} // namespace lark
