/*
 * Most effects follow one pattern: create allocates and passes the object to autoreleasedIfInit
 * along with the result of its init; initWithDuration runs the base grid setup and then stores the
 * parameters; copyWithZone runs initWithDuration again on the copy with those stored parameters.
 * update fetches the target's vertex grid, returns if there is none, and rewrites vertices
 * starting from the grid's original positions, so offsets never pile up from frame to frame. The
 * grid-wide effects loop over the vertices that gridBounds allows, while the flips move only the
 * four corners of their 1 x 1 grid. Where an effect has an amplitude rate, init resets it to 1 and
 * update multiplies it into the amplitude.
 */
#include "actions/LKActionGrid3D.h"

#include "actions/LKActionCopy.h"
#include "base/LKPointExtension.h"
#include "scene/LKGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lark {

namespace {

// Float constants, so the trigonometry stays in float; kHalfPi is a quarter turn.
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

} // namespace

// LKWaves3D

LKWaves3D* LKWaves3D::create(float duration, const LKSize& gridSize, unsigned int waves, float amplitude)
{
    auto* effect = new LKWaves3D();
    return autoreleasedIfInit(effect, effect->initWithDuration(duration, gridSize, waves, amplitude));
}

bool LKWaves3D::initWithDuration(float duration, const LKSize& gridSize, unsigned int waves, float amplitude)
{
    if (!LKGridAction::initWithDuration(duration, gridSize))
        return false;
    m_nWaves = waves;
    m_fAmplitude = amplitude;
    // Start at full strength; setAmplitudeRate scales it later.
    m_fAmplitudeRate = 1.0f;
    return true;
}

LKObject* LKWaves3D::copyWithZone(LKZone* zone)
{
    // The copy is rebuilt from the construction parameters only, so an amplitude rate set on this
    // action is not carried over: the copy's init puts it back to 1.
    return copyActionWithZone<LKWaves3D, LKActionInterval>(this, zone, [this](LKWaves3D* copy) {
        copy->initWithDuration(m_fDuration, m_sGridSize, m_nWaves, m_fAmplitude);
    });
}

void LKWaves3D::update(float time)
{
    LKGrid3D* grid = targetGrid();
    if (!grid)
        return;
    int columns, rows;
    gridBounds(grid, columns, rows);
    // The phase covers m_nWaves full sine cycles over the action. With 2 waves at time 0.25 it is
    // pi, which flips the sign of every vertex's offset compared with time 0.
    const float phase = time * kPi * static_cast<float>(m_nWaves) * 2;
    const float amplitude = m_fAmplitude * m_fAmplitudeRate;
    // The bounds are inclusive because a grid of n cells has n + 1 vertices along each side.
    for (int i = 0; i <= columns; ++i) {
        for (int j = 0; j <= rows; ++j) {
            const LKPoint at(static_cast<float>(i), static_cast<float>(j));
            // Reading the original vertex, not the current one, keeps each frame's offset from
            // adding to the one before.
            lkVertex3F v = grid->originalVertex(at);
            // Depth follows a wave that runs along the diagonal: points with the same x + y rise
            // together. The factor 0.01 sets the spacing, one cycle per about 628 units of x + y.
            v.z += sinf((v.x + v.y) * 0.01f + phase) * amplitude;
            grid->setVertex(at, v);
        }
    }
}

// LKFlipX3D

LKFlipX3D* LKFlipX3D::create(float duration)
{
    auto* effect = new LKFlipX3D();
    return autoreleasedIfInit(effect, effect->initWithDuration(duration));
}

bool LKFlipX3D::initWithDuration(float duration)
{
    // A flip always uses a single cell, so its four vertices are the picture's corners.
    return LKGridAction::initWithDuration(duration, LKSize(1, 1));
}

bool LKFlipX3D::initWithSize(const LKSize& gridSize, float duration)
{
    // Only exactly 1 x 1 passes, which keeps the grid to the four corners that update addresses.
    if (gridSize.width != 1 || gridSize.height != 1)
        return false;
    return LKGridAction::initWithDuration(duration, gridSize);
}

LKObject* LKFlipX3D::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKFlipX3D, LKActionInterval>(
        this, zone, [this](LKFlipX3D* copy) { copy->initWithSize(m_sGridSize, m_fDuration); });
}

