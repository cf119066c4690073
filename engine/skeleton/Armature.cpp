/*
 * Implements the object tree and frame loop of an armature. Bones and slots share DBObject's
 * transform composition: origin, offset and tween are combined, then mapped through the parent's
 * matrix. Slots show their current display-list entry through an IDisplayBridge, and nested
 * armatures in that list follow the parent's animation. Armature owns its bones, slots, display
 * and animation. Each advanceTime call advances the animation, updates bones and then slots,
 * drives nested armatures, re-sorts slot z order when flagged, and dispatches the events queued
 * during the frame. Events are reference-counted, and dispatchEvent releases each event it is
 * given.
 */
#include "skeleton/Armature.h"

#include "skeleton/Animation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace boneKit {

namespace {

// The hook is called with every Object's address as that object is destroyed; while no hook is
// set, nothing is called.
ForgetHook s_forgetHook = nullptr;

// Erases only the first match and reports whether anything was removed. The void pointer lets
// callers pass any DBObject without casting it.
template <class T> bool eraseFrom(std::vector<T*>& list, const void* item)
{
    auto found = std::find(list.begin(), list.end(), item);
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}

} // namespace

void setForgetHook(ForgetHook hook)
{
    s_forgetHook = hook;
}

void forgetAddress(void* address)
{
    if (s_forgetHook && address)
        s_forgetHook(address);
}

Object::~Object()
{
    forgetAddress(this);
}

const char* const AnimationEvent::FADE_IN = "fadeIn";
const char* const AnimationEvent::FADE_OUT = "fadeOut";
const char* const AnimationEvent::START = "start";
const char* const AnimationEvent::COMPLETE = "complete";
const char* const AnimationEvent::LOOP_COMPLETE = "loopComplete";
const char* const AnimationEvent::FADE_IN_COMPLETE = "fadeInComplete";
const char* const AnimationEvent::FADE_OUT_COMPLETE = "fadeOutComplete";
// This constant shares its string with FADE_IN, so a listener registered under either name
// receives the same events; the same holds for MOVEMENT_FRAME_EVENT and ANIMATION_FRAME_EVENT.
const char* const AnimationEvent::MOVEMENT_CHANGE = "fadeIn";
const char* const FrameEvent::ANIMATION_FRAME_EVENT = "animationFrameEvent";
const char* const FrameEvent::BONE_FRAME_EVENT = "boneFrameEvent";
const char* const FrameEvent::MOVEMENT_FRAME_EVENT = "animationFrameEvent";
const char* const SoundEvent::SOUND = "sound";
const char* const ArmatureEvent::Z_ORDER_UPDATED = "zOrderUpdated";

std::string AnimationEvent::getMovementID() const
{
    return animationState ? animationState->getName() : std::string();
}

void EventDispatcher::addEventListener(const std::string& type, Listener listener, const std::string& key)
{
    // Listeners are kept in the order they were added, and the key is stored with each one.
    m_listeners[type].emplace_back(std::move(listener), key);
}

bool EventDispatcher::hasEventListener(const std::string& type) const
{
    // This stays true until removeEventListener drops every listener of the type, whatever key
    // they were added with.
    return m_listeners.count(type) != 0;
}

void EventDispatcher::removeEventListener(const std::string& type)
{
    m_listeners.erase(type);
}

void EventDispatcher::removeAllEventListener()
{
    m_listeners.clear();
}

// The dispatcher takes over the caller's reference: the event is released even when no listener is
// registered. A null event is ignored.
void EventDispatcher::dispatchEvent(Event* event)
{
    if (!event)
        return;
    auto found = m_listeners.find(event->getType());
    if (found != m_listeners.end()) {
        // A listener may register or remove listeners while it runs.
        auto listeners = found->second;
        for (auto& entry : listeners)
            entry.first(event);
    }
    event->release();
}

static SoundEventManager* s_soundManager = nullptr;

