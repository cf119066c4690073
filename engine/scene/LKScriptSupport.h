#pragma once
// The script listener event codes and the per-object lists of script listeners; the script-engine
// interface itself is in base/LKScriptEngineProtocol.h.

#include "base/LKObject.h"
#include "base/LKScriptEngineProtocol.h"

namespace lark {

class LKArray;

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
