/*
 * Declares the vertex-grid effects implemented in LKActionGrid3D.cpp. Each one derives from
 * LKGrid3DAction, directly or through LKFlipX3D, and gets its grid from
 * LKGridAction::startWithTarget; its update then rewrites vertices starting from the grid's
 * originals. Effects with a strength expose getAmplitude, plus an amplitude-rate setter that
 * overrides a base virtual, so an amplitude modifier can scale them through the base type. Each
 * class that declares its own initWithDuration brings the two-argument base version back as
 * protected with a using-declaration, so its overloads do not hide it.
 */
#pragma once
// Effects that move the vertices of a node's vertex grid every frame: waves in depth, flips, a lens,
// ripples, shaking, a liquid wobble, planar waves, a twirl and a page turn.

#include "actions/LKActionGrid.h"

namespace lark {

// Raises and lowers vertices in depth along a diagonal wave.
class LKWaves3D : public LKGrid3DAction {
public:
    static LKWaves3D* create(float duration, const LKSize& gridSize, unsigned int waves, float amplitude);
    bool initWithDuration(float duration, const LKSize& gridSize, unsigned int waves, float amplitude);

    // The amplitude is read and scaled again at each update, so a change shows on the next frame.
    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float amplitude) { m_fAmplitude = amplitude; }
    float getAmplitudeRate() const { return m_fAmplitudeRate; }
    // Multiplies the amplitude at each update; init resets it to 1, and a copy does not keep it.
    void setAmplitudeRate(float rate) override { m_fAmplitudeRate = rate; }

    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;

protected:
    using LKGridAction::initWithDuration;
    // Full sine cycles over the whole action; 0 freezes the wave at its time-0 shape.
    unsigned int m_nWaves = 0;
    float m_fAmplitude = 0;
    float m_fAmplitudeRate = 1.0f;
};

// Turns the picture over around its vertical axis; always a 1 x 1 grid.
class LKFlipX3D : public LKGrid3DAction {
public:
    static LKFlipX3D* create(float duration);
    // Fixes the size to 1 x 1 and then runs the base setup.
    virtual bool initWithDuration(float duration);
    // Any grid but 1 x 1 is refused.
    virtual bool initWithSize(const LKSize& gridSize, float duration);

    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;

protected:
    using LKGridAction::initWithDuration;
};

// Turns the picture over around its horizontal axis.
class LKFlipY3D : public LKFlipX3D {
public:
    // Uses the initWithDuration inherited from LKFlipX3D, so it too gets a 1 x 1 grid.
    static LKFlipY3D* create(float duration);

    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
};

// Bulges the picture under a circle; computed again only when the lens moves.
class LKLens3D : public LKGrid3DAction {
public:
    static LKLens3D* create(float duration, const LKSize& gridSize, const LKPoint& position, float radius);
    bool initWithDuration(float duration, const LKSize& gridSize, const LKPoint& position, float radius);

    float getLensEffect() const { return m_fLensEffect; }
    void setLensEffect(float lensEffect) { m_fLensEffect = lensEffect; }
    void setConcave(bool concave) { m_bConcave = concave; }
    const LKPoint& getPosition() const { return m_position; }
    // Marks the lens for recompute only when the point changes.
    void setPosition(const LKPoint& position);

    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;

protected:
    using LKGridAction::initWithDuration;
    // Lens centre in node coordinates, compared against each vertex's x and y.
    LKPoint m_position;
    float m_fRadius = 0;
    // Exponent of the falloff and scale of the depth; read only at a recompute.
    float m_fLensEffect = 0.7f;
    bool m_bConcave = false;
    // True until an update with a vertex grid has recomputed the lens.
    bool m_bDirty = true;
};

// Concentric depth waves inside a circle, strongest at its centre and fading to nothing at the
// rim.
class LKRipple3D : public LKGrid3DAction {
public:
    static LKRipple3D* create(float duration, const LKSize& gridSize, const LKPoint& position, float radius,
        unsigned int waves, float amplitude);
    bool initWithDuration(float duration, const LKSize& gridSize, const LKPoint& position, float radius,
        unsigned int waves, float amplitude);

    const LKPoint& getPosition() const { return m_position; }
    // Takes effect on the next frame, since the ripple is recomputed at every update.
    void setPosition(const LKPoint& position) { m_position = position; }
    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float amplitude) { m_fAmplitude = amplitude; }
    float getAmplitudeRate() const { return m_fAmplitudeRate; }
    void setAmplitudeRate(float rate) override { m_fAmplitudeRate = rate; }

    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;

protected:
    using LKGridAction::initWithDuration;
    LKPoint m_position;
    // Vertices at this distance from the centre or farther keep their original place.
    float m_fRadius = 0;
    unsigned int m_nWaves = 0;
    float m_fAmplitude = 0;
    float m_fAmplitudeRate = 1.0f;
};

// Random offsets from rand(), never reseeded here. A range of 0 or less moves nothing.
class LKShaky3D : public LKGrid3DAction {
public:
    static LKShaky3D* create(float duration, const LKSize& gridSize, int range, bool shakeZ);
    bool initWithDuration(float duration, const LKSize& gridSize, int range, bool shakeZ);

    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;

protected:
    using LKGridAction::initWithDuration;
    // The bound for every offset; the same range applies to x, y and, with m_bShakeZ, to z.
    int m_nRandrange = 0;
    bool m_bShakeZ = false;
};

// Moves the inner vertices only; the border stays put.
class LKLiquid : public LKGrid3DAction {
public:
    static LKLiquid* create(float duration, const LKSize& gridSize, unsigned int waves, float amplitude);
    bool initWithDuration(float duration, const LKSize& gridSize, unsigned int waves, float amplitude);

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

// Waves in the plane: vertical moves x, horizontal moves y.
class LKWaves : public LKGrid3DAction {
public:
    static LKWaves* create(float duration, const LKSize& gridSize, unsigned int waves, float amplitude,
        bool horizontal, bool vertical);
    bool initWithDuration(float duration, const LKSize& gridSize, unsigned int waves, float amplitude,
        bool horizontal, bool vertical);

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
    bool m_bVertical = false;
    bool m_bHorizontal = false;
};

// Rotates vertices around a point by an angle that grows with their distance, in cells, from the
// grid's middle, and swings back and forth m_nTwirls times.
class LKTwirl : public LKGrid3DAction {
public:
    static LKTwirl* create(
        float duration, const LKSize& gridSize, LKPoint position, unsigned int twirls, float amplitude);
    bool initWithDuration(
        float duration, const LKSize& gridSize, LKPoint position, unsigned int twirls, float amplitude);

    const LKPoint& getPosition() const { return m_position; }
    // The centre of rotation in node coordinates; the angle itself does not depend on it.
    void setPosition(const LKPoint& position) { m_position = position; }
    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float amplitude) { m_fAmplitude = amplitude; }
    float getAmplitudeRate() const { return m_fAmplitudeRate; }
    void setAmplitudeRate(float rate) override { m_fAmplitudeRate = rate; }

    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;

protected:
    using LKGridAction::initWithDuration;
    LKPoint m_position;
    unsigned int m_nTwirls = 0;
    float m_fAmplitude = 0;
    float m_fAmplitudeRate = 1.0f;
};

// Rolls the picture onto a cone whose apex moves down, like a page being turned over.
class LKPageTurn3D : public LKGrid3DAction {
public:
    // Uses the base initWithDuration directly, so it has no parameters beyond duration and grid
    // size.
    static LKPageTurn3D* create(float duration, const LKSize& gridSize);

    LKObject* copyWithZone(LKZone* zone) override;
    void update(float time) override;
};

} // namespace lark