void LKFlipX3D::update(float time)
{
    LKGrid3D* grid = targetGrid();
    if (!grid)
        return;
    // angle runs from 0 to pi. mz = sin(angle) peaks at half time and is 0 at both ends, while mx
    // = cos(angle / 2) falls from 1 to 0.
    const float angle = kPi * time;
    const float mz = sinf(angle);
    const float mx = cosf(angle / 2);

    const lkVertex3F u = grid->originalVertex(LKPoint(1, 1));
    const lkVertex3F w = grid->originalVertex(LKPoint(0, 0));
    LKPoint a, b, c, d;
    float x;
    // The corners' original order tells which way the picture faces. If (1,1) lies right of (0,0),
    // a and b are the left column, c and d the right column, and x is the right edge. Otherwise
    // the columns swap roles and x is taken from (0,0).
    if (u.x > w.x) {
        a = LKPoint(0, 0), b = LKPoint(0, 1), c = LKPoint(1, 0), d = LKPoint(1, 1);
        x = u.x;
    } else {
        c = LKPoint(0, 0), d = LKPoint(0, 1), a = LKPoint(1, 0), b = LKPoint(1, 1);
        x = w.x;
    }
    // diffX = x (1 - mx) grows from 0 to the full width x, and diffZ lifts one side while sinking
    // the other. Example: x = 480 at time 0.5 gives mx ≈ 0.707, diffX ≈ 140.6 and diffZ =
    // |floor(480 × 1 × 0.25)| = 120.
    const float diffX = x - x * mx;
    const float diffZ = fabsf(floorf(x * mz * 0.25f));

    lkVertex3F v = grid->originalVertex(a);
    // The a side's x is set outright to diffX, measured from 0, while the c side subtracts diffX
    // from its own x. At time 1 the sides have traded places: a is at x and c is at 0.
    v.x = diffX;
    v.z += diffZ;
    grid->setVertex(a, v);
    v = grid->originalVertex(b);
    v.x = diffX;
    v.z += diffZ;
    grid->setVertex(b, v);
    v = grid->originalVertex(c);
    v.x -= diffX;
    v.z -= diffZ;
    grid->setVertex(c, v);
    v = grid->originalVertex(d);
    v.x -= diffX;
    v.z -= diffZ;
    grid->setVertex(d, v);
}

// LKFlipY3D

LKFlipY3D* LKFlipY3D::create(float duration)
{
    auto* effect = new LKFlipY3D();
    return autoreleasedIfInit(effect, effect->initWithDuration(duration));
}

LKObject* LKFlipY3D::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKFlipY3D, LKActionInterval>(
        this, zone, [this](LKFlipY3D* copy) { copy->initWithSize(m_sGridSize, m_fDuration); });
}

void LKFlipY3D::update(float time)
{
    LKGrid3D* grid = targetGrid();
    if (!grid)
        return;
    // Same timing as LKFlipX3D, with my in the role of mx and the turn happening along y.
    const float angle = kPi * time;
    const float mz = sinf(angle);
    const float my = cosf(angle / 2);

    const lkVertex3F u = grid->originalVertex(LKPoint(1, 1));
    const lkVertex3F w = grid->originalVertex(LKPoint(0, 0));
    LKPoint a, b, c, d;
    float y;
    // If (1,1) lies above (0,0), a and c are the bottom row (j = 0) and y is the top edge.
    // Otherwise the rows swap roles, b and d become the bottom row, and y comes from (0,0).
    if (u.y > w.y) {
        a = LKPoint(0, 0), b = LKPoint(0, 1), c = LKPoint(1, 0), d = LKPoint(1, 1);
        y = u.y;
    } else {
        b = LKPoint(0, 0), a = LKPoint(0, 1), d = LKPoint(1, 0), c = LKPoint(1, 1);
        y = w.y;
    }
    const float diffY = y - y * my;
    const float diffZ = fabsf(floorf(y * mz * 0.25f));

    lkVertex3F v = grid->originalVertex(a);
    // a and c are set to diffY and raised, while b and d subtract diffY and sink, so at time 1 the
    // rows have traded places.
    v.y = diffY;
    v.z += diffZ;
    grid->setVertex(a, v);
    v = grid->originalVertex(c);
    v.y = diffY;
    v.z += diffZ;
    grid->setVertex(c, v);
    v = grid->originalVertex(b);
    v.y -= diffY;
    v.z -= diffZ;
    grid->setVertex(b, v);
    v = grid->originalVertex(d);
    v.y -= diffY;
    v.z -= diffZ;
    grid->setVertex(d, v);
}