// A second construction throws, so only the instance created lazily by getInstance can exist.
SoundEventManager::SoundEventManager()
{
    if (s_soundManager)
        throw std::invalid_argument("Singleton already constructed!");
}

SoundEventManager* SoundEventManager::getInstance()
{
    if (!s_soundManager)
        s_soundManager = new SoundEventManager();
    return s_soundManager;
}

// --- DBObject

DBObject::DBObject()
{
    // Tween scale is a delta that update adds to origin scale, so it starts at 0 rather than 1.
    tween.scaleX = tween.scaleY = 0.f;
}

void DBObject::setVisible(bool value)
{
    visible = value;
}

bool DBObject::getVisible()
{
    return visible;
}

Armature* DBObject::getArmature()
{
    return m_armature;
}

void DBObject::setArmature(Armature* value)
{
    // The object must leave the old armature's bone or slot list before it joins the new one, or
    // it would remain listed in both.
    if (m_armature)
        m_armature->removeDBObject(this);
    m_armature = value;
    if (m_armature)
        m_armature->addDBObject(this);
}

// m_armature is cleared directly instead of through setArmature, so the armature's lists are not
// edited while Armature::dispose iterates over them.
void DBObject::dispose()
{
    parent = nullptr;
    m_armature = nullptr;
    fixedRotation = false;
    global = DBTransform();
    origin = DBTransform();
    offset = DBTransform();
    tween = DBTransform();
    tween.scaleX = tween.scaleY = 0.f;
}

// The parent's globalTransformMatrix must already be updated this frame, or the child is placed
// from the parent's previous pose. For example, with origin scale 1, tween scale 0 and offset
// scale 1, the global scale is 1 before any parent scaling.
void DBObject::update()
{
    global.scaleX = offset.scaleX * (origin.scaleX + tween.scaleX);
    global.scaleY = offset.scaleY * (origin.scaleY + tween.scaleY);
    const float lx = tween.x + (origin.x + offset.x);
    const float ly = tween.y + (origin.y + offset.y);
    const float sx = tween.skewX + (origin.skewX + offset.skewX);
    const float sy = tween.skewY + (origin.skewY + offset.skewY);
    Matrix& m = globalTransformMatrix;
    if (parent) {
        const Matrix& p = parent->globalTransformMatrix;
        // The local point is mapped by the parent's matrix; with p.a=2, p.c=0 and p.tx=5, a local
        // x of 3 gives a global x of 11.
        global.x = m.tx = p.tx + p.a * lx + p.c * ly;
        global.y = m.ty = p.ty + p.b * lx + p.d * ly;
        if (fixedRotation) {
            global.skewX = sx;
            global.skewY = sy;
        } else {
            global.skewX = sx + parent->global.skewX;
            global.skewY = sy + parent->global.skewY;
        }
        // Bones use scaleType 2 and slots use 1, so a parent whose scaleMode is 1 scales its slots
        // but not its child bones.
        if (parent->scaleMode >= scaleType) {
            global.scaleX *= parent->global.scaleX;
            global.scaleY *= parent->global.scaleY;
        }
    } else {
        global.x = m.tx = lx;
        global.y = m.ty = ly;
        global.skewX = sx;
        global.skewY = sy;
    }
    // With both skews at 0, this gives a=scaleX, d=scaleY and b=c=0.
    m.a = global.scaleX * std::cos(global.skewY);
    m.b = global.scaleX * std::sin(global.skewY);
    m.c = -global.scaleY * std::sin(global.skewX);
    m.d = global.scaleY * std::cos(global.skewX);
}

// --- Bone

Bone::Bone()
{
    scaleType = 2;
}

Bone::~Bone()
{
    Bone::dispose();
}

