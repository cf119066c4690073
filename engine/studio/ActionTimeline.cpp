/*
 * Plays a set of Timeline objects as one action. Timelines are kept twice: in a list in the order
 * they were added, and in a map from action tag to array, which serves node binding and cloning.
 * Time is kept in seconds and mapped to frame indices through a frame interval of 1/60 s. step
 * advances the time by delta times speed, steps every timeline to the resulting frame and, past
 * the end frame, either wraps to the start or stops. startWithTarget binds timelines to the nodes
 * whose user object carries their tag.
 */
#include "studio/ActionTimeline.h"

#include "base/LKArray.h"
#include "base/LKDictionary.h"
#include "base/LKNumberValue.h"
#include "scene/LKNode.h"
#include "studio/Timeline.h"
#include "studio/TimelineActionData.h"

#include <cmath>
#include <vector>

namespace studio::timeline {

ActionTimeline::ActionTimeline() = default;

ActionTimeline::~ActionTimeline()
{
    // Each tag array was created with new in addTimeline and is released here; the arrays hold the
    // timelines.
    for (auto& entry : _timelineMap)
        entry.second->release();
    if (_timelineList) {
        // Timelines may outlive the action in a script's hands: they must not point back at it.
        for (unsigned int i = 0; i < _timelineList->count(); ++i)
            static_cast<Timeline*>(_timelineList->objectAtIndex(i))->setActionTimeline(nullptr);
        _timelineList->release();
    }
    if (_scriptObjectDict)
        _scriptObjectDict->release();
}

ActionTimeline* ActionTimeline::create()
{
    return lark::lkCreateAutoreleased<ActionTimeline>([](ActionTimeline* action) { return action->init(); });
}

bool ActionTimeline::init()
{
    // Guarded so a second init keeps the existing list and its timelines.
    if (!_timelineList)
        _timelineList = new lark::LKArray();
    return true;
}

bool ActionTimeline::isDone() { return false; }

void ActionTimeline::setTimeAt(int frameIndex)
{
    // Converts a frame index to seconds: frame 30 at 1/60 s gives 0.5.
    _time = static_cast<double>(static_cast<float>(frameIndex) * _frameInternal);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex) { gotoFrameAndPlay(startIndex, true); }

void ActionTimeline::gotoFrameAndPlay(int startIndex, bool loop) { gotoFrameAndPlay(startIndex, _duration, loop); }

void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, bool loop)
{
    gotoFrameAndPlay(startIndex, endIndex, startIndex, loop);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, int currentFrameIndex, bool loop)
{
    _startFrame = startIndex;
    _endFrame = endIndex;
    _currentFrame = currentFrameIndex;
    _loop = loop;
    // The time is set before gotoFrame, so the next step continues from this frame rather than
    // from the old time.
    setTimeAt(_currentFrame);
    resume();
    gotoFrame(_currentFrame);
}

void ActionTimeline::gotoFrameAndPause(int startIndex)
{
    // The end frame is left as it was, so setCurrentFrame still checks against the previous range.
    _startFrame = _currentFrame = startIndex;
    setTimeAt(_currentFrame);
    pause();
    gotoFrame(_currentFrame);
}

void ActionTimeline::pause() { _playing = false; }

void ActionTimeline::resume() { _playing = true; }

void ActionTimeline::setCurrentFrame(int frameIndex)
{
    // Out-of-range indices are ignored: with start 0 and end 10, frame 11 changes nothing.
    if (frameIndex >= _startFrame && frameIndex <= _endFrame) {
        _currentFrame = frameIndex;
        setTimeAt(frameIndex);
    }
}

void ActionTimeline::addTimeline(Timeline* timeline)
{
    if (!timeline || !_timelineList)
        return;
    const int tag = timeline->getActionTag();
    auto found = _timelineMap.find(tag);
    // The first timeline with a tag creates that tag's array.
    if (found == _timelineMap.end())
        found = _timelineMap.emplace(tag, new lark::LKArray()).first;
    // A timeline already filed under this tag is not added again, so the list never holds it
    // twice.
    if (found->second->containsObject(timeline))
        return;
    _timelineList->addObject(timeline);
    found->second->addObject(timeline);
    timeline->setActionTimeline(this);
}

void ActionTimeline::removeTimeline(Timeline* timeline)
{
    if (!timeline || !_timelineList)
        return;
    auto found = _timelineMap.find(timeline->getActionTag());
    if (found == _timelineMap.end() || !found->second->containsObject(timeline))
        return;
    // The list holds a reference too, so the timeline lives until both let go.
    found->second->removeObject(timeline);
    timeline->setActionTimeline(nullptr);
    _timelineList->removeObject(timeline);
}

