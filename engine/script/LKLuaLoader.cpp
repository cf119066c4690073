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

// Registry tables of the chunk archives: the full paths of those loaded, in load order, and the
// reasons of the entries left out, by module name.
const char* const kArchives = "lark_chunk_archives";
const char* const kArchiveFailures = "lark_chunk_archive_failures";

// Pushes the registry table of the key, made when missing.
void pushRegistryTable(lua_State* L, const char* key)
{
    lua_getfield(L, LUA_REGISTRYINDEX, key);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, key);
    }
}

// Notes why the entry of that name was left out, or forgets it (reason null) once an entry of
// the name has loaded.
void noteLeftOut(lua_State* L, const std::string& name, const char* reason)
{
    pushRegistryTable(L, kArchiveFailures);
    if (reason)
        lua_pushstring(L, reason);
    else
        lua_pushnil(L);
    lua_setfield(L, -2, name.c_str());
    lua_pop(L, 1);
}

void noteArchive(lua_State* L, const std::string& fullPath)
{
    pushRegistryTable(L, kArchives);
    const int count = static_cast<int>(lua_objlen(L, -1));
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, -1, i);
        const bool known = fullPath == lua_tostring(L, -1);
        lua_pop(L, 1);
        if (known) {
            lua_pop(L, 1);
            return;
        }
    }
    lua_pushstring(L, fullPath.c_str());
    lua_rawseti(L, -2, count + 1);
    lua_pop(L, 1);
}

// Raises why the archive entry of the module was left out; returns when none was.
void raiseIfLeftOut(lua_State* L, const char* module)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kArchiveFailures);
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, module);
        if (lua_isstring(L, -1))
            lua_error(L);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

