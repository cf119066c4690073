// Handler ids and engine objects pushed under their own Lua class.

#include "LuaStackFixture.h"

#include <cstdlib>
#include <new>

using namespace lark;
using namespace luatest;

namespace {

// Fixture helpers over LuaStackTest's state `L`, its `stack` and its `run`/`setGlobal`, used to
// make handler ids and to push engine objects into globals.
class HandlerIdTest : public LuaStackTest {
protected:
    // Registers the value that the chunk evaluates to; returns the handler id.
    int refValue(const char* expression)
    {
        // Builds a chunk such as "return function() end". Running it with one result leaves the
        // value on top, where lbindfix_ref_function reads it. That call returns 0 for
        // non-functions, as OnlyFunctionsGetIds expects.
        std::string code = std::string("return ") + expression;
        EXPECT_EQ(luaL_loadstring(L, code.c_str()), 0);
        EXPECT_EQ(lua_pcall(L, 0, 1, 0), 0);
        int id = lbindfix_ref_function(L, -1, 0);
        // The evaluated value is popped because the id keeps the function reachable on its own.
        // The handler tests call it after this pop and end with an empty stack.
        lua_pop(L, 1);
        return id;
    }

    // Pushes the object as a binding that returns typeName would, into the global `name`.
    void pushAs(LKObject* object, const char* typeName, const char* name)
    {
        stack->pushLKObject(object, typeName);
        // The userdata left on top by pushLKObject becomes the named global, so Lua code in later
        // `run` calls can reach it.
        setGlobal(name);
    }

