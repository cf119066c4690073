// Hand-written parts of the skeleton runtime's unit: constructors of runtime objects (on the heap,
// so that armatures can own them), pointer and read-only variables, string results that repeat
// their arguments, and the opener that places LKDBNode in the table "boneKit" and lets runtime
// objects that are freed or pooled read as gone in Lua.

#include "BindSupport.h"
#include "lbind_ExtensionsBoneKit_types.h"

#include "scene/LKScriptSupport.h"
#include "script/LKLuaEngine.h"
#include "script/LKLuaStack.h"
#include "script/lbind.h"
#include "script/lbindfix.h"
#include "skeleton/Animation.h"
#include "skeleton/Armature.h"
#include "skeleton/LKBoneKit.h"
#include "skeleton/LKDBDisplay.h"
#include "skeleton/LKDBManager.h"

#include <lua.hpp>

#include <string>
#include <vector>

using namespace lark;

namespace lark {
int lbind_ExtensionsBoneKit_open(lua_State* L);
}

namespace {

// Forgets the Lua value of a runtime object that is freed or pooled: it reads as gone, and Lua no
// longer owns the address.
void forgetRuntimeObject(void* address)
{
    LKScriptEngineProtocol* engine = LKScriptEngineManager::sharedManager()->getScriptEngine();
    if (!engine || engine->getScriptType() != kScriptTypeLua)
        return;
    lua_State* L = static_cast<LKLuaEngine*>(engine)->getLuaStack()->getLuaState();
    if (!L)
        return;
    const int top = lua_gettop(L);
    lua_getfield(L, LUA_REGISTRYINDEX, "lbind_gc");
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, address);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    // The runtime's objects may have been pushed under any of their classes, each with a table of
    // its own from address to userdata, or under the shared one.
    static const char* const kTypes[] = {nullptr, "Object", "Armature", "DBObject", "Bone", "Slot", "Animation",
        "AnimationState", "AnimationData", "TransformTimeline", "boneKit::Timeline", "TimelineState", "Frame",
        "EventDispatcher", "IAnimatable", "IDisplayBridge", "boneKit::Object", "LKDBNode"};
    for (const char* type : kTypes) {
        lua_settop(L, top);
        if (type) {
            lua_getfield(L, LUA_REGISTRYINDEX, type);
            if (!lua_istable(L, -1))
                continue;
            lua_getfield(L, -1, "lbind_ubox");
        } else {
            lua_getfield(L, LUA_REGISTRYINDEX, "lbind_ubox");
        }
        if (!lua_istable(L, -1))
            continue;
        const int ubox = lua_gettop(L);
        lua_pushlightuserdata(L, address);
        lua_rawget(L, ubox);
        if (lua_type(L, -1) == LUA_TUSERDATA) {
            lbind_clearbox(L, -1);
            lua_pushlightuserdata(L, address);
            lua_pushnil(L);
            lua_rawset(L, ubox);
        }
    }
    lua_settop(L, top);
}

// Pushes a runtime object made for the script; with local, Lua owns it and its collector frees it.
int pushMade(lua_State* L, void* made, const char* type, bool local)
{
    lbind_pushusertype(L, made, type);
    if (local)
        lbind_register_gc(L, -1);
    return 1;
}

template <class Make> int construct(lua_State* L, const char* type, const char* argType, bool local, Make make)
{
    lbind_Error err;
    const bool fits = lbind_isusertable(L, 1, type, 0, &err)
        && (argType ? lbind_isliveusertype(L, 2, argType, 0, &err) && lbind_isnoobj(L, 3, &err)
                    : lbind_isnoobj(L, 2, &err));
    if (!fits)
        return lbind_error(L, "#ferror in function 'new'.", &err);
    return lbind_catchexcept(L, [&]() -> int { return pushMade(L, make(), type, local); });
}

std::string textAt(lua_State* L, int index)
{
    const char* text = lbind_tostring(L, index, nullptr);
    return text ? std::string(text) : std::string();
}