void Bone::setVisible(bool value)
{
    if (visible == value)
        return;
    visible = value;
    // Each slot child re-applies its own flag, so updateVisible can combine it with this bone's
    // new visibility. Child bones are not visited.
    for (size_t i = children.size(); i-- > 0;)
        if (auto* child = dynamic_cast<Slot*>(children[i]))
            child->updateVisible(child->visible);
}

void Bone::setArmature(Armature* value)
{
    DBObject::setArmature(value);
    for (size_t i = children.size(); i-- > 0;)
        children[i]->setArmature(value);
}

// Children are disposed but not deleted here. A second call is harmless because the child list is
// already empty.
void Bone::dispose()
{
    DBObject::dispose();
    for (size_t i = children.size(); i-- > 0;)
        children[i]->dispose();
    children.clear();
    slot = nullptr;
    tweenPivot = Point();
}

void Bone::addChild(DBObject* child)
{
    if (!child)
        throw std::invalid_argument("child is null");
    auto* bone = dynamic_cast<Bone*>(child);
    // bone->contains(this) holds when the new child is an ancestor of this bone; adding it would
    // create a loop in the parent chain.
    if (child == this || (bone && bone->contains(this)))
        throw std::invalid_argument("An Bone cannot be added as a child to itself or one of its children (or "
                                    "children's children, etc.)");
    if (child->parent)
        child->parent->removeChild(child);
    children.push_back(child);
    child->parent = this;
    child->setArmature(m_armature);
    // Only the first slot added becomes the bone's slot; later slots do not replace it.
    if (!slot)
        if (auto* asSlot = dynamic_cast<Slot*>(child))
            slot = asSlot;
}

void Bone::removeChild(DBObject* child)
{
    if (!child)
        throw std::invalid_argument("child is null");
    if (!eraseFrom(children, child))
        throw std::invalid_argument("child not found");
    child->parent = nullptr;
    child->setArmature(nullptr);
    // No other slot child is promoted, so the bone has no slot until another one is added.
    if (slot == child)
        slot = nullptr;
}

// Returns true only for strict descendants, so a bone does not contain itself.
bool Bone::contains(const DBObject* object) const
{
    if (!object)
        throw std::invalid_argument("child is null");
    if (object == this)
        return false;
    const DBObject* ancestor = object;
    // The walk is bounded by the bones that exist: addChild keeps chains free of loops.
    while (ancestor && ancestor != this)
        ancestor = ancestor->parent;
    return ancestor == this;
}

Object* Bone::getDisplay()
{
    return slot ? slot->getDisplay() : nullptr;
}

void Bone::setDisplay(Object* display)
{
    if (slot)
        slot->setDisplayValue(display);
}

Armature* Bone::getChildArmature()
{
    return slot ? slot->getChildArmature() : nullptr;
}

void Bone::updateColor(float aOffset, float rOffset, float gOffset, float bOffset, float aMultiplier, float rMultiplier,
    float gMultiplier, float bMultiplier, bool changed)
{
    // When changes stop, one more call still goes through and sends these values before the flag
    // clears; calls after that are skipped.
    if (!changed && !isColorChanged)
        return;
    if (slot && slot->displayBridge)
        slot->displayBridge->updateColor(
            aOffset, rOffset, gOffset, bOffset, aMultiplier, rMultiplier, gMultiplier, bMultiplier);
    isColorChanged = changed;
}

