// Lua values: deep copies, ownership of objects, and how the stack pushes them.

#include "LuaStackFixture.h"

using namespace lark;
using namespace luatest;

namespace {

// Fixture whose one helper sends a value through the stack under test and then runs Lua code that
// reads it back as the global v. Every case in this file goes through it.
class LuaValueTest : public LuaStackTest {
protected:
    // Pushes the value into the global `v` and runs the check.
    std::string check(const LKLuaValue& value, const std::string& code)
    {
        // The push must add exactly one slot. A type that pushes nothing or pushes several slots
        // fails here. PushedAsLuaValues also expects an empty stack after all its cases, so the
        // push followed by setGlobal must leave the stack balanced.
        int top = lua_gettop(L);
        stack->pushLKLuaValue(value);
        EXPECT_EQ(lua_gettop(L), top + 1);
        setGlobal("v");
        return run(code);
    }
};

TEST_F(LuaValueTest, CreationSetsTypeAndPayload)
{
    // A default-built value is an int holding 0.
    EXPECT_EQ(LKLuaValue().getType(), LKLuaValueTypeInt);
    EXPECT_EQ(LKLuaValue().intValue(), 0);
    EXPECT_EQ(LKLuaValue::intValue(-4).intValue(), -4);
    EXPECT_EQ(LKLuaValue::floatValue(1.5f).getType(), LKLuaValueTypeFloat);
    EXPECT_EQ(LKLuaValue::floatValue(1.5f).floatValue(), 1.5f);
    EXPECT_EQ(LKLuaValue::booleanValue(true).getType(), LKLuaValueTypeBoolean);
    EXPECT_TRUE(LKLuaValue::booleanValue(true).booleanValue());
    EXPECT_EQ(LKLuaValue::stringValue("abc").stringValue(), "abc");
    // A null C string still makes a string-typed value, and it reads back as "".
    EXPECT_EQ(LKLuaValue::stringValue(static_cast<const char*>(nullptr)).getType(), LKLuaValueTypeString);
    EXPECT_EQ(LKLuaValue::stringValue(static_cast<const char*>(nullptr)).stringValue(), "");
    // The std::string overload keeps embedded zero bytes, so "x\0y" stays 3 bytes long.
    EXPECT_EQ(LKLuaValue::stringValue(std::string("x\0y", 3)).stringValue().size(), 3u);
    // Other types' accessors answer empty values.
    EXPECT_EQ(LKLuaValue::stringValue("5").intValue(), 0);
    // Accessors never convert between types: an int asked for its string, dict or object gives the
    // empty form of that type.
    EXPECT_TRUE(LKLuaValue::intValue(5).stringValue().empty());
    EXPECT_TRUE(LKLuaValue::intValue(5).dictValue().empty());
    EXPECT_EQ(LKLuaValue::intValue(5).lkobjectValue(), nullptr);
}

// Builds an array holding a dict holding a string, then checks that copying and assigning give
// each value its own storage.
TEST_F(LuaValueTest, CopiesAreDeep)
{
    LKLuaValueDict inner;
    inner["name"] = LKLuaValue::stringValue("enter");
    LKLuaValueArray list;
    list.push_back(LKLuaValue::dictValue(inner));
    LKLuaValue original = LKLuaValue::arrayValue(list);

    LKLuaValue copied(original);
    // Clearing the source containers after the value was built shows the value took its own copy
    // and does not refer to list or inner.
    list.clear();
    inner.clear();
    LKLuaValue assigned;
    assigned = copied;
    // Overwriting copied after assigned was taken from it must leave assigned intact.
    copied = LKLuaValue::intValue(1);

    ASSERT_EQ(original.arrayValue().size(), 1u);
    ASSERT_EQ(assigned.arrayValue().size(), 1u);
    EXPECT_EQ(assigned.arrayValue().front().dictValue().at("name").stringValue(), "enter");
    // Different element addresses rule out storage shared between the copy and the original.
    EXPECT_NE(&assigned.arrayValue().front(), &original.arrayValue().front());

    // Self-assignment and assignment from inside itself keep the value sound.
    LKLuaValue& same = assigned;
    // Self-assignment through a reference. Releasing the old contents before copying would read
    // freed data here.
    assigned = same;
    EXPECT_EQ(assigned.arrayValue().size(), 1u);
    LKLuaValue nested = LKLuaValue::arrayValue(assigned.arrayValue());
    // The source is an element owned by the target's own array, so the element must be copied
    // before the old array is discarded.
    nested = nested.arrayValue().front();
    EXPECT_EQ(nested.getType(), LKLuaValueTypeDict);
    EXPECT_EQ(nested.dictValue().at("name").stringValue(), "enter");

    LKLuaValue text = LKLuaValue::stringValue("first");
    text = LKLuaValue::stringValue("second");
    EXPECT_EQ(text.stringValue(), "second");
}

// Worked retain counts: new gives 1. Wrapping adds one (2). Copying adds one (3). Moving leaves it
// at 3. Overwriting value with an int drops one (2). At scope end moved releases one and the
// moved-from copied releases nothing, leaving 1.
TEST_F(LuaValueTest, ObjectValuesRetainTheirObject)
{
    auto* node = new TestNode();
    {
        LKLuaValue value = LKLuaValue::lkobjectValue(node, "TestNode");
        EXPECT_EQ(node->retainCount(), 2u);
        LKLuaValue copied = value;
        EXPECT_EQ(node->retainCount(), 3u);
        EXPECT_EQ(copied.getObjectTypename(), "TestNode");
        LKLuaValue moved = std::move(copied);
        EXPECT_EQ(node->retainCount(), 3u);
        value = LKLuaValue::intValue(0);
        EXPECT_EQ(node->retainCount(), 2u);
    }
    EXPECT_EQ(node->retainCount(), 1u);
    // The test's own reference from new is the last one.
    node->release();
}

// Table of values, each paired with a Lua assertion about how the value arrives after being
// pushed.
TEST_F(LuaValueTest, PushedAsLuaValues)
{
    struct Case {
        LKLuaValue value;
        const char* check;
    };
    LKLuaValueDict event;
    event["name"] = LKLuaValue::stringValue("enter");
    LKLuaValueDict points;
    LKLuaValueDict point;
    point["x"] = LKLuaValue::floatValue(1.5f);
    points["3"] = LKLuaValue::dictValue(point);
    points["0"] = LKLuaValue::dictValue(point);
    LKLuaValueArray list;
    list.push_back(LKLuaValue::intValue(3));
    list.push_back(LKLuaValue::stringValue("b"));
    list.push_back(LKLuaValue::booleanValue(false));
    // The float 0.1f arrives widened, so it is not equal to 0.1 but lies within 1e-7 of it. The
    // string "a\0b" arrives as 'a' only. Dict keys "3" and "0" stay string keys, not integer
    // indices. Arrays become 1-based sequences.
    const Case cases[] = {
        { LKLuaValue::intValue(-7), "assert(v == -7)" },
        { LKLuaValue::floatValue(0.1f), "assert(v ~= 0.1 and math.abs(v - 0.1) < 1e-7)" },
        { LKLuaValue::booleanValue(false), "assert(v == false)" },
        { LKLuaValue::stringValue(std::string("a\0b", 3)), "assert(v == 'a')" },
        { LKLuaValue::dictValue(event),
            "local n = 0 for k in pairs(v) do n = n + 1 end assert(n == 1 and v.name == 'enter')" },
        { LKLuaValue::dictValue(points),
            "assert(v['3'].x == 1.5 and v['0'].x == 1.5 and v[3] == nil and v[0] == nil)" },
        { LKLuaValue::arrayValue(list), "assert(#v == 3 and v[1] == 3 and v[2] == 'b' and v[3] == false)" },
        { LKLuaValue::dictValue(LKLuaValueDict()), "assert(next(v) == nil)" },
    };
    // Every case reuses the global v. The Lua check text is printed with any failure.
    for (const Case& c : cases)
        EXPECT_EQ(check(c.value, c.check), "") << c.check;
    EXPECT_EQ(lua_gettop(L), 0);
}

// Object values are pushed under their actual class where it is known. sprite, stored as TestNode,
// arrives as TestSprite; plain stays TestNode; a null object leaves its field nil.
TEST_F(LuaValueTest, ObjectValuesArriveUnderTheirClass)
{
    auto* sprite = new TestSprite();
    auto* plain = new PlainSprite();
    LKLuaValueDict event;
    event["target"] = LKLuaValue::lkobjectValue(sprite, "TestNode");
    event["other"] = LKLuaValue::lkobjectValue(plain, "TestNode");
    event["none"] = LKLuaValue::lkobjectValue(nullptr, "TestNode");
    EXPECT_EQ(check(LKLuaValue::dictValue(event),
                  "assert(lbind.type(v.target) == 'TestSprite' and lbind.type(v.other) == 'TestNode')\n"
                  "assert(v.none == nil)"),
        "");
    // Clearing event drops the dict's references, so each release below is the last one.
    event.clear();
    sprite->release();
    plain->release();
    // After the release the objects in v read as null, so the Lua side does not keep them alive.
    EXPECT_EQ(run("assert(lbind.isnull(v.target) and lbind.isnull(v.other))"), "");
}

} // namespace
