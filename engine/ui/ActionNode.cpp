/*
 * Turns a widget's key frames, read from JSON or from a binary studio tree, into per-kind frame
 * lists, then into one playable action or a one-off pose. Both readers file frames through
 * fileFrame into the list of each frame's kind and bind the widget last. setUnitTime, or
 * refreshActionProperty directly, builds one sequence per non-empty list and a spawn over them.
 * playAction wraps that spawn in a sequence the widget runs. updateActionToTimeLine and
 * easingToFrame pose the widget at a chosen time without scheduling anything. Both the tracks and
 * the poses need a bound widget, so the frames can be read before a widget is bound, but nothing
 * plays until one is.
 */
#include "ui/ActionNode.h"

#include "actions/LKActionInterval.h"
#include "base/LKArray.h"
#include "scene/LKNode.h"
#include "studio/DictionaryHelper.h"
#include "studio/StudioNumbers.h"
#include "ui/ActionFrame.h"
#include "ui/ReaderSupport.h"
#include "ui/UIHelper.h"
#include "ui/Widget.h"

#include <cmath>
#include <rapidjson/document.h>
#include <utility>
#include <vector>

namespace lark::extension {

namespace {

using readers::forEachAttribute;
using readers::is;

// The index is not range-checked; callers stay below the list's count.
ActionFrame* frameAt(LKArray* frames, unsigned int index)
{
    return static_cast<ActionFrame*>(frames->objectAtIndex(index));
}

// Gives a frame made from one key frame record its shared index and easing, and files it.
void fileFrame(ActionNode* node, ActionFrame* frame, int frameIndex, int easingType,
    const std::vector<float>& easingParameters)
{
    frame->setFrameIndex(frameIndex);
    frame->setEasingType(easingType);
    frame->setEasingParameter(easingParameters);
    node->addFrame(frame);
    // Gives up the reference that new created, so the frame lives on only through what addFrame
    // keeps. A frame whose kind has no list is therefore not kept.
    frame->release();
}

} // namespace

ActionNode::ActionNode()
    : m_currentFrameIndex(0)
    , m_destFrameIndex(0)
    , m_fUnitTime(0.1f)
    , m_actionTag(0)
    , m_pActionSpawn(nullptr)
    , m_pAction(nullptr)
    , m_FrameArray(LKArray::create())
    , m_frameArrayNum(kKeyframeMax)
{
    // Kept by this node's own reference, which the destructor releases.
    m_FrameArray->retain();
    // One empty list per kind, so getFrameArray returns non-null for every kind below
    // m_frameArrayNum. The loops that call count() without a null check rely on this.
    for (int i = 0; i < m_frameArrayNum; ++i)
        m_FrameArray->addObject(LKArray::create());
}

ActionNode::~ActionNode()
{
    releaseActions();
    m_FrameArray->release();
}

void ActionNode::releaseActions()
{
    if (m_pActionSpawn)
        m_pActionSpawn->release();
    if (m_pAction)
        m_pAction->release();
    // Cleared so that a second call, or a later refresh, does not release the same action twice.
    m_pActionSpawn = nullptr;
    m_pAction = nullptr;
}

LKArray* ActionNode::getFrameArray(int kind) const
{
    // Out-of-range kinds give null rather than reading past the outer list.
    if (kind < 0 || kind >= m_frameArrayNum)
        return nullptr;
    return static_cast<LKArray*>(m_FrameArray->objectAtIndex(kind));
}

void ActionNode::addFrame(ActionFrame* frame)
{
    // A null frame, or one whose type is out of range, is dropped without effect.
    if (LKArray* frames = frame ? getFrameArray(frame->getFrameType()) : nullptr)
        frames->addObject(frame);
}

void ActionNode::initWithDictionary(const rapidjson::Value& value, LKObject* root)
{
    DictionaryHelper* json = DictionaryHelper::shareHelper();
    m_actionTag = json->getIntValue_json(value, "ActionTag");
    const int count = json->getArrayCount_json(value, "actionframelist");
    std::vector<float> parameters;
    // One record can yield up to five frames, one per kind present, and all of them share its
    // frameid, tweenType and easing parameters.
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& record = json->getSubDictionary_json(value, "actionframelist", i);
        const int frameIndex = json->getIntValue_json(record, "frameid");
        const int easingType = json->getIntValue_json(record, "tweenType");
        // The vector is reused across records and cleared here, so no easing parameters carry over
        // from the record before.
        parameters.clear();
        const int parameterCount = json->getArrayCount_json(record, "tweenParameter");
        for (int p = 0; p < parameterCount; ++p)
            parameters.push_back(json->getFloatValueFromArray_json(record, "tweenParameter", p));

        // Only the first key of each kind decides whether that kind is present. Its partner keys
        // (positiony, scaley, colorg, colorb) are read without a presence check.
        if (json->checkObjectExist_json(record, "positionx")) {
            auto* frame = new ActionMoveFrame();
            frame->setPosition(LKPoint(json->getFloatValue_json(record, "positionx"),
                json->getFloatValue_json(record, "positiony")));
            fileFrame(this, frame, frameIndex, easingType, parameters);
        }
        if (json->checkObjectExist_json(record, "scalex")) {
            auto* frame = new ActionScaleFrame();
            frame->setScaleX(json->getFloatValue_json(record, "scalex"));
            frame->setScaleY(json->getFloatValue_json(record, "scaley"));
            fileFrame(this, frame, frameIndex, easingType, parameters);
        }
        if (json->checkObjectExist_json(record, "rotation")) {
            auto* frame = new ActionRotationFrame();
            frame->setRotation(json->getFloatValue_json(record, "rotation"));
            fileFrame(this, frame, frameIndex, easingType, parameters);
        }
        if (json->checkObjectExist_json(record, "opacity")) {
            auto* frame = new ActionFadeFrame();
            frame->setOpacity(json->getIntValue_json(record, "opacity"));
            fileFrame(this, frame, frameIndex, easingType, parameters);
        }
        if (json->checkObjectExist_json(record, "colorr")) {
            auto* frame = new ActionTintFrame();
            frame->setColor(lkc3(actionFrameByte(json->getIntValue_json(record, "colorr")),
                actionFrameByte(json->getIntValue_json(record, "colorg")),
                actionFrameByte(json->getIntValue_json(record, "colorb"))));
            fileFrame(this, frame, frameIndex, easingType, parameters);
        }
    }
    // Binding comes after reading. The tracks are not built here; they are built by the
    // setUnitTime call that follows, which needs the bound widget.
    initActionNodeFromRoot(root);
}

