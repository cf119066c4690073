// The wrappers of the rich text module that its declarations cannot express: boxes whose reference
// belongs to their Lua value, views into a box's or parser's records, the record variables with
// their own conversions, and the raw-address functions.

#include "BindSupport.h"
#include "ClientNumbers.h"
#include "ClientViews.h"
#include "client/ClientLuaModules.h"
#include "client/ParamCommonObject.h"
#include "client/ParamListParser.h"
#include "client/RichBox.h"

#include <cstring>
#include <string>

namespace lark {
int lbind_RichBox_open(lua_State* L);
}

using namespace lark;

namespace {

[[noreturn]] void raise(lua_State* L, const char* format, const char* name, const lbind_Error* err)
{
    lua_pushfstring(L, format, name);
    lbind_error(L, lua_tostring(L, -1), err);
    __builtin_unreachable(); // lbind_error raises
}

// Self of a method of the type with count further arguments checked by more; raises on a mismatch.
template <class T, class More> T* methodSelf(lua_State* L, const char* type, const char* name, int count, More more)
{
    lbind_Error err;
    if (!lbind_isusertype(L, 1, type, 0, &err) || !more(err) || !lbind_isnoobj(L, 2 + count, &err))
        raise(L, "#ferror in function '%s'.", name, &err);
    T* self = bindgen::native<T>(lbind_tousertype(L, 1, nullptr));
    if (!self)
        raise(L, "invalid 'self' in function '%s'", name, nullptr);
    return self;
}

template <class T> T* methodSelf(lua_State* L, const char* type, const char* name)
{
    return methodSelf<T>(L, type, name, 0, [](lbind_Error&) { return true; });
}

void checkClass(lua_State* L, const char* type, const char* name)
{
    lbind_Error err;
    if (!lbind_isusertable(L, 1, type, 0, &err) || !lbind_isnoobj(L, 2, &err))
        raise(L, "#ferror in function '%s'.", name, &err);
}

template <class T> T* variableSelf(lua_State* L, const char* name)
{
    T* self = bindgen::native<T>(lbind_tousertype(L, 1, nullptr));
    if (!self)
        raise(L, "invalid 'self' in accessing variable '%s'", name, nullptr);
    return self;
}

void badAssignment(lua_State* L, const lbind_Error& err)
{
    lbind_error(L, "#vinvalid type in variable assignment.", &err);
}

RichBox* newBox()
{
    auto* box = new RichBox();
    box->init();
    return box;
}

// The bytes from address to the end of the userdata at index; 0 when address lies outside it
// (light userdata, or storage the userdata only points at, whose size nobody knows).
size_t roomInBlock(lua_State* L, int index, const void* address)
{
    if (lua_type(L, index) != LUA_TUSERDATA || !address)
        return 0;
    const auto* block = static_cast<const char*>(lua_touserdata(L, index));
    const auto* at = static_cast<const char*>(address);
    const size_t size = lua_objlen(L, index);
    if (at < block || at >= block + size)
        return 0;
    return static_cast<size_t>(block + size - at);
}

// The text of count bytes at the userdata at index, read only within the userdata's own block.
template <class Convert> int pushRawText(lua_State* L, int index, Convert convert)
{
    void* data = lbind_touserdata(L, index, nullptr);
    const size_t room = roomInBlock(L, index, data);
    const int count = client::narrowed<int>(lua_tonumber(L, index + 1));
    std::string text;
    if (data && (count <= 0 || static_cast<size_t>(count) <= room))
        text = convert(data, count);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

} // namespace

/* lbind
class RichBox
    new() -> new RichBox  # the script's own, freed by delete; new_local and RichBox() give Lua's
    delete
    getRbContent() -> sRbfContent  # a view of the box's content, which keeps the box alive
class RbfParser
    getRowElement() -> vecRbRowElement  # the parsed rows, a view that keeps the parser alive
    getRbfContent() -> sRbfContent  # the parsed settings, a view that keeps the parser alive
class sRbElement
    field size: LKSize  # a view of the record's size
class sRbText
    field argb: number  # unsigned 32 bits; out-of-range numbers saturate
class paramUint
    field data: string  # the bytes up to the first zero byte; nil when the record holds none
class ParamInt8
    convertToRbfString(userdata data, number count) -> string
class ParamInt16
    convertToRbfString(userdata data, number count) -> string
class ParamInt32
    convertToRbfString(userdata data, number count) -> string
class ParamInt64
    convertToRbfString(userdata data, number count) -> string
class ParamBool
    convertToRbfString(userdata data, number count) -> string
class ParamString
    convertToRbfString(userdata data, number count) -> string
class ParamCommonObject
    delete  # refused for the shared instance of getInstance
    convertParamToRbfString(number type, userdata data, number count) -> string
*/

// RichBox: new and new_local run init; the script owns what new makes and frees it with delete,
// while a box made by new_local is released when its value is collected.

int lbind_RichBox_RichBox_new(lua_State* L)
{
    checkClass(L, "RichBox", "new");
    bindgen::pushnewobject(L, newBox(), "RichBox");
    return 1;
}

int lbind_RichBox_RichBox_new_local(lua_State* L)
{
    checkClass(L, "RichBox", "new_local");
    client::pushOwnedObject(L, newBox(), "RichBox");
    return 1;
}

int lbind_RichBox_RichBox_delete(lua_State* L)
{
    RichBox* self = methodSelf<RichBox>(L, "RichBox", "delete");
    // Anything else that holds the box (a parent, the pool, a view) would be left dangling.
    if (!bindgen::onlyscriptholds(L, 1, self))
        return lbind_error(L, "object still held in function 'delete'", nullptr);
    client::disown(L, 1);
    bindgen::forget(L, 1, lbind_tousertype(L, 1, nullptr), true);
    delete self;
    return 0;
}

int lbind_RichBox_RichBox_getRbContent(lua_State* L)
{
    RichBox* self = methodSelf<RichBox>(L, "RichBox", "getRbContent");
    client::pushObjectView(L, self->getRbContent(), "sRbfContent", self);
    return 1;
}

// RbfParser: its records are views that keep the parser's value alive.

int lbind_RichBox_RbfParser_getRowElement(lua_State* L)
{
    RbfParser* self = methodSelf<RbfParser>(L, "RbfParser", "getRowElement");
    client::pushValueView(L, self->getRowElement(), "vecRbRowElement", 1);
    return 1;
}

int lbind_RichBox_RbfParser_getRbfContent(lua_State* L)
{
    RbfParser* self = methodSelf<RbfParser>(L, "RbfParser", "getRbfContent");
    client::pushValueView(L, self->getRbfContent(), "sRbfContent", 1);
    return 1;
}

// Record variables.

int lbind_RichBox_sRbElement_get_size(lua_State* L)
{
    sRbElement* self = variableSelf<sRbElement>(L, "size");
    client::pushValueView(L, &self->size, "LKSize", 1);
    return 1;
}

int lbind_RichBox_sRbElement_set_size(lua_State* L)
{
    sRbElement* self = variableSelf<sRbElement>(L, "size");
    lbind_Error err;
    if (lbind_isvaluenil(L, 2, &err) || !lbind_isusertype(L, 2, "LKSize", 0, &err))
        badAssignment(L, err);
    const auto* size = static_cast<const LKSize*>(lbind_tousertype(L, 2, nullptr));
    if (!size) {
        err = { 2, 0, "LKSize" };
        badAssignment(L, err);
    }
    self->size = *size;
    return 0;
}

int lbind_RichBox_sRbText_get_argb(lua_State* L)
{
    lua_pushnumber(L, variableSelf<sRbText>(L, "argb")->argb);
    return 1;
}

// Unsigned 32-bit with saturation: -1 stores 0.
int lbind_RichBox_sRbText_set_argb(lua_State* L)
{
    sRbText* self = variableSelf<sRbText>(L, "argb");
    lbind_Error err;
    if (!lbind_isnumber(L, 2, 0, &err))
        badAssignment(L, err);
    self->argb = client::unsigned32(lua_tonumber(L, 2));
    return 0;
}

// The bytes up to the first NUL; nil when the record holds none.
int lbind_RichBox_paramUint_get_data(lua_State* L)
{
    paramUint* self = variableSelf<paramUint>(L, "data");
    if (self->data.empty()) {
        lua_pushnil(L);
        return 1;
    }
    const void* nul = std::memchr(self->data.data(), 0, self->data.size());
    lua_pushlstring(L, self->data.data(), nul ? static_cast<const char*>(nul) - self->data.data() : self->data.size());
    return 1;
}

// A copy of the string's bytes; len stays as it is.
int lbind_RichBox_paramUint_set_data(lua_State* L)
{
    paramUint* self = variableSelf<paramUint>(L, "data");
    lbind_Error err;
    if (!lbind_isstring(L, 2, 0, &err))
        badAssignment(L, err);
    size_t length = 0;
    const char* bytes = lua_isnil(L, 2) ? "" : lua_tolstring(L, 2, &length);
    self->data.assign(bytes, bytes + length);
    return 0;
}

// Raw addresses: a count beyond the userdata's own block gives "".

int lbind_RichBox_ParamTypeCellParser_convertToRbfString(lua_State* L)
{
    ParamTypeCellParser* self = methodSelf<ParamTypeCellParser>(L, "ParamTypeCellParser", "convertToRbfString", 2,
        [L](lbind_Error& err) { return lbind_isuserdata(L, 2, 0, &err) && lbind_isnumber(L, 3, 0, &err); });
    return pushRawText(L, 2, [self](void* data, int count) { return self->convertToRbfString(data, count); });
}

int lbind_RichBox_ParamCommonObject_convertParamToRbfString(lua_State* L)
{
    ParamCommonObject* self = methodSelf<ParamCommonObject>(L, "ParamCommonObject", "convertParamToRbfString", 3,
        [L](lbind_Error& err) {
            return lbind_isnumber(L, 2, 0, &err) && lbind_isuserdata(L, 3, 0, &err) && lbind_isnumber(L, 4, 0, &err);
        });
    const auto type = static_cast<mxParamType>(client::narrowed<int>(lua_tonumber(L, 2)));
    return pushRawText(
        L, 3, [self, type](void* data, int count) { return self->convertParamToRbfString(type, data, count); });
}

// The instance of getInstance lives to the end of the program: only further instances are deleted.
int lbind_RichBox_ParamCommonObject_delete(lua_State* L)
{
    ParamCommonObject* self = methodSelf<ParamCommonObject>(L, "ParamCommonObject", "delete");
    if (self == ParamCommonObject::getInstance())
        return lbind_error(L, "the shared instance cannot be deleted in function 'delete'", nullptr);
    if (!bindgen::deletevalue(L, 1, self))
        return lbind_error(L, "object still held in function 'delete'", nullptr);
    return 0;
}

int luaopen_RichBox_open(lua_State* L)
{
    return lark::lbind_RichBox_open(L);
}

int luaopen_RichBox(lua_State* L)
{
    luaopen_RichBox_open(L);
    return 1;
}
