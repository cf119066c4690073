#pragma once
// Interval actions that change one property of their node: position (move, jump, Bezier), rotation,
// skew, scale, visibility (blink), opacity (fades) and colour (tints).
//
// Start values are read from the node at every start, so a restarted action continues from wherever
// the node is then. The position actions stack: a move made by anything else while they run stays.

#include "actions/LKActionInterval.h"
#include "base/LKGeometry.h"
#include "base/LKTypes.h"

#include <cstdint>

namespace lark {

class LKMoveBy : public LKActionInterval {
public:
    LKMoveBy();

    static LKMoveBy* create(float duration, const LKPoint& deltaPosition);
    bool initWithDuration(float duration, const LKPoint& deltaPosition);

    LKObject* copyWithZone(LKZone* zone) override;
    void startWithTarget(LKNode* target) override;
    void update(float t) override;
    LKActionInterval* reverse() override;

protected:
    LKPoint m_positionDelta;
    LKPoint m_startPosition;
    LKPoint m_previousPosition;
};

class LKMoveTo : public LKMoveBy {
public:
    static LKMoveTo* create(float duration, const LKPoint& position);
    bool initWithDuration(float duration, const LKPoint& position);

    LKObject* copyWithZone(LKZone* zone) override;
    void startWithTarget(LKNode* target) override;

protected:
    LKPoint m_endPosition;
};

// Turns the shorter way, by at most 180 degrees.
class LKRotateTo : public LKActionInterval {
public:
    LKRotateTo();

    static LKRotateTo* create(float duration, float deltaAngle);
    static LKRotateTo* create(float duration, float deltaAngleX, float deltaAngleY);
    using LKActionInterval::initWithDuration;
    virtual bool initWithDuration(float duration, float deltaAngleX, float deltaAngleY);

    LKObject* copyWithZone(LKZone* zone) override;
    void startWithTarget(LKNode* target) override;
    void update(float t) override;

protected:
    float m_fDstAngleX;
    float m_fStartAngleX;
    float m_fDiffAngleX;
    float m_fDstAngleY;
    float m_fStartAngleY;
    float m_fDiffAngleY;
};

class LKRotateBy : public LKActionInterval {
public:
    LKRotateBy();

    static LKRotateBy* create(float duration, float deltaAngle);
    static LKRotateBy* create(float duration, float deltaAngleX, float deltaAngleY);
    bool initWithDuration(float duration, float deltaAngleX, float deltaAngleY);

    LKObject* copyWithZone(LKZone* zone) override;
    void startWithTarget(LKNode* target) override;
    void update(float t) override;
    LKActionInterval* reverse() override;

protected:
    float m_fAngleX;
    float m_fStartAngleX;
    float m_fAngleY;
    float m_fStartAngleY;
};

// The start skew X is reduced modulo 180 and the start skew Y modulo 360 before skewing.
class LKSkewTo : public LKActionInterval {
public:
    LKSkewTo();

    static LKSkewTo* create(float duration, float skewX, float skewY);
    using LKActionInterval::initWithDuration;
    virtual bool initWithDuration(float duration, float skewX, float skewY);

    LKObject* copyWithZone(LKZone* zone) override;
    void startWithTarget(LKNode* target) override;
    void update(float t) override;

protected:
    float m_fSkewX;
    float m_fSkewY;
    float m_fStartSkewX;
    float m_fStartSkewY;
    float m_fEndSkewX;
    float m_fEndSkewY;
    float m_fDeltaX;
    float m_fDeltaY;
};

class LKSkewBy : public LKSkewTo {
public:
    static LKSkewBy* create(float duration, float deltaSkewX, float deltaSkewY);
    bool initWithDuration(float duration, float deltaSkewX, float deltaSkewY) override;

    LKObject* copyWithZone(LKZone* zone) override;
    void startWithTarget(LKNode* target) override;
    LKActionInterval* reverse() override;
};

// Parabolic jumps of a given height laid over a straight move by a delta.
class LKJumpBy : public LKActionInterval {
public:
    LKJumpBy();

    static LKJumpBy* create(float duration, const LKPoint& position, float height, unsigned int jumps);
    bool initWithDuration(float duration, const LKPoint& position, float height, unsigned int jumps);

    LKObject* copyWithZone(LKZone* zone) override;
    void startWithTarget(LKNode* target) override;
    void update(float t) override;
    LKActionInterval* reverse() override;

protected:
    LKPoint m_startPosition;
    LKPoint m_delta;
    float m_height;
    unsigned int m_nJumps;
    LKPoint m_previousPos;
};

class LKJumpTo : public LKJumpBy {
public:
    // A negative count makes no jump.
    static LKJumpTo* create(float duration, const LKPoint& position, float height, int jumps);

