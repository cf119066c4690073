// The wrappers of the game client library's module that its declarations cannot express: reads
// that return a value and a success flag, and the request's ownership and buffer view.

#include "BindSupport.h"
#include "ClientViews.h"
#include "client/ClientLuaModules.h"
#include "client/SerBuffer.h"
#include "client/SocketRequest.h"

#include <cstdint>

namespace lark {
int lbind_velatro_lib_open(lua_State* L);
}

using namespace lark;

namespace {

// self:ReadUINTn(): the value (0 on failure), then whether the read succeeded.
template <class T, bool (SerBuffer::*read)(void*)> int readNumber(lua_State* L, const char* name)
{
    lbind_Error err;
    if (!lbind_isusertype(L, 1, "SerBuffer", 0, &err) || !lbind_isnoobj(L, 2, &err)) {
        lua_pushfstring(L, "#ferror in function '%s'.", name);
        return lbind_error(L, lua_tostring(L, -1), &err);
    }
    auto* self = bindgen::native<SerBuffer>(lbind_tousertype(L, 1, nullptr));
    if (!self) {
        lua_pushfstring(L, "invalid 'self' in function '%s'", name);
        return lbind_error(L, lua_tostring(L, -1), nullptr);
    }
    T value = 0;
    const bool read_ok = (self->*read)(&value);
    lua_pushnumber(L, static_cast<lua_Number>(read_ok ? value : 0));
    lua_pushboolean(L, read_ok);
    return 2;
}

// A request checked as self of the named function, or null after raising the error.
SocketRequest* requestSelf(lua_State* L, int first, const char* name, bool isStatic)
{
    lbind_Error err;
    const bool ok = isStatic ? lbind_isusertable(L, 1, "SocketRequest", 0, &err)
                             : lbind_isusertype(L, 1, "SocketRequest", 0, &err);
    if (!ok || !lbind_isnoobj(L, first, &err)) {
        lua_pushfstring(L, "#ferror in function '%s'.", name);
        lbind_error(L, lua_tostring(L, -1), &err);
        return nullptr;
    }
    return isStatic ? nullptr : bindgen::native<SocketRequest>(lbind_tousertype(L, 1, nullptr));
}

} // namespace

/* lbind
class SerBuffer
    ReadUINT8() -> number value, boolean read  # the value (0 on failure), then whether the read succeeded
    ReadUINT16() -> number value, boolean read
    ReadUINT32() -> number value, boolean read
    ReadUINT64() -> number value, boolean read  # exact up to 2^53
class SocketRequest
    getRequestData() -> SerBuffer  # the request's buffer, which keeps the request alive
    static create() -> SocketRequest  # a new request that its Lua value owns
*/

int lbind_velatro_lib_SerBuffer_ReadUINT8(lua_State* L)
{
    return readNumber<uint8_t, &SerBuffer::ReadUINT8>(L, "ReadUINT8");
}

int lbind_velatro_lib_SerBuffer_ReadUINT16(lua_State* L)
{
    return readNumber<uint16_t, &SerBuffer::ReadUINT16>(L, "ReadUINT16");
}

int lbind_velatro_lib_SerBuffer_ReadUINT32(lua_State* L)
{
    return readNumber<uint32_t, &SerBuffer::ReadUINT32>(L, "ReadUINT32");
}

// Exact up to 2 to the power 53, as every Lua number.
int lbind_velatro_lib_SerBuffer_ReadUINT64(lua_State* L)
{
    return readNumber<uint64_t, &SerBuffer::ReadUINT64>(L, "ReadUINT64");
}

// The request's buffer, keeping the request alive while the buffer's value lives.
int lbind_velatro_lib_SocketRequest_getRequestData(lua_State* L)
{
    SocketRequest* self = requestSelf(L, 2, "getRequestData", false);
    if (!self)
        return lbind_error(L, "invalid 'self' in function 'getRequestData'", nullptr);
    client::pushObjectPart(L, self->getRequestData(), "SerBuffer", self);
    return 1;
}

// A new request whose one reference belongs to its Lua value.
int lbind_velatro_lib_SocketRequest_create(lua_State* L)
{
    requestSelf(L, 2, "create", true);
    client::pushOwnedObject(L, SocketRequest::create(), "SocketRequest");
    return 1;
}

int luaopen_velatro_lib(lua_State* L)
{
    lark::lbind_velatro_lib_open(L);
    return 1;
}
