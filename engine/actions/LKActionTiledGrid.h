#pragma once
// Effects on a node's tiled grid, in which every cell is a quad that moves, shrinks or vanishes on
// its own: shaking and shattering, shuffling, fading out in a sweep, turning off in random order,
// waving and jumping in depth, and sliding alternate rows or columns apart.
//
// The random effects draw from the process-wide rand(); the shuffle and the turn-off reseed it with
// their seed at every start unless the seed is all bits set.

#include "actions/LKActionGrid.h"

#include <vector>

namespace lark {

// Random offsets of every corner, every frame. A range of 0 or less moves nothing.
class LKShakyTiles3D : public LKTiledGrid3DAction {
public:
    static LKShakyTiles3D* create(float duration, const LKSize& gridSize, int range, bool shakeZ);
    virtual bool initWithDuration(float duration, const LKSize& gridSize, int range, bool shakeZ);

    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;

protected:
    using LKGridAction::initWithDuration;
    int m_nRandrange = 0;
    bool m_bShakeZ = false;
};

// The shaky offsets, thrown once per initialisation; the tiles then stay where they landed.
class LKShatteredTiles3D : public LKTiledGrid3DAction {
public:
    static LKShatteredTiles3D* create(float duration, const LKSize& gridSize, int range, bool shatterZ);
    virtual bool initWithDuration(float duration, const LKSize& gridSize, int range, bool shatterZ);

    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;

protected:
    using LKGridAction::initWithDuration;
    int m_nRandrange = 0;
    bool m_bOnce = false;
    bool m_bShatterZ = false;
};

// A shuffled tile: its offset now, its own cell, and whole cells to its destination.
struct Tile {
    LKPoint position;
    LKPoint startPosition;
    LKSize delta;
};

class LKShuffleTiles : public LKTiledGrid3DAction {
public:
    // A seed with all bits set leaves the generator as it is.
    static LKShuffleTiles* create(float duration, const LKSize& gridSize, unsigned int seed);
    virtual bool initWithDuration(float duration, const LKSize& gridSize, unsigned int seed);

    // In place, drawing one rand() per entry from the last down.
    void shuffle(unsigned int* array, unsigned int length);
    // Whole cells from the cell to the cell its tile moves to; zero outside the grid.
    LKSize getDelta(const LKSize& pos);
    void placeTile(const LKPoint& pos, Tile* tile);

    unsigned int getTilesCount() const { return m_nTilesCount; }

    LKObject* copyWithZone(LKZone* zone) override;
    void startWithTarget(LKNode* target) override;
    void update(float time) override;

protected:
    using LKGridAction::initWithDuration;
    unsigned int m_nSeed = 0;
    unsigned int m_nTilesCount = 0;
    std::vector<unsigned int> m_pTilesOrder;
    std::vector<Tile> m_pTiles;
    // Columns and rows the arrays were built for.
    unsigned int m_nColumns = 0;
    unsigned int m_nRows = 0;
};

// Tiles shrink away in a sweep from the bottom left toward the top right.
class LKFadeOutTRTiles : public LKTiledGrid3DAction {
public:
    static LKFadeOutTRTiles* create(float duration, const LKSize& gridSize);

    // 0 turns the tile off, 1 and above shows it whole, in between shrinks it.
    virtual float testFunc(const LKSize& pos, float time);
    virtual void transformTile(const LKPoint& pos, float distance);
    void turnOnTile(const LKPoint& pos);
    void turnOffTile(const LKPoint& pos);

    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
};

// From the top right toward the bottom left.
class LKFadeOutBLTiles : public LKFadeOutTRTiles {
public:
    static LKFadeOutBLTiles* create(float duration, const LKSize& gridSize);

    float testFunc(const LKSize& pos, float time) override;
    LKObject* copyWithZone(LKZone* zone) override;
};

// Row by row from the bottom up; tiles shrink in height only.
class LKFadeOutUpTiles : public LKFadeOutTRTiles {
public:
    static LKFadeOutUpTiles* create(float duration, const LKSize& gridSize);

