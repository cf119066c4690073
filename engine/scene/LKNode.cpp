/*
 * Implements the scene-graph node: each node keeps its children in an LKArray sorted by z-order
 * and then by order of arrival, and passes lifecycle calls (enter, transition finished, exit
 * transition started, exit, cleanup) down the tree, forwarding each as a script event when
 * listeners exist. Each node retains the director's scheduler and action manager at construction,
 * and pauses or resumes itself on them as it exits or enters. visit pushes a matrix, wraps drawing
 * in an active grid if one is set, draws negative-z children, then the node, then the rest. Colour
 * and opacity multiply down to children where cascading is enabled, and touch registration goes
 * through the scene found at the root of a running tree. Retain scopes and child snapshots keep
 * nodes alive and loops stable while scripts run.
 */
#include "scene/LKNode.h"

#include "actions/LKAction.h"
#include "actions/LKActionManager.h"
#include "base/LKArray.h"
#include "base/LKComponent.h"
#include "base/LKComponentContainer.h"
#include "base/ObjectSnapshot.h"
#include "base/mxmath/mxGLMatrix.h"
#include "scene/LKCamera.h"
#include "scene/LKDirector.h"
#include "render/LKGLProgram.h"
#include "scene/LKGrid.h"
#include "scene/LKScene.h"
#include "scene/LKScheduler.h"

#include <climits>

namespace lark {

namespace {

// Each added or reordered child takes the next value; unsigned so that it wraps instead of overflowing.
unsigned int s_globalOrderOfArrival = 1;

// Keeps an object alive across calls that may run scripts able to release it.
class RetainScope {
public:
    // Retains at construction and releases at destruction, so the object outlives the scope even
    // if a script drops every other reference meanwhile; the pointer is dereferenced unchecked and
    // must not be null.
    explicit RetainScope(LKObject* object)
        : m_object(object)
    {
        m_object->retain();
    }
    ~RetainScope() { m_object->release(); }

