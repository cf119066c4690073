/*
 * Grid effect actions and the instant actions that steer them. LKGridAction::startWithTarget
 * reuses the node's active grid when a reuse count is pending and its size and kind match;
 * otherwise it builds a fresh grid through the virtual getGrid and installs it active. The 3D and
 * tiled subclasses look up the target's grid on every vertex or tile call and do nothing when it
 * is missing or of the other kind. The amplitude modifiers retain a wrapped action, set its
 * amplitude rate from the elapsed time and then forward each update.
 */
#include "actions/LKActionGrid.h"

#include "actions/LKActionCopy.h"
#include "scene/LKGrid.h"
#include "scene/LKNode.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

namespace lark {

// LKGridAction

LKGridAction::LKGridAction() = default;

void LKGridAction::gridBounds(const LKGridBase* grid, int& columns, int& rows) const
{
    const LKSize& own = grid->getGridSize();
    columns = static_cast<int>(std::min(own.width, std::max(0.0f, m_sGridSize.width)));
    rows = static_cast<int>(std::min(own.height, std::max(0.0f, m_sGridSize.height)));
}

// Returns an integer in [-range, range - 1]: range 3 gives rand() % 6 in 0..5, hence -3..2. The
// span is computed in long long so that doubling a range near INT_MAX cannot overflow.
float LKGridAction::shakeOffset(int range)
{
    if (range <= 0)
        return 0;
    const long long span = 2LL * range;
    return static_cast<float>(static_cast<long long>(rand()) % span - range);
}

bool LKGridAction::initWithDuration(float duration, const LKSize& gridSize)
{
    // Always reports success. The grid size is stored unchecked, and only gridBounds clamps it.
    LKActionInterval::initWithDuration(duration);
    m_sGridSize = gridSize;
    return true;
}

LKObject* LKGridAction::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKGridAction, LKActionInterval>(
        this, zone, [this](LKGridAction* copy) { copy->initWithDuration(m_fDuration, m_sGridSize); });
}

// The base builds no grid, so a plain LKGridAction's start returns before installing anything.
LKGridBase* LKGridAction::getGrid()
{
    return nullptr;
}

void LKGridAction::startWithTarget(LKNode* target)
{
    LKActionInterval::startWithTarget(target);
    // The base start still runs for a null target; only the grid work below needs a node.
    if (!target)
        return;

    LKGridBase* current = target->getGrid();
    // A pending reuse continues from the mesh the previous effect left. A reuse the grid cannot serve
    // (switched off, another size or another kind) is dropped and the grid replaced, so the effect
    // never works on a mesh that does not fit it.
    if (current && current->getReuseGrid() > 0 && current->isActive()
        && current->getGridSize().width == m_sGridSize.width
        && current->getGridSize().height == m_sGridSize.height) {
        // Starts true, so an action that is neither a 3D nor a tiled action accepts whatever grid
        // kind is there.
        bool sameKind = true;
        if (dynamic_cast<LKGrid3DAction*>(this))
            sameKind = dynamic_cast<LKGrid3D*>(current) != nullptr;
        else if (dynamic_cast<LKTiledGrid3DAction*>(this))
            sameKind = dynamic_cast<LKTiledGrid3D*>(current) != nullptr;
        if (sameKind) {
            // The installed grid stays in place and getGrid is not called, so no new mesh is
            // built.
            current->reuse();
            return;
        }
    }

    // A new grid of m_sGridSize is built on each start that gets this far. If none comes back, the
    // node's current grid is left as it was.
    LKGridBase* grid = getGrid();
    if (!grid)
        return;
    // The old grid is switched off before it is replaced, and the new one is activated only once
    // it is set on the node.
    if (current && current->isActive())
        current->setActive(false);
    target->setGrid(grid);
    grid->setActive(true);
}

LKActionInterval* LKGridAction::reverse()
{
    // Runs this same effect with time reversed rather than building a mirrored effect.
    return LKReverseTime::create(this);
}

// LKGrid3DAction

LKGridBase* LKGrid3DAction::getGrid()
{
    return LKGrid3D::create(m_sGridSize);
}

LKGrid3D* LKGrid3DAction::targetGrid() const
{
    // dynamic_cast gives null for a tiled or absent grid. originalVertex then returns the origin
    // and setVertex does nothing.
    return m_pTarget ? dynamic_cast<LKGrid3D*>(m_pTarget->getGrid()) : nullptr;
}

