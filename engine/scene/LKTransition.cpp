/*
 * Runs scene transitions. Each transition retains the incoming scene and the running scene and
 * draws both. Its onEnter starts actions on them, or on the transition itself, whose last step
 * calls finish. finish resets both scenes and schedules setNewScene, which asks the director to
 * replace the transition with the in scene. onEnter turns touch dispatch off and onExit turns it
 * back on; onExit and cleanup read the director's next scene to decide whether the in scene was
 * handed over or must exit and be cleaned here. Variants override hooks such as sceneOrder,
 * initScenes, action, actionWithSize or easeActionWithAction, and the grid and snapshot
 * transitions finish at once when their grid or render texture cannot be made.
 */
#include "scene/LKTransition.h"

#include "actions/LKActionCamera.h"
#include "actions/LKActionEase.h"
#include "actions/LKActionGrid.h"
#include "actions/LKActionInstant.h"
#include "actions/LKActionInterval.h"
#include "actions/LKActionTiledGrid.h"
#include "actions/LKPropertyActions.h"
#include "render/LKRenderTexture.h"
#include "render/LKSprite.h"
#include "render/LKStencilLayers.h"
#include "render/LKTexture2D.h"
#include "scene/LKCamera.h"
#include "scene/LKDirector.h"
#include "scene/LKGrid.h"
#include "scene/LKLayer.h"
#include "scene/LKTouchDispatcher.h"

#include <GLES2/gl2.h>

#include <cmath>

