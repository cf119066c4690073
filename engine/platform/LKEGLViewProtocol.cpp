/*
 * Maps between screen pixels and design points, sets the GL viewport and scissor in points, and
 * turns platform touch batches into engine touches. setDesignResolutionSize computes the scales
 * and the centered viewport that every conversion uses. Touches live in one process-wide table: a
 * begin takes the lowest free slot for an identifier, a move updates it, and an end or cancel
 * passes the touch to the delegate and frees the slot.
 */
#include "platform/LKEGLViewProtocol.h"

#include "base/LKDictionary.h"
#include "base/LKInteger.h"
#include "base/LKSet.h"
#include "scene/LKDirector.h"
#include "scene/LKTouch.h"

#include <GLES2/gl2.h>

#include <climits>
#include <cmath>
#include <cstring>

namespace lark {

namespace {

// The slot state is one per process, shared by every view; main thread only.
struct TouchSlots {
    // Bit i set means slot i holds a live touch; 0b101 has slots 0 and 2 in use.
    unsigned int usedBits = 0;
    // Each entry holds a reference to its touch until end or cancel passes it to a set.
    LKTouch* touches[LKEGLViewProtocol::kMaxTouches] = {};
    // Platform touch identifier to the boxed slot number.
    LKDictionary* slotOfId = nullptr;

    ~TouchSlots()
    {
        for (LKTouch*& touch : touches) {
            if (touch) {
                touch->release();
                touch = nullptr;
            }
        }
        if (slotOfId)
            slotOfId->release();
    }

    LKDictionary* ids()
    {
        if (!slotOfId)
            slotOfId = new LKDictionary();
        return slotOfId;
    }

    // The lowest free slot, or -1 when all are used.
    int takeFreeSlot()
    {
        for (int i = 0; i < LKEGLViewProtocol::kMaxTouches; ++i) {
            unsigned int bit = 1u << i;
            // With usedBits 0b101 this returns 1 and leaves 0b111.
            if ((usedBits & bit) == 0) {
                usedBits |= bit;
                return i;
            }
        }
        return -1;
    }