// LKLens3D

LKLens3D* LKLens3D::create(float duration, const LKSize& gridSize, const LKPoint& position, float radius)
{
    auto* effect = new LKLens3D();
    return autoreleasedIfInit(effect, effect->initWithDuration(duration, gridSize, position, radius));
}

bool LKLens3D::initWithDuration(float duration, const LKSize& gridSize, const LKPoint& position, float radius)
{
    if (!LKGridAction::initWithDuration(duration, gridSize))
        return false;
    // Gives setPosition a known value to compare against; whatever position is passed, m_position
    // ends up equal to it.
    m_position = LKPoint(-1, -1);
    setPosition(position);
    m_fRadius = radius;
    m_fLensEffect = 0.7f;
    m_bConcave = false;
    // Forces the first update to compute the lens whether or not setPosition saw a change.
    m_bDirty = true;
    return true;
}

void LKLens3D::setPosition(const LKPoint& position)
{
    // Only a real move marks the lens dirty, so setting the same point again costs no recompute.
    // setLensEffect and setConcave do not mark it, so their values show only from the next
    // recompute on.
    if (!position.equals(m_position)) {
        m_position = position;
        m_bDirty = true;
    }
}

LKObject* LKLens3D::copyWithZone(LKZone* zone)
{
    // The copy starts convex with lens effect 0.7 again, since init resets both; only duration,
    // size, position and radius carry over.
    return copyActionWithZone<LKLens3D, LKActionInterval>(this, zone,
        [this](LKLens3D* copy) { copy->initWithDuration(m_fDuration, m_sGridSize, m_position, m_fRadius); });
}

void LKLens3D::update(float)
{
    // Between moves the grid keeps the vertices written by the last recompute, so those frames do
    // no work.
    if (!m_bDirty)
        return;
    LKGrid3D* grid = targetGrid();
    // Without a vertex grid the lens stays dirty and is tried again on the next frame.
    if (!grid)
        return;
    int columns, rows;
    gridBounds(grid, columns, rows);
    for (int i = 0; i <= columns; ++i) {
        for (int j = 0; j <= rows; ++j) {
            const LKPoint at(static_cast<float>(i), static_cast<float>(j));
            lkVertex3F v = grid->originalVertex(at);
            const LKPoint d = m_position - LKPoint(v.x, v.y);
            const float r = lkpLength(d);
            // The centre vertex (r = 0) is left alone, which also keeps lkpNormalize off a zero
            // vector. Vertices outside the radius are written back unchanged.
            if (r < m_fRadius && r > 0) {
                // pre is the closeness to the centre, in (0, 1); the guard against 0 keeps logf
                // finite.
                float pre = (m_fRadius - r) / m_fRadius;
                if (pre == 0.0f)
                    pre = 0.001f;
                // expf(logf(pre) * e) is pre to the power e, so newR = radius × pre^e. Example:
                // radius 100, r 50 and effect 0.7 give pre 0.5, 0.5^0.7 ≈ 0.616 and newR ≈ 61.6,
                // so z rises by 61.6 × 0.7 ≈ 43.1.
                const float newR = expf(logf(pre) * m_fLensEffect) * m_fRadius;
                const LKPoint along = lkpNormalize(d) * newR;
                // along has length newR, so the z offset is newR times the lens effect, pointing
                // down when concave.
                v.z += (m_bConcave ? -1.0f : 1.0f) * lkpLength(along) * m_fLensEffect;
            }
            grid->setVertex(at, v);
        }
    }
    // Cleared only after a full pass over the grid.
    m_bDirty = false;
}

// LKRipple3D

LKRipple3D* LKRipple3D::create(float duration, const LKSize& gridSize, const LKPoint& position, float radius,
    unsigned int waves, float amplitude)
{
    auto* effect = new LKRipple3D();
    return autoreleasedIfInit(
        effect, effect->initWithDuration(duration, gridSize, position, radius, waves, amplitude));
}