lkVertex3F LKGrid3DAction::originalVertex(const LKPoint& position)
{
    LKGrid3D* grid = targetGrid();
    return grid ? grid->originalVertex(position) : lkVertex3F { 0, 0, 0 };
}

void LKGrid3DAction::setVertex(const LKPoint& position, const lkVertex3F& vertex)
{
    if (LKGrid3D* grid = targetGrid())
        grid->setVertex(position, vertex);
}

// LKTiledGrid3DAction

LKTiledGrid3DAction* LKTiledGrid3DAction::create(float duration, const LKSize& gridSize)
{
    auto* action = new LKTiledGrid3DAction();
    return autoreleasedIfInit(action, action->initWithDuration(duration, gridSize));
}

LKObject* LKTiledGrid3DAction::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKTiledGrid3DAction, LKActionInterval>(
        this, zone, [this](LKTiledGrid3DAction* copy) { copy->initWithDuration(m_fDuration, m_sGridSize); });
}

LKGridBase* LKTiledGrid3DAction::getGrid()
{
    return LKTiledGrid3D::create(m_sGridSize);
}

LKTiledGrid3D* LKTiledGrid3DAction::targetGrid() const
{
    return m_pTarget ? dynamic_cast<LKTiledGrid3D*>(m_pTarget->getGrid()) : nullptr;
}

lkQuad3 LKTiledGrid3DAction::originalTile(const LKPoint& position)
{
    LKTiledGrid3D* grid = targetGrid();
    // Returns a value-initialised quad when the target has no tiled grid.
    return grid ? grid->originalTile(position) : lkQuad3 {};
}

void LKTiledGrid3DAction::setTile(const LKPoint& position, const lkQuad3& coords)
{
    if (LKTiledGrid3D* grid = targetGrid())
        grid->setTile(position, coords);
}

// Amplitude modifiers

namespace {

// Only interval actions have an amplitude rate; any other wrapped action is still updated, just
// without it.
void setAmplitudeRateOf(LKAction* action, float rate)
{
    if (auto* interval = dynamic_cast<LKActionInterval*>(action))
        interval->setAmplitudeRate(rate);
}

template <class Modifier> Modifier* createModifier(LKAction* action, float duration)
{
    auto* modifier = new Modifier();
    return autoreleasedIfInit(modifier, modifier->initWithAction(action, duration));
}

// A modifier of the same class around the wrapped action's reverse; null when it has none.
template <class Modifier> LKActionInterval* reverseModifier(LKAction* other, float duration)
{
    // m_pOther is held as LKAction, so it is cast to the finite-time type that declares reverse.
    auto* finite = dynamic_cast<LKFiniteTimeAction*>(other);
    LKFiniteTimeAction* reversed = finite ? finite->reverse() : nullptr;
    return reversed ? Modifier::create(reversed, duration) : nullptr;
}

} // namespace

// Shared constructor, destructor, create, init, copy, start and reverse for the three modifiers;
// only update differs. init resets the rate to 1 and retains the new action before releasing the
// old, which keeps it alive when both are the same object. The copy gets its own copy of the
// wrapped action: init retains it and the local reference is then released. setRate follows init
// because init resets the rate.
#define LK_AMPLITUDE_MODIFIER_COMMON(Name)                                                                   \
    Name::Name()                                                                                             \
        : m_fRate(1.0f)                                                                                      \
        , m_pOther(nullptr)                                                                                  \
    {                                                                                                        \
    }                                                                                                        \
    Name::~Name()                                                                                            \
    {                                                                                                        \
        if (m_pOther)                                                                                        \
            m_pOther->release();                                                                             \
    }                                                                                                        \
    Name* Name::create(LKAction* action, float duration)                                                     \
    {                                                                                                        \
        return createModifier<Name>(action, duration);                                                       \
    }                                                                                                        \
    bool Name::initWithAction(LKAction* action, float duration)                                              \
    {                                                                                                        \
        if (!action)                                                                                         \
            return false;                                                                                    \
        LKActionInterval::initWithDuration(duration);                                                        \
        m_fRate = 1.0f;                                                                                      \
        action->retain();                                                                                    \
        if (m_pOther)                                                                                        \
            m_pOther->release();                                                                             \
        m_pOther = action;                                                                                   \
        return true;                                                                                         \
    }                                                                                                        \
    LKObject* Name::copyWithZone(LKZone* zone)                                                               \
    {                                                                                                        \
        return copyActionWithZone<Name, LKActionInterval>(this, zone, [this](Name* copy) {                   \
            auto* other = static_cast<LKAction*>(m_pOther->copy());                                          \
            copy->initWithAction(other, m_fDuration);                                                        \
            copy->setRate(m_fRate);                                                                          \
            other->release();                                                                                \
        });                                                                                                  \
    }                                                                                                        \
    void Name::startWithTarget(LKNode* target)                                                               \
    {                                                                                                        \
        LKActionInterval::startWithTarget(target);                                                           \
        m_pOther->startWithTarget(target);                                                                   \
    }                                                                                                        \
    LKActionInterval* Name::reverse()                                                                        \
    {                                                                                                        \
        return reverseModifier<Name>(m_pOther, m_fDuration);                                                 \
    }

