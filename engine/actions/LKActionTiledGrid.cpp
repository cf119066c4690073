/*
 * Grid effects that move, shrink, hide or shuffle the tiles of the tiled grid on the action's
 * target. Each update rebuilds every tile it touches from the original quad and writes it back
 * with setTile, so changes do not pile up from frame to frame. The fade-outs get a distance per
 * tile from testFunc; a tile is hidden at 0, shrunk below 1 and shown whole at 1 or more. Shuffle
 * and turn-off draw a random tile order in startWithTarget that update then reads. The others
 * apply a sine or a straight slide scaled by t, and when targetGrid yields no grid the tiles are
 * left alone.
 */
#include "actions/LKActionTiledGrid.h"

#include "actions/LKActionCopy.h"
#include "scene/LKDirector.h"
#include "scene/LKGrid.h"
#include "scene/LKNode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace lark {

namespace {

constexpr float kPi = 3.1415927f;
// A seed with every bit set leaves rand as it is in startWithTarget; any other seed, 0 included,
// reseeds it.
constexpr unsigned int kNoSeed = ~0u;

// The shaky offsets on every corner: all x, then all y, then all z.
void shakeQuad(lkQuad3& coords, int range, bool alsoZ)
{
    coords.bl.x += LKGridAction::shakeOffset(range);
    coords.br.x += LKGridAction::shakeOffset(range);
    coords.tl.x += LKGridAction::shakeOffset(range);
    coords.tr.x += LKGridAction::shakeOffset(range);
    coords.bl.y += LKGridAction::shakeOffset(range);
    coords.br.y += LKGridAction::shakeOffset(range);
    coords.tl.y += LKGridAction::shakeOffset(range);
    coords.tr.y += LKGridAction::shakeOffset(range);
    if (alsoZ) {
        coords.bl.z += LKGridAction::shakeOffset(range);
        coords.br.z += LKGridAction::shakeOffset(range);
        coords.tl.z += LKGridAction::shakeOffset(range);
        coords.tr.z += LKGridAction::shakeOffset(range);
    }
}

// Shuffles from the last slot down: slot k swaps with a random slot in 0..k, so [0, 1, 2] may
// become [2, 0, 1]. The signed 64-bit counter lets k reach −1, which ends the loop after slot 0
// and skips it at once for length 0.
void shuffleArray(unsigned int* array, unsigned int length)
{
    if (!array)
        return;
    for (long long k = static_cast<long long>(length) - 1; k >= 0; --k) {
        const long long m = rand() % (k + 1);
        std::swap(array[k], array[m]);
    }
}

// A fresh order 0 .. count - 1, shuffled.
void shuffledOrder(std::vector<unsigned int>& order, unsigned int count)
{
    order.resize(count);
    for (unsigned int i = 0; i < count; ++i)
        order[i] = i;
    shuffleArray(order.data(), count);
}

// Tiles are addressed by column i and row j, passed to the grid as a point.
LKPoint cell(int i, int j)
{
    return LKPoint(static_cast<float>(i), static_cast<float>(j));
}

} // namespace

// LKShakyTiles3D

LKShakyTiles3D* LKShakyTiles3D::create(float duration, const LKSize& gridSize, int range, bool shakeZ)
{
    auto* effect = new LKShakyTiles3D();
    return autoreleasedIfInit(effect, effect->initWithDuration(duration, gridSize, range, shakeZ));
}

bool LKShakyTiles3D::initWithDuration(float duration, const LKSize& gridSize, int range, bool shakeZ)
{
    if (!LKGridAction::initWithDuration(duration, gridSize))
        return false;
    m_nRandrange = range;
    m_bShakeZ = shakeZ;
    return true;
}

LKObject* LKShakyTiles3D::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKShakyTiles3D, LKActionInterval>(this, zone, [this](LKShakyTiles3D* copy) {
        copy->initWithDuration(m_fDuration, m_sGridSize, m_nRandrange, m_bShakeZ);
    });
}

