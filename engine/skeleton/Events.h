#pragma once
// Events of armatures and the dispatchers that deliver them; and the hook through which scripts
// learn that a runtime object is gone.

#include "base/LKObject.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace boneKit {

class AnimationState;
class Armature;
class Bone;

// Called with the address of every runtime object that is freed or pooled, so that the values
// scripts hold of it stop reaching it. Null (the default) does nothing.
using ForgetHook = void (*)(void* address);
void setForgetHook(ForgetHook hook);
void forgetAddress(void* address);

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();
};

class Event : public lark::LKObject {
public:
    explicit Event(const std::string& type)
        : m_type(type)
    {
    }
    const std::string& getType() const { return m_type; }

private:
    std::string m_type;
};

class AnimationEvent : public Event {
public:
    static const char* const FADE_IN;
    static const char* const FADE_OUT;
    static const char* const START;
    static const char* const COMPLETE;
    static const char* const LOOP_COMPLETE;
    static const char* const FADE_IN_COMPLETE;
    static const char* const FADE_OUT_COMPLETE;
    static const char* const MOVEMENT_CHANGE;

    AnimationState* animationState = nullptr;

    AnimationEvent(const std::string& type, AnimationState* state)
        : Event(type)
        , animationState(state)
    {
    }
    std::string getMovementID() const;
};

class FrameEvent : public Event {
public:
    static const char* const ANIMATION_FRAME_EVENT;
    static const char* const BONE_FRAME_EVENT;
    static const char* const MOVEMENT_FRAME_EVENT;

    std::string frameLabel;
    Bone* bone = nullptr;
    Armature* armature = nullptr;
    AnimationState* animationState = nullptr;

    explicit FrameEvent(const std::string& type)
        : Event(type)
    {
    }
};

class SoundEvent : public Event {
public:
    static const char* const SOUND;

    Armature* armature = nullptr;
    AnimationState* animationState = nullptr;
    std::string sound;

    SoundEvent()
        : Event(SOUND)
    {
    }
};

class ArmatureEvent : public Event {
public:
    static const char* const Z_ORDER_UPDATED;

    ArmatureEvent()
        : Event(Z_ORDER_UPDATED)
    {
    }
};

class EventDispatcher {
public:
    using Listener = std::function<void(Event*)>;

    virtual ~EventDispatcher() = default;
    void addEventListener(const std::string& type, Listener listener, const std::string& key);
    bool hasEventListener(const std::string& type) const;
    void removeEventListener(const std::string& type);
    void removeAllEventListener();
    // Calls the listeners of the event's type in registration order, then frees the event.
    void dispatchEvent(Event* event);

private:
    std::map<std::string, std::vector<std::pair<Listener, std::string>>> m_listeners;
};

class SoundEventManager : public EventDispatcher {
public:
    static SoundEventManager* getInstance();
    SoundEventManager();
};

} // namespace boneKit
