#pragma once
// The actions a scene-builder animation manager builds besides the engine's own.

#include "actions/LKActionEase.h"
#include "actions/LKActionInstant.h"

#include <string>

namespace lark {
class LKSpriteFrame;
}

namespace lark::extension {

class LKBSetSpriteFrame : public LKActionInstant {
public:
    ~LKBSetSpriteFrame() override;
    static LKBSetSpriteFrame* create(LKSpriteFrame* frame);
    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;

private:
    LKSpriteFrame* m_pSpriteFrame = nullptr;
};

// Plays a sound effect once; pitch, pan and gain are carried but not used by playback.
class LKBSoundEffect : public LKActionInstant {
public:
    static LKBSoundEffect* actionWithSoundFile(const std::string& file, float pitch, float pan, float gain);
    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
    const std::string& getSoundFile() const { return m_sSoundFile; }

private:
    std::string m_sSoundFile;
    float m_fPitch = 1;
    float m_fPan = 0;
    float m_fGain = 1;
};

// Turns from the current angle to the destination without taking the shorter way.
class LKBRotateTo : public LKActionInterval {
public:
    enum Axis { kRotation, kRotationX, kRotationY };
    static LKBRotateTo* create(float duration, float angle) { return create(duration, angle, kRotation); }
    static LKBRotateTo* create(float duration, float angle, Axis axis);
    LKObject* copyWithZone(LKZone* zone) override;
    void startWithTarget(LKNode* target) override;
    void update(float time) override;

private:
    float m_fStartAngle = 0;
    float m_fDstAngle = 0;
    Axis m_axis = kRotation;
};

class LKBRotateXTo {
public:
    static LKBRotateTo* create(float duration, float angle) { return LKBRotateTo::create(duration, angle, LKBRotateTo::kRotationX); }
};

class LKBRotateYTo {
public:
    static LKBRotateTo* create(float duration, float angle) { return LKBRotateTo::create(duration, angle, LKBRotateTo::kRotationY); }
};

// Jumps to the inner action's end value as soon as the segment starts.
class LKBEaseInstant : public LKActionEase {
public:
    static LKBEaseInstant* create(LKActionInterval* action);
    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
};

} // namespace lark::extension
