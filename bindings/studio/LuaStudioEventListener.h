#pragma once
// The callback target that takes a widget's events to a Lua function held by handler id. It lives
// in its widget's script dictionary; the widget keeps only a plain pointer to it.

#include "LuaHandlerTarget.h"

#include "ui/CheckBox.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/TextField.h"
#include "ui/Widget.h"

namespace lark {

class LuaStudioEventListener : public LuaHandlerTarget {
public:
    static constexpr const char* kCreateFailure = "LuaStudioEventListener create fail\n";
    // Autoreleased, with handler id 0.
    static LuaStudioEventListener* create();
    // Calls the function with (sender, event type); nothing for handler id 0. The listener and
    // the sender stay alive during the call, so the function may replace the listener or remove
    // the widget.
    virtual void eventCallbackFunc(LKObject* sender, int eventType);
    // The widget touch callback.
    void touchEvent(LKObject* sender, ui::TouchEventType type) { eventCallbackFunc(sender, type); }
    // The scroll, list and page view callbacks.
    void scrollViewEvent(LKObject* sender, ui::ScrollviewEventType type) { eventCallbackFunc(sender, type); }
    void listViewEvent(LKObject* sender, ui::ListViewEventType type) { eventCallbackFunc(sender, type); }
    void pageViewEvent(LKObject* sender, ui::PageViewEventType type) { eventCallbackFunc(sender, type); }
    void checkBoxEvent(LKObject* sender, ui::CheckBoxEventType type) { eventCallbackFunc(sender, type); }
    void sliderEvent(LKObject* sender, ui::SliderEventType type) { eventCallbackFunc(sender, type); }
    void textFieldEvent(LKObject* sender, ui::TextFiledEventType type) { eventCallbackFunc(sender, type); }
};

} // namespace lark
