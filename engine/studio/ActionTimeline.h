#pragma once
// The action that plays a node tree's timelines: counts time in frames of 1/60 s, steps every
// timeline to the current frame and binds each timeline to the nodes carrying its action tag.

#include "actions/LKAction.h"

#include <map>

namespace lark {
class LKArray;
class LKDictionary;
} // namespace lark

namespace studio::timeline {

class Frame;
class Timeline;

typedef void (lark::LKObject::*SEL_TimelineFrameEventCallFunc)(Frame*);
#define timelineFrameEvent_selector(_SELECTOR) (studio::timeline::SEL_TimelineFrameEventCallFunc)(&_SELECTOR)

class ActionTimeline : public lark::LKAction {
public:
    ActionTimeline();
    ~ActionTimeline() override;

    static ActionTimeline* create();

    // Always false: the action runs until it is stopped.
    bool isDone() override;
    void startWithTarget(lark::LKNode* target) override;
    // A delta that is not a finite number (or one the speed makes infinite) is refused.
    void step(float delta) override;

    virtual bool init();
    // Each form forwards to the next through its virtual slot: start alone loops to the duration.
    virtual void gotoFrameAndPlay(int startIndex);
    virtual void gotoFrameAndPlay(int startIndex, bool loop);
    virtual void gotoFrameAndPlay(int startIndex, int endIndex, bool loop);
    virtual void gotoFrameAndPlay(int startIndex, int endIndex, int currentFrameIndex, bool loop);
    virtual void gotoFrameAndPause(int startIndex);
    virtual void pause();
    virtual void resume();
    virtual bool isPlaying() const { return _playing; }
    // A speed that is not a finite number is refused: the time would never come back into range.
    virtual void setTimeSpeed(float speed);
    virtual float getTimeSpeed() const { return _timeSpeed; }
    virtual void setDuration(int duration) { _duration = duration; }
    virtual int getDuration() const { return _duration; }
    virtual int getStartFrame() const { return _startFrame; }
    virtual int getEndFrame() const { return _endFrame; }
    // Only within start <= frame <= end; enters no key frame.
    virtual void setCurrentFrame(int frameIndex);
    virtual int getCurrentFrame() const { return _currentFrame; }
    virtual void addTimeline(Timeline* timeline);
    virtual void removeTimeline(Timeline* timeline);
    // Autoreleased: duration, speed and a clone of every timeline, tag by tag in ascending order.
    virtual ActionTimeline* clone() const;
    // Not supported: null.
    virtual ActionTimeline* reverse() const;
    virtual lark::LKDictionary* getScriptObjectDict() const { return _scriptObjectDict; }
    // Retains the new dictionary, then releases the old one.
    virtual void setScriptObjectDict(lark::LKDictionary* dictionary);
    virtual void gotoFrame(int frameIndex);
    virtual void stepToFrame(int frameIndex);

    // The target is not retained.
    void setFrameEventCallFunc(lark::LKObject* target, SEL_TimelineFrameEventCallFunc callback);
    void clearFrameEventCallFunc();
    void emitFrameEvent(Frame* frame);
    // Binds the timelines of each node's action tag to it, depth first.
    void foreachNodeDescendant(lark::LKNode* parent);

    // Every timeline in order of adding; null before init.
    lark::LKArray* getTimelines() const { return _timelineList; }
    double getTime() const { return _time; }

    ActionTimeline(const ActionTimeline&) = delete;
    ActionTimeline& operator=(const ActionTimeline&) = delete;

private:
    void setTimeAt(int frameIndex);

    std::map<int, lark::LKArray*> _timelineMap;
    lark::LKArray* _timelineList = nullptr;
    int _duration = 0;
    double _time = 0.0;
    float _timeSpeed = 1.0f;
    float _frameInternal = 1.0f / 60.0f;
    bool _playing = false;
    int _currentFrame = 0;
    int _startFrame = 0;
    int _endFrame = 0;
    bool _loop = false;
    lark::LKObject* _frameEventTarget = nullptr;
    SEL_TimelineFrameEventCallFunc _frameEventCallFunc = nullptr;
    lark::LKDictionary* _scriptObjectDict = nullptr;
};

} // namespace studio::timeline