    float testFunc(const LKSize& pos, float time) override;
    void transformTile(const LKPoint& pos, float distance) override;
    LKObject* copyWithZone(LKZone* zone) override;
};

// Row by row from the top down.
class LKFadeOutDownTiles : public LKFadeOutUpTiles {
public:
    static LKFadeOutDownTiles* create(float duration, const LKSize& gridSize);

    float testFunc(const LKSize& pos, float time) override;
    LKObject* copyWithZone(LKZone* zone) override;
};

// Tiles vanish one by one in a shuffled order; without a seed the order is that of seed 0.
class LKTurnOffTiles : public LKTiledGrid3DAction {
public:
    static LKTurnOffTiles* create(float duration, const LKSize& gridSize);
    static LKTurnOffTiles* create(float duration, const LKSize& gridSize, unsigned int seed);
    virtual bool initWithDuration(float duration, const LKSize& gridSize, unsigned int seed);

    void shuffle(unsigned int* array, unsigned int length);
    void turnOnTile(const LKPoint& pos);
    void turnOffTile(const LKPoint& pos);

    unsigned int getTilesCount() const { return m_nTilesCount; }

    LKObject* copyWithZone(LKZone* zone) override;
    void startWithTarget(LKNode* target) override;
    void update(float time) override;

protected:
    using LKGridAction::initWithDuration;
    unsigned int m_nSeed = 0;
    unsigned int m_nTilesCount = 0;
    std::vector<unsigned int> m_pTilesOrder;
    unsigned int m_nRows = 0;
};

// Every tile moves flat in depth on a wave.
class LKWavesTiles3D : public LKTiledGrid3DAction {
public:
    static LKWavesTiles3D* create(
        float duration, const LKSize& gridSize, unsigned int waves, float amplitude);
    virtual bool initWithDuration(
        float duration, const LKSize& gridSize, unsigned int waves, float amplitude);

    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float amplitude) { m_fAmplitude = amplitude; }
    float getAmplitudeRate() const { return m_fAmplitudeRate; }
    void setAmplitudeRate(float rate) override { m_fAmplitudeRate = rate; }

    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;

protected:
    using LKGridAction::initWithDuration;
    unsigned int m_nWaves = 0;
    float m_fAmplitude = 0;
    float m_fAmplitudeRate = 1.0f;
};

// Neighbouring tiles jump in opposite phase.
class LKJumpTiles3D : public LKTiledGrid3DAction {
public:
    static LKJumpTiles3D* create(float duration, const LKSize& gridSize, unsigned int jumps, float amplitude);
    bool initWithDuration(float duration, const LKSize& gridSize, unsigned int jumps, float amplitude);

    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float amplitude) { m_fAmplitude = amplitude; }
    float getAmplitudeRate() const { return m_fAmplitudeRate; }
    void setAmplitudeRate(float rate) override { m_fAmplitudeRate = rate; }

    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;

protected:
    using LKGridAction::initWithDuration;
    unsigned int m_nJumps = 0;
    float m_fAmplitude = 0;
    float m_fAmplitudeRate = 1.0f;
};

// Even rows slide out to the left, odd rows to the right, one window width over the duration.
class LKSplitRows : public LKTiledGrid3DAction {
public:
    static LKSplitRows* create(float duration, unsigned int rows);
    virtual bool initWithDuration(float duration, unsigned int rows);

    LKObject* copyWithZone(LKZone* zone) override;
    void startWithTarget(LKNode* target) override;
    void update(float time) override;

protected:
    using LKGridAction::initWithDuration;
    unsigned int m_nRows = 0;
    LKSize m_winSize;
};

// Even columns slide down, odd columns up, one window height over the duration.
class LKSplitCols : public LKTiledGrid3DAction {
public:
    static LKSplitCols* create(float duration, unsigned int cols);
    virtual bool initWithDuration(float duration, unsigned int cols);

    LKObject* copyWithZone(LKZone* zone) override;
    void startWithTarget(LKNode* target) override;
    void update(float time) override;

protected:
    using LKGridAction::initWithDuration;
    unsigned int m_nCols = 0;
    LKSize m_winSize;
};

} // namespace lark
