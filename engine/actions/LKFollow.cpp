/*
 * Keeps a followed node centred on screen by moving another node, the action's target, opposite to
 * it on every step. initWithTarget retains the followed node, reads the window size from the
 * shared director and turns an optional world rectangle into limits for the target's position.
 * step then places the target at half the screen minus the followed node's position, clamped to
 * those limits when a boundary is set. The action counts as done once the followed node is null or
 * no longer running.
 */
#include "actions/LKFollow.h"

#include "base/LKPointExtension.h"
#include "scene/LKDirector.h"
#include "scene/LKNode.h"

namespace lark {

LKFollow::LKFollow()
    : m_pobFollowedNode(nullptr)
    , m_bBoundarySet(false)
    , m_bBoundaryFullyCovered(false)
    , m_fLeftBoundary(0)
    , m_fRightBoundary(0)
    , m_fTopBoundary(0)
    , m_fBottomBoundary(0)
{
}

LKFollow::~LKFollow()
{
    if (m_pobFollowedNode)
        m_pobFollowedNode->release();
}

LKFollow* LKFollow::create(LKNode* followedNode, const LKRect& rect)
{
    auto* follow = new LKFollow();
    if (!follow->initWithTarget(followedNode, rect)) {
        follow->release();
        return nullptr;
    }
    follow->autorelease();
    return follow;
}

bool LKFollow::initWithTarget(LKNode* followedNode, const LKRect& rect)
{
    if (!followedNode)
        return false;
    followedNode->retain();
    if (m_pobFollowedNode)
        m_pobFollowedNode->release();
    m_pobFollowedNode = followedNode;

    m_bBoundarySet = !rect.equals(LKRectZero);
    m_bBoundaryFullyCovered = false;

    // The window size is read only here, so the centre and limits keep the size the window had at
    // init.
    const LKSize winSize = LKDirector::sharedDirector()->getWinSize();
    m_obFullScreenSize = LKPoint(winSize.width, winSize.height);
    m_obHalfScreenSize = m_obFullScreenSize * 0.5f;

    if (m_bBoundarySet) {
        // Example with a 480 by 320 screen and a world at (0,0) of 1000 by 800: left is 480 - 1000
        // = -520, right 0, bottom 320 - 800 = -480 and top 0. The target's x then stays in -520..0
        // and its y in -480..0.
        m_fLeftBoundary = m_obFullScreenSize.x - (rect.origin.x + rect.size.width);
        m_fRightBoundary = -rect.origin.x;
        m_fTopBoundary = -rect.origin.y;
        m_fBottomBoundary = m_obFullScreenSize.y - (rect.origin.y + rect.size.height);

        // A world narrower (or lower) than the screen pins the target at the middle of its range.
        if (m_fRightBoundary < m_fLeftBoundary)
            m_fRightBoundary = m_fLeftBoundary = (m_fLeftBoundary + m_fRightBoundary) / 2;
        if (m_fTopBoundary < m_fBottomBoundary)
            m_fTopBoundary = m_fBottomBoundary = (m_fTopBoundary + m_fBottomBoundary) / 2;

        m_bBoundaryFullyCovered = m_fTopBoundary == m_fBottomBoundary && m_fLeftBoundary == m_fRightBoundary;
    }
    return true;
}

LKObject* LKFollow::copyWithZone(LKZone* zone)
{
    LKZone* newZone = nullptr;
    LKFollow* copy = nullptr;
    // A zone that already carries an object means a subclass has made the copy. Otherwise a new
    // follow is made, and the temporary zone is deleted before returning.
    if (zone && zone->m_pCopyObject) {
        copy = static_cast<LKFollow*>(zone->m_pCopyObject);
    } else {
        copy = new LKFollow();
        zone = newZone = new LKZone(copy);
    }
    LKAction::copyWithZone(zone);

    // Retain comes before release, as in initWithTarget, so a copy that already follows the same
    // node keeps it alive.
    if (m_pobFollowedNode)
        m_pobFollowedNode->retain();
    if (copy->m_pobFollowedNode)
        copy->m_pobFollowedNode->release();
    copy->m_pobFollowedNode = m_pobFollowedNode;
    copy->m_bBoundarySet = m_bBoundarySet;
    copy->m_bBoundaryFullyCovered = m_bBoundaryFullyCovered;
    copy->m_obHalfScreenSize = m_obHalfScreenSize;
    copy->m_obFullScreenSize = m_obFullScreenSize;
    copy->m_fLeftBoundary = m_fLeftBoundary;
    copy->m_fRightBoundary = m_fRightBoundary;
    copy->m_fTopBoundary = m_fTopBoundary;
    copy->m_fBottomBoundary = m_fBottomBoundary;
    delete newZone;
    return copy;
}

bool LKFollow::isDone()
{
    return !m_pobFollowedNode || !m_pobFollowedNode->isRunning();
}

void LKFollow::stop()
{
    LKAction::stop();
}

void LKFollow::step(float)
{
    if (!m_pTarget || !m_pobFollowedNode)
        return;
    if (!m_bBoundarySet) {
        // Without a boundary the target moves freely: a followed node at (100,100) on a 480 by 320
        // screen puts the target at (140,60).
        m_pTarget->setPosition(m_obHalfScreenSize - m_pobFollowedNode->getPosition());
        return;
    }
    if (m_bBoundaryFullyCovered)
        return;
    // With the limits from the init example, that (140,60) is clamped to (0,0), so the view stops
    // at the world's corner.
    const LKPoint p = m_obHalfScreenSize - m_pobFollowedNode->getPosition();
    m_pTarget->setPosition(LKPoint(
        clampf(p.x, m_fLeftBoundary, m_fRightBoundary), clampf(p.y, m_fBottomBoundary, m_fTopBoundary)));
}

} // namespace lark
