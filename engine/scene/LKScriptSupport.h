#pragma once
// The script-engine interface that native code calls, the manager holding the installed engine,
// and the per-object lists of script listeners.

#include "base/LKObject.h"

namespace lark {

class LKArray;
class LKSet;
class LKNode;
class LKTouch;
class LKLayer;
class LKMenuItem;
class LKCallFunc;
class LKNotificationCenter;
struct LKAcceleration;

enum {
    NODE_EVENT = 0,
    NODE_ENTER_FRAME_EVENT = 1,
    NODE_TOUCH_EVENT = 2,
    NODE_TOUCH_CAPTURE_EVENT = 3,
    MENU_ITEM_CLICKED_EVENT = 4,
    ACCELERATE_EVENT = 5,
    KEYPAD_EVENT = 6,
};

// Codes passed to executeNodeEvent.
enum {
    kNodeOnEnter = 0,
    kNodeOnExit = 1,
    kNodeOnEnterTransitionDidFinish = 2,
    kNodeOnExitTransitionDidStart = 3,
    kNodeOnCleanup = 4,
};

enum lkScriptType {
    kScriptTypeNone = 0,
    kScriptTypeLua = 1,
};

class LKScriptHandlePair : public LKObject {
public:
    static LKScriptHandlePair* create(unsigned int listenerId, int event, int handler, int tag);

    LKScriptHandlePair(unsigned int listenerId, int event, int handler, int tag)
        : listenerId(listenerId), event(event), listener(handler), tag(tag)
    {
    }

    unsigned int listenerId;
    int event;
    int listener;
    int tag;
    bool enabled = true;
    bool removed = false;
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

class LKScriptEventDispatcher : public LKObject {
public:
    LKScriptEventDispatcher() : m_scriptEventListeners(nullptr) {}
    ~LKScriptEventDispatcher() override;

    int addScriptEventListener(int event, int listener, int tag = 0);
    void removeScriptEventListener(int handle);
    void removeScriptEventListenersByEvent(int event);
    void removeScriptEventListenersByTag(int tag);
    void removeAllScriptEventListeners();

    bool hasScriptEventListener() const { return m_scriptEventListeners != nullptr; }
    // Null until the first listener is added; removed entries stay in it, marked.
    LKArray* getAllScriptEventListeners() const { return m_scriptEventListeners; }

protected:
    LKArray* m_scriptEventListeners;

    static int s_nextScriptEventHandleIndex;
};

} // namespace lark