    // The slot of a live identifier, or -1.
    int slotFor(int id)
    {
        LKInteger* slot = static_cast<LKInteger*>(ids()->objectForKey(id));
        // An identifier never begun, or already ended, has no entry and gives -1.
        return slot ? slot->getValue() : -1;
    }
};

TouchSlots& touchSlots()
{
    static TouchSlots slots;
    return slots;
}

// Truncation toward zero; scripts may pass any number, so values no int holds are clamped.
int toPixel(float value)
{
    // NaN becomes 0; 2147483648 is 2^31, the first float past INT_MAX.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(value);
}

bool hasTouches(int num, int ids[], float xs[], float ys[])
{
    // A count of 0 or less, or any null array, is an empty batch.
    return num > 0 && ids && xs && ys;
}

} // namespace

LKEGLViewProtocol::LKEGLViewProtocol()
    : m_pDelegate(nullptr)
    , m_szViewName()
    , m_fScaleX(1.0f)
    , m_fScaleY(1.0f)
    , m_eResolutionPolicy(kResolutionUnKnown)
{
}

LKEGLViewProtocol::~LKEGLViewProtocol() { }

const LKSize& LKEGLViewProtocol::getFrameSize() const
{
    return m_obScreenSize;
}

void LKEGLViewProtocol::setFrameSize(float width, float height)
{
    m_obScreenSize = LKSize(width, height);
    m_obDesignResolutionSize = m_obScreenSize;
}

LKSize LKEGLViewProtocol::getVisibleSize() const
{
    // With no border only part of the design is seen: a 1136x640 screen over a 960x640 design at
    // scale 1136/960 shows 960 by about 540.8 points.
    if (m_eResolutionPolicy == kResolutionNoBorder)
        return LKSize(m_obScreenSize.width / m_fScaleX, m_obScreenSize.height / m_fScaleY);
    return m_obDesignResolutionSize;
}

LKPoint LKEGLViewProtocol::getVisibleOrigin() const
{
    // In that example the visible part starts at about (0, 49.6), the cropped margin split evenly.
    if (m_eResolutionPolicy == kResolutionNoBorder)
        return LKPoint((m_obDesignResolutionSize.width - m_obScreenSize.width / m_fScaleX) * 0.5f,
            (m_obDesignResolutionSize.height - m_obScreenSize.height / m_fScaleY) * 0.5f);
    return LKPoint(0, 0);
}

void LKEGLViewProtocol::setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy)
{
    // A zero dimension would divide by zero below, so the call is ignored and earlier settings
    // stay.
    if (width == 0.0f || height == 0.0f)
        return;

    m_obDesignResolutionSize.setSize(width, height);
    m_fScaleX = m_obScreenSize.width / m_obDesignResolutionSize.width;
    m_fScaleY = m_obScreenSize.height / m_obDesignResolutionSize.height;

    switch (resolutionPolicy) {
    case kResolutionNoBorder:
        // No border uses the larger scale and crops; show all uses the smaller and letterboxes.
        // For 1136x640 over 960x640 the scales are about 1.183 and 1.
        m_fScaleX = m_fScaleY = std::fmax(m_fScaleX, m_fScaleY);
        break;
    case kResolutionShowAll:
        m_fScaleX = m_fScaleY = std::fmin(m_fScaleX, m_fScaleY);
        break;
    case kResolutionFixedHeight:
        m_fScaleX = m_fScaleY;
        // Fixed height keeps the vertical scale and widens the design to cover the screen:
        // 1136x640 over 960x640 gives scale 1 and width 1136.
        m_obDesignResolutionSize.width = std::ceil(m_obScreenSize.width / m_fScaleX);
        break;
    case kResolutionFixedWidth:
        m_fScaleY = m_fScaleX;
        m_obDesignResolutionSize.height = std::ceil(m_obScreenSize.height / m_fScaleY);
        break;
    default:
        // Any other policy keeps the two scales apart, stretching the design to the screen.
        break;
    }

    float viewPortW = m_obDesignResolutionSize.width * m_fScaleX;
    float viewPortH = m_obDesignResolutionSize.height * m_fScaleY;
    // The viewport is centered: in the example, show all gives x = 88, and no border gives height
    // about 757.3 at y about -58.7.
    m_obViewPortRect.setRect((m_obScreenSize.width - viewPortW) * 0.5f,
        (m_obScreenSize.height - viewPortH) * 0.5f, viewPortW, viewPortH);

    m_eResolutionPolicy = resolutionPolicy;

    // The director lays out against the design size, which may have been recomputed above.
    LKDirector* director = LKDirector::sharedDirector();
    director->setWinSize(m_obDesignResolutionSize);
    director->createStatsLabel();
    director->setGLDefaultValues();
}

const LKSize& LKEGLViewProtocol::getDesignResolutionSize() const
{
    return m_obDesignResolutionSize;
}

void LKEGLViewProtocol::setTouchDelegate(EGLTouchDelegate* delegate)
{
    m_pDelegate = delegate;
}

LKGLBox LKEGLViewProtocol::boxInPixels(float x, float y, float w, float h) const
{
    // Design points go to pixels by scaling and then adding the viewport origin; rectInPoints
    // applies the inverse.
    return LKGLBox { toPixel(x * m_fScaleX + m_obViewPortRect.origin.x),
        toPixel(y * m_fScaleY + m_obViewPortRect.origin.y), toPixel(w * m_fScaleX), toPixel(h * m_fScaleY) };
}

LKRect LKEGLViewProtocol::rectInPoints(float x, float y, float w, float h) const
{
    return LKRect((x - m_obViewPortRect.origin.x) / m_fScaleX, (y - m_obViewPortRect.origin.y) / m_fScaleY,
        w / m_fScaleX, h / m_fScaleY);
}

void LKEGLViewProtocol::setViewPortInPoints(float x, float y, float w, float h)
{
    LKGLBox box = boxInPixels(x, y, w, h);
    glViewport(box.x, box.y, box.width, box.height);
}

void LKEGLViewProtocol::setScissorInPoints(float x, float y, float w, float h)
{
    LKGLBox box = boxInPixels(x, y, w, h);
    glScissor(box.x, box.y, box.width, box.height);
}

bool LKEGLViewProtocol::isScissorEnabled()
{
    return glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE;
}

LKRect LKEGLViewProtocol::getScissorRect()
{
    GLfloat params[4] = {};
    glGetFloatv(GL_SCISSOR_BOX, params);
    // The box is read in pixels and turned back into points.
    return rectInPoints(params[0], params[1], params[2], params[3]);
}

