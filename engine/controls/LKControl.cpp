/*
 * Native target-action pairs live in a dictionary keyed by single event bit, each value an array
 * of LKInvocation, while script handlers sit in a map keyed by the whole event mask. init must run
 * before any event is added, removed or sent, since it creates the dictionary those methods
 * dereference. Touches pass through the relay, which calls the control's overridable controlTouch
 * methods; subclasses turn those into events and send them with sendActionsForControlEvents.
 */
#include "controls/LKControl.h"

#include "base/LKArray.h"
#include "base/LKDictionary.h"
#include "scene/LKScriptSupport.h"
#include "scene/LKTouch.h"

namespace lark {
namespace extension {

LKInvocation::LKInvocation(LKObject* target, SEL_LKControlHandler action, LKControlEvent event)
    : m_target(target)
    , m_action(action)
    , m_event(event)
{
}

LKInvocation* LKInvocation::create(LKObject* target, SEL_LKControlHandler action, LKControlEvent event)
{
    LKInvocation* invocation = new LKInvocation(target, action, event);
    invocation->autorelease();
    return invocation;
}

void LKInvocation::invoke(LKObject* sender)
{
    // A null target or a null action makes the call do nothing.
    if (m_target && m_action)
        (m_target->*m_action)(sender, m_event);
}

// Starts disabled and without a dispatch table; init enables the control and creates the table.
LKControl::LKControl()
    : m_eState(LKControlStateNormal)
    , m_bEnabled(false)
    , m_bSelected(false)
    , m_bHighlighted(false)
    , m_pDispatchTable(nullptr)
{
}

LKControl::~LKControl()
{
    if (m_pDispatchTable)
        m_pDispatchTable->release();
}

LKControl* LKControl::create()
{
    LKControl* control = new LKControl();
    if (control->init()) {
        control->autorelease();
        return control;
    }
    delete control;
    return nullptr;
}

bool LKControl::init()
{
    if (!LKNode::init())
        return false;
    m_eState = LKControlStateNormal;
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    // Each setter calls needsLayout; setEnabled also resets the state to Normal.
    setEnabled(true);
    setSelected(false);
    setHighlighted(false);
    // A repeated init drops the old table and every target-action list with it, and clears the
    // script handlers as well.
    if (m_pDispatchTable)
        m_pDispatchTable->release();
    // Made with new, so the control holds the one reference, which the destructor releases.
    m_pDispatchTable = new LKDictionary();
    m_mapHandleOfControlEvent.clear();
    return true;
}

void LKControl::onEnter()
{
    LKNode::onEnter();
}

void LKControl::onExit()
{
    LKNode::onExit();
}

bool LKControl::lkTouchBegan(LKTouch* touch, LKEvent* event)
{
    return m_touchRelay.began(this, touch, event, [&] { return controlTouchBegan(touch, event); });
}

void LKControl::lkTouchMoved(LKTouch* touch, LKEvent* event)
{
    m_touchRelay.moved(this, touch, event, [&] { controlTouchMoved(touch, event); });
}

void LKControl::lkTouchEnded(LKTouch* touch, LKEvent* event)
{
    m_touchRelay.ended(this, touch, event, [&] { controlTouchEnded(touch, event); });
}

void LKControl::lkTouchCancelled(LKTouch* touch, LKEvent* event)
{
    m_touchRelay.cancelled(this, touch, event, [&] { controlTouchCancelled(touch, event); });
}

bool LKControl::controlTouchBegan(LKTouch* touch, LKEvent* event)
{
    (void)touch;
    (void)event;
    // The base claims no touch through its own handling, so only script listeners can make it take
    // one.
    return false;
}

void LKControl::controlTouchMoved(LKTouch* touch, LKEvent* event)
{
    (void)touch;
    (void)event;
}

void LKControl::controlTouchEnded(LKTouch* touch, LKEvent* event)
{
    (void)touch;
    (void)event;
}

void LKControl::controlTouchCancelled(LKTouch* touch, LKEvent* event)
{
    (void)touch;
    (void)event;
}

void LKControl::setEnabled(bool enabled)
{
    m_bEnabled = enabled;
    // The state only becomes Normal or Disabled here; setSelected and setHighlighted change their
    // flags, not m_eState.
    m_eState = enabled ? LKControlStateNormal : LKControlStateDisabled;
    needsLayout();
}

void LKControl::setSelected(bool selected)
{
    m_bSelected = selected;
    needsLayout();
}

void LKControl::setHighlighted(bool highlighted)
{
    m_bHighlighted = highlighted;
    needsLayout();
}

void LKControl::sendActionsForControlEvents(LKControlEvent controlEvents)
{
    // Keep this control alive while handlers run: a handler may remove it from its parent.
    retain();
    // For example, a mask of TouchDown | TouchUpInside (0x21) visits bit 0 and then bit 5, running
    // each bit's list in the order its pairs were added.
    for (int i = 0; i < kControlEventTotalNumber; ++i) {
        if (!(controlEvents & (1u << i)))
            continue;
        // Asking for a bit with no pairs creates and keeps an empty list for it.
        LKArray* list = dispatchListforControlEvent(1u << i);
        // A copy, so an action that changes the list does not disturb the walk.
        LKArray* snapshot = LKArray::createWithArray(list);
        for (unsigned int k = 0; k < snapshot->count(); ++k)
            static_cast<LKInvocation*>(snapshot->objectAtIndex(k))->invoke(this);
        int handler = getHandleOfControlEvent(controlEvents);
        // Both 0 and -1 mean no handler; a handler receives an empty event name and this control.
        if (handler != 0 && handler != -1) {
            if (LKScriptEngineProtocol* engine = LKScriptEngineManager::sharedManager()->getScriptEngine())
                engine->executeEvent(handler, "", this, nullptr);
        }
    }
    // Balances the retain above; if a handler removed the control, this can free it, so nothing
    // may touch members after this line.
    release();
}

void LKControl::addTargetWithActionForControlEvents(
    LKObject* target, SEL_LKControlHandler action, LKControlEvent controlEvents)
{
    for (int i = 0; i < kControlEventTotalNumber; ++i) {
        if (controlEvents & (1u << i))
            addTargetWithActionForControlEvent(target, action, 1u << i);
    }
}

void LKControl::addTargetWithActionForControlEvent(
    LKObject* target, SEL_LKControlHandler action, LKControlEvent event)
{
    // Duplicates are not checked: adding the same pair twice makes it run twice per send.
    dispatchListforControlEvent(event)->addObject(LKInvocation::create(target, action, event));
}

void LKControl::removeTargetWithActionForControlEvents(
    LKObject* target, SEL_LKControlHandler action, LKControlEvent controlEvents)
{
    for (int i = 0; i < kControlEventTotalNumber; ++i) {
        if (controlEvents & (1u << i))
            removeTargetWithActionForControlEvent(target, action, 1u << i);
    }
}

void LKControl::removeTargetWithActionForControlEvent(
    LKObject* target, SEL_LKControlHandler action, LKControlEvent event)
{
    LKArray* list = dispatchListforControlEvent(event);
    if (!target && !action) {
        list->removeAllObjects();
        return;
    }
    // Walk by index and stay put after a removal, so consecutive matches all go.
    unsigned int i = 0;
    while (i < list->count()) {
        LKInvocation* invocation = static_cast<LKInvocation*>(list->objectAtIndex(i));
        // A null target or a null action matches anything, so a target alone removes all of its
        // actions for this event.
        bool matches = (!target || invocation->getTarget() == target)
            && (!action || invocation->getAction() == action);
        if (matches)
            list->removeObjectAtIndex(i);
        else
            ++i;
    }
}

LKArray* LKControl::dispatchListforControlEvent(LKControlEvent event)
{
    // Keyed by the event's integer value; the callers in this class pass single bits.
    int key = static_cast<int>(event);
    LKArray* list = static_cast<LKArray*>(m_pDispatchTable->objectForKey(key));
    if (!list) {
        list = LKArray::createWithCapacity(1);
        // The dictionary keeps the list, which stays even after removals empty it.
        m_pDispatchTable->setObject(list, key);
    }
    return list;
}

LKPoint LKControl::getTouchLocation(LKTouch* touch)
{
    return convertToNodeSpace(touch->getLocation());
}

bool LKControl::isTouchInside(LKTouch* touch)
{
    // The touch is converted into the parent's space to be compared with boundingBox; with no
    // parent, the world location is used as it stands.
    LKNode* parent = getParent();
    LKPoint location = touch->getLocation();
    if (parent)
        location = parent->convertToNodeSpace(location);
    return boundingBox().containsPoint(location);
}

bool LKControl::hasVisibleParents()
{
    for (LKNode* parent = getParent(); parent; parent = parent->getParent()) {
        if (!parent->isVisible())
            return false;
    }
    return true;
}

void LKControl::addHandleOfControlEvent(int handler, LKControlEvent controlEvents)
{
    // Replaces any handler stored under the same mask; a different mask with overlapping bits is a
    // separate entry.
    m_mapHandleOfControlEvent[static_cast<int>(controlEvents)] = handler;
}

void LKControl::removeHandleOfControlEvent(LKControlEvent controlEvents)
{
    m_mapHandleOfControlEvent.erase(static_cast<int>(controlEvents));
}

int LKControl::getHandleOfControlEvent(LKControlEvent controlEvents) const
{
    auto it = m_mapHandleOfControlEvent.find(static_cast<int>(controlEvents));
    return it == m_mapHandleOfControlEvent.end() ? 0 : it->second;
}

} // namespace extension
} // namespace lark
