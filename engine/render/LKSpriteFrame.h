#pragma once
// A named region of a texture: its rectangle, whether it is stored rotated, and where the trimmed
// region sits inside the untrimmed image. Kept in points and in pixels.

#include "base/LKGeometry.h"
#include "base/LKObject.h"

#include <string>

namespace lark {

class LKTexture2D;

class LKSpriteFrame : public LKObject {
public:
    LKSpriteFrame();
    ~LKSpriteFrame() override;

    // The rect in points; not rotated, no offset, the untrimmed size is the rect's.
    static LKSpriteFrame* create(const char* filename, const LKRect& rect);
    static LKSpriteFrame* createWithTexture(LKTexture2D* texture, const LKRect& rect);
    // Every value in pixels.
    static LKSpriteFrame* create(const char* filename, const LKRect& rect, bool rotated,
        const LKPoint& offset, const LKSize& originalSize);
    static LKSpriteFrame* createWithTexture(LKTexture2D* texture, const LKRect& rect, bool rotated,
        const LKPoint& offset, const LKSize& originalSize);

    bool initWithTexture(LKTexture2D* texture, const LKRect& rect);
    bool initWithTextureFilename(const char* filename, const LKRect& rect);
    bool initWithTexture(LKTexture2D* texture, const LKRect& rect, bool rotated, const LKPoint& offset,
        const LKSize& originalSize);
    bool initWithTextureFilename(const char* filename, const LKRect& rect, bool rotated,
        const LKPoint& offset, const LKSize& originalSize);

    const LKRect& getRectInPixels() const { return m_obRectInPixels; }
    void setRectInPixels(const LKRect& rectInPixels);
    bool isRotated() const { return m_bRotated; }
    void setRotated(bool rotated) { m_bRotated = rotated; }
    const LKRect& getRect() const { return m_obRect; }
    void setRect(const LKRect& rect);
    const LKPoint& getOffsetInPixels() const { return m_obOffsetInPixels; }
    void setOffsetInPixels(const LKPoint& offsetInPixels);
    const LKSize& getOriginalSizeInPixels() const { return m_obOriginalSizeInPixels; }
    void setOriginalSizeInPixels(const LKSize& sizeInPixels) { m_obOriginalSizeInPixels = sizeInPixels; }
    const LKSize& getOriginalSize() const { return m_obOriginalSize; }
    void setOriginalSize(const LKSize& size) { m_obOriginalSize = size; }
    const LKPoint& getOffset() const { return m_obOffset; }
    void setOffset(const LKPoint& offset);

    // The frame's texture; without one, the texture cache's texture for the file name (not kept).
    LKTexture2D* getTexture();
    void setTexture(LKTexture2D* texture);
    const std::string& getTextureFilename() const { return m_strTextureFilename; }

    LKObject* copyWithZone(LKZone* zone) override;

    LKSpriteFrame(const LKSpriteFrame&) = delete;
    LKSpriteFrame& operator=(const LKSpriteFrame&) = delete;

protected:
    LKPoint m_obOffset;
    LKSize m_obOriginalSize;
    LKRect m_obRectInPixels;
    bool m_bRotated;
    LKRect m_obRect;
    LKPoint m_obOffsetInPixels;
    LKSize m_obOriginalSizeInPixels;
    LKTexture2D* m_pobTexture;
    std::string m_strTextureFilename;
};

} // namespace lark