// Each frame starts again from the original quad, so the tiles jitter around their places instead
// of drifting; t is not used.
void LKShakyTiles3D::update(float)
{
    LKTiledGrid3D* grid = targetGrid();
    if (!grid)
        return;
    int columns, rows;
    gridBounds(grid, columns, rows);
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            lkQuad3 coords = grid->originalTile(cell(i, j));
            shakeQuad(coords, m_nRandrange, m_bShakeZ);
            grid->setTile(cell(i, j), coords);
        }
    }
}

// LKShatteredTiles3D

LKShatteredTiles3D* LKShatteredTiles3D::create(
    float duration, const LKSize& gridSize, int range, bool shatterZ)
{
    auto* effect = new LKShatteredTiles3D();
    return autoreleasedIfInit(effect, effect->initWithDuration(duration, gridSize, range, shatterZ));
}

bool LKShatteredTiles3D::initWithDuration(float duration, const LKSize& gridSize, int range, bool shatterZ)
{
    if (!LKGridAction::initWithDuration(duration, gridSize))
        return false;
    m_bOnce = false;
    m_nRandrange = range;
    m_bShatterZ = shatterZ;
    return true;
}

LKObject* LKShatteredTiles3D::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKShatteredTiles3D, LKActionInterval>(
        this, zone, [this](LKShatteredTiles3D* copy) {
            copy->initWithDuration(m_fDuration, m_sGridSize, m_nRandrange, m_bShatterZ);
        });
}

void LKShatteredTiles3D::update(float)
{
    // m_bOnce is cleared only by initWithDuration, so offsets are drawn at the first update and
    // stay for the rest of the run; it is set even when no grid was found.
    if (m_bOnce)
        return;
    LKTiledGrid3D* grid = targetGrid();
    if (grid) {
        int columns, rows;
        gridBounds(grid, columns, rows);
        for (int i = 0; i < columns; ++i) {
            for (int j = 0; j < rows; ++j) {
                lkQuad3 coords = grid->originalTile(cell(i, j));
                shakeQuad(coords, m_nRandrange, m_bShatterZ);
                grid->setTile(cell(i, j), coords);
            }
        }
    }
    m_bOnce = true;
}

// LKShuffleTiles

LKShuffleTiles* LKShuffleTiles::create(float duration, const LKSize& gridSize, unsigned int seed)
{
    auto* effect = new LKShuffleTiles();
    return autoreleasedIfInit(effect, effect->initWithDuration(duration, gridSize, seed));
}

bool LKShuffleTiles::initWithDuration(float duration, const LKSize& gridSize, unsigned int seed)
{
    if (!LKGridAction::initWithDuration(duration, gridSize))
        return false;
    m_nSeed = seed;
    return true;
}

LKObject* LKShuffleTiles::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKShuffleTiles, LKActionInterval>(this, zone,
        [this](LKShuffleTiles* copy) { copy->initWithDuration(m_fDuration, m_sGridSize, m_nSeed); });
}

void LKShuffleTiles::shuffle(unsigned int* array, unsigned int length)
{
    shuffleArray(array, length);
}

LKSize LKShuffleTiles::getDelta(const LKSize& pos)
{
    // Positions outside the grid counted at start get no movement.
    if (!(pos.width >= 0 && pos.height >= 0 && pos.width < m_nColumns && pos.height < m_nRows))
        return LKSize(0, 0);
    const unsigned int i = static_cast<unsigned int>(pos.width);
    const unsigned int j = static_cast<unsigned int>(pos.height);
    // Tiles are numbered column by column, i × rows + j, the order startWithTarget fills m_pTiles
    // in, and the entry at a tile's number is where it goes. With 6 rows, tile (1, 2) is number 8,
    // and an entry of 13 sends it to column 13 / 6 = 2, row 13 % 6 = 1, a delta of (1, −1).
    const unsigned int target = m_pTilesOrder[i * m_nRows + j];
    const float x = static_cast<float>(target / m_nRows);
    const float y = static_cast<float>(target % m_nRows);
    return LKSize(x - pos.width, y - pos.height);
}

