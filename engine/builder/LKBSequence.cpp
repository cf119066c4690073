/*
 * Implements the reference-counted timeline records. A sequence owns its callback and sound
 * channels, each property track owns one keyframe array from the moment it is built, and a
 * keyframe owns its value. Every one of these is taken with retain and dropped with release. The
 * boxed values are all built through one helper that stores a 32-bit slot and a kind, then
 * autoreleases the object.
 */
#include "builder/LKBSequence.h"

#include "base/LKArray.h"

namespace lark::extension {

// Both channels start null; the destructor and setters release only what is non-null, so a
// sequence without channels is valid.
LKBSequence::LKBSequence()
    : m_fDuration(0)
    , m_nSequenceId(0)
    , m_pCallbackChannel(nullptr)
    , m_pSoundChannel(nullptr)
    , m_nChainedSequenceId(0)
{
}

LKBSequence::~LKBSequence()
{
    if (m_pCallbackChannel)
        m_pCallbackChannel->release();
    if (m_pSoundChannel)
        m_pSoundChannel->release();
}

void LKBSequence::setCallbackChannel(LKBSequenceProperty* channel)
{
    // Retain before releasing the old channel, so passing the channel already held cannot drop its
    // count to zero before it is stored again.
    if (channel)
        channel->retain();
    if (m_pCallbackChannel)
        m_pCallbackChannel->release();
    m_pCallbackChannel = channel;
}

void LKBSequence::setSoundChannel(LKBSequenceProperty* channel)
{
    if (channel)
        channel->retain();
    if (m_pSoundChannel)
        m_pSoundChannel->release();
    m_pSoundChannel = channel;
}

LKBSequenceProperty::LKBSequenceProperty()
    : m_nType(0)
    , m_pKeyframes(nullptr)
{
    // Construction always leaves a fresh empty keyframe array, so getKeyframes is never null for a
    // built property.
    init();
}

LKBSequenceProperty::~LKBSequenceProperty()
{
    if (m_pKeyframes)
        m_pKeyframes->release();
}

bool LKBSequenceProperty::init()
{
    // Calling init again releases the current keyframes and starts over with an empty array.
    if (m_pKeyframes)
        m_pKeyframes->release();
    m_pKeyframes = new LKArray();
    m_pKeyframes->init();
    return true;
}

LKBKeyframe::LKBKeyframe()
    : m_pValue(nullptr)
    , m_fTime(0)
    , m_nEasingType(0)
    , m_fEasingOpt(0)
{
}

LKBKeyframe::~LKBKeyframe()
{
    if (m_pValue)
        m_pValue->release();
}

void LKBKeyframe::setValue(LKObject* value)
{
    // Retain first, so setting the value already held keeps it alive.
    if (value)
        value->retain();
    if (m_pValue)
        m_pValue->release();
    m_pValue = value;
}

LKBValue* LKBValue::make(int kind, int slot)
{
    LKBValue* result = new LKBValue();
    // The slot is first written as an int; create(float) then overwrites it as a float.
    result->m_slot.i = slot;
    result->m_nType = kind;
    // The new value is autoreleased, so whoever keeps it must retain it, as LKBKeyframe::setValue
    // does.
    result->autorelease();
    return result;
}

LKBValue* LKBValue::create(int value)
{
    return make(kIntValue, value);
}

LKBValue* LKBValue::create(float value)
{
    LKBValue* result = make(kFloatValue, 0);
    result->m_slot.f = value;
    return result;
}

LKBValue* LKBValue::create(bool value)
{
    // Stored as exactly 1 or 0, which getBoolValue compares against 1: create(true) stores 1 and
    // reads back true.
    return make(kBoolValue, value ? 1 : 0);
}

LKBValue* LKBValue::create(unsigned char value)
{
    return make(kUnsignedCharValue, value);
}

LKBValue* LKBValue::create(const char* value)
{
    LKBValue* result = make(kStringValue, 0);
    // A null pointer is stored as an empty string.
    result->m_sValue = value ? value : "";
    return result;
}

lkColor3BWapper* lkColor3BWapper::create(const lkColor3B& color)
{
    lkColor3BWapper* result = new lkColor3BWapper();
    result->m_color = color;
    result->autorelease();
    return result;
}

} // namespace lark::extension