namespace lark {

namespace {

// The colour layer of the fades.
const int kSceneFade = static_cast<int>(0xFADEFADE);

LKSize winSize()
{
    return LKDirector::sharedDirector()->getWinSize();
}

void setTouchDispatching(bool on)
{
    if (LKTouchDispatcher* dispatcher = LKDirector::sharedDirector()->getTouchDispatcher())
        dispatcher->setDispatchEvents(on);
}

// Twelve rows and as many columns as twelve times the window's aspect ratio, truncated; no columns
// for a window without a height, which no grid can be made for.
LKSize tileGrid()
{
    const LKSize s = winSize();
    // Written as a negated conjunction so that a NaN size also takes this branch.
    if (!(s.height > 0 && s.width > 0))
        return LKSize(0, 12);
    const float aspect = s.width / s.height;
    // For example, a 480x320 window gives an aspect of 1.5 and 18 columns, so the grid is 18x12; a
    // 1024x768 window gives 16x12.
    const float columns = aspect * 12;
    // Past 16-bit indices a grid cannot be made anyway.
    return LKSize(columns < 1e6f ? static_cast<float>(static_cast<int>(columns)) : 1e6f, 12);
}

LKCallFunc* finishCall(LKTransitionScene* transition)
{
    // Binds finish to this transition, for use as the last step of a sequence.
    return LKCallFunc::create(transition, callfunc_selector(LKTransitionScene::finish));
}

LKCallFunc* hideOutShowInCall(LKTransitionScene* transition)
{
    // Binds hideOutShowIn to this transition, for use as the midpoint of fades and splits.
    return LKCallFunc::create(transition, callfunc_selector(LKTransitionScene::hideOutShowIn));
}

// Shared two-phase creation: a failed init releases the new object and yields null, while a
// successful one is autoreleased, so the caller gets a pointer it does not own.
template <class Transition> Transition* createTransition(float t, LKScene* scene)
{
    auto* transition = new Transition();
    if (!transition->initWithDuration(t, scene)) {
        transition->release();
        return nullptr;
    }
    transition->autorelease();
    return transition;
}

// Same as createTransition, but passes the orientation through to the three-argument
// initWithDuration.
template <class Transition> Transition* createOriented(float t, LKScene* scene, tOrientation orientation)
{
    auto* transition = new Transition();
    if (!transition->initWithDuration(t, scene, orientation)) {
        transition->release();
        return nullptr;
    }
    transition->autorelease();
    return transition;
}

// Undoes every transform the transitions apply, including the orbit camera of the flips, so that
// each scene is left in its plain state for the director.
void resetScene(LKScene* scene, bool visible)
{
    scene->setVisible(visible);
    scene->setPosition(LKPoint(0, 0));
    scene->setScale(1.0f);
    scene->setRotation(0.0f);
    scene->getCamera()->restore();
}

} // namespace

// LKTransitionScene

LKTransitionScene::LKTransitionScene()
    : m_pInScene(nullptr)
    , m_pOutScene(nullptr)
    , m_fDuration(0)
    , m_bIsInSceneOnTop(false)
    , m_bIsSendCleanupToScene(false)
    , m_bInSceneHandedOver(true)
{
}

LKTransitionScene::~LKTransitionScene()
{
    if (m_pInScene)
        m_pInScene->release();
    if (m_pOutScene)
        m_pOutScene->release();
}

LKTransitionScene* LKTransitionScene::create(float t, LKScene* scene)
{
    return createTransition<LKTransitionScene>(t, scene);
}

bool LKTransitionScene::initWithDuration(float t, LKScene* scene)
{
    // A transition needs a scene to go to; one to the running scene itself would enter and exit
    // that scene through itself.
    LKScene* running = LKDirector::sharedDirector()->getRunningScene();
    // Fails before LKScene::init, so a rejected scene leaves nothing retained.
    if (!scene || scene == running || scene == this)
        return false;
    if (!LKScene::init())
        return false;

    m_fDuration = t;
    // The new scene is retained before any old one is released, so that re-initialising with the
    // same scene cannot drop its last reference.
    scene->retain();
    if (m_pInScene)
        m_pInScene->release();
    m_pInScene = scene;

    LKScene* out = running;
    // With no running scene, an empty scene stands in as the out scene, so that draw, onEnter and
    // onExit never meet a null out scene. The transition owns the reference that new gives it.
    if (!out) {
        out = new LKScene();
        if (!out->init()) {
            out->release();
            return false;
        }
    } else {
        out->retain();
    }
    if (m_pOutScene)
        m_pOutScene->release();
    m_pOutScene = out;

    // sceneOrder is virtual and is called here rather than in the constructor, so a subclass
    // override takes effect. The base puts the in scene on top.
    sceneOrder();
    return true;
}

void LKTransitionScene::sceneOrder()
{
    m_bIsInSceneOnTop = true;
}

void LKTransitionScene::draw()
{
    LKScene::draw();
    // The scene visited last is drawn over the other, so the in scene covers the out scene when
    // this flag is true.
    if (m_bIsInSceneOnTop) {
        m_pOutScene->visit();
        m_pInScene->visit();
    } else {
        m_pInScene->visit();
        m_pOutScene->visit();
    }
}

void LKTransitionScene::onEnter()
{
    // The ordering matters: touches are off before either scene is told about the transition, the
    // out scene only learns that its exit has started, and the in scene gets a full onEnter.
    LKScene::onEnter();
    // How the transition itself was started, for a transition left before its own switch.
    m_bIsSendCleanupToScene = LKDirector::sharedDirector()->isSendCleanupToScene();
    m_bInSceneHandedOver = false;
    setTouchDispatching(false);
    m_pOutScene->onExitTransitionDidStart();
    m_pInScene->onEnter();
}

void LKTransitionScene::onExit()
{
    // Touches come back on before either scene's callbacks run.
    LKScene::onExit();
    setTouchDispatching(true);
    m_pOutScene->onExit();
    // Left for another scene before the switch, nobody takes the in scene over: it leaves as it came,
    // so that its actions do not keep it alive for ever.
    m_bInSceneHandedOver = isInSceneHandedOver();
    if (m_bInSceneHandedOver)
        m_pInScene->onEnterTransitionDidFinish();
    else
        m_pInScene->onExit();
}

void LKTransitionScene::cleanup()
{
    LKScene::cleanup();
    // The out scene is cleaned only if the director asked for cleanup, either when the transition
    // itself was started or, after setNewScene, when it was replaced.
    if (m_bIsSendCleanupToScene)
        m_pOutScene->cleanup();
    // A handed-over scene belongs to the director. One that was left early and is no longer
    // running needs the cleanup that nobody else will give it.
    if (!m_bInSceneHandedOver && !m_pInScene->isRunning())
        m_pInScene->cleanup();
}

void LKTransitionScene::finish()
{
    // Reset before the switch, so the in scene arrives visible and untransformed and the out scene
    // is hidden for the last frames.
    resetScene(m_pInScene, true);
    resetScene(m_pOutScene, false);
    // The switch is deferred to the scheduler with a zero interval instead of happening inside the
    // action callback that called finish.
    schedule(schedule_selector(LKTransitionScene::setNewScene), 0);
}

void LKTransitionScene::setNewScene(float)
{
    // Unscheduled first, so that the replacement happens only once.
    unschedule(schedule_selector(LKTransitionScene::setNewScene));
    LKDirector* director = LKDirector::sharedDirector();
    // Read again at the moment of the switch, because this replaceScene is what decides whether
    // cleanup reaches the out scene.
    m_bIsSendCleanupToScene = director->isSendCleanupToScene();
    director->replaceScene(m_pInScene);
    // resetScene hid the out scene in finish; it is shown again here so that it is not handed back
    // invisible.
    m_pOutScene->setVisible(true);
}

void LKTransitionScene::hideOutShowIn()
{
    m_pInScene->setVisible(true);
    m_pOutScene->setVisible(false);
}

bool LKTransitionScene::isInSceneHandedOver() const
{
    // Compares pointers only: true while the director's pending scene is exactly this transition's
    // in scene.
    return LKDirector::sharedDirector()->getNextScene() == m_pInScene;
}

bool LKTransitionScene::prepareGrid(LKNode* target, LKGridAction* action)
{
    if (!target || !action)
        return false;
    LKGridBase* grid = action->getGrid();
    if (!grid)
        return false;
    LKGridBase* current = target->getGrid();
    // Only a grid that is currently active is turned off; an inactive one is simply replaced.
    if (current && current->isActive())
        current->setActive(false);
    target->setGrid(grid);
    grid->setActive(true);
    grid->setReuseGrid(1);
    return true;
}

LKRenderTexture* LKTransitionScene::createSnapshot()
{
    const LKSize size = winSize();
    // The sizes are truncated to whole points, so a 480.7-wide window gives a 480-wide texture.
    const int width = static_cast<int>(size.width);
    const int height = static_cast<int>(size.height);
    const unsigned int depthStencil = LKStencilLayers::copyDepthStencilFormat();
    LKRenderTexture* snapshot = nullptr;
    // A format of zero means there is no depth or stencil to copy, so the plain texture is used
    // straight away.
    if (depthStencil)
        snapshot = LKRenderTexture::create(width, height, kLKTexture2DPixelFormat_RGBA8888, depthStencil);
    // A driver that cannot draw into that format still gives a snapshot, without clips.
    if (!snapshot)
        snapshot = LKRenderTexture::create(width, height);
    return snapshot;
}

void LKTransitionScene::drawSnapshot(LKRenderTexture* snapshot, LKScene* scene, const lkColor4F& colour)
{
    // The depth is cleared to 1.0 and the stencil to 0 before the scene is drawn.
    snapshot->beginWithClear(colour.r, colour.g, colour.b, colour.a, 1.0f, 0);
    scene->visit();
    snapshot->end();
}

// LKTransitionSceneOriented

LKTransitionSceneOriented* LKTransitionSceneOriented::create(
    float t, LKScene* scene, tOrientation orientation)
{
    return createOriented<LKTransitionSceneOriented>(t, scene, orientation);
}

bool LKTransitionSceneOriented::initWithDuration(float t, LKScene* scene, tOrientation orientation)
{
    if (!LKTransitionScene::initWithDuration(t, scene))
        return false;
    // Stored only after the base init succeeds, so a failed init keeps the default orientation.
    m_eOrientation = orientation;
    return true;
}

// LKTransitionRotoZoom

LKTransitionRotoZoom* LKTransitionRotoZoom::create(float t, LKScene* scene)
{
    return createTransition<LKTransitionRotoZoom>(t, scene);
}

void LKTransitionRotoZoom::onEnter()
{
    LKTransitionScene::onEnter();
    // The in scene starts at 0.001 so that the reversed scale-by, which multiplies by 1000, brings
    // it to exactly 1.
    m_pInScene->setScale(0.001f);
    m_pOutScene->setScale(1.0f);
    m_pInScene->setAnchorPoint(LKPoint(0.5f, 0.5f));
    m_pOutScene->setAnchorPoint(LKPoint(0.5f, 0.5f));

    // The out scene shrinks from 1 to 0.001 while turning 720 degrees in the first half, then
    // idles for the second half. The in scene runs the reverse, which waits first and then grows
    // while turning back.
    LKActionInterval* rotoZoom
        = LKSequence::create(LKSpawn::create(LKScaleBy::create(m_fDuration / 2, 0.001f),
                                 LKRotateBy::create(m_fDuration / 2, 360 * 2), nullptr),
            LKDelayTime::create(m_fDuration / 2), nullptr);
    m_pOutScene->runAction(rotoZoom);
    m_pInScene->runAction(LKSequence::create(rotoZoom->reverse(), finishCall(this), nullptr));
}

// LKTransitionJumpZoom

LKTransitionJumpZoom* LKTransitionJumpZoom::create(float t, LKScene* scene)
{
    return createTransition<LKTransitionJumpZoom>(t, scene);
}

void LKTransitionJumpZoom::onEnter()
{
    LKTransitionScene::onEnter();
    // The in scene starts at half size, one window width to the right, for example at x=480 in a
    // 480-wide window.
    const LKSize s = winSize();
    m_pInScene->setScale(0.5f);
    m_pInScene->setPosition(LKPoint(s.width, 0));
    m_pInScene->setAnchorPoint(LKPoint(0.5f, 0.5f));
    m_pOutScene->setAnchorPoint(LKPoint(0.5f, 0.5f));

    // Each phase lasts a quarter of the duration. The jump covers one window width to the left in
    // two hops, each as high as a quarter of the width; a 480-wide window gives 120-point hops.
    LKActionInterval* jump = LKJumpBy::create(m_fDuration / 4, LKPoint(-s.width, 0), s.width / 4, 2);
    LKActionInterval* scaleIn = LKScaleTo::create(m_fDuration / 4, 1.0f);
    LKActionInterval* scaleOut = LKScaleTo::create(m_fDuration / 4, 0.5f);
    LKActionInterval* jumpZoomOut = LKSequence::create(scaleOut, jump, nullptr);
    LKActionInterval* jumpZoomIn = LKSequence::create(jump, scaleIn, nullptr);
    LKActionInterval* delay = LKDelayTime::create(m_fDuration / 2);
    m_pOutScene->runAction(jumpZoomOut);
    // The in scene waits out the two quarters of the out scene's exit, then jumps to the origin
    // and grows to full size, so the whole transition lasts exactly m_fDuration.
    m_pInScene->runAction(LKSequence::create(delay, jumpZoomIn, finishCall(this), nullptr));
}

// LKTransitionMoveInL and its variants

LKTransitionMoveInL* LKTransitionMoveInL::create(float t, LKScene* scene)
{
    return createTransition<LKTransitionMoveInL>(t, scene);
}

void LKTransitionMoveInL::onEnter()
{
    LKTransitionScene::onEnter();
    // initScenes must run before action, which builds a move to the origin from wherever
    // initScenes placed the in scene. The out scene never moves.
    initScenes();
    LKActionInterval* a = action();
    m_pInScene->runAction(LKSequence::create(easeActionWithAction(a), finishCall(this), nullptr));
}

LKActionInterval* LKTransitionMoveInL::action()
{
    return LKMoveTo::create(m_fDuration, LKPoint(0, 0));
}

LKActionInterval* LKTransitionMoveInL::easeActionWithAction(LKActionInterval* action)
{
    // Rate 2 ease-out: the in scene decelerates as it reaches the origin.
    return LKEaseOut::create(action, 2.0f);
}

void LKTransitionMoveInL::initScenes()
{
    // Starts one window width to the left. The R, T and B variants override only this start point.
    m_pInScene->setPosition(LKPoint(-winSize().width, 0));
}

LKTransitionMoveInR* LKTransitionMoveInR::create(float t, LKScene* scene)
{
    return createTransition<LKTransitionMoveInR>(t, scene);
}

void LKTransitionMoveInR::initScenes()
{
    m_pInScene->setPosition(LKPoint(winSize().width, 0));
}

LKTransitionMoveInT* LKTransitionMoveInT::create(float t, LKScene* scene)
{
    return createTransition<LKTransitionMoveInT>(t, scene);
}

void LKTransitionMoveInT::initScenes()
{
    m_pInScene->setPosition(LKPoint(0, winSize().height));
}

LKTransitionMoveInB* LKTransitionMoveInB::create(float t, LKScene* scene)
{
    return createTransition<LKTransitionMoveInB>(t, scene);
}

void LKTransitionMoveInB::initScenes()
{
    m_pInScene->setPosition(LKPoint(0, -winSize().height));
}

// LKTransitionSlideInL and its variants

// Half a point of overlap hides the seam between the two scenes.
static const float kSlideOverlap = 0.5f;

LKTransitionSlideInL* LKTransitionSlideInL::create(float t, LKScene* scene)
{
    return createTransition<LKTransitionSlideInL>(t, scene);
}

void LKTransitionSlideInL::onEnter()
{
    LKTransitionScene::onEnter();
    initScenes();
    // Two separate move actions are built, one per scene, because each scene needs its own action.
    // Only the out scene's sequence calls finish, and both last m_fDuration.
    LKActionInterval* in = action();
    LKActionInterval* out = action();
    m_pInScene->runAction(easeActionWithAction(in));
    m_pOutScene->runAction(LKSequence::create(easeActionWithAction(out), finishCall(this), nullptr));
}

void LKTransitionSlideInL::sceneOrder()
{
    // False puts the out scene on top, so the in scene slides in beneath it. The R and B variants
    // put it on top instead.
    m_bIsInSceneOnTop = false;
}

void LKTransitionSlideInL::initScenes()
{
    m_pInScene->setPosition(LKPoint(-(winSize().width - kSlideOverlap), 0));
}

LKActionInterval* LKTransitionSlideInL::action()
{
    return LKMoveBy::create(m_fDuration, LKPoint(winSize().width - kSlideOverlap, 0));
}

LKActionInterval* LKTransitionSlideInL::easeActionWithAction(LKActionInterval* action)
{
    return LKEaseOut::create(action, 2.0f);
}

LKTransitionSlideInR* LKTransitionSlideInR::create(float t, LKScene* scene)
{
    return createTransition<LKTransitionSlideInR>(t, scene);
}

void LKTransitionSlideInR::sceneOrder()
{
    m_bIsInSceneOnTop = true;
}

void LKTransitionSlideInR::initScenes()
{
    m_pInScene->setPosition(LKPoint(winSize().width - kSlideOverlap, 0));
}

LKActionInterval* LKTransitionSlideInR::action()
{
    return LKMoveBy::create(m_fDuration, LKPoint(-(winSize().width - kSlideOverlap), 0));
}

LKTransitionSlideInT* LKTransitionSlideInT::create(float t, LKScene* scene)
{
    return createTransition<LKTransitionSlideInT>(t, scene);
}

void LKTransitionSlideInT::sceneOrder()
{
    m_bIsInSceneOnTop = false;
}

void LKTransitionSlideInT::initScenes()
{
    m_pInScene->setPosition(LKPoint(0, winSize().height - kSlideOverlap));
}

LKActionInterval* LKTransitionSlideInT::action()
{
    return LKMoveBy::create(m_fDuration, LKPoint(0, -(winSize().height - kSlideOverlap)));
}

LKTransitionSlideInB* LKTransitionSlideInB::create(float t, LKScene* scene)
{
    return createTransition<LKTransitionSlideInB>(t, scene);
}

void LKTransitionSlideInB::sceneOrder()
{
    m_bIsInSceneOnTop = true;
}

void LKTransitionSlideInB::initScenes()
{
    m_pInScene->setPosition(LKPoint(0, -(winSize().height - kSlideOverlap)));
}

LKActionInterval* LKTransitionSlideInB::action()
{
    return LKMoveBy::create(m_fDuration, LKPoint(0, winSize().height - kSlideOverlap));
}

// LKTransitionShrinkGrow

LKTransitionShrinkGrow* LKTransitionShrinkGrow::create(float t, LKScene* scene)
{
    return createTransition<LKTransitionShrinkGrow>(t, scene);
}

void LKTransitionShrinkGrow::onEnter()
{
    LKTransitionScene::onEnter();
    m_pInScene->setScale(0.001f);
    m_pOutScene->setScale(1.0f);
    // The anchors differ, so the out scene shrinks toward the point one third of the way across
    // while the in scene grows from the point two thirds across.
    m_pInScene->setAnchorPoint(LKPoint(2 / 3.0f, 0.5f));
    m_pOutScene->setAnchorPoint(LKPoint(1 / 3.0f, 0.5f));

    // The out scene stops at 0.01 rather than 0, and the in scene grows from the 0.001 set above
    // to 1. Both use the same ease and duration, and only the out scene's sequence finishes.
    LKActionInterval* scaleOut = LKScaleTo::create(m_fDuration, 0.01f);
    LKActionInterval* scaleIn = LKScaleTo::create(m_fDuration, 1.0f);
    m_pInScene->runAction(easeActionWithAction(scaleIn));
    m_pOutScene->runAction(LKSequence::create(easeActionWithAction(scaleOut), finishCall(this), nullptr));
}

LKActionInterval* LKTransitionShrinkGrow::easeActionWithAction(LKActionInterval* action)
{
    return LKEaseOut::create(action, 2.0f);
}

// Flips

namespace {

enum class FlipAxis { X, Y, Angular };

// Runs the orbit-camera flip on both scenes. The first orientation value (right-over for X and the
// angular flip, up-over for Y) turns the in scene in from 270 degrees; the other from 90.
void runFlip(LKTransitionSceneOriented* transition, FlipAxis axis, bool zoom)
{
    LKScene* in = transition->getInScene();
    LKScene* out = transition->getOutScene();
    const float d = transition->getDuration();
    const tOrientation firstKind
        = axis == FlipAxis::Y ? kLKTransitionOrientationUpOver : kLKTransitionOrientationRightOver;

    // Hidden until its turn: the in scene is shown only after the out scene has turned away.
    in->setVisible(false);
    float inAngleZ, deltaZ;
    // With the first orientation, the in scene turns from 270 to 360 degrees and the out scene
    // from 0 to 90. Otherwise the in scene turns from 90 to 0 and the out scene from 0 to -90.
    if (transition->getOrientation() == firstKind) {
        inAngleZ = 270;
        deltaZ = 90;
    } else {
        inAngleZ = 90;
        deltaZ = -90;
    }
    float inAngleX = 0, outAngleX = 0;
    // X flips keep both tilts at 0. Y flips tilt both scenes by 90. The angular flip tilts the in
    // scene by -45 and the out scene by +45.
    if (axis == FlipAxis::Y) {
        inAngleX = outAngleX = 90;
    } else if (axis == FlipAxis::Angular) {
        inAngleX = -45;
        outAngleX = 45;
    }
    LKFiniteTimeAction* inCamera = LKOrbitCamera::create(d / 2, 1, 0, inAngleZ, deltaZ, inAngleX, 0);
    LKFiniteTimeAction* outCamera = LKOrbitCamera::create(d / 2, 1, 0, 0, deltaZ, outAngleX, 0);
    LKCallFunc* finish = finishCall(transition);

    LKFiniteTimeAction* inAction;
    LKFiniteTimeAction* outAction;
    // Either way, the in scene waits half the duration and then turns in, while the out scene
    // turns away, hides and waits, so both sequences last d and finish ends the in scene's
    // sequence.
    if (!zoom) {
        inAction
            = LKSequence::create(LKDelayTime::create(d / 2), LKShow::create(), inCamera, finish, nullptr);
        outAction = LKSequence::create(outCamera, LKHide::create(), LKDelayTime::create(d / 2), nullptr);
    } else {
        // The zoom variants start the in scene at half size, grow it to 1 while it turns in, and
        // shrink the out scene from its scale to 0.5 while it turns away.
        in->setScale(0.5f);
        LKFiniteTimeAction* grow
            = LKSpawn::create(inCamera, LKScaleTo::create(d / 2, 1.0f), LKShow::create(), nullptr);
        if (axis == FlipAxis::Angular)
            inAction
                = LKSequence::create(LKDelayTime::create(d / 2), grow, LKShow::create(), finish, nullptr);
        else
            inAction = LKSequence::create(LKDelayTime::create(d / 2), grow, finish, nullptr);
        outAction = LKSequence::create(LKSpawn::create(outCamera, LKScaleTo::create(d / 2, 0.5f), nullptr),
            LKHide::create(), LKDelayTime::create(d / 2), nullptr);
    }
    in->runAction(inAction);
    out->runAction(outAction);
}

} // namespace

// Defines each flip's two create overloads and its onEnter. The two-argument create uses the given
// default orientation, and onEnter runs the base entry before starting the flip.
#define LK_FLIP_TRANSITION_BODY(Name, DefaultOrientation, Axis, Zoom)                                        \
    Name* Name::create(float t, LKScene* scene, tOrientation orientation)                                    \
    {                                                                                                        \
        return createOriented<Name>(t, scene, orientation);                                                  \
    }                                                                                                        \
    Name* Name::create(float t, LKScene* scene)                                                              \
    {                                                                                                        \
        return createOriented<Name>(t, scene, DefaultOrientation);                                           \
    }                                                                                                        \
    void Name::onEnter()                                                                                     \
    {                                                                                                        \
        LKTransitionSceneOriented::onEnter();                                                                \
        runFlip(this, Axis, Zoom);                                                                           \
    }

LK_FLIP_TRANSITION_BODY(LKTransitionFlipX, kLKTransitionOrientationRightOver, FlipAxis::X, false)
LK_FLIP_TRANSITION_BODY(LKTransitionFlipY, kLKTransitionOrientationUpOver, FlipAxis::Y, false)
LK_FLIP_TRANSITION_BODY(LKTransitionFlipAngular, kLKTransitionOrientationRightOver, FlipAxis::Angular, false)
LK_FLIP_TRANSITION_BODY(LKTransitionZoomFlipX, kLKTransitionOrientationRightOver, FlipAxis::X, true)
LK_FLIP_TRANSITION_BODY(LKTransitionZoomFlipY, kLKTransitionOrientationUpOver, FlipAxis::Y, true)
LK_FLIP_TRANSITION_BODY(
    LKTransitionZoomFlipAngular, kLKTransitionOrientationRightOver, FlipAxis::Angular, true)

#undef LK_FLIP_TRANSITION_BODY

// LKTransitionFade

LKTransitionFade* LKTransitionFade::create(float duration, LKScene* scene, const lkColor3B& color)
{
    // Written out by hand rather than through createTransition, because this init takes the extra
    // colour argument.
    auto* transition = new LKTransitionFade();
    if (!transition->initWithDuration(duration, scene, color)) {
        transition->release();
        return nullptr;
    }
    transition->autorelease();
    return transition;
}

LKTransitionFade* LKTransitionFade::create(float duration, LKScene* scene)
{
    // lkBLACK is used as the colour when none is given.
    return create(duration, scene, lkBLACK);
}

bool LKTransitionFade::initWithDuration(float t, LKScene* scene)
{
    // Overrides the two-argument init, so a fade made through any path still gets a colour.
    return initWithDuration(t, scene, lkBLACK);
}

bool LKTransitionFade::initWithDuration(float t, LKScene* scene, const lkColor3B& color)
{
    if (!LKTransitionScene::initWithDuration(t, scene))
        return false;
    // The alpha is stored as 0 so that the colour layer starts transparent for its fade-in.
    m_tColor = { color.r, color.g, color.b, 0 };
    return true;
}

void LKTransitionFade::onEnter()
{
    LKTransitionScene::onEnter();
    LKLayerColor* layer = LKLayerColor::create(m_tColor);
    // The in scene stays hidden until hideOutShowIn runs at the midpoint, when the layer is fully
    // opaque.
    m_pInScene->setVisible(false);
    if (!layer) {
        // Without a layer, the transition switches scenes at once instead of never finishing.
        finish();
        return;
    }
    // Z order 2 places the layer over both scenes. The tag lets onExit find it again.
    addChild(layer, 2, kSceneFade);
    // Half the duration fades to the colour, the scenes swap under full cover, and the other half
    // fades back out to the in scene before finish.
    layer->runAction(LKSequence::create(LKFadeIn::create(m_fDuration / 2), hideOutShowInCall(this),
        LKFadeOut::create(m_fDuration / 2), finishCall(this), nullptr));
}

void LKTransitionFade::onExit()
{
    // Left early, the layer's fade still holds the transition: it must stop with the layer.
    const bool early = !isInSceneHandedOver();
    LKTransitionScene::onExit();
    removeChildByTag(kSceneFade, early);
}

// LKTransitionCrossFade

LKTransitionCrossFade* LKTransitionCrossFade::create(float t, LKScene* scene)
{
    return createTransition<LKTransitionCrossFade>(t, scene);
}

void LKTransitionCrossFade::draw()
{
    // Both scenes are seen only through their snapshots.
}

void LKTransitionCrossFade::onEnter()
{
    LKTransitionScene::onEnter();
    const LKSize size = winSize();
    LKLayerColor* layer = LKLayerColor::create({ 0, 0, 0, 0 });
    // Without snapshots there is nothing to fade: go straight to the in scene.
    LKRenderTexture* inTexture = layer ? createSnapshot() : nullptr;
    if (!inTexture) {
        finish();
        return;
    }
    // The sprite and texture are centred on the window so that each snapshot covers it exactly.
    inTexture->getSprite()->setAnchorPoint(LKPoint(0.5f, 0.5f));
    inTexture->setPosition(LKPoint(size.width / 2, size.height / 2));
    inTexture->setAnchorPoint(LKPoint(0.5f, 0.5f));
    // Both snapshots are drawn here, once, in onEnter. The fade works on these still images, so
    // nothing in either scene moves during it.
    drawSnapshot(inTexture, m_pInScene, lkColor4F { 0, 0, 0, 0 });

    LKRenderTexture* outTexture = createSnapshot();
    if (!outTexture) {
        finish();
        return;
    }
    outTexture->getSprite()->setAnchorPoint(LKPoint(0.5f, 0.5f));
    outTexture->setPosition(LKPoint(size.width / 2, size.height / 2));
    outTexture->setAnchorPoint(LKPoint(0.5f, 0.5f));
    drawSnapshot(outTexture, m_pOutScene, lkColor4F { 0, 0, 0, 0 });

    // The in snapshot is added to what lies beneath it, while the out snapshot is alpha-blended
    // over it. As the out snapshot's opacity goes from 255 to 0 over the whole duration, the in
    // snapshot shows through.
    inTexture->getSprite()->setBlendFunc({ GL_ONE, GL_ONE });
    outTexture->getSprite()->setBlendFunc({ GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA });
    layer->addChild(inTexture);
    // Added after the in snapshot, so the out snapshot is drawn over it.
    layer->addChild(outTexture);
    inTexture->getSprite()->setOpacity(255);
    outTexture->getSprite()->setOpacity(255);
    outTexture->getSprite()->runAction(LKSequence::create(
        LKFadeTo::create(m_fDuration, 0), hideOutShowInCall(this), finishCall(this), nullptr));
    // The layer is added only after both snapshots succeed; the early returns leave the transition
    // without a layer.
    addChild(layer, 2, kSceneFade);
}

void LKTransitionCrossFade::onExit()
{
    // Left early, the snapshot's fade still holds the transition: it must stop with the layer.
    removeChildByTag(kSceneFade, !isInSceneHandedOver());
    LKTransitionScene::onExit();
}

// LKTransitionTurnOffTiles

LKTransitionTurnOffTiles* LKTransitionTurnOffTiles::create(float t, LKScene* scene)
{
    return createTransition<LKTransitionTurnOffTiles>(t, scene);
}

void LKTransitionTurnOffTiles::sceneOrder()
{
    // The out scene is drawn on top, so the in scene shows through the tiles as they turn off.
    m_bIsInSceneOnTop = false;
}

void LKTransitionTurnOffTiles::onEnter()
{
    LKTransitionScene::onEnter();
    // tileGrid sizes the tiles from the window's aspect ratio. A window without a height gives
    // zero columns, which is expected to make prepareGrid fail and the transition finish at once.
    LKTurnOffTiles* turnOff = LKTurnOffTiles::create(m_fDuration, tileGrid());
    if (!prepareGrid(m_pOutScene, turnOff)) {
        finish();
        return;
    }
    // finish only schedules the switch, so LKStopGrid after it still removes the grid from the out
    // scene.
    m_pOutScene->runAction(
        LKSequence::create(easeActionWithAction(turnOff), finishCall(this), LKStopGrid::create(), nullptr));
}

LKActionInterval* LKTransitionTurnOffTiles::easeActionWithAction(LKActionInterval* action)
{
    // No easing: the tiles turn off at a constant rate.
    return action;
}

// LKTransitionSplitCols

LKTransitionSplitCols* LKTransitionSplitCols::create(float t, LKScene* scene)
{
    return createTransition<LKTransitionSplitCols>(t, scene);
}

void LKTransitionSplitCols::onEnter()
{
    LKTransitionScene::onEnter();
    // Hidden until the midpoint swap, so the first half shows only the out scene splitting apart.
    m_pInScene->setVisible(false);
    LKActionInterval* split = action();
    // The grid goes on the transition itself, so both scenes are drawn through one grid. A
    // non-grid action casts to null and makes prepareGrid fail.
    if (!prepareGrid(this, dynamic_cast<LKGridAction*>(split))) {
        finish();
        return;
    }
    LKActionInterval* sequence
        = LKSequence::create(split, hideOutShowInCall(this), split->reverse(), nullptr);
    runAction(
        LKSequence::create(easeActionWithAction(sequence), finishCall(this), LKStopGrid::create(), nullptr));
}

LKActionInterval* LKTransitionSplitCols::action()
{
    // SplitRows overrides only this, keeping the rest of the sequence.
    return LKSplitCols::create(m_fDuration / 2.0f, 3);
}

LKActionInterval* LKTransitionSplitCols::easeActionWithAction(LKActionInterval* action)
{
    return LKEaseInOut::create(action, 3.0f);
}

LKTransitionSplitRows* LKTransitionSplitRows::create(float t, LKScene* scene)
{
    return createTransition<LKTransitionSplitRows>(t, scene);
}

LKActionInterval* LKTransitionSplitRows::action()
{
    return LKSplitRows::create(m_fDuration / 2.0f, 3);
}

// LKTransitionFadeTR and its variants

LKTransitionFadeTR* LKTransitionFadeTR::create(float t, LKScene* scene)
{
    return createTransition<LKTransitionFadeTR>(t, scene);
}

void LKTransitionFadeTR::sceneOrder()
{
    // The out scene is drawn on top, so the in scene is revealed as the out scene's tiles fade.
    m_bIsInSceneOnTop = false;
}

void LKTransitionFadeTR::onEnter()
{
    LKTransitionScene::onEnter();
    // Subclasses change only the tile action through actionWithSize; the grid, finish and
    // LKStopGrid handling stay the same here.
    LKActionInterval* action = actionWithSize(tileGrid());
    if (!prepareGrid(m_pOutScene, dynamic_cast<LKGridAction*>(action))) {
        finish();
        return;
    }
    m_pOutScene->runAction(
        LKSequence::create(easeActionWithAction(action), finishCall(this), LKStopGrid::create(), nullptr));
}

LKActionInterval* LKTransitionFadeTR::actionWithSize(const LKSize& size)
{
    // Each tile action runs for the full duration on a grid from tileGrid.
    return LKFadeOutTRTiles::create(m_fDuration, size);
}

LKActionInterval* LKTransitionFadeTR::easeActionWithAction(LKActionInterval* action)
{
    // No easing: the action runs at its own pace.
    return action;
}

LKTransitionFadeBL* LKTransitionFadeBL::create(float t, LKScene* scene)
{
    return createTransition<LKTransitionFadeBL>(t, scene);
}

LKActionInterval* LKTransitionFadeBL::actionWithSize(const LKSize& size)
{
    return LKFadeOutBLTiles::create(m_fDuration, size);
}

LKTransitionFadeUp* LKTransitionFadeUp::create(float t, LKScene* scene)
{
    return createTransition<LKTransitionFadeUp>(t, scene);
}

LKActionInterval* LKTransitionFadeUp::actionWithSize(const LKSize& size)
{
    return LKFadeOutUpTiles::create(m_fDuration, size);
}

LKTransitionFadeDown* LKTransitionFadeDown::create(float t, LKScene* scene)
{
    return createTransition<LKTransitionFadeDown>(t, scene);
}

LKActionInterval* LKTransitionFadeDown::actionWithSize(const LKSize& size)
{
    return LKFadeOutDownTiles::create(m_fDuration, size);
}

} // namespace lark