    // Copying is deleted because a copy would release the object a second time.
    RetainScope(const RetainScope&) = delete;
    RetainScope& operator=(const RetainScope&) = delete;

private:
    LKObject* m_object;
};

// The engine may be null; every caller checks before using it.
LKScriptEngineProtocol* scriptEngine()
{
    return LKScriptEngineManager::sharedManager()->getScriptEngine();
}

// Reads the raw array slot with no bounds check; callers must keep index below data->num.
LKNode* childAt(LKArray* children, unsigned int index)
{
    return static_cast<LKNode*>(children->data->arr[index]);
}

} // namespace

// Incremented on every visitFrame and updateTransform; each node stores the value it received in
// m_drawOrder, so a node reached later in a pass has a larger number.
int LKNode::g_drawOrder = 0;

// Defaults: identity transforms, scale 1, opaque white, no parent or children, touch off with
// capture and swallow on in one-by-one mode. Transform and inverse start dirty so their first use
// computes them.
LKNode::LKNode()
    : m_fRotationX(0.0f)
    , m_fRotationY(0.0f)
    , m_fScaleX(1.0f)
    , m_fScaleY(1.0f)
    , m_fVertexZ(0.0f)
    , m_fSkewX(0.0f)
    , m_fSkewY(0.0f)
    , m_cascadeBoundingBox(LKRectZero)
    , m_sAdditionalTransform(LKAffineTransformIdentity)
    , m_sTransform(LKAffineTransformIdentity)
    , m_sInverse(LKAffineTransformIdentity)
    , m_pCamera(nullptr)
    , m_pGrid(nullptr)
    , m_nZOrder(0)
    , m_pChildren(nullptr)
    , m_pParent(nullptr)
    , m_nTag(kLKNodeTagInvalid)
    , m_pUserData(nullptr)
    , m_pUserObject(nullptr)
    , m_pShaderProgram(nullptr)
    , m_eGLServerState(0)
    , m_uOrderOfArrival(0)
    , m_pScheduler(nullptr)
    , m_pActionManager(nullptr)
    , m_bRunning(false)
    , m_bTransformDirty(true)
    , m_bInverseDirty(true)
    , m_bAdditionalTransformDirty(false)
    , m_bVisible(true)
    , m_bIgnoreAnchorPointForPosition(false)
    , m_bReorderChildDirty(false)
    , m_bBeingRemoved(false)
    , m_pComponentContainer(nullptr)
    , m_displayedOpacity(255)
    , m_realOpacity(255)
    , m_bOpacityModifyRGB(false)
    , m_displayedColor(lkWHITE)
    , m_realColor(lkWHITE)
    , m_cascadeColorEnabled(false)
    , m_cascadeOpacityEnabled(false)
    , m_drawOrder(0)
    , m_bTouchCaptureEnabled(true)
    , m_bTouchSwallowEnabled(true)
    , m_bTouchEnabled(false)
    , m_nTouchMode(kLKTouchesOneByOne)
    , m_pCurrentTouch(nullptr)
    , m_pCurrentEvent(nullptr)
{
    // The director's managers are retained if present; when either is null, every schedule or
    // action call on this node does nothing.
    LKDirector* director = LKDirector::sharedDirector();
    m_pActionManager = director->getActionManager();
    if (m_pActionManager)
        m_pActionManager->retain();
    m_pScheduler = director->getScheduler();
    if (m_pScheduler)
        m_pScheduler->retain();
    // The container gets a back-pointer to this node and is owned here, deleted in the destructor.
    m_pComponentContainer = new LKComponentContainer(this);
}

LKNode::~LKNode()
{
    // Components first: removing them cancels the node's update on the scheduler still held here.
    removeAllComponents();
    delete m_pComponentContainer;
    m_pComponentContainer = nullptr;

    // Each retained member is released once; the camera is included because getCamera creates it
    // with new and never releases it elsewhere.
    if (m_pActionManager)
        m_pActionManager->release();
    if (m_pScheduler)
        m_pScheduler->release();
    if (m_pCamera)
        m_pCamera->release();
    if (m_pGrid)
        m_pGrid->release();
    if (m_pShaderProgram)
        m_pShaderProgram->release();
    if (m_pUserObject)
        m_pUserObject->release();

    // Children outliving this node through other references must not point back at freed memory,
    // so their parent pointers are cleared before the array drops its references.
    if (m_pChildren) {
        LKObject* child = nullptr;
        LKARRAY_FOREACH(m_pChildren, child)
        {
            static_cast<LKNode*>(child)->m_pParent = nullptr;
        }
        m_pChildren->release();
    }
}

// Two-step creation: a failed init deletes the node directly since it is not yet autoreleased; on
// success the caller must retain it to keep it past the current pool.
LKNode* LKNode::create()
{
    LKNode* node = new LKNode();
    if (node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

bool LKNode::init()
{
    return true;
}

// Script enter-frame handler runs first, then the components, so components see whatever the
// script changed this frame.
void LKNode::update(float delta)
{
    // An enter-frame listener may release the node; keep it until its components have run too.
    RetainScope keep(this);
    if (m_scriptEventListeners) {
        if (LKScriptEngineProtocol* engine = scriptEngine())
            engine->executeNodeEnterFrameEvent(this, delta);
    }
    if (m_pComponentContainer && !m_pComponentContainer->isEmpty())
        m_pComponentContainer->visit(delta);
}

// Does nothing without listeners or without an engine.
void LKNode::sendNodeEvent(int event)
{
    if (!m_scriptEventListeners)
        return;
    if (LKScriptEngineProtocol* engine = scriptEngine())
        engine->executeNodeEvent(this, event);
}

// Tree

void LKNode::setZOrder(int zOrder)
{
    // With a parent, reorderChild also gives the child a fresh arrival number and marks the parent
    // for resorting; without one, only the value is stored, and addChild(child) reuses it later.
    _setZOrder(zOrder);
    if (m_pParent)
        m_pParent->reorderChild(this, zOrder);
}

// Stores the value without marking anything for resorting; addChild and reorderChild mark the
// parent themselves.
void LKNode::_setZOrder(int z)
{
    m_nZOrder = z;
}

int LKNode::getZOrder()
{
    return m_nZOrder;
}

void LKNode::setOrderOfArrival(unsigned int orderOfArrival)
{
    m_uOrderOfArrival = orderOfArrival;
}

unsigned int LKNode::getOrderOfArrival()
{
    return m_uOrderOfArrival;
}

void LKNode::setGLServerState(lkGLServerState glServerState)
{
    m_eGLServerState = glServerState;
}

lkGLServerState LKNode::getGLServerState()
{
    return m_eGLServerState;
}

// Walks from this node up through its parents; true when node is this one or an ancestor, which
// addChild uses to refuse an ancestor as a child.
bool LKNode::isAncestorOrSelf(const LKNode* node) const
{
    for (const LKNode* walk = this; walk; walk = walk->m_pParent) {
        if (walk == node)
            return true;
    }
    return false;
}

// Without explicit values the child keeps its own z-order and tag; a null child is ignored.
void LKNode::addChild(LKNode* child)
{
    if (child)
        addChild(child, child->m_nZOrder, child->m_nTag);
}

void LKNode::addChild(LKNode* child, int zOrder)
{
    if (child)
        addChild(child, zOrder, child->m_nTag);
}

void LKNode::addChild(LKNode* child, int zOrder, int tag)
{
    // A second parent or a cycle would leave dangling parent pointers or an endless visit.
    if (!child || child->m_pParent || isAncestorOrSelf(child))
        return;

    // The array is created on first add with room for 4, so getChildren returns null until then.
    if (!m_pChildren)
        m_pChildren = new LKArray(4);
    // Appended at the end, so the list is out of order until sortAllChildren runs at the next
    // visit.
    m_bReorderChildDirty = true;
    m_pChildren->addObject(child);
    child->_setZOrder(zOrder);
    child->m_nTag = tag;
    child->setParent(this);
    // Post-increment: the first child added anywhere gets 1, the next 2, and so on; among equal
    // z-orders the lower number sorts first.
    child->setOrderOfArrival(s_globalOrderOfArrival++);

    // A child added to a running parent enters and finishes its transition at once, held alive
    // because its scripts may remove it.
    if (m_bRunning) {
        RetainScope keep(child);
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

// Returns the first child with the tag in current array order; a later duplicate is unreachable by
// tag.
LKNode* LKNode::getChildByTag(int tag)
{
    LKObject* child = nullptr;
    LKARRAY_FOREACH(m_pChildren, child)
    {
        if (static_cast<LKNode*>(child)->m_nTag == tag)
            return static_cast<LKNode*>(child);
    }
    return nullptr;
}

LKArray* LKNode::getChildren()
{
    return m_pChildren;
}

unsigned int LKNode::getChildrenCount() const
{
    // Zero when the array has never been created.
    return m_pChildren ? m_pChildren->count() : 0;
}

// Leaving the tree also clears the touch flag, so a node added back must have
// setTouchEnabled(true) called again.
void LKNode::setParent(LKNode* parent)
{
    if (!parent && m_bTouchEnabled) {
        // A node out of the tree cannot be a touch target.
        unregisterWithTouchDispatcher();
        m_bTouchEnabled = false;
    }
    m_pParent = parent;
}

LKNode* LKNode::getParent()
{
    return m_pParent;
}

// Both variants clean up, stopping the node's actions and schedules.
void LKNode::removeSelf()
{
    removeFromParentAndCleanup(true);
}

void LKNode::removeFromParent()
{
    removeFromParentAndCleanup(true);
}

// A node without a parent is left unchanged.
void LKNode::removeFromParentAndCleanup(bool cleanup)
{
    if (m_pParent)
        m_pParent->removeChild(this, cleanup);
}

void LKNode::removeChild(LKNode* child)
{
    removeChild(child, true);
}

// Ignored when the node is not this node's child, is already being removed by a re-entrant call
// from its exit scripts, or there are no children.
void LKNode::removeChild(LKNode* child, bool cleanup)
{
    if (!child || child->m_pParent != this || child->m_bBeingRemoved || !m_pChildren)
        return;
    // Search from the back: the newest children are the ones most often taken away again.
    unsigned int index = UINT_MAX;
    // The i-- > 0 form counts from count-1 down to 0 without unsigned underflow and skips an empty
    // list; UINT_MAX marks not found.
    for (unsigned int i = m_pChildren->count(); i-- > 0;) {
        if (m_pChildren->data->arr[i] == child) {
            index = i;
            break;
        }
    }
    if (index == UINT_MAX)
        return;
    // The array may hold the last reference and the exit scripts may remove the child themselves.
    RetainScope keep(child);
    detachChild(child, cleanup);
    // The scripts may also have moved it.
    if (index < m_pChildren->count() && m_pChildren->data->arr[index] == child)
        m_pChildren->removeObjectAtIndex(index);
    else
        m_pChildren->removeObject(child);
}

// Marks the child so exit scripts calling removeChild on it return early. Exit calls run only
// while this parent is running; cleanup stops the child's actions and schedules. The array is left
// to the caller.
void LKNode::detachChild(LKNode* child, bool cleanup)
{
    child->m_bBeingRemoved = true;
    if (m_bRunning) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup)
        child->cleanup();
    child->setParent(nullptr);
    child->m_bBeingRemoved = false;
}

void LKNode::removeChildByTag(int tag)
{
    removeChildByTag(tag, true);
}

// Only the first child with the tag is removed.
void LKNode::removeChildByTag(int tag, bool cleanup)
{
    if (LKNode* child = getChildByTag(tag))
        removeChild(child, cleanup);
}

void LKNode::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

// The old storage is swapped out for a fresh one of the same capacity before any exit call runs.
// Each old entry is detached only if it still names this node as parent and is not mid-removal, so
// one moved away by a script is left alone.
void LKNode::removeAllChildrenWithCleanup(bool cleanup)
{
    if (!m_pChildren || m_pChildren->count() == 0)
        return;
    // Take the children out first: scripts run by the exit calls may add or remove children, and
    // those added meanwhile stay.
    lkArray* removed = m_pChildren->data;
    m_pChildren->data = lkArrayNew(removed->max);
    for (unsigned int i = 0; i < removed->num; ++i) {
        LKNode* child = static_cast<LKNode*>(removed->arr[i]);
        if (child && child->m_pParent == this && !child->m_bBeingRemoved)
            detachChild(child, cleanup);
    }
    lkArrayFree(removed);
}

// The child is not checked to belong to this node. Example: two z-0 siblings with arrivals 3 and
// 5; reordering the first to z 0 gives it the next global number, so it now sorts after the other.
void LKNode::reorderChild(LKNode* child, int zOrder)
{
    if (!child)
        return;
    m_bReorderChildDirty = true;
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->_setZOrder(zOrder);
}

// Sorts by z-order, then arrival, in place. Example: z-orders [1, -1, 0] become [-1, 0, 1]; two
// children at z 0 with arrivals 4 and 2 end up as 2, 4.
void LKNode::sortAllChildren()
{
    if (!m_bReorderChildDirty)
        return;
    // Insertion sort: stable, and linear on the already sorted list of most frames.
    if (m_pChildren) {
        LKObject** x = m_pChildren->data->arr;
        int length = static_cast<int>(m_pChildren->data->num);
        for (int i = 1; i < length; ++i) {
            LKNode* item = static_cast<LKNode*>(x[i]);
            int j = i - 1;
            while (j >= 0) {
                LKNode* other = static_cast<LKNode*>(x[j]);
                if (item->m_nZOrder < other->m_nZOrder
                    || (item->m_nZOrder == other->m_nZOrder
                        && item->m_uOrderOfArrival < other->m_uOrderOfArrival)) {
                    x[j + 1] = x[j];
                    --j;
                } else {
                    break;
                }
            }
            x[j + 1] = item;
        }
    }
    m_bReorderChildDirty = false;
}

LKGridBase* LKNode::getGrid()
{
    return m_pGrid;
}

// The new grid is retained before the old one is released, so setting the same grid again does not
// free it.
void LKNode::setGrid(LKGridBase* grid)
{
    if (grid)
        grid->retain();
    if (m_pGrid)
        m_pGrid->release();
    m_pGrid = grid;
}

int LKNode::getTag() const
{
    return m_nTag;
}

void LKNode::setTag(int tag)
{
    m_nTag = tag;
}

void* LKNode::getUserData()
{
    return m_pUserData;
}

void LKNode::setUserData(void* userData)
{
    m_pUserData = userData;
}

LKObject* LKNode::getUserObject()
{
    return m_pUserObject;
}

// Retain before release, so passing the current object again keeps it alive.
void LKNode::setUserObject(LKObject* userObject)
{
    if (userObject)
        userObject->retain();
    if (m_pUserObject)
        m_pUserObject->release();
    m_pUserObject = userObject;
}

LKGLProgram* LKNode::getShaderProgram()
{
    return m_pShaderProgram;
}

// Retain before release, as with the grid and user object.
void LKNode::setShaderProgram(LKGLProgram* shaderProgram)
{
    if (shaderProgram)
        shaderProgram->retain();
    if (m_pShaderProgram)
        m_pShaderProgram->release();
    m_pShaderProgram = shaderProgram;
}

// Created on first request and owned by the node; released in the destructor.
LKCamera* LKNode::getCamera()
{
    if (!m_pCamera)
        m_pCamera = new LKCamera();
    return m_pCamera;
}

bool LKNode::isRunning()
{
    return m_bRunning;
}

bool LKNode::isVisible()
{
    return m_bVisible;
}

void LKNode::setVisible(bool visible)
{
    m_bVisible = visible;
}

// Lifecycle. The children loops walk the children as they were when the loop began; scripts run
// by the calls may change the list, so each walk holds its own references.

void LKNode::onEnter()
{
    // Running is set before touch registration because getScene returns null for a node not
    // running. A child is entered only if not already running and still attached here. Scheduler
    // and actions resume last, including those scheduled paused while the node was off stage.
    RetainScope keep(this);
    m_bRunning = true;
    if (m_bTouchEnabled)
        registerWithTouchDispatcher();
    sendNodeEvent(kNodeOnEnter);

    ObjectSnapshot children(m_pChildren ? m_pChildren->data : nullptr);
    for (unsigned int i = 0; i < children.count(); ++i) {
        LKNode* child = static_cast<LKNode*>(children[i]);
        // A child taken out meanwhile must not start running outside the tree.
        if (!child->m_bRunning && child->m_pParent == this)
            child->onEnter();
    }

    if (m_pScheduler)
        m_pScheduler->resumeTarget(this);
    if (m_pActionManager)
        m_pActionManager->resumeTarget(this);
}

// Children finish first and the node's own event follows, bottom-up; the exit transition below
// sends the node's own event before its children.
void LKNode::onEnterTransitionDidFinish()
{
    RetainScope keep(this);
    ObjectSnapshot children(m_pChildren ? m_pChildren->data : nullptr);
    for (unsigned int i = 0; i < children.count(); ++i)
        static_cast<LKNode*>(children[i])->onEnterTransitionDidFinish();
    sendNodeEvent(kNodeOnEnterTransitionDidFinish);
}

void LKNode::onExitTransitionDidStart()
{
    RetainScope keep(this);
    sendNodeEvent(kNodeOnExitTransitionDidStart);
    ObjectSnapshot children(m_pChildren ? m_pChildren->data : nullptr);
    for (unsigned int i = 0; i < children.count(); ++i)
        static_cast<LKNode*>(children[i])->onExitTransitionDidStart();
}

// Schedules and actions pause first so nothing runs during the exit; touch unregisters while the
// node still counts as running; the node's own exit event is sent after all children have exited.
void LKNode::onExit()
{
    RetainScope keep(this);
    if (m_pScheduler)
        m_pScheduler->pauseTarget(this);
    if (m_pActionManager)
        m_pActionManager->pauseTarget(this);
    if (m_bTouchEnabled)
        unregisterWithTouchDispatcher();
    m_bRunning = false;

    ObjectSnapshot children(m_pChildren ? m_pChildren->data : nullptr);
    for (unsigned int i = 0; i < children.count(); ++i)
        static_cast<LKNode*>(children[i])->onExit();

    sendNodeEvent(kNodeOnExit);
}

// Recursive but does not detach anything; the node stays in the tree with no actions or schedules
// left.
void LKNode::cleanup()
{
    RetainScope keep(this);
    stopAllActions();
    unscheduleAllSelectors();

    ObjectSnapshot children(m_pChildren ? m_pChildren->data : nullptr);
    for (unsigned int i = 0; i < children.count(); ++i)
        static_cast<LKNode*>(children[i])->cleanup();

    sendNodeEvent(kNodeOnCleanup);
}

// Drawing

void LKNode::draw() { }

// A lambda without captures converts to the plain function pointer visitFrame takes. Children are
// visited in sorted order: those with negative z before the node draws, the rest after, with i
// carrying over between the two loops.
void LKNode::visit()
{
    visitFrame([](LKNode& node, LKGridBase*) {
        node.transform();
        if (node.m_pChildren && node.m_pChildren->data->num > 0) {
            node.sortAllChildren();
            unsigned int i = 0;
            for (; i < node.m_pChildren->data->num; ++i) {
                LKNode* child = childAt(node.m_pChildren, i);
                // The list is sorted, so the first non-negative z-order ends the behind-the-node
                // run; a null slot also stops it.
                if (!child || child->m_nZOrder >= 0)
                    break;
                child->visit();
            }
            node.draw();
            // The count is read again after each child: a visit may change the list.
            for (; node.m_pChildren && i < node.m_pChildren->data->num; ++i) {
                if (LKNode* child = childAt(node.m_pChildren, i))
                    child->visit();
            }
        } else {
            node.draw();
        }
    });
}

void LKNode::visitFrame(void (*step)(LKNode& node, LKGridBase* grid))
{
    // Invisible nodes still take a draw-order number but draw nothing, and neither do their
    // children.
    m_drawOrder = ++g_drawOrder;
    if (!m_bVisible)
        return;

    mxGLPushMatrix();
    // Held across the drawing: a script run by a child could replace the grid.
    LKGridBase* grid = m_pGrid && m_pGrid->isActive() ? m_pGrid : nullptr;
    if (grid) {
        grid->retain();
        grid->beforeDraw();
    }
    step(*this, grid);

    // Drawn siblings keep their relative order; later arrivals sort after them.
    m_uOrderOfArrival = 0;

    if (grid) {
        grid->afterDraw(this);
        grid->release();
    }

    mxGLPopMatrix();
}

// Numbers this node and its descendants in depth-first order without drawing.
void LKNode::updateTransform()
{
    m_drawOrder = ++g_drawOrder;
    for (unsigned int i = 0; m_pChildren && i < m_pChildren->data->num; ++i) {
        if (LKNode* child = childAt(m_pChildren, i))
            child->updateTransform();
    }
}

// Scheduler and actions

void LKNode::setActionManager(LKActionManager* actionManager)
{
    // Setting the same manager again does nothing; otherwise this node's actions are stopped on
    // the old manager, since they do not carry over.
    if (actionManager == m_pActionManager)
        return;
    stopAllActions();
    if (actionManager)
        actionManager->retain();
    if (m_pActionManager)
        m_pActionManager->release();
    m_pActionManager = actionManager;
}

LKActionManager* LKNode::getActionManager()
{
    return m_pActionManager;
}

void LKNode::setScheduler(LKScheduler* scheduler)
{
    // Same pattern as the action manager: callbacks registered with the old scheduler are
    // cancelled before switching.
    if (scheduler == m_pScheduler)
        return;
    unscheduleAllSelectors();
    if (scheduler)
        scheduler->retain();
    if (m_pScheduler)
        m_pScheduler->release();
    m_pScheduler = scheduler;
}

LKScheduler* LKNode::getScheduler()
{
    return m_pScheduler;
}

void LKNode::scheduleUpdate()
{
    scheduleUpdateWithPriority(0);
}

// An update scheduled while the node is not running starts paused; onEnter resumes it.
void LKNode::scheduleUpdateWithPriority(int priority)
{
    if (m_pScheduler)
        m_pScheduler->scheduleUpdateForTarget(this, priority, !m_bRunning);
}

void LKNode::unscheduleUpdate()
{
    if (m_pScheduler)
        m_pScheduler->unscheduleUpdateForTarget(this);
}

void LKNode::schedule(SEL_SCHEDULE selector)
{
    schedule(selector, 0.0f, kLKRepeatForever, 0.0f);
}

void LKNode::schedule(SEL_SCHEDULE selector, float interval)
{
    schedule(selector, interval, kLKRepeatForever, 0.0f);
}

// A null selector or missing scheduler makes this a no-op; the target starts paused if the node is
// not running.
void LKNode::schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay)
{
    if (selector && m_pScheduler)
        m_pScheduler->scheduleSelector(selector, this, interval, repeat, delay, !m_bRunning);
}

void LKNode::scheduleOnce(SEL_SCHEDULE selector, float delay)
{
    // Repeat 0 with a delay makes a single call after delay seconds.
    schedule(selector, 0.0f, 0, delay);
}

void LKNode::unschedule(SEL_SCHEDULE selector)
{
    if (selector && m_pScheduler)
        m_pScheduler->unscheduleSelector(selector, this);
}

void LKNode::unscheduleAllSelectors()
{
    if (m_pScheduler)
        m_pScheduler->unscheduleAllForTarget(this);
}

void LKNode::pauseSchedulerAndActions()
{
    if (m_pScheduler)
        m_pScheduler->pauseTarget(this);
    if (m_pActionManager)
        m_pActionManager->pauseTarget(this);
}

void LKNode::resumeSchedulerAndActions()
{
    if (m_pScheduler)
        m_pScheduler->resumeTarget(this);
    if (m_pActionManager)
        m_pActionManager->resumeTarget(this);
}

// Returns the action even when it was not added (null manager), so the result can still be kept or
// chained.
LKAction* LKNode::runAction(LKAction* action)
{
    if (action && m_pActionManager)
        m_pActionManager->addAction(action, this, !m_bRunning);
    return action;
}

void LKNode::stopAllActions()
{
    if (m_pActionManager)
        m_pActionManager->removeAllActionsFromTarget(this);
}

void LKNode::stopAction(LKAction* action)
{
    if (m_pActionManager)
        m_pActionManager->removeAction(action);
}

void LKNode::stopActionByTag(int tag)
{
    if (m_pActionManager)
        m_pActionManager->removeActionByTag(tag, this);
}

LKAction* LKNode::getActionByTag(int tag)
{
    return m_pActionManager ? m_pActionManager->getActionByTag(tag, this) : nullptr;
}

unsigned int LKNode::numberOfRunningActions()
{
    return m_pActionManager ? m_pActionManager->numberOfRunningActionsInTarget(this) : 0;
}

// Components

LKComponent* LKNode::getComponent(const char* name) const
{
    // Each component call answers null or false once the container is gone.
    return m_pComponentContainer ? m_pComponentContainer->get(name) : nullptr;
}

bool LKNode::addComponent(LKComponent* component)
{
    return m_pComponentContainer ? m_pComponentContainer->add(component) : false;
}

bool LKNode::removeComponent(const char* name)
{
    return m_pComponentContainer ? m_pComponentContainer->remove(name) : false;
}

bool LKNode::removeComponent(LKComponent* component)
{
    return m_pComponentContainer ? m_pComponentContainer->remove(component) : false;
}

void LKNode::removeAllComponents()
{
    if (m_pComponentContainer)
        m_pComponentContainer->removeAll();
}

// Colour and opacity

void LKNode::setColor(const lkColor3B& color)
{
    // Real and displayed colour are both set; with cascading on, the displayed colour is
    // recomputed against the parent's displayed colour if the parent cascades too, otherwise
    // against white, which leaves it as set.
    m_displayedColor = m_realColor = color;
    if (m_cascadeColorEnabled) {
        lkColor3B parentColor = lkWHITE;
        if (m_pParent && m_pParent->isCascadeColorEnabled())
            parentColor = m_pParent->getDisplayedColor();
        updateDisplayedColor(parentColor);
    }
}

const lkColor3B& LKNode::getColor()
{
    return m_realColor;
}

const lkColor3B& LKNode::getDisplayedColor()
{
    return m_displayedColor;
}

void LKNode::updateDisplayedColor(const lkColor3B& parentColor)
{
    // unsigned char operands promote to int, so the largest product 255*255 = 65025 fits; division
    // truncates. Example: parent 128, real 200 gives 25600/255 = 100.
    m_displayedColor.r = static_cast<unsigned char>(parentColor.r * m_realColor.r / 255);
    m_displayedColor.g = static_cast<unsigned char>(parentColor.g * m_realColor.g / 255);
    m_displayedColor.b = static_cast<unsigned char>(parentColor.b * m_realColor.b / 255);
    // Children recompute their own displayed colour whatever their flag, but pass it further down
    // only if they cascade themselves.
    if (m_cascadeColorEnabled) {
        for (unsigned int i = 0; m_pChildren && i < m_pChildren->data->num; ++i) {
            if (LKNode* child = childAt(m_pChildren, i))
                child->updateDisplayedColor(m_displayedColor);
        }
    }
}

unsigned char LKNode::getOpacity()
{
    return m_realOpacity;
}

unsigned char LKNode::getDisplayedOpacity()
{
    return m_displayedOpacity;
}

void LKNode::setOpacity(unsigned char opacity)
{
    m_displayedOpacity = m_realOpacity = opacity;
    if (m_cascadeOpacityEnabled) {
        unsigned char parentOpacity = 255;
        if (m_pParent && m_pParent->isCascadeOpacityEnabled())
            parentOpacity = m_pParent->getDisplayedOpacity();
        updateDisplayedOpacity(parentOpacity);
    }
}

void LKNode::updateDisplayedOpacity(unsigned char parentOpacity)
{
    // Same integer scaling as colour. Example: parent 128, real 255 gives 128; parent 0 gives 0.
    m_displayedOpacity = static_cast<unsigned char>(parentOpacity * m_realOpacity / 255);
    if (m_cascadeOpacityEnabled) {
        for (unsigned int i = 0; m_pChildren && i < m_pChildren->data->num; ++i) {
            if (LKNode* child = childAt(m_pChildren, i))
                child->updateDisplayedOpacity(m_displayedOpacity);
        }
    }
}

// Passed to every child unconditionally; an LKLayerColor's override ignores it and so does not
// pass it further.
void LKNode::setOpacityModifyRGB(bool value)
{
    m_bOpacityModifyRGB = value;
    for (unsigned int i = 0; m_pChildren && i < m_pChildren->data->num; ++i) {
        if (LKNode* child = childAt(m_pChildren, i))
            child->setOpacityModifyRGB(value);
    }
}

bool LKNode::isOpacityModifyRGB()
{
    return m_bOpacityModifyRGB;
}

bool LKNode::isCascadeColorEnabled()
{
    return m_cascadeColorEnabled;
}

// Changing the flag recomputes nothing; displayed values update at the next setColor or parent
// update.
void LKNode::setCascadeColorEnabled(bool cascadeColorEnabled)
{
    m_cascadeColorEnabled = cascadeColorEnabled;
}

bool LKNode::isCascadeOpacityEnabled()
{
    return m_cascadeOpacityEnabled;
}

void LKNode::setCascadeOpacityEnabled(bool cascadeOpacityEnabled)
{
    m_cascadeOpacityEnabled = cascadeOpacityEnabled;
}

// Touch

LKScene* LKNode::getScene()
{
    // A node not running or without a parent gets null, so touch registration before onEnter or
    // outside a tree does nothing.
    if (!m_bRunning || !m_pParent)
        return nullptr;
    LKNode* root = m_pParent;
    while (root->m_pParent)
        root = root->m_pParent;
    // Only a scene answers for itself at the root; any other root has no scene.
    return root->getScene();
}

void LKNode::registerWithTouchDispatcher()
{
    if (LKScene* scene = getScene())
        scene->addTouchableNode(this);
}

void LKNode::unregisterWithTouchDispatcher()
{
    if (LKScene* scene = getScene())
        scene->removeTouchableNode(this);
}

bool LKNode::isTouchCaptureEnabled()
{
    return m_bTouchCaptureEnabled;
}

void LKNode::setTouchCaptureEnabled(bool value)
{
    m_bTouchCaptureEnabled = value;
}

bool LKNode::isTouchSwallowEnabled()
{
    return m_bTouchSwallowEnabled;
}

void LKNode::setTouchSwallowEnabled(bool value)
{
    m_bTouchSwallowEnabled = value;
}

bool LKNode::isTouchEnabled()
{
    return m_bTouchEnabled;
}

// Off stage only the flag changes; onEnter registers the node later.
void LKNode::setTouchEnabled(bool value)
{
    if (m_bTouchEnabled == value)
        return;
    m_bTouchEnabled = value;
    if (m_bRunning) {
        if (value)
            registerWithTouchDispatcher();
        else
            unregisterWithTouchDispatcher();
    }
}

// A new mode on an enabled node is applied by unregistering and registering again.
void LKNode::setTouchMode(int mode)
{
    if (m_nTouchMode == mode)
        return;
    m_nTouchMode = mode;
    if (m_bTouchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

int LKNode::getTouchMode()
{
    return m_nTouchMode;
}

// Without listeners the capture is accepted; with listeners the script's result decides, and a
// missing engine yields 0, read as refusal.
bool LKNode::lkTouchCaptureBegan(LKTouch* touch, LKNode* target)
{
    (void)target;
    if (!m_scriptEventListeners)
        return true;
    return executeScriptTouchHandler(kLKTouchEventBegan, touch, kLKTouchPhaseCapture) != 0;
}

bool LKNode::lkTouchCaptureMoved(LKTouch* touch, LKNode* target)
{
    (void)target;
    if (!m_scriptEventListeners)
        return true;
    return executeScriptTouchHandler(kLKTouchEventMoved, touch, kLKTouchPhaseCapture) != 0;
}

void LKNode::lkTouchCaptureEnded(LKTouch* touch, LKNode* target)
{
    (void)target;
    if (m_scriptEventListeners)
        executeScriptTouchHandler(kLKTouchEventEnded, touch, kLKTouchPhaseCapture);
}

void LKNode::lkTouchCaptureCancelled(LKTouch* touch, LKNode* target)
{
    (void)target;
    if (m_scriptEventListeners)
        executeScriptTouchHandler(kLKTouchEventCancelled, touch, kLKTouchPhaseCapture);
}

// The multi-touch capture handlers run the script for its effects only and return nothing.
void LKNode::lkTouchesCaptureBegan(LKSet* touches, LKNode* target)
{
    (void)target;
    if (m_scriptEventListeners)
        executeScriptTouchHandler(kLKTouchEventBegan, touches, kLKTouchPhaseCapture);
}

void LKNode::lkTouchesCaptureMoved(LKSet* touches, LKNode* target)
{
    (void)target;
    if (m_scriptEventListeners)
        executeScriptTouchHandler(kLKTouchEventMoved, touches, kLKTouchPhaseCapture);
}

void LKNode::lkTouchesCaptureEnded(LKSet* touches, LKNode* target)
{
    (void)target;
    if (m_scriptEventListeners)
        executeScriptTouchHandler(kLKTouchEventEnded, touches, kLKTouchPhaseCapture);
}

void LKNode::lkTouchesCaptureCancelled(LKSet* touches, LKNode* target)
{
    (void)target;
    if (m_scriptEventListeners)
        executeScriptTouchHandler(kLKTouchEventCancelled, touches, kLKTouchPhaseCapture);
}

void LKNode::lkTouchesCaptureAdded(LKSet* touches, LKNode* target)
{
    (void)target;
    if (m_scriptEventListeners)
        executeScriptTouchHandler(kLKTouchEventAdded, touches, kLKTouchPhaseCapture);
}

void LKNode::lkTouchesCaptureRemoved(LKSet* touches, LKNode* target)
{
    (void)target;
    if (m_scriptEventListeners)
        executeScriptTouchHandler(kLKTouchEventRemoved, touches, kLKTouchPhaseCapture);
}

// Touch and event pointers are stored as given, without retaining, before the script runs; began
// accepts the touch whatever the script returns.
bool LKNode::lkTouchBegan(LKTouch* touch, LKEvent* event)
{
    m_pCurrentTouch = touch;
    m_pCurrentEvent = event;
    if (m_scriptEventListeners)
        executeScriptTouchHandler(kLKTouchEventBegan, touch, kLKTouchPhaseTarget);
    return true;
}

void LKNode::lkTouchMoved(LKTouch* touch, LKEvent* event)
{
    m_pCurrentTouch = touch;
    m_pCurrentEvent = event;
    if (m_scriptEventListeners)
        executeScriptTouchHandler(kLKTouchEventMoved, touch, kLKTouchPhaseTarget);
}

void LKNode::lkTouchEnded(LKTouch* touch, LKEvent* event)
{
    m_pCurrentTouch = touch;
    m_pCurrentEvent = event;
    if (m_scriptEventListeners)
        executeScriptTouchHandler(kLKTouchEventEnded, touch, kLKTouchPhaseTarget);
}

void LKNode::lkTouchCancelled(LKTouch* touch, LKEvent* event)
{
    m_pCurrentTouch = touch;
    m_pCurrentEvent = event;
    if (m_scriptEventListeners)
        executeScriptTouchHandler(kLKTouchEventCancelled, touch, kLKTouchPhaseTarget);
}

// Multi-touch target handlers keep no current touch or event, unlike the single-touch ones.
void LKNode::lkTouchesBegan(LKSet* touches, LKEvent* event)
{
    (void)event;
    if (m_scriptEventListeners)
        executeScriptTouchHandler(kLKTouchEventBegan, touches, kLKTouchPhaseTarget);
}

void LKNode::lkTouchesMoved(LKSet* touches, LKEvent* event)
{
    (void)event;
    if (m_scriptEventListeners)
        executeScriptTouchHandler(kLKTouchEventMoved, touches, kLKTouchPhaseTarget);
}

void LKNode::lkTouchesEnded(LKSet* touches, LKEvent* event)
{
    (void)event;
    if (m_scriptEventListeners)
        executeScriptTouchHandler(kLKTouchEventEnded, touches, kLKTouchPhaseTarget);
}

void LKNode::lkTouchesCancelled(LKSet* touches, LKEvent* event)
{
    (void)event;
    if (m_scriptEventListeners)
        executeScriptTouchHandler(kLKTouchEventCancelled, touches, kLKTouchPhaseTarget);
}

void LKNode::lkTouchesAdded(LKSet* touches, LKEvent* event)
{
    (void)event;
    if (m_scriptEventListeners)
        executeScriptTouchHandler(kLKTouchEventAdded, touches, kLKTouchPhaseTarget);
}

void LKNode::lkTouchesRemoved(LKSet* touches, LKEvent* event)
{
    (void)event;
    if (m_scriptEventListeners)
        executeScriptTouchHandler(kLKTouchEventRemoved, touches, kLKTouchPhaseTarget);
}

// Both overloads return 0 when no script engine is installed.
int LKNode::executeScriptTouchHandler(int eventType, LKTouch* touch, int phase)
{
    LKScriptEngineProtocol* engine = scriptEngine();
    return engine ? engine->executeNodeTouchEvent(this, eventType, touch, phase) : 0;
}

int LKNode::executeScriptTouchHandler(int eventType, LKSet* touches, int phase)
{
    LKScriptEngineProtocol* engine = scriptEngine();
    return engine ? engine->executeNodeTouchesEvent(this, eventType, touches, phase) : 0;
}

} // namespace lark