bool LKRipple3D::initWithDuration(float duration, const LKSize& gridSize, const LKPoint& position,
    float radius, unsigned int waves, float amplitude)
{
    if (!LKGridAction::initWithDuration(duration, gridSize))
        return false;
    // Unlike the lens there is no dirty flag: the ripple is recomputed every frame, so a new
    // position shows at once.
    setPosition(position);
    m_fRadius = radius;
    m_nWaves = waves;
    m_fAmplitude = amplitude;
    m_fAmplitudeRate = 1.0f;
    return true;
}

LKObject* LKRipple3D::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKRipple3D, LKActionInterval>(this, zone, [this](LKRipple3D* copy) {
        copy->initWithDuration(m_fDuration, m_sGridSize, m_position, m_fRadius, m_nWaves, m_fAmplitude);
    });
}

void LKRipple3D::update(float time)
{
    LKGrid3D* grid = targetGrid();
    if (!grid)
        return;
    int columns, rows;
    gridBounds(grid, columns, rows);
    const float phase = time * kPi * static_cast<float>(m_nWaves) * 2;
    const float amplitude = m_fAmplitude * m_fAmplitudeRate;
    for (int i = 0; i <= columns; ++i) {
        for (int j = 0; j <= rows; ++j) {
            const LKPoint at(static_cast<float>(i), static_cast<float>(j));
            lkVertex3F v = grid->originalVertex(at);
            const float r = lkpLength(m_position - LKPoint(v.x, v.y));
            // No r > 0 test is needed here because nothing is normalised; the centre vertex gets
            // the strongest ripple.
            if (r < m_fRadius) {
                const float s = m_fRadius - r;
                // The ripple fades with the square of closeness: radius 100 and r 60 give s = 40
                // and rate 0.16, while at the centre rate is 1. The factor s * 0.1 gives one cycle
                // every about 63 units of distance.
                const float rate = powf(s / m_fRadius, 2);
                v.z += rate * (sinf(s * 0.1f + phase) * amplitude);
            }
            grid->setVertex(at, v);
        }
    }
}

// LKShaky3D

LKShaky3D* LKShaky3D::create(float duration, const LKSize& gridSize, int range, bool shakeZ)
{
    auto* effect = new LKShaky3D();
    return autoreleasedIfInit(effect, effect->initWithDuration(duration, gridSize, range, shakeZ));
}

bool LKShaky3D::initWithDuration(float duration, const LKSize& gridSize, int range, bool shakeZ)
{
    if (!LKGridAction::initWithDuration(duration, gridSize))
        return false;
    m_nRandrange = range;
    m_bShakeZ = shakeZ;
    return true;
}

LKObject* LKShaky3D::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKShaky3D, LKActionInterval>(this, zone, [this](LKShaky3D* copy) {
        copy->initWithDuration(m_fDuration, m_sGridSize, m_nRandrange, m_bShakeZ);
    });
}

// Time is ignored: every frame draws fresh offsets around the original vertices, so the picture
// jitters in place instead of drifting.
void LKShaky3D::update(float)
{
    LKGrid3D* grid = targetGrid();
    if (!grid)
        return;
    int columns, rows;
    gridBounds(grid, columns, rows);
    for (int i = 0; i <= columns; ++i) {
        for (int j = 0; j <= rows; ++j) {
            const LKPoint at(static_cast<float>(i), static_cast<float>(j));
            lkVertex3F v = grid->originalVertex(at);
            // Each coordinate gets its own shakeOffset call, in x, y, z order, so the axes move
            // independently.
            v.x += shakeOffset(m_nRandrange);
            v.y += shakeOffset(m_nRandrange);
            if (m_bShakeZ)
                v.z += shakeOffset(m_nRandrange);
            grid->setVertex(at, v);
        }
    }
}

// LKLiquid

LKLiquid* LKLiquid::create(float duration, const LKSize& gridSize, unsigned int waves, float amplitude)
{
    auto* effect = new LKLiquid();
    return autoreleasedIfInit(effect, effect->initWithDuration(duration, gridSize, waves, amplitude));
}

bool LKLiquid::initWithDuration(float duration, const LKSize& gridSize, unsigned int waves, float amplitude)
{
    if (!LKGridAction::initWithDuration(duration, gridSize))
        return false;
    m_nWaves = waves;
    m_fAmplitude = amplitude;
    m_fAmplitudeRate = 1.0f;
    return true;
}

