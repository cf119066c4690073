/*
 * Lays out a scroll view's content against its parent widget's size, falling back to its own size
 * without a parent.
 */
#include "ui/ScrollInnerContainer.h"

namespace lark::ui {

ScrollInnerContainer* ScrollInnerContainer::create()
{
    return lkCreateAutoreleased<ScrollInnerContainer>([](ScrollInnerContainer* c) { return c->init(); });
}

const LKSize& ScrollInnerContainer::getLayoutSize()
{
    if (Widget* parent = getWidgetParent())
        return parent->getSize();
    return _size;
}

} // namespace lark::ui