void LKShuffleTiles::placeTile(const LKPoint& pos, Tile* tile)
{
    LKTiledGrid3D* grid = targetGrid();
    if (!grid || !tile)
        return;
    lkQuad3 coords = grid->originalTile(pos);
    const LKPoint& step = grid->getStep();
    // Position is in cells; multiplying by the grid step gives pixels, truncated toward zero. With
    // step (40, 30) and position (0.5, −0.5), dx = 20 and dy = −15.
    const float dx = truncf(tile->position.x * step.x);
    const float dy = truncf(tile->position.y * step.y);
    coords.bl.x += dx;
    coords.br.x += dx;
    coords.tl.x += dx;
    coords.tr.x += dx;
    coords.bl.y += dy;
    coords.br.y += dy;
    coords.tl.y += dy;
    coords.tr.y += dy;
    grid->setTile(pos, coords);
}

void LKShuffleTiles::startWithTarget(LKNode* target)
{
    LKTiledGrid3DAction::startWithTarget(target);
    // Reseeding just before the shuffle below makes the tile order follow from the seed.
    if (m_nSeed != kNoSeed)
        srand(m_nSeed);

    // The arrays cover the grid actually drawn, which a grid that could not be made leaves empty.
    LKTiledGrid3D* grid = targetGrid();
    int columns = 0, rows = 0;
    if (grid)
        gridBounds(grid, columns, rows);
    // With no grid the counts stay 0, so update's loops do nothing.
    m_nColumns = static_cast<unsigned int>(columns);
    m_nRows = static_cast<unsigned int>(rows);
    m_nTilesCount = m_nColumns * m_nRows;
    shuffledOrder(m_pTilesOrder, m_nTilesCount);

    m_pTiles.resize(m_nTilesCount);
    unsigned int k = 0;
    for (unsigned int i = 0; i < m_nColumns; ++i) {
        for (unsigned int j = 0; j < m_nRows; ++j, ++k) {
            Tile& tile = m_pTiles[k];
            tile.position = LKPoint(static_cast<float>(i), static_cast<float>(j));
            tile.startPosition = tile.position;
            // The delta is fixed here for the whole run; update only scales it by t.
            tile.delta = getDelta(LKSize(static_cast<float>(i), static_cast<float>(j)));
        }
    }
}

void LKShuffleTiles::update(float time)
{
    unsigned int k = 0;
    for (unsigned int i = 0; i < m_nColumns; ++i) {
        for (unsigned int j = 0; j < m_nRows; ++j, ++k) {
            Tile& tile = m_pTiles[k];
            // Tiles move in a straight line from their own cell and reach their destination at t =
            // 1; the position is set, not added, so each frame does not depend on the previous
            // one.
            tile.position = LKPoint(tile.delta.width, tile.delta.height) * time;
            placeTile(LKPoint(static_cast<float>(i), static_cast<float>(j)), &tile);
        }
    }
}

// LKFadeOutTRTiles

LKFadeOutTRTiles* LKFadeOutTRTiles::create(float duration, const LKSize& gridSize)
{
    auto* effect = new LKFadeOutTRTiles();
    return autoreleasedIfInit(effect, effect->initWithDuration(duration, gridSize));
}

LKObject* LKFadeOutTRTiles::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKFadeOutTRTiles, LKActionInterval>(
        this, zone, [this](LKFadeOutTRTiles* copy) { copy->initWithDuration(m_fDuration, m_sGridSize); });
}

float LKFadeOutTRTiles::testFunc(const LKSize& pos, float time)
{
    // n grows from 0 to width + height with t, and a tile's distance compares its column plus row
    // with n. On an 8 × 6 grid at t = 0.5, n = 7: tile (0, 0) gives 0 and is hidden, tile (3, 2)
    // gives (5/7)^6 ≈ 0.13 and shrinks, and tile (7, 0) gives 1 and stays whole. The shrinking
    // spreads from the bottom-left corner toward the top-right.
    const float n = time * m_sGridSize.width + time * m_sGridSize.height;
    // At t = 0 every tile is whole, and the division by zero is avoided.
    if (n == 0)
        return 1.0f;
    return powf((pos.width + pos.height) / n, 6);
}