// startWithTarget starts the wrapped action on the same target, so its own setup runs when the
// modifier starts.
LK_AMPLITUDE_MODIFIER_COMMON(LKAccelDeccelAmplitude)
LK_AMPLITUDE_MODIFIER_COMMON(LKAccelAmplitude)
LK_AMPLITUDE_MODIFIER_COMMON(LKDeccelAmplitude)

#undef LK_AMPLITUDE_MODIFIER_COMMON

void LKAccelDeccelAmplitude::update(float time)
{
    // Rises then falls: f goes from 0 to 1 over the first half and back to 0 over the second. Time
    // 0.25 and 0.75 both give 0.5, and with rate 2 an amplitude of 0.25.
    float f = time * 2;
    if (f > 1) {
        f -= 1;
        f = 1 - f;
    }
    setAmplitudeRateOf(m_pOther, powf(f, m_fRate));
    // The rate is set before forwarding, so the wrapped action's update sees this frame's
    // amplitude.
    m_pOther->update(time);
}

void LKAccelAmplitude::update(float time)
{
    // Time 0.5 with rate 2 gives amplitude 0.25; it reaches 1 at the end.
    setAmplitudeRateOf(m_pOther, powf(time, m_fRate));
    m_pOther->update(time);
}

void LKDeccelAmplitude::update(float time)
{
    // Full amplitude at the start and 0 at the end; time 0.5 with rate 2 gives 0.25.
    setAmplitudeRateOf(m_pOther, powf(1 - time, m_fRate));
    m_pOther->update(time);
}

// LKStopGrid

LKStopGrid* LKStopGrid::create()
{
    // Nothing to initialise, so it skips autoreleasedIfInit.
    auto* action = new LKStopGrid();
    action->autorelease();
    return action;
}

LKObject* LKStopGrid::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKStopGrid, LKActionInstant>(this, zone, [](LKStopGrid*) {});
}

void LKStopGrid::startWithTarget(LKNode* target)
{
    LKActionInstant::startWithTarget(target);
    // The grid stays attached to the node and is only switched off. A null target or an already
    // inactive grid leaves things as they were.
    LKGridBase* grid = target ? target->getGrid() : nullptr;
    if (grid && grid->isActive())
        grid->setActive(false);
}

// LKReuseGrid

LKReuseGrid* LKReuseGrid::create(int times)
{
    auto* action = new LKReuseGrid();
    return autoreleasedIfInit(action, action->initWithTimes(times));
}

bool LKReuseGrid::initWithTimes(int times)
{
    // Any int is kept, negatives included.
    m_nTimes = times;
    return true;
}

LKObject* LKReuseGrid::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKReuseGrid, LKActionInstant>(
        this, zone, [this](LKReuseGrid* copy) { copy->initWithTimes(m_nTimes); });
}

void LKReuseGrid::startWithTarget(LKNode* target)
{
    LKActionInstant::startWithTarget(target);
    LKGridBase* grid = target ? target->getGrid() : nullptr;
    // Only an active grid takes the count, so reuse requested on an inactive or absent grid is
    // dropped.
    if (grid && grid->isActive()) {
        // Saturates instead of overflowing on absurd counts from scripts.
        const long long times = static_cast<long long>(grid->getReuseGrid()) + m_nTimes;
        // A negative count can lower it: 2 plus -5 stores -3, which
        // LKGridAction::startWithTarget's test for a positive count treats as no reuse.
        grid->setReuseGrid(static_cast<int>(std::clamp<long long>(times, INT_MIN, INT_MAX)));
    }
}

} // namespace lark