    bool sameUserdata(const char* a, const char* b)
    {
        lua_getglobal(L, a);
        lua_getglobal(L, b);
        // The type check comes first so that two unset globals, both nil, do not count as the same
        // userdata.
        bool same = lua_type(L, -1) == LUA_TUSERDATA && lua_rawequal(L, -1, -2);
        lua_pop(L, 2);
        return same;
    }
};

// The death test runs the body in a child process. With the threadsafe style the child re-runs the
// binary for this test alone, so no earlier test has used up ids. A wrong id is reported through
// the exit code: id 3 exits with 13.
TEST_F(HandlerIdTest, FirstHandlerIdOfARunIsOne)
{
    // A fresh process: ids are counted from the start of the run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int id = refValue("function() end");
            std::exit(id == 1 ? 0 : 10 + id);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(HandlerIdTest, SameFunctionTwiceGetsTwoIdsReleasedSeparately)
{
    // `counted` returns how many times it has run, so the result shows which calls really
    // happened.
    ASSERT_EQ(run("calls = 0; function counted() calls = calls + 1 return calls end"), "");
    int first = refValue("counted");
    int second = refValue("counted");
    ASSERT_GT(first, 0);
    // Each ref of the same function gets a new, larger id; ids are not shared per function.
    EXPECT_GT(second, first);

    stack->removeScriptHandler(first);
    // A removed id executes nothing and yields 0. The second handler then returns 1, which proves
    // the removed one made no call.
    EXPECT_EQ(stack->executeFunctionByHandler(first, 0), 0);
    EXPECT_EQ(stack->executeFunctionByHandler(second, 0), 1);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(HandlerIdTest, RemovedHandlerMakesNoCallAndNoError)
{
    // Any Lua error raised while handling the dead id would show up in the recorded tracebacks
    // checked below.
    recordTracebacks();
    ASSERT_EQ(run("called = false; function f() called = true end"), "");
    int id = refValue("f");
    lbindfix_remove_function_by_refid(L, id);
    lbindfix_get_function_by_refid(L, id);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    EXPECT_FALSE(stack->pushFunctionByHandler(id));
    EXPECT_EQ(stack->executeFunctionByHandler(id, 0), 0);
    EXPECT_EQ(run("assert(called == false)"), "");
    EXPECT_TRUE(tracebacks().empty());
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(HandlerIdTest, OnlyFunctionsGetIds)
{
    // Every non-function value, including a userdata from newproxy, gets 0; a C function such as
    // print still gets a positive id.
    const char* values[] = { "nil", "1", "'f'", "{}", "true", "newproxy()" };
    for (const char* value : values)
        EXPECT_EQ(refValue(value), 0) << value;
    EXPECT_GT(refValue("print"), 0);
}

TEST_F(HandlerIdTest, FunctionCheckFillsTheErrorRecord)
{
    lua_pushnumber(L, 1);
    lua_pushcfunction(L, [](lua_State*) { return 0; });
    lbind_Error err { 0, 1, nullptr };
    // Stack holds a number at 1 and a C function at 2; the check on 2 succeeds.
    EXPECT_EQ(lbindfix_isfunction(L, 2, "LUA_FUNCTION", 0, &err), 1);
    // A failed check writes the failing index, array 0 and the text "[not function]" into the
    // record.
    EXPECT_EQ(lbindfix_isfunction(L, 1, "LUA_FUNCTION", 0, &err), 0);
    EXPECT_EQ(err.index, 1);
    EXPECT_EQ(err.array, 0);
    EXPECT_STREQ(err.type, "[not function]");
    // A missing argument always fails, whatever the default.
    EXPECT_EQ(lbindfix_isfunction(L, 3, "LUA_FUNCTION", 1, &err), 0);
    EXPECT_EQ(err.index, 3);
    // totable returns the index it was given, here 2.
    EXPECT_EQ(lbindfix_totable(L, 2, 0), 2);
    EXPECT_EQ(lbindfix_istable(L, 1, 0, &err), 0);
    // Unlike the function check, the table check records the expected type name.
    EXPECT_STREQ(err.type, "table");
    lua_settop(L, 0);
}

TEST_F(HandlerIdTest, ReallocatedHandlerIsASecondIdOfTheSameFunction)
{
    ASSERT_EQ(run("function g() return 5 end"), "");
    int id = refValue("g");
    // The copy is a fresh, larger id for the same function. The function is left on the stack,
    // hence the clean below.
    int copy = stack->reallocateScriptHandler(id);
    EXPECT_GT(copy, id);
    EXPECT_EQ(lua_gettop(L), 1) << "the function stays pushed for the caller to clean";
    stack->clean();
    stack->removeScriptHandler(id);
    EXPECT_EQ(stack->executeFunctionByHandler(copy, 0), 5);
    // Reallocating an id that was removed returns -1 and pushes nothing, which the final
    // empty-stack check confirms.
    EXPECT_EQ(stack->reallocateScriptHandler(id), -1);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(HandlerIdTest, TypeMapKeepsTheFirstName)
{
    // A mapping for TestSprite is already present when the test runs; a second name for the same
    // hash is ignored.
    unsigned int hash = class_hash_code(typeid(TestSprite));
    lbindfix_add_type_mapping(hash, "SomethingElse");
    EXPECT_STREQ(lbindfix_type_for_hash(hash), "TestSprite");
    EXPECT_EQ(lbindfix_type_for_hash(class_hash_code(typeid(PlainSprite))), nullptr);
}

TEST_F(HandlerIdTest, NullObjectPushesNil)
{
    int scriptId = 0;
    // A null object pushes nil and returns -1, whether or not a script id slot is given. Three
    // nils are left, one per call.
    EXPECT_EQ(lbindfix_pushusertype_lkobject(L, 1, &scriptId, nullptr, "TestNode"), -1);
    EXPECT_TRUE(lua_isnil(L, -1));
    TestNode node;
    EXPECT_EQ(lbindfix_pushusertype_lkobject(L, node.m_uID, nullptr, &node, "TestNode"), -1);
    EXPECT_TRUE(lua_isnil(L, -1));
    stack->pushLKObject(nullptr, "TestNode");
    EXPECT_TRUE(lua_isnil(L, -1));
    EXPECT_EQ(lua_gettop(L), 3);
    lua_settop(L, 0);
}

TEST_F(HandlerIdTest, ObjectArrivesUnderItsOwnRegisteredClass)
{
    struct Case {
        LKObject* object;
        const char* declared;
        const char* expected;
    };
    auto* sprite = new TestSprite();
    auto* plain = new PlainSprite();
    auto* node = new TestNode();
    // The pushed class follows the object's mapped dynamic type when one exists. PlainSprite has
    // no mapping, so it keeps the declared name.
    const Case cases[] = {
        { sprite, "TestNode", "TestSprite" },
        { node, "TestSprite", "TestNode" },
        { plain, "TestNode", "TestNode" },
    };
    for (const Case& c : cases) {
        pushAs(c.object, c.declared, "pushed");
        EXPECT_EQ(
            run(std::string("assert(lbind.type(pushed) == '") + c.expected + "', lbind.type(pushed))"), "")
            << c.expected;
        // The first push sets the script id to the object's m_uID.
        EXPECT_EQ(c.object->m_nScriptID, static_cast<int>(c.object->m_uID));
    }
    // Drops the last Lua reference to the objects before they are released.
    EXPECT_EQ(run("pushed = nil"), "");
    sprite->release();
    plain->release();
    node->release();
}

// Registered only by the test below, after its first object was pushed.
class LateMappedNode : public TestNode { };

TEST_F(HandlerIdTest, ClassMappedAfterAPushIsUsedByLaterPushes)
{
    // Mappings last for the process: a repeated run of this test finds its own from before.
    const unsigned int hash = class_hash_code(typeid(LateMappedNode));
    // Under gtest's repeat option the mapping from a previous run is already present. In that case
    // the first push already arrives as TestSprite.
    const std::string firstType = lbindfix_type_for_hash(hash) ? "TestSprite" : "TestNode";
    auto* first = new LateMappedNode();
    auto* second = new LateMappedNode();
    pushAs(first, "TestNode", "first");
    // Only pushes after this call see the mapping; `first` keeps the class it was pushed under.
    lbindfix_add_type_mapping(hash, "TestSprite");
    pushAs(second, "TestNode", "second");
    EXPECT_EQ(run("assert(lbind.type(first) == '" + firstType + "', lbind.type(first))"), "");
    EXPECT_EQ(run("assert(lbind.type(second) == 'TestSprite', lbind.type(second))"), "");
    EXPECT_EQ(run("first = nil; second = nil"), "");
    first->release();
    second->release();
}

TEST_F(HandlerIdTest, PushedAsBaseThenDerivedKeepsOneUserdata)
{
    auto* plain = new PlainSprite();
    pushAs(plain, "TestNode", "asNode");
    // A later push under a more derived class reuses the userdata and retypes it. The third push,
    // as the base class, does not turn it back.
    pushAs(plain, "TestSprite", "asSprite");
    pushAs(plain, "TestNode", "again");
    EXPECT_TRUE(sameUserdata("asNode", "asSprite"));
    EXPECT_TRUE(sameUserdata("asNode", "again"));
    EXPECT_EQ(run("assert(lbind.type(asNode) == 'TestSprite')"), "");

    // The recorded class is the first one.
    lua_getfield(L, LUA_REGISTRYINDEX, "lbindfix_refid_type_mapping");
    // The refid class record keeps the name from the first push, unlike the userdata's own type.
    lua_rawgeti(L, -1, plain->m_nScriptID);
    EXPECT_STREQ(lua_tostring(L, -1), "TestNode");
    lua_pop(L, 2);
    plain->release();
}

TEST_F(HandlerIdTest, FirstPushRecordsAddressAndClass)
{
    auto* node = new TestNode();
    EXPECT_EQ(node->m_nScriptID, 0);
    // A successful push returns 0 and writes the script id through the pointer.
    EXPECT_EQ(lbindfix_pushusertype_lkobject(L, node->m_uID, &node->m_nScriptID, node, "TestNode"), 0);
    lua_pop(L, 1);
    ASSERT_EQ(node->m_nScriptID, static_cast<int>(node->m_uID));

    lua_getfield(L, LUA_REGISTRYINDEX, "lbindfix_refid_ptr_mapping");
    lua_rawgeti(L, -1, node->m_nScriptID);
    EXPECT_EQ(lua_touserdata(L, -1), node);
    // lbind_value_root holds the userdata keyed by the object's address as a light userdata. That
    // entry keeps it alive without any Lua global.
    lua_getfield(L, LUA_REGISTRYINDEX, "lbind_value_root");
    lua_pushlightuserdata(L, node);
    lua_rawget(L, -2);
    EXPECT_EQ(lua_type(L, -1), LUA_TUSERDATA) << "anchored while the object lives";
    lua_settop(L, 0);

    // The anchor keeps the userdata, and so its peer, through collections.
    pushAs(node, "TestNode", "n");
    // The peer field is set, the global dropped and a full collection forced. A second push must
    // return the same userdata with its peer.
    ASSERT_EQ(run("n.mark = 'kept'; n = nil; collectgarbage('collect')"), "");
    pushAs(node, "TestNode", "n");
    EXPECT_EQ(run("assert(n.mark == 'kept')"), "");
    node->release();
}

TEST_F(HandlerIdTest, DestroyedObjectStaysInLuaHoldingNull)
{
    recordTracebacks();
    auto* node = new TestNode();
    pushAs(node, "TestNode", "n");
    ASSERT_EQ(run("n.extra = 'peer'; assert(n:getValue() == 7 and not lbind.isnull(n))"), "");
    int scriptId = node->m_nScriptID;
    // Releasing the object clears it from the userdata but does not remove the userdata from Lua.
    node->release();

    EXPECT_EQ(run("assert(lbind.isnull(n))"), "");
    EXPECT_EQ(run("assert(lbind.getpeer(n) == nil and n.extra == nil)"), "");
    EXPECT_EQ(run("assert(lbind.type(n) == 'TestNode')"), "");
    // Calling a method on the nulled userdata fails inside the call. It produces exactly one
    // traceback with the "invalid 'self'" message.
    EXPECT_EQ(stack->executeString("n:getValue()"), 0);
    std::vector<std::string> errors = tracebacks();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "[string \"\"]:1: invalid 'self' in function 'getValue'");

    for (const char* table : { "lbindfix_refid_ptr_mapping", "lbindfix_refid_type_mapping" }) {
        lua_getfield(L, LUA_REGISTRYINDEX, table);
        lua_rawgeti(L, -1, scriptId);
        EXPECT_TRUE(lua_isnil(L, -1)) << table;
        lua_pop(L, 2);
    }
    // Both registry records went with the object, so a second removal returns -2; refid 0 returns
    // -1.
    EXPECT_EQ(lbindfix_remove_lkobject_by_refid(L, scriptId), -2);
    EXPECT_EQ(lbindfix_remove_lkobject_by_refid(L, 0), -1);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(HandlerIdTest, ObjectsMadeInLuaAreForgottenWhenThePoolDrains)
{
    ASSERT_EQ(run("made = TestNode.create(); assert(made:getValue() == 7)"), "");
    // Draining releases objects made by `create` from Lua, so the userdata turns null.
    drainPool();
    EXPECT_EQ(run("assert(lbind.isnull(made))"), "");
}

TEST_F(HandlerIdTest, MissingClassRecordIsReported)
{
    auto* node = new TestNode();
    pushAs(node, "TestNode", "n");
    lua_getfield(L, LUA_REGISTRYINDEX, "lbindfix_refid_type_mapping");
    lua_pushnil(L);
    // Erasing the class record by hand forces the removal path that reports a missing type.
    lua_rawseti(L, -2, node->m_nScriptID);
    lua_pop(L, 1);

    ::testing::internal::CaptureStdout();
    EXPECT_EQ(lbindfix_remove_lkobject_by_refid(L, node->m_nScriptID), -1);
    std::string out = ::testing::internal::GetCapturedStdout();
    // rfind at position 0 checks that the output starts with the message.
    EXPECT_EQ(out.rfind("[LUA ERROR] remove LKObject with NULL type, refid: ", 0), 0u) << out;
    EXPECT_EQ(lua_gettop(L), 0);
    // The script id is zeroed so that the release below does not go through the refid removal a
    // second time.
    node->m_nScriptID = 0;
    node->release();
}

// Lua ownership taken on an object must end with the object: a later object at the same address
// would otherwise be freed by the collector when its own userdata goes.
TEST_F(HandlerIdTest, DeadObjectLeavesNoOwnershipForItsAddress)
{
    // Static storage makes the second object take exactly the first one's address.
    alignas(PlainSprite) static unsigned char storage[sizeof(PlainSprite)];
    auto* first = new (storage) PlainSprite();
    pushAs(first, "TestNode", "owned");
    ASSERT_EQ(run("assert(lbind.takeownership(owned))"), "");
    // The destructor is called directly; the ownership entry in lbind_gc keyed by this address
    // must be gone after it.
    first->~PlainSprite();

    lua_getfield(L, LUA_REGISTRYINDEX, "lbind_gc");
    lua_pushlightuserdata(L, storage);
    lua_rawget(L, -2);
    EXPECT_TRUE(lua_isnil(L, -1)) << "ownership entry left for a dead address";
    lua_pop(L, 2);

    auto* second = new (storage) PlainSprite();
    pushAs(second, "TestNode", "later");
    ASSERT_EQ(run("owned = nil; later = nil; collectgarbage('collect')"), "");
    // Closing the state collects every userdata, anchored ones included.
    closeStack();
    // Closing the state runs collectors on all userdata. An empty list shows the ownership taken
    // on `first` never reached `second`.
    EXPECT_TRUE(collected().empty()) << "collector ran on a live object";
    // The storage is static and never freed, so the second object is destroyed by hand.
    second->~PlainSprite();
}

class DeletedByLua : public LKObject {
public:
    explicit DeletedByLua(bool* deleted)
        : m_deleted(deleted)
    {
    }
    // Sets the caller's flag on destruction, so the flag must outlive the object.
    ~DeletedByLua() override { *m_deleted = true; }

private:
    bool* m_deleted;
};

int deleteCollect(lua_State* L)
{
    // Collector for OwnedNode: it releases the engine object held by the collected userdata.
    static_cast<LKObject*>(lbind_tousertype(L, 1, nullptr))->release();
    return 0;
}

// Objects that Lua owns die while the state closes, and forget themselves through the engine.
TEST_F(HandlerIdTest, OwnedObjectsDieWhileTheStateCloses)
{
    lbind_usertype(L, "OwnedNode");
    lbind_module(L, nullptr, false);
    lbind_beginmodule(L, nullptr);
    // deleteCollect becomes the collector for userdata of this class.
    lbind_cclass(L, "OwnedNode", "OwnedNode", "", deleteCollect);
    lbind_endmodule(L);
    bool deleted = false;
    auto* owned = new DeletedByLua(&deleted);
    pushAs(owned, "OwnedNode", "owned");
    ASSERT_EQ(run("assert(lbind.takeownership(owned))"), "");

    // Releasing the stack closes the state, which runs the owned object's collector.
    stack->release();
    drainPool();
    // Cleared so nothing later uses the released stack.
    stack = nullptr;
    EXPECT_TRUE(deleted);
    // The dying object reported itself to the engine exactly once.
    EXPECT_EQ(engine->forgottenObjects.size(), 1u);
}

TEST_F(HandlerIdTest, OwnedObjectIsCollectedWhileAlive)
{
    auto* node = new TestNode();
    // The node now holds two references, one from new and one from retain, hence the two releases
    // at the end.
    node->retain();
    lbind_pushusertype(L, node, "TestNode");
    // Registering the collector makes the next full collection report the node while it is still
    // alive.
    ASSERT_TRUE(lbind_register_gc(L, -1));
    lua_pop(L, 1);
    lua_gc(L, LUA_GCCOLLECT, 0);
    ASSERT_EQ(collected().size(), 1u);
    EXPECT_EQ(collected()[0], node);
    node->release();
    node->release();
}

} // namespace