void LKFadeOutTRTiles::turnOnTile(const LKPoint& pos)
{
    setTile(pos, originalTile(pos));
}

void LKFadeOutTRTiles::turnOffTile(const LKPoint& pos)
{
    setTile(pos, lkQuad3 {});
}

void LKFadeOutTRTiles::transformTile(const LKPoint& pos, float distance)
{
    LKTiledGrid3D* grid = targetGrid();
    if (!grid)
        return;
    lkQuad3 coords = grid->originalTile(pos);
    const LKPoint& step = grid->getStep();
    // Each side moves inward by half the lost size: distance 0.5 and step.x 40 give a = 10,
    // leaving the tile 20 wide around the same centre.
    const float a = (1 - distance) * step.x * 0.5f;
    const float b = (1 - distance) * step.y * 0.5f;
    coords.bl.x += a;
    coords.bl.y += b;
    coords.br.x -= a;
    coords.br.y += b;
    coords.tl.x += a;
    coords.tl.y -= b;
    coords.tr.x -= a;
    coords.tr.y -= b;
    grid->setTile(pos, coords);
}

void LKFadeOutTRTiles::update(float time)
{
    LKTiledGrid3D* grid = targetGrid();
    if (!grid)
        return;
    int columns, rows;
    gridBounds(grid, columns, rows);
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            const float distance = testFunc(LKSize(static_cast<float>(i), static_cast<float>(j)), time);
            if (distance == 0)
                turnOffTile(cell(i, j));
            else if (distance < 1)
                transformTile(cell(i, j), distance);
            else
                turnOnTile(cell(i, j));
        }
    }
}

// LKFadeOutBLTiles

LKFadeOutBLTiles* LKFadeOutBLTiles::create(float duration, const LKSize& gridSize)
{
    auto* effect = new LKFadeOutBLTiles();
    return autoreleasedIfInit(effect, effect->initWithDuration(duration, gridSize));
}

LKObject* LKFadeOutBLTiles::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKFadeOutBLTiles, LKActionInterval>(
        this, zone, [this](LKFadeOutBLTiles* copy) { copy->initWithDuration(m_fDuration, m_sGridSize); });
}

float LKFadeOutBLTiles::testFunc(const LKSize& pos, float time)
{
    // The origin tile always gives 1; elsewhere n = (1 − t)(width + height) falls to 0 with t. On
    // an 8 × 6 grid at t = 0.5, n = 7: tile (7, 5) gives (7/12)^6 ≈ 0.04 and is nearly gone, while
    // tile (3, 2) gives (7/5)^6 > 1 and is whole. The fade spreads from the top-right corner
    // toward the bottom-left.
    const float sum = pos.width + pos.height;
    if (sum == 0)
        return 1.0f;
    const float n = (1 - time) * m_sGridSize.width + (1 - time) * m_sGridSize.height;
    return powf(n / sum, 6);
}

// LKFadeOutUpTiles

LKFadeOutUpTiles* LKFadeOutUpTiles::create(float duration, const LKSize& gridSize)
{
    auto* effect = new LKFadeOutUpTiles();
    return autoreleasedIfInit(effect, effect->initWithDuration(duration, gridSize));
}

LKObject* LKFadeOutUpTiles::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKFadeOutUpTiles, LKActionInterval>(
        this, zone, [this](LKFadeOutUpTiles* copy) { copy->initWithDuration(m_fDuration, m_sGridSize); });
}

float LKFadeOutUpTiles::testFunc(const LKSize& pos, float time)
{
    // Only the row counts. With 6 rows at t = 0.5, n = 3: row 0 gives 0, row 2 gives (2/3)^6 ≈
    // 0.09, and rows 3 and up give 1 or more. At t = 0 every row gives 1.
    const float n = time * m_sGridSize.height;
    if (n == 0)
        return 1.0f;
    return powf(pos.height / n, 6);
}