void Bone::arriveAtFrame(TransformFrame* frame, TimelineState*, AnimationState* state, bool)
{
    // A missing frame hides the slot's display.
    if (!frame) {
        if (slot)
            slot->changeDisplay(-1);
        return;
    }
    if (state->getDisplayControl()) {
        const int mixing = state->getMixingTransform(name);
        if ((mixing == -1 || mixing == 2) && (displayController.empty() || displayController == state->getName())
            && slot) {
            // Z order is taken only from frames that show a display and carry a real number. A
            // change raises the armature's flag so that the slots are re-sorted at the end of
            // advanceTime.
            if (frame->displayIndex >= 0 && !isNaN(frame->zOrder) && frame->zOrder != slot->tweenZOrder) {
                slot->tweenZOrder = frame->zOrder;
                if (m_armature)
                    m_armature->slotsZOrderChanged = true;
            }
            slot->changeDisplay(frame->displayIndex);
            slot->updateVisible(frame->visible);
        }
    }
    // Bone frame events are queued and dispatched after the frame's updates, whereas sound events
    // below are dispatched at once.
    if (!frame->event.empty() && m_armature && m_armature->hasEventListener(FrameEvent::BONE_FRAME_EVENT)) {
        auto* event = new FrameEvent(FrameEvent::BONE_FRAME_EVENT);
        event->frameLabel = frame->event;
        event->bone = this;
        event->animationState = state;
        m_armature->queueEvent(event);
    }
    if (!frame->sound.empty() && SoundEventManager::getInstance()->hasEventListener(SoundEvent::SOUND)) {
        auto* event = new SoundEvent();
        event->armature = m_armature;
        event->animationState = state;
        event->sound = frame->sound;
        SoundEventManager::getInstance()->dispatchEvent(event);
    }
    // Each slot child whose current display is an armature starts the animation named by the
    // action.
    if (!frame->action.empty()) {
        for (size_t i = children.size(); i-- > 0;) {
            auto* child = dynamic_cast<Slot*>(children[i]);
            Armature* nested = child ? child->getChildArmature() : nullptr;
            if (nested)
                nested->getAnimation()->gotoAndPlay(frame->action);
        }
    }
}

// --- Slot

Slot::Slot(IDisplayBridge* bridge)
    : displayBridge(bridge)
{
    // A null bridge is rejected at construction, so until dispose runs, methods can call the
    // bridge without checking for null.
    if (!bridge)
        throw std::invalid_argument("display bridge is null");
    scaleType = 1;
    if (displayBridge->getDisplay())
        displayBridge->updateBlendMode(blendMode);
}

Slot::~Slot()
{
    Slot::dispose();
}

float Slot::getZOrder() const
{
    return originZOrder + tweenZOrder + offsetZOrder;
}

void Slot::setZOrder(float value)
{
    if (value == getZOrder())
        return;
    // The offset absorbs the difference: with origin 2, tween 1 and a requested value of 5, the
    // offset becomes 2.
    offsetZOrder = value - originZOrder - tweenZOrder;
    if (m_armature)
        m_armature->slotsZOrderChanged = true;
}

void Slot::setBlendMode(const std::string& value)
{
    if (value == blendMode)
        return;
    blendMode = value;
    if (displayBridge && displayBridge->getDisplay())
        displayBridge->updateBlendMode(blendMode);
}

Object* Slot::getDisplay()
{
    if (displayIndex < 0 || displayIndex >= static_cast<int>(displayList.size()))
        return nullptr;
    Object* entry = displayList[displayIndex];
    // A nested armature is shown through its own display object.
    if (auto* nested = dynamic_cast<Armature*>(entry))
        return nested->getDisplay();
    return entry;
}

// When the current index is out of range, the display is shown but not stored in the list.
void Slot::setDisplayValue(Object* display)
{
    if (displayIndex >= 0 && displayIndex < static_cast<int>(displayList.size())) {
        Object* old = displayList[displayIndex];
        displayList[displayIndex] = display;
        setDisplay(display);
        // The list owns its entries: the one replaced goes now that the bridge no longer shows it.
        if (old && old != display && std::find(displayList.begin(), displayList.end(), old) == displayList.end())
            delete old;
        return;
    }
    setDisplay(display);
}