    LKObject* copyWithZone(LKZone* zone) override;
    void startWithTarget(LKNode* target) override;

protected:
    LKPoint m_destination;
};

// A cubic Bezier curve; the points are relative to the start position for the by-form and absolute
// for the to-form.
struct _lkBezierConfig {
    LKPoint endPosition;
    LKPoint controlPoint_1;
    LKPoint controlPoint_2;
};
typedef _lkBezierConfig lkBezierConfig;

class LKBezierBy : public LKActionInterval {
public:
    static LKBezierBy* create(float duration, const lkBezierConfig& config);
    bool initWithDuration(float duration, const lkBezierConfig& config);

    LKObject* copyWithZone(LKZone* zone) override;
    void startWithTarget(LKNode* target) override;
    void update(float t) override;
    LKActionInterval* reverse() override;

protected:
    lkBezierConfig m_sConfig {};
    LKPoint m_startPosition;
    LKPoint m_previousPosition;
};

class LKBezierTo : public LKBezierBy {
public:
    static LKBezierTo* create(float duration, const lkBezierConfig& config);
    bool initWithDuration(float duration, const lkBezierConfig& config);

    LKObject* copyWithZone(LKZone* zone) override;
    void startWithTarget(LKNode* target) override;

protected:
    lkBezierConfig m_sToConfig {};
};

class LKScaleTo : public LKActionInterval {
public:
    LKScaleTo();

    static LKScaleTo* create(float duration, float scale);
    static LKScaleTo* create(float duration, float scaleX, float scaleY);
    bool initWithDuration(float duration, float scaleX, float scaleY);

    LKObject* copyWithZone(LKZone* zone) override;
    void startWithTarget(LKNode* target) override;
    void update(float t) override;

protected:
    float m_fStartScaleX;
    float m_fStartScaleY;
    float m_fEndScaleX;
    float m_fEndScaleY;
    float m_fDeltaX;
    float m_fDeltaY;
};

// The end scales hold the factors.
class LKScaleBy : public LKScaleTo {
public:
    static LKScaleBy* create(float duration, float scale);
    static LKScaleBy* create(float duration, float scaleX, float scaleY);

    LKObject* copyWithZone(LKZone* zone) override;
    void startWithTarget(LKNode* target) override;
    // Null when a factor is 0, which no scale can undo.
    LKActionInterval* reverse() override;
};

// Hides the node for the first half of each blink and shows it for the second; the node ends as
// visible as it was before.
class LKBlink : public LKActionInterval {
public:
    LKBlink();

    static LKBlink* create(float duration, unsigned int blinks);
    bool initWithDuration(float duration, unsigned int blinks);

    LKObject* copyWithZone(LKZone* zone) override;
    void startWithTarget(LKNode* target) override;
    void stop() override;
    void update(float t) override;
    LKActionInterval* reverse() override;

protected:
    unsigned int m_nTimes;
    bool m_bOriginalState;
};

class LKFadeIn : public LKActionInterval {
public:
    static LKFadeIn* create(float duration);

    LKObject* copyWithZone(LKZone* zone) override;
    void update(float t) override;
    LKActionInterval* reverse() override;
};

class LKFadeOut : public LKActionInterval {
public:
    static LKFadeOut* create(float duration);

    LKObject* copyWithZone(LKZone* zone) override;
    void update(float t) override;
    LKActionInterval* reverse() override;
};

class LKFadeTo : public LKActionInterval {
public:
    LKFadeTo();

    static LKFadeTo* create(float duration, unsigned char opacity);
    bool initWithDuration(float duration, unsigned char opacity);

    LKObject* copyWithZone(LKZone* zone) override;
    void startWithTarget(LKNode* target) override;
    void update(float t) override;

protected:
    unsigned char m_toOpacity;
    unsigned char m_fromOpacity;
};

class LKTintTo : public LKActionInterval {
public:
    LKTintTo();

    static LKTintTo* create(float duration, unsigned char red, unsigned char green, unsigned char blue);
    bool initWithDuration(float duration, unsigned char red, unsigned char green, unsigned char blue);

    LKObject* copyWithZone(LKZone* zone) override;
    void startWithTarget(LKNode* target) override;
    void update(float t) override;

protected:
    lkColor3B m_to;
    lkColor3B m_from;
};

// Components past 0..255 wrap modulo 256.
class LKTintBy : public LKActionInterval {
public:
    LKTintBy();

    static LKTintBy* create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue);
    bool initWithDuration(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue);

    LKObject* copyWithZone(LKZone* zone) override;
    void startWithTarget(LKNode* target) override;
    void update(float t) override;
    LKActionInterval* reverse() override;

protected:
    int16_t m_deltaR;
    int16_t m_deltaG;
    int16_t m_deltaB;
    int16_t m_fromR;
    int16_t m_fromG;
    int16_t m_fromB;
};

} // namespace lark