void LKFadeOutUpTiles::transformTile(const LKPoint& pos, float distance)
{
    LKTiledGrid3D* grid = targetGrid();
    if (!grid)
        return;
    lkQuad3 coords = grid->originalTile(pos);
    // Only the height shrinks, the top and bottom edges each moving in by half the lost part; the
    // width stays.
    const float b = (1 - distance) * grid->getStep().y * 0.5f;
    coords.bl.y += b;
    coords.br.y += b;
    coords.tl.y -= b;
    coords.tr.y -= b;
    grid->setTile(pos, coords);
}

// LKFadeOutDownTiles

LKFadeOutDownTiles* LKFadeOutDownTiles::create(float duration, const LKSize& gridSize)
{
    auto* effect = new LKFadeOutDownTiles();
    return autoreleasedIfInit(effect, effect->initWithDuration(duration, gridSize));
}

LKObject* LKFadeOutDownTiles::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKFadeOutDownTiles, LKActionInterval>(
        this, zone, [this](LKFadeOutDownTiles* copy) { copy->initWithDuration(m_fDuration, m_sGridSize); });
}

float LKFadeOutDownTiles::testFunc(const LKSize& pos, float time)
{
    // Row 0 always gives 1, which also avoids dividing by zero. With 6 rows at t = 0.5 the ratio
    // is 3 / row, so rows 1 to 3 give 1 or more and row 4 gives 0.75^6 ≈ 0.18; the fade moves from
    // the top rows down.
    if (pos.height == 0)
        return 1.0f;
    return powf((1 - time) * m_sGridSize.height / pos.height, 6);
}

// LKTurnOffTiles

LKTurnOffTiles* LKTurnOffTiles::create(float duration, const LKSize& gridSize)
{
    // Seed 0 is not the no-seed value, so this form reseeds rand with 0 at each start.
    return create(duration, gridSize, 0);
}

LKTurnOffTiles* LKTurnOffTiles::create(float duration, const LKSize& gridSize, unsigned int seed)
{
    auto* effect = new LKTurnOffTiles();
    return autoreleasedIfInit(effect, effect->initWithDuration(duration, gridSize, seed));
}

bool LKTurnOffTiles::initWithDuration(float duration, const LKSize& gridSize, unsigned int seed)
{
    if (!LKGridAction::initWithDuration(duration, gridSize))
        return false;
    m_nSeed = seed;
    return true;
}

LKObject* LKTurnOffTiles::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKTurnOffTiles, LKActionInterval>(this, zone,
        [this](LKTurnOffTiles* copy) { copy->initWithDuration(m_fDuration, m_sGridSize, m_nSeed); });
}

void LKTurnOffTiles::shuffle(unsigned int* array, unsigned int length)
{
    shuffleArray(array, length);
}

void LKTurnOffTiles::turnOnTile(const LKPoint& pos)
{
    setTile(pos, originalTile(pos));
}

void LKTurnOffTiles::turnOffTile(const LKPoint& pos)
{
    setTile(pos, lkQuad3 {});
}

void LKTurnOffTiles::startWithTarget(LKNode* target)
{
    LKTiledGrid3DAction::startWithTarget(target);
    if (m_nSeed != kNoSeed)
        srand(m_nSeed);
    LKTiledGrid3D* grid = targetGrid();
    int columns = 0, rows = 0;
    if (grid)
        gridBounds(grid, columns, rows);
    m_nRows = static_cast<unsigned int>(rows);
    // Only the row count is kept; update turns a tile number t back into column t / rows and row t
    // % rows.
    m_nTilesCount = static_cast<unsigned int>(columns) * m_nRows;
    shuffledOrder(m_pTilesOrder, m_nTilesCount);
}

void LKTurnOffTiles::update(float time)
{
    LKTiledGrid3D* grid = targetGrid();
    // m_nRows of 0 means no grid was found at start, and the check also keeps the division below
    // from dividing by zero.
    if (!grid || m_nRows == 0)
        return;
    // l is how many tiles are hidden at time t, truncated: 48 tiles at t = 0.5 give 24, so the
    // first 24 numbers in the shuffled order are hidden and the rest restored. At t = 1 all 48 are
    // hidden. With 6 rows, number 13 is column 2, row 1.
    const unsigned int l = static_cast<unsigned int>(static_cast<float>(m_nTilesCount) * time);
    for (unsigned int k = 0; k < m_nTilesCount; ++k) {
        const unsigned int t = m_pTilesOrder[k];
        const LKPoint at(static_cast<float>(t / m_nRows), static_cast<float>(t % m_nRows));
        if (k < l)
            grid->setTile(at, lkQuad3 {});
        else
            grid->setTile(at, grid->originalTile(at));
    }
}

