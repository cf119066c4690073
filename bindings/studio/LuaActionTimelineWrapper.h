#pragma once
// The frame-event target that takes a timeline action's event frames to a Lua function held by
// handler id. It lives in the action's script dictionary; the action keeps a plain pointer to it.

#include "LuaHandlerTarget.h"

namespace studio::timeline {
class Frame;
}

namespace lark {

class LuaActionTimelineWrapper : public LuaHandlerTarget {
public:
    static constexpr const char* kCreateFailure = "LuaActionTimelineWrapper create fail\n";
    // Autoreleased, with handler id 0.
    static LuaActionTimelineWrapper* create();

    // Calls the function with the frame as its one argument.
    void frameEventCallback(studio::timeline::Frame* frame);
};

} // namespace lark
