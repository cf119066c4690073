/*
 * Tests how LKLuaEngine delivers native events to Lua listeners. Each test installs the default
 * engine on the script manager, opens a few lbind classes and helper functions on its state, and
 * loads a prelude with the event numbers, a log() that appends lines to the global out, and a
 * __G__TRACKBACK__ that logs errors. Scripts add listeners with addListener, the test calls an
 * engine execute method or drives a node, and output() returns and clears the logged lines, so
 * each check compares the exact order of calls. Most checks also require an empty Lua stack
 * afterwards; touch fixtures add a node and a touch, and a view variant converts locations through
 * the director.
 */
#include "script/LKLuaEngine.h"

#include "actions/LKActionInstant.h"
#include "base/LKArray.h"
#include "base/LKAutoreleasePool.h"
#include "base/LKBool.h"
#include "base/LKDouble.h"
#include "base/LKFloat.h"
#include "base/LKInteger.h"
#include "base/LKNotificationCenter.h"
#include "base/LKSet.h"
#include "base/LKString.h"
#include "nodes/LKMenuItem.h"
#include "platform/EAGLView.h"
#include "platform/LKAccelerometerDelegate.h"
#include "platform/LKClassHash.h"
#include "platform/LKDirectorCaller.h"
#include "platform/LKEGLView.h"
#include "platform/LKGLSurface.h"
#include "scene/LKDirector.h"
#include "scene/LKLayer.h"
#include "scene/LKNode.h"
#include "scene/LKTouch.h"
#include "script/LKLuaStack.h"
#include "script/lbind.h"
#include "script/lbindfix.h"

#include "GLTestSetup.h"
#include "ManualClock.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <lauxlib.h>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

using namespace lark;

namespace {

// A node that reports its destruction, to see when a walk lets go of it.
// Of no registered class: pushed under the class name the caller gives.
class StandIn : public LKNode { };

// Sets a flag owned by the test when destroyed, so the test sees the node freed while a script
// still holds its userdata.
class WatchedNode : public LKNode {
public:
    explicit WatchedNode(bool* destroyed)
        : m_destroyed(destroyed)
    {
    }
    ~WatchedNode() override { *m_destroyed = true; }

private:
    // Points into the test's own frame, so the node must be gone before that test returns.
    bool* m_destroyed;
};

LKObject* objectArg(lua_State* L, int index)
{
    // Null for anything that is not a live lbind object, a destroyed one included.
    return static_cast<LKObject*>(lbind_tousertype(L, index, nullptr));
}

// Checked as a generated binding checks its self argument.
LKScriptEventDispatcher* dispatcherArg(lua_State* L, int index)
{
    // As the listener walk cases expect, a failing check ends the call with a Lua error; both
    // messages name addListener whichever function called this.
    lbind_Error err;
    if (!lbind_isusertype(L, index, "LKNode", 0, &err))
        lbind_error(L, "#ferror in function 'addListener'.", &err);
    // dynamic_cast also refuses an object that passes the LKNode check but is no event dispatcher.
    LKScriptEventDispatcher* owner = dynamic_cast<LKScriptEventDispatcher*>(objectArg(L, index));
    if (!owner)
        lbind_error(L, "invalid 'self' in function 'addListener'", &err);
    return owner;
}

// addListener(object, event, function) -> listener id
int luaAddListener(lua_State* L)
{
    LKScriptEventDispatcher* owner = dispatcherArg(L, 1);
    const int event = static_cast<int>(luaL_checknumber(L, 2));
    // Keeps the function at 3 and turns it into a handler id, which the node's listener list
    // stores.
    const int handler = lbindfix_ref_function(L, 3, 0);
    // The listener id returned here is what removeListener takes.
    lua_pushnumber(L, owner->addScriptEventListener(event, handler));
    return 1;
}

int luaRemoveListener(lua_State* L)
{
    dispatcherArg(L, 1)->removeScriptEventListener(static_cast<int>(luaL_checknumber(L, 2)));
    return 0;
}

int luaRemoveAllListeners(lua_State* L)
{
    dispatcherArg(L, 1)->removeAllScriptEventListeners();
    return 0;
}

int luaReleaseObject(lua_State* L)
{
    // Releasing the last reference destroys the object while scripts still hold its userdata; the
    // destruction tests rely on this.
    if (LKObject* object = objectArg(L, 1))
        object->release();
    return 0;
}

// sendNodeEvent(node, action): a native event raised from inside a script call.
int luaSendNodeEvent(lua_State* L)
{
    // Calls the installed engine directly, so a node event starts a second listener walk inside
    // the current one.
    LKNode* node = dynamic_cast<LKNode*>(dispatcherArg(L, 1));
    const int action = static_cast<int>(luaL_checknumber(L, 2));
    lua_pushnumber(
        L, LKScriptEngineManager::sharedManager()->getScriptEngine()->executeNodeEvent(node, action));
    return 1;
}

// nativeAssert(message): a native assertion failing while a script runs.
int luaNativeAssert(lua_State* L)
{
    const char* message = lua_tostring(L, 1);
    // handleAssert is expected to unwind the running listener; the string pushed after it is
    // reached only if it does not.
    LKScriptEngineManager::sharedManager()->getScriptEngine()->handleAssert(message);
    lua_pushstring(L, "assertion did not raise");
    return 1;
}

// ref(function) -> handler id
int luaRef(lua_State* L)
{
    // Hands scripts a numeric handler id for the engine's execute calls.
    lua_pushnumber(L, lbindfix_ref_function(L, 1, 0));
    return 1;
}

// Classes the events push objects under, with the dynamic types the tests use.
void openTestClasses(lua_State* L)
{
    // Each class with its base; LKTableView and LKTableViewCell appear only as names the table
    // view events push under.
    static const struct {
        const char* name;
        const char* base;
    } classes[] = {
        { "LKObject", "" },
        { "LKNode", "LKObject" },
        { "LKLayer", "LKNode" },
        { "LKMenuItem", "LKNode" },
        { "LKTableView", "LKNode" },
        { "LKTableViewCell", "LKNode" },
    };
    lbind_open(L);
    for (const auto& type : classes)
        lbind_usertype(L, type.name);
    lbind_module(L, nullptr, false);
    lbind_beginmodule(L, nullptr);
    for (const auto& type : classes)
        lbind_cclass(L, type.name, type.name, type.base, nullptr);
    lbind_endmodule(L);

    // Maps a C++ dynamic type to its class name, so a node pushed under a base name such as
    // LKObject reads as LKNode.
    lbindfix_add_type_mapping(class_hash_code(typeid(LKNode)), "LKNode");
    lbindfix_add_type_mapping(class_hash_code(typeid(LKLayer)), "LKLayer");
    lbindfix_add_type_mapping(class_hash_code(typeid(LKMenuItem)), "LKMenuItem");

    lua_register(L, "addListener", luaAddListener);
    lua_register(L, "removeListener", luaRemoveListener);
    lua_register(L, "removeAllListeners", luaRemoveAllListeners);
    lua_register(L, "releaseObject", luaReleaseObject);
    lua_register(L, "ref", luaRef);
    lua_register(L, "sendNodeEvent", luaSendNodeEvent);
    lua_register(L, "nativeAssert", luaNativeAssert);
}

// log() joins all its arguments with spaces, nils included, into one entry of out;
// __G__TRACKBACK__ logs each error with a TRACKBACK prefix and returns the message.
const char* const kPrelude = R"(
NODE_EVENT, NODE_ENTER_FRAME_EVENT, NODE_TOUCH_EVENT, NODE_TOUCH_CAPTURE_EVENT = 0, 1, 2, 3
MENU_ITEM_CLICKED_EVENT, ACCELERATE_EVENT, KEYPAD_EVENT = 4, 5, 6
out = {}
function log(...)
    local parts = {}
    for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
    out[#out + 1] = table.concat(parts, ' ')
end
function __G__TRACKBACK__(message)
    log('TRACKBACK ' .. tostring(message))
    return message
end
)";

class LuaEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A pool is pushed for the objects the tests autorelease; TearDown purges the pool
        // manager.
        LKPoolManager::sharedPoolManager()->push();
        engine = LKLuaEngine::defaultEngine();
        LKScriptEngineManager::sharedManager()->setScriptEngine(engine);
        stack = engine->getLuaStack();
        L = stack->getLuaState();
        openTestClasses(L);
        // SetUp fails with the Lua error text if the prelude does not load.
        ASSERT_EQ(luaL_dostring(L, kPrelude), 0) << lua_tostring(L, -1);
        lua_settop(L, 0);
    }

    void TearDown() override
    {
        LKPoolManager::purgePoolManager();
        LKScriptEngineManager::purgeSharedManager();
    }

    // Runs a chunk whose errors must show; the engine's own runs report nothing.
    void run(const char* chunk)
    {
        // Unlike the engine's own runs, a failing chunk here fails the test with its text; the
        // stack is emptied afterwards.
        ASSERT_EQ(luaL_dostring(L, chunk), 0) << lua_tostring(L, -1);
        lua_settop(L, 0);
    }

    // Makes the object a Lua global under the given class.
    void setGlobal(const char* name, LKObject* object, const char* className)
    {
        stack->pushLKObject(object, className);
        lua_setglobal(L, name);
    }

    // What the scripts logged since the last call, one line per log call.
    std::string output()
    {
        // Reads out as a sequence, one line per entry, then replaces it with a new table so the
        // next call sees only later logs.
        lua_getglobal(L, "out");
        std::string text;
        const int count = static_cast<int>(lua_objlen(L, -1));
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(L, -1, i);
            text += lua_tostring(L, -1);
            text += '\n';
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        lua_newtable(L);
        lua_setglobal(L, "out");
        return text;
    }

    int top() { return lua_gettop(L); }

    LKNode* makeNode()
    {
        // Unlike the nodes made with new, these are never released by the tests.
        LKNode* node = LKNode::create();
        return node;
    }

    LKLuaEngine* engine = nullptr;
    LKLuaStack* stack = nullptr;
    lua_State* L = nullptr;
};