// LKWavesTiles3D

LKWavesTiles3D* LKWavesTiles3D::create(
    float duration, const LKSize& gridSize, unsigned int waves, float amplitude)
{
    auto* effect = new LKWavesTiles3D();
    return autoreleasedIfInit(effect, effect->initWithDuration(duration, gridSize, waves, amplitude));
}

bool LKWavesTiles3D::initWithDuration(
    float duration, const LKSize& gridSize, unsigned int waves, float amplitude)
{
    if (!LKGridAction::initWithDuration(duration, gridSize))
        return false;
    m_nWaves = waves;
    m_fAmplitude = amplitude;
    // The rate starts at 1, so the amplitude applies in full until setAmplitudeRate changes it.
    m_fAmplitudeRate = 1.0f;
    return true;
}

LKObject* LKWavesTiles3D::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKWavesTiles3D, LKActionInterval>(this, zone, [this](LKWavesTiles3D* copy) {
        copy->initWithDuration(m_fDuration, m_sGridSize, m_nWaves, m_fAmplitude);
    });
}

void LKWavesTiles3D::update(float time)
{
    LKTiledGrid3D* grid = targetGrid();
    if (!grid)
        return;
    int columns, rows;
    gridBounds(grid, columns, rows);
    // phase runs through m_nWaves full turns over the run: 2 waves at t = 0.25 give π.
    const float phase = time * kPi * static_cast<float>(m_nWaves) * 2;
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            lkQuad3 coords = grid->originalTile(cell(i, j));
            // The height comes from each tile's bottom-left corner, x + y scaled by 0.01, and all
            // four corners get it, so the tiles stay flat and ride the wave whole. The z is set
            // rather than added.
            const float z
                = sinf((coords.bl.x + coords.bl.y) * 0.01f + phase) * m_fAmplitude * m_fAmplitudeRate;
            coords.bl.z = coords.br.z = coords.tl.z = coords.tr.z = z;
            grid->setTile(cell(i, j), coords);
        }
    }
}

// LKJumpTiles3D

LKJumpTiles3D* LKJumpTiles3D::create(
    float duration, const LKSize& gridSize, unsigned int jumps, float amplitude)
{
    auto* effect = new LKJumpTiles3D();
    return autoreleasedIfInit(effect, effect->initWithDuration(duration, gridSize, jumps, amplitude));
}

bool LKJumpTiles3D::initWithDuration(
    float duration, const LKSize& gridSize, unsigned int jumps, float amplitude)
{
    if (!LKGridAction::initWithDuration(duration, gridSize))
        return false;
    m_nJumps = jumps;
    m_fAmplitude = amplitude;
    m_fAmplitudeRate = 1.0f;
    return true;
}

LKObject* LKJumpTiles3D::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKJumpTiles3D, LKActionInterval>(this, zone, [this](LKJumpTiles3D* copy) {
        copy->initWithDuration(m_fDuration, m_sGridSize, m_nJumps, m_fAmplitude);
    });
}

void LKJumpTiles3D::update(float time)
{
    LKTiledGrid3D* grid = targetGrid();
    if (!grid)
        return;
    int columns, rows;
    gridBounds(grid, columns, rows);
    const float jumps = static_cast<float>(m_nJumps);
    const float sinz = sinf(time * kPi * jumps * 2) * m_fAmplitude * m_fAmplitudeRate;
    // sin((2jt + 1)π) equals −sin(2πjt), so sinz2 is sinz reversed: with 1 jump at t = 0.25, one
    // set of tiles is at +amplitude and the other at −amplitude.
    const float sinz2 = sinf((time * jumps * 2 + 1) * kPi) * m_fAmplitude * m_fAmplitudeRate;
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            lkQuad3 coords = grid->originalTile(cell(i, j));
            // Tiles alternate as on a checkerboard: (0, 0) and (1, 1) take sinz, and (1, 0) takes
            // sinz2.
            const float dz = ((i + j) % 2 == 0) ? sinz : sinz2;
            coords.bl.z += dz;
            coords.br.z += dz;
            coords.tl.z += dz;
            coords.tr.z += dz;
            grid->setTile(cell(i, j), coords);
        }
    }
}

