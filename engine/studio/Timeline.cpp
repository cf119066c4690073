/*
 * Holds an array of key frames and works out which one is in force at a frame index and how far
 * along its span the play head is. gotoFrame finds the span by binary search, while stepToFrame
 * walks forward from the previous span's end. Both record the span with setSpan and then pass the
 * fraction to the key frame's apply. A key frame's onEnter is called with its successor when the
 * span changes, so it can write its value and work out the difference to the next key frame.
 * Frames are expected in rising frame-index order.
 */
#include "studio/Timeline.h"

#include "base/LKArray.h"
#include "studio/TimelineFrame.h"

namespace studio::timeline {

Timeline::Timeline() = default;

Timeline::~Timeline()
{
    // The array is owned: it is made in init and released here.
    if (_frames)
        _frames->release();
}

Timeline* Timeline::create()
{
    return lark::lkCreateAutoreleased<Timeline>([](Timeline* timeline) { return timeline->init(); });
}

bool Timeline::init()
{
    // A second init keeps the existing array and its frames.
    if (!_frames)
        _frames = new lark::LKArray();
    return true;
}

// Has no bounds check; callers keep index below count.
Frame* Timeline::frameAt(unsigned int index) const { return static_cast<Frame*>(_frames->objectAtIndex(index)); }

// Gives the frame index stored in the key frame at array position index, not the position itself.
unsigned int Timeline::indexAt(unsigned int index) const { return frameAt(index)->getFrameIndex(); }

void Timeline::addFrame(Frame* frame)
{
    if (!frame || !_frames)
        return;
    _frames->addObject(frame);
    // Links the frame back to this timeline so emitEvent can reach its action timeline.
    frame->setTimeline(this);
}

void Timeline::insertFrame(Frame* frame, int index)
{
    if (!frame || !_frames)
        return;
    // Past the end, or negative, appends: the array must not be read outside its elements.
    const unsigned int count = _frames->count();
    // With 3 frames, index 5 or -1 gives position 3, which appends; index 1 inserts at position 1.
    const unsigned int position = index < 0 || static_cast<unsigned int>(index) > count ? count : index;
    _frames->insertObject(frame, position);
    frame->setTimeline(this);
}

void Timeline::removeFrame(Frame* frame)
{
    if (!frame || !_frames || !_frames->containsObject(frame))
        return;
    // Clearing this forces the next goto or step to enter a key frame, instead of comparing
    // against the frame being removed.
    if (_currentKeyFrame == frame)
        _currentKeyFrame = nullptr;
    frame->setTimeline(nullptr);
    _frames->removeObject(frame);
    // Restarts stepToFrame's forward walk from the first position.
    _fromIndex = _toIndex = 0;
}

void Timeline::setNode(lark::LKNode* node)
{
    _node = node;
    if (!_frames)
        return;
    // Each frame also keeps the node, because the frames write to it themselves.
    for (unsigned int i = 0; i < _frames->count(); ++i)
        frameAt(i)->setNode(node);
}

Timeline* Timeline::clone()
{
    // The node and action timeline are not copied; addFrame points each cloned frame at the new
    // timeline.
    Timeline* timeline = create();
    timeline->_actionTag = _actionTag;
    if (_frames) {
        for (unsigned int i = 0; i < _frames->count(); ++i)
            timeline->addFrame(frameAt(i)->clone());
    }
    return timeline;
}

void Timeline::gotoFrame(int frameIndex)
{
    // An empty timeline does nothing, because both searches read frame 0.
    if (!_frames || _frames->count() == 0)
        return;
    binarySearchKeyFrame(frameIndex);
    apply(frameIndex);
}

void Timeline::stepToFrame(int frameIndex)
{
    if (!_frames || _frames->count() == 0)
        return;
    updateCurrentKeyFrame(frameIndex);
    apply(frameIndex);
}

void Timeline::apply(int frameIndex)
{
    if (!_currentKeyFrame)
        return;
    // Example: the key frame is at 10, the span lasts 20, and the play head is at 15, giving
    // percent 0.25. A zero span, at or past the last key frame, always gives 0.
    const float percent = _betweenDuration == 0
        ? 0.0f
        : static_cast<float>(frameIndex - _currentKeyFrameIndex) / static_cast<float>(_betweenDuration);
    _currentKeyFrame->apply(percent);
}

void Timeline::setSpan(unsigned int from, unsigned int to, int currentIndex, int between)
{
    _fromIndex = from;
    _toIndex = to;
    _currentKeyFrameIndex = currentIndex;
    // Frames out of order give no backward span.
    _betweenDuration = between > 0 ? between : 0;
}

void Timeline::binarySearchKeyFrame(int frameIndex)
{
    const unsigned int count = _frames->count();
    const unsigned int target = static_cast<unsigned int>(frameIndex);
    const unsigned int first = indexAt(0);
    const unsigned int last = indexAt(count - 1);
    bool enterAnyway = false;
    unsigned int from = 0;
    unsigned int to = 0;
    // Before the first key frame, key frame 0 is in force, with frame 0 as its own next frame.
    // enterAnyway is computed before setSpan, because setSpan overwrites _currentKeyFrameIndex. It
    // re-enters frame 0 when the previous span started at or after the first key frame.
    if (target < first) {
        enterAnyway = static_cast<unsigned int>(_currentKeyFrameIndex) >= first;
        setSpan(0, 0, 0, static_cast<int>(first));
    } else if (target >= last) {
        from = to = count - 1;
        setSpan(from, to, static_cast<int>(last), 0);
    } else {
        int low = 0;
        int high = static_cast<int>(count) - 1;
        int mid = 0;
        bool found = false;
        while (low <= high) {
            mid = (low + high) / 2;
            const unsigned int at = indexAt(mid);
            // A span is found when mid's index is at most target and target is below the next
            // index. Example: indices 0, 10, 30 and target 15 give mid 1 on the first pass, a span
            // from 10 lasting 20.
            if (mid + 1 < static_cast<int>(count) && at <= target && target < indexAt(mid + 1)) {
                found = true;
                break;
            }
            if (at > target)
                high = mid - 1;
            else
                low = mid + 1;
        }
        // Frames out of order may leave no span around the frame: the nearest one checked holds.
        if (!found && mid + 1 >= static_cast<int>(count))
            mid = static_cast<int>(count) - 2;
        // This branch needs first <= target < last, so there are at least two frames and from and
        // to are always valid adjacent positions.
        from = static_cast<unsigned int>(mid);
        to = from + 1;
        // Coming from the before-first span, frame 0 may already be current but was entered with
        // itself as next. It is entered again with the real next frame so its tween differences
        // get set.
        if (mid == 0 && static_cast<unsigned int>(_currentKeyFrameIndex) < first)
            enterAnyway = true;
        setSpan(from, to, static_cast<int>(indexAt(from)),
                static_cast<int>(indexAt(to)) - static_cast<int>(indexAt(from)));
    }
    Frame* fromFrame = frameAt(from);
    // Jumps within the same span only re-apply the fraction, without entering again.
    if (enterAnyway || fromFrame != _currentKeyFrame) {
        _currentKeyFrame = fromFrame;
        fromFrame->onEnter(frameAt(to));
    }
}

void Timeline::updateCurrentKeyFrame(int frameIndex)
{
    // While the play head stays in the current span, nothing is entered. With a zero duration this
    // test always fails, so at or past the last key frame the frame is entered again on every
    // step.
    if (_currentKeyFrame && _currentKeyFrameIndex <= frameIndex
        && frameIndex < _currentKeyFrameIndex + _betweenDuration)
        return;
    const unsigned int count = _frames->count();
    const unsigned int target = static_cast<unsigned int>(frameIndex);
    unsigned int from = 0;
    unsigned int to = 0;
    // A negative frame, or one before the first key frame, gets the same before-first span as the
    // binary search.
    if (frameIndex < 0 || target < indexAt(0)) {
        setSpan(0, 0, 0, static_cast<int>(indexAt(0)));
    } else if (target >= indexAt(count - 1)) {
        from = to = count - 1;
        setSpan(from, to, static_cast<int>(indexAt(from)), 0);
    } else {
        // One pass at most: frames out of order may hold no span around the frame.
        to = _toIndex < count ? _toIndex : 0;
        // The walk starts at the previous span's end and wraps to 0 past the last position, so a
        // backward jump is still found within count steps. Example: indices 0, 10, 30, 50,
        // previous end 2 and target 35 give the span 30 to 50 on the first step.
        for (unsigned int steps = 0; steps < count; ++steps) {
            from = to;
            to = from + 1 < count ? from + 1 : 0;
            const unsigned int at = indexAt(from);
            if (target == at || (at < target && target < indexAt(to)))
                break;
        }
        setSpan(from, to, static_cast<int>(indexAt(from)),
                static_cast<int>(indexAt(to)) - static_cast<int>(indexAt(from)));
    }
    // Unlike binarySearchKeyFrame, this always enters the chosen key frame.
    _currentKeyFrame = frameAt(from);
    _currentKeyFrame->onEnter(frameAt(to));
}

} // namespace studio::timeline