// Engine and installation

TEST_F(LuaEngineTest, DefaultEngineIsOneEngineUntilDestroyed)
{
    // defaultEngine answers the installed engine again.
    EXPECT_EQ(LKLuaEngine::defaultEngine(), engine);
    EXPECT_EQ(engine->getScriptType(), kScriptTypeLua);
    ASSERT_NE(stack, nullptr);
    EXPECT_GE(stack->retainCount(), 1u);

    // Replacing the installed engine destroys it; the next request makes a new one.
    LKScriptEngineManager::sharedManager()->setScriptEngine(nullptr);
    // A new engine with a stack of its own.
    LKLuaEngine* second = LKLuaEngine::defaultEngine();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->getLuaStack(), nullptr);
    LKScriptEngineManager::sharedManager()->setScriptEngine(second);
    // TearDown then finds the new engine installed.
    engine = second;
}

TEST_F(LuaEngineTest, ObjectsPushedBeforeTheEngineGoesOutliveItSafely)
{
    // Made with new: the test holds the only native reference until the release below.
    LKNode* node = new LKNode();
    setGlobal("kept", node, "LKNode");
    // Nodes with listeners tell the engine when they go; the state is closed by then.
    run("addListener(kept, NODE_EVENT, function() end)");
    // The engine is destroyed while the node still has a listener; the release after it must not
    // crash.
    LKScriptEngineManager::sharedManager()->setScriptEngine(nullptr);
    node->release();
}

// Forwarded operations empty the Lua stack after them.
TEST_F(LuaEngineTest, ForwardedOperationsReturnTheStackResultAndEmptyTheStack)
{
    run("function answer(a, b) return a + b end");
    // The chunk's returned number becomes the result, and the stack is emptied.
    EXPECT_EQ(engine->executeString("return 42"), 42);
    EXPECT_EQ(top(), 0);
    // A syntax error, a missing file and, below, a missing global function each give 0 and still
    // leave the stack empty.
    EXPECT_EQ(engine->executeString("this is not Lua"), 0);
    EXPECT_EQ(top(), 0);
    EXPECT_EQ(engine->executeScriptFile("no/such/script.lua"), 0);
    EXPECT_EQ(top(), 0);

    // Values pushed before executeGlobalFunction are its arguments: 40 + 2.
    stack->pushInt(40);
    stack->pushInt(2);
    EXPECT_EQ(engine->executeGlobalFunction("answer", 2), 42);
    EXPECT_EQ(top(), 0);
    // The argument is cleared even though the function is missing.
    stack->pushInt(1);
    EXPECT_EQ(engine->executeGlobalFunction("missing", 1), 0);
    EXPECT_EQ(top(), 0);

    // Outside any script call handleAssert answers false and leaves the stack alone.
    EXPECT_FALSE(engine->handleAssert("outside any call"));
    EXPECT_EQ(top(), 0);
}

