/*
 * Plays scene-builder timelines on a tree of nodes. While loading, addNode gives each node its
 * tracks per sequence id and setBaseValue gives it resting property values, both kept in m_nodes
 * by the node's m_uID. Running a sequence stops every node, sets each track's first value, and
 * queues one action per keyframe segment through getAction and getEaseAction. It then puts
 * untracked properties back on their base values and schedules sequenceCompleted and the channels
 * on the root. sequenceCompleted tells the delegate and the script handler, then starts any
 * chained sequence.
 */
#include "builder/LKBAnimationManager.h"

#include "actions/LKActionEase.h"
#include "actions/LKActionInstant.h"
#include "actions/LKActionInterval.h"
#include "actions/LKPropertyActions.h"
#include "base/LKArray.h"
#include "base/LKDictionary.h"
#include "base/LKInteger.h"
#include "base/LKString.h"
#include "builder/LKBActions.h"
#include "builder/LKBContainers.h"
#include "builder/LKBProtocols.h"
#include "builder/LKBSequence.h"
#include "builder/LKNodeLoader.h"
#include "platform/LKCommon.h"
#include "render/LKSprite.h"
#include "render/LKSpriteFrame.h"
#include "scene/LKNode.h"
#include "scene/LKScriptSupport.h"

#include <cstdlib>
#include <set>
#include <vector>

