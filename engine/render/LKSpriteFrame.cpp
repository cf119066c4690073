/*
 * Holds one rectangle of a texture with its offset and untrimmed size, each kept both in points
 * and in pixels and converted with the director's content scale whenever one side is set. The
 * frame retains a texture it is given. A frame made from a filename holds no texture and asks the
 * texture cache on each getTexture call. The create functions return autoreleased frames; copies
 * share the texture and filename.
 */
#include "render/LKSpriteFrame.h"

#include "render/LKTexture2D.h"
#include "render/LKTextureCache.h"
#include "scene/LKDirector.h"

namespace lark {

namespace {

// Read on every call, so each stored point and pixel pair matches the factor in use when it was
// set.
float contentScale()
{
    return LKDirector::sharedDirector()->getContentScaleFactor();
}

LKRect scaled(const LKRect& rect, float factor)
{
    return LKRect(
        rect.origin.x * factor, rect.origin.y * factor, rect.size.width * factor, rect.size.height * factor);
}

LKRect divided(const LKRect& rect, float divisor)
{
    return LKRect(rect.origin.x / divisor, rect.origin.y / divisor, rect.size.width / divisor,
        rect.size.height / divisor);
}

LKSize divided(const LKSize& size, float divisor)
{
    return LKSize(size.width / divisor, size.height / divisor);
}

LKSpriteFrame* autoreleased(LKSpriteFrame* frame)
{
    frame->autorelease();
    return frame;
}

} // namespace

LKSpriteFrame::LKSpriteFrame()
    : m_obOffset(LKPointZero)
    , m_obOriginalSize(LKSizeZero)
    , m_obRectInPixels(LKRectZero)
    , m_bRotated(false)
    , m_obRect(LKRectZero)
    , m_obOffsetInPixels(LKPointZero)
    , m_obOriginalSizeInPixels(LKSizeZero)
    , m_pobTexture(nullptr)
{
}

LKSpriteFrame::~LKSpriteFrame()
{
    if (m_pobTexture)
        m_pobTexture->release();
}

LKSpriteFrame* LKSpriteFrame::create(const char* filename, const LKRect& rect)
{
    auto* frame = new LKSpriteFrame();
    frame->initWithTextureFilename(filename, rect);
    return autoreleased(frame);
}

LKSpriteFrame* LKSpriteFrame::createWithTexture(LKTexture2D* texture, const LKRect& rect)
{
    auto* frame = new LKSpriteFrame();
    frame->initWithTexture(texture, rect);
    return autoreleased(frame);
}

LKSpriteFrame* LKSpriteFrame::create(
    const char* filename, const LKRect& rect, bool rotated, const LKPoint& offset, const LKSize& originalSize)
{
    auto* frame = new LKSpriteFrame();
    frame->initWithTextureFilename(filename, rect, rotated, offset, originalSize);
    return autoreleased(frame);
}

LKSpriteFrame* LKSpriteFrame::createWithTexture(
    LKTexture2D* texture, const LKRect& rect, bool rotated, const LKPoint& offset, const LKSize& originalSize)
{
    auto* frame = new LKSpriteFrame();
    frame->initWithTexture(texture, rect, rotated, offset, originalSize);
    return autoreleased(frame);
}

// Takes the rect in points, with no offset and the rect's own size as the original size. Example:
// factor 2 and rect (10, 20, 30, 40) give pixel rect (20, 40, 60, 80) and original size 60 by 80.
bool LKSpriteFrame::initWithTexture(LKTexture2D* texture, const LKRect& rect)
{
    const LKRect rectInPixels = scaled(rect, contentScale());
    return initWithTexture(texture, rectInPixels, false, LKPointZero, rectInPixels.size);
}

bool LKSpriteFrame::initWithTextureFilename(const char* filename, const LKRect& rect)
{
    const LKRect rectInPixels = scaled(rect, contentScale());
    return initWithTextureFilename(filename, rectInPixels, false, LKPointZero, rectInPixels.size);
}

// Rect, offset and original size are all in pixels here; the point values are them divided by the
// content scale. Always returns true.
bool LKSpriteFrame::initWithTexture(
    LKTexture2D* texture, const LKRect& rect, bool rotated, const LKPoint& offset, const LKSize& originalSize)
{
    setTexture(texture);
    const float scale = contentScale();
    m_obRectInPixels = rect;
    m_obRect = divided(rect, scale);
    m_obOffsetInPixels = offset;
    m_obOffset = LKPoint(offset.x / scale, offset.y / scale);
    m_obOriginalSizeInPixels = originalSize;
    m_obOriginalSize = divided(originalSize, scale);
    m_bRotated = rotated;
    return true;
}

bool LKSpriteFrame::initWithTextureFilename(
    const char* filename, const LKRect& rect, bool rotated, const LKPoint& offset, const LKSize& originalSize)
{
    // Any held texture is released so getTexture goes by the filename; a null filename leaves an
    // empty name, for which getTexture returns null.
    setTexture(nullptr);
    m_strTextureFilename = filename ? filename : "";
    return initWithTexture(nullptr, rect, rotated, offset, originalSize);
}

void LKSpriteFrame::setRectInPixels(const LKRect& rectInPixels)
{
    m_obRectInPixels = rectInPixels;
    m_obRect = divided(rectInPixels, contentScale());
}

void LKSpriteFrame::setRect(const LKRect& rect)
{
    m_obRect = rect;
    m_obRectInPixels = scaled(rect, contentScale());
}

void LKSpriteFrame::setOffsetInPixels(const LKPoint& offsetInPixels)
{
    const float scale = contentScale();
    m_obOffsetInPixels = offsetInPixels;
    m_obOffset = LKPoint(offsetInPixels.x / scale, offsetInPixels.y / scale);
}

void LKSpriteFrame::setOffset(const LKPoint& offset)
{
    const float scale = contentScale();
    m_obOffset = offset;
    m_obOffsetInPixels = LKPoint(offset.x * scale, offset.y * scale);
}

LKTexture2D* LKSpriteFrame::getTexture()
{
    // A held texture wins; otherwise the cache is asked by filename on each call, and the frame
    // does not retain the result.
    if (m_pobTexture)
        return m_pobTexture;
    if (!m_strTextureFilename.empty())
        return LKTextureCache::sharedTextureCache()->addImage(m_strTextureFilename.c_str());
    return nullptr;
}

void LKSpriteFrame::setTexture(LKTexture2D* texture)
{
    if (texture == m_pobTexture)
        return;
    // Retaining the new texture before releasing the old, plus the early return, keeps a texture
    // that is set again from being freed.
    if (texture)
        texture->retain();
    if (m_pobTexture)
        m_pobTexture->release();
    m_pobTexture = texture;
}

LKObject* LKSpriteFrame::copyWithZone(LKZone*)
{
    // The copy is returned with the reference from new, not autoreleased. initWithTextureFilename
    // clears the copy's texture, so the original's texture is set afterwards and the copy holds
    // both texture and filename.
    auto* copy = new LKSpriteFrame();
    copy->initWithTextureFilename(m_strTextureFilename.c_str(), m_obRectInPixels, m_bRotated,
        m_obOffsetInPixels, m_obOriginalSizeInPixels);
    copy->setTexture(m_pobTexture);
    return copy;
}

} // namespace lark
