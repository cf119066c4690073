#pragma once
// The script-engine interface that native code calls (an object's destructor, the notification
// centre, the scene's event sources) and the manager holding the installed engine. The Lua engine
// implements it above; nothing here knows Lua.

namespace lark {

class LKObject;
class LKArray;
class LKSet;
class LKNode;
class LKTouch;
class LKLayer;
class LKMenuItem;
class LKCallFunc;
class LKNotificationCenter;
struct LKAcceleration;

enum lkScriptType {
    kScriptTypeNone = 0,
    kScriptTypeLua = 1,
};

class LKScriptEngineProtocol {
public:
    virtual ~LKScriptEngineProtocol() {}

    virtual lkScriptType getScriptType() { return kScriptTypeNone; }
    virtual void removeScriptObjectByLKObject(LKObject* object) = 0;
    virtual void removeScriptHandler(int handler) { (void)handler; }
    virtual int reallocateScriptHandler(int handler) { return handler; }
    virtual int executeString(const char* codes) = 0;
    virtual int executeScriptFile(const char* filename) = 0;
    virtual int executeGlobalFunction(const char* functionName, int numArgs = 0) = 0;
    virtual int executeNodeEvent(LKNode* node, int action) = 0;
    virtual int executeNodeEnterFrameEvent(LKNode* node, float dt) = 0;
    virtual int executeMenuItemEvent(LKMenuItem* menuItem) = 0;
    // Calls the given observer's handler; several observers of one name each get their own call.
    virtual int executeNotificationEvent(LKNotificationCenter* center, const char* name, LKObject* obj,
                                         int handler) = 0;
    virtual int executeCallFuncActionEvent(LKCallFunc* action, LKObject* target = nullptr) = 0;
    virtual int executeSchedule(int handler, float dt, LKNode* node = nullptr) = 0;
    virtual int executeNodeTouchesEvent(LKNode* node, int eventType, LKSet* touches, int phase) = 0;
    virtual int executeNodeTouchEvent(LKNode* node, int eventType, LKTouch* touch, int phase) = 0;
    virtual int executeLayerKeypadEvent(LKLayer* layer, int eventType) = 0;
    virtual int executeAccelerometerEvent(LKLayer* layer, LKAcceleration* accelerationValue) = 0;
    virtual int executeEvent(int handler, const char* eventName, LKObject* eventSource = nullptr,
                             const char* eventSourceClassName = nullptr) = 0;
    virtual int executeEventWithArgs(int handler, LKArray* args) = 0;
    virtual bool handleAssert(const char* msg) = 0;
    virtual bool parseConfig(int type, const char* str) = 0;
};

class LKScriptEngineManager {
public:
    static LKScriptEngineManager* sharedManager();
    static void purgeSharedManager();

    LKScriptEngineProtocol* getScriptEngine() { return m_pScriptEngine; }
    // Takes ownership; deletes the engine installed before.
    void setScriptEngine(LKScriptEngineProtocol* scriptEngine);
    void removeScriptEngine();

    ~LKScriptEngineManager();

private:
    LKScriptEngineManager() : m_pScriptEngine(nullptr) {}

    LKScriptEngineProtocol* m_pScriptEngine;
};

} // namespace lark
