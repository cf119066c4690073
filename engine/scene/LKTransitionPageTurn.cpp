/*
 * Runs a page-turn transition. create builds and autoreleases it, and initWithDuration records the
 * direction before the base initialisation. onEnter then plays a 3D page turn on one scene, over a
 * grid sized to the window. Forwards, the out scene turns off the screen; backwards, the in scene
 * is hidden, shown and turned onto the screen by the reversed effect. Each path calls finish when
 * the turn ends and then stops the grid.
 */
#include "scene/LKTransitionPageTurn.h"

#include "actions/LKActionGrid.h"
#include "actions/LKActionGrid3D.h"
#include "actions/LKActionInstant.h"
#include "actions/LKActionInterval.h"
#include "scene/LKDirector.h"

namespace lark {

LKTransitionPageTurn::LKTransitionPageTurn()
    : m_bBack(false)
{
}

LKTransitionPageTurn* LKTransitionPageTurn::create(float t, LKScene* scene, bool backwards)
{
    // A failed init drops the only reference and returns null; on success the caller gets an
    // autoreleased object.
    auto* transition = new LKTransitionPageTurn();
    if (!transition->initWithDuration(t, scene, backwards)) {
        transition->release();
        return nullptr;
    }
    transition->autorelease();
    return transition;
}

bool LKTransitionPageTurn::initWithDuration(float t, LKScene* scene, bool backwards)
{
    // Stored first: the base initialisation asks for the scene order.
    m_bBack = backwards;
    return LKTransitionScene::initWithDuration(t, scene);
}

void LKTransitionPageTurn::sceneOrder()
{
    // A backwards turn draws the in scene on top, since that is the page being turned into view.
    m_bIsInSceneOnTop = m_bBack;
}

LKActionInterval* LKTransitionPageTurn::actionWithSize(const LKSize& vector)
{
    LKPageTurn3D* turn = LKPageTurn3D::create(m_fDuration, vector);
    if (m_bBack)
        return LKReverseTime::create(turn);
    return turn;
}

void LKTransitionPageTurn::onEnter()
{
    LKTransitionScene::onEnter();
    const LKSize s = LKDirector::sharedDirector()->getWinSize();
    // A landscape window gets a 16 x 12 grid and any other window 12 x 16; for example, a 1024 x
    // 768 window gives 16 x 12.
    const LKSize grid = s.width > s.height ? LKSize(16, 12) : LKSize(12, 16);

    LKScene* page = m_bBack ? m_pInScene : m_pOutScene;
    // The grid the page turn takes over; without one the page cannot turn and the transition ends.
    LKPageTurn3D* probe = LKPageTurn3D::create(m_fDuration, grid);
    if (!prepareGrid(page, probe)) {
        finish();
        return;
    }
    LKActionInterval* action = actionWithSize(grid);
    if (!m_bBack) {
        m_pOutScene->runAction(
            LKSequence::create(action, LKCallFunc::create(this, callfunc_selector(LKTransitionScene::finish)),
                LKStopGrid::create(), nullptr));
    } else {
        // The in scene stays hidden until LKShow runs as the first step of its sequence, so it
        // does not appear before the turn starts.
        m_pInScene->setVisible(false);
        m_pInScene->runAction(LKSequence::create(LKShow::create(), action,
            LKCallFunc::create(this, callfunc_selector(LKTransitionScene::finish)), LKStopGrid::create(),
            nullptr));
    }
}

} // namespace lark