// Where a module was looked for in vain, in the form of Lua's own searchers: a line for each
// archive loaded, then one for each file.
std::string archivesSearched(lua_State* L, const char* module)
{
    std::string lines;
    lua_getfield(L, LUA_REGISTRYINDEX, kArchives);
    if (lua_istable(L, -1)) {
        const int count = static_cast<int>(lua_objlen(L, -1));
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(L, -1, i);
            if (const char* archive = lua_tostring(L, -1))
                lines += std::string("\n\tno entry '") + module + "' in the archive '" + archive + "'";
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return lines;
}

void addFileSearched(std::string& lines, const std::string& path)
{
    lines += "\n\tno file '" + path + "'";
}

// Whether the bytes are a zip archive of no entries: its end record alone, with the comment, if
// any, that fills the rest. minizip looks for that record only past the first byte, and so takes
// such an archive for no zip at all.
bool isArchiveOfNoEntries(const unsigned char* bytes, unsigned long size)
{
    const unsigned long kEndRecordSize = 22;
    if (!bytes || size < kEndRecordSize || std::memcmp(bytes, "PK\x05\x06", 4) != 0)
        return false;
    auto field = [bytes](unsigned long at, unsigned long length) {
        unsigned long value = 0;
        for (unsigned long i = length; i-- > 0;)
            value = value << 8 | bytes[at + i];
        return value;
    };
    // The disk numbers, both entry counts, the directory's size and offset are all 0.
    for (unsigned long at = 4; at < 20; at += 2) {
        if (field(at, 2) != 0)
            return false;
    }
    return kEndRecordSize + field(20, 2) == size;
}

// Why an archive's bytes opened as no zip archive.
const char* notZipReason(bool isSigned, bool deciphered, bool decipheringOn)
{
    if (isSigned)
        return deciphered ? "it deciphers to no zip archive" : "it is enciphered under another key";
    return decipheringOn ? "it is neither a zip archive nor enciphered with the script sign"
                         : "it is not a zip archive";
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

    LKLuaStack* stack = stackOf(L);
    // The host tells why its start-up archive did not load; the Lua result stays one boolean.
    auto fail = [&](const char* reason) {
        if (stack)
            stack->_archiveFailure = reason;
        lua_settop(L, 0);
        lua_pushboolean(L, 0);
        return 1;
    };

    unsigned long size = 0;
    Bytes file;
    std::string fullPath = path.empty() ? std::string() : resolveScriptFile(path);
    if (fullPath.empty())
        return fail("it is missing");
    file.reset(LKFileUtils::sharedFileUtils()->getFileData(fullPath.c_str(), "rb", &size));
    if (!file)
        return fail("it cannot be read");

    const unsigned char* archive = file.get();
    unsigned long archiveSize = size;
    Bytes plain;
    const bool decipheringOn = stack && stack->_xxteaEnabled;
    const bool isSigned = decipheringOn && size >= static_cast<unsigned long>(stack->_xxteaSignLen)
        && std::memcmp(file.get(), stack->_xxteaSign, static_cast<size_t>(stack->_xxteaSignLen)) == 0;
    if (isSigned) {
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
    if (!zip) {
        if (isArchiveOfNoEntries(archive, archiveSize))
            return fail("it holds no entries");
        return fail(notZipReason(isSigned, archive != nullptr, decipheringOn));
    }
    lua_getglobal(L, "package");
    if (lua_istable(L, -1))
        lua_getfield(L, -1, "preload");
    if (!lua_istable(L, -1))
        return fail("package.preload is missing");
    int preload = lua_gettop(L);
    if (stack) {
        stack->_archiveFailure.clear();
        stack->_archiveEntries.clear();
    }
    noteArchive(L, fullPath);

    // Each entry is read where the walk stands, so a later entry of a repeated name replaces the
    // earlier one. What cannot be read or loaded is left out, and the log says why; so does a
    // require of it.
    for (std::string name = zip->getFirstFilename(); !name.empty(); name = zip->getNextFilename()) {
        if (stack)
            stack->_archiveEntries.push_back(name);
        unsigned long length = 0;
        Bytes entry(zip->getCurrentFileData(&length));
        std::string reason;
        if (!entry) {
            reason = zip->getReadError();
            LKLog("cannot read '%s' from the archive '%s': %s", name.c_str(), path.c_str(), reason.c_str());
        } else if (length == 0) {
            continue;
        } else if (length > static_cast<unsigned long>(INT_MAX)) {
            reason = "too large";
            LKLog("cannot load '%s' from the archive '%s': too large", name.c_str(), path.c_str());
        } else if (lua_loadbuffer(
                       L, reinterpret_cast<const char*>(entry.get()), static_cast<int>(length), name.c_str())
            == 0) {
            lua_setfield(L, preload, name.c_str());
            noteLeftOut(L, name, nullptr);
            continue;
        } else {
            const char* message = lua_tostring(L, -1);
            reason = message ? message : "(no message)";
            LKLog("cannot load '%s' from the archive '%s': %s", name.c_str(), path.c_str(), reason.c_str());
            lua_pop(L, 1);
        }
        const std::string text
            = "cannot load the module '" + name + "' from the archive '" + fullPath + "': " + reason;
        noteLeftOut(L, name, text.c_str());
    }
    lua_settop(L, 0);
    lua_pushboolean(L, 1);
    return 1;
}

int lark_lua_loader(lua_State* L)
{
    std::string module = luaL_checkstring(L, 1);
    // An archive entry of the name that was left out stands where the preload would have found
    // it: a require of it says why, not that nothing was found.
    raiseIfLeftOut(L, module.c_str());
    std::string searched = archivesSearched(L, module.c_str());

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
        addFileSearched(searched, module);
        lua_pushstring(L, searched.c_str());
        return 1;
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
        lua_pushstring(L, searched.c_str());
        return 1;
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
        if (fullPath.empty()) {
            for (const std::string& path : utils->getSearchedPathsForFilename(pattern + module))
                addFileSearched(searched, path);
            continue;
        }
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
    lua_pushstring(L, searched.c_str());
    return 1;
}

} // namespace lark