void ActionNode::initWithBinary(StudioLoader* loader, const stExpStudioNode* node, LKObject* root)
{
    const stExpStudioNode* frameList = nullptr;
    // The attribute order does not matter here, because only the tag and the child holding the
    // frame list are taken.
    forEachAttribute(loader, node, [&](const stExpStudioNode* child, const char* name, const char* value) {
        if (is(name, "ActionTag"))
            m_actionTag = studioTextToInt(value);
        else if (is(name, "actionframelist"))
            frameList = child;
    });
    if (frameList) {
        std::vector<float> parameters;
        forEachAttribute(loader, frameList, [&](const stExpStudioNode* record, const char*, const char*) {
            // Every key frame starts from the defaults, so nothing a record leaves out is taken
            // from the one before it.
            int frameIndex = 0;
            int easingType = 0;
            float pendingX = 0;
            float pendingScaleX = 0;
            int pendingGreen = 255;
            int pendingBlue = 255;
            parameters.clear();
            forEachAttribute(
                loader, record, [&](const stExpStudioNode* attribute, const char* key, const char* text) {
                    // Attributes are handled in the order stored. frameid, tweenType and
                    // tweenParameter therefore apply only to frames created after them. A frame
                    // created earlier in the record keeps the defaults set above.
                    if (is(key, "frameid")) {
                        frameIndex = studioTextToInt(text);
                    } else if (is(key, "tweenType")) {
                        easingType = studioTextToInt(text);
                    } else if (is(key, "tweenParameter")) {
                        forEachAttribute(
                            loader, attribute, [&](const stExpStudioNode*, const char*, const char* number) {
                                parameters.push_back(studioTextToFloat(number));
                            });
                    } else if (is(key, "positionx")) {
                        pendingX = studioTextToFloat(text);
                    } else if (is(key, "positiony")) {
                        // positiony completes the move frame using the x read before it. If
                        // positiony comes first, x is 0.
                        auto* frame = new ActionMoveFrame();
                        frame->setPosition(LKPoint(pendingX, studioTextToFloat(text)));
                        fileFrame(this, frame, frameIndex, easingType, parameters);
                    } else if (is(key, "scalex")) {
                        pendingScaleX = studioTextToFloat(text);
                    } else if (is(key, "scaley")) {
                        // scaley completes the scale frame. A scalex that comes later in the
                        // record is not used.
                        auto* frame = new ActionScaleFrame();
                        frame->setScaleX(pendingScaleX);
                        frame->setScaleY(studioTextToFloat(text));
                        fileFrame(this, frame, frameIndex, easingType, parameters);
                    } else if (is(key, "rotation")) {
                        auto* frame = new ActionRotationFrame();
                        frame->setRotation(studioTextToFloat(text));
                        fileFrame(this, frame, frameIndex, easingType, parameters);
                    } else if (is(key, "opacity")) {
                        auto* frame = new ActionFadeFrame();
                        frame->setOpacity(studioTextToInt(text));
                        fileFrame(this, frame, frameIndex, easingType, parameters);
                    } else if (is(key, "colorb")) {
                        pendingBlue = studioTextToInt(text);
                    } else if (is(key, "colorg")) {
                        pendingGreen = studioTextToInt(text);
                    } else if (is(key, "colorr")) {
                        // colorr completes the tint frame. For example, the order colorb, colorg,
                        // colorr gives all three channels, while colorr first gives green and blue
                        // of 255.
                        auto* frame = new ActionTintFrame();
                        frame->setColor(lkc3(actionFrameByte(studioTextToInt(text)),
                            actionFrameByte(pendingGreen), actionFrameByte(pendingBlue)));
                        fileFrame(this, frame, frameIndex, easingType, parameters);
                    }
                });
        });
    }
    initActionNodeFromRoot(root);
}