TEST_F(LuaEngineTest, ReallocatedHandlerCallsTheSameFunctionAndIsReleasedOnItsOwn)
{
    // ref gives the function a handler id, which the script keeps as a number.
    run("handler = ref(function(dt) log('called', dt) end)");
    lua_getglobal(L, "handler");
    const int handler = static_cast<int>(lua_tonumber(L, -1));
    lua_pop(L, 1);

    // The copy is a new, larger id for the same function; removing the original leaves the copy
    // working, so only the second schedule logs.
    const int copy = engine->reallocateScriptHandler(handler);
    EXPECT_EQ(top(), 0);
    EXPECT_GT(copy, handler);
    engine->removeScriptHandler(handler);
    engine->executeSchedule(handler, 1);
    engine->executeSchedule(copy, 2);
    EXPECT_EQ(output(), "called 2\n");
    // A removed handler cannot be reallocated: -1, with nothing left on the stack.
    EXPECT_EQ(engine->reallocateScriptHandler(handler), -1);
    EXPECT_EQ(top(), 0);
}

// Node events and the listener walk

TEST_F(LuaEngineTest, NodeEventsNameTheActionAndIgnoreUnknownOnes)
{
    LKNode* node = makeNode();
    setGlobal("node", node, "LKNode");
    run("addListener(node, NODE_EVENT, function(event) log(event.name) end)");

    // Actions 0 to 4 have names, any other calls no listener, and every call answers 0.
    const struct {
        int action;
        const char* expected;
    } cases[] = {
        { 0, "enter\n" },
        { 1, "exit\n" },
        { 2, "enterTransitionFinish\n" },
        { 3, "exitTransitionStart\n" },
        { 4, "cleanup\n" },
        { 5, "" },
        { -1, "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine->executeNodeEvent(node, c.action), 0);
        EXPECT_EQ(output(), c.expected) << "action " << c.action;
        EXPECT_EQ(top(), 0);
    }
}

TEST_F(LuaEngineTest, NodeLifecycleReachesTheScriptsThroughTheEngine)
{
    LKNode* parent = makeNode();
    LKNode* child = makeNode();
    setGlobal("child", child, "LKNode");
    run("addListener(child, NODE_EVENT, function(event) log(event.name) end)");
    // Adding, entering, exiting, then removing the child with cleanup gives enter, exit and
    // cleanup in that order.
    parent->addChild(child);
    parent->onEnter();
    parent->onExit();
    parent->removeChild(child, true);
    EXPECT_EQ(output(), "enter\nexit\ncleanup\n");
}

// Each case adds listeners to `node`; the node event "enter" is then sent twice.
TEST_F(LuaEngineTest, ListenerWalkIsLastToFirstAndSafeAgainstChangesDuringIt)
{
    // Each expected text covers both sends; a listener added in the first walk runs only in the
    // second, before the older one, so the trace reads x, new, x.
    const struct {
        const char* name;
        const char* script;
        const char* expected;
    } cases[] = {
        { "later-added first, one shared table",
            "addListener(node, NODE_EVENT, function(e) log('first-added', e.name, e.mark) end)\n"
            "addListener(node, NODE_EVENT, function(e) e.mark = 'seen'; log('second-added', e.name) end)",
            "second-added enter\nfirst-added enter seen\nsecond-added enter\nfirst-added enter seen\n" },
        { "other events and removed listeners are not called",
            "addListener(node, NODE_ENTER_FRAME_EVENT, function() log('frame') end)\n"
            "local gone = addListener(node, NODE_EVENT, function() log('gone') end)\n"
            "addListener(node, NODE_EVENT, function() log('live') end)\n"
            "removeListener(node, gone)",
            "live\nlive\n" },
        { "a listener removing itself",
            "local id\n"
            "id = addListener(node, NODE_EVENT, function() log('once'); removeListener(node, id) end)",
            "once\n" },
        { "a listener removing one not yet reached",
            "local a = addListener(node, NODE_EVENT, function() log('a') end)\n"
            "addListener(node, NODE_EVENT, function() log('b'); removeListener(node, a) end)",
            "b\nb\n" },
        { "a listener removing every listener",
            "addListener(node, NODE_EVENT, function() log('a') end)\n"
            "addListener(node, NODE_EVENT, function() log('b'); removeAllListeners(node) end)",
            "b\n" },
        { "a listener added during the walk waits for the next event",
            "local added = false\n"
            "addListener(node, NODE_EVENT, function()\n"
            "    log('x')\n"
            "    if not added then added = true; addListener(node, NODE_EVENT, function() log('new') end) "
            "end\n"
            "end)",
            "x\nnew\nx\n" },
        { "an error reaches the traceback and the walk goes on",
            "addListener(node, NODE_EVENT, function() log('after') end)\n"
            "addListener(node, NODE_EVENT, function() error('boom', 0) end)",
            "TRACKBACK boom\nafter\nTRACKBACK boom\nafter\n" },
        { "an error from native code reaches the traceback",
            "addListener(node, NODE_EVENT, function() log('after') end)\n"
            "addListener(node, NODE_EVENT, function() addListener(42, 0, print) end)",
            "TRACKBACK [string \"addListener(node, NODE_EVENT, function() lo...\"]:2: error in function 'addListener'.\n     argument #1 is 'number'; 'LKNode' expected.\n\n"
            "after\n"
            "TRACKBACK [string \"addListener(node, NODE_EVENT, function() lo...\"]:2: error in function 'addListener'.\n     argument #1 is 'number'; 'LKNode' expected.\n\n"
            "after\n" },
        { "a destroyed object as self is refused with a Lua error",
            "addListener(node, NODE_EVENT, function() log('after') end)\n"
            "addListener(node, NODE_EVENT, function() addListener(dead, NODE_EVENT, print) end)",
            "TRACKBACK [string \"addListener(node, NODE_EVENT, function() lo...\"]:2: invalid 'self' in function 'addListener'\nafter\n"
            "TRACKBACK [string \"addListener(node, NODE_EVENT, function() lo...\"]:2: invalid 'self' in function 'addListener'\nafter\n" },
    };
    // Its only reference is released at once, so the global is a userdata of a destroyed node,
    // used as a dead self.
    LKNode* dead = new LKNode();
    setGlobal("dead", dead, "LKNode");
    dead->release();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh node per case, so no listener carries over; it is released at the end of the
        // case.
        LKNode* node = new LKNode();
        setGlobal("node", node, "LKNode");
        run(c.script);
        engine->executeNodeEvent(node, kNodeOnEnter);
        engine->executeNodeEvent(node, kNodeOnEnter);
        EXPECT_EQ(output(), c.expected);
        EXPECT_EQ(top(), 0);
        node->release();
    }
}

