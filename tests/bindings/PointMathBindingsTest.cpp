/*
 * Checks the Lua point-math functions against exact expected output. Each ScriptCase pairs a
 * script with the space-separated text that eval makes of its return values, and a mismatch prints
 * the case. Results pass through single-precision floats, so pi/2 prints as 1.5707963705063. The
 * last test uses run, which yields the error text, to check that bad arguments report the
 * function, the position, and the types given and expected.
 */
#include "LuaBindingFixture.h"

using namespace lark;
using namespace lark::testing;

namespace {

using PointMathBindingsTest = LuaBindingTest;

TEST_F(PointMathBindingsTest, FunctionsComputeInSinglePrecision)
{
    // Worked values: dot (1,2)·(3,4) = 3 + 8 = 11 and cross 1*4 - 2*3 = -2. Rotating (1,2) by
    // (0,1) gives (1*0 - 2*1, 1*1 + 2*0) = (-2, 1). The string '3' is coerced to a number,
    // projecting onto a zero vector yields NaN, and normalizing a zero vector yields (1, 0).
    // clampf accepts its bounds in either order, so clampf(5, 10, 0) is 5. The last case holds
    // because 0.1 stored as a float differs from the double 0.1.
    const ScriptCase cases[] = {
        { "local p = lkpNeg(lkp(1, -2)) return p.x, p.y", "-1 2" },
        { "local p = lkpAdd(lkp(1, 2), lkp(3, 4)) return p.x, p.y", "4 6" },
        { "local p = lkpSub(lkp(1, 2), lkp(3, 5)) return p.x, p.y", "-2 -3" },
        { "local p = lkpMult(lkp(1, 2), '3') return p.x, p.y", "3 6" },
        { "local p = lkpMidpoint(lkp(0, 0), lkp(2, 4)) return p.x, p.y", "1 2" },
        { "return lkpDot(lkp(1, 2), lkp(3, 4)), lkpCross(lkp(1, 2), lkp(3, 4))", "11 -2" },
        { "local p, q = lkpPerp(lkp(1, 2)), lkpRPerp(lkp(1, 2)) return p.x, p.y, q.x, q.y", "-2 1 2 -1" },
        { "local p = lkpProject(lkp(2, 2), lkp(1, 0)) return p.x, p.y", "2 0" },
        { "local p = lkpProject(lkp(2, 2), lkp(0, 0)) return p.x ~= p.x", "true" },
        { "local p, q = lkpRotate(lkp(1, 2), lkp(0, 1)), lkpUnrotate(lkp(-2, 1), lkp(0, 1)) return p.x, p.y, "
          "q.x, q.y",
            "-2 1 1 2" },
        { "return lkpLengthSQ(lkp(3, 4)), lkpDistanceSQ(lkp(0, 0), lkp(3, 4)), lkpLength(lkp(3, 4)), "
          "lkpDistance(lkp(0, 0), lkp(3, 4))",
            "25 25 5 5" },
        { "local p, q = lkpNormalize(lkp(0, 0)), lkpNormalize(lkp(3, 4)) return p.x, p.y, math.abs(q.x - "
          "0.6) < 1e-7",
            "1 0 true" },
        { "local p = lkpForAngle(0) return p.x, p.y, lkpToAngle(lkp(0, 1))", "1 0 1.5707963705063" },
        { "return clampf(5, 10, 0), clampf(15, 10, 0), clampf(-1, 0, 10)", "5 10 0" },
        { "local p = lkpClamp(lkp(-5, 50), lkp(0, 0), lkp(10, 10)) return p.x, p.y", "0 10" },
        { "local p = lkpFromSize(LKSize(3, 4)) return p.x, p.y", "3 4" },
        { "local p = lkpLerp(lkp(0, 0), lkp(10, 20), 0.5) return p.x, p.y", "5 10" },
        { "return lkpFuzzyEqual(lkp(1, 1), lkp(1.5, 0.5), 0.5), lkpFuzzyEqual(lkp(1, 1), lkp(2, 1), 0.5)",
            "true false" },
        { "local p = lkpCompMult(lkp(2, 3), lkp(4, 5)) return p.x, p.y", "8 15" },
        { "return lkpAngle(lkp(1, 0), lkp(1, 0)), lkpAngleSigned(lkp(1, 0), lkp(0, 1)), "
          "lkpAngleSigned(lkp(0, 1), lkp(1, 0))",
            "0 1.5707963705063 -1.5707963705063" },
        { "local p = lkpRotateByAngle(lkp(2, 0), lkp(1, 0), math.pi / 2) return math.abs(p.x - 1) < 1e-6, "
          "p.y",
            "true 1" },
        { "return lkpMult(lkp(0.1, 0), 1).x == 0.1", "false" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
}

TEST_F(PointMathBindingsTest, LineIntersection)
{
    // A zero-length first line (both points at 0,0) returns false and hands back the caller's S
    // and T, 7 and 9. Crossing segments return true with S = T = 0.5. Parallel lines give false
    // with -1 for both, collinear ones true with 0, and lkpIntersectPoint gives (0, 0) when
    // nothing crosses. The last case shows T passed through as a float, 0.1 becoming
    // 0.10000000149012, and '2' coerced.
    const ScriptCase cases[] = {
        { "return lkpLineIntersect(lkp(0, 0), lkp(0, 0), lkp(1, 1), lkp(2, 2), 7, 9)", "false 7 9" },
        { "return lkpLineIntersect(lkp(0, 0), lkp(2, 0), lkp(1, -1), lkp(1, 1), 0, 0)", "true 0.5 0.5" },
        { "local p = lkpIntersectPoint(lkp(0, 0), lkp(2, 0), lkp(1, -1), lkp(1, 1)) return p.x, p.y", "1 0" },
        { "return lkpLineIntersect(lkp(0, 0), lkp(1, 0), lkp(0, 1), lkp(1, 1), 0, 0)", "false -1 -1" },
        { "return lkpLineIntersect(lkp(0, 0), lkp(1, 0), lkp(2, 0), lkp(3, 0), 0, 0)", "true 0 0" },
        { "return lkpSegmentIntersect(lkp(0, 0), lkp(1, 0), lkp(2, -1), lkp(2, 1))", "false" },
        { "return lkpSegmentIntersect(lkp(0, 0), lkp(2, 0), lkp(1, -1), lkp(1, 1))", "true" },
        { "local p = lkpIntersectPoint(lkp(0, 0), lkp(1, 0), lkp(0, 1), lkp(1, 1)) return p.x, p.y", "0 0" },
        { "return lkpLineIntersect(lkp(0, 0), lkp(0, 0), lkp(1, 1), lkp(2, 2), 0.1, '2')",
            "false 0.10000000149012 2" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
}

TEST_F(PointMathBindingsTest, ArgumentErrorsNameTheFunction)
{
    // Positions count every argument, so lkpAdd's extra third point is flagged at 3 with '[no
    // object]' expected. A missing sixth argument to lkpLineIntersect shows '[no object]' as the
    // type given, which is reported apart from an explicit nil.
    const ScriptCase cases[] = {
        { "lkpAdd(lkp(1, 2), nil)", argumentError("lkpAdd", 2, "nil", "value") },
        { "lkpAdd(lkp(1, 2), lkp(1, 2), lkp(1, 2))", argumentError("lkpAdd", 3, "LKPoint", "[no object]") },
        { "lkpMult(lkp(1, 2), 'x')", argumentError("lkpMult", 2, "string", "number") },
        { "lkpFromSize(lkp(1, 2))", argumentError("lkpFromSize", 1, "LKPoint", "LKSize") },
        { "lkpLineIntersect(lkp(0, 0), lkp(0, 0), lkp(1, 1), lkp(2, 2), 7)",
            argumentError("lkpLineIntersect", 6, "[no object]", "number") },
        { "lkpLineIntersect(lkp(0, 0), lkp(0, 0), lkp(1, 1), lkp(2, 2), 7, nil)",
            argumentError("lkpLineIntersect", 6, "nil", "number") },
        { "clampf()", argumentError("clampf", 1, "[no object]", "number") },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, run(c.script)) << c;
    }
}

} // namespace