namespace lark::extension {

namespace {

// Hands the completion handler to the script engine without owning it: the manager keeps the id
// and gives it back once, when it is cleared, replaced or the manager goes.
class BorrowedHandlerCall : public LKCallFunc {
public:
    // Stores the id directly in the base's script handler field.
    explicit BorrowedHandlerCall(int handler) { m_nScriptHandler = handler; }
    // The field is zeroed in the derived destructor body, which runs before the base destructor,
    // so no id is left in the call while the base is torn down.
    ~BorrowedHandlerCall() override { m_nScriptHandler = 0; }
};

// floatAt, intAt and stringAt give 0 or an empty string for a null array, an index past the end or
// an element of another type, so short or missing keyframe values read as zeros.
float floatAt(LKArray* array, unsigned int index)
{
    LKBValue* value = array && index < array->count() ? dynamic_cast<LKBValue*>(array->objectAtIndex(index)) : nullptr;
    return value ? value->getFloatValue() : 0.0f;
}

int intAt(LKArray* array, unsigned int index)
{
    LKBValue* value = array && index < array->count() ? dynamic_cast<LKBValue*>(array->objectAtIndex(index)) : nullptr;
    return value ? value->getIntValue() : 0;
}

std::string stringAt(LKArray* array, unsigned int index)
{
    LKString* text = array && index < array->count() ? dynamic_cast<LKString*>(array->objectAtIndex(index)) : nullptr;
    return text ? text->getCString() : "";
}

// The actions of a channel: for each keyframe the delay since the one before (when above 0), then
// what add appends for the keyframe's value; a sequence of them, or null when there are none.
template <class Add> LKObject* channelAction(LKBSequenceProperty* channel, Add add)
{
    LKArray* keyframes = channel ? channel->getKeyframes() : nullptr;
    if (!keyframes)
        return nullptr;
    LKArray* actions = LKArray::create();
    float lastTime = 0;
    LKObject* object = nullptr;
    LKARRAY_FOREACH(keyframes, object)
    {
        auto* keyframe = static_cast<LKBKeyframe*>(object);
        // Keyframes at 0.5 and 1.2 give a 0.5 delay, the first keyframe's actions, a 0.7 delay,
        // then the second keyframe's actions; equal times add no delay.
        const float delay = keyframe->getTime() - lastTime;
        lastTime = keyframe->getTime();
        if (delay > 0)
            actions->addObject(LKDelayTime::create(delay));
        add(dynamic_cast<LKArray*>(keyframe->getValue()), actions);
    }
    // Null only when the list stays empty.
    return actions->count() > 0 ? LKSequence::create(actions) : nullptr;
}

} // namespace

LKBAnimationManager::LKBAnimationManager()
    : m_pSequences(nullptr)
    , m_nAutoPlaySequenceId(0)
    , m_rootContainerSize(LKSizeZero)
    , m_pDelegate(nullptr)
    , m_pRunningSequence(nullptr)
    , m_pDocumentOutletNames(nullptr)
    , m_pDocumentCallbackNames(nullptr)
    , m_pDocumentCallbackControlEvents(nullptr)
    , m_pKeyframeCallbacks(nullptr)
    , m_pKeyframeCallFuncs(nullptr)
    , m_bJSControlled(false)
    , m_pOwner(nullptr)
    , m_nLuaHandler(0)
{
    // Builds the empty containers that the other methods read without null checks.
    init();
}

LKBAnimationManager::~LKBAnimationManager()
{
    // The script handler is removed first, then the retained containers, then the delegate's
    // retain.
    clearAnimationCompletedCallback();
    releaseContainers();
    setDelegate(nullptr);
}

void LKBAnimationManager::releaseContainers()
{
    lkbReleaseAndClear(m_pSequences);
    for (auto& entry : m_nodes) {
        lkbReleaseAndClear(entry.second.sequences);
        lkbReleaseAndClear(entry.second.baseValues);
    }
    m_nodes.clear();
    lkbReleaseAndClear(m_pDocumentOutletNames);
    releaseListed(m_documentOutletNodes);
    lkbReleaseAndClear(m_pDocumentCallbackNames);
    releaseListed(m_documentCallbackNodes);
    lkbReleaseAndClear(m_pDocumentCallbackControlEvents);
    lkbReleaseAndClear(m_pKeyframeCallbacks);
    lkbReleaseAndClear(m_pKeyframeCallFuncs);
    // Not retained: it points into m_pSequences, which is released just above.
    m_pRunningSequence = nullptr;
}

bool LKBAnimationManager::init()
{
    // Releasing first lets init run again on a used manager without leaking the old containers.
    releaseContainers();
    m_pSequences = lkbNewArray();
    m_pDocumentOutletNames = lkbNewArray();
    m_pDocumentCallbackNames = lkbNewArray();
    m_pDocumentCallbackControlEvents = lkbNewArray();
    m_pKeyframeCallbacks = lkbNewArray();
    m_pKeyframeCallFuncs = new LKDictionary();
    return true;
}

void LKBAnimationManager::setSequences(LKArray* sequences)
{
    // Retaining before releasing keeps the array alive when the same array is passed again; null
    // is replaced by an empty array.
    if (sequences)
        sequences->retain();
    lkbReleaseAndClear(m_pSequences);
    m_pSequences = sequences ? sequences : lkbNewArray();
    // The running sequence belonged to the old array and was never retained, so it is dropped.
    m_pRunningSequence = nullptr;
}

void LKBAnimationManager::setDelegate(LKBAnimationManagerDelegate* delegate)
{
    // Only delegates that are also LKObjects are retained, and the new one is retained before the
    // old one is released, so passing the current delegate again keeps it alive.
    if (LKObject* object = dynamic_cast<LKObject*>(delegate))
        object->retain();
    if (LKObject* old = dynamic_cast<LKObject*>(m_pDelegate))
        old->release();
    m_pDelegate = delegate;
}

const char* LKBAnimationManager::getRunningSequenceName() const
{
    return m_pRunningSequence ? m_pRunningSequence->getName() : nullptr;
}

void LKBAnimationManager::addDocumentOutletName(std::string name)
{
    m_pDocumentOutletNames->addObject(LKString::create(name));
}

void LKBAnimationManager::addDocumentOutletNode(LKNode* node)
{
    listNode(m_documentOutletNodes, node);
}

LKArray* LKBAnimationManager::getDocumentOutletNodes() const
{
    return listedNodes(m_documentOutletNodes);
}

void LKBAnimationManager::addDocumentCallbackName(std::string name)
{
    m_pDocumentCallbackNames->addObject(LKString::create(name));
}

void LKBAnimationManager::addDocumentCallbackNode(LKNode* node)
{
    listNode(m_documentCallbackNodes, node);
}

LKArray* LKBAnimationManager::getDocumentCallbackNodes() const
{
    return listedNodes(m_documentCallbackNodes);
}

void LKBAnimationManager::setRootNode(LKNode* node)
{
    LKNode* old = m_rootNode.get();
    // Nothing changes when the root is the same node; otherwise relistRoot moves the lists over to
    // the new root.
    if (old == node)
        return;
    m_rootNode.reset(node);
    relistRoot(old, node);
}

void LKBAnimationManager::listNode(std::vector<ListedNode>& list, LKNode* node)
{
    if (!node)
        return;
    ListedNode entry;
    // The root is held through the same kind of handle as m_rootNode rather than retained; every
    // other node gets a retain that releaseListed gives back.
    if (node == m_rootNode.get()) {
        entry.root.reset(node);
    } else {
        node->retain();
        entry.retained = node;
    }
    list.push_back(std::move(entry));
}

LKArray* LKBAnimationManager::listedNodes(const std::vector<ListedNode>& list)
{
    // Capacity is at least 1, and entries whose handle no longer yields a node are skipped, so the
    // array can be shorter than the list.
    LKArray* nodes = LKArray::createWithCapacity(static_cast<unsigned int>(list.size() > 0 ? list.size() : 1));
    for (const ListedNode& entry : list) {
        if (LKNode* node = entry.get())
            nodes->addObject(node);
    }
    return nodes;
}

void LKBAnimationManager::releaseListed(std::vector<ListedNode>& list)
{
    for (ListedNode& entry : list)
        lkbReleaseAndClear(entry.retained);
    list.clear();
}

void LKBAnimationManager::relistRoot(LKNode* oldRoot, LKNode* newRoot)
{
    for (std::vector<ListedNode>* list : {&m_documentOutletNodes, &m_documentCallbackNodes}) {
        for (ListedNode& entry : *list) {
            LKNode* node = entry.get();
            if (!node)
                continue;
            // An entry for the old root loses its handle and gains a retain, because the root
            // handle no longer covers it; an entry for the new root that held a retain switches to
            // the handle and releases the retain.
            if (node == oldRoot && !entry.retained) {
                node->retain();
                entry.retained = node;
                entry.root.reset();
            } else if (node == newRoot && entry.retained) {
                entry.root.reset(node);
                lkbReleaseAndClear(entry.retained);
            }
        }
    }
}

void LKBAnimationManager::addDocumentCallbackControlEvents(unsigned int events)
{
    m_pDocumentCallbackControlEvents->addObject(LKInteger::create(static_cast<int>(events)));
}

LKBAnimationManager::NodeRecord* LKBAnimationManager::findRecord(LKNode* node)
{
    if (!node)
        return nullptr;
    auto found = m_nodes.find(node->m_uID);
    return found == m_nodes.end() ? nullptr : &found->second;
}

LKBAnimationManager::NodeRecord& LKBAnimationManager::recordFor(LKNode* node)
{
    // operator[] creates an empty record the first time a node is seen, and the handle is pointed
    // at the node on every call.
    NodeRecord& record = m_nodes[node->m_uID];
    record.node.reset(node);
    return record;
}

void LKBAnimationManager::addNode(LKNode* node, LKDictionary* sequences)
{
    if (!node || !sequences)
        return;
    NodeRecord& record = recordFor(node);
    // Retained before the old dictionary is released, so passing the record's current dictionary
    // again keeps it alive.
    sequences->retain();
    lkbReleaseAndClear(record.sequences);
    record.sequences = sequences;
}

void LKBAnimationManager::setBaseValue(LKObject* value, LKNode* node, const char* propertyName)
{
    if (!value || !node || !propertyName)
        return;
    NodeRecord& record = recordFor(node);
    // Base values are created lazily, and setting the same property again replaces the earlier
    // value.
    if (!record.baseValues)
        record.baseValues = new LKDictionary();
    record.baseValues->setObject(value, propertyName);
}

LKObject* LKBAnimationManager::getBaseValue(LKNode* node, const char* propertyName)
{
    NodeRecord* record = findRecord(node);
    if (!record || !record->baseValues || !propertyName)
        return nullptr;
    return record->baseValues->objectForKey(propertyName);
}

void LKBAnimationManager::moveAnimationsFromNode(LKNode* fromNode, LKNode* toNode)
{
    if (!fromNode || !toNode || fromNode == toNode)
        return;
    auto found = m_nodes.find(fromNode->m_uID);
    if (found == m_nodes.end())
        return;
    // The record is copied out before erase, and its retained dictionaries pass to the target; a
    // dictionary the source lacks leaves the target's own in place.
    NodeRecord moved = found->second;
    m_nodes.erase(found);
    NodeRecord& target = recordFor(toNode);
    if (moved.sequences) {
        lkbReleaseAndClear(target.sequences);
        target.sequences = moved.sequences;
    }
    if (moved.baseValues) {
        lkbReleaseAndClear(target.baseValues);
        target.baseValues = moved.baseValues;
    }
}

const LKSize& LKBAnimationManager::getContainerSize(LKNode* node)
{
    return node ? node->getContentSize() : m_rootContainerSize;
}

LKSize LKBAnimationManager::parentSize(LKNode* node)
{
    LKNode* parent = node ? node->getParent() : nullptr;
    return parent ? parent->getContentSize() : m_rootContainerSize;
}

int LKBAnimationManager::getSequenceId(const char* sequenceName)
{
    // -1 stands for no match, either a null name or a name no sequence has; with duplicate names
    // the first one in the array wins.
    if (!sequenceName)
        return -1;
    const std::string name = sequenceName;
    LKObject* object = nullptr;
    LKARRAY_FOREACH(m_pSequences, object)
    {
        auto* sequence = static_cast<LKBSequence*>(object);
        if (name == sequence->getName())
            return sequence->getSequenceId();
    }
    return -1;
}

LKBSequence* LKBAnimationManager::getSequence(int sequenceId)
{
    LKObject* object = nullptr;
    LKARRAY_FOREACH(m_pSequences, object)
    {
        auto* sequence = static_cast<LKBSequence*>(object);
        if (sequence->getSequenceId() == sequenceId)
            return sequence;
    }
    return nullptr;
}

LKPoint LKBAnimationManager::absolutePosition(LKNode* node, LKObject* value)
{
    auto* point = dynamic_cast<LKArray*>(value);
    // The third element of the node's position base value is the position type; a missing base
    // value reads as type 0.
    auto* base = dynamic_cast<LKArray*>(getBaseValue(node, "position"));
    const int type = intAt(base, 2);
    return getAbsolutePosition(LKPoint(floatAt(point, 0), floatAt(point, 1)), type, parentSize(node), "position");
}

LKActionInterval* LKBAnimationManager::getAction(
    LKBKeyframe* previous, LKBKeyframe* keyframe, const char* propertyName, LKNode* node)
{
    if (!keyframe || !propertyName || !node)
        return nullptr;
    // A segment lasts from the previous keyframe; with no previous keyframe it runs from time 0,
    // which is how setAnimatedProperty makes a tween of tweenDuration.
    const float duration = keyframe->getTime() - (previous ? previous->getTime() : 0.0f);
    const std::string name = propertyName;
    LKObject* value = keyframe->getValue();
    auto* scalar = dynamic_cast<LKBValue*>(value);
    auto* pair = dynamic_cast<LKArray*>(value);
    // Rotation, opacity and visibility need a scalar value, while position, scale and skew need an
    // array; a value of another shape falls through to the log and gives null.
    if (name == "rotationX" && scalar)
        return LKBRotateXTo::create(duration, scalar->getFloatValue());
    if (name == "rotationY" && scalar)
        return LKBRotateYTo::create(duration, scalar->getFloatValue());
    if (name == "rotation" && scalar)
        return LKBRotateTo::create(duration, scalar->getFloatValue());
    if (name == "opacity" && scalar)
        return LKFadeTo::create(duration, scalar->getByteValue());
    if (name == "color") {
        if (auto* color = dynamic_cast<lkColor3BWapper*>(value)) {
            const lkColor3B c = color->getColor();
            return LKTintTo::create(duration, c.r, c.g, c.b);
        }
    } else if (name == "visible" && scalar) {
        // Visibility is not interpolated: it waits out the whole segment and then switches, as
        // displayFrame does below.
        LKFiniteTimeAction* change = scalar->getBoolValue() ? static_cast<LKFiniteTimeAction*>(LKShow::create())
                                                            : static_cast<LKFiniteTimeAction*>(LKHide::create());
        return LKSequence::createWithTwoActions(LKDelayTime::create(duration), change);
    } else if (name == "displayFrame") {
        if (auto* frame = dynamic_cast<LKSpriteFrame*>(value))
            return LKSequence::createWithTwoActions(LKDelayTime::create(duration), LKBSetSpriteFrame::create(frame));
    } else if (name == "position" && pair) {
        return LKMoveTo::create(duration, absolutePosition(node, value));
    } else if (name == "scale" && pair) {
        auto* base = dynamic_cast<LKArray*>(getBaseValue(node, "scale"));
        float x = floatAt(pair, 0);
        float y = floatAt(pair, 1);
        // A scale base type of 1 multiplies both factors by lkbResolutionScale; for example, 0.5
        // with a resolution scale of 2 becomes 1.
        if (intAt(base, 2) == 1) {
            x *= lkbResolutionScale;
            y *= lkbResolutionScale;
        }
        return LKScaleTo::create(duration, x, y);
    } else if (name == "skew" && pair) {
        return LKSkewTo::create(duration, floatAt(pair, 0), floatAt(pair, 1));
    }
    LKLog("LKBReader: Failed to create animation for property: %s", propertyName);
    return nullptr;
}

LKActionInterval* LKBAnimationManager::getEaseAction(LKActionInterval* action, int easingType, float easingOpt)
{
    // Sequences, as built for visible and displayFrame, are never eased and come back unchanged.
    if (!action || dynamic_cast<LKSequence*>(action))
        return action;
    switch (easingType) {
    // Type 0 jumps to the end at the segment start and type 1 keeps the action linear; types 2 to
    // 7 pass easingOpt as the curve option, and the rest take none.
    case 0: return LKBEaseInstant::create(action);
    case 1: return action;
    case 2: return LKEaseIn::create(action, easingOpt);
    case 3: return LKEaseOut::create(action, easingOpt);
    case 4: return LKEaseInOut::create(action, easingOpt);
    case 5: return LKEaseElasticIn::create(action, easingOpt);
    case 6: return LKEaseElasticOut::create(action, easingOpt);
    case 7: return LKEaseElasticInOut::create(action, easingOpt);
    case 8: return LKEaseBounceIn::create(action);
    case 9: return LKEaseBounceOut::create(action);
    case 10: return LKEaseBounceInOut::create(action);
    case 11: return LKEaseBackIn::create(action);
    case 12: return LKEaseBackOut::create(action);
    case 13: return LKEaseBackInOut::create(action);
    default:
        LKLog("LKBReader: Unkown easing type %d", easingType);
        return action;
    }
}

void LKBAnimationManager::runAction(LKNode* node, LKBSequenceProperty* track, float tweenDuration)
{
    LKArray* keyframes = track ? track->getKeyframes() : nullptr;
    // Fewer than two keyframes give no segment; a single keyframe is applied only through
    // setFirstFrame.
    if (!node || !keyframes || keyframes->count() < 2)
        return;
    LKArray* actions = LKArray::create();
    auto* first = static_cast<LKBKeyframe*>(keyframes->objectAtIndex(0));
    // The wait covers the first keyframe's time plus the tween: a first keyframe at 0.2 with a 0.3
    // tween waits 0.5, while setFirstFrame tweens to that first value over the 0.3.
    const float delay = first->getTime() + tweenDuration;
    if (delay > 0)
        actions->addObject(LKDelayTime::create(delay));
    for (unsigned int i = 1; i < keyframes->count(); ++i) {
        auto* previous = static_cast<LKBKeyframe*>(keyframes->objectAtIndex(i - 1));
        auto* keyframe = static_cast<LKBKeyframe*>(keyframes->objectAtIndex(i));
        if (LKActionInterval* action = getAction(previous, keyframe, track->getName(), node)) {
            // A segment takes the easing of the keyframe it leaves, not of the one it reaches.
            if (LKActionInterval* eased = getEaseAction(action, previous->getEasingType(), previous->getEasingOpt()))
                actions->addObject(eased);
        }
    }
    if (LKSequence* sequence = LKSequence::create(actions))
        node->runAction(sequence);
}

void LKBAnimationManager::setFirstFrame(LKNode* node, LKBSequenceProperty* track, float tweenDuration)
{
    if (!node || !track)
        return;
    LKArray* keyframes = track->getKeyframes();
    LKObject* value = nullptr;
    // With no keyframes, the track falls back to the node's base value for that property.
    if (keyframes && keyframes->count() > 0)
        value = static_cast<LKBKeyframe*>(keyframes->objectAtIndex(0))->getValue();
    else
        value = getBaseValue(node, track->getName());
    setAnimatedProperty(track->getName(), node, value, tweenDuration);
}

void LKBAnimationManager::setAnimatedProperty(const char* propertyName, LKNode* node, LKObject* value, float tweenDuration)
{
    if (!propertyName || !node || !value)
        return;
    // A positive tween builds a one-off keyframe at time tweenDuration with no previous keyframe,
    // so getAction returns an action lasting exactly the tween and the value is reached by
    // animation rather than set.
    if (tweenDuration > 0) {
        LKBKeyframe* keyframe = new LKBKeyframe();
        keyframe->autorelease();
        keyframe->setValue(value);
        keyframe->setTime(tweenDuration);
        keyframe->setEasingType(1);
        if (LKActionInterval* action = getAction(nullptr, keyframe, propertyName, node))
            node->runAction(action);
        return;
    }
    const std::string name = propertyName;
    auto* scalar = dynamic_cast<LKBValue*>(value);
    auto* pair = dynamic_cast<LKArray*>(value);
    // Without a tween the value is set at once, read the same way getAction reads it.
    if (name == "position" && pair) {
        node->setPosition(absolutePosition(node, value));
    } else if (name == "scale" && pair) {
        auto* base = dynamic_cast<LKArray*>(getBaseValue(node, "scale"));
        setRelativeScale(node, floatAt(pair, 0), floatAt(pair, 1), intAt(base, 2), "scale");
    } else if (name == "skew" && pair) {
        node->setSkewX(floatAt(pair, 0));
        node->setSkewY(floatAt(pair, 1));
    } else if (name == "rotation" && scalar) {
        node->setRotation(scalar->getFloatValue());
    } else if (name == "rotationX" && scalar) {
        node->setRotationX(scalar->getFloatValue());
    } else if (name == "rotationY" && scalar) {
        node->setRotationY(scalar->getFloatValue());
    } else if (name == "opacity" && scalar) {
        node->setOpacity(scalar->getByteValue());
    } else if (name == "displayFrame") {
        auto* sprite = dynamic_cast<LKSprite*>(node);
        auto* frame = dynamic_cast<LKSpriteFrame*>(value);
        if (sprite && frame)
            sprite->setDisplayFrame(frame);
    } else if (name == "color") {
        if (auto* color = dynamic_cast<lkColor3BWapper*>(value))
            node->setColor(color->getColor());
    } else if (name == "visible" && scalar) {
        node->setVisible(scalar->getBoolValue());
    } else {
        LKLog("unsupported property name is %s", propertyName);
    }
}

void LKBAnimationManager::runAnimationsForSequenceIdTweenDuration(int sequenceId, float tweenDuration)
{
    LKNode* root = getRootNode();
    // Stopping the root also cancels a pending completion and the channel actions of the sequence
    // run before.
    if (root)
        root->stopAllActions();
    // A copy: setting properties never adds records, but scripts may run this from a delegate.
    std::vector<NodeRecord> records;
    for (const auto& entry : m_nodes)
        records.push_back(entry.second);
    for (const NodeRecord& record : records) {
        // A node a script took out of the tree and let go has nothing left to play.
        LKNode* node = record.node.get();
        if (!node)
            continue;
        // Each node's running actions are stopped before new ones start, so a new run does not
        // stack on the old one.
        node->stopAllActions();
        std::set<std::string> seen;
        auto* tracks = record.sequences ? dynamic_cast<LKDictionary*>(record.sequences->objectForKey(sequenceId)) : nullptr;
        if (tracks) {
            LKDictElement* element = nullptr;
            LKDICT_FOREACH(tracks, element)
            {
                auto* track = static_cast<LKBSequenceProperty*>(element->getObject());
                seen.insert(track->getName());
                // The first value is set, or tweened to, before the keyframe actions are queued,
                // and runAction's first delay waits out that tween.
                setFirstFrame(node, track, tweenDuration);
                runAction(node, track, tweenDuration);
            }
        }
        if (record.baseValues) {
            LKDictElement* element = nullptr;
            LKDICT_FOREACH(record.baseValues, element)
            {
                // Only properties with no track in this sequence are restored, so a track's first
                // value is not overwritten; with a tween they are animated back.
                if (!seen.count(element->getStrKey()) && element->getObject())
                    setAnimatedProperty(element->getStrKey(), node, element->getObject(), tweenDuration);
            }
        }
    }
    LKBSequence* sequence = getSequence(sequenceId);
    if (!sequence || !root) {
        // Nothing to play: the nodes are back on their base values and no completion follows.
        m_pRunningSequence = nullptr;
        return;
    }
    // Completion is scheduled on the root after the sequence length plus the tween.
    root->runAction(LKSequence::createWithTwoActions(
        LKDelayTime::create(sequence->getDuration() + tweenDuration),
        LKCallFunc::create(this, callfunc_selector(LKBAnimationManager::sequenceCompleted))));
    // Callback and sound channels run on the root alongside the completion action, timed from the
    // start without the tween.
    if (sequence->getCallbackChannel()) {
        if (auto* action = dynamic_cast<LKAction*>(actionForCallbackChannel(sequence->getCallbackChannel())))
            root->runAction(action);
    }
    if (sequence->getSoundChannel()) {
        if (auto* action = dynamic_cast<LKAction*>(actionForSoundChannel(sequence->getSoundChannel())))
            root->runAction(action);
    }
    // Not retained; setSequences and releaseContainers clear it when its array goes.
    m_pRunningSequence = sequence;
}

void LKBAnimationManager::runAnimationsForSequenceNamedTweenDuration(const char* name, float tweenDuration)
{
    // An unknown name becomes -1, which restores base values and plays nothing unless some
    // sequence has id -1.
    runAnimationsForSequenceIdTweenDuration(getSequenceId(name), tweenDuration);
}

void LKBAnimationManager::runAnimationsForSequenceNamed(const char* name)
{
    runAnimationsForSequenceNamedTweenDuration(name, 0);
}

LKObject* LKBAnimationManager::actionForCallbackChannel(LKBSequenceProperty* channel)
{
    return channelAction(channel, [this](LKArray* value, LKArray* actions) {
        const std::string name = stringAt(value, 0);
        const int target = std::atoi(stringAt(value, 1).c_str());
        // Script-controlled documents look up the call function registered by setCallFunc under
        // the key target:name, such as 1:onHit, and queue a copy of it.
        if (m_bJSControlled) {
            const std::string key = std::to_string(target) + ":" + name;
            if (auto* callFunc = dynamic_cast<LKCallFunc*>(m_pKeyframeCallFuncs->objectForKey(key))) {
                LKObject* copy = callFunc->copy();
                copy->autorelease();
                actions->addObject(copy);
            }
            return;
        }
        // Otherwise target 1 means the root node and 2 means the owner; any other target, or an
        // empty name, adds nothing for this keyframe, though its delay stays.
        LKObject* targetObject = target == 1 ? static_cast<LKObject*>(getRootNode()) : target == 2 ? m_pOwner : nullptr;
        if (!targetObject || name.empty())
            return;
        // Only targets that resolve selectors can receive callbacks, and an unresolved name adds
        // nothing.
        if (auto* resolver = dynamic_cast<LKBSelectorResolver*>(targetObject)) {
            if (SEL_CallFuncN selector = resolver->resolveCallFuncSelector(targetObject, name.c_str()))
                actions->addObject(LKCallFuncN::create(targetObject, selector));
        }
    });
}

LKObject* LKBAnimationManager::actionForSoundChannel(LKBSequenceProperty* channel)
{
    return channelAction(channel, [](LKArray* value, LKArray* actions) {
        // The value is [file, pitch, pan, gain] as strings, and strtof reads text that is not a
        // number as 0.
        actions->addObject(LKBSoundEffect::actionWithSoundFile(stringAt(value, 0),
            std::strtof(stringAt(value, 1).c_str(), nullptr), std::strtof(stringAt(value, 2).c_str(), nullptr),
            std::strtof(stringAt(value, 3).c_str(), nullptr)));
    });
}

void LKBAnimationManager::sequenceCompleted()
{
    // Kept alive through the callbacks: a delegate or script may drop the document.
    retain();
    const std::string name = m_pRunningSequence ? m_pRunningSequence->getName() : "";
    const int chained = m_pRunningSequence ? m_pRunningSequence->getChainedSequenceId() : -1;
    // Cleared before the callbacks, so a sequence a delegate starts stays recorded as running; a
    // chained sequence started below replaces it.
    m_pRunningSequence = nullptr;
    m_sLastCompletedSequenceName = name;
    if (m_pDelegate)
        m_pDelegate->sequenceNamedCompleted(name.c_str());
    if (m_nLuaHandler) {
        if (LKScriptEngineProtocol* engine = LKScriptEngineManager::sharedManager()->getScriptEngine()) {
            // The call exists only for this event and is released right after; its destructor
            // leaves the handler id with the manager.
            BorrowedHandlerCall* call = new BorrowedHandlerCall(m_nLuaHandler);
            engine->executeCallFuncActionEvent(call);
            call->release();
        }
    }
    // -1 means there is no chained sequence; a chained one starts without a tween.
    if (chained != -1)
        runAnimationsForSequenceIdTweenDuration(chained, 0);
    release();
}

void LKBAnimationManager::setCallFunc(LKCallFunc* callFunc, const std::string& key)
{
    // Keys must match the target:name form built in actionForCallbackChannel; a second call
    // function under the same key replaces the first, and null is ignored.
    if (callFunc)
        m_pKeyframeCallFuncs->setObject(callFunc, key);
}

void LKBAnimationManager::setAnimationCompletedCallback(int handler)
{
    // Passing the current id again does nothing; a different one first removes the old handler
    // from the script engine, and passing 0 just clears it.
    if (handler == m_nLuaHandler)
        return;
    clearAnimationCompletedCallback();
    m_nLuaHandler = handler;
}

void LKBAnimationManager::clearAnimationCompletedCallback()
{
    if (m_nLuaHandler) {
        if (LKScriptEngineProtocol* engine = LKScriptEngineManager::sharedManager()->getScriptEngine())
            engine->removeScriptHandler(m_nLuaHandler);
    }
    m_nLuaHandler = 0;
}

} // namespace lark::extension