TEST_F(LuaEngineTest, ListenerThatDestroysItsNodeLetsTheWalkFinish)
{
    bool destroyed = false;
    LKNode* node = new WatchedNode(&destroyed);
    setGlobal("node", node, "LKNode");
    // The script holds the node's only reference and lets it go in the middle of the walk.
    run("addListener(node, NODE_EVENT, function(e) log('still called', e.name) end)\n"
        "addListener(node, NODE_EVENT, function() releaseObject(node); log('released') end)");
    // The later-added listener runs first and destroys the node; the walk must still call the
    // earlier one, and the userdata then reads as null.
    engine->executeNodeEvent(node, kNodeOnExit);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(output(), "released\nstill called exit\n");
    run("log(lbind.isnull(node))");
    EXPECT_EQ(output(), "true\n");
}

TEST_F(LuaEngineTest, EventsRaisedInsideAListenerDoNotDisturbTheOuterWalk)
{
    LKNode* outer = makeNode();
    LKNode* inner = makeNode();
    setGlobal("outer", outer, "LKNode");
    setGlobal("inner", inner, "LKNode");
    // The outer walk's second listener raises an exit on inner, then a native assert; afterwards
    // the walk goes on to the outer first-added listener.
    run("addListener(inner, NODE_EVENT, function(e) log('inner', e.name) end)\n"
        "addListener(outer, NODE_EVENT, function(e) log('outer first-added', e.name) end)\n"
        "addListener(outer, NODE_EVENT, function(e)\n"
        "    log('outer', e.name)\n"
        "    sendNodeEvent(inner, 1)\n"
        "    log('outer again', e.name, nativeAssert('inside'))\n"
        "end)");
    EXPECT_EQ(engine->executeNodeEvent(outer, kNodeOnEnter), 0);
    // The assertion unwinds the listener it failed in, and only that one.
    EXPECT_EQ(output(),
        "outer enter\ninner exit\nTRACKBACK ASSERT FAILED ON LUA EXECUTE: inside\nouter first-added enter\n");
    EXPECT_EQ(top(), 0);
}

TEST_F(LuaEngineTest, EnterFrameListenersReceiveTheFrameTime)
{
    LKNode* node = makeNode();
    setGlobal("node", node, "LKNode");
    run("addListener(node, NODE_ENTER_FRAME_EVENT, function(dt) log('a', dt) end)\n"
        "addListener(node, NODE_ENTER_FRAME_EVENT, function(dt) log('b', dt); return 'left' end)\n"
        "addListener(node, NODE_EVENT, function() log('not a frame') end)");
    // Frame listeners get the delta as a plain number and other listeners stay silent; the
    // returned 'left' is ignored and the result is 0.
    EXPECT_EQ(engine->executeNodeEnterFrameEvent(node, 0.25f), 0);
    EXPECT_EQ(output(), "b 0.25\na 0.25\n");
    EXPECT_EQ(top(), 0);
}

// A newcomer's first error in a frame listener, with no __G__TRACKBACK__ defined, shows in the log
// with its traceback, once a second rather than once a frame; the walk goes on to the next listener.
TEST_F(LuaEngineTest, FrameListenerErrorsWithoutTheScriptsHandlerAreLoggedOnceASecond)
{
    // A clock the test moves by hand, so the once-a-second limit depends on the steps below and
    // not on real time.
    lark::testing::ManualClock clock(1000000000000);
    LKNode* node = makeNode();
    setGlobal("node", node, "LKNode");
    // Without __G__TRACKBACK__ the engine logs the error itself; the failing listener is added
    // last, so it runs before 'after' in each frame.
    run("__G__TRACKBACK__ = nil\n"
        "addListener(node, NODE_ENTER_FRAME_EVENT, function(dt) log('after', dt) end)\n"
        "addListener(node, NODE_ENTER_FRAME_EVENT, function(dt) local player = nil; player.x = dt end)");
    ::testing::internal::CaptureStdout();
    for (int frame = 0; frame < 120; ++frame) {
        EXPECT_EQ(engine->executeNodeEnterFrameEvent(node, 1.0f / 60), 0);
        clock.advance(16667);
    }
    const std::string logged = ::testing::internal::GetCapturedStdout();
    // The first captured line must be the engine's message with the chunk position and the start
    // of a traceback.
    const std::string line = "Lark: Lua error (no __G__TRACKBACK__ defined): [string \"__G__TRACKBACK__ = "
                             "nil...\"]:3: attempt to index local 'player' (a nil value)\nstack traceback:\n";
    EXPECT_EQ(logged.find(line), 0u) << logged;
    size_t count = 0;
    // Counts the engine's lines over all 120 frames: two, not one per frame.
    for (size_t at = logged.find("Lark: "); at != std::string::npos; at = logged.find("Lark: ", at + 1))
        ++count;
    EXPECT_EQ(count, 2u) << logged;
    const std::string walked = output();
    // The earlier listener still ran in each frame.
    EXPECT_EQ(std::count(walked.begin(), walked.end(), '\n'), 120) << "the listener after the failing one";
    EXPECT_EQ(top(), 0);
}

TEST_F(LuaEngineTest, EnterFrameListenerReleasingItsNodeDuringUpdate)
{
    bool destroyed = false;
    LKNode* node = new WatchedNode(&destroyed);
    setGlobal("node", node, "LKNode");
    run("addListener(node, NODE_ENTER_FRAME_EVENT, function() log('last') end)\n"
        "addListener(node, NODE_ENTER_FRAME_EVENT, function() releaseObject(node) end)");
    // update() delivers the frame event itself; the later listener releases the node, and the
    // earlier one still logs.
    node->update(0.5f);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(output(), "last\n");
}

// Touches

