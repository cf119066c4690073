#include "LuaBindingFixture.h"

using namespace lark;
using namespace lark::testing;

namespace {

using GeometryBindingsTest = LuaBindingTest;

// Points are created in two ways. The call form, LKPoint(...), is used as is. Each object made
// with new is handed to lbind.takeownership in the script.
TEST_F(GeometryBindingsTest, PointConstructionAndMethods)
{
    // Several cases show single-precision storage. The 0.6, 0.8 and 0.1 comparisons fail exactly
    // but pass within 1e-7. getAngle of (0, 1) prints the float value of pi/2, not the double.
    // Normalizing (0, 0) gives (1, 0). Projecting onto the zero vector gives NaN, which p.x ~= p.x
    // detects. Rotating (1, 2) by (0, 1) gives (1*0 - 2*1, 1*1 + 2*0) = (-2, 1), and unrotate
    // brings it back to (1, 2). new(a) copies a, so setting p.x to 9 leaves a.x at 3.
    const ScriptCase cases[] = {
        { "local p, q = LKPoint(), LKPoint:new() lbind.takeownership(q) return p.x, p.y, q.x + q.y",
            "0 0 0" },
        { "return LKPoint(3, 4):getLength(), LKPoint(3, 4):getLengthSq()", "5 25" },
        { "local p = LKPoint(0, 0):normalize() return p.x, p.y", "1 0" },
        { "local p = LKPoint(3, 4):normalize() return p.x == 0.6, math.abs(p.x - 0.6) < 1e-7, p.y == 0.8",
            "false true false" },
        { "local p = LKPoint(1, 2):project(LKPoint(0, 0)) return p.x ~= p.x, p.y ~= p.y", "true true" },
        { "local p = LKPoint:new(LKSize(3, 4)) lbind.takeownership(p) return p.x, p.y", "3 4" },
        { "local a = lkp(3, 4) local p = LKPoint:new(a) lbind.takeownership(p) p.x = 9 return a.x, p.x, p.y",
            "3 9 4" },
        { "local p = LKPoint(1, 2) p:setPoint(5, 6) return p.x, p.y", "5 6" },
        { "return LKPoint(1, 0):dot(LKPoint(0, 1)), LKPoint(1, 0):cross(LKPoint(0, 1))", "0 1" },
        { "local p = LKPoint(1, 2):getPerp() local q = LKPoint(1, 2):getRPerp() return p.x, p.y, q.x, q.y",
            "-2 1 2 -1" },
        { "local p = LKPoint(1, 2):rotate(LKPoint(0, 1)) local q = p:unrotate(LKPoint(0, 1)) return p.x, "
          "p.y, q.x, q.y",
            "-2 1 1 2" },
        { "local p = LKPoint(0, 0):lerp(LKPoint(10, 20), 0.25) return p.x, p.y", "2.5 5" },
        { "return LKPoint(0, 0):getDistance(LKPoint(3, 4)), LKPoint(0, 0):getDistanceSq(LKPoint(3, 4))",
            "5 25" },
        { "return LKPoint(0, 1):getAngle(), LKPoint(1, 0):getAngle(LKPoint(1, 0))", "1.5707963705063 0" },
        { "local p = LKPoint(2, 0):rotateByAngle(LKPoint(1, 0), math.pi) return math.abs(p.x) < 1e-6",
            "true" },
        { "local p = LKPoint(7, 7):forAngle(0) return p.x, p.y", "1 0" },
        { "return LKPoint(1, 2):equals(LKPoint(1, 2)), LKPoint(1, 2):fuzzyEquals(LKPoint(1.5, 2.5), 0.5)",
            "true true" },
        { "local p = LKPoint(0.1, 0) return p.x == 0.1", "false" },
    };
    // Streaming c into the assertion prints the failing script next to the expected and actual
    // text.
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
}

// LKRect(0, 0, 10, 10) contains (10, 10) but not (15, 10), so its maximum edges are inclusive.
// Writing r.origin.x changes the rectangle itself: getMaxX becomes 5 + 10 = 15. Replacing size
// with 2 x 3 moves getMidY to 0 + 3 / 2 = 1.5. The parsers give zero components for unparsable
// text and for nil.
TEST_F(GeometryBindingsTest, SizesRectanglesAndParsers)
{
    const ScriptCase cases[] = {
        { "local s = LKSize:new(lkp(3, 4)) lbind.takeownership(s) return s.width, s.height", "3 4" },
        { "local s = LKSizeMake(1, 2) s:setSize(5, 6) return s.width, s.height, s:equals(LKSize(5, 6))",
            "5 6 true" },
        { "local r = LKRect(0, 0, 10, 10) r.origin.x = 5 return r.origin.x, r:getMinX(), r:getMaxX()",
            "5 5 15" },
        { "local r = LKRect(0, 0, 10, 10) return r:containsPoint(lkp(15, 10)), r:containsPoint(lkp(10, 10))",
            "false true" },
        { "local r = LKRect(0, 0, 10, 10) r.size = LKSize(2, 3) return r.size.width, r:getMidY()", "2 1.5" },
        { "return LKRectMake(0, 0, 1, 1):intersectsRect(LKRect(2, 2, 1, 1))", "false" },
        { "local r = LKRect:new(LKRect(1, 2, 3, 4)) lbind.takeownership(r) return r:equals(LKRect(1, 2, 3, "
          "4))",
            "true" },
        { "local p = LKPointFromString('{3,4}') return p.x, p.y", "3 4" },
        { "local r = LKRectFromString('{{1,2},{3,4}}') return r.origin.y, r.size.width", "2 3" },
        { "local s = LKSizeFromString('nonsense') return s.width, s.height", "0 0" },
        { "local p = LKPointFromString(nil) return p.x", "0" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
    // Assigning nil to a value-typed field is refused with a type error that spans two lines, not
    // with argumentError's format.
    EXPECT_EQ("invalid type in variable assignment.\n     value is 'nil'; 'value' expected.\n",
        run("local r = LKRect() r.origin = nil"));
    // The call form has a native caller: no position.
    EXPECT_EQ(argumentError("new", 2, "string", "number", ""), run("LKPoint('a')"));
}

// indexOfObject on an empty array returns 4294967295, the all-ones 32-bit unsigned value, as its
// not-found result. In the third case, [1, 2] is exchanged to [2, 1] and then 0 is inserted at
// index 2 to give [2, 1, 0]: count 3, first 2, last 0. addObject(nil) adds nothing. Adding an
// array to itself doubles it from 1 to 2 elements.
TEST_F(GeometryBindingsTest, ArraysHoldObjectsAndRefuseIndexesOutOfRange)
{
    const ScriptCase cases[] = {
        { "local a = LKArray:create() return a:indexOfObject(LKString:create('x'))", "4294967295" },
        { "local a = LKArray:createWithObject(LKInteger:create(5)) return lbind.type(a:objectAtIndex(0)), "
          "a:objectAtIndex(0):getValue()",
            "LKInteger 5" },
        { "local a = LKArray:createWithCapacity(4) a:addObject(LKInteger:create(1)) "
          "a:addObject(LKInteger:create(2)) "
          "a:exchangeObjectAtIndex(0, 1) a:insertObject(LKInteger:create(0), 2) "
          "return a:count(), a:objectAtIndex(0):getValue(), a:lastObject():getValue()",
            "3 2 0" },
        { "local a = LKArray:create() a:addObject(nil) return a:count(), a:lastObject(), a:randomObject()",
            "0 nil nil" },
        { "local a = LKArray:create() local s = LKString:create('q') a:addObject(s) a:removeObject(s) "
          "return a:count(), a:containsObject(s)",
            "0 false" },
        { "local a = LKArray:create() a:addObject(LKInteger:create(1)) a:removeLastObject() return a:count()",
            "0" },
        { "local a = LKArray:create() a:addObject(LKInteger:create(1)) a:addObjectsFromArray(a) "
          "local b = LKArray:createWithArray(a) return b:count(), b:isEqualToArray(a)",
            "2 true" },
        { "local a = LKArray:create() a:addObject(LKInteger:create(1)) a:replaceObjectAtIndex(0, "
          "LKInteger:create(7)) "
          "return a:objectAtIndex(0):getValue(), a:count()",
            "7 1" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
    // Valid indexes for insertObject are 0..count, and for the other calls 0..count-1. Negative
    // indexes are refused too. The dot form LKArray.create() has no class in position 1. Passing
    // nil as self is reported as an invalid 'self'.
    const ScriptCase errors[] = {
        { "LKArray:create():objectAtIndex(0)", "t:1: index out of range in function 'objectAtIndex'" },
        { "LKArray:create():insertObject(LKInteger:create(1), 1)",
            "t:1: index out of range in function 'insertObject'" },
        { "LKArray:create():removeObjectAtIndex(0)", "t:1: index out of range in function 'removeObjectAtIndex'" },
        { "LKArray:create():fastRemoveObjectAtIndex(0)",
            "t:1: index out of range in function 'fastRemoveObjectAtIndex'" },
        { "local a = LKArray:createWithObject(LKInteger:create(1)) a:exchangeObjectAtIndex(0, 1)",
            "t:1: index out of range in function 'exchangeObjectAtIndex'" },
        { "LKArray:create():replaceObjectAtIndex(0, nil)",
            "t:1: index out of range in function 'replaceObjectAtIndex'" },
        { "LKArray:create():objectAtIndex(-1)", "t:1: index out of range in function 'objectAtIndex'" },
        { "LKArray.create()", argumentError("create", 1, "[no object]", "LKArray") },
        { "LKArray.objectAtIndex(nil, 0)", "t:1: invalid 'self' in function 'objectAtIndex'" },
        { "LKArray:create():objectAtIndex()", argumentError("objectAtIndex", 2, "[no object]", "number") },
        { "LKArray:create():addObject(lkp(1, 2))", argumentError("addObject", 2, "LKPoint", "LKObject") },
    };
    // run is used here, so the expected text is the error message instead of returned values.
    for (const ScriptCase& c : errors) {
        EXPECT_EQ(c.expected, run(c.script)) << c;
    }
}

// The string key '7' is stored as the integer 7. objectForKey(7) therefore finds it, and the
// single key reads back through getValue as 7. A missing key gives valueForKey an empty string
// (length 0). An empty dictionary returns nil from allKeys and randomObject. One object stored
// under keys 1 and 2 is found under both, and the copy keeps both entries.
TEST_F(GeometryBindingsTest, DictionariesTryIntegerKeysFirst)
{
    const ScriptCase cases[] = {
        { "local d = LKDictionary:create() local o = LKString:create('v') d:setObject(o, '7') "
          "return d:objectForKey(7) == o, d:valueForKey(8):length(), d:allKeys():count(), "
          "d:allKeys():objectAtIndex(0):getValue()",
            "true 0 1 7" },
        { "local d = LKDictionary:create() return d:allKeys(), d:randomObject(), d:objectForKey('x'), "
          "d:count()",
            "nil nil nil 0" },
        { "local d = LKDictionary:create() d:setObject(LKString:create('v'), 'key') "
          "return d:valueForKey('key'):getCString(), d:objectForKey('key'):getCString()",
            "v v" },
        { "local d = LKDictionary:create() d:setObject(LKString:create('v'), 3) d:removeObjectForKey(3) "
          "return d:count()",
            "0" },
        { "local d = LKDictionary:create() local o = LKInteger:create(1) d:setObject(o, 1) d:setObject(o, 2) "
          "return d:allKeysForObject(o):count(), LKDictionary:createWithDictionary(d):count()",
            "2 2" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
}

// Adding the same object twice leaves the set with one element. The copy starts with retain count
// 1 and is released by the script. LKString '42.5' converts to 42, 42.5 and 42.5, and its length
// is 4. LKInteger truncates toward zero: 2.9 gives 2 and -2.9 gives -2. LKFloat holds 0.1 in
// single precision, so it differs from Lua's 0.1, while LKDouble matches it.
TEST_F(GeometryBindingsTest, SetsStringsAndBoxedValues)
{
    const ScriptCase cases[] = {
        { "local s = LKSet:create() local o = LKInteger:create(1) s:addObject(o) s:addObject(o) "
          "local c = s:copy() local n = c:retainCount() c:release() "
          "return s:count(), s:containsObject(o), s:anyObject() == o, n",
            "1 true true 1" },
        { "return LKSet:create():anyObject()", "nil" },
        { "local s = LKString:create('42.5') return s:intValue(), s:floatValue(), s:doubleValue(), "
          "s:length()",
            "42 42.5 42.5 4" },
        { "local s = LKString:create('abc') return s:compare('abc'), s:isEqual(LKString:create('abc'))",
            "0 true" },
        { "return LKString:create(nil):length()", "0" },
        { "return LKInteger:create(2.9):getValue(), LKInteger:create(-2.9):getValue()", "2 -2" },
        { "local b = LKBool(true) local v = b:getValue() local n = b:retainCount() b:release() return v, n",
            "true 1" },
        { "local f = LKFloat:new(0.1) local v = f:getValue() f:release() return v == 0.1", "false" },
        { "local d = LKDouble:create(0.1) return d:getValue() == 0.1", "true" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
}

// get accepts an index past the end once the array holds a point: get(5) on a one-point array
// returns that point. In the third case, [(1,2)] becomes [(0,0),(1,2)] after the insert and
// [(0,0),(5,5)] after the replace. reverse returns a new array [(5,5),(0,0)] and leaves a
// unchanged. In the fourth case, capacity 1 still takes two points. reverseInline gives
// [(3,4),(1,2)], and remove(1) leaves (3,4) as the first fetched point.
TEST_F(GeometryBindingsTest, PointArrays)
{
    const ScriptCase cases[] = {
        { "return LKPointArray:create(4):fetchPoints()", "nil" },
        { "local a = LKPointArray:create(4) a:add(lkp(1, 2)) local p = a:get(5) return p.x, p.y", "1 2" },
        { "local a = LKPointArray:create(4) a:add(lkp(1, 2)) a:insert(lkp(0, 0), 0) a:replace(lkp(5, 5), 1) "
          "local r = a:reverse() return a:count(), a:get(1).x, r:get(0).x, r:count()",
            "2 5 5 2" },
        { "local a = LKPointArray:create(1) a:add(lkp(1, 2)) a:add(lkp(3, 4)) a:reverseInline() a:remove(1) "
          "return a:count(), a:get(0).x, a:fetchPoints().y",
            "1 3 4" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
    // Each call here targets an empty array, so index 0 is out of range for get, replace and
    // remove. For insert, only index 0 is in range. add refuses nil as an argument error before
    // any index check.
    const ScriptCase errors[] = {
        { "LKPointArray:create(1):get(0)", "t:1: index out of range in function 'get'" },
        { "LKPointArray:create(1):insert(lkp(1, 1), 1)", "t:1: index out of range in function 'insert'" },
        { "LKPointArray:create(1):replace(lkp(1, 1), 0)", "t:1: index out of range in function 'replace'" },
        { "LKPointArray:create(1):remove(0)", "t:1: index out of range in function 'remove'" },
        { "LKPointArray:create(1):add(nil)", argumentError("add", 2, "nil", "value") },
    };
    for (const ScriptCase& c : errors) {
        EXPECT_EQ(c.expected, run(c.script)) << c;
    }
}

} // namespace

namespace {

// Object arguments accept nil and hand null to the native, which must not crash on it.
TEST_F(GeometryBindingsTest, NilObjectArgumentsReachNativesSafely)
{
    // Each entry is a complete script. The notification-center entry registers an observer with a
    // nil name, posts to it and then removes it, all inside one script.
    const char* calls[] = {
        "LKArray:createWithObject(nil)",
        "LKArray:createWithArray(nil)",
        "LKArray:create():indexOfObject(nil)",
        "LKArray:create():containsObject(nil)",
        "LKArray:create():isEqualToArray(nil)",
        "LKArray:create():addObjectsFromArray(nil)",
        "LKArray:create():removeObject(nil)",
        "LKArray:create():removeObjectsInArray(nil)",
        "LKArray:create():fastRemoveObject(nil)",
        "LKArray:create():exchangeObject(nil, nil)",
        "LKArray:createWithContentsOfFile(nil)",
        "local a = LKArray:createWithContentsOfFileThreadSafe('missing.plist') if a then a:release() end",
        "LKDictionary:createWithDictionary(nil)",
        "LKDictionary:create():allKeysForObject(nil)",
        "LKDictionary:create():setObject(nil, 'k')",
        "LKDictionary:create():setObject(nil, 1)",
        "LKDictionary:create():removeObjectsForKeys(nil)",
        "LKDictionary:create():objectForKey(nil)",
        "LKDictionary:create():valueForKey(nil)",
        "LKDictionary:createWithContentsOfFile(nil)",
        "LKSet:create():addObject(nil)",
        "LKSet:create():removeObject(nil)",
        "LKSet:create():containsObject(nil)",
        "LKString:create('a'):isEqual(nil)",
        "LKString:create('a'):compare(nil)",
        "LKString:createWithContentsOfFile(nil)",
        "LKFileUtils:sharedFileUtils():setFilenameLookupDictionary(nil)",
        "LKFileUtils:sharedFileUtils():fullPathForFilename(nil)",
        "LKFileUtils:sharedFileUtils():fullPathFromRelativeFile(nil, nil)",
        "LKNotificationCenter:sharedNotificationCenter():removeObserver(nil, nil)",
        "LKNotificationCenter:sharedNotificationCenter():removeAllObservers(nil)",
        "LKNotificationCenter:sharedNotificationCenter():unregisterScriptObserver(nil, nil)",
        "LKNotificationCenter:sharedNotificationCenter():postNotification(nil, nil)",
        "LKComponent:create():setOwner(nil)",
        "local c = LKNotificationCenter:sharedNotificationCenter() c:registerScriptObserver(nil, function() "
        "end, nil) "
        "c:postNotification(nil) c:removeAllObservers(nil)",
        "LKTime:timersubLark(nil, nil)",
    };
    // An empty string from run means the script ended without raising an error.
    for (const char* call : calls) {
        EXPECT_EQ("", run(call)) << call;
    }
}

} // namespace
