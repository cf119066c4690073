#pragma once
// The Lua script engine: turns engine events into event tables and calls the scripts'
// handler ids through the one Lua stack it owns.

#include "scene/LKScriptSupport.h"

struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);

namespace lark {

class LKLuaStack;

class LKLuaEngine : public LKScriptEngineProtocol {
public:
    // Made on first use, with its stack; the manager owns it once installed.
    static LKLuaEngine* defaultEngine();
    ~LKLuaEngine() override;

    LKLuaStack* getLuaStack() { return m_stack; }

    lkScriptType getScriptType() override { return kScriptTypeLua; }
    void removeScriptObjectByLKObject(LKObject* object) override;
    void removeScriptHandler(int handler) override;
    int reallocateScriptHandler(int handler) override;
    int executeString(const char* codes) override;
    int executeScriptFile(const char* filename) override;
    int executeGlobalFunction(const char* functionName, int numArgs = 0) override;
    int executeNodeEvent(LKNode* node, int action) override;
    int executeNodeEnterFrameEvent(LKNode* node, float dt) override;
    int executeMenuItemEvent(LKMenuItem* menuItem) override;
    int executeNotificationEvent(
        LKNotificationCenter* center, const char* name, LKObject* obj, int handler) override;
    int executeCallFuncActionEvent(LKCallFunc* action, LKObject* target = nullptr) override;
    int executeSchedule(int handler, float dt, LKNode* node = nullptr) override;
    int executeNodeTouchesEvent(LKNode* node, int eventType, LKSet* touches, int phase) override;
    int executeNodeTouchEvent(LKNode* node, int eventType, LKTouch* touch, int phase) override;
    int executeLayerKeypadEvent(LKLayer* layer, int eventType) override;
    int executeAccelerometerEvent(LKLayer* layer, LKAcceleration* accelerationValue) override;
    int executeEvent(int handler, const char* eventName, LKObject* eventSource = nullptr,
        const char* eventSourceClassName = nullptr) override;
    int executeEventWithArgs(int handler, LKArray* args) override;
    bool handleAssert(const char* msg) override;
    bool parseConfig(int type, const char* str) override;

    virtual void addSearchPath(const char* path);
    virtual void addLuaLoader(lua_CFunction func);

    // Table-view event codes, also constants of the Lua class LKTableView.
    enum {
        kTableViewScroll = 0,
        kTableViewZoom = 1,
        kTableCellTouched = 2,
        kTableCellHighLight = 3,
        kTableCellUnhighLight = 4,
        kTableCellWillRecycle = 5,
        kTableCellSizeForIndex = 6,
        kTableCellSizeAtIndex = 7,
        kNumberOfCellsInTableView = 8,
    };

    // Table-view events, for the view's own script handler of that event (the view reads it).
    // `data` is the cell for the cell events and points to the cell index for the size events;
    // results come back in `resultArray`, last Lua result first.
    int executeTableViewEvent(
        int handler, int eventType, LKObject* tableView, void* data, LKArray* resultArray);

    LKLuaEngine(const LKLuaEngine&) = delete;
    LKLuaEngine& operator=(const LKLuaEngine&) = delete;

private:
    LKLuaEngine();

    // Cleared before the stack goes, so objects freed while the state closes find no stack.
    LKLuaStack* m_stack;

    static LKLuaEngine* m_defaultEngine;
};

} // namespace lark
