// The physics unit's hand-written wrappers: polygons from a flat Lua table of coordinates (or a
// point array), the contact's user data, and the unit's opener.

#include "BindSupport.h"
#include "base/LKPointArray.h"
#include "physics/LKPhysicsBody.h"
#include "physics/LKPhysicsCollisionEvent.h"
#include "physics/LKPhysicsShape.h"
#include "physics/LKPhysicsWorld.h"
#include "script/lbind.h"
#include "script/lbindfix.h"

#include <lua.h>

using namespace lark;
namespace bg = lark::bindgen;

namespace {

// The two optional offsets after the vertices.
bool offsetsFollow(lua_State* L, int first, lbind_Error* err)
{
    return lbind_isnumber(L, first, 1, err) && lbind_isnumber(L, first + 1, 1, err) && lbind_isnoobj(L, first + 2, err);
}

float offsetAt(lua_State* L, int index)
{
    return bg::num<float>(L, index, 0.0f);
}

} // namespace

/* lbind
class LKPhysicsWorld
    createPolygonBody(float mass, LKPointArray points, float offsetX = 0, float offsetY = 0) -> LKPhysicsBody
    createPolygonBody(float mass, table points, float offsetX = 0, float offsetY = 0) -> LKPhysicsBody
        # points: {x1, y1, x2, y2, ...}
class LKPhysicsBody
    addPolygonShape(LKPointArray points, float offsetX = 0, float offsetY = 0) -> LKPhysicsShape
    addPolygonShape(table points, float offsetX = 0, float offsetY = 0) -> LKPhysicsShape
        # points: {x1, y1, x2, y2, ...}
class LKPhysicsCollisionEvent
    getUserData() -> userdata  # what setUserData stored, nil for none
*/

// Tried first: (mass, table, [offsetX, offsetY]); then (mass, LKPointArray, [offsetX, offsetY]).
int lbind_LKPhysicsWorld_luabinding_LKPhysicsWorld_createPolygonBody00(lua_State* L)
{
    lbind_Error err;
    const bool self = lbind_isusertype(L, 1, "LKPhysicsWorld", 0, &err) && lbind_isnumber(L, 2, 0, &err);
    const bool table = self && !lbind_isvaluenil(L, 3, &err) ? lbindfix_istable(L, 3, 0, &err) && offsetsFollow(L, 4, &err) : false;
    if (!table && !(lbind_isusertype(L, 1, "LKPhysicsWorld", 0, &err) && lbind_isnumber(L, 2, 0, &err)
            && lbind_isliveusertype(L, 3, "LKPointArray", 0, &err) && offsetsFollow(L, 4, &err)))
        return lbind_error(L, "#ferror in function 'createPolygonBody'.", &err);
    auto* world = static_cast<LKPhysicsWorld*>(lbind_tousertype(L, 1, nullptr));
    const float mass = bg::num<float>(L, 2, 0.0f);
    const float offsetX = offsetAt(L, 4);
    const float offsetY = offsetAt(L, 5);
    if (!world)
        return lbind_error(L, "invalid 'self' in function 'createPolygonBody'", nullptr);
    auto* points = table ? nullptr : static_cast<LKPointArray*>(lbind_tousertype(L, 3, nullptr));
    if (!table && !points)
        return lbind_error(L, "invalid 'vertexes' in function 'createPolygonBody'", nullptr);
    return lbind_catchexcept(L, [&]() -> int {
        LKPhysicsBody* body = table ? world->createPolygonBody(mass, 3, offsetX, offsetY)
                                    : world->createPolygonBody(mass, points, offsetX, offsetY);
        bg::pushobject(L, body, "LKPhysicsBody");
        return 1;
    });
}

// Tried first: (table, [offsetX, offsetY]); then (LKPointArray, [offsetX, offsetY]).
int lbind_LKPhysicsWorld_luabinding_LKPhysicsBody_addPolygonShape00(lua_State* L)
{
    lbind_Error err;
    const bool self = lbind_isusertype(L, 1, "LKPhysicsBody", 0, &err);
    const bool table = self && !lbind_isvaluenil(L, 2, &err) ? lbindfix_istable(L, 2, 0, &err) && offsetsFollow(L, 3, &err) : false;
    if (!table && !(lbind_isusertype(L, 1, "LKPhysicsBody", 0, &err)
            && lbind_isliveusertype(L, 2, "LKPointArray", 0, &err) && offsetsFollow(L, 3, &err)))
        return lbind_error(L, "#ferror in function 'addPolygonShape'.", &err);
    auto* body = static_cast<LKPhysicsBody*>(lbind_tousertype(L, 1, nullptr));
    const float offsetX = offsetAt(L, 3);
    const float offsetY = offsetAt(L, 4);
    if (!body)
        return lbind_error(L, "invalid 'self' in function 'addPolygonShape'", nullptr);
    auto* points = table ? nullptr : static_cast<LKPointArray*>(lbind_tousertype(L, 2, nullptr));
    if (!table && !points)
        return lbind_error(L, "invalid 'vertexes' in function 'addPolygonShape'", nullptr);
    return lbind_catchexcept(L, [&]() -> int {
        LKPhysicsShape* shape
            = table ? body->addPolygonShape(2, offsetX, offsetY) : body->addPolygonShape(points, offsetX, offsetY);
        bg::pushobject(L, shape, "LKPhysicsShape");
        return 1;
    });
}

// The stored pointer as a light userdata, nil for none.
int lbind_LKPhysicsWorld_luabinding_LKPhysicsCollisionEvent_getUserData00(lua_State* L)
{
    lbind_Error err;
    if (!lbind_isusertype(L, 1, "LKPhysicsCollisionEvent", 0, &err) || !lbind_isnoobj(L, 2, &err))
        return lbind_error(L, "#ferror in function 'getUserData'.", &err);
    auto* event = static_cast<LKPhysicsCollisionEvent*>(lbind_tousertype(L, 1, nullptr));
    if (!event)
        return lbind_error(L, "invalid 'self' in function 'getUserData'", nullptr);
    lbind_pushuserdata(L, event->getUserData());
    return 1;
}

namespace lark {

int lbind_LKPhysicsWorld_luabinding_open(lua_State* L);

int luaopen_LKPhysicsWorld_luabinding(lua_State* L)
{
    lbind_LKPhysicsWorld_luabinding_open(L);
    return 1;
}

} // namespace lark
