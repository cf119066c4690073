#pragma once
// The callback target that takes an armature animation's movement and frame events, and the
// progress of a background armature load, to a Lua function held by handler id. The event
// listeners live in the animation's script dictionary; a load's wrapper is held by the loader until
// it has reported.

#include "LuaHandlerTarget.h"
#include "studio/LKArmatureAnimation.h"

namespace lark {

class LuaArmatureWrapper : public LuaHandlerTarget {
public:
    static constexpr const char* kCreateFailure = "LuaArmatureWrapper create fail\n";
    // Autoreleased, with handler id 0.
    static LuaArmatureWrapper* create();
    // (armature, movement event type, movement id).
    virtual void movementEventCallback(
        extension::LKArmature* armature, extension::MovementEventType type, const char* movementID);
    // (bone, frame event name, origin frame index, current frame index).
    virtual void frameEventCallback(extension::LKBone* bone, const char* eventName, int originFrameIndex,
        int currentFrameIndex);
    // (fraction of the pending background loads that has completed).
    virtual void addArmatureFileInfoAsyncCallback(float progress);
};

} // namespace lark
