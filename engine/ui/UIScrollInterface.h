#pragma once
// What the scrolling containers (scroll, list and page views) answer to: the phases of a drag on
// the container itself, and the touch phases their child widgets report through checkChildInfo.

namespace lark {
class LKPoint;
} // namespace lark

namespace lark::ui {

class Widget;

class UIScrollInterface {
public:
    virtual ~UIScrollInterface() = default;

    // World points.
    virtual void handlePressLogic(const LKPoint& touchPoint) = 0;
    virtual void handleMoveLogic(const LKPoint& touchPoint) = 0;
    virtual void handleReleaseLogic(const LKPoint& touchPoint) = 0;
    // 0 began, 1 moved, 2 ended, 3 cancelled, as checkChildInfo passes them.
    virtual void interceptTouchEvent(int handleState, Widget* sender, const LKPoint& touchPoint) = 0;
};

} // namespace lark::ui
