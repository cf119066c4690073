/*
 * LKBSequence names a timeline and holds its duration, two ids and two optional channel tracks.
 * LKBSequenceProperty is a named, typed track that owns an array of keyframes. Each LKBKeyframe
 * holds a time, easing settings and one retained value, which may be any LKObject, such as the two
 * boxes defined below. Each object pointer here is owned through retain and release, and the
 * getters return it without adding a reference.
 */
#pragma once
// The records of a scene-builder document's timelines: sequences, property tracks, keyframes and
// the boxed values that the engine's containers cannot hold directly.

#include "base/LKObject.h"
#include "base/LKTypes.h"

#include <string>

namespace lark {
class LKArray;
}

namespace lark::extension {

class LKBSequenceProperty;

class LKBSequence : public LKObject {
public:
    LKBSequence();
    ~LKBSequence() override;

    float getDuration() const { return m_fDuration; }
    void setDuration(float duration) { m_fDuration = duration; }
    // The returned pointer stays valid only until the name is set again or the sequence is
    // destroyed.
    const char* getName() const { return m_sName.c_str(); }
    void setName(const char* name) { m_sName = name ? name : ""; }
    int getSequenceId() const { return m_nSequenceId; }
    void setSequenceId(int id) { m_nSequenceId = id; }
    // Null until set; the getter hands back the held pointer without retaining it.
    LKBSequenceProperty* getCallbackChannel() const { return m_pCallbackChannel; }
    void setCallbackChannel(LKBSequenceProperty* channel);
    LKBSequenceProperty* getSoundChannel() const { return m_pSoundChannel; }
    void setSoundChannel(LKBSequenceProperty* channel);
    int getChainedSequenceId() const { return m_nChainedSequenceId; }
    void setChainedSequenceId(int id) { m_nChainedSequenceId = id; }

private:
    float m_fDuration;
    std::string m_sName;
    int m_nSequenceId;
    LKBSequenceProperty* m_pCallbackChannel;
    LKBSequenceProperty* m_pSoundChannel;
    int m_nChainedSequenceId;
};

// One animated property of one node in one sequence, or one channel of a sequence.
class LKBSequenceProperty : public LKObject {
public:
    LKBSequenceProperty();
    ~LKBSequenceProperty() override;
    virtual bool init();

    const char* getName() const { return m_sName.c_str(); }
    void setName(const char* name) { m_sName = name ? name : ""; }
    int getType() const { return m_nType; }
    void setType(int type) { m_nType = type; }
    // There is no adder, so keyframes go into this array itself; it is created by init and
    // released with the property.
    LKArray* getKeyframes() const { return m_pKeyframes; }

private:
    std::string m_sName;
    int m_nType;
    LKArray* m_pKeyframes;
};

class LKBKeyframe : public LKObject {
public:
    LKBKeyframe();
    ~LKBKeyframe() override;

    // Null until setValue is called; the caller gets no reference of its own.
    LKObject* getValue() const { return m_pValue; }
    void setValue(LKObject* value);
    float getTime() const { return m_fTime; }
    void setTime(float time) { m_fTime = time; }
    int getEasingType() const { return m_nEasingType; }
    void setEasingType(int type) { m_nEasingType = type; }
    float getEasingOpt() const { return m_fEasingOpt; }
    void setEasingOpt(float option) { m_fEasingOpt = option; }

private:
    LKObject* m_pValue;
    float m_fTime;
    int m_nEasingType;
    float m_fEasingOpt;
};

// One 32-bit slot read as the kind the caller stored, plus a string.
class LKBValue : public LKObject {
public:
    // Each create overload records its kind here, and the kind tells the caller which getter reads
    // the slot meaningfully.
    enum Type { kIntValue = 0, kFloatValue, kBoolValue, kUnsignedCharValue, kStringValue };

    static LKBValue* create(int value);
    static LKBValue* create(float value);
    static LKBValue* create(bool value);
    static LKBValue* create(unsigned char value);
    static LKBValue* create(const char* value);

    int getIntValue() const { return m_slot.i; }
    float getFloatValue() const { return m_slot.f; }
    // Only exactly 1 reads as true, which matches what create(bool) stores.
    bool getBoolValue() const { return m_slot.i == 1; }
    // Keeps the low 8 bits: create((unsigned char)200) stores 200 and reads back 200.
    unsigned char getByteValue() const { return static_cast<unsigned char>(m_slot.i & 0xff); }
    const char* getStringValue() const { return m_sValue.c_str(); }
    int getType() const { return m_nType; }

private:
    // Private, so values come only from the create overloads, which autorelease them.
    LKBValue() : m_nType(kIntValue) { m_slot.i = 0; }
    static LKBValue* make(int kind, int slot);

    // Holds an int for the int, bool, byte and string kinds (0 for strings) or a float for the
    // float kind; m_nType records which.
    union {
        int i;
        float f;
    } m_slot;
    std::string m_sValue;
    int m_nType;
};

class lkColor3BWapper : public LKObject {
public:
    // Boxes a color so it can sit where an LKObject is needed, such as a keyframe value; the
    // result is autoreleased.
    static lkColor3BWapper* create(const lkColor3B& color);
    const lkColor3B& getColor() const { return m_color; }

private:
    lkColor3B m_color;
};

} // namespace lark::extension