void Slot::setDisplay(Object* display)
{
    if (!displayBridge)
        return;
    // A slot that showed nothing before is attached to the armature's display, and slot order is
    // flagged for re-sorting.
    const bool showedBefore = displayBridge->getDisplay() != nullptr;
    displayBridge->setDisplay(display);
    if (!showedBefore && m_armature) {
        displayBridge->addDisplay(m_armature->getDisplay(), -1);
        m_armature->slotsZOrderChanged = true;
    }
    updateChildArmatureAnimation();
    isDisplayOnStage = !isHideDisplay && displayBridge->getDisplay() != nullptr;
    if (isDisplayOnStage)
        displayBridge->updateBlendMode(blendMode);
}

Armature* Slot::getChildArmature()
{
    if (displayIndex < 0 || displayIndex >= static_cast<int>(displayList.size()))
        return nullptr;
    return dynamic_cast<Armature*>(displayList[displayIndex]);
}

// The previous entry at this index is overwritten without being deleted.
void Slot::setChildArmature(Armature* value)
{
    if (displayIndex >= 0 && displayIndex < static_cast<int>(displayList.size()))
        displayList[displayIndex] = value;
    if (value)
        setDisplay(value->getDisplay());
}

void Slot::setDisplayList(const std::vector<Object*>& list)
{
    displayList = list;
    if (displayIndex >= 0) {
        const int old = displayIndex;
        // Resetting the index forces changeDisplay to re-apply the old index, because it skips an
        // index equal to the current one.
        displayIndex = -1;
        changeDisplay(old);
    }
}

void Slot::changeDisplay(int index)
{
    if (!displayBridge)
        return;
    if (index >= 0) {
        bool unhidden = false;
        if (isHideDisplay) {
            isHideDisplay = false;
            if (m_armature) {
                displayBridge->addDisplay(m_armature->getDisplay(), -1);
                m_armature->slotsZOrderChanged = true;
            }
            unhidden = true;
        }
        // Too large an index is clamped to the last entry: with 3 entries, index 7 becomes 2. With
        // an empty list the index is kept and nothing is shown.
        if (!displayList.empty() && index >= static_cast<int>(displayList.size()))
            index = static_cast<int>(displayList.size()) - 1;
        if (index != displayIndex) {
            displayIndex = index;
            Object* entry = index < static_cast<int>(displayList.size()) ? displayList[index] : nullptr;
            if (auto* nested = dynamic_cast<Armature*>(entry))
                entry = nested->getDisplay();
            setDisplay(entry);
            // The slot's origin transform comes from the display data at the new index, when that
            // data exists.
            if (displayIndex < static_cast<int>(displayDataList.size()) && displayDataList[displayIndex])
                origin = displayDataList[displayIndex]->transform;
        } else if (unhidden) {
            updateChildArmatureAnimation();
        }
    } else if (!isHideDisplay) {
        isHideDisplay = true;
        displayBridge->removeDisplay();
        updateChildArmatureAnimation();
    }
    isDisplayOnStage = !isHideDisplay && displayBridge->getDisplay() != nullptr;
}

void Slot::updateChildArmatureAnimation()
{
    Armature* nested = getChildArmature();
    if (!nested)
        return;
    Animation* animation = nested->getAnimation();
    // A hidden slot stops its nested armature. A shown slot plays the parent's last animation if
    // the nested armature has one with that name, and otherwise resumes playback.
    if (isHideDisplay) {
        animation->stop();
        return;
    }
    AnimationState* last = m_armature ? m_armature->getAnimation()->getLastAnimationState() : nullptr;
    if (last && animation->hasAnimation(last->getName()))
        animation->gotoAndPlay(last->getName());
    else
        animation->play();
}

void Slot::setVisible(bool value)
{
    if (value == visible)
        return;
    visible = value;
    updateVisible(visible);
}

void Slot::updateVisible(bool value)
{
    if (!displayBridge)
        return;
    // Without a parent bone there is no bone visibility to combine with.
    if (!parent || parent->visible)
        displayBridge->setVisible(value && visible);
    else
        displayBridge->setVisible(false);
}

