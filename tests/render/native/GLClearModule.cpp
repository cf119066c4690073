// A native Lua module that draws with GL calls of its own, as a game's module would. Loaded at run
// time, its calls reach GL directly, not through the engine's flushing wrappers.
#include "render/lkGLNative.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <lauxlib.h>
#include <lua.h>

namespace {

// clear(r, g, b, a, sendFirst, throughEGL): clears the bound framebuffer to the colour, having the
// engine send the quads it holds first when sendFirst is true, and calling glClear through the
// address eglGetProcAddress gives when throughEGL is true. The clear colour is put back.
int clear(lua_State* L)
{
    const GLfloat colour[4]
        = { static_cast<GLfloat>(luaL_checknumber(L, 1)), static_cast<GLfloat>(luaL_checknumber(L, 2)),
              static_cast<GLfloat>(luaL_checknumber(L, 3)), static_cast<GLfloat>(luaL_checknumber(L, 4)) };
    if (lua_toboolean(L, 5))
        lkGLSendGatheredQuads();
    GLfloat before[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, before);
    glClearColor(colour[0], colour[1], colour[2], colour[3]);
    if (lua_toboolean(L, 6))
        reinterpret_cast<PFNGLCLEARPROC>(eglGetProcAddress("glClear"))(GL_COLOR_BUFFER_BIT);
    else
        glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(before[0], before[1], before[2], before[3]);
    return 0;
}

} // namespace

extern "C" int luaopen_glclear_probe(lua_State* L)
{
    lua_newtable(L);
    lua_pushcfunction(L, clear);
    lua_setfield(L, -2, "clear");
    return 1;
}
