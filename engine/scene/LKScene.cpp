/*
 * Runs a scene's touch handling. Nodes register as touchable. When a sequence starts with no
 * targets held, the registered nodes are sorted topmost first and walked, and each eligible node
 * hit by a touch becomes a target once its ancestors' capture callbacks agree. Later events of the
 * sequence go only to the held targets, and fingers that arrive while targets exist reach those
 * targets as added touches. The ids of touches that are down are kept, so lifting one finger ends
 * the sequence only when no other remains. visit resets the frame's draw numbering, which the
 * topmost-first sort reads.
 */
#include "scene/LKScene.h"

#include "base/LKArray.h"
#include "base/LKSet.h"
#include "base/ObjectSnapshot.h"
#include "scene/LKDirector.h"
#include "scene/LKTouch.h"
#include "scene/LKTouchDispatcher.h"
#include "scene/LKTouchTargetNode.h"

namespace lark {

namespace {

// Holds one reference on an object for the life of a block, so a callback that drops every other
// reference cannot destroy it mid-walk. The object must not be null, since the constructor calls
// retain on it at once.
class RetainScope {
public:
    explicit RetainScope(LKObject* object)
        : m_object(object)
    {
        m_object->retain();
    }
    ~RetainScope() { m_object->release(); }

    // Copying is barred so that each retain is paired with exactly one release.
    RetainScope(const RetainScope&) = delete;
    RetainScope& operator=(const RetainScope&) = delete;

private:
    LKObject* m_object;
};

// The node and its ancestors below the scene, the node first; retained, since callbacks may
// take nodes out of the tree while the path is walked.
void collectPath(LKNode* node, LKNode* scene, ObjectSnapshot& path)
{
    // Stops at the scene, or after the root for a node outside it, so the scene is never in a
    // path. path[0] is the node and the last entry its highest ancestor.
    for (LKNode* n = node; n && n != scene; n = n->getParent())
        path.add(n);
}

// Scenes being visited right now; main thread only.
int s_sceneVisitDepth = 0;

// Raises the visit depth for its block and lowers it however the block is left, so the depth reads
// zero again once the outermost scene finishes.
class SceneVisitScope {
public:
    SceneVisitScope() { ++s_sceneVisitDepth; }
    ~SceneVisitScope() { --s_sceneVisitDepth; }