class LuaEngineTouchTest : public LuaEngineTest {
protected:
    void SetUp() override
    {
        LuaEngineTest::SetUp();
        node = makeNode();
        setGlobal("node", node, "LKNode");
        // Two updates with the same id: the second location becomes current and the first the
        // previous, read as x 11, y 22, prevX 10, prevY 20.
        touch = new LKTouch();
        touch->setTouchInfo(0, 10, 20);
        touch->setTouchInfo(0, 11, 22);
    }

    void TearDown() override
    {
        touch->release();
        LuaEngineTest::TearDown();
    }

    LKNode* node = nullptr;
    LKTouch* touch = nullptr;
};

TEST_F(LuaEngineTouchTest, SingleTouchTableCarriesNamePhaseAndLocations)
{
    run("addListener(node, NODE_TOUCH_EVENT, function(e)\n"
        "    log(e.name, e.mode, e.phase, e.x, e.y, e.prevX, e.prevY, e.points)\n"
        "    return true\n"
        "end)\n"
        "addListener(node, NODE_TOUCH_CAPTURE_EVENT, function(e) log(e.name, e.phase); return true end)");
    // Without a GL view the director leaves view points as they are.
    EXPECT_EQ(engine->executeNodeTouchEvent(node, 0, touch, 1), 1);
    EXPECT_EQ(engine->executeNodeTouchEvent(node, 1, touch, 0), 1);
    EXPECT_EQ(engine->executeNodeTouchEvent(node, 3, touch, 1), 1);
    EXPECT_EQ(engine->executeNodeTouchEvent(node, 2, touch, 7), 1);
    EXPECT_EQ(output(),
        "began 1 targeting 11 22 10 20 nil\nmoved capturing\ncancelled 1 targeting 11 22 10 20 nil\n"
        "ended 1 unknown 11 22 10 20 nil\n");
    EXPECT_EQ(top(), 0);

    // Event numbers outside 0 to 3 call nothing and answer 0.
    for (int unknown : { 4, 5, -1 })
        EXPECT_EQ(engine->executeNodeTouchEvent(node, unknown, touch, 1), 0) << unknown;
    EXPECT_EQ(output(), "");
}

// Listener "yes" returns true, "no" false; "no" was added last and is asked first.
TEST_F(LuaEngineTouchTest, SingleTouchClaimsFollowTheBeganAnswer)
{
    // Rows run in order on one touch, so the targeting moved and ended depend on the began before
    // them.
    const struct {
        int phase;
        int event;
        int expectedResult;
        const char* expectedCalls;
    } sequence[] = {
        // Targeting: refusing the began drops the listener for the rest of the touch.
        { 1, 0, 0, "no began\nyes began\n" },
        { 1, 1, 1, "yes moved\n" },
        { 1, 2, 1, "yes ended\n" },
        { 1, 0, 0, "no began\nyes began\n" },
        { 1, 3, 1, "yes cancelled\n" },
        // Capturing: any refusal of began or moved refuses; ended and cancelled always pass.
        { 0, 0, 0, "no began\nyes began\n" },
        { 0, 1, 0, "no moved\nyes moved\n" },
        { 0, 2, 1, "no ended\nyes ended\n" },
        { 0, 3, 1, "no cancelled\nyes cancelled\n" },
    };
    run("for _, event in ipairs({ NODE_TOUCH_EVENT, NODE_TOUCH_CAPTURE_EVENT }) do\n"
        "    addListener(node, event, function(e) log('yes', e.name); return true end)\n"
        "    addListener(node, event, function(e) log('no', e.name); return false end)\n"
        "end");
    for (const auto& step : sequence) {
        SCOPED_TRACE(::testing::Message() << "phase " << step.phase << " event " << step.event);
        EXPECT_EQ(engine->executeNodeTouchEvent(node, step.event, touch, step.phase), step.expectedResult);
        EXPECT_EQ(output(), step.expectedCalls);
    }
}

