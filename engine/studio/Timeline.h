#pragma once
// The key frames that animate one property of the nodes carrying one action tag. A jump finds the
// key frame in force by binary search; playback walks forward from where it stood.

#include "base/LKObject.h"

namespace lark {
class LKArray;
class LKNode;
} // namespace lark

namespace studio::timeline {

class ActionTimeline;
class Frame;

class Timeline : public lark::LKObject {
public:
    Timeline();
    ~Timeline() override;

    static Timeline* create();

    virtual bool init();
    // Enters the key frame in force at the frame (only when it changes) and applies the fraction.
    virtual void gotoFrame(int frameIndex);
    // Playback: enters the key frame in force whenever the play head leaves the current span.
    virtual void stepToFrame(int frameIndex);
    // Null before init.
    virtual lark::LKArray* getFrames() const { return _frames; }
    virtual void addFrame(Frame* frame);
    virtual void insertFrame(Frame* frame, int index);
    virtual void removeFrame(Frame* frame);
    virtual void setActionTag(int tag) { _actionTag = tag; }
    virtual int getActionTag() const { return _actionTag; }
    // Also hands the node to every frame; not retained.
    virtual void setNode(lark::LKNode* node);
    virtual lark::LKNode* getNode() const { return _node; }
    virtual void setActionTimeline(ActionTimeline* action) { _actionTimeline = action; }
    virtual ActionTimeline* getActionTimeline() const { return _actionTimeline; }
    // Autoreleased: the action tag and a clone of every frame.
    virtual Timeline* clone();

    Frame* getCurrentKeyFrame() const { return _currentKeyFrame; }
    int getBetweenDuration() const { return _betweenDuration; }

    Timeline(const Timeline&) = delete;
    Timeline& operator=(const Timeline&) = delete;

protected:
    virtual void apply(int frameIndex);
    virtual void binarySearchKeyFrame(int frameIndex);
    virtual void updateCurrentKeyFrame(int frameIndex);

private:
    Frame* frameAt(unsigned int index) const;
    unsigned int indexAt(unsigned int index) const;
    void setSpan(unsigned int from, unsigned int to, int currentIndex, int between);

    lark::LKArray* _frames = nullptr;
    Frame* _currentKeyFrame = nullptr;
    int _currentKeyFrameIndex = 0;
    unsigned int _fromIndex = 0;
    unsigned int _toIndex = 0;
    int _betweenDuration = 0;
    int _actionTag = 0;
    ActionTimeline* _actionTimeline = nullptr;
    lark::LKNode* _node = nullptr;
};

} // namespace studio::timeline
