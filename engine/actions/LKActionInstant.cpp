/*
 * Implements the one-moment actions: each subclass's update does its whole work on the target at
 * once, step forwards to update, and the base reports itself done from the start. Copies follow
 * one zone protocol: copyObject takes the object already placed in the zone or makes one with a
 * fresh zone, the base class copies its part into that same object, then the subclass copies its
 * own fields and deletes any zone it made. The call-function actions keep a retained selector
 * target and a script handler id, which the destructor gives back to the script engine.
 */
#include "actions/LKActionInstant.h"
#include "render/LKSprite.h"

#include "scene/LKNode.h"
#include "scene/LKScriptSupport.h"

#include <typeinfo>

namespace lark {

namespace {

// The object a copy is built in: the zone's, or a new one with a zone of its own.
template <class Action> Action* copyObject(LKZone*& zone, LKZone*& newZone)
{
    // A zone that already carries an object means a subclass copy is under way, so that object is
    // filled instead of a new one; every level of the hierarchy then writes into the one copy.
    if (zone && zone->m_pCopyObject)
        return static_cast<Action*>(zone->m_pCopyObject);
    auto* copy = new Action();
    // zone is taken by reference so the caller goes on with the new zone, and newZone remembers it
    // so the caller can delete it once the copy is done.
    zone = newZone = new LKZone(copy);
    return copy;
}

// A subclass's copy: the object comes from the zone (or is made), the instant-action part is copied,
// then fill copies the subclass's own fields.
template <class Action, class Fill> LKObject* copyInstant(LKActionInstant* self, LKZone* zone, Fill fill)
{
    LKZone* newZone = nullptr;
    Action* copy = copyObject<Action>(zone, newZone);
    // Called with the zone that now holds the copy, so the instant-action part is written into
    // that object rather than into one of its own.
    self->LKActionInstant::copyWithZone(zone);
    fill(copy);
    // Deletes only a zone made in copyObject; a zone passed in belongs to the caller, and deleting
    // null does nothing.
    delete newZone;
    return copy;
}

template <class Action> Action* autoreleased(Action* action)
{
    action->autorelease();
    return action;
}

LKScriptEngineProtocol* scriptEngine()
{
    // Every caller here checks the result for null before using it.
    return LKScriptEngineManager::sharedManager()->getScriptEngine();
}

} // namespace

// LKActionInstant

LKObject* LKActionInstant::copyWithZone(LKZone* zone)
{
    LKZone* newZone = nullptr;
    // The result is not needed here: the object is read back from the zone after the finite-time
    // part has been filled in.
    copyObject<LKActionInstant>(zone, newZone);
    LKFiniteTimeAction::copyWithZone(zone);
    // zone is not null here: copyObject either kept a zone that carries an object or made one
    // around the new copy.
    LKObject* copy = zone->m_pCopyObject;
    delete newZone;
    return copy;
}

void LKActionInstant::update(float) { }

bool LKActionInstant::isDone()
{
    return true;
}

void LKActionInstant::step(float)
{
    // Passes the end time, so the whole effect happens in the first step whatever dt is.
    update(1);
}

LKFiniteTimeAction* LKActionInstant::reverse()
{
    // Subclasses whose effect has an opposite (show and hide, the flips) override this; the others
    // reverse to themselves.
    return autoreleased(static_cast<LKFiniteTimeAction*>(copy()));
}

// LKShow

LKShow* LKShow::create()
{
    return autoreleased(new LKShow());
}

LKObject* LKShow::copyWithZone(LKZone* zone)
{
    // No fields of its own, so the fill does nothing.
    return copyInstant<LKShow>(this, zone, [](LKShow*) {});
}

void LKShow::update(float)
{
    // A null target (an action not started) makes the update do nothing.
    if (m_pTarget)
        m_pTarget->setVisible(true);
}

LKFiniteTimeAction* LKShow::reverse()
{
    // Show and hide reverse to each other, each as a fresh autoreleased action.
    return LKHide::create();
}

// LKHide

LKHide* LKHide::create()
{
    return autoreleased(new LKHide());
}

LKObject* LKHide::copyWithZone(LKZone* zone)
{
    return copyInstant<LKHide>(this, zone, [](LKHide*) {});
}

void LKHide::update(float)
{
    if (m_pTarget)
        m_pTarget->setVisible(false);
}

LKFiniteTimeAction* LKHide::reverse()
{
    return LKShow::create();
}

// LKToggleVisibility

LKToggleVisibility* LKToggleVisibility::create()
{
    return autoreleased(new LKToggleVisibility());
}

LKObject* LKToggleVisibility::copyWithZone(LKZone* zone)
{
    return copyInstant<LKToggleVisibility>(this, zone, [](LKToggleVisibility*) {});
}

void LKToggleVisibility::update(float)
{
    // Reads the current visibility each time, so two updates on the same target cancel out.
    if (m_pTarget)
        m_pTarget->setVisible(!m_pTarget->isVisible());
}

// LKRemoveSelf

LKRemoveSelf* LKRemoveSelf::create(bool cleanup)
{
    auto* action = new LKRemoveSelf();
    action->init(cleanup);
    return autoreleased(action);
}

bool LKRemoveSelf::init(bool cleanup)
{
    m_bIsNeedCleanUp = cleanup;
    return true;
}

LKObject* LKRemoveSelf::copyWithZone(LKZone* zone)
{
    // The lambda captures this to carry the cleanup flag into the copy.
    return copyInstant<LKRemoveSelf>(
        this, zone, [this](LKRemoveSelf* copy) { copy->init(m_bIsNeedCleanUp); });
}

void LKRemoveSelf::update(float)
{
    // The cleanup flag goes straight through to the node.
    if (m_pTarget)
        m_pTarget->removeFromParentAndCleanup(m_bIsNeedCleanUp);
}

LKFiniteTimeAction* LKRemoveSelf::reverse()
{
    // The reverse is another removal with the same cleanup flag.
    return create(m_bIsNeedCleanUp);
}

// LKFlipX

LKFlipX* LKFlipX::create(bool x)
{
    auto* action = new LKFlipX();
    action->initWithFlipX(x);
    return autoreleased(action);
}

bool LKFlipX::initWithFlipX(bool x)
{
    m_bFlipX = x;
    return true;
}

LKObject* LKFlipX::copyWithZone(LKZone* zone)
{
    return copyInstant<LKFlipX>(this, zone, [this](LKFlipX* copy) { copy->initWithFlipX(m_bFlipX); });
}

// Only sprites flip; any other target is left alone.
void LKFlipX::update(float)
{
    if (LKSprite* sprite = dynamic_cast<LKSprite*>(m_pTarget))
        sprite->setFlipX(m_bFlipX);
}

LKFiniteTimeAction* LKFlipX::reverse()
{
    // The reverse sets the opposite flag: create(true) reverses to create(false).
    return create(!m_bFlipX);
}

// LKFlipY

LKFlipY* LKFlipY::create(bool y)
{
    auto* action = new LKFlipY();
    action->initWithFlipY(y);
    return autoreleased(action);
}

bool LKFlipY::initWithFlipY(bool y)
{
    m_bFlipY = y;
    return true;
}

LKObject* LKFlipY::copyWithZone(LKZone* zone)
{
    return copyInstant<LKFlipY>(this, zone, [this](LKFlipY* copy) { copy->initWithFlipY(m_bFlipY); });
}

void LKFlipY::update(float)
{
    // Same rule as LKFlipX: only a sprite target is flipped.
    if (LKSprite* sprite = dynamic_cast<LKSprite*>(m_pTarget))
        sprite->setFlipY(m_bFlipY);
}

LKFiniteTimeAction* LKFlipY::reverse()
{
    return create(!m_bFlipY);
}

// LKPlace

LKPlace* LKPlace::create(const LKPoint& position)
{
    auto* action = new LKPlace();
    action->initWithPosition(position);
    return autoreleased(action);
}

bool LKPlace::initWithPosition(const LKPoint& position)
{
    m_tPosition = position;
    return true;
}

LKObject* LKPlace::copyWithZone(LKZone* zone)
{
    return copyInstant<LKPlace>(this, zone, [this](LKPlace* copy) { copy->initWithPosition(m_tPosition); });
}

void LKPlace::update(float)
{
    if (m_pTarget)
        m_pTarget->setPosition(m_tPosition);
}

// LKCallFunc

LKCallFunc::LKCallFunc()
    : m_pSelectorTarget(nullptr)
    , m_nScriptHandler(0)
    , m_pCallFunc(nullptr)
    , m_pCallFuncN(nullptr)
{
}

// An id of 0 means no script function, so nothing is given back to the engine for it.
LKCallFunc::~LKCallFunc()
{
    if (m_nScriptHandler) {
        if (LKScriptEngineProtocol* engine = scriptEngine())
            engine->removeScriptHandler(m_nScriptHandler);
    }
    if (m_pSelectorTarget)
        m_pSelectorTarget->release();
}

LKCallFunc* LKCallFunc::create(LKObject* selectorTarget, SEL_CallFunc selector)
{
    auto* action = new LKCallFunc();
    action->initWithTarget(selectorTarget);
    // The selector is kept even with a null target; execute then skips the member function.
    action->m_pCallFunc = selector;
    return autoreleased(action);
}

LKCallFunc* LKCallFunc::create(int scriptHandler)
{
    auto* action = new LKCallFunc();
    // The script form has no selector target; the id given here is owned and handed back in the
    // destructor.
    action->m_nScriptHandler = scriptHandler;
    return autoreleased(action);
}

bool LKCallFunc::initWithTarget(LKObject* selectorTarget)
{
    // Retaining before releasing means passing the current target again does not drop it to zero.
    if (selectorTarget)
        selectorTarget->retain();
    if (m_pSelectorTarget)
        m_pSelectorTarget->release();
    m_pSelectorTarget = selectorTarget;
    return true;
}

void LKCallFunc::execute()
{
    // Both callbacks may fire: the member function first, then the script handler with a null
    // node.
    if (m_pCallFunc && m_pSelectorTarget)
        (m_pSelectorTarget->*m_pCallFunc)();
    if (m_nScriptHandler) {
        if (LKScriptEngineProtocol* engine = scriptEngine())
            engine->executeCallFuncActionEvent(this, nullptr);
    }
}

void LKCallFunc::update(float)
{
    execute();
}

LKObject* LKCallFunc::copyWithZone(LKZone* zone)
{
    return copyInstant<LKCallFunc>(this, zone, [this](LKCallFunc* copy) {
        // The copy retains the same selector target; the target is shared, not copied.
        copy->initWithTarget(m_pSelectorTarget);
        copy->m_pCallFunc = m_pCallFunc;
        copy->m_pCallFuncN = m_pCallFuncN;
        // Each action owns its own id, so destroying one never releases the other's function.
        if (m_nScriptHandler > 0) {
            // With no engine or an id that is not positive, the copy keeps the id it was
            // constructed with.
            if (LKScriptEngineProtocol* engine = scriptEngine())
                copy->m_nScriptHandler = engine->reallocateScriptHandler(m_nScriptHandler);
        }
    });
}

// LKCallFuncN

LKCallFuncN* LKCallFuncN::create(LKObject* selectorTarget, SEL_CallFuncN selector)
{
    auto* action = new LKCallFuncN();
    action->initWithTarget(selectorTarget, selector);
    return autoreleased(action);
}

LKCallFuncN* LKCallFuncN::create(int scriptHandler)
{
    auto* action = new LKCallFuncN();
    action->m_nScriptHandler = scriptHandler;
    return autoreleased(action);
}

unsigned int LKCallFuncN::getClassTypeInfo()
{
    // Hashes the plain form's type name once, on the first call, and caches it in a function-local
    // static.
    static const unsigned int id = getHashCodeByString(typeid(LKCallFunc).name());
    return id;
}

bool LKCallFuncN::initWithTarget(LKObject* selectorTarget, SEL_CallFuncN selector)
{
    // The plain form retains the target; the node-form selector is then stored in its own field.
    LKCallFunc::initWithTarget(selectorTarget);
    m_pCallFuncN = selector;
    return true;
}

void LKCallFuncN::execute()
{
    // Both callbacks receive the action's current target, which is null before a start.
    LKNode* node = m_pTarget;
    // Called through locals: g++ 12 with the undefined-behaviour sanitizer miscompiles a call through
    // a member-function pointer that is itself a member of a class with two bases.
    LKObject* selectorTarget = m_pSelectorTarget;
    SEL_CallFuncN callFuncN = m_pCallFuncN;
    if (callFuncN && selectorTarget)
        (selectorTarget->*callFuncN)(node);
    if (m_nScriptHandler) {
        if (LKScriptEngineProtocol* engine = scriptEngine())
            engine->executeCallFuncActionEvent(this, node);
    }
}

LKObject* LKCallFuncN::copyWithZone(LKZone* zone)
{
    LKZone* newZone = nullptr;
    LKCallFuncN* copy = copyObject<LKCallFuncN>(zone, newZone);
    // The plain form's copy fills the zone's object, including the node selector and a reallocated
    // script handler; the node form then sets target and selector again.
    LKCallFunc::copyWithZone(zone);
    copy->initWithTarget(m_pSelectorTarget, m_pCallFuncN);
    delete newZone;
    return copy;
}

} // namespace lark