void Slot::setArmature(Armature* value)
{
    DBObject::setArmature(value);
    if (!displayBridge)
        return;
    // Joining an armature attaches the bridge to the armature's display; leaving one removes the
    // display.
    if (m_armature) {
        m_armature->slotsZOrderChanged = true;
        displayBridge->addDisplay(m_armature->getDisplay(), -1);
    } else {
        displayBridge->removeDisplay();
    }
}

void Slot::update()
{
    DBObject::update();
    // Off-stage slots still compute their matrices but send nothing to the bridge.
    if (!isDisplayOnStage || !displayBridge)
        return;
    if (parent) {
        const float px = parent->tweenPivot.x;
        const float py = parent->tweenPivot.y;
        // The parent's pivot is mapped only by the linear part of the parent's matrix: a pivot of
        // (10, 0) with p.a=2 and p.b=0 moves tx by 20 and ty by 0.
        if (px != 0.f || py != 0.f) {
            const Matrix& p = parent->globalTransformMatrix;
            globalTransformMatrix.tx += px * p.a + py * p.c;
            globalTransformMatrix.ty += px * p.b + py * p.d;
        }
    }
    displayBridge->updateTransform(globalTransformMatrix, global);
}

void Slot::dispose()
{
    // A cleared bridge marks the slot as disposed, so the call from the destructor after
    // Armature::dispose does nothing.
    if (!displayBridge)
        return;
    DBObject::dispose();
    // The bridge lets go of the display before the list entries are deleted.
    displayBridge->setDisplay(nullptr);
    for (Object* display : displayList)
        delete display;
    displayList.clear();
    delete displayBridge;
    displayBridge = nullptr;
    displayDataList.clear();
}

// --- Armature

Armature::Armature(Object* display)
    : m_display(display)
    , m_animation(new Animation(this))
{
}

Armature::~Armature()
{
    // Held skeleton data is released only after the bones and slots that used it have been
    // destroyed.
    dispose();
    for (SkeletonData* data : m_heldData)
        data->release();
}

void Armature::holdData(SkeletonData* data)
{
    // Null data and data that is already held are ignored, so each item is retained once.
    if (!data || std::find(m_heldData.begin(), m_heldData.end(), data) != m_heldData.end())
        return;
    data->retain();
    m_heldData.push_back(data);
}

void Armature::dispose()
{
    // The flag makes dispose idempotent, and it also makes advanceTime return early afterwards.
    if (m_disposed)
        return;
    m_disposed = true;
    m_animation->dispose();
    // Every object is disposed before any is deleted; disposal clears pointers directly, so these
    // loops never change the lists they walk.
    for (Slot* slot : m_slots)
        slot->dispose();
    for (Bone* bone : m_bones)
        bone->dispose();
    for (Slot* slot : m_slots)
        delete slot;
    for (Bone* bone : m_bones)
        delete bone;
    m_slots.clear();
    m_bones.clear();
    // Events still queued are released without being dispatched.
    for (Event* event : m_eventList)
        event->release();
    m_eventList.clear();
    delete m_animation;
    m_animation = nullptr;
    delete m_display;
    m_display = nullptr;
    removeAllEventListener();
}

