#pragma once
// The callback target that takes an armature animation's movement and frame events, and the
// progress of a background armature load, to a Lua function held by handler id. The event
// listeners live in the animation's script dictionary; a load's wrapper is held by the loader until
// it has reported.

#include "base/LKObject.h"
#include "studio/LKArmatureAnimation.h"

namespace lark {

class LuaArmatureWrapper : public LKObject {
public:
    static constexpr const char* kCreateFailure = "LuaArmatureWrapper create fail\n";
    // Autoreleased, with handler id 0.
    static LuaArmatureWrapper* create();
    // Gives its handler id back to the script engine, once.
    ~LuaArmatureWrapper() override;

    // (armature, movement event type, movement id).
    virtual void movementEventCallback(
        extension::LKArmature* armature, extension::MovementEventType type, const char* movementID);
    // (bone, frame event name, origin frame index, current frame index).
    virtual void frameEventCallback(extension::LKBone* bone, const char* eventName, int originFrameIndex,
        int currentFrameIndex);
    // (fraction of the pending background loads that has completed).
    virtual void addArmatureFileInfoAsyncCallback(float progress);

    int getHandler() const { return m_handler; }
    void setHandler(int handler) { m_handler = handler; }

private:
    int m_handler = 0;
};

} // namespace lark
