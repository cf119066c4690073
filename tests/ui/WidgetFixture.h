#pragma once
// Widgets in a running scene, driven by hand: sized widgets, touches at GL points and a listener
// that records the touch events it is sent.

#include "../controls/TouchFixture.h"

#include "ui/Widget.h"

#include <string>
#include <vector>

namespace lark::testing {

// Records "<widget name> <event code>" for each touch event.
class TouchRecorder : public LKObject {
public:
    void onTouch(LKObject* sender, ui::TouchEventType type)
    {
        events.push_back(
            std::string(static_cast<ui::Widget*>(sender)->getName()) + " " + std::to_string(type));
        if (onEvent)
            onEvent(static_cast<ui::Widget*>(sender), type);
    }
    void listenTo(ui::Widget* widget)
    {
        widget->addTouchEventListener(this, toucheventselector(TouchRecorder::onTouch));
    }

    std::vector<std::string> events;
    void (*onEvent)(ui::Widget* sender, ui::TouchEventType type) = nullptr;
};

class WidgetFixture : public TouchFixture {
protected:
    void TearDown() override
    {
        recorder->release();
        TouchFixture::TearDown();
    }

    // A widget that takes the size it is given, named, at a position.
    static ui::Widget* sized(const char* name, float width, float height, LKPoint position = LKPointZero)
    {
        ui::Widget* widget = ui::Widget::create();
        widget->ignoreContentAdaptWithSize(false);
        widget->setSize(LKSize(width, height));
        widget->setName(name);
        widget->setPosition(position);
        return widget;
    }

    TouchRecorder* recorder = new TouchRecorder();
};

} // namespace lark::testing