TEST_F(LuaEngineTouchTest, SingleTouchAnswersAreReadAsIntegers)
{
    // An answer claims when it reads as a nonzero integer: 1 and the string '2' claim, while 0, a
    // non-numeric string, nil, a table or an error do not.
    const struct {
        const char* answer;
        int expected;
    } cases[] = {
        { "1", 1 },
        { "0", 0 },
        { "'2'", 1 },
        { "'yes'", 0 },
        { "nil", 0 },
        { "{}", 0 },
        { "error('refused', 0)", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // A fresh node per answer, so earlier listeners do not answer too.
        LKNode* fresh = new LKNode();
        setGlobal("fresh", fresh, "LKNode");
        run((std::string("addListener(fresh, NODE_TOUCH_EVENT, function() return ") + c.answer + " end)")
                .c_str());
        EXPECT_EQ(engine->executeNodeTouchEvent(fresh, 0, touch, 1), c.expected);
        // Clears the log without checking it.
        output();
        fresh->release();
    }
}

TEST_F(LuaEngineTouchTest, MultiTouchPointsAreKeyedByTheTouchIdAsText)
{
    LKTouch* third = new LKTouch();
    // A second touch, id 3, whose current and previous locations are equal.
    third->setTouchInfo(3, 100, 200);
    third->setTouchInfo(3, 100, 200);
    LKSet* touches = LKSet::create();
    touches->addObject(touch);
    touches->addObject(third);
    third->release();

    run("addListener(node, NODE_TOUCH_EVENT, function(e)\n"
        "    local keys = {}\n"
        "    for key, point in pairs(e.points) do\n"
        "        keys[#keys + 1] = type(key) .. ' ' .. key .. ': ' .. type(point.id) .. ' ' .. point.id .. ' "
        "'\n"
        "            .. point.x .. ' ' .. point.y .. ' ' .. point.prevX .. ' ' .. point.prevY\n"
        "    end\n"
        "    table.sort(keys)\n"
        "    log(e.name, e.mode, e.phase, e.points[3], table.concat(keys, ', '))\n"
        "    return false\n"
        "end)");
    // Touches events 0 to 5 carry these names; each reaches the listener, and the answer is 1 even
    // though it returns false.
    const char* const names[] = { "began", "moved", "ended", "cancelled", "added", "removed" };
    for (int event = 0; event < 6; ++event) {
        EXPECT_EQ(engine->executeNodeTouchesEvent(node, event, touches, 1), 1);
        // points is keyed by the touch id as text, so e.points[3] is nil, and each point's id is
        // text too.
        EXPECT_EQ(output(),
            std::string(names[event])
                + " 0 targeting nil string 0: string 0 11 22 10 20, string 3: string 3 100 200 100 200\n");
    }
    EXPECT_EQ(top(), 0);
    // Event 6 and a null set give 0; phase 0 reaches no listener here, as only a NODE_TOUCH_EVENT
    // listener exists, yet answers 1.
    EXPECT_EQ(engine->executeNodeTouchesEvent(node, 6, touches, 1), 0);
    EXPECT_EQ(engine->executeNodeTouchesEvent(node, 0, nullptr, 1), 0);
    EXPECT_EQ(engine->executeNodeTouchesEvent(node, 0, touches, 0), 1);
    EXPECT_EQ(output(), "");
}

// With a view, touch locations reach the scripts in GL coordinates: y grows upward.
class LuaEngineViewTouchTest : public LuaEngineTouchTest {
protected:
    static void SetUpTestSuite()
    {
        lark::testing::requireGLES2();
        // One headless 48 by 32 surface shared by every test of the suite.
        s_view = EAGLView::viewWithSurface(
            LKGLSurface::create(LKGLSurface::kHeadless, 48, 32, nullptr), kEAGLColorFormatRGBA8, 0x88F0);
    }

    static void TearDownTestSuite() { s_view.reset(); }

    void SetUp() override
    {
        ASSERT_NE(s_view, nullptr);
        // The context must be current before the director is set up with the view.
        ASSERT_TRUE(s_view->makeContextCurrent());
        LuaEngineTouchTest::SetUp();
        LKDirector* director = LKDirector::sharedDirector();
        director->setOpenGLView(LKEGLView::sharedOpenGLView());
        director->setProjection(kLKDirectorProjection2D);
    }

    void TearDown() override
    {
        LuaEngineTouchTest::TearDown();
        // Undoes the director setup made in SetUp.
        LKDirector::sharedDirector()->release();
        LKDirectorCaller::destroy();
    }

    static std::unique_ptr<EAGLView> s_view;
};

std::unique_ptr<EAGLView> LuaEngineViewTouchTest::s_view;

TEST_F(LuaEngineViewTouchTest, LocationsAreConvertedByTheDirector)
{
    LKTouch* other = new LKTouch();
    other->setTouchInfo(3, 4, 30);
    other->setTouchInfo(3, 4, 30);
    LKSet* touches = LKSet::create();
    touches->addObject(touch);
    touches->addObject(other);
    other->release();
    run("addListener(node, NODE_TOUCH_EVENT, function(e)\n"
        "    if e.points then\n"
        "        for _, id in ipairs({ '0', '3' }) do\n"
        "            local p = e.points[id]\n"
        "            log(id, string.format('%.2f %.2f %.2f %.2f', p.x, p.y, p.prevX, p.prevY))\n"
        "        end\n"
        "    else\n"
        "        log(e.name, string.format('%.2f %.2f %.2f %.2f', e.x, e.y, e.prevX, e.prevY))\n"
        "    end\n"
        "    return true\n"
        "end)");
    EXPECT_EQ(engine->executeNodeTouchEvent(node, 0, touch, 1), 1);
    EXPECT_EQ(engine->executeNodeTouchesEvent(node, 1, touches, 1), 1);
    // In the 32-high view y is flipped: touch y 22 becomes 10 and 20 becomes 12, the other touch's
    // 30 becomes 2, while x is unchanged.
    EXPECT_EQ(output(), "began 11.00 10.00 10.00 12.00\n0 11.00 10.00 10.00 12.00\n3 4.00 2.00 4.00 2.00\n");
}

// Layers: keypad and accelerometer

TEST_F(LuaEngineTest, KeypadCodesBecomeKeyNames)
{
    LKLayer* layer = LKLayer::create();
    setGlobal("layer", layer, "LKLayer");
    run("addListener(layer, KEYPAD_EVENT, function(e) log(e.name, e.key) end)");
    const struct {
        int code;
        const char* expected;
    } cases[] = { { 1, "clicked back\n" }, { 2, "clicked menu\n" }, { 3, "" }, { 0, "" } };
    for (const auto& c : cases) {
        EXPECT_EQ(engine->executeLayerKeypadEvent(layer, c.code), 0);
        EXPECT_EQ(output(), c.expected) << c.code;
        EXPECT_EQ(top(), 0);
    }
    // Through the layer's own keypad callbacks.
    layer->keyBackClicked();
    layer->keyMenuClicked();
    EXPECT_EQ(output(), "clicked back\nclicked menu\n");
}

TEST_F(LuaEngineTest, AccelerationArrivesInSinglePrecision)
{
    LKLayer* layer = LKLayer::create();
    setGlobal("layer", layer, "LKLayer");
    run("addListener(layer, ACCELERATE_EVENT, function(e)\n"
        "    log(e.name, e.x == 0.1, string.format('%.9g %.9g %.9g %.9g', e.x, e.y, e.z, e.timestamp))\n"
        "end)");
    LKAcceleration acceleration;
    acceleration.x = 0.1;
    acceleration.y = -1;
    acceleration.z = 2.5;
    acceleration.timestamp = 1234.5;
    EXPECT_EQ(engine->executeAccelerometerEvent(layer, &acceleration), 0);
    // The components arrive as floats: 0.1 no longer equals the double 0.1 and prints as
    // 0.100000001, while -1, 2.5 and 1234.5 are exact in single precision.
    EXPECT_EQ(output(), "changed false 0.100000001 -1 2.5 1234.5\n");
    // A null acceleration calls nothing.
    EXPECT_EQ(engine->executeAccelerometerEvent(layer, nullptr), 0);
    EXPECT_EQ(output(), "");
}

// Menu items, notifications, actions, schedules

TEST_F(LuaEngineTest, MenuItemListenersReceiveTagAndItem)
{
    LKMenuItem* item = new LKMenuItem();
    item->setTag(7);
    setGlobal("item", item, "LKMenuItem");
    run("addListener(item, MENU_ITEM_CLICKED_EVENT, function(tag, sender)\n"
        "    log('clicked', tag, sender == item, lbind.type(sender))\n"
        "end)");
    // The listener gets the item's tag and the item itself, as LKMenuItem.
    EXPECT_EQ(engine->executeMenuItemEvent(item), 0);
    EXPECT_EQ(output(), "clicked 7 true LKMenuItem\n");
    EXPECT_EQ(top(), 0);
    // A null item calls nothing and answers 0.
    EXPECT_EQ(engine->executeMenuItemEvent(nullptr), 0);
    item->release();
}

TEST_F(LuaEngineTest, NotificationsCallEachObserversOwnHandler)
{
    LKNotificationCenter* center = LKNotificationCenter::sharedNotificationCenter();
    LKObject* first = new LKObject();
    LKObject* second = new LKObject();
    LKNode* payload = makeNode();
    run("firstHandler = ref(function(name, object) log('first', name, lbind.type(object)) end)\n"
        "secondHandler = ref(function(name, object) log('second', name, lbind.type(object)); return 5 end)");
    lua_getglobal(L, "firstHandler");
    lua_getglobal(L, "secondHandler");
    const int firstHandler = static_cast<int>(lua_tonumber(L, -2));
    const int secondHandler = static_cast<int>(lua_tonumber(L, -1));
    lua_settop(L, 0);
    // Two observers of one name, each with its own handler; a post calls both in registration
    // order, with nil or the payload as the object.
    center->registerScriptObserver(first, firstHandler, "GAME_EVENT");
    center->registerScriptObserver(second, secondHandler, "GAME_EVENT");

    center->postNotification("GAME_EVENT");
    EXPECT_EQ(output(), "first GAME_EVENT nil\nsecond GAME_EVENT nil\n");
    center->postNotification("GAME_EVENT", payload);
    EXPECT_EQ(output(), "first GAME_EVENT LKNode\nsecond GAME_EVENT LKNode\n");

    // Calls only the given handler and answers its result, 5.
    EXPECT_EQ(engine->executeNotificationEvent(center, "GAME_EVENT", payload, secondHandler), 5);
    EXPECT_EQ(output(), "second GAME_EVENT LKNode\n");
    EXPECT_EQ(top(), 0);
    // Missing handlers give 0, log nothing and leave the stack empty.
    for (int missing : { 0, -1, 999 }) {
        EXPECT_EQ(engine->executeNotificationEvent(center, "GAME_EVENT", nullptr, missing), 0);
        EXPECT_EQ(top(), 0);
    }
    EXPECT_EQ(output(), "");

    // Purged before the observers it holds are released.
    LKNotificationCenter::purgeNotificationCenter();
    first->release();
    second->release();
}

TEST_F(LuaEngineTest, CallFuncActionsPassTheirTargetNode)
{
    LKNode* target = makeNode();
    run("handler = ref(function(node) log('called', lbind.type(node)); return 3 end)");
    lua_getglobal(L, "handler");
    const int handler = static_cast<int>(lua_tonumber(L, -1));
    lua_pop(L, 1);

    LKCallFunc* plain = LKCallFunc::create(handler);
    plain->retain();
    EXPECT_EQ(engine->executeCallFuncActionEvent(plain, target), 3);
    // A null target reaches the handler as nil; the handler's 3 is the answer both times.
    EXPECT_EQ(engine->executeCallFuncActionEvent(plain, nullptr), 3);
    EXPECT_EQ(output(), "called LKNode\ncalled nil\n");
    EXPECT_EQ(top(), 0);

    // Handler 0 and a null action call nothing.
    LKCallFunc* none = LKCallFunc::create(0);
    EXPECT_EQ(engine->executeCallFuncActionEvent(none, target), 0);
    EXPECT_EQ(engine->executeCallFuncActionEvent(nullptr, target), 0);
    EXPECT_EQ(output(), "");
    plain->release();
}

TEST_F(LuaEngineTest, ScheduledFunctionsReceiveTheElapsedTime)
{
    run("handler = ref(function(dt, extra) log('tick', dt, extra); return dt * 10 end)");
    lua_getglobal(L, "handler");
    const int handler = static_cast<int>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    LKNode* node = makeNode();
    // The handler gets only dt, not the node, and dt * 10 comes back.
    EXPECT_EQ(engine->executeSchedule(handler, 0.5f, node), 5);
    EXPECT_EQ(output(), "tick 0.5 nil\n");
    EXPECT_EQ(engine->executeSchedule(0, 0.5f), 0);
    EXPECT_EQ(engine->executeSchedule(handler + 100, 0.5f), 0);
    EXPECT_EQ(output(), "");
    EXPECT_EQ(top(), 0);
}

// Generic events

TEST_F(LuaEngineTest, ExecuteEventPassesTheNameAndAnObjectWhenThereIsOne)
{
    run("handler = ref(function(...) log(select('#', ...), (...), lbind.type((select(2, ...)))); return 1 "
        "end)");
    lua_getglobal(L, "handler");
    const int handler = static_cast<int>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    LKNode* node = makeNode();
    LKObject* plain = new LKObject();

    // With no object only the name is passed.
    EXPECT_EQ(engine->executeEvent(handler, "done"), 1);
    EXPECT_EQ(output(), "1 done nil\n");
    // The node arrives under its own class, the plain object under the default one.
    engine->executeEvent(handler, "node", node, "LKObject");
    engine->executeEvent(handler, "plain", plain, nullptr);
    EXPECT_EQ(output(), "2 node LKNode\n2 plain LKObject\n");
    EXPECT_EQ(top(), 0);
    EXPECT_EQ(engine->executeEvent(0, "nobody"), 0);
    EXPECT_EQ(top(), 0);
    plain->release();
}

TEST_F(LuaEngineTest, ExecuteEventWithArgsConvertsEachElement)
{
    run("handler = ref(function(...)\n"
        "    local parts = {}\n"
        "    for i = 1, select('#', ...) do\n"
        "        local v = select(i, ...)\n"
        "        parts[#parts + 1] = type(v) == 'number' and string.format('%.9g', v) or lbind.type(v) .. "
        "':' .. tostring(v)\n"
        "    end\n"
        "    log(table.concat(parts, ' '))\n"
        "    return 2\n"
        "end)");
    lua_getglobal(L, "handler");
    const int handler = static_cast<int>(lua_tonumber(L, -1));
    lua_pop(L, 1);

    // Integers, strings, doubles, floats and bools arrive as plain Lua values; the double 0.1
    // prints as 0.100000001, so it goes through single precision.
    LKArray* args = LKArray::create();
    args->addObject(LKInteger::create(-3));
    args->addObject(LKString::create("text"));
    args->addObject(LKDouble::create(0.1));
    args->addObject(LKFloat::create(1.5f));
    args->addObject(LKBool::create(true));
    LKNode* node = makeNode();
    args->addObject(node);

    EXPECT_EQ(engine->executeEventWithArgs(handler, args), 2);
    std::string text = output();
    // Only the part before the node's entry is compared.
    EXPECT_EQ(text.substr(0, text.find(" LKNode")), "-3 string:text 0.100000001 1.5 boolean:true") << text;
    // A null array calls nothing and answers 0.
    EXPECT_EQ(engine->executeEventWithArgs(handler, nullptr), 0);

    // The stack is not emptied: values below the call stay, a missing handler leaves nothing behind.
    stack->pushInt(99);
    EXPECT_EQ(engine->executeEventWithArgs(handler + 100, args), 0);
    EXPECT_EQ(top(), 1);
    EXPECT_EQ(output(), "");
}

TEST_F(LuaEngineTest, ParseConfigCallsTheScriptsHookWhenDefined)
{
    // No __onParseConfig yet, so the answer is false.
    EXPECT_FALSE(engine->parseConfig(1, "{}"));
    run("function __onParseConfig(kind, text) log('config', kind, text); return kind == 1 end");
    // The hook gets the kind and text, and its boolean result becomes the answer.
    EXPECT_TRUE(engine->parseConfig(1, "a=1"));
    EXPECT_FALSE(engine->parseConfig(2, "b=2"));
    EXPECT_EQ(output(), "config 1 a=1\nconfig 2 b=2\n");

    // A script that guards undefined globals does not make the engine raise.
    run("__onParseConfig = nil\n"
        "setmetatable(_G, { __index = function(_, name) error('undefined global ' .. name, 2) end })");
    // The guarded lookup of the missing hook must not raise: the answer is false and the stack
    // stays empty.
    EXPECT_FALSE(engine->parseConfig(1, "{}"));
    EXPECT_EQ(top(), 0);
}

// Table views, with a node standing in for the view and its cell

TEST_F(LuaEngineTest, TableViewEventsPassTheViewCellAndIndex)
{
    run("handler = ref(function(view, second)\n"
        "    log(lbind.type(view), view == tableView, type(second) == 'number' and second or "
        "lbind.type(second))\n"
        "    if type(second) == 'number' then return 40 + second, 7 + second end\n"
        "    return 1\n"
        "end)");
    lua_getglobal(L, "handler");
    const int handler = static_cast<int>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    // Nodes pushed under the class names the events use; autorelease leaves them to the pool.
    StandIn* view = new StandIn();
    StandIn* cell = new StandIn();
    view->autorelease();
    cell->autorelease();
    setGlobal("tableView", view, "LKTableView");
    unsigned int index = 3;

    // Scroll and zoom pass only the view.
    for (int event : { LKLuaEngine::kTableViewScroll, LKLuaEngine::kTableViewZoom }) {
        EXPECT_EQ(engine->executeTableViewEvent(handler, event, view, nullptr, nullptr), 1);
        EXPECT_EQ(output(), "LKTableView true nil\n");
    }
    // The cell events also pass the cell, as LKTableViewCell.
    for (int event : { LKLuaEngine::kTableCellTouched, LKLuaEngine::kTableCellHighLight,
             LKLuaEngine::kTableCellUnhighLight, LKLuaEngine::kTableCellWillRecycle }) {
        EXPECT_EQ(engine->executeTableViewEvent(handler, event, view, cell, nullptr), 1);
        EXPECT_EQ(output(), "LKTableView true LKTableViewCell\n");
    }

    // Results come back last first.
    LKArray* results = LKArray::create();
    // For index 3 the handler returns 43 and 10; results get them last first, 10 then 43.
    EXPECT_EQ(
        engine->executeTableViewEvent(handler, LKLuaEngine::kTableCellSizeForIndex, view, &index, results),
        1);
    ASSERT_EQ(results->count(), 2u);
    EXPECT_DOUBLE_EQ(static_cast<LKDouble*>(results->objectAtIndex(0))->getValue(), 10);
    EXPECT_DOUBLE_EQ(static_cast<LKDouble*>(results->objectAtIndex(1))->getValue(), 43);
    results->removeAllObjects();
    // SizeAtIndex keeps only the first returned value, 43.
    EXPECT_EQ(
        engine->executeTableViewEvent(handler, LKLuaEngine::kTableCellSizeAtIndex, view, &index, results), 1);
    ASSERT_EQ(results->count(), 1u);
    EXPECT_DOUBLE_EQ(static_cast<LKDouble*>(results->objectAtIndex(0))->getValue(), 43);
    results->removeAllObjects();
    // With no index the handler returns 1, the cell count.
    EXPECT_EQ(engine->executeTableViewEvent(
                  handler, LKLuaEngine::kNumberOfCellsInTableView, view, nullptr, results),
        1);
    ASSERT_EQ(results->count(), 1u);
    EXPECT_DOUBLE_EQ(static_cast<LKDouble*>(results->objectAtIndex(0))->getValue(), 1);
    EXPECT_EQ(output(), "LKTableView true 3\nLKTableView true 3\nLKTableView true nil\n");
    EXPECT_EQ(top(), 0);

    // Refused without a call.
    results->removeAllObjects();
    // An unknown event 9, a null view, handler 0, and a missing index or results where one is
    // needed: each answers 0 without a call.
    EXPECT_EQ(engine->executeTableViewEvent(handler, 9, view, &index, results), 0);
    EXPECT_EQ(
        engine->executeTableViewEvent(handler, LKLuaEngine::kTableViewScroll, nullptr, nullptr, results), 0);
    EXPECT_EQ(engine->executeTableViewEvent(0, LKLuaEngine::kTableViewScroll, view, nullptr, results), 0);
    EXPECT_EQ(
        engine->executeTableViewEvent(handler, LKLuaEngine::kTableCellSizeForIndex, view, nullptr, results),
        0);
    EXPECT_EQ(
        engine->executeTableViewEvent(handler, LKLuaEngine::kTableCellSizeAtIndex, view, &index, nullptr), 0);
    EXPECT_EQ(output(), "");
    EXPECT_EQ(results->count(), 0u);
    EXPECT_EQ(top(), 0);
    // A stale handler leaves nothing on the stack.
    EXPECT_EQ(
        engine->executeTableViewEvent(handler + 100, LKLuaEngine::kTableCellTouched, view, cell, nullptr), 0);
    EXPECT_EQ(top(), 0);
}

} // namespace
