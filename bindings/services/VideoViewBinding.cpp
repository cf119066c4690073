// The Lua class VideoView: no constructor, one class function play(name, listener, touchDisabled).

#include "platform/VideoView.h"
#include "script/lbind.h"
#include "script/lbindfix.h"

namespace lark {

namespace {

int playVideoView(lua_State* L)
{
    lbind_Error err;
    if (!lbind_isusertable(L, 1, "VideoView", 0, &err) || !lbind_isstring(L, 2, 0, &err)
        || !lbindfix_isfunction(L, 3, "LUA_FUNCTION", 0, &err) || !lbind_isboolean(L, 4, 0, &err)
        || !lbind_isnoobj(L, 5, &err))
        return lbind_error(L, "#ferror in function 'VideoView'.", &err);
    const char* name = lbind_tostring(L, 2, nullptr);
    const int handler = lbindfix_ref_function(L, 3, 0);
    const bool touchDisabled = lbind_toboolean(L, 4, 0) != 0;
    return lbind_catchexcept(L, [&]() -> int {
        VideoView::playVideo(name, handler, touchDisabled);
        return 0;
    });
}

} // namespace

/* lbind
# A full-screen movie.
class VideoView LKObject
    static play(string name, function listener, boolean touchDisabled)  # listener() when the movie ends
*/

int lbind_videoview_extension_open(lua_State* L)
{
    const int top = lua_gettop(L);
    lbind_open(L);
    lbind_usertype(L, "VideoView");
    lbind_module(L, nullptr, false);
    lbind_beginmodule(L, nullptr);
    lbind_cclass(L, "VideoView", "VideoView", "LKObject", nullptr);
    lbind_beginmodule(L, "VideoView");
    lbind_function(L, "play", playVideoView);
    lbind_endmodule(L);
    lbind_endmodule(L);
    lua_settop(L, top);
    return 1;
}

} // namespace lark