void LKEGLViewProtocol::setViewName(const char* viewName)
{
    // A null or empty name leaves the current one; a longer name is cut to kMaxViewNameLength
    // characters.
    if (viewName && viewName[0] != '\0') {
        std::strncpy(m_szViewName, viewName, kMaxViewNameLength);
        m_szViewName[kMaxViewNameLength] = '\0';
    }
}

void LKEGLViewProtocol::handleTouchesBegin(int num, int ids[], float xs[], float ys[])
{
    if (!hasTouches(num, ids, xs, ys))
        return;
    TouchSlots& slots = touchSlots();
    LKSet* set = new LKSet();
    for (int i = 0; i < num; ++i) {
        // A repeated begin for a live identifier does not take a second slot.
        if (slots.slotFor(ids[i]) >= 0)
            continue;
        int slot = slots.takeFreeSlot();
        // With every slot used, the touch is dropped, and later moves for its identifier are
        // ignored.
        if (slot < 0)
            continue;
        LKTouch* touch = new LKTouch();
        slots.touches[slot] = touch;
        // Pixel positions become design points through the inverse of the viewport mapping.
        touch->setTouchInfo(slot, (xs[i] - m_obViewPortRect.origin.x) / m_fScaleX,
            (ys[i] - m_obViewPortRect.origin.y) / m_fScaleY);
        LKInteger* boxed = new LKInteger(slot);
        slots.ids()->setObject(boxed, ids[i]);
        boxed->release();
        set->addObject(touch);
    }
    // The delegate hears of a begin only when at least one new touch was taken.
    if (set->count() > 0 && m_pDelegate)
        m_pDelegate->touchesBegan(set, nullptr);
    set->release();
}

void LKEGLViewProtocol::handleTouchesMove(int num, int ids[], float xs[], float ys[])
{
    if (!hasTouches(num, ids, xs, ys))
        return;
    TouchSlots& slots = touchSlots();
    LKSet* set = new LKSet();
    for (int i = 0; i < num; ++i) {
        int slot = slots.slotFor(ids[i]);
        if (slot < 0)
            continue;
        LKTouch* touch = slots.touches[slot];
        // A slot without a touch abandons the whole batch: the set is dropped and the delegate is
        // not told.
        if (!touch) {
            set->release();
            return;
        }
        touch->setTouchInfo(slot, (xs[i] - m_obViewPortRect.origin.x) / m_fScaleX,
            (ys[i] - m_obViewPortRect.origin.y) / m_fScaleY);
        set->addObject(touch);
    }
    if (set->count() > 0 && m_pDelegate)
        m_pDelegate->touchesMoved(set, nullptr);
    set->release();
}

void LKEGLViewProtocol::getSetOfTouchesEndOrCancel(LKSet& set, int num, int ids[], float xs[], float ys[])
{
    if (!hasTouches(num, ids, xs, ys))
        return;
    TouchSlots& slots = touchSlots();
    for (int i = 0; i < num; ++i) {
        int slot = slots.slotFor(ids[i]);
        if (slot < 0)
            continue;
        LKTouch* touch = slots.touches[slot];
        // Here a slot without a touch stops the loop, yet touches already in the set are still
        // reported.
        if (!touch)
            return;
        touch->setTouchInfo(slot, (xs[i] - m_obViewPortRect.origin.x) / m_fScaleX,
            (ys[i] - m_obViewPortRect.origin.y) / m_fScaleY);
        // The set holds the touch from here on.
        set.addObject(touch);
        touch->release();
        slots.touches[slot] = nullptr;
        // Clearing the bit and the identifier lets a later begin reuse both.
        slots.usedBits &= ~(1u << slot);
        slots.ids()->removeObjectForKey(ids[i]);
    }
}

void LKEGLViewProtocol::handleTouchesEnd(int num, int ids[], float xs[], float ys[])
{
    LKSet* set = new LKSet();
    getSetOfTouchesEndOrCancel(*set, num, ids, xs, ys);
    // Unlike a begin or move, the delegate is told even when the set is empty.
    if (m_pDelegate)
        m_pDelegate->touchesEnded(set, nullptr);
    set->release();
}

void LKEGLViewProtocol::handleTouchesCancel(int num, int ids[], float xs[], float ys[])
{
    LKSet* set = new LKSet();
    getSetOfTouchesEndOrCancel(*set, num, ids, xs, ys);
    if (m_pDelegate)
        m_pDelegate->touchesCancelled(set, nullptr);
    set->release();
}

} // namespace lark