ActionTimeline* ActionTimeline::clone() const
{
    ActionTimeline* action = create();
    // Only duration and speed are copied; the range, loop flag, time and frame-event callback
    // start at their defaults.
    action->_duration = _duration;
    action->_timeSpeed = _timeSpeed;
    // The map iterates in ascending tag order, so the clone's list follows tags, not the original
    // order of adding.
    for (const auto& entry : _timelineMap) {
        for (unsigned int i = 0; i < entry.second->count(); ++i)
            action->addTimeline(static_cast<Timeline*>(entry.second->objectAtIndex(i))->clone());
    }
    return action;
}

ActionTimeline* ActionTimeline::reverse() const { return nullptr; }

void ActionTimeline::setScriptObjectDict(lark::LKDictionary* dictionary)
{
    if (dictionary)
        dictionary->retain();
    if (_scriptObjectDict)
        _scriptObjectDict->release();
    _scriptObjectDict = dictionary;
}

void ActionTimeline::gotoFrame(int frameIndex)
{
    if (!_timelineList)
        return;
    for (unsigned int i = 0; i < _timelineList->count(); ++i)
        static_cast<Timeline*>(_timelineList->objectAtIndex(i))->gotoFrame(frameIndex);
}

void ActionTimeline::stepToFrame(int frameIndex)
{
    if (!_timelineList)
        return;
    for (unsigned int i = 0; i < _timelineList->count(); ++i)
        static_cast<Timeline*>(_timelineList->objectAtIndex(i))->stepToFrame(frameIndex);
}

void ActionTimeline::setTimeSpeed(float speed)
{
    if (std::isfinite(speed))
        _timeSpeed = speed;
}

void ActionTimeline::step(float delta)
{
    // Nothing advances while paused, with no timelines, or with a zero duration.
    if (!_playing || _timelineMap.empty() || _duration == 0)
        return;
    // A step that is not a finite number is refused, as such a speed is: the time would never
    // come back into range.
    const float advance = delta * _timeSpeed;
    if (!std::isfinite(advance))
        return;
    _time += static_cast<double>(advance);
    // At speed 1, a delta of 0.05 s from time 0 gives 3 frames at 1/60 s.
    const double frames = _time / static_cast<double>(_frameInternal);
    // A time far out of range must not overflow the frame number.
    _currentFrame = lark::clampToInt(frames);
    stepToFrame(_currentFrame);
    // Past the end frame, a looping action jumps back to the start time and keeps playing.
    // Otherwise it stops, with the time held at the end frame. _currentFrame is not reset here.
    if (_time > static_cast<double>(static_cast<float>(_endFrame) * _frameInternal)) {
        _playing = _loop;
        setTimeAt(_playing ? _startFrame : _endFrame);
    }
}

void ActionTimeline::startWithTarget(lark::LKNode* target)
{
    LKAction::startWithTarget(target);
    foreachNodeDescendant(target);
}

void ActionTimeline::foreachNodeDescendant(lark::LKNode* parent)
{
    if (!parent)
        return;
    // Depth first in child order, without recursion: trees from files may be deep.
    std::vector<lark::LKNode*> pending { parent };
    while (!pending.empty()) {
        lark::LKNode* node = pending.back();
        pending.pop_back();
        // Nodes whose user object is not TimelineActionData bind nothing, but their children are
        // still visited. Every timeline under the tag is handed this node, and again for each
        // later node with the same tag.
        if (auto* data = dynamic_cast<TimelineActionData*>(node->getUserObject())) {
            auto found = _timelineMap.find(data->getActionTag());
            if (found != _timelineMap.end()) {
                for (unsigned int i = 0; i < found->second->count(); ++i)
                    static_cast<Timeline*>(found->second->objectAtIndex(i))->setNode(node);
            }
        }
        lark::LKArray* children = node->getChildren();
        if (!children)
            continue;
        // Children are pushed last to first, so the first child is popped next and child order is
        // kept.
        for (unsigned int i = children->count(); i > 0; --i)
            pending.push_back(static_cast<lark::LKNode*>(children->objectAtIndex(i - 1)));
    }
}

void ActionTimeline::setFrameEventCallFunc(lark::LKObject* target, SEL_TimelineFrameEventCallFunc callback)
{
    _frameEventTarget = target;
    _frameEventCallFunc = callback;
}

void ActionTimeline::clearFrameEventCallFunc()
{
    _frameEventTarget = nullptr;
    _frameEventCallFunc = nullptr;
}

void ActionTimeline::emitFrameEvent(Frame* frame)
{
    // Both the target and the callback must be set; if either is missing, the event is dropped.
    if (_frameEventTarget && _frameEventCallFunc)
        (_frameEventTarget->*_frameEventCallFunc)(frame);
}

} // namespace studio::timeline
