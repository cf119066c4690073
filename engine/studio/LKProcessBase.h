/*
 * Holds the playback state that update advances: pause, complete and playing flags, the percent of
 * the current span and the frame counters, all reachable through virtual accessors so subclasses
 * can drive them.
 */
#pragma once
// The fixed 1/60 s frame clock shared by an armature's player and its bones' tweens.

#include "base/LKObject.h"
#include "studio/LKTweenFunction.h"

namespace lark::extension {

// LKTween compares these with < and >=, so the order matters: the negative values are the one-off
// and lead-in phases, the rest the looping and finished ones.
enum AnimationType {
    SINGLE_FRAME = -4,
    ANIMATION_NO_LOOP = -3,
    ANIMATION_TO_LOOP_FRONT = -2,
    ANIMATION_TO_LOOP_BACK = -1,
    ANIMATION_LOOP_FRONT = 0,
    ANIMATION_LOOP_BACK = 1,
    ANIMATION_MAX = 2
};

class LKProcessBase : public LKObject {
public:
    LKProcessBase();

    void update(float dt) override;
    virtual void play(int blendInFrames, int bodyFrames, int loop, int easing);
    virtual void pause();
    virtual void resume();
    virtual void stop();
    virtual int getCurrentFrameIndex();
    virtual void gotoFrame(int frameIndex);
    // Called at the end of each update that advanced; the base does nothing here.
    virtual void updateHandler() { }

    virtual float getProcessScale() const { return m_fProcessScale; }
    virtual void setProcessScale(float scale) { m_fProcessScale = scale; }
    virtual bool getIsPause() const { return m_bIsPause; }
    virtual void setIsPause(bool value) { m_bIsPause = value; }
    virtual bool getIsComplete() const { return m_bIsComplete; }
    virtual void setIsComplete(bool value) { m_bIsComplete = value; }
    virtual bool getIsPlaying() const { return m_bIsPlaying; }
    virtual void setIsPlaying(bool value) { m_bIsPlaying = value; }
    virtual float getCurrentPercent() const { return m_fCurrentPercent; }
    virtual void setCurrentPercent(float value) { m_fCurrentPercent = value; }
    virtual int getRawDuration() const { return m_iRawDuration; }
    virtual void setRawDuration(int value) { m_iRawDuration = value; }
    virtual int getLoopType() const { return m_eLoopType; }
    virtual void setLoopType(int value) { m_eLoopType = value; }
    virtual int getTweenEasing() const { return m_eTweenEasing; }
    virtual void setTweenEasing(int value) { m_eTweenEasing = value; }

    float getCurrentFrame() const { return m_fCurrentFrame; }
    int getSpanFrames() const { return m_iSpanFrames; }
    int getTweenDuration() const { return m_iTweenDuration; }

protected:
    float m_fProcessScale = 1.0f;
    // Starting paused and complete means update does nothing until play is called.
    bool m_bIsPause = true;
    bool m_bIsComplete = true;
    bool m_bIsPlaying = false;
    // Share of the current span played; update can leave it above 1, which is how the end of a
    // span shows.
    float m_fCurrentPercent = 0.0f;
    // Length of the track in frames; update is inert while it is 0 or less, and
    // getCurrentFrameIndex maps the percent onto 0 to this minus 1.
    int m_iRawDuration = 0;
    int m_eLoopType = ANIMATION_LOOP_BACK;
    int m_eTweenEasing = Linear;
    // Body length in frames, which gotoFrame makes the span.
    int m_iTweenDuration = 0;
    // Frame within the current span, kept below the span by update's fmod.
    float m_fCurrentFrame = 0.0f;
    int m_iCurFrameIndex = 0;
    int m_iSpanFrames = 0;
    // Seconds per frame, so dt is divided by this to get frames.
    float m_fAnimationInternal = 1.0f / 60.0f;
};

} // namespace lark::extension
