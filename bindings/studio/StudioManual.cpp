// Hand-written functions of the editor classes: the listeners that take widget and armature events
// to Lua functions, the background armature load with a Lua function, and the layout parameter's
// margin as a Lua table.

#include "LuaActionTimelineWrapper.h"
#include "LuaArmatureWrapper.h"
#include "LuaStudioEventListener.h"

#include "BindSupport.h"

#include "base/LKDictionary.h"
#include "script/lbind.h"
#include "script/lbind_Studio.h"
#include "script/lbindfix.h"
#include "studio/ActionTimeline.h"
#include "studio/LKArmatureDataManager.h"
#include "ui/CheckBox.h"
#include "ui/LayoutParameter.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/TextField.h"
#include "ui/Widget.h"

#include <lua.h>

namespace lark {

namespace {

// Checks (self of the class, function) and nothing after; raises the argument or nil-self error
// with the function's name. Returns self.
void* checkSelfAndFunction(lua_State* L, const char* cls, const char* function)
{
    lbind_Error err;
    if (!lbind_isusertype(L, 1, cls, 0, &err) || !lbindfix_isfunction(L, 2, "LUA_FUNCTION", 0, &err)
        || !lbind_isnoobj(L, 3, &err)) {
        std::string text = std::string("#ferror in function '") + function + "'.";
        lbind_error(L, text.c_str(), &err);
    }
    void* self = lbind_tousertype(L, 1, nullptr);
    if (!self) {
        std::string text = std::string("invalid 'self' in function '") + function + "'";
        lbind_error(L, text.c_str(), nullptr);
    }
    return self;
}

// A new listener holding the function at index 2, kept in the target's script dictionary under
// the key; a listener kept there before is released (and gives its handler id back).
template <class Listener, class Target>
Listener* listenerFor(lua_State* L, Target* target, const char* key)
{
    Listener* listener = Listener::create();
    if (!listener)
        lbind_error(L, Listener::kCreateFailure, nullptr);
    listener->setHandler(lbindfix_ref_function(L, 2, 0));
    LKDictionary* dictionary = target->getScriptObjectDict();
    if (!dictionary) {
        dictionary = LKDictionary::create();
        target->setScriptObjectDict(dictionary);
    }
    dictionary->setObject(listener, key);
    return listener;
}

// A listener function of the class: (target, function) makes a listener kept under the key and hands
// it with its callback to the target's registration.
template <class Listener = LuaStudioEventListener, class W, class Selector>
int addListener(lua_State* L, const char* cls, const char* function, const char* key,
    void (W::*registration)(LKObject*, Selector), Selector callback)
{
    auto* target = static_cast<W*>(static_cast<LKObject*>(checkSelfAndFunction(L, cls, function)));
    return lbind_catchexcept(L, [&]() -> int {
        Listener* listener = listenerFor<Listener>(L, target, key);
        (target->*registration)(listener, callback);
        return 0;
    });
}

int widgetAddTouchEventListener(lua_State* L)
{
    return addListener(L, "Widget", "addTouchEventListener", "widgetTouchEvent",
        &ui::Widget::addTouchEventListener, toucheventselector(LuaStudioEventListener::touchEvent));
}

int pageViewAddEventListener(lua_State* L)
{
    return addListener(L, "PageView", "addEventListenerPageView", "pageViewEventListener",
        &ui::PageView::addEventListenerPageView,
        pagevieweventselector(LuaStudioEventListener::pageViewEvent));
}

int scrollViewAddEventListener(lua_State* L)
{
    return addListener(L, "ScrollView", "addEventListenerScrollView", "scrollViewEventListener",
        &ui::ScrollView::addEventListenerScrollView,
        scrollvieweventselector(LuaStudioEventListener::scrollViewEvent));
}

int listViewAddEventListener(lua_State* L)
{
    return addListener(L, "ListView", "addEventListenerListView", "listViewEventListener",
        &ui::ListView::addEventListenerListView,
        listvieweventselector(LuaStudioEventListener::listViewEvent));
}

int checkBoxAddEventListener(lua_State* L)
{
    return addListener(L, "CheckBox", "addEventListenerCheckBox", "checkBoxEventListener",
        &ui::CheckBox::addEventListenerCheckBox,
        checkboxselectedeventselector(LuaStudioEventListener::checkBoxEvent));
}

int sliderAddEventListener(lua_State* L)
{
    return addListener(L, "Slider", "addEventListenerSlider", "sliderEventListener",
        &ui::Slider::addEventListenerSlider, sliderpercentchangedselector(LuaStudioEventListener::sliderEvent));
}

int textFieldAddEventListener(lua_State* L)
{
    return addListener(L, "TextField", "addEventListenerTextField", "textfieldEventListener",
        &ui::TextField::addEventListenerTextField, textfieldeventselector(LuaStudioEventListener::textFieldEvent));
}

int actionTimelineSetFrameEventCallFunc(lua_State* L)
{
    return addListener<LuaActionTimelineWrapper>(L, "ActionTimeline", "setFrameEventCallFunc", "frameEvent",
        &studio::timeline::ActionTimeline::setFrameEventCallFunc,
        timelineFrameEvent_selector(LuaActionTimelineWrapper::frameEventCallback));
}

int actionTimelineClearFrameEventCallFunc(lua_State* L)
{
    lbind_Error err;
    if (!lbind_isusertype(L, 1, "ActionTimeline", 0, &err) || !lbind_isnoobj(L, 2, &err))
        lbind_error(L, "#ferror in function 'clearFrameEventCallFunc'.", &err);
    auto* action = static_cast<studio::timeline::ActionTimeline*>(
        static_cast<LKObject*>(lbind_tousertype(L, 1, nullptr)));
    if (!action)
        lbind_error(L, "invalid 'self' in function 'clearFrameEventCallFunc'", nullptr);
    return lbind_catchexcept(L, [&]() -> int {
        // The target goes first: the wrapper it names is released with the dictionary entry.
        action->clearFrameEventCallFunc();
        if (LKDictionary* dictionary = action->getScriptObjectDict())
            dictionary->removeObjectForKey("frameEvent");
        return 0;
    });
}

int animationSetMovementEventCallFunc(lua_State* L)
{
    return addListener<LuaArmatureWrapper>(L, "LKArmatureAnimation", "setMovementEventCallFunc", "moveEvent",
        &extension::LKArmatureAnimation::setMovementEventCallFunc,
        movementEvent_selector(LuaArmatureWrapper::movementEventCallback));
}

int animationSetFrameEventCallFunc(lua_State* L)
{
    return addListener<LuaArmatureWrapper>(L, "LKArmatureAnimation", "setFrameEventCallFunc", "frameEvent",
        &extension::LKArmatureAnimation::setFrameEventCallFunc,
        frameEvent_selector(LuaArmatureWrapper::frameEventCallback));
}

// (manager, image path, plist path, config file path, function) or (manager, config file path,
// function). The wrapper is not stored: the loader holds it until it has reported.
int dataManagerAddArmatureFileInfoAsync(lua_State* L)
{
    lbind_Error err;
    const bool threePaths = lbind_isusertype(L, 1, "LKArmatureDataManager", 0, &err)
        && lbind_isstring(L, 2, 0, &err) && lbind_isstring(L, 3, 0, &err) && lbind_isstring(L, 4, 0, &err)
        && lbindfix_isfunction(L, 5, "LUA_FUNCTION", 0, &err) && lbind_isnoobj(L, 6, &err);
    const int functionIndex = threePaths ? 5 : 3;
    if (!threePaths
        && (!lbind_isusertype(L, 1, "LKArmatureDataManager", 0, &err) || !lbind_isstring(L, 2, 0, &err)
            || !lbindfix_isfunction(L, 3, "LUA_FUNCTION", 0, &err) || !lbind_isnoobj(L, 4, &err))) {
        lbind_error(L, "#ferror in function 'addArmatureFileInfoAsyncCallFunc'.", &err);
    }
    auto* manager = static_cast<extension::LKArmatureDataManager*>(
        static_cast<LKObject*>(lbind_tousertype(L, 1, nullptr)));
    if (!manager)
        lbind_error(L, "invalid 'self' in function 'addArmatureFileInfoAsyncCallFunc'", nullptr);
    return lbind_catchexcept(L, [&]() -> int {
        LuaArmatureWrapper* wrapper = LuaArmatureWrapper::create();
        if (!wrapper)
            lbind_error(L, LuaArmatureWrapper::kCreateFailure, nullptr);
        wrapper->setHandler(lbindfix_ref_function(L, functionIndex, 0));
        const SEL_SCHEDULE callback = schedule_selector(LuaArmatureWrapper::addArmatureFileInfoAsyncCallback);
        if (threePaths) {
            manager->addArmatureFileInfoAsync(lbind_tostring(L, 2, nullptr), lbind_tostring(L, 3, nullptr),
                lbind_tostring(L, 4, nullptr), wrapper, callback);
        } else {
            manager->addArmatureFileInfoAsync(lbind_tostring(L, 2, nullptr), wrapper, callback);
        }
        return 0;
    });
}

ui::LayoutParameter* checkParameter(lua_State* L, bool withTable, const char* function)
{
    lbind_Error err;
    bool ok = lbind_isusertype(L, 1, "LayoutParameter", 0, &err);
    if (ok && withTable)
        ok = !lbind_isvaluenil(L, 2, &err) && lbindfix_istable(L, 2, 0, &err);
    if (!ok || !lbind_isnoobj(L, withTable ? 3 : 2, &err)) {
        std::string text = std::string("#ferror in function '") + function + "'.";
        lbind_error(L, text.c_str(), &err);
    }
    auto* parameter
        = static_cast<ui::LayoutParameter*>(static_cast<LKObject*>(lbind_tousertype(L, 1, nullptr)));
    if (!parameter) {
        std::string text = std::string("invalid 'self' in function '") + function + "'";
        lbind_error(L, text.c_str(), nullptr);
    }
    return parameter;
}

const char* const kMarginFields[] = { "left", "top", "right", "bottom" };

int layoutParameterSetMargin(lua_State* L)
{
    ui::LayoutParameter* parameter = checkParameter(L, true, "setMargin");
    float values[4];
    for (int i = 0; i < 4; ++i) {
        lua_getfield(L, 2, kMarginFields[i]);
        // A missing field, or one that is not a number, counts 0.
        values[i] = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    parameter->setMargin(ui::Margin(values[0], values[1], values[2], values[3]));
    return 0;
}

int layoutParameterGetMargin(lua_State* L)
{
    ui::LayoutParameter* parameter = checkParameter(L, false, "getMargin");
    const ui::Margin& margin = parameter->getMargin();
    const float values[] = { margin.left, margin.top, margin.right, margin.bottom };
    lua_createtable(L, 0, 4);
    for (int i = 0; i < 4; ++i) {
        lua_pushnumber(L, values[i]);
        lua_setfield(L, -2, kMarginFields[i]);
    }
    return 1;
}

// Each listener replaces the one before it.
/* lbind
class Widget
    addTouchEventListener(function listener)  # listener(sender, event): TOUCH_EVENT_BEGAN, _MOVED,
        # _ENDED (released over the widget) or _CANCELED; the answer is ignored, and a second listener
        # replaces the first
class PageView
    addEventListenerPageView(function listener)  # listener(sender, PAGEVIEW_EVENT_TURNING); the
        # answer is ignored
class ScrollView
    addEventListenerScrollView(function listener)  # listener(sender, event): a SCROLLVIEW_EVENT_
        # constant; the answer is ignored
class ListView
    addEventListenerListView(function listener)  # listener(sender, event): LISTVIEW_ONSELECTEDITEM_START
        # when an item is pressed, LISTVIEW_ONSELECTEDITEM_END when it is let go (after a drag too);
        # sender:getCurSelectedIndex() is the item's index. Only a touch that lands on a touch-enabled
        # widget, the item or one inside it, chooses the item: a Button, CheckBox, Slider or TextField
        # is, a Layout, ImageView or Label needs setTouchEnabled(true). The answer is ignored
class CheckBox
    addEventListenerCheckBox(function listener)  # listener(sender, event):
        # CHECKBOX_STATE_EVENT_SELECTED or CHECKBOX_STATE_EVENT_UNSELECTED; the answer is ignored
class Slider
    addEventListenerSlider(function listener)  # listener(sender, SLIDER_PERCENTCHANGED); the answer
        # is ignored
class TextField
    addEventListenerTextField(function listener)  # listener(sender, event): a TEXTFIELD_EVENT_
        # constant; the answer is ignored
class LayoutParameter
    setMargin(table margin)  # {left =, top =, right =, bottom =}; a missing field counts 0
    getMargin() -> table  # {left =, top =, right =, bottom =}
class ActionTimeline
    setFrameEventCallFunc(function listener)  # listener(frame): the Frame whose event is reached;
        # the answer is ignored
    clearFrameEventCallFunc()
class LKArmatureAnimation
    setMovementEventCallFunc(function listener)  # listener(armature, movementType, movementID);
        # movementType: 0 start, 1 complete, 2 loop complete; the answer is ignored
    setFrameEventCallFunc(function listener)  # listener(bone, eventName, originFrameIndex,
        # currentFrameIndex); the answer is ignored
class LKArmatureDataManager
    addArmatureFileInfoAsync(string imagePath, string plistPath, string configFilePath,
        function listener)  # listener(progress) as each file is loaded: the part of the queued files
        # loaded so far, 1 once all are; the answer is ignored
    addArmatureFileInfoAsync(string configFilePath, function listener)  # listener(progress), as the
        # other form's
*/

// In the order of registration; the rows of classes that do not exist yet come with them.
const bindgen::ManualFunction kStudioManualFunctions[] = {
    { "Widget", "addTouchEventListener", widgetAddTouchEventListener },
    { "PageView", "addEventListenerPageView", pageViewAddEventListener },
    { "ScrollView", "addEventListenerScrollView", scrollViewAddEventListener },
    { "ListView", "addEventListenerListView", listViewAddEventListener },
    { "CheckBox", "addEventListenerCheckBox", checkBoxAddEventListener },
    { "Slider", "addEventListenerSlider", sliderAddEventListener },
    { "TextField", "addEventListenerTextField", textFieldAddEventListener },
    { "LayoutParameter", "setMargin", layoutParameterSetMargin },
    { "LayoutParameter", "getMargin", layoutParameterGetMargin },
    { "ActionTimeline", "setFrameEventCallFunc", actionTimelineSetFrameEventCallFunc },
    { "ActionTimeline", "clearFrameEventCallFunc", actionTimelineClearFrameEventCallFunc },
    { "LKArmatureAnimation", "setMovementEventCallFunc", animationSetMovementEventCallFunc },
    { "LKArmatureAnimation", "setFrameEventCallFunc", animationSetFrameEventCallFunc },
    { "LKArmatureDataManager", "addArmatureFileInfoAsync", dataManagerAddArmatureFileInfoAsync },
};

} // namespace

int register_all_lark_studio_manual(lua_State* L)
{
    bindgen::addManualFunctions(
        L, kStudioManualFunctions, sizeof(kStudioManualFunctions) / sizeof(kStudioManualFunctions[0]));
    return 0;
}

} // namespace lark
