// Hand-written core functions that take either two numbers or a point (or size) value.

#include "BindSupport.h"
#include "platform/LKApplication.h"
#include "scene/LKNode.h"
#include "script/lbind_Lark.h"

#include <lark.h>

namespace lark {
class LKLens3D;
class LKRipple3D;
class LKTwirl;
} // namespace lark

namespace lark {

namespace {

namespace bg = lark::bindgen;

// Reads (self, x, y) or (self, value); the value form's mismatch is the one reported.
template <class Value>
Value readPair(lua_State* L, const char* type, const char* valueType, const char* function,
    const char* selfName, void** self)
{
    lbind_Error err;
    if (lbind_isusertype(L, 1, type, 0, &err) && lbind_isnumber(L, 2, 0, &err)
        && lbind_isnumber(L, 3, 0, &err) && lbind_isnoobj(L, 4, &err)) {
        *self = lbind_tousertype(L, 1, nullptr);
        Value value(bg::tonum<float>(lua_tonumber(L, 2)), bg::tonum<float>(lua_tonumber(L, 3)));
        if (!*self) {
            lbind_error(L, selfName, nullptr);
        }
        return value;
    }
    if (lbind_isusertype(L, 1, type, 0, &err) && !lbind_isvaluenil(L, 2, &err)
        && lbind_isusertype(L, 2, valueType, 0, &err) && lbind_isnoobj(L, 3, &err)) {
        *self = lbind_tousertype(L, 1, nullptr);
        auto* value = static_cast<Value*>(lbind_tousertype(L, 2, nullptr));
        if (!*self) {
            lbind_error(L, selfName, nullptr);
        }
        if (!value) {
            err = { 2, 0, valueType };
            lbind_error(L, function, &err);
        }
        return *value;
    }
    lbind_error(L, function, &err);
    return Value();
}

int nodeSetAnchorPoint(lua_State* L)
{
    void* self = nullptr;
    LKPoint point = readPair<LKPoint>(L, "LKNode", "LKPoint", "#ferror in function 'setAnchorPoint'.",
        "invalid 'self' in function 'setAnchorPoint'", &self);
    return lbind_catchexcept(L, [&]() -> int {
        bg::native<LKNode>(self)->setAnchorPoint(point);
        return 0;
    });
}

int nodeSetContentSize(lua_State* L)
{
    void* self = nullptr;
    LKSize size = readPair<LKSize>(L, "LKNode", "const LKSize", "#ferror in function 'setContentSize'.",
        "invalid 'self' in function 'setContentSize'", &self);
    return lbind_catchexcept(L, [&]() -> int {
        bg::native<LKNode>(self)->setContentSize(size);
        return 0;
    });
}

template <class Effect> struct EffectName;
template <> struct EffectName<LKLens3D> {
    static constexpr const char* value = "LKLens3D";
};
template <> struct EffectName<LKRipple3D> {
    static constexpr const char* value = "LKRipple3D";
};
template <> struct EffectName<LKTwirl> {
    static constexpr const char* value = "LKTwirl";
};

template <class Effect> int effectSetPosition(lua_State* L)
{
    void* self = nullptr;
    LKPoint point = readPair<LKPoint>(L, EffectName<Effect>::value, "LKPoint",
        "#ferror in function 'setPosition'.", "invalid 'self' in function 'setPosition'", &self);
    return lbind_catchexcept(L, [&]() -> int {
        if constexpr (bg::isComplete<Effect>::value) {
            bg::native<Effect>(self)->setPosition(point);
        }
        return 0;
    });
}

int applicationIsIOS64bit(lua_State* L)
{
    lbind_Error err;
    if (!lbind_isusertype(L, 1, "LKApplication", 0, &err) || !lbind_isnoobj(L, 2, &err)) {
        return lbind_error(L, "#ferror in function 'isIOS64bit'.", &err);
    }
    if (!lbind_tousertype(L, 1, nullptr)) {
        return lbind_error(L, "invalid 'self' in function 'isIOS64bit'", nullptr);
    }
    return lbind_catchexcept(L, [&]() -> int {
        // Every device runs the 32-bit build; the platform is asked all the same.
        if (LKApplication* application = LKApplication::sharedApplication()) {
            application->getTargetPlatform();
        }
        lua_pushboolean(L, 0);
        return 1;
    });
}

/* lbind
class LKNode
    setAnchorPoint(number x, number y)
    setAnchorPoint(LKPoint anchor)
    setContentSize(number width, number height)
    setContentSize(LKSize size)
class LKLens3D
    setPosition(number x, number y)
    setPosition(LKPoint position)
class LKRipple3D
    setPosition(number x, number y)
    setPosition(LKPoint position)
class LKTwirl
    setPosition(number x, number y)
    setPosition(LKPoint position)
class LKApplication
    isIOS64bit() -> boolean  # always false
*/

const bg::ManualFunction kManualFunctions[] = {
    { "LKNode", "setAnchorPoint", nodeSetAnchorPoint },
    { "LKNode", "setContentSize", nodeSetContentSize },
    { "LKLens3D", "setPosition", effectSetPosition<LKLens3D> },
    { "LKRipple3D", "setPosition", effectSetPosition<LKRipple3D> },
    { "LKTwirl", "setPosition", effectSetPosition<LKTwirl> },
    { "LKApplication", "isIOS64bit", applicationIsIOS64bit },
};

} // namespace

int register_all_lark_manual(lua_State* L)
{
    bg::addManualFunctions(L, kManualFunctions, sizeof(kManualFunctions) / sizeof(kManualFunctions[0]));
    return 0;
}

} // namespace lark