void ActionNode::initActionNodeFromRoot(LKObject* root)
{
    // Only a widget root is searched. If nothing matches, the widget bound before stays bound.
    if (auto* widget = dynamic_cast<ui::Widget*>(root)) {
        if (ui::Widget* found = ui::UIHelper::seekActionWidgetByActionTag(widget, m_actionTag))
            m_actionNode.reset(found);
    }
}

void ActionNode::setUnitTime(float unitTime)
{
    m_fUnitTime = unitTime;
    // The tracks are rebuilt at once, because each step's duration is a frame span times the unit
    // time.
    refreshActionProperty();
}

LKNode* ActionNode::getActionNode()
{
    return m_actionNode.get();
}

float ActionNode::stepDuration(int fromIndex, int toIndex) const
{
    // For example, indexes 5 to 10 at 0.1 give 0.5 seconds. Indexes 10 to 5 give -0.5, which
    // becomes 0, as does an overflow to infinity or a NaN unit time.
    const float duration = (static_cast<float>(toIndex) - static_cast<float>(fromIndex)) * m_fUnitTime;
    return std::isfinite(duration) && duration > 0 ? duration : 0.0f;
}

LKSpawn* ActionNode::refreshActionProperty()
{
    // Without a widget, the spawn and sequence built earlier are kept.
    if (!getActionNode())
        return nullptr;
    LKArray* tracks = LKArray::create();
    for (int kind = 0; kind < m_frameArrayNum; ++kind) {
        LKArray* frames = getFrameArray(kind);
        if (frames->count() == 0)
            continue;
        LKArray* steps = LKArray::create();
        for (unsigned int j = 0; j < frames->count(); ++j) {
            ActionFrame* frame = frameAt(frames, j);
            LKActionInterval* step = nullptr;
            // The first frame of a list becomes a zero-length step, so the track snaps to it
            // first. Each later frame moves from its predecessor over the span between their
            // indexes, in the order the frames were filed.
            if (j == 0) {
                step = frame->getAction(0);
            } else {
                ActionFrame* previous = frameAt(frames, j - 1);
                step = frame->getAction(
                    stepDuration(previous->getFrameIndex(), frame->getFrameIndex()), previous);
            }
            if (step)
                steps->addObject(step);
        }
        if (LKSequence* track = LKSequence::create(steps))
            tracks->addObject(track);
    }
    // This also drops the played sequence. Until playAction runs again, runAction and stopAction
    // do nothing and isActionDoneOnce reports true.
    releaseActions();
    m_pActionSpawn = LKSpawn::create(tracks);
    if (m_pActionSpawn)
        m_pActionSpawn->retain();
    return m_pActionSpawn;
}

