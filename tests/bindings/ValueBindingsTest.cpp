/*
 * Checks Lua bindings of value types (colours, blend functions, font definitions, points, rects)
 * and of reference-counted engine objects. The checks cover how arguments and fields are converted
 * and stored, the exact texts of type errors, and how ownership, copies and views behave over
 * garbage collection, delete and release. Each test lists script cases: eval joins the returned
 * values with spaces, and run gives the error text, empty when the script succeeds. Several cases
 * end in collectgarbage() twice so finalisers run, and some call drainPool so that autoreleased
 * objects are freed mid-test.
 */
#include "LuaBindingFixture.h"

#include "base/LKArray.h"

using namespace lark;
using namespace lark::testing;

namespace {

using ValueBindingsTest = LuaBindingTest;

TEST_F(ValueBindingsTest, ColourFunctionsComputeInSinglePrecisionAndBytes)
{
    const ScriptCase cases[] = {
        { "local c = lkc3(255, 128, 0) return c.r, c.g, c.b", "255 128 0" },
        { "local c = lkc3(256, -1, 1.9) return c.r, c.g, c.b", "0 255 1" },
        { "local c = lkc4(300, 0, 0, 255) return c.r, c.g, c.b, c.a", "44 0 0 255" },
        { "local c = lkc4FFromlkc3B(lkc3(255, 0, 51)) return c.r, c.g, c.b == 51 / 255, c.a", "1 0 false 1" },
        { "local c = lkc4FFromlkc3B(lkc3(255, 0, 51)) return math.abs(c.b - 0.2) < 1e-7", "true" },
        { "local c = lkc4BFromlkc4F(lkc4FFromlkc3B(lkc3(255, 0, 51))) return c.r, c.g, c.b, c.a",
            "255 0 51 255" },
        { "local c = lkc4BFromlkc4F(lkc4f(0.5, 0.5, 0.5, 1)) return c.r, c.g, c.b, c.a", "127 127 127 255" },
        { "return lkc4FEqual(lkc4f(0.1, 0, 0, 1), lkc4FFromlkc4B(lkc4(26, 0, 0, 255)))", "false" },
        { "return lkc4FEqual(lkc4f(0.25, 0, 0, 1), lkc4f(0.25, 0, 0, 1))", "true" },
        { "return lkc3BEqual(lkc3(1, 2, 3), lkc3(1, 2, 3)), lkc3BEqual(lkc3(1, 2, 3), lkc3(1, 2, 4))",
            "true false" },
        { "local c = lkc4f(2, -1, 0.1, 1) return c.r, c.g, c.b == 0.1", "2 -1 false" },
        { "local c = lkc3('12', 0, 0) return c.r", "12" },
    };
    // The failing case is streamed into the message so the failing script shows.
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
}

// Assigning to a field applies the same conversions as the constructors do. The blend function's
// dst is an unsigned 32-bit field, so -1 reads back as 4294967295, and 770 is the value of
// GL_SRC_ALPHA. A colour made with new starts at zero.
TEST_F(ValueBindingsTest, ColourFieldsStoreLowBitsAndSinglePrecision)
{
    const ScriptCase cases[] = {
        { "local c = lkColor3B() c.r = 300 return c.r", "44" },
        { "local c = lkColor3B() c.r = 2.9 return c.r", "2" },
        { "local c = lkColor3B() c.g = -1 return c.g", "255" },
        { "local c = lkColor4F() c.r = 1.5 return c.r", "1.5" },
        { "local c = lkColor4F() c.a = 0.1 return c.a == 0.1", "false" },
        { "local b = lkBlendFunc() b.src = GL_SRC_ALPHA b.dst = -1 return b.src, b.dst", "770 4294967295" },
        { "local c = lkColor4B:new() local r = c.r + c.a c:delete() return r", "0" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
}

// With too few arguments the given type reads "[no object]", and with too many the expected one
// does. Called with a dot, new takes 5 as its first argument; called with a colon, the class is
// the receiver and 5 becomes argument 2. A deleted object is reported as gone, and a class table
// passed as an object is reported as "class lkColor3B".
TEST_F(ValueBindingsTest, ArgumentAndAssignmentErrorsHaveTheExactTexts)
{
    const ScriptCase cases[] = {
        { "lkc3(1, 2)", argumentError("lkc3", 3, "[no object]", "number") },
        { "lkc3(1, 2, 3, 4)", argumentError("lkc3", 4, "number", "[no object]") },
        { "lkc3('a', 2, 3)", argumentError("lkc3", 1, "string", "number") },
        { "lkc3BEqual(lkc3(1, 2, 3), nil)", argumentError("lkc3BEqual", 2, "nil", "value") },
        { "lkc4FFromlkc3B(lkc4(1, 2, 3, 4))", argumentError("lkc4FFromlkc3B", 1, "lkColor4B", "lkColor3B") },
        { "lkColor3B.new(5)", argumentError("new", 1, "number", "lkColor3B") },
        { "lkColor3B:new(5)", argumentError("new", 2, "number", "[no object]") },
        { "lkColor3B():delete(1)", argumentError("delete", 2, "number", "[no object]") },
        { "local c = lkColor3B() c.r = 'x'",
            "invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n" },
        // A value deleted, or a class table where an object of the class is wanted.
        { "local c = lkColor3B:new() c:delete() lkc3BEqual(lkc3(1, 2, 3), c)",
            std::string(kAt) + "error in function 'lkc3BEqual'.\n     argument #2 is a 'lkColor3B' that is gone.\n" },
        { "local d = lkFontDefinition() local c = lkColor3B:new() c:delete() d.m_fontFillColor = c",
            "invalid type in variable assignment.\n     value is a 'lkColor3B' that is gone.\n" },
        { "LKNode:create():setColor(lkColor3B)", argumentError("setColor", 2, "class lkColor3B", "const lkColor3B") },
        // The same from a setter the class has already found.
        { "local c = lkColor3B() for i = 1, 3 do c.g = i end c.g = 'x'",
            "invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n" },
        { "local d = lkFontDefinition() d.m_fontFillColor = nil",
            "invalid type in variable assignment.\n     value is 'nil'; 'value' expected.\n" },
        { "LKObject.retain(nil)", "t:1: invalid 'self' in function 'retain'" },
        { "LKObject.release(5)", argumentError("release", 1, "number", "LKObject") },
    };
    // run returns the whole error text, so each case compares it exactly.
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, run(c.script)) << c;
    }
}

TEST_F(ValueBindingsTest, PlainCopiesPassPlainChecks)
{
    // A colour rebuilt from another's fields passes the check, while a four-byte colour is refused
    // where a three-byte one is expected.
    EXPECT_EQ("true", eval("local c = lkc3(1, 2, 3) return lkc3BEqual(lkc3(c.r, c.g, c.b), c)"));
    EXPECT_EQ(argumentError("lkc3BEqual", 1, "lkColor4B", "lkColor3B"),
        run("lkc3BEqual(lkc4(1, 2, 3, 4), lkc3(1, 2, 3))"));
}

// A new font definition has alignment 1, vertical alignment 0, size 0, an empty name and a white
// fill. Its fill colour field writes through to the definition. nil stores an empty name and the
// number 12 reads back as "12". b takes ownership so that it is freed when collected.
TEST_F(ValueBindingsTest, FontDefinitionStartsWithNativeDefaultsAndFieldsAlias)
{
    const ScriptCase cases[] = {
        { "local d = lkFontDefinition() return d.m_alignment, d.m_vertAlignment, d.m_fontSize, d.m_fontName",
            "1 0 0 " },
        { "local d = lkFontDefinition() local c = d.m_fontFillColor return c.r, c.g, c.b", "255 255 255" },
        { "local d = lkFontDefinition() return d.m_dimensions.width, d.m_dimensions.height", "0 0" },
        { "local d = lkFontDefinition() d.m_fontFillColor.r = 0 return d.m_fontFillColor.r", "0" },
        { "local d = lkFontDefinition() d.m_fontFillColor = lkc3(1, 2, 3) return d.m_fontFillColor.b", "3" },
        { "local d = lkFontDefinition() d.m_fontName = 'Sans' d.m_fontName = nil return d.m_fontName == ''",
            "true" },
        { "local d = lkFontDefinition() d.m_fontName = 12 return d.m_fontName", "12" },
        { "local a, b = lkFontDefinition(), lkFontDefinition:new() lbind.takeownership(b) b.m_shadow = "
          "a.m_shadow b.m_stroke = "
          "a.m_stroke "
          "return lbind.type(a.m_shadow)",
            "lkFontShadow" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
}

TEST_F(ValueBindingsTest, RootObjectReferenceCounting)
{
    // A created array holds one reference. A retain raises the count to 2 and the matching release
    // brings it back to a single reference. autorelease returns the object itself. A copy starts
    // at one reference with the same elements, and an LKInteger copy gives nil.
    const ScriptCase cases[] = {
        { "local a = LKArray:create() return a:retainCount(), a:isSingleReference()", "1 true" },
        { "local a = LKArray:create() a:retain() local n = a:retainCount() a:release() return n, "
          "a:isSingleReference()",
            "2 true" },
        { "local a = LKArray:create() a:retain() return a:autorelease() == a", "true" },
        { "local a = LKArray:create() a:addObject(LKInteger:create(3)) local b = a:copy() "
          "local n, c = b:retainCount(), b:count() b:release() return n, c",
            "1 1" },
        { "return LKInteger:create(3):copy()", "nil" },
        { "local a = LKArray:create() a:update(0.5) return a:count()", "0" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
}

TEST_F(ValueBindingsTest, DestroyedObjectsRaiseTheNullSelfError)
{
    // Once released or deleted, the userdata is null, so calls, a second delete and field reads
    // all report an invalid self.
    const ScriptCase cases[] = {
        { "local o = LKInteger:new(1) o:release() o:retain()", "t:1: invalid 'self' in function 'retain'" },
        { "local o = LKImage:new() o:delete() o:getWidth()", "t:1: invalid 'self' in function 'getWidth'" },
        { "local o = LKImage:new() o:delete() o:delete()", "t:1: invalid 'self' in function 'delete'" },
        { "local c = lkColor3B:new() c:delete() return c.r", "invalid 'self' in accessing variable 'r'" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, run(c.script)) << c;
    }
}

// A script gives back only the references it holds (new, retain and copies): a release beyond
// them would free what the engine still holds, or free it twice.
TEST_F(ValueBindingsTest, ScriptsReleaseOnlyWhatTheyHold)
{
    // Each refused case gives back more than the script holds: an object it only created, one
    // release too many, an autorelease on an unretained object, a release after autorelease, and a
    // delete of a camera its node still owns.
    const std::string notHeld = "t:1: object not retained by the script in function 'release'";
    const ScriptCase cases[] = {
        { "local o = LKString:create('x') local a = LKArray:create() a:addObject(o) o:release()", notHeld },
        { "local n = LKNode:create() n:retain() n:release() n:release()", notHeld },
        { "local n = LKInteger:new(1) n:release() n:release()", "t:1: invalid 'self' in function 'release'" },
        { "LKArray:create():autorelease()",
            "t:1: object not retained by the script in function 'autorelease'" },
        { "local i = LKInteger:new(1) i:autorelease() i:release()", notHeld },
        { "local n = LKNode:create() n:getCamera():delete()", "t:1: object still held in function 'delete'" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, run(c.script)) << c;
    }
    // Balanced calls are allowed. new plus retain gives two references, and two releases free the
    // object and null the userdata; a copy released once is nulled too. Two retains and two
    // releases on a created node leave its count at 1.
    const ScriptCase kept[] = {
        { "local n = LKInteger:new(1) n:retain() n:release() n:release() return lbind.isnull(n)", "true" },
        { "local c = LKMoveBy:create(1, lkp(1, 1)):copy() c:release() return lbind.isnull(c)", "true" },
        { "local n = LKNode:create() n:retain() n:retain() n:release() n:release() return n:retainCount()",
            "1" },
    };
    for (const ScriptCase& c : kept) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }

    // What the refused release leaves: the child lives on in its parent after the frame.
    ASSERT_EQ("", run("parent = LKNode:create() parent:retain() child = LKNode:create() parent:addChild(child) "
                      "pcall(child.release, child)"));
    // Draining the pool drops the created reference, and the child survives on the single
    // reference its parent holds.
    drainPool();
    EXPECT_EQ("true 1 false", eval("return child:getParent() == parent, child:retainCount(), lbind.isnull(child)"));
    // The parent's extra retain is given back and the globals cleared so nothing outlives the
    // test.
    EXPECT_EQ("", run("parent:release() parent, child = nil, nil"));
}

TEST_F(ValueBindingsTest, CollectedValuesAreFreedOnceAndDeletedOnesNotAgain)
{
    // Under the address sanitizer a double free or a leak here fails the run.
    EXPECT_EQ("",
        run("for i = 1, 200 do local c = lkColor3B() local d = lkc3(i, i, i) local e = lkColor3B:new() "
            "e:delete() local f = lkColor4F() f:delete() end collectgarbage() collectgarbage()"));
    // A value written and read through a second new colour after the first was deleted still gives
    // 5.
    EXPECT_EQ("5",
        eval("local a = lkColor3B:new() a.r = 5 a:delete() local b = lkColor3B:new() b.r = 5 "
             "local r = b.r b:delete() return r"));
}

// Copies live inside their userdata and belong to Lua alone: nothing in the runtime's tables of
// addresses or of collected objects.
TEST_F(ValueBindingsTest, CopiesLiveInsideTheirUserdata)
{
    // Counts the entries of the registry table whose name is passed as the chunk's argument.
    const char* countEntries = "local n = 0 for _ in pairs(debug.getregistry()[...]) do n = n + 1 end return n";
    // Loads the counting chunk, calls it with the table name and one result, and pops the count so
    // the stack is left as it was.
    auto entries = [&](const char* table) {
        luaL_loadstring(L, countEntries);
        lua_pushstring(L, table);
        lua_call(L, 1, 1);
        const int n = static_cast<int>(lua_tonumber(L, -1));
        lua_pop(L, 1);
        return n;
    };
    ASSERT_EQ("", run("keep = {}"));
    // Baselines are taken after the keep table exists, so only the copies made next could change
    // the counts.
    const int gcBefore = entries("lbind_gc");
    const int uboxBefore = entries("lbind_ubox");
    // Fifty-two copies are made and kept alive; both registry tables stay at their earlier sizes.
    ASSERT_EQ("", run("for i = 1, 50 do keep[i] = lkpAdd(lkp(i, 1), LKPointMake(1, i)) end "
                      "keep[51], keep[52] = lkColor3B(), LKRect:new(1, 2, 3, 4)"));
    EXPECT_EQ(gcBefore, entries("lbind_gc"));
    EXPECT_EQ(uboxBefore, entries("lbind_ubox"));

    // keep[3] is lkp(3, 1) plus LKPointMake(1, 3), which gives (4, 4).
    const ScriptCase cases[] = {
        { "return keep[3].x, keep[3].y, lbind.type(keep[3]), lbind.type(keep[52])", "4 4 LKPoint LKRect" },
        { "return keep[3]:equals(LKPointMake(4, 4)), keep[3]:equals(LKPointMake(4, 5)), keep[3] == keep[3]",
            "true false true" },
        // Lua owns them already: nothing to take over or give back.
        { "return lbind.takeownership(lkp(1, 2)), lbind.releaseownership(lkp(1, 2))", "false false" },
        { "local c = lkColor3B:new() c.r = 7 local r = c.r c:delete() return r, lbind.isnull(c)", "7 true" },
        { "keep = nil collectgarbage() collectgarbage() return 1", "1" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
}

// Values that need no finaliser are still of their class in every way a script can ask: its type
// name and checks, its fields, methods and class functions, and what a member assigned later gives.
TEST_F(ValueBindingsTest, PlainValuesAreOfTheirClass)
{
    // Points share the class table's metatable. A method added to LKPoint afterwards is found on
    // existing points, and removing it gives nil again. An extra field stays on the one point it
    // was set on. A wrong type is named LKPoint in the error.
    const ScriptCase cases[] = {
        { "local p = lkp(3, 4) return lbind.type(p), p.x, p:equals(LKPointMake(3, 4)), lkpAdd(p, p).y",
            "LKPoint 3 true 8" },
        { "local r = LKRectMake(1, 2, 3, 4) local o = r.origin return lbind.type(o), r:containsPoint(lkp(2, 3)), "
          "LKRect:new(0, 0, 1, 1):containsPoint(o)",
            "LKPoint true false" },
        { "local p = lkp(1, 2) p.x = 5 LKPoint.twice = function(q) return q.x * 2 end local t = p:twice() "
          "LKPoint.twice = nil return t, p.twice, p.y",
            "10 nil 2" },
        { "local p = lkp(1, 2) p.extra = 'x' return p.extra, lkp(1, 2).extra", "x nil" },
        { "return getmetatable(lkp(1, 2)) == getmetatable(LKPoint), "
          "getmetatable(lkc3(1, 2, 3)) == getmetatable(lkColor3B), "
          "getmetatable(LKRectMake(1, 2, 3, 4).origin) == getmetatable(LKPoint)",
            "true true true" },
        { "local ok, e = pcall(lkc3BEqual, lkp(1, 2), lkc3(1, 2, 3)) "
          "return ok, e:find(\"argument #1 is 'LKPoint'; 'lkColor3B' expected.\", 1, true) ~= nil",
            "false true" },
        { "for i = 1, 1000 do lkp(i, i) end collectgarbage() collectgarbage() return lkp(7, 8).y", "8" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
}

// A field read once is answered from the class's cache afterwards: the same value, peers first,
// the same errors without a position, and a class table still reads no object's field.
TEST_F(ValueBindingsTest, RepeatedFieldReadsAnswerAsTheFirst)
{
    // Three passes of 1 plus 4 give 15, and a peer table then shadows x for p alone. For the rect,
    // width 3 plus origin y 2 over three passes is also 15. The class table and a view of a
    // deleted owner give the same invalid-self error on each read.
    const ScriptCase cases[] = {
        { "local p, q = lkp(1, 2), lkp(3, 4) local s = 0 for i = 1, 3 do s = s + p.x + q.y end "
          "lbind.setpeer(p, { x = 'peer' }) return s, p.x, q.x, p.y",
            "15 peer 3 2" },
        { "local r = LKRectMake(1, 2, 3, 4) local w = 0 for i = 1, 3 do w = w + r.size.width + r.origin.y "
          "end "
          "return w, r.origin.x",
            "15 1" },
        { "local p = lkp(1, 2) local a = p.x return select(2, pcall(function() return LKPoint.x end))",
            "invalid 'self' in accessing variable 'x'" },
        { "local x = lkBezierConfig:new() local o = x.endPosition local a = o.x x:delete() "
          "local e1 = select(2, pcall(function() return o.x end)) "
          "return e1, select(2, pcall(function() return o.x end))",
            "invalid 'self' in accessing variable 'x' invalid 'self' in accessing variable 'x'" },
        { "local p = lkp(1, 2) local a = p.x LKPoint.x2 = function(q) return q.x * 2 end local b = p:x2() "
          "LKPoint.x2 = nil return a, b, p.x2, p.x",
            "1 2 nil 1" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
}

// A field of a bound type, or a reference into an object, is a view: it keeps its owner alive, or
// reads as gone once the owner is; it never reads freed memory (the address sanitizer watches).
TEST_F(ValueBindingsTest, ViewsKeepTheirOwnerOrReadAsGone)
{
    // The origin view keeps its rect alive through collection. The size view writes through, so
    // the rect's width reads 9. The bezier and font views outlive their dropped owners. After
    // delete the view reads as gone, and a view's own delete is refused because its owner still
    // holds it.
    const ScriptCase cases[] = {
        { "local o = LKRectMake(1, 2, 3, 4).origin collectgarbage() collectgarbage() return o.x, o.y", "1 2" },
        { "local r = LKRectMake(1, 2, 3, 4) local s = r.size s.width = 9 return r.size.width, lbind.type(s)",
            "9 LKSize" },
        { "local x = lkBezierConfig() x.endPosition = lkp(5, 6) local e = x.endPosition x = nil "
          "collectgarbage() collectgarbage() return e.x, e.y",
            "5 6" },
        { "local d = lkFontDefinition() d.m_fontFillColor = lkc3(1, 2, 3) local c = d.m_fontFillColor d = nil "
          "collectgarbage() collectgarbage() return c.r, c.g, c.b",
            "1 2 3" },
        { "local p = lbind.cast(lkp(3, 4), 'LKPoint') collectgarbage() collectgarbage() return p.x", "3" },
        { "local x = lkBezierConfig:new() local e = x.endPosition x:delete() "
          "return select(2, pcall(function() return e.x end))",
            "invalid 'self' in accessing variable 'x'" },
        { "local d = lkFontDefinition() return select(2, pcall(d.m_fontFillColor.delete, d.m_fontFillColor))",
            "object still held in function 'delete'" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }

    // A node's colour outlives neither the node nor the frame that freed it.
    ASSERT_EQ("", run("local n = LKNode:create() n:setColor(lkc3(1, 2, 3)) colour = n:getColor() "
                      "first = colour.r"));
    // The getter returns a const view, so its type reads "const lkColor3B".
    EXPECT_EQ("1 const lkColor3B", eval("return first, lbind.type(colour)"));
    // Draining frees the node, and the collection then finalises what Lua held. From then on the
    // view reads as gone, and passing it is refused because its owner is gone.
    drainPool();
    EXPECT_EQ("", run("collectgarbage() collectgarbage()"));
    EXPECT_EQ("invalid 'self' in accessing variable 'r'", run("return colour.r"));
    EXPECT_EQ(std::string(kAt) + "error in function 'setColor'.\n     argument #2 is a 'const lkColor3B' whose "
                                  "owner is gone.\n",
        run("LKNode:create():setColor(colour)"));
    EXPECT_EQ("true", eval("return lbind.isnull(colour)"));
}

} // namespace
