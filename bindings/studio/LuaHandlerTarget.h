#pragma once
// Base of the callback targets that take native events to a Lua function held by handler id: it
// owns the id and gives it back to the script engine once, when the target goes.

#include "base/LKObject.h"

namespace lark {

class LKLuaStack;

class LuaHandlerTarget : public LKObject {
public:
    ~LuaHandlerTarget() override;

    int getHandler() const { return m_handler; }
    void setHandler(int handler) { m_handler = handler; }

protected:
    // The stack to call the handler on; null for handler id 0 or without a Lua engine.
    LKLuaStack* handlerStack() const;

private:
    int m_handler = 0;
};

} // namespace lark