// LKSplitRows

LKSplitRows* LKSplitRows::create(float duration, unsigned int rows)
{
    auto* effect = new LKSplitRows();
    return autoreleasedIfInit(effect, effect->initWithDuration(duration, rows));
}

bool LKSplitRows::initWithDuration(float duration, unsigned int rows)
{
    m_nRows = rows;
    // The grid is one column wide and rows tall, so each tile is a full-width strip.
    return LKGridAction::initWithDuration(duration, LKSize(1, static_cast<float>(rows)));
}

LKObject* LKSplitRows::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKSplitRows, LKActionInterval>(
        this, zone, [this](LKSplitRows* copy) { copy->initWithDuration(m_fDuration, m_nRows); });
}

void LKSplitRows::startWithTarget(LKNode* target)
{
    LKTiledGrid3DAction::startWithTarget(target);
    // The window size is read in pixels at each start and sets how far the strips travel.
    m_winSize = LKDirector::sharedDirector()->getWinSizeInPixels();
}

void LKSplitRows::update(float time)
{
    LKTiledGrid3D* grid = targetGrid();
    if (!grid)
        return;
    int columns, rows;
    gridBounds(grid, columns, rows);
    // A grid with no column has no strip to move.
    if (columns < 1)
        return;
    for (int j = 0; j < rows; ++j) {
        lkQuad3 coords = grid->originalTile(cell(0, j));
        // Even rows slide toward negative x and odd rows toward positive x, each by t times the
        // window width, so at t = 1 each strip has moved one full window width.
        const float direction = (j % 2 == 0) ? -1.0f : 1.0f;
        const float dx = time * (m_winSize.width * direction);
        coords.bl.x += dx;
        coords.br.x += dx;
        coords.tl.x += dx;
        coords.tr.x += dx;
        grid->setTile(cell(0, j), coords);
    }
}

// LKSplitCols

LKSplitCols* LKSplitCols::create(float duration, unsigned int cols)
{
    auto* effect = new LKSplitCols();
    return autoreleasedIfInit(effect, effect->initWithDuration(duration, cols));
}

bool LKSplitCols::initWithDuration(float duration, unsigned int cols)
{
    m_nCols = cols;
    // One row of cols tiles, each a full-height strip.
    return LKGridAction::initWithDuration(duration, LKSize(static_cast<float>(cols), 1));
}

LKObject* LKSplitCols::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKSplitCols, LKActionInterval>(
        this, zone, [this](LKSplitCols* copy) { copy->initWithDuration(m_fDuration, m_nCols); });
}

void LKSplitCols::startWithTarget(LKNode* target)
{
    LKTiledGrid3DAction::startWithTarget(target);
    m_winSize = LKDirector::sharedDirector()->getWinSizeInPixels();
}

void LKSplitCols::update(float time)
{
    LKTiledGrid3D* grid = targetGrid();
    if (!grid)
        return;
    int columns, rows;
    gridBounds(grid, columns, rows);
    if (rows < 1)
        return;
    for (int i = 0; i < columns; ++i) {
        lkQuad3 coords = grid->originalTile(cell(i, 0));
        // Even columns move toward negative y and odd ones toward positive y, by t times the
        // window height; at t = 1 they have travelled a whole window height.
        const float direction = (i % 2 == 0) ? -1.0f : 1.0f;
        const float dy = time * (m_winSize.height * direction);
        coords.bl.y += dy;
        coords.br.y += dy;
        coords.tl.y += dy;
        coords.tr.y += dy;
        grid->setTile(cell(i, 0), coords);
    }
}

} // namespace lark
