// The two functions of LKHTTPRequest that carry bytes rather than text: the POST body takes the
// Lua string's own length, zero bytes kept, and the response comes back as one string of the
// body's length.

#include "BindSupport.h"
#include "net/LKHTTPRequest.h"

namespace {

using namespace lark;
using lark::extra::LKHTTPRequest;
namespace bg = lark::bindgen;

} // namespace

/* lbind
class LKHTTPRequest
    setPOSTData(string data)  # the string's bytes, zero bytes kept
    getResponseData() -> string  # the body's bytes once the request has finished, else ""
*/

int lbind_lark_httprequest_luabinding_LKHTTPRequest_setPOSTData00(lua_State* L)
{
    lbind_Error err;
    if (!lbind_isusertype(L, 1, "LKHTTPRequest", 0, &err) || !lbind_isstring(L, 2, 0, &err)
        || !lbind_isnoobj(L, 3, &err)) {
        return lbind_error(L, "#ferror in function 'setPOSTData'.", &err);
    }
    auto* self = bg::native<LKHTTPRequest>(lbind_tousertype(L, 1, nullptr));
    size_t length = 0;
    const char* data = lua_isnil(L, 2) ? nullptr : lua_tolstring(L, 2, &length);
    if (!self) {
        return lbind_error(L, "invalid 'self' in function 'setPOSTData'", nullptr);
    }
    return lbind_catchexcept(L, [&]() -> int {
        self->setPOSTData(data, length);
        return 0;
    });
}

int lbind_lark_httprequest_luabinding_LKHTTPRequest_getResponseData00(lua_State* L)
{
    lbind_Error err;
    if (!lbind_isusertype(L, 1, "LKHTTPRequest", 0, &err) || !lbind_isnoobj(L, 2, &err)) {
        return lbind_error(L, "#ferror in function 'getResponseData'.", &err);
    }
    auto* self = bg::native<LKHTTPRequest>(lbind_tousertype(L, 1, nullptr));
    if (!self) {
        // Named after the native operation, as the other wrappers of this class are.
        return lbind_error(L, "invalid 'self' in function 'getResponseDataLua'", nullptr);
    }
    return lbind_catchexcept(L, [&]() -> int { return self->getResponseDataLua(L); });
}