// Checks self of the class and the strings from index 2 on, exactly count of them.
bool stringsFit(lua_State* L, const char* type, bool isStatic, int count, lbind_Error* err)
{
    if (!(isStatic ? lbind_isusertable(L, 1, type, 0, err) : lbind_isusertype(L, 1, type, 0, err)))
        return false;
    for (int i = 0; i < count; ++i)
        if (!lbind_isstring(L, 2 + i, 0, err))
            return false;
    return lbind_isnoobj(L, 2 + count, err) != 0;
}

// Pushes the strings of the call again, after whatever the call pushed: from copies, since a Lua
// handler that the call ran may have cleared the stack.
int pushStringsAgain(lua_State* L, const std::vector<std::string>& strings, int count, int pushed)
{
    for (int i = 0; i < count; ++i)
        lua_pushstring(L, strings[i].c_str());
    return pushed + count;
}

// The creators of skeleton nodes take the fewest strings of their family up to four more: each
// count is one overload, tried from the most strings down, and the first reports the mismatch.
template <class Create> int createChain(lua_State* L, const char* name, int fewest, Create create)
{
    lbind_Error first;
    for (int count = fewest + 4; count >= fewest; --count) {
        lbind_Error err;
        if (!stringsFit(L, "LKBoneKit", true, count, count == fewest ? &first : &err))
            continue;
        std::vector<std::string> args;
        for (int i = 0; i < count; ++i)
            args.push_back(textAt(L, 2 + i));
        args.resize(fewest + 4);
        return lbind_catchexcept(L, [&]() -> int {
            lark::bindgen::pushobject(L, create(args), "LKBoneKit");
            return pushStringsAgain(L, args, count, 1);
        });
    }
    const std::string message = std::string("#ferror in function '") + name + "'.";
    return lbind_error(L, message.c_str(), &first);
}

void addReadOnly(lua_State* L, const char* cls, const char* name, lua_CFunction getter)
{
    const int top = lua_gettop(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lbind_beginmodule(L, cls);
    lbind_variable(L, name, getter, nullptr);
    lua_settop(L, top);
}

template <const char* const* text> int pushStatic(lua_State* L)
{
    lua_pushstring(L, *text);
    return 1;
}

} // namespace

// Functions with string arguments give those strings back after their own result.
/* lbind
class Object
    new() -> Object  # the script's; new_local and Object() give it to Lua
class DBObject
    new() -> DBObject
class Bone
    new() -> Bone
class Armature
    new(Object display) -> Armature
    static sortBone(std::pair<int,Bone*> a, std::pair<int,Bone*> b) -> boolean
class Slot
    new(IDisplayBridge displayBridge) -> Slot
class Animation
    new(Armature armature) -> Animation
    getAnimationData(string name) -> AnimationData, string name
class LKDBNode
    new(LKNode node) -> LKDBNode
class FrameEvent
    new(string type) -> new FrameEvent, string type
    field bone: Bone  # a plain pointer: setting it retains nothing
    field armature: Armature
    field animationState: AnimationState
class AnimationState
    getMixingTransform(string name) -> number, string name
class AnimationData
    getTimeline(string name) -> TransformTimeline, string name
class LKBoneKit
    static createByName(string armatureName, string ...) -> LKBoneKit, string ...
        # up to four more strings: animationName, skeletonName, textureAtlasName, skinName
    static createByDir(string dir, string armatureName, string ...) -> LKBoneKit, string ...
        # up to four more strings, as createByName
    static createByFiles(string skeletonFile, string textureFile, string armatureName, string ...)
        -> LKBoneKit, string ...
    hasScriptHandler(string type) -> boolean, string type
class LKDBManager
    loadData(string skeletonFile, string textureFile, string skeletonName, string textureName) -> string ...
    loadDataAsync(string skeletonFile, string textureFile, string skeletonName, string textureName,
        function listener) -> string ...  # listener("loadDataFilesAsync") once the textures are loaded
    loadDataByDir(string dir, string skeletonName, string textureName) -> string ...
    loadDataByDirAsync(string dir, string skeletonName, string textureName, function listener) -> string ...
        # listener("loadDataFilesAsync"), as loadDataAsync's
    unloadData(string skeletonName, string textureName = "") -> string ...
*/

