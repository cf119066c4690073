#pragma once
// The layout that holds a scroll view's content. Its children measure percentages against the
// visible area (the scroll view's size), not against the whole scrollable content.

#include "ui/Layout.h"

namespace lark::ui {

class ScrollInnerContainer : public Layout {
public:
    // Autoreleased; null when init fails.
    static ScrollInnerContainer* create();

    // The parent widget's size when there is one, else its own.
    const LKSize& getLayoutSize() override;
};

} // namespace lark::ui