void Armature::advanceTime(float passedTime)
{
    if (m_disposed)
        return;
    // Nested armatures advance by time already scaled by this animation, so they follow its speed.
    const float nestedTime = passedTime * m_animation->getTimeScale();
    // While idle and not flagged for an update, the armature skips its own pose but still advances
    // nested armatures that are on stage.
    if (!m_animation->getIsPlaying() && !m_needUpdate) {
        for (size_t i = m_slots.size(); i-- > 0;) {
            Slot* slot = m_slots[i];
            Armature* nested = slot->isDisplayOnStage ? slot->getChildArmature() : nullptr;
            if (nested)
                nested->advanceTime(nestedTime);
        }
        return;
    }
    m_needUpdate = false;
    // The order matters: the animation runs first, then bones, then slots, because each slot
    // update reads its parent bone's matrix.
    m_animation->advanceTime(passedTime);
    for (size_t i = m_bones.size(); i-- > 0;)
        m_bones[i]->update();
    for (size_t i = m_slots.size(); i-- > 0;) {
        Slot* slot = m_slots[i];
        slot->update();
        Armature* nested = slot->isDisplayOnStage ? slot->getChildArmature() : nullptr;
        if (nested)
            nested->advanceTime(nestedTime);
    }
    if (slotsZOrderChanged) {
        updateSlotsZOrder();
        if (hasEventListener(ArmatureEvent::Z_ORDER_UPDATED))
            dispatchEvent(new ArmatureEvent());
    }
    // A listener may queue more events or free nothing of ours: take the queue before dispatching.
    if (m_eventList.empty())
        return;
    std::vector<Event*> events;
    events.swap(m_eventList);
    for (size_t i = 0; i < events.size(); ++i) {
        // A listener may dispose the armature; the remaining events are then released instead of
        // dispatched.
        if (m_disposed) {
            events[i]->release();
            continue;
        }
        dispatchEvent(events[i]);
    }
    // The queue keeps its room for the next frames' events.
    events.clear();
    // Events queued by listeners during dispatch stay in m_eventList for the next call, so the
    // buffer is swapped back only when nothing new was queued.
    if (m_eventList.empty())
        m_eventList.swap(events);
}

Slot* Armature::getSlot(const std::string& slotName) const
{
    // The search runs from the back, so if names repeat, the slot added last is found. getBone
    // searches the same way.
    for (size_t i = m_slots.size(); i-- > 0;)
        if (m_slots[i]->name == slotName)
            return m_slots[i];
    return nullptr;
}

Slot* Armature::getSlotByDisplay(Object* display) const
{
    // Matches the slot's current display, which for a nested armature is that armature's display.
    if (!display)
        return nullptr;
    for (size_t i = m_slots.size(); i-- > 0;)
        if (m_slots[i]->getDisplay() == display)
            return m_slots[i];
    return nullptr;
}

Bone* Armature::getBone(const std::string& boneName) const
{
    for (size_t i = m_bones.size(); i-- > 0;)
        if (m_bones[i]->name == boneName)
            return m_bones[i];
    return nullptr;
}

Bone* Armature::getBoneByDisplay(Object* display) const
{
    Slot* slot = getSlotByDisplay(display);
    return slot ? slot->parent : nullptr;
}

void Armature::addChild(DBObject* object, const std::string& parentName)
{
    if (!object)
        throw std::invalid_argument("object is null");
    // An empty parent name attaches the object to the armature as a root object, detaching it from
    // any parent bone first.
    if (parentName.empty()) {
        if (object->parent)
            object->parent->removeChild(object);
        object->setArmature(this);
        return;
    }
    Bone* bone = getBone(parentName);
    if (!bone)
        throw std::invalid_argument("parentName bone not found");
    bone->addChild(object);
}

void Armature::removeSlot(Slot* slot)
{
    if (!slot)
        throw std::invalid_argument("slot is null");
    if (std::find(m_slots.begin(), m_slots.end(), slot) == m_slots.end())
        throw std::invalid_argument("slot not found");
    // Removal goes through the parent bone when there is one, which also clears the armature. The
    // slot is not deleted here.
    if (slot->parent)
        slot->parent->removeChild(slot);
    else
        slot->setArmature(nullptr);
}

void Armature::removeSlotByName(const std::string& slotName)
{
    // Unlike removeSlot, an empty or unknown name is silently ignored.
    if (slotName.empty())
        return;
    if (Slot* slot = getSlot(slotName))
        removeSlot(slot);
}

void Armature::removeBone(Bone* bone)
{
    if (!bone)
        throw std::invalid_argument("bone is null");
    if (std::find(m_bones.begin(), m_bones.end(), bone) == m_bones.end())
        throw std::invalid_argument("bone not found");
    if (bone->parent)
        bone->parent->removeChild(bone);
    else
        bone->setArmature(nullptr);
}

