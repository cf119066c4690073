#pragma once
// The frame-event target that takes a timeline action's event frames to a Lua function held by
// handler id. It lives in the action's script dictionary; the action keeps a plain pointer to it.

#include "base/LKObject.h"

namespace studio::timeline {
class Frame;
}

namespace lark {

class LuaActionTimelineWrapper : public LKObject {
public:
    // Autoreleased, holding the handler id.
    static LuaActionTimelineWrapper* create(int handler);
    // Gives its handler id back to the script engine, once.
    ~LuaActionTimelineWrapper() override;

    // Calls the function with the frame as its one argument.
    void frameEventCallback(studio::timeline::Frame* frame);

private:
    int m_handler = 0;
};

} // namespace lark
