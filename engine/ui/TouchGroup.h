#pragma once
// The layer that hands the engine's touches to a widget tree under its root widget: at the start of
// a touch it searches the tree, topmost first, for the widget that takes it, and sends the later
// phases of that touch to exactly the widgets found. A touch no widget takes goes on to the nodes
// below the layer.

#include "scene/LKLayer.h"

namespace lark {
class LKArray;
class LKEvent;
class LKTouch;
} // namespace lark

namespace lark::ui {

class Widget;

class TouchGroup : public LKLayer {
public:
    TouchGroup();
    ~TouchGroup() override;

    static TouchGroup* create();

    bool init() override;
    // Takes one touch at a time while in the running scene.
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    // Claims the touch when a widget took it.
    bool lkTouchBegan(LKTouch* touch, LKEvent* event) override;
    void lkTouchMoved(LKTouch* touch, LKEvent* event) override;
    // Each widget that took the touch gets one end (or cancel), also when it left the tree meanwhile.
    void lkTouchEnded(LKTouch* touch, LKEvent* event) override;
    void lkTouchCancelled(LKTouch* touch, LKEvent* event) override;

    void addWidget(Widget* widget);
    void removeWidget(Widget* widget);
    virtual void clear();
    // Null before init.
    Widget* getRootWidget() const { return m_pRootWidget; }
    // Searches from the root, the root included; null when nothing matches.
    Widget* getWidgetByTag(int tag);
    Widget* getWidgetByName(const char* name);

    // Depth first from the topmost child; true once a widget took the touch.
    bool checkTouchEvent(Widget* root, LKTouch* touch, LKEvent* event);

    TouchGroup(const TouchGroup&) = delete;
    TouchGroup& operator=(const TouchGroup&) = delete;

protected:
    // Takes each selected widget off the list, then hands it the last phase.
    void finishTouch(void (Widget::*phase)(LKTouch*, LKEvent*), LKTouch* touch, LKEvent* event);

    Widget* m_pRootWidget;
    LKArray* m_pSelectedWidgets;
};

} // namespace lark::ui