LKObject* LKLiquid::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKLiquid, LKActionInterval>(this, zone,
        [this](LKLiquid* copy) { copy->initWithDuration(m_fDuration, m_sGridSize, m_nWaves, m_fAmplitude); });
}

void LKLiquid::update(float time)
{
    LKGrid3D* grid = targetGrid();
    if (!grid)
        return;
    int columns, rows;
    gridBounds(grid, columns, rows);
    const float phase = time * kPi * static_cast<float>(m_nWaves) * 2;
    const float amplitude = m_fAmplitude * m_fAmplitudeRate;
    // The exclusive bounds skip the outer ring of vertices, so i = 0, i = columns, j = 0 and j =
    // rows are never written. With fewer than 2 columns or rows the loops do nothing.
    for (int i = 1; i < columns; ++i) {
        for (int j = 1; j < rows; ++j) {
            const LKPoint at(static_cast<float>(i), static_cast<float>(j));
            lkVertex3F v = grid->originalVertex(at);
            // Each axis waves against its own coordinate, and the two share the same phase and
            // amplitude.
            v.x += sinf(v.x * 0.01f + phase) * amplitude;
            v.y += sinf(v.y * 0.01f + phase) * amplitude;
            grid->setVertex(at, v);
        }
    }
}

// LKWaves

LKWaves* LKWaves::create(float duration, const LKSize& gridSize, unsigned int waves, float amplitude,
    bool horizontal, bool vertical)
{
    auto* effect = new LKWaves();
    return autoreleasedIfInit(
        effect, effect->initWithDuration(duration, gridSize, waves, amplitude, horizontal, vertical));
}

bool LKWaves::initWithDuration(float duration, const LKSize& gridSize, unsigned int waves, float amplitude,
    bool horizontal, bool vertical)
{
    if (!LKGridAction::initWithDuration(duration, gridSize))
        return false;
    m_nWaves = waves;
    m_fAmplitude = amplitude;
    m_fAmplitudeRate = 1.0f;
    m_bHorizontal = horizontal;
    m_bVertical = vertical;
    return true;
}

LKObject* LKWaves::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKWaves, LKActionInterval>(this, zone, [this](LKWaves* copy) {
        copy->initWithDuration(m_fDuration, m_sGridSize, m_nWaves, m_fAmplitude, m_bHorizontal, m_bVertical);
    });
}

void LKWaves::update(float time)
{
    LKGrid3D* grid = targetGrid();
    if (!grid)
        return;
    int columns, rows;
    gridBounds(grid, columns, rows);
    const float phase = time * kPi * static_cast<float>(m_nWaves) * 2;
    const float amplitude = m_fAmplitude * m_fAmplitudeRate;
    for (int i = 0; i <= columns; ++i) {
        for (int j = 0; j <= rows; ++j) {
            const LKPoint at(static_cast<float>(i), static_cast<float>(j));
            lkVertex3F v = grid->originalVertex(at);
            // Order matters when both flags are set: the horizontal term reads v.x after the
            // vertical term has shifted it.
            if (m_bVertical)
                v.x += sinf(v.y * 0.01f + phase) * amplitude;
            if (m_bHorizontal)
                v.y += sinf(v.x * 0.01f + phase) * amplitude;
            grid->setVertex(at, v);
        }
    }
}

// LKTwirl

LKTwirl* LKTwirl::create(
    float duration, const LKSize& gridSize, LKPoint position, unsigned int twirls, float amplitude)
{
    auto* effect = new LKTwirl();
    return autoreleasedIfInit(
        effect, effect->initWithDuration(duration, gridSize, position, twirls, amplitude));
}

bool LKTwirl::initWithDuration(
    float duration, const LKSize& gridSize, LKPoint position, unsigned int twirls, float amplitude)
{
    if (!LKGridAction::initWithDuration(duration, gridSize))
        return false;
    setPosition(position);
    m_nTwirls = twirls;
    m_fAmplitude = amplitude;
    m_fAmplitudeRate = 1.0f;
    return true;
}

LKObject* LKTwirl::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKTwirl, LKActionInterval>(this, zone, [this](LKTwirl* copy) {
        copy->initWithDuration(m_fDuration, m_sGridSize, m_position, m_nTwirls, m_fAmplitude);
    });
}

