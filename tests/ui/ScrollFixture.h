#pragma once
// Scrolling containers under a touch group in a running scene: drags go through the scene as the
// touch dispatcher hands them over, time moves in fixed frames, and a recorder keeps the scroll,
// list and page events in order.

#include "WidgetFixture.h"

#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"
#include "ui/TouchGroup.h"

#include <vector>

namespace lark::testing {

// The event codes it was sent, in order, whatever the view.
class ViewEventRecorder : public LKObject {
public:
    void onScroll(LKObject*, ui::ScrollviewEventType type) { events.push_back(type); }
    void onList(LKObject* sender, ui::ListViewEventType type)
    {
        events.push_back(type);
        selected.push_back(static_cast<ui::ListView*>(sender)->getCurSelectedIndex());
    }
    void onPage(LKObject*, ui::PageViewEventType type) { events.push_back(type); }

    // How many times the code was sent.
    int count(int code) const
    {
        int n = 0;
        for (int e : events)
            n += e == code;
        return n;
    }

    std::vector<int> events;
    std::vector<int> selected;
};

class ScrollFixture : public WidgetFixture {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override
    {
        WidgetFixture::SetUp();
        group = ui::TouchGroup::create();
        scene->addChild(group);
    }

    void TearDown() override
    {
        views->release();
        WidgetFixture::TearDown();
    }

    // Into the running scene under the touch group, at the origin.
    template <class View> View* show(View* view, float width, float height)
    {
        view->setSize(LKSize(width, height));
        group->addWidget(view);
        return view;
    }

    // A touchable widget that reports to the touch recorder.
    ui::Widget* button(const char* name, float width, float height, LKPoint position)
    {
        ui::Widget* widget = sized(name, width, height, position);
        widget->setTouchEnabled(true);
        recorder->listenTo(widget);
        return widget;
    }

    // Press at the first point, then move through the others, frames seconds apart (none: all in
    // one frame); the finger stays down.
    LKTouch* drag(std::initializer_list<LKPoint> points, int framesBetween = 0)
    {
        scene->visit();
        LKTouch* touch = nullptr;
        for (const LKPoint& p : points) {
            if (!touch) {
                touch = finger(1, p.x, p.y);
                began(touch);
                continue;
            }
            advance(kFrame, framesBetween);
            moved(touch, p.x, p.y);
        }
        return touch;
    }

    ui::TouchGroup* group = nullptr;
    ViewEventRecorder* views = new ViewEventRecorder();
};

} // namespace lark::testing
