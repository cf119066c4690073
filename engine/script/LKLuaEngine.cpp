/*
 * Bridges engine events to Lua through one LKLuaStack owned by a lazily created default engine.
 * Direct calls such as executeString or executeSchedule forward to the stack and then clean it.
 * Node, menu, keypad, accelerometer and touch events build a table or an argument list.
 * walkListeners then calls each matching listener of the object, newest first, and the stack is
 * reset to the event table between calls. Table view events and argument-list events instead cut
 * the stack back to the height they found.
 */
#include "script/LKLuaEngine.h"

#include "actions/LKActionInstant.h"
#include "base/LKArray.h"
#include "base/LKBool.h"
#include "base/LKDouble.h"
#include "base/LKFloat.h"
#include "base/LKInteger.h"
#include "base/LKSet.h"
#include "base/LKString.h"
#include "nodes/LKMenuItem.h"
#include "platform/LKAccelerometerDelegate.h"
#include "scene/LKDirector.h"
#include "scene/LKLayer.h"
#include "scene/LKNode.h"
#include "scene/LKTouch.h"
#include "script/LKLuaStack.h"
#include "script/LKLuaValue.h"

#include <cstdio>
#include <iterator>
#include <lua.h>

namespace lark {

// Created on the first call to defaultEngine, and cleared by the destructor when it points to that
// engine.
LKLuaEngine* LKLuaEngine::m_defaultEngine = nullptr;

namespace {

// Indexed by the node action: 0 is enter and 4 is cleanup; executeNodeEvent rejects any other
// value.
const char* const kNodeEventNames[]
    = { "enter", "exit", "enterTransitionFinish", "exitTransitionStart", "cleanup" };
// Single-touch events use the first four names; multi-touch events use all six.
const char* const kTouchEventNames[] = { "began", "moved", "ended", "cancelled", "added", "removed" };
constexpr int kSingleTouchEventCount = 4;
constexpr int kMultiTouchEventCount = 6;

// Phase 0 is capturing and 1 is targeting; any other value is still dispatched, under the name
// unknown.
const char* touchPhaseName(int phase)
{
    switch (phase) {
    case 0:
        return "capturing";
    case 1:
        return "targeting";
    default:
        return "unknown";
    }
}

int listenerEventForPhase(int phase)
{
    // Capturing listeners are registered under their own event; every other phase goes to the
    // ordinary touch listeners.
    return phase == 0 ? NODE_TOUCH_CAPTURE_EVENT : NODE_TOUCH_EVENT;
}

// Keeps an object alive for a scope; an object already being destroyed is left alone.
class HoldScope {
public:
    explicit HoldScope(LKObject* object)
        : m_object(object && object->retainCount() > 0 ? object : nullptr)
    {
        if (m_object)
            m_object->retain();
    }
    ~HoldScope()
    {
        if (m_object)
            m_object->release();
    }
    HoldScope(const HoldScope&) = delete;
    HoldScope& operator=(const HoldScope&) = delete;

private:
    LKObject* m_object;
};

// Visits the owner's live listeners of one event from last to first. The owner and its list are
// held for the walk, so a listener may remove listeners or release the owner; entries added during
// the walk lie beyond the count taken first and wait for the next event.
template <typename Visit> void walkListeners(LKScriptEventDispatcher* owner, int event, Visit&& visit)
{
    if (!owner)
        return;
    LKArray* listeners = owner->getAllScriptEventListeners();
    if (!listeners)
        return;
    HoldScope holdOwner(owner);
    HoldScope holdList(listeners);
    // Counts down from the size taken at the start; for three entries, i runs 2, 1, 0.
    for (unsigned int i = listeners->count(); i-- > 0;) {
        // Entries removed during the walk can shrink the list below i, and such slots are skipped.
        if (i >= listeners->count())
            continue;
        LKScriptHandlePair* pair = static_cast<LKScriptHandlePair*>(listeners->objectAtIndex(i));
        // Entries flagged as removed are skipped even though they are still in the list.
        if (pair->event != event || pair->removed)
            continue;
        visit(pair);
    }
}

// Drops what an operation pushed and a call left behind (an id that names no function leaves its
// arguments), without touching what lay below.
void cutBackTo(lua_State* L, int base)
{
    // Only ever shrinks the stack: a stack already at or below base is left as it is.
    if (lua_gettop(L) > base)
        lua_settop(L, base);
}

void addTouchPoints(LKLuaValueDict& into, LKTouch* touch)
{
    LKDirector* director = LKDirector::sharedDirector();
    // Both points are converted from view coordinates to GL coordinates before they go into the
    // table.
    const LKPoint location = director->convertToGL(touch->getLocationInView());
    const LKPoint previous = director->convertToGL(touch->getPreviousLocationInView());
    into["x"] = LKLuaValue::floatValue(location.x);
    into["y"] = LKLuaValue::floatValue(location.y);
    into["prevX"] = LKLuaValue::floatValue(previous.x);
    into["prevY"] = LKLuaValue::floatValue(previous.y);
}

} // namespace

LKLuaEngine* LKLuaEngine::defaultEngine()
{
    if (!m_defaultEngine)
        m_defaultEngine = new LKLuaEngine();
    return m_defaultEngine;
}

LKLuaEngine::LKLuaEngine()
    : m_stack(LKLuaStack::create())
{
    // The engine holds its own reference to the stack, which it gives up in the destructor.
    m_stack->retain();
}

LKLuaEngine::~LKLuaEngine()
{
    // The member is cleared before the release, so any engine call made in the meantime finds no
    // stack and returns early.
    LKLuaStack* stack = m_stack;
    m_stack = nullptr;
    if (stack)
        stack->release();
    if (m_defaultEngine == this)
        m_defaultEngine = nullptr;
}

void LKLuaEngine::removeScriptObjectByLKObject(LKObject* object)
{
    if (m_stack)
        m_stack->removeScriptObjectByLKObject(object);
}

void LKLuaEngine::removeScriptHandler(int handler)
{
    if (m_stack)
        m_stack->removeScriptHandler(handler);
}

int LKLuaEngine::reallocateScriptHandler(int handler)
{
    if (!m_stack)
        return -1;
    const int newHandler = m_stack->reallocateScriptHandler(handler);
    // Every forwarded call cleans the stack afterwards, so leftovers do not build up from one call
    // to the next.
    m_stack->clean();
    return newHandler;
}

int LKLuaEngine::executeString(const char* codes)
{
    // A missing stack or a null string returns 0 without running anything.
    if (!m_stack || !codes)
        return 0;
    const int ret = m_stack->executeString(codes);
    m_stack->clean();
    return ret;
}

int LKLuaEngine::executeScriptFile(const char* filename)
{
    if (!m_stack || !filename)
        return 0;
    const int ret = m_stack->executeScriptFile(filename);
    m_stack->clean();
    return ret;
}

int LKLuaEngine::executeGlobalFunction(const char* functionName, int numArgs)
{
    if (!m_stack || !functionName)
        return 0;
    const int ret = m_stack->executeGlobalFunction(functionName, numArgs);
    m_stack->clean();
    return ret;
}

bool LKLuaEngine::handleAssert(const char* msg)
{
    if (!m_stack)
        return false;
    // Inside a script call this raises a Lua error and does not come back here.
    const bool ret = m_stack->handleAssert(msg);
    m_stack->clean();
    return ret;
}

void LKLuaEngine::addSearchPath(const char* path)
{
    if (m_stack)
        m_stack->addSearchPath(path);
}

void LKLuaEngine::addLuaLoader(lua_CFunction func)
{
    if (m_stack)
        m_stack->addLuaLoader(func);
}

int LKLuaEngine::executeNodeEvent(LKNode* node, int action)
{
    // For example, action 1 sends a table whose name is "exit", while an action of 5 or more sends
    // nothing.
    if (!m_stack || !node || action < 0 || action >= static_cast<int>(std::size(kNodeEventNames)))
        return 0;

    LKLuaValueDict event;
    event["name"] = LKLuaValue::stringValue(kNodeEventNames[action]);
    // The stack is emptied first, so the index of the event table is known.
    m_stack->clean();
    m_stack->pushLKLuaValueDict(event);
    const int table = lua_gettop(m_stack->getLuaState());

    walkListeners(node, NODE_EVENT, [&](LKScriptHandlePair* pair) {
        // Each listener gets its own copy of the table as its single argument; settop then drops
        // whatever the call left above the table.
        m_stack->copyValue(table);
        m_stack->executeFunctionByHandler(pair->listener, 1);
        m_stack->settop(table);
    });
    // Removes the event table after the last listener has run.
    m_stack->clean();
    return 0;
}

int LKLuaEngine::executeNodeEnterFrameEvent(LKNode* node, float dt)
{
    if (!m_stack || !node)
        return 0;
    walkListeners(node, NODE_ENTER_FRAME_EVENT, [&](LKScriptHandlePair* pair) {
        // There is no shared table here: dt is pushed again for each listener, and the stack is
        // cleaned after each call.
        m_stack->pushFloat(dt);
        m_stack->executeFunctionByHandler(pair->listener, 1);
        m_stack->clean();
    });
    return 0;
}

int LKLuaEngine::executeMenuItemEvent(LKMenuItem* menuItem)
{
    if (!m_stack || !menuItem)
        return 0;
    walkListeners(menuItem, MENU_ITEM_CLICKED_EVENT, [&](LKScriptHandlePair* pair) {
        // The arguments are the item's tag followed by the item itself.
        m_stack->pushInt(menuItem->getTag());
        m_stack->pushLKObject(menuItem, "LKMenuItem");
        m_stack->executeFunctionByHandler(pair->listener, 2);
        m_stack->clean();
    });
    return 0;
}

int LKLuaEngine::executeNotificationEvent(LKNotificationCenter*, const char* name, LKObject* obj, int handler)
{
    if (!m_stack || !handler)
        return 0;
    m_stack->pushString(name);
    // Pushing nil keeps the argument count at two when there is no object.
    if (obj)
        m_stack->pushLKObject(obj, "LKObject");
    else
        m_stack->pushNil();
    const int ret = m_stack->executeFunctionByHandler(handler, 2);
    m_stack->clean();
    return ret;
}

int LKLuaEngine::executeCallFuncActionEvent(LKCallFunc* action, LKObject* target)
{
    if (!m_stack || !action)
        return 0;
    const int handler = action->getScriptHandler();
    if (!handler)
        return 0;
    int numArgs = 0;
    // The target is passed as an LKNode; without a target, the handler is called with no
    // arguments.
    if (target) {
        m_stack->pushLKObject(target, "LKNode");
        numArgs = 1;
    }
    const int ret = m_stack->executeFunctionByHandler(handler, numArgs);
    m_stack->clean();
    return ret;
}

// The node argument is not used.
int LKLuaEngine::executeSchedule(int handler, float dt, LKNode*)
{
    if (!m_stack || !handler)
        return 0;
    m_stack->pushFloat(dt);
    const int ret = m_stack->executeFunctionByHandler(handler, 1);
    m_stack->clean();
    return ret;
}

int LKLuaEngine::executeNodeTouchEvent(LKNode* node, int eventType, LKTouch* touch, int phase)
{
    if (!m_stack || !node || !touch || eventType < 0 || eventType >= kSingleTouchEventCount)
        return 0;

    LKLuaValueDict event;
    event["name"] = LKLuaValue::stringValue(kTouchEventNames[eventType]);
    // mode 1 marks a single touch; the multi-touch table uses 0.
    event["mode"] = LKLuaValue::intValue(1);
    event["phase"] = LKLuaValue::stringValue(touchPhaseName(phase));
    addTouchPoints(event, touch);
    m_stack->clean();
    m_stack->pushLKLuaValueDict(event);
    const int table = lua_gettop(m_stack->getLuaState());

    const bool began = eventType == 0;
    // Answers from capturing listeners count only for began and moved.
    const bool capturing = phase == 0 && (eventType == 0 || eventType == 1);
    // Stays 1 unless a listener's call returns 0 in one of the two cases below.
    int result = 1;
    walkListeners(node, listenerEventForPhase(phase), [&](LKScriptHandlePair* pair) {
        // The began answer decides whether this listener follows the rest of the touch.
        if (began)
            pair->enabled = true;
        else if (!pair->enabled)
            return;
        m_stack->copyValue(table);
        const int ret = m_stack->executeFunctionByHandler(pair->listener, 1);
        m_stack->settop(table);
        // For example, in the targeting phase a listener whose call returns 0 on began is switched
        // off, so its calls for moved and ended are skipped, and the event returns 0.
        if (ret != 0)
            return;
        if (capturing) {
            // A capturing listener that returns 0 on began or moved makes the whole event return
            // 0, though later listeners still run.
            result = 0;
        } else if (phase == 1 && began) {
            pair->enabled = false;
            result = 0;
        }
    });
    m_stack->clean();
    return result;
}

int LKLuaEngine::executeNodeTouchesEvent(LKNode* node, int eventType, LKSet* touches, int phase)
{
    if (!m_stack || !node || !touches || eventType < 0 || eventType >= kMultiTouchEventCount)
        return 0;

    LKLuaValueDict points;
    char id[16];
    for (LKSetIterator it = touches->begin(); it != touches->end(); ++it) {
        // Members of the set that are not touches are skipped.
        LKTouch* touch = dynamic_cast<LKTouch*>(*it);
        if (!touch)
            continue;
        // The touch id, written as a decimal string, is both the key in points and the id field;
        // if two touches share an id, the later one replaces the earlier.
        std::snprintf(id, sizeof id, "%d", touch->getID());
        LKLuaValueDict point;
        point["id"] = LKLuaValue::stringValue(id);
        addTouchPoints(point, touch);
        points[id] = LKLuaValue::dictValue(point);
    }
    LKLuaValueDict event;
    event["name"] = LKLuaValue::stringValue(kTouchEventNames[eventType]);
    event["mode"] = LKLuaValue::intValue(0);
    event["phase"] = LKLuaValue::stringValue(touchPhaseName(phase));
    event["points"] = LKLuaValue::dictValue(points);
    m_stack->clean();
    m_stack->pushLKLuaValueDict(event);
    const int table = lua_gettop(m_stack->getLuaState());

    walkListeners(node, listenerEventForPhase(phase), [&](LKScriptHandlePair* pair) {
        m_stack->copyValue(table);
        m_stack->executeFunctionByHandler(pair->listener, 1);
        m_stack->settop(table);
    });
    m_stack->clean();
    // Once the event has been dispatched, this always returns 1, whatever the listeners return.
    return 1;
}

int LKLuaEngine::executeLayerKeypadEvent(LKLayer* layer, int eventType)
{
    // 1 is back and 2 is menu; any other type sends nothing.
    const char* key = eventType == 1 ? "back" : eventType == 2 ? "menu" : nullptr;
    if (!m_stack || !layer || !key)
        return 0;

    LKLuaValueDict event;
    event["name"] = LKLuaValue::stringValue("clicked");
    event["key"] = LKLuaValue::stringValue(key);
    m_stack->clean();
    m_stack->pushLKLuaValueDict(event);
    const int table = lua_gettop(m_stack->getLuaState());

    walkListeners(layer, KEYPAD_EVENT, [&](LKScriptHandlePair* pair) {
        m_stack->copyValue(table);
        m_stack->executeFunctionByHandler(pair->listener, 1);
        m_stack->settop(table);
    });
    m_stack->clean();
    return 0;
}

int LKLuaEngine::executeAccelerometerEvent(LKLayer* layer, LKAcceleration* accelerationValue)
{
    if (!m_stack || !layer || !accelerationValue)
        return 0;

    LKLuaValueDict event;
    event["name"] = LKLuaValue::stringValue("changed");
    event["x"] = LKLuaValue::floatValue(static_cast<float>(accelerationValue->x));
    event["y"] = LKLuaValue::floatValue(static_cast<float>(accelerationValue->y));
    event["z"] = LKLuaValue::floatValue(static_cast<float>(accelerationValue->z));
    // All four values are narrowed to float.
    event["timestamp"] = LKLuaValue::floatValue(static_cast<float>(accelerationValue->timestamp));
    m_stack->clean();
    m_stack->pushLKLuaValueDict(event);
    const int table = lua_gettop(m_stack->getLuaState());

    walkListeners(layer, ACCELERATE_EVENT, [&](LKScriptHandlePair* pair) {
        m_stack->copyValue(table);
        m_stack->executeFunctionByHandler(pair->listener, 1);
        m_stack->settop(table);
    });
    // The table stays until the next operation empties the stack.
    return 0;
}

int LKLuaEngine::executeEvent(
    int handler, const char* eventName, LKObject* eventSource, const char* eventSourceClassName)
{
    if (!m_stack)
        return 0;
    // The event name is always the first argument; the source, when given, is the second, under
    // the given class name or else LKObject.
    m_stack->pushString(eventName);
    int numArgs = 1;
    if (eventSource) {
        m_stack->pushLKObject(eventSource, eventSourceClassName ? eventSourceClassName : "LKObject");
        numArgs = 2;
    }
    const int ret = m_stack->executeFunctionByHandler(handler, numArgs);
    m_stack->clean();
    return ret;
}

int LKLuaEngine::executeEventWithArgs(int handler, LKArray* args)
{
    if (!m_stack || !args)
        return 0;
    lua_State* L = m_stack->getLuaState();
    // The height before the arguments are pushed, so that only what this call adds is removed
    // afterwards.
    const int base = lua_gettop(L);
    const unsigned int count = args->count();
    // Needs one slot per argument plus one spare; if there is too little room, the call returns 0
    // before anything is pushed.
    if (!lua_checkstack(L, static_cast<int>(count) + 1))
        return 0;
    for (unsigned int i = 0; i < count; ++i) {
        LKObject* arg = args->objectAtIndex(i);
        // The types are checked in this order, so each argument takes the first type it matches
        // and anything else is passed as an LKObject; doubles are narrowed to float.
        if (LKInteger* integer = dynamic_cast<LKInteger*>(arg))
            m_stack->pushInt(integer->getValue());
        else if (LKString* text = dynamic_cast<LKString*>(arg))
            m_stack->pushString(text->getCString(), static_cast<int>(text->length()));
        else if (LKDouble* number = dynamic_cast<LKDouble*>(arg))
            m_stack->pushFloat(static_cast<float>(number->getValue()));
        else if (LKFloat* single = dynamic_cast<LKFloat*>(arg))
            m_stack->pushFloat(single->getValue());
        else if (LKBool* flag = dynamic_cast<LKBool*>(arg))
            m_stack->pushBoolean(flag->getValue());
        else
            m_stack->pushLKObject(arg, "LKObject");
    }
    const int ret = m_stack->executeFunctionByHandler(handler, static_cast<int>(count));
    // cutBackTo is used rather than clean, so whatever the caller had below base is kept.
    cutBackTo(L, base);
    return ret;
}

bool LKLuaEngine::parseConfig(int type, const char* str)
{
    if (!m_stack)
        return false;
    // A raw read: a script's guard on undefined globals must not raise outside a protected call.
    lua_State* L = m_stack->getLuaState();
    // A raw lookup; if the global is missing or is not a function, this returns false without
    // calling anything.
    lua_pushstring(L, "__onParseConfig");
    lua_rawget(L, LUA_GLOBALSINDEX);
    const bool defined = lua_isfunction(L, -1);
    lua_pop(L, 1);
    if (!defined)
        return false;
    m_stack->pushInt(type);
    m_stack->pushString(str);
    // True when the call to the global function returns a non-zero value.
    return m_stack->executeGlobalFunction("__onParseConfig", 2) != 0;
}

int LKLuaEngine::executeTableViewEvent(
    int handler, int eventType, LKObject* tableView, void* data, LKArray* resultArray)
{
    // Without a handler or a table view, nothing is called.
    if (!m_stack || !tableView || !handler)
        return 0;

    lua_State* L = m_stack->getLuaState();
    // As in executeEventWithArgs, the stack is cut back to this height at the end.
    const int base = lua_gettop(L);
    int ret = 0;
    switch (eventType) {
    case kTableViewScroll:
    case kTableViewZoom:
        m_stack->pushLKObject(tableView, "LKTableView");
        ret = m_stack->executeFunctionByHandler(handler, 1);
        break;
    case kTableCellTouched:
    case kTableCellHighLight:
    case kTableCellUnhighLight:
    case kTableCellWillRecycle:
        m_stack->pushLKObject(tableView, "LKTableView");
        // For these four events, data is taken to be the cell object.
        m_stack->pushLKObject(static_cast<LKObject*>(data), "LKTableViewCell");
        ret = m_stack->executeFunctionByHandler(handler, 2);
        break;
    case kTableCellSizeForIndex:
    case kTableCellSizeAtIndex:
        // The size events need both an index and a place for the results; without them, nothing is
        // called.
        if (!data || !resultArray)
            return 0;
        m_stack->pushLKObject(tableView, "LKTableView");
        // data points to the unsigned index, which is passed as an int; size-for-index asks for
        // two results and size-at-index for one, both placed in resultArray.
        m_stack->pushInt(static_cast<int>(*static_cast<unsigned int*>(data)));
        ret = m_stack->executeFunctionReturnArray(
            handler, 2, eventType == kTableCellSizeForIndex ? 2 : 1, resultArray);
        break;
    case kNumberOfCellsInTableView:
        if (!resultArray)
            return 0;
        m_stack->pushLKObject(tableView, "LKTableView");
        // The number of cells comes back as a single result in resultArray.
        ret = m_stack->executeFunctionReturnArray(handler, 1, 1, resultArray);
        break;
    default:
        // Unknown events push nothing and return 0.
        return 0;
    }
    cutBackTo(L, base);
    return ret;
}

} // namespace lark