    SceneVisitScope(const SceneVisitScope&) = delete;
    SceneVisitScope& operator=(const SceneVisitScope&) = delete;
};

} // namespace

// Starts with room for 100 touchable nodes and 10 targets. Dispatching stays off until the first
// node registers.
LKScene::LKScene()
    : m_touchableNodes(new LKArray(100))
    , m_touchingTargets(new LKArray(10))
    , m_touchDispatchingEnabled(false)
    , m_registeredWithDispatcher(false)
{
}

// Releases the two arrays allocated in the constructor.
LKScene::~LKScene()
{
    m_touchableNodes->release();
    m_touchingTargets->release();
}

// Returns an autoreleased scene. If init fails, it deletes the object and returns null.
LKScene* LKScene::create()
{
    LKScene* scene = new LKScene();
    if (scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

bool LKScene::init()
{
    setContentSize(LKDirector::sharedDirector()->getWinSize());
    return true;
}

void LKScene::visit()
{
    // One numbering per frame: a scene drawn inside another's visit (a transition's scenes, a
    // render texture's snapshot) carries on with the outer count, so touch order stays drawing order.
    if (s_sceneVisitDepth == 0)
        g_drawOrder = 0;
    // Created after the reset, so scenes visited inside this one see a depth above zero and keep
    // counting.
    SceneVisitScope scope;
    LKNode::visit();
}

void LKScene::cleanup()
{
    // Clearing the flag lets a later enableTouchDispatching register with the dispatcher again,
    // matching the removeDelegate call below.
    m_registeredWithDispatcher = false;
    // Dropping the held targets ends any sequence in progress, so its remaining events find no
    // target.
    m_touchableNodes->removeAllObjects();
    m_touchingTargets->removeAllObjects();
    if (LKTouchDispatcher* dispatcher = LKDirector::sharedDirector()->getTouchDispatcher())
        dispatcher->removeDelegate(this);
    LKNode::cleanup();
}

// Null and duplicates are ignored, so a node is listed at most once. The first node turns
// dispatching on.
void LKScene::addTouchableNode(LKNode* node)
{
    if (!node || m_touchableNodes->containsObject(node))
        return;
    m_touchableNodes->addObject(node);
    if (!m_touchDispatchingEnabled)
        enableTouchDispatching();
}

void LKScene::enableTouchDispatching()
{
    // With no dispatcher yet, the scene stays unregistered but dispatching is still marked on. A
    // later call to this method retries the registration.
    if (!m_registeredWithDispatcher) {
        if (LKTouchDispatcher* dispatcher = LKDirector::sharedDirector()->getTouchDispatcher()) {
            dispatcher->addStandardDelegate(this, 0);
            m_registeredWithDispatcher = true;
        }
    }
    m_touchDispatchingEnabled = true;
}

void LKScene::removeTouchableNode(LKNode* node)
{
    if (!node)
        return;
    m_touchableNodes->removeObject(node);
    // Emptying the list turns dispatching off but keeps the dispatcher registration.
    // lkTouchesBegan then ignores new sequences until a node registers again.
    if (m_touchableNodes->count() == 0 && m_touchDispatchingEnabled)
        m_touchDispatchingEnabled = false;
}

// Stable insertion sort, in place on the array's storage, by descending draw order, so the node
// drawn last is tried first. Draw orders 3, 7, 5 become 7, 5, 3, and two nodes with order 5 keep
// their relative places because the shift test is strict.
void LKScene::sortAllTouchableNodes(LKArray* nodes)
{
    LKObject** arr = nodes->data->arr;
    const unsigned int count = nodes->data->num;
    for (unsigned int i = 1; i < count; ++i) {
        LKObject* item = arr[i];
        const int order = static_cast<LKNode*>(item)->getDrawOrder();
        unsigned int j = i;
        while (j > 0 && static_cast<LKNode*>(arr[j - 1])->getDrawOrder() < order) {
            arr[j] = arr[j - 1];
            --j;
        }
        arr[j] = item;
    }
}

// Walks past the scene to the tree's root; the scene's own overrides always report capture
// enabled. Any stopped, hidden or non-capturing ancestor rules the node out.
bool LKScene::isEligibleTarget(LKNode* node)
{
    for (LKNode* n = node; n; n = n->getParent()) {
        if (!n->isRunning() || !n->isVisible() || !n->isTouchCaptureEnabled())
            return false;
    }
    return true;
}

void LKScene::lkTouchesBegan(LKSet* touches, LKEvent* event)
{
    if (!m_touchDispatchingEnabled || !touches)
        return;
    // Recorded before any dispatch, so the ended handler can tell whether other fingers are still
    // down.
    for (LKObject* object : *touches)
        m_touchingIds.insert(static_cast<LKTouch*>(object)->getID());

    // While targets are held, new fingers join the current sequence as added touches instead of
    // starting a new hit search.
    if (m_touchingTargets->count() > 0) {
        dispatchingTouchEvent(touches, event, kLKTouchEventAdded);
        return;
    }

    // Keeps the scene alive in case a callback drops its last other reference.
    RetainScope keepScene(this);
    // Sorted on every new sequence because draw orders are renumbered on each frame's visit.
    sortAllTouchableNodes(m_touchableNodes);
    // Callbacks may add or remove touchable nodes; that changes only later searches.
    ObjectSnapshot nodes(m_touchableNodes->data);
    for (unsigned int i = 0; i < nodes.count(); ++i) {
        LKNode* node = static_cast<LKNode*>(nodes[i]);
        if (!isEligibleTarget(node))
            continue;

        const LKRect box = node->getCascadeBoundingBox();
        LKTouchTargetNode* target = nullptr;
        for (LKObject* object : *touches) {
            LKTouch* touch = static_cast<LKTouch*>(object);
            if (!box.containsPoint(touch->getLocation()))
                continue;
            // The target is created on the first touch inside the box. In one-by-one mode it takes
            // that touch's id and the search over touches stops, so one target follows one finger;
            // in all-at-once mode any hit is enough.
            if (!target)
                target = LKTouchTargetNode::create(node);
            if (target->getTouchMode() == kLKTouchesOneByOne) {
                target->setTouchId(touch->getID());
                break;
            }
        }
        if (!target)
            continue;

        ObjectSnapshot path;
        collectPath(node, this, path);
        if (target->getTouchMode() == kLKTouchesOneByOne) {
            LKTouch* touch = target->findTouch(touches);
            bool captured = true;
            // Capture is asked from the highest ancestor below the scene down to the node itself.
            // The first refusal drops this node, and the search moves to the next node without
            // applying this one's swallow setting.
            for (unsigned int p = path.count(); p-- > 0;) {
                if (!static_cast<LKNode*>(path[p])->lkTouchCaptureBegan(touch, node)) {
                    captured = false;
                    break;
                }
            }
            if (!captured)
                continue;
            // The target is kept only when the node accepts the touch.
            if (node->lkTouchBegan(touch, event))
                m_touchingTargets->addObject(target);
        } else {
            // In all-at-once mode capture callbacks cannot refuse, and the target is always kept.
            for (unsigned int p = path.count(); p-- > 0;)
                static_cast<LKNode*>(path[p])->lkTouchesCaptureBegan(touches, node);
            node->lkTouchesBegan(touches, event);
            m_touchingTargets->addObject(target);
        }

        // Ends the search if the node swallows and was not refused by a capturer, even when its
        // own lkTouchBegan declined, so the nodes beneath it get nothing.
        if (node->isTouchSwallowEnabled())
            break;
    }
}

void LKScene::lkTouchesMoved(LKSet* touches, LKEvent* event)
{
    // Has no enabled check: moves go to whatever targets are held.
    dispatchingTouchEvent(touches, event, kLKTouchEventMoved);
}

void LKScene::lkTouchesEnded(LKSet* touches, LKEvent* event)
{
    if (!touches)
        return;
    for (LKObject* object : *touches)
        m_touchingIds.erase(static_cast<LKTouch*>(object)->getID());
    // Example: fingers 1 and 2 are down and 1 lifts. Id 2 remains, so targets get a removed event,
    // and in one-by-one mode finger 1's target leaves the list. When 2 then lifts the set is
    // empty, so targets get ended and the list is cleared.
    if (!m_touchingIds.empty()) {
        dispatchingTouchEvent(touches, event, kLKTouchEventRemoved);
    } else {
        dispatchingTouchEvent(touches, event, kLKTouchEventEnded);
        m_touchingTargets->removeAllObjects();
    }
}

void LKScene::lkTouchesCancelled(LKSet* touches, LKEvent* event)
{
    if (!touches)
        return;
    for (LKObject* object : *touches)
        m_touchingIds.erase(static_cast<LKTouch*>(object)->getID());
    // Cancel always ends the whole sequence and clears the targets, even while other ids are still
    // down.
    dispatchingTouchEvent(touches, event, kLKTouchEventCancelled);
    m_touchingTargets->removeAllObjects();
}

void LKScene::dispatchingTouchEvent(LKSet* touches, LKEvent* event, int touchEvent)
{
    if (!touches)
        return;
    RetainScope keepScene(this);
    // count is the number of targets this pass still expects and drops by one on each removal. The
    // loop also stops early if callbacks shrink the list below it.
    unsigned int count = m_touchingTargets->count();
    unsigned int index = 0;
    // Callbacks may empty or shorten the targets (a cleanup, for one), so every step checks the
    // list as it is now.
    while (index < count && index < m_touchingTargets->count()) {
        LKTouchTargetNode* target = static_cast<LKTouchTargetNode*>(m_touchingTargets->objectAtIndex(index));
        RetainScope keepTarget(target);
        LKNode* node = target->getNode();
        // Targets whose node has stopped running are pruned without a callback. index stays put
        // because the next target slid into its place.
        if (!node->isRunning()) {
            m_touchingTargets->removeObjectAtIndex(index);
            --count;
            continue;
        }

        ObjectSnapshot path;
        collectPath(node, this, path);
        bool removeTarget = false;
        if (target->getTouchMode() == kLKTouchesOneByOne) {
            LKTouch* touch = target->findTouch(touches);
            // A one-by-one target ignores events that do not carry its own touch.
            if (!touch) {
                ++index;
                continue;
            }
            for (unsigned int p = path.count(); p-- > 0;) {
                LKNode* capturer = static_cast<LKNode*>(path[p]);
                // Capture callbacks run from the highest ancestor down to the node. A removed
                // touch counts as ended for capturers.
                switch (touchEvent) {
                case kLKTouchEventMoved:
                    capturer->lkTouchCaptureMoved(touch, node);
                    break;
                case kLKTouchEventEnded:
                case kLKTouchEventRemoved:
                    capturer->lkTouchCaptureEnded(touch, node);
                    break;
                case kLKTouchEventCancelled:
                    capturer->lkTouchCaptureCancelled(touch, node);
                    break;
                default:
                    break;
                }
            }
            // kLKTouchEventAdded has no case in this mode, so a one-by-one target gets no callback
            // for added touches.
            switch (touchEvent) {
            case kLKTouchEventMoved:
                node->lkTouchMoved(touch, event);
                break;
            case kLKTouchEventEnded:
                node->lkTouchEnded(touch, event);
                break;
            case kLKTouchEventCancelled:
                node->lkTouchCancelled(touch, event);
                break;
            // A finger lifted while others remain: the node sees an ended touch, and its target is
            // dropped because it follows only that finger.
            case kLKTouchEventRemoved:
                node->lkTouchEnded(touch, event);
                removeTarget = true;
                break;
            default:
                break;
            }
        } else {
            for (unsigned int p = path.count(); p-- > 0;) {
                LKNode* capturer = static_cast<LKNode*>(path[p]);
                switch (touchEvent) {
                case kLKTouchEventMoved:
                    capturer->lkTouchesCaptureMoved(touches, node);
                    break;
                case kLKTouchEventEnded:
                    capturer->lkTouchesCaptureEnded(touches, node);
                    break;
                case kLKTouchEventCancelled:
                    capturer->lkTouchesCaptureCancelled(touches, node);
                    break;
                case kLKTouchEventAdded:
                    capturer->lkTouchesCaptureAdded(touches, node);
                    break;
                case kLKTouchEventRemoved:
                    capturer->lkTouchesCaptureRemoved(touches, node);
                    break;
                default:
                    break;
                }
            }
            switch (touchEvent) {
            case kLKTouchEventMoved:
                node->lkTouchesMoved(touches, event);
                break;
            case kLKTouchEventEnded:
                node->lkTouchesEnded(touches, event);
                break;
            case kLKTouchEventCancelled:
                node->lkTouchesCancelled(touches, event);
                break;
            case kLKTouchEventAdded:
                node->lkTouchesAdded(touches, event);
                break;
            case kLKTouchEventRemoved:
                node->lkTouchesRemoved(touches, event);
                break;
            default:
                break;
            }
        }

        if (removeTarget) {
            // The target may have moved in the list during the callbacks.
            unsigned int at = m_touchingTargets->indexOfObject(target);
            if (at != static_cast<unsigned int>(-1) && at < m_touchingTargets->count()) {
                m_touchingTargets->removeObjectAtIndex(at);
                --count;
                // Example: index is 2 and the target is still at 2, so after removal the next
                // target sits at 2 and index must not advance. If callbacks had moved it to 4,
                // removal leaves position 2 untouched and index advances as usual.
                if (at <= index)
                    continue;
            }
        }
        ++index;
    }
}

} // namespace lark
