/*
 * Checks how objects handed from C++ to Lua are typed, and how the node event listener bindings
 * behave. The push helper stores an object in a Lua global under a declared class name, and
 * scripts run through eval or run then read it back through other bindings. The first test expects
 * a result to carry its dynamic class when the bindings know that class, and the declared class
 * otherwise. The second expects listener ids to grow and errors to report argument positions that
 * count self as 1.
 */
#include "LuaBindingFixture.h"

#include "base/LKComponent.h"
#include "render/LKSprite.h"
#include "scene/LKNode.h"

using namespace lark;
using namespace lark::testing;

namespace {

// A game class the module knows nothing of.
class GameNode : public LKNode { };

class ObjectPushBindingsTest : public LuaBindingTest {
protected:
    // lua_setglobal pops the pushed value into the named global. Each test releases what it
    // created with new once its scripts are done.
    void push(const char* global, LKObject* object, const char* type)
    {
        engine->getLuaStack()->pushLKObject(object, type);
        lua_setglobal(L, global);
    }
};

TEST_F(ObjectPushBindingsTest, ResultsArriveUnderTheirDynamicClassOrTheDeclaredOne)
{
    LKSprite* sprite = new LKSprite();
    GameNode* game = new GameNode();
    push("sprite", sprite, "LKObject");
    push("game", game, "LKNode");
    // GameNode is unknown to the bindings, so the owner comes back under the declared LKNode. The
    // sprite comes back as LKSprite even though it was pushed as LKObject.
    EXPECT_EQ("LKSprite LKNode",
        eval("local c = LKComponent:create() c:setOwner(sprite) local a = lbind.type(c:getOwner()) "
             "c:setOwner(game) return a, lbind.type(c:getOwner())"));
    // The owner read back compares equal to the global pushed earlier, so both refer to the same
    // object.
    EXPECT_EQ(
        "true", eval("local c = LKComponent:create() c:setOwner(sprite) return c:getOwner() == sprite"));
    // Pushed first under a base class, the object still arrives as what it is.
    EXPECT_EQ("LKSprite",
        eval("local a = LKArray:create() a:addObject(sprite) return lbind.type(a:objectAtIndex(0))"));
    sprite->release();
    game->release();
}

TEST_F(ObjectPushBindingsTest, NodeEventListenersTakeHandlerIds)
{
    LKNode* first = new LKNode();
    LKNode* second = new LKNode();
    push("first", first, "LKNode");
    push("second", second, "LKNode");
    EXPECT_EQ("true true",
        eval("local f = function() end local a = first:addNodeEventListener(NODE_EVENT, f) "
             "local b = second:addNodeEventListener(NODE_ENTER_FRAME_EVENT, f, 3) "
             "local c = first:addNodeEventListener(NODE_EVENT, f) return b > a, c > b"));
    EXPECT_EQ("",
        run("first:removeNodeEventListenersByEvent(NODE_EVENT) second:removeNodeEventListenersByTag(3) "
            "first:removeNodeEventListener(99) second:removeAllNodeEventListeners()"));
    // Positions count self as 1. In the first case NODE_EVENT is argument 2, the function 3 and
    // the nil tag 4. The two self errors name the script-listener functions, not the Lua method
    // that was called.
    const ScriptCase errors[] = {
        { "first:addNodeEventListener(NODE_EVENT, function() end, nil)",
            argumentError("addNodeEventListener", 4, "nil", "number") },
        { "first:addNodeEventListener(NODE_EVENT)",
            argumentError("addNodeEventListener", 3, "[no object]", "[not function]") },
        { "LKNode.addNodeEventListener(nil, NODE_EVENT, function() end)",
            "t:1: invalid 'self' in function 'addScriptEventListener'" },
        { "LKNode.removeAllNodeEventListeners(nil)",
            "t:1: invalid 'self' in function 'removeAllScriptEventListeners'" },
        { "first:removeNodeEventListener('x')",
            argumentError("removeNodeEventListener", 2, "string", "number") },
    };
    for (const ScriptCase& c : errors) {
        EXPECT_EQ(c.expected, run(c.script)) << c;
    }
    first->release();
    second->release();
}

} // namespace
