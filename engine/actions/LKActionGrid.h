#pragma once
// Grid actions deform the picture of a node rather than its properties: they give the node a grid
// (or take over the one it has, when a reuse is pending) and move the grid's vertices every frame.
// Also the amplitude modifiers that scale an effect's strength over time, and the instant actions
// that switch a grid off or mark it for reuse.

#include "actions/LKActionInstant.h"
#include "actions/LKActionInterval.h"
#include "base/LKGeometry.h"
#include "scene/LKGrid.h"

namespace lark {

class LKGridBase;

class LKGridAction : public LKActionInterval {
public:
    LKGridAction();

    LKObject* copyWithZone(LKZone* zone) override;
    // Reuses the node's active grid when a reuse is pending and the size matches; otherwise gives the
    // node a new grid. A grid that cannot be made leaves the node's grid as it was; the effect then
    // works only on a grid of its kind the node already has, and never beyond that grid's size.
    void startWithTarget(LKNode* target) override;
    // Plays the effect with time running from 1 to 0.
    LKActionInterval* reverse() override;

    virtual bool initWithDuration(float duration, const LKSize& gridSize);
    // A new autoreleased grid of the action's size; none here.
    virtual LKGridBase* getGrid();

    const LKSize& getGridSize() const { return m_sGridSize; }
    // The offset of one shaking coordinate, in [-range, range); none without a range.
    static float shakeOffset(int range);

protected:
    // Columns and rows to visit: the action's, but never beyond the grid actually drawn, so a grid the
    // effect did not make (or could not make) bounds the loops.
    void gridBounds(const LKGridBase* grid, int& columns, int& rows) const;
    LKSize m_sGridSize;
};

class LKGrid3DAction : public LKGridAction {
public:
    LKGridBase* getGrid() override;

    // Outside the node's vertex grid (none, the other kind, or beyond its size) reads zero and
    // writes nothing.
    lkVertex3F originalVertex(const LKPoint& position);
    void setVertex(const LKPoint& position, const lkVertex3F& vertex);

protected:
    // The target's grid when it is a vertex grid.
    LKGrid3D* targetGrid() const;
};

class LKTiledGrid3DAction : public LKGridAction {
public:
    // An effect that changes nothing. Null when initialisation fails.
    static LKTiledGrid3DAction* create(float duration, const LKSize& gridSize);

    LKObject* copyWithZone(LKZone* zone) override;
    LKGridBase* getGrid() override;

    // Outside the node's tiled grid reads zeros and writes nothing.
    lkQuad3 originalTile(const LKPoint& position);
    void setTile(const LKPoint& position, const lkQuad3& coords);

protected:
    LKTiledGrid3D* targetGrid() const;
};

// Amplitude modifiers scale a wrapped effect's amplitude with powf of the time. Stopping a modifier
// leaves the wrapped action alone: it just gets no more updates.
#define LK_AMPLITUDE_MODIFIER(Name)                                                                          \
    class Name : public LKActionInterval {                                                                   \
    public:                                                                                                  \
        Name();                                                                                              \
        ~Name() override;                                                                                    \
        /* Null for a null action. */                                                                        \
        static Name* create(LKAction* action, float duration);                                               \
        bool initWithAction(LKAction* action, float duration);                                               \
        float getRate() const { return m_fRate; }                                                            \
        void setRate(float rate) { m_fRate = rate; }                                                         \
        LKObject* copyWithZone(LKZone* zone) override;                                                       \
        void startWithTarget(LKNode* target) override;                                                       \
        void update(float time) override;                                                                    \
        LKActionInterval* reverse() override;                                                                \
                                                                                                             \
    protected:                                                                                               \
        float m_fRate;                                                                                       \
        LKAction* m_pOther;                                                                                  \
    }

// Rises to full strength at half time and falls back to none.
LK_AMPLITUDE_MODIFIER(LKAccelDeccelAmplitude);
// From none to full strength.
LK_AMPLITUDE_MODIFIER(LKAccelAmplitude);
// From full strength to none.
LK_AMPLITUDE_MODIFIER(LKDeccelAmplitude);

#undef LK_AMPLITUDE_MODIFIER

// Switches the node's active grid off; the grid stays attached.
class LKStopGrid : public LKActionInstant {
public:
    static LKStopGrid* create();

    LKObject* copyWithZone(LKZone* zone) override;
    void startWithTarget(LKNode* target) override;
};

// Lets the next grid actions of the same size take over the node's active grid.
class LKReuseGrid : public LKActionInstant {
public:
    static LKReuseGrid* create(int times);
    bool initWithTimes(int times);

    LKObject* copyWithZone(LKZone* zone) override;
    void startWithTarget(LKNode* target) override;

protected:
    int m_nTimes = 0;
};

} // namespace lark