#define BONEKIT_NEW(Class, make, argType)                                                                              \
    int lbind_ExtensionsBoneKit_##Class##_new00(lua_State* L)                                                         \
    {                                                                                                                  \
        return construct(L, #Class, argType, false, make);                                                             \
    }                                                                                                                  \
    int lbind_ExtensionsBoneKit_##Class##_new00_local(lua_State* L)                                                   \
    {                                                                                                                  \
        return construct(L, #Class, argType, true, make);                                                              \
    }

BONEKIT_NEW(Object, [] { return new boneKit::Object(); }, nullptr)
BONEKIT_NEW(DBObject, [] { return new boneKit::DBObject(); }, nullptr)
BONEKIT_NEW(Bone, [] { return new boneKit::Bone(); }, nullptr)
BONEKIT_NEW(
    Armature, [L] { return new boneKit::Armature(static_cast<boneKit::Object*>(lbind_tousertype(L, 2, nullptr))); },
    "Object")
BONEKIT_NEW(
    Slot,
    [L] { return new boneKit::Slot(static_cast<boneKit::IDisplayBridge*>(lbind_tousertype(L, 2, nullptr))); },
    "IDisplayBridge")
BONEKIT_NEW(
    Animation,
    [L] { return new boneKit::Animation(static_cast<boneKit::Armature*>(lbind_tousertype(L, 2, nullptr))); },
    "Armature")
BONEKIT_NEW(
    LKDBNode,
    [L] {
        return new boneKit::LKDBNode(
            static_cast<LKNode*>(static_cast<LKObject*>(lbind_tousertype(L, 2, nullptr))));
    },
    "LKNode")

static int newFrameEvent(lua_State* L, bool local)
{
    lbind_Error err;
    if (!(lbind_isusertable(L, 1, "FrameEvent", 0, &err) && lbind_isstring(L, 2, 0, &err)
            && lbind_isnoobj(L, 3, &err)))
        return lbind_error(L, "#ferror in function 'new'.", &err);
    const std::string type = textAt(L, 2);
    auto* event = new boneKit::FrameEvent(type);
    lark::bindgen::pushnewobject(L, event, "FrameEvent");
    if (local)
        lbind_register_gc(L, -1);
    lua_pushstring(L, type.c_str());
    return 2;
}

int lbind_ExtensionsBoneKit_FrameEvent_new00(lua_State* L)
{
    return newFrameEvent(L, false);
}

int lbind_ExtensionsBoneKit_FrameEvent_new00_local(lua_State* L)
{
    return newFrameEvent(L, true);
}

int lbind_ExtensionsBoneKit_Armature_sortBone00(lua_State* L)
{
    lbind_Error err;
    if (lbind_isusertable(L, 1, "Armature", 0, &err) && !lbind_isvaluenil(L, 2, &err)
        && lbind_isliveusertype(L, 2, "const std::pair<int,Bone*>", 0, &err) && !lbind_isvaluenil(L, 3, &err)
        && lbind_isliveusertype(L, 3, "const std::pair<int,Bone*>", 0, &err) && lbind_isnoobj(L, 4, &err)) {
        auto* a = static_cast<std::pair<int, boneKit::Bone*>*>(lbind_tousertype(L, 2, nullptr));
        auto* b = static_cast<std::pair<int, boneKit::Bone*>*>(lbind_tousertype(L, 3, nullptr));
        lua_pushboolean(L, a && b && boneKit::Armature::sortBone(*a, *b));
        return 1;
    }
    return lbind_error(L, "#ferror in function 'sortBone'.", &err);
}

static int getEventDispatcher(lua_State* L)
{
    auto* self = static_cast<boneKit::Armature*>(lbind_tousertype(L, 1, nullptr));
    if (!self)
        return lbind_error(L, "invalid 'self' in accessing variable '__EventDispatcher__'", nullptr);
    lbind_pushusertype(L, static_cast<boneKit::EventDispatcher*>(self), "EventDispatcher");
    return 1;
}

static int getTextureProtocol(lua_State* L)
{
    auto* self = static_cast<LKDBAtlasNode*>(static_cast<LKObject*>(lbind_tousertype(L, 1, nullptr)));
    if (!self)
        return lbind_error(L, "invalid 'self' in accessing variable '__LKTextureProtocol__'", nullptr);
    lbind_pushusertype(L, static_cast<LKTextureProtocol*>(self), "LKTextureProtocol");
    return 1;
}

static int getObjectPart(lua_State* L)
{
    auto* self = static_cast<LKDBAtlasNode*>(static_cast<LKObject*>(lbind_tousertype(L, 1, nullptr)));
    if (!self)
        return lbind_error(L, "invalid 'self' in accessing variable '__boneKit__Object__'", nullptr);
    lbind_pushusertype(L, static_cast<boneKit::Object*>(self), "boneKit::Object");
    return 1;
}

int lbind_ExtensionsBoneKit_Animation_getAnimationData00(lua_State* L)
{
    lbind_Error err;
    if (lbind_isusertype(L, 1, "Animation", 0, &err) && lbind_isstring(L, 2, 0, &err) && lbind_isnoobj(L, 3, &err)) {
        auto* self = static_cast<boneKit::Animation*>(lbind_tousertype(L, 1, nullptr));
        if (!self)
            return lbind_error(L, "invalid 'self' in function 'getAnimationData'", nullptr);
        const std::string name = textAt(L, 2);
        lbind_pushusertype(L, self->getAnimationData(name), "AnimationData");
        lua_pushstring(L, name.c_str());
        return 2;
    }
    return lbind_error(L, "#ferror in function 'getAnimationData'.", &err);
}

int lbind_ExtensionsBoneKit_AnimationState_getMixingTransform00(lua_State* L)
{
    lbind_Error err;
    if (lbind_isusertype(L, 1, "AnimationState", 0, &err) && lbind_isstring(L, 2, 0, &err)
        && lbind_isnoobj(L, 3, &err)) {
        auto* self = static_cast<boneKit::AnimationState*>(lbind_tousertype(L, 1, nullptr));
        if (!self)
            return lbind_error(L, "invalid 'self' in function 'getMixingTransform'", nullptr);
        const std::string name = textAt(L, 2);
        lua_pushnumber(L, self->getMixingTransform(name));
        lua_pushstring(L, name.c_str());
        return 2;
    }
    return lbind_error(L, "#ferror in function 'getMixingTransform'.", &err);
}

int lbind_ExtensionsBoneKit_AnimationData_getTimeline00(lua_State* L)
{
    lbind_Error err;
    if (lbind_isusertype(L, 1, "AnimationData", 0, &err) && lbind_isstring(L, 2, 0, &err)
        && lbind_isnoobj(L, 3, &err)) {
        auto* self = static_cast<boneKit::AnimationData*>(lbind_tousertype(L, 1, nullptr));
        if (!self)
            return lbind_error(L, "invalid 'self' in function 'getTimeline'", nullptr);
        const std::string name = textAt(L, 2);
        lbind_pushusertype(L, self->getTimeline(name), "TransformTimeline");
        lua_pushstring(L, name.c_str());
        return 2;
    }
    return lbind_error(L, "#ferror in function 'getTimeline'.", &err);
}

int lbind_ExtensionsBoneKit_LKBoneKit_createByName04(lua_State* L)
{
    return createChain(L, "createByName", 1, [](const std::vector<std::string>& a) {
        return boneKit::LKBoneKit::createByName(a[0], a[1], a[2], a[3], a[4]);
    });
}

int lbind_ExtensionsBoneKit_LKBoneKit_createByDir04(lua_State* L)
{
    return createChain(L, "createByDir", 2, [](const std::vector<std::string>& a) {
        return boneKit::LKBoneKit::createByDir(a[0], a[1], a[2], a[3], a[4], a[5]);
    });
}

int lbind_ExtensionsBoneKit_LKBoneKit_createByFiles04(lua_State* L)
{
    return createChain(L, "createByFiles", 3, [](const std::vector<std::string>& a) {
        return boneKit::LKBoneKit::createByFiles(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    });
}

int lbind_ExtensionsBoneKit_LKBoneKit_hasScriptHandler00(lua_State* L)
{
    lbind_Error err;
    if (lbind_isusertype(L, 1, "LKBoneKit", 0, &err) && lbind_isstring(L, 2, 0, &err) && lbind_isnoobj(L, 3, &err)) {
        auto* self = static_cast<boneKit::LKBoneKit*>(static_cast<LKObject*>(lbind_tousertype(L, 1, nullptr)));
        if (!self)
            return lbind_error(L, "invalid 'self' in function 'hasScriptHandler'", nullptr);
        const std::string type = textAt(L, 2);
        lua_pushboolean(L, self->hasScriptHandler(type));
        lua_pushstring(L, type.c_str());
        return 2;
    }
    return lbind_error(L, "#ferror in function 'hasScriptHandler'.", &err);
}

// The manager's loads: strings from index 2 on, an optional function last; the strings come back.
template <class Load>
static int managerCall(lua_State* L, const char* name, int strings, bool handler, Load load)
{
    lbind_Error err;
    bool fits = lbind_isusertype(L, 1, "LKDBManager", 0, &err);
    for (int i = 0; fits && i < strings; ++i)
        fits = lbind_isstring(L, 2 + i, 0, &err);
    const int after = 2 + strings;
    if (fits && handler)
        fits = !lbind_isvaluenil(L, after, &err) && lbindfix_isfunction(L, after, "LUA_FUNCTION", 0, &err);
    fits = fits && lbind_isnoobj(L, after + (handler ? 1 : 0), &err);
    if (!fits) {
        const std::string message = std::string("#ferror in function '") + name + "'.";
        return lbind_error(L, message.c_str(), &err);
    }
    auto* self = static_cast<boneKit::LKDBManager*>(static_cast<LKObject*>(lbind_tousertype(L, 1, nullptr)));
    if (!self) {
        const std::string message = std::string("invalid 'self' in function '") + name + "'";
        return lbind_error(L, message.c_str(), nullptr);
    }
    std::vector<std::string> args;
    for (int i = 0; i < strings; ++i)
        args.push_back(textAt(L, 2 + i));
    const int handlerId = handler ? lbindfix_ref_function(L, after, 0) : 0;
    return lbind_catchexcept(L, [&]() -> int {
        load(self, args, handlerId);
        return pushStringsAgain(L, args, strings, 0);
    });
}

int lbind_ExtensionsBoneKit_LKDBManager_loadData00(lua_State* L)
{
    return managerCall(L, "loadData", 4, false,
        [](boneKit::LKDBManager* m, const std::vector<std::string>& a, int) { m->loadData(a[0], a[1], a[2], a[3]); });
}

int lbind_ExtensionsBoneKit_LKDBManager_loadDataAsync00(lua_State* L)
{
    return managerCall(L, "loadDataAsync", 4, true,
        [](boneKit::LKDBManager* m, const std::vector<std::string>& a, int handler) {
            m->loadDataAsyncImpl(a[0], a[1], a[2], a[3], nullptr, nullptr, handler);
        });
}

int lbind_ExtensionsBoneKit_LKDBManager_loadDataByDir00(lua_State* L)
{
    return managerCall(L, "loadDataByDir", 3, false,
        [](boneKit::LKDBManager* m, const std::vector<std::string>& a, int) { m->loadDataByDir(a[0], a[1], a[2]); });
}

int lbind_ExtensionsBoneKit_LKDBManager_loadDataByDirAsync00(lua_State* L)
{
    return managerCall(L, "loadDataByDirAsync", 3, true,
        [](boneKit::LKDBManager* m, const std::vector<std::string>& a, int handler) {
            m->loadDataByDirAsync(a[0], a[1], a[2], handler);
        });
}

static int unloadData00(lua_State* L)
{
    return managerCall(L, "unloadData", 1, false,
        [](boneKit::LKDBManager* m, const std::vector<std::string>& a, int) { m->unloadData(a[0], std::string()); });
}

int lbind_ExtensionsBoneKit_LKDBManager_unloadData01(lua_State* L)
{
    lbind_Error err;
    if (lbind_isusertype(L, 1, "LKDBManager", 0, &err) && lbind_isstring(L, 2, 0, &err)
        && lbind_isstring(L, 3, 0, &err) && lbind_isnoobj(L, 4, &err))
        return managerCall(L, "unloadData", 2, false,
            [](boneKit::LKDBManager* m, const std::vector<std::string>& a, int) { m->unloadData(a[0], a[1]); });
    return unloadData00(L);
}

// The pointer variables of frame events: plain pointers, set without retaining anything.
#define FRAME_EVENT_POINTER(field, Type, Native)                                                                      \
    static int getFrameEvent_##field(lua_State* L)                                                                     \
    {                                                                                                                  \
        auto* self = static_cast<boneKit::FrameEvent*>(static_cast<LKObject*>(lbind_tousertype(L, 1, nullptr)));      \
        if (!self)                                                                                                     \
            return lbind_error(L, "invalid 'self' in accessing variable '" #field "'", nullptr);                      \
        lbind_pushusertype(L, self->field, Type);                                                                      \
        return 1;                                                                                                      \
    }                                                                                                                  \
    static int setFrameEvent_##field(lua_State* L)                                                                     \
    {                                                                                                                  \
        auto* self = static_cast<boneKit::FrameEvent*>(static_cast<LKObject*>(lbind_tousertype(L, 1, nullptr)));      \
        if (!self)                                                                                                     \
            return lbind_error(L, "invalid 'self' in accessing variable '" #field "'", nullptr);                      \
        lbind_Error err;                                                                                               \
        if (!lbind_isliveusertype(L, 2, Type, 0, &err))                                                                \
            return lbind_error(L, "#vinvalid type in variable assignment.", &err);                                     \
        self->field = static_cast<Native*>(lbind_tousertype(L, 2, nullptr));                                          \
        return 0;                                                                                                      \
    }

FRAME_EVENT_POINTER(bone, "Bone", boneKit::Bone)
FRAME_EVENT_POINTER(armature, "Armature", boneKit::Armature)
FRAME_EVENT_POINTER(animationState, "AnimationState", boneKit::AnimationState)

int lbind_ExtensionsBoneKit_FrameEvent_get_bone(lua_State* L)
{
    return getFrameEvent_bone(L);
}
int lbind_ExtensionsBoneKit_FrameEvent_set_bone(lua_State* L)
{
    return setFrameEvent_bone(L);
}
int lbind_ExtensionsBoneKit_FrameEvent_get_armature(lua_State* L)
{
    return getFrameEvent_armature(L);
}
int lbind_ExtensionsBoneKit_FrameEvent_set_armature(lua_State* L)
{
    return setFrameEvent_armature(L);
}
int lbind_ExtensionsBoneKit_FrameEvent_get_animationState(lua_State* L)
{
    return getFrameEvent_animationState(L);
}
int lbind_ExtensionsBoneKit_FrameEvent_set_animationState(lua_State* L)
{
    return setFrameEvent_animationState(L);
}

namespace lark {

/* lbind
# Holds the skeleton node class: boneKit.LKDBNode, which is not a global.
table boneKit
    class LKDBNode
class Animation
    field NONE: string (read-only)
    field SAME_LAYER: string (read-only)
    field SAME_GROUP: string (read-only)
    field SAME_LAYER_AND_GROUP: string (read-only)
    field ALL: string (read-only)
class Armature
    field __EventDispatcher__: EventDispatcher (read-only)
class LKDBAtlasNode
    field __LKTextureProtocol__: LKTextureProtocol (read-only)
    field __boneKit__Object__: userdata (read-only)  # the node as its boneKit::Object part
class AnimationEvent
    field MOVEMENT_CHANGE: string (read-only)
    field FADE_IN: string (read-only)
    field FADE_OUT: string (read-only)
    field START: string (read-only)
    field COMPLETE: string (read-only)
    field LOOP_COMPLETE: string (read-only)
    field FADE_IN_COMPLETE: string (read-only)
    field FADE_OUT_COMPLETE: string (read-only)
class FrameEvent
    field MOVEMENT_FRAME_EVENT: string (read-only)
    field ANIMATION_FRAME_EVENT: string (read-only)
    field BONE_FRAME_EVENT: string (read-only)
*/

int luaopen_ExtensionsBoneKit(lua_State* L)
{
    lbind_ExtensionsBoneKit_open(L);
    const int top = lua_gettop(L);
    // The node wrapper lives in the table "boneKit", not among the globals.
    lua_getfield(L, LUA_GLOBALSINDEX, "boneKit");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_GLOBALSINDEX, "boneKit");
    }
    lua_pushstring(L, "LKDBNode");
    lua_pushstring(L, "LKDBNode");
    lua_rawget(L, LUA_GLOBALSINDEX);
    lua_rawset(L, -3);
    lua_pushstring(L, "LKDBNode");
    lua_pushnil(L);
    lua_rawset(L, LUA_GLOBALSINDEX);
    lua_settop(L, top);

    addReadOnly(L, "Animation", "NONE", pushStatic<&boneKit::Animation::NONE>);
    addReadOnly(L, "Animation", "SAME_LAYER", pushStatic<&boneKit::Animation::SAME_LAYER>);
    addReadOnly(L, "Animation", "SAME_GROUP", pushStatic<&boneKit::Animation::SAME_GROUP>);
    addReadOnly(L, "Animation", "SAME_LAYER_AND_GROUP", pushStatic<&boneKit::Animation::SAME_LAYER_AND_GROUP>);
    addReadOnly(L, "Animation", "ALL", pushStatic<&boneKit::Animation::ALL>);
    addReadOnly(L, "Armature", "__EventDispatcher__", getEventDispatcher);
    addReadOnly(L, "LKDBAtlasNode", "__LKTextureProtocol__", getTextureProtocol);
    addReadOnly(L, "LKDBAtlasNode", "__boneKit__Object__", getObjectPart);
    addReadOnly(L, "AnimationEvent", "MOVEMENT_CHANGE", pushStatic<&boneKit::AnimationEvent::MOVEMENT_CHANGE>);
    addReadOnly(L, "AnimationEvent", "FADE_IN", pushStatic<&boneKit::AnimationEvent::FADE_IN>);
    addReadOnly(L, "AnimationEvent", "FADE_OUT", pushStatic<&boneKit::AnimationEvent::FADE_OUT>);
    addReadOnly(L, "AnimationEvent", "START", pushStatic<&boneKit::AnimationEvent::START>);
    addReadOnly(L, "AnimationEvent", "COMPLETE", pushStatic<&boneKit::AnimationEvent::COMPLETE>);
    addReadOnly(L, "AnimationEvent", "LOOP_COMPLETE", pushStatic<&boneKit::AnimationEvent::LOOP_COMPLETE>);
    addReadOnly(L, "AnimationEvent", "FADE_IN_COMPLETE", pushStatic<&boneKit::AnimationEvent::FADE_IN_COMPLETE>);
    addReadOnly(L, "AnimationEvent", "FADE_OUT_COMPLETE", pushStatic<&boneKit::AnimationEvent::FADE_OUT_COMPLETE>);
    addReadOnly(L, "FrameEvent", "MOVEMENT_FRAME_EVENT", pushStatic<&boneKit::FrameEvent::MOVEMENT_FRAME_EVENT>);
    addReadOnly(L, "FrameEvent", "ANIMATION_FRAME_EVENT", pushStatic<&boneKit::FrameEvent::ANIMATION_FRAME_EVENT>);
    addReadOnly(L, "FrameEvent", "BONE_FRAME_EVENT", pushStatic<&boneKit::FrameEvent::BONE_FRAME_EVENT>);

    boneKit::setForgetHook(forgetRuntimeObject);
    return 1;
}

} // namespace lark