void ActionNode::playAction()
{
    // Needs a spawn, so refreshActionProperty must have succeeded first.
    if (!getActionNode() || !m_pActionSpawn)
        return;
    if (m_pAction)
        m_pAction->release();
    // The spawn is wrapped in a sequence of one, which is the object run on the widget and the one
    // whose isDone is checked.
    m_pAction = LKSequence::create(m_pActionSpawn, nullptr);
    if (m_pAction)
        m_pAction->retain();
    runAction();
}

void ActionNode::runAction()
{
    LKNode* node = getActionNode();
    if (node && m_pAction)
        node->runAction(m_pAction);
}

void ActionNode::stopAction()
{
    LKNode* node = getActionNode();
    if (node && m_pAction)
        node->stopAction(m_pAction);
}

bool ActionNode::isActionDoneOnce()
{
    // A widget that is gone has nothing left to play.
    if (!m_pAction || !getActionNode())
        return true;
    return m_pAction->isDone();
}

int ActionNode::getFirstFrameIndex() const
{
    bool any = false;
    int first = 0;
    for (int kind = 0; kind < m_frameArrayNum; ++kind) {
        LKArray* frames = getFrameArray(kind);
        if (frames->count() == 0)
            continue;
        // This takes the first filed frame of each list, not the smallest index in it. For
        // example, move lists starting at 3 and scale lists starting at 1 give 1.
        const int index = frameAt(frames, 0)->getFrameIndex();
        if (!any || index < first)
            first = index;
        any = true;
    }
    return first;
}

int ActionNode::getLastFrameIndex() const
{
    bool any = false;
    int last = 0;
    for (int kind = 0; kind < m_frameArrayNum; ++kind) {
        LKArray* frames = getFrameArray(kind);
        if (frames->count() == 0)
            continue;
        // This takes the last filed frame of each list, and the largest of those wins.
        const int index = frameAt(frames, frames->count() - 1)->getFrameIndex();
        if (!any || index > last)
            last = index;
        any = true;
    }
    return last;
}

bool ActionNode::updateActionToTimeLine(float time)
{
    bool found = false;
    for (int kind = 0; kind < m_frameArrayNum; ++kind) {
        LKArray* frames = getFrameArray(kind);
        // Each list stops at its first frame at or after t. A list whose frames all lie before t
        // is left as it is. A NaN time fails every comparison, so nothing is posed.
        for (unsigned int j = 0; j < frames->count(); ++j) {
            ActionFrame* frame = frameAt(frames, j);
            const float frameTime = frame->getFrameIndex() * m_fUnitTime;
            if (!(frameTime >= time))
                continue;
            if (frameTime == time) {
                easingToFrame(1, 1, nullptr, frame);
                found = true;
            } else if (j == 0) {
                easingToFrame(1, 1, nullptr, frame);
                // found is overwritten by every list that reaches this point, so the last such
                // list decides the result.
                found = false;
            } else {
                ActionFrame* previous = frameAt(frames, j - 1);
                const float duration = stepDuration(previous->getFrameIndex(), frame->getFrameIndex());
                // The widget is put in the previous frame's pose first, then eased toward this
                // frame.
                easingToFrame(duration, 1, nullptr, previous);
                // Frames no time apart: the later one holds.
                float fraction
                    = duration > 0 ? (time - previous->getFrameIndex() * m_fUnitTime) / duration : 1;
                // The clamp keeps the fraction within 0 to 1, for example for out-of-order frames
                // or a negative unit time.
                fraction = fraction < 0 ? 0 : (fraction > 1 ? 1 : fraction);
                easingToFrame(duration, fraction, previous, frame);
                found = true;
            }
            break;
        }
    }
    return found;
}

void ActionNode::easingToFrame(
    float duration, float fraction, ActionFrame* sourceFrame, ActionFrame* destinationFrame)
{
    LKNode* node = getActionNode();
    if (!node || !destinationFrame)
        return;
    // A new action is built on every call and is never scheduled. A single update at the fraction
    // sets the pose, and a fraction of 1 lands on the destination frame.
    LKActionInterval* action = destinationFrame->getAction(duration, sourceFrame);
    if (!action)
        return;
    action->startWithTarget(node);
    action->update(fraction);
}

} // namespace lark::extension