void Armature::removeBoneByName(const std::string& boneName)
{
    if (boneName.empty())
        return;
    if (Bone* bone = getBone(boneName))
        removeBone(bone);
}

void Armature::addDBObject(DBObject* object)
{
    if (auto* slot = dynamic_cast<Slot*>(object)) {
        if (std::find(m_slots.begin(), m_slots.end(), slot) == m_slots.end())
            m_slots.push_back(slot);
    } else if (auto* bone = dynamic_cast<Bone*>(object)) {
        if (std::find(m_bones.begin(), m_bones.end(), bone) == m_bones.end()) {
            // Each new bone triggers a re-sort by depth; slots are ordered separately in
            // updateSlotsZOrder.
            m_bones.push_back(bone);
            sortBoneList();
        }
    }
}

void Armature::removeDBObject(DBObject* object)
{
    // An object sits in at most one of the two lists, so bones are searched only when no slot
    // matched.
    if (!eraseFrom(m_slots, object))
        eraseFrom(m_bones, object);
}

void Armature::sortBoneList()
{
    std::vector<std::pair<int, Bone*>> depths;
    depths.reserve(m_bones.size());
    for (Bone* bone : m_bones) {
        // The count includes the bone itself, so a root bone has depth 1 and its child has depth
        // 2.
        int depth = 0;
        for (const DBObject* walk = bone; walk; walk = walk->parent)
            ++depth;
        depths.emplace_back(depth, bone);
    }
    // The stable sort keeps the previous relative order of bones that sortBone ranks as equal.
    std::stable_sort(depths.begin(), depths.end(), sortBone);
    for (size_t i = 0; i < depths.size(); ++i)
        m_bones[i] = depths[i].second;
}

void Armature::updateSlotsZOrder()
{
    // A stable insertion sort: it needs no buffer (this runs during frames), and a z order change
    // mostly moves a few slots, where it is close to one pass.
    for (size_t i = 1; i < m_slots.size(); ++i) {
        Slot* slot = m_slots[i];
        size_t j = i;
        for (; j > 0 && sortSlot(slot, m_slots[j - 1]); --j)
            m_slots[j] = m_slots[j - 1];
        m_slots[j] = slot;
    }
    // After sorting, each on-stage display is re-added from the back of the list to the front, so
    // their stacking follows the sorted order.
    for (size_t i = m_slots.size(); i-- > 0;) {
        Slot* slot = m_slots[i];
        if (slot->isDisplayOnStage && slot->displayBridge)
            slot->displayBridge->addDisplay(m_display, -1);
    }
    slotsZOrderChanged = false;
}

void Armature::arriveAtFrame(Frame* frame, TimelineState*, AnimationState* state, bool)
{
    if (!frame)
        return;
    // Animation frame events are queued until the end of advanceTime; sound events are dispatched
    // at once.
    if (!frame->event.empty() && hasEventListener(FrameEvent::ANIMATION_FRAME_EVENT)) {
        auto* event = new FrameEvent(FrameEvent::ANIMATION_FRAME_EVENT);
        event->frameLabel = frame->event;
        event->animationState = state;
        queueEvent(event);
    }
    if (!frame->sound.empty() && SoundEventManager::getInstance()->hasEventListener(SoundEvent::SOUND)) {
        auto* event = new SoundEvent();
        event->armature = this;
        event->animationState = state;
        event->sound = frame->sound;
        SoundEventManager::getInstance()->dispatchEvent(event);
    }
    // An action switches this armature's own animation, but only while the state that reached the
    // frame is still playing and not complete.
    if (!frame->action.empty() && state && state->getIsPlaying())
        m_animation->gotoAndPlay(frame->action);
}

} // namespace boneKit
