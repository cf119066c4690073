#pragma once
// Leaf widgets on the headless GL surface: solid images registered in the texture cache under file
// names, fingers at GL points, and a log of every event the widgets send.

#include "SceneRenderer.h"

#include "base/LKSet.h"
#include "platform/LKImage.h"
#include "render/LKTextureCache.h"
#include "scene/LKScene.h"
#include "scene/LKTouch.h"
#include "ui/CheckBox.h"
#include "ui/Slider.h"
#include "ui/TextField.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lark::testing {

// A solid image of the size under the name, as if loaded from a file of that name.
inline void solidImage(const char* name, int width, int height, RGBA colour = { 255, 255, 255, 255 })
{
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = static_cast<unsigned char>(colour.r);
        rgba[i + 1] = static_cast<unsigned char>(colour.g);
        rgba[i + 2] = static_cast<unsigned char>(colour.b);
        rgba[i + 3] = static_cast<unsigned char>(colour.a);
    }
    auto* decoded = new LKImage();
    if (decoded->initWithImageData(rgba.data(), static_cast<int>(rgba.size()), kFmtRawData, width, height, 8))
        LKTextureCache::sharedTextureCache()->addUIImage(decoded, name);
    decoded->release();
}

// Records "<kind> <code>" per event, in order of arrival.
class EventLog : public LKObject {
public:
    void touch(LKObject*, ui::TouchEventType type) { add("touch", type); }
    void checkBox(LKObject*, ui::CheckBoxEventType type) { add("check", type); }
    void slider(LKObject*, ui::SliderEventType type) { add("slider", type); }
    void textField(LKObject*, ui::TextFiledEventType type) { add("field", type); }

    void listenTo(ui::Widget* widget) { widget->addTouchEventListener(this, toucheventselector(EventLog::touch)); }
    void listenTo(ui::CheckBox* box)
    {
        listenTo(static_cast<ui::Widget*>(box));
        box->addEventListenerCheckBox(this, checkboxselectedeventselector(EventLog::checkBox));
    }
    void listenTo(ui::Slider* slider)
    {
        listenTo(static_cast<ui::Widget*>(slider));
        slider->addEventListenerSlider(this, sliderpercentchangedselector(EventLog::slider));
    }
    void listenTo(ui::TextField* field)
    {
        field->addEventListenerTextField(this, textfieldeventselector(EventLog::textField));
    }

    // The events so far, joined by ", ", and forgotten.
    std::string take()
    {
        std::string joined;
        for (const std::string& e : events)
            joined += (joined.empty() ? "" : ", ") + e;
        events.clear();
        return joined;
    }

    std::vector<std::string> events;

private:
    void add(const char* kind, int code) { events.push_back(std::string(kind) + " " + std::to_string(code)); }
};

class LeafWidgetTest : public SceneRendererTest {
protected:
    void SetUp() override
    {
        SceneRendererTest::SetUp();
        scene = LKScene::create();
        scene->retain();
        render(scene);
        event = new LKEvent();
    }

    void TearDown() override
    {
        for (LKTouch* touch : fingers)
            touch->release();
        event->release();
        log->release();
        // Its widgets leave the scheduler (a text field's per-frame update) before the director goes.
        if (scene->isRunning())
            scene->onExit();
        scene->cleanup();
        scene->release();
        SceneRendererTest::TearDown();
    }

    static void image(const char* name, int width, int height, RGBA colour = { 255, 255, 255, 255 })
    {
        solidImage(name, width, height, colour);
    }

    // A finger at GL point (x, y).
    LKTouch* finger(float x, float y)
    {
        auto* touch = new LKTouch();
        touch->setTouchInfo(static_cast<int>(fingers.size()), x, kHeight - y);
        fingers.push_back(touch);
        return touch;
    }
    static void moveTo(LKTouch* touch, float x, float y) { touch->setTouchInfo(touch->getID(), x, kHeight - y); }

    // A tap from (x, y) released at (toX, toY).
    void tap(ui::Widget* widget, float x, float y, float toX, float toY)
    {
        LKTouch* touch = finger(x, y);
        if (widget->onTouchBegan(touch, event)) {
            moveTo(touch, toX, toY);
            widget->onTouchMoved(touch, event);
            widget->onTouchEnded(touch, event);
        }
    }

    LKScene* scene = nullptr;
    LKEvent* event = nullptr;
    EventLog* log = new EventLog();
    std::vector<LKTouch*> fingers;
};

} // namespace lark::testing