void LKTwirl::update(float time)
{
    LKGrid3D* grid = targetGrid();
    if (!grid)
        return;
    int columns, rows;
    gridBounds(grid, columns, rows);
    const LKPoint c = m_position;
    // strength is a tenth of the amplitude, scaled by the amplitude rate. turn = cos(2 pi twirls t
    // + pi/2) = -sin(2 pi twirls t), so it starts at 0 and swings between -1 and 1 twirls times.
    const float strength = m_fAmplitudeRate * (m_fAmplitude * 0.1f);
    const float turn = cosf(time * kPi * static_cast<float>(m_nTwirls) * 2 + kHalfPi);
    for (int i = 0; i <= columns; ++i) {
        for (int j = 0; j <= rows; ++j) {
            const LKPoint at(static_cast<float>(i), static_cast<float>(j));
            lkVertex3F v = grid->originalVertex(at);
            // Distance is measured in grid cells from the middle of m_sGridSize, not in node units
            // from m_position, so the outer cells turn most. Example: a 12 x 12 grid at vertex (0,
            // 0) gives r ≈ 8.49; with strength 0.1 and turn -1, a ≈ -0.85 rad.
            const LKPoint avg(static_cast<float>(i) - m_sGridSize.width * 0.5f,
                static_cast<float>(j) - m_sGridSize.height * 0.5f);
            const float r = lkpLength(avg);
            const float a = r * turn * strength;
            const float dx = v.x - c.x;
            const float dy = v.y - c.y;
            // A rotation by -a around m_position, in node coordinates.
            v.x = c.x + (cosf(a) * dx + sinf(a) * dy);
            v.y = c.y + (cosf(a) * dy - sinf(a) * dx);
            grid->setVertex(at, v);
        }
    }
}

// LKPageTurn3D

LKPageTurn3D* LKPageTurn3D::create(float duration, const LKSize& gridSize)
{
    auto* effect = new LKPageTurn3D();
    return autoreleasedIfInit(effect, effect->initWithDuration(duration, gridSize));
}

LKObject* LKPageTurn3D::copyWithZone(LKZone* zone)
{
    return copyActionWithZone<LKPageTurn3D, LKActionInterval>(
        this, zone, [this](LKPageTurn3D* copy) { copy->initWithDuration(m_fDuration, m_sGridSize); });
}

void LKPageTurn3D::update(float time)
{
    LKGrid3D* grid = targetGrid();
    if (!grid)
        return;
    int columns, rows;
    gridBounds(grid, columns, rows);
    // The cone apex ay starts 100 below the page and, after the first quarter, sinks with the
    // square of the extra time. At time 1, tt = 0.75 and ay = -100 - 281.25 = -381.25.
    const float tt = std::max(0.0f, time - 0.25f);
    const float deltaAy = tt * tt * 500;
    const float ay = -100 - deltaAy;
    // theta, the cone's half-angle, falls from pi/2 at time 0 to 0 at time 1, fastest at the start
    // because of the square root.
    const float theta = kHalfPi - kHalfPi * sqrtf(time);
    const float sinTheta = sinf(theta);
    const float cosTheta = cosf(theta);
    for (int i = 0; i <= columns; ++i) {
        for (int j = 0; j <= rows; ++j) {
            const LKPoint at(static_cast<float>(i), static_cast<float>(j));
            lkVertex3F p = grid->originalVertex(at);
            // R is the vertex's distance from the apex and alpha its angle around it; dividing by
            // sinTheta wraps that angle around the narrowing cone. At time 0 sinTheta is 1, so x
            // and y come back unchanged and z is 0.
            const float R = sqrtf(p.x * p.x + (p.y - ay) * (p.y - ay));
            const float r = R * sinTheta;
            const float alpha = asinf(p.x / R);
            const float beta = alpha / sinTheta;
            const float cosBeta = cosf(beta);
            // Once beta passes pi the vertex has rolled past the far side of the cone and is put
            // at x 0.
            p.x = static_cast<double>(beta) <= M_PI ? r * sinf(beta) : 0;
            p.y = (R + ay) - (r * (1 - cosBeta) * sinTheta);
            // Dividing by 7 flattens the page's depth.
            p.z = (r * (1 - cosBeta) * cosTheta) / 7;
            // The page never sinks below the page beneath it.
            if (p.z < 0.5f)
                p.z = 0.5f;
            grid->setVertex(at, p);
        }
    }
}

} // namespace lark
