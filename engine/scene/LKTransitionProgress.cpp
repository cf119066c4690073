/*
 * Implements progress-timer transitions. onEnter calls the virtual setupTransition to choose the
 * scene to snapshot and the percentage range, draws that scene into a render texture, and asks the
 * virtual progressTimerNodeWithRenderTexture for a timer over it. The timer runs from m_fFrom to
 * m_fTo over the duration and then calls finish. Subclasses differ only in the timer's type,
 * direction, midpoint and change rate; InOut also snapshots the in scene and runs from 0 to 100.
 * The node is added under a fixed tag so that onExit can remove it.
 */
#include "scene/LKTransitionProgress.h"

#include "actions/LKActionInstant.h"
#include "actions/LKActionInterval.h"
#include "actions/LKActionProgressTimer.h"
#include "render/LKProgressTimer.h"
#include "render/LKRenderTexture.h"
#include "render/LKSprite.h"
#include "scene/LKDirector.h"

namespace lark {

namespace {

// The tag under which onEnter adds the progress node and onExit removes it again.
const int kSceneRadial = 0xC001;

// The shared create for every subclass: a failed init releases the new object and returns null,
// while a successful one is autoreleased.
template <class Transition> Transition* createProgress(float t, LKScene* scene)
{
    auto* transition = new Transition();
    if (!transition->initWithDuration(t, scene)) {
        transition->release();
        return nullptr;
    }
    transition->autorelease();
    return transition;
}

// A progress timer over the snapshot, centred in the window.
LKProgressTimer* progressNode(LKRenderTexture* texture, LKProgressTimerType type, float percentage)
{
    // Null when the timer cannot be made from the snapshot's sprite; every caller passes that null
    // on, and onEnter then finishes.
    LKProgressTimer* node = LKProgressTimer::create(texture->getSprite());
    if (!node)
        return nullptr;
    node->getSprite()->setFlipY(true);
    node->setType(type);
    node->setPercentage(percentage);
    const LKSize size = LKDirector::sharedDirector()->getWinSize();
    node->setPosition(LKPoint(size.width / 2, size.height / 2));
    node->setAnchorPoint(LKPoint(0.5f, 0.5f));
    return node;
}

} // namespace

// LKTransitionProgress

LKTransitionProgress::LKTransitionProgress()
    : m_fTo(0)
    , m_fFrom(0)
    , m_pSceneToBeModified(nullptr)
{
}

void LKTransitionProgress::onEnter()
{
    LKTransitionScene::onEnter();
    // Must run before the snapshot is taken, because it picks m_pSceneToBeModified and the
    // percentage range.
    setupTransition();

    const LKSize size = LKDirector::sharedDirector()->getWinSize();
    LKRenderTexture* texture = createSnapshot();
    // Without a texture or a scene to snapshot, the transition ends at once.
    if (!texture || !m_pSceneToBeModified) {
        finish();
        return;
    }
    texture->getSprite()->setAnchorPoint(LKPoint(0.5f, 0.5f));
    texture->setPosition(LKPoint(size.width / 2, size.height / 2));
    texture->setAnchorPoint(LKPoint(0.5f, 0.5f));

    // The chosen scene is drawn into the texture, with opaque black passed as the colour.
    drawSnapshot(texture, m_pSceneToBeModified, lkColor4F { 0, 0, 0, 1 });

    // The snapshot now stands in for the out scene.
    if (m_pSceneToBeModified == m_pOutScene)
        hideOutShowIn();

    LKProgressTimer* node = progressTimerNodeWithRenderTexture(texture);
    if (!node) {
        finish();
        return;
    }
    // With the default setup, the percentage moves from 100 to 0 over m_fDuration, and finish runs
    // after that.
    node->runAction(LKSequence::create(LKProgressFromTo::create(m_fDuration, m_fFrom, m_fTo),
        LKCallFunc::create(this, callfunc_selector(LKTransitionScene::finish)), nullptr));
    addChild(node, 2, kSceneRadial);
}

void LKTransitionProgress::onExit()
{
    // With cleanup, so the node's actions stop even when the transition is left early.
    removeChildByTag(kSceneRadial, true);
    LKTransitionScene::onExit();
}

void LKTransitionProgress::sceneOrder()
{
    // The out scene stays above the in scene for every progress transition that does not override
    // this.
    m_bIsInSceneOnTop = false;
}

void LKTransitionProgress::setupTransition()
{
    m_pSceneToBeModified = m_pOutScene;
    m_fFrom = 100;
    m_fTo = 0;
}

LKProgressTimer* LKTransitionProgress::progressTimerNodeWithRenderTexture(LKRenderTexture*)
{
    // The base class has no timer, so a plain LKTransitionProgress finishes as soon as it enters.
    return nullptr;
}

// LKTransitionProgressRadialCCW

LKTransitionProgressRadialCCW* LKTransitionProgressRadialCCW::create(float t, LKScene* scene)
{
    return createProgress<LKTransitionProgressRadialCCW>(t, scene);
}

LKProgressTimer* LKTransitionProgressRadialCCW::progressTimerNodeWithRenderTexture(LKRenderTexture* texture)
{
    LKProgressTimer* node = progressNode(texture, kLKProgressTimerTypeRadial, 100);
    // This is the same radial timer as the clockwise variant; the two differ only in this
    // direction flag.
    if (node)
        node->setReverseDirection(false);
    return node;
}

// LKTransitionProgressRadialCW

LKTransitionProgressRadialCW* LKTransitionProgressRadialCW::create(float t, LKScene* scene)
{
    return createProgress<LKTransitionProgressRadialCW>(t, scene);
}

LKProgressTimer* LKTransitionProgressRadialCW::progressTimerNodeWithRenderTexture(LKRenderTexture* texture)
{
    LKProgressTimer* node = progressNode(texture, kLKProgressTimerTypeRadial, 100);
    if (node)
        node->setReverseDirection(true);
    return node;
}

// LKTransitionProgressHorizontal

LKTransitionProgressHorizontal* LKTransitionProgressHorizontal::create(float t, LKScene* scene)
{
    return createProgress<LKTransitionProgressHorizontal>(t, scene);
}

LKProgressTimer* LKTransitionProgressHorizontal::progressTimerNodeWithRenderTexture(LKRenderTexture* texture)
{
    LKProgressTimer* node = progressNode(texture, kLKProgressTimerTypeBar, 100);
    if (node) {
        // Only the width changes (rate 1,0), anchored at the midpoint's x of 1, which is the right
        // edge.
        node->setMidpoint(LKPoint(1, 0));
        node->setBarChangeRate(LKPoint(1, 0));
    }
    return node;
}

// LKTransitionProgressVertical

LKTransitionProgressVertical* LKTransitionProgressVertical::create(float t, LKScene* scene)
{
    return createProgress<LKTransitionProgressVertical>(t, scene);
}

LKProgressTimer* LKTransitionProgressVertical::progressTimerNodeWithRenderTexture(LKRenderTexture* texture)
{
    LKProgressTimer* node = progressNode(texture, kLKProgressTimerTypeBar, 100);
    if (node) {
        // Only the height changes (rate 0,1), anchored at the bottom edge given by the midpoint's
        // y of 0.
        node->setMidpoint(LKPoint(0, 0));
        node->setBarChangeRate(LKPoint(0, 1));
    }
    return node;
}

// LKTransitionProgressInOut

LKTransitionProgressInOut* LKTransitionProgressInOut::create(float t, LKScene* scene)
{
    return createProgress<LKTransitionProgressInOut>(t, scene);
}

LKProgressTimer* LKTransitionProgressInOut::progressTimerNodeWithRenderTexture(LKRenderTexture* texture)
{
    // Starts at 0, so the in scene's snapshot shows nothing until the action raises it to 100.
    LKProgressTimer* node = progressNode(texture, kLKProgressTimerTypeBar, 0);
    if (node) {
        // The midpoint is centred and both axes change, so the bar grows out from the middle in
        // width and height together.
        node->setMidpoint(LKPoint(0.5f, 0.5f));
        node->setBarChangeRate(LKPoint(1, 1));
    }
    return node;
}

void LKTransitionProgressInOut::sceneOrder()
{
    // Keeps the same order as the base class: the in scene is not on top.
    m_bIsInSceneOnTop = false;
}

void LKTransitionProgressInOut::setupTransition()
{
    // Snapshots the in scene rather than the out scene, so onEnter skips hideOutShowIn; the
    // percentage runs upward from 0 to 100.
    m_pSceneToBeModified = m_pInScene;
    m_fFrom = 0;
    m_fTo = 100;
}

// LKTransitionProgressOutIn

LKTransitionProgressOutIn* LKTransitionProgressOutIn::create(float t, LKScene* scene)
{
    return createProgress<LKTransitionProgressOutIn>(t, scene);
}

LKProgressTimer* LKTransitionProgressOutIn::progressTimerNodeWithRenderTexture(LKRenderTexture* texture)
{
    LKProgressTimer* node = progressNode(texture, kLKProgressTimerTypeBar, 100);
    if (node) {
        // The midpoint is centred and both axes change, so as the percentage falls from 100 the
        // bar shrinks toward the middle.
        node->setMidpoint(LKPoint(0.5f, 0.5f));
        node->setBarChangeRate(LKPoint(1, 1));
    }
    return node;
}

} // namespace lark
