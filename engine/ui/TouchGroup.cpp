/*
 * Routes touches through a widget tree kept under a retained root widget. When a touch begins,
 * checkTouchEvent walks the tree and appends each widget that reports a hit to m_pSelectedWidgets.
 * Move, end and cancel then go to that list alone, and end or cancel empty it. Whether the layer
 * swallows a touch is decided again at each begin, from whether that list is non-empty.
 */
#include "ui/TouchGroup.h"

#include "base/LKArray.h"
#include "base/ObjectSnapshot.h"
#include "ui/RetainScope.h"
#include "ui/UIHelper.h"
#include "ui/Widget.h"

namespace lark::ui {

TouchGroup::TouchGroup()
    : m_pRootWidget(nullptr)
    , m_pSelectedWidgets(nullptr)
{
}

TouchGroup::~TouchGroup()
{
    // The layer holds its own references to the list and the root, both taken in init.
    if (m_pSelectedWidgets) {
        m_pSelectedWidgets->removeAllObjects();
        m_pSelectedWidgets->release();
    }
    if (m_pRootWidget)
        m_pRootWidget->release();
}

TouchGroup* TouchGroup::create()
{
    return lkCreateAutoreleased<TouchGroup>([](TouchGroup* group) { return group->init(); });
}

bool TouchGroup::init()
{
    if (!LKLayer::init())
        return false;
    // Only missing parts are built, so a second init keeps the existing root and list.
    if (!m_pSelectedWidgets)
        m_pSelectedWidgets = new LKArray(4);
    if (!m_pRootWidget) {
        m_pRootWidget = Widget::create();
        // Retained on top of being a child, so the pointer stays valid even after removal from the
        // layer.
        m_pRootWidget->retain();
        addChild(m_pRootWidget);
    }
    return true;
}

void TouchGroup::onEnter()
{
    setTouchMode(kLKTouchesOneByOne);
    setTouchEnabled(true);
    LKLayer::onEnter();
}

void TouchGroup::onEnterTransitionDidFinish()
{
    LKLayer::onEnterTransitionDidFinish();
}

void TouchGroup::onExit()
{
    setTouchEnabled(false);
    LKLayer::onExit();
}

void TouchGroup::addWidget(Widget* widget)
{
    if (m_pRootWidget)
        m_pRootWidget->addChild(widget);
}

void TouchGroup::removeWidget(Widget* widget)
{
    if (m_pRootWidget)
        m_pRootWidget->removeChild(widget);
}

void TouchGroup::clear()
{
    if (m_pRootWidget)
        m_pRootWidget->removeAllChildren();
}

Widget* TouchGroup::getWidgetByTag(int tag)
{
    return UIHelper::seekWidgetByTag(m_pRootWidget, tag);
}

Widget* TouchGroup::getWidgetByName(const char* name)
{
    return UIHelper::seekWidgetByName(m_pRootWidget, name);
}

bool TouchGroup::checkTouchEvent(Widget* root, LKTouch* touch, LKEvent* event)
{
    if (!root || !m_pSelectedWidgets)
        return false;
    // Listeners run during the search may change the tree.
    RetainScope keep(root);
    ObjectSnapshot children(root->getChildren() ? root->getChildren()->data : nullptr);
    // Children are walked last to first, so the one added last, drawn on top, is offered the touch
    // first; the root is tried only after all its children refused. Example: for children A then
    // B, B's subtree goes first, then A's, then the root.
    for (unsigned int i = children.count(); i-- > 0;) {
        if (checkTouchEvent(static_cast<Widget*>(children[i]), touch, event))
            return true;
    }
    const bool began = root->onTouchBegan(touch, event);
    // Only a hit puts the widget in the list. A widget that returns true without a hit still ends
    // the search but gets no later phases.
    if (root->isHit()) {
        m_pSelectedWidgets->addObject(root);
        return true;
    }
    return began;
}

bool TouchGroup::lkTouchBegan(LKTouch* touch, LKEvent* event)
{
    RetainScope keep(this);
    checkTouchEvent(m_pRootWidget, touch, event);
    // A touch no widget took is not swallowed: the nodes below the layer are offered it.
    const bool claimed = m_pSelectedWidgets && m_pSelectedWidgets->count() > 0;
    // Recomputed at each begin, so a touch that no widget took is not swallowed.
    setTouchSwallowEnabled(claimed);
    return claimed;
}

void TouchGroup::lkTouchMoved(LKTouch* touch, LKEvent* event)
{
    if (!m_pSelectedWidgets)
        return;
    RetainScope keep(this);
    // A snapshot, so handlers that change the list do not disturb this pass.
    ObjectSnapshot selected(m_pSelectedWidgets->data);
    for (unsigned int i = 0; i < selected.count(); ++i)
        static_cast<Widget*>(selected[i])->onTouchMoved(touch, event);
}

void TouchGroup::lkTouchEnded(LKTouch* touch, LKEvent* event)
{
    finishTouch(&Widget::onTouchEnded, touch, event);
}

void TouchGroup::lkTouchCancelled(LKTouch* touch, LKEvent* event)
{
    finishTouch(&Widget::onTouchCancelled, touch, event);
}

void TouchGroup::finishTouch(void (Widget::*phase)(LKTouch*, LKEvent*), LKTouch* touch, LKEvent* event)
{
    if (!m_pSelectedWidgets)
        return;
    RetainScope keep(this);
    // Handlers may add widgets to the list: only those there now are finished.
    const unsigned int count = m_pSelectedWidgets->count();
    // Each widget is taken off the list before its handler runs, so a handler that starts a new
    // touch sees a clean list. The second condition stops early if a handler emptied the list.
    for (unsigned int i = 0; i < count && m_pSelectedWidgets->count() > 0; ++i) {
        Widget* widget = static_cast<Widget*>(m_pSelectedWidgets->objectAtIndex(0));
        RetainScope keepWidget(widget);
        m_pSelectedWidgets->removeObjectAtIndex(0);
        (widget->*phase)(touch, event);
    }
}

} // namespace lark::ui
