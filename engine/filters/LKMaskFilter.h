#pragma once
// Masks a sprite's image with another image once, when attached: the result keeps the sprite's image
// where the mask is opaque. No shader of its own; the sprite keeps its program.

#include "filters/LKFilter.h"

namespace lark {
class LKString;
}

namespace lark::extension {

class LKMaskFilter : public LKFilter {
public:
    static LKMaskFilter* create();
    // The name is an image file.
    static LKMaskFilter* create(LKString* name);
    // The name is a frame of the shared sprite-frame cache.
    static LKMaskFilter* createWithSpriteFrameName(LKString* name);
    ~LKMaskFilter() override;

    // Replaces the name (retained), keeping what it names.
    void setParameter(LKString* name);
    void setIsSpriteFrame(bool isSpriteFrame) { m_isSpriteFrame = isSpriteFrame; }
    bool isSpriteFrame() const { return m_isSpriteFrame; }
    LKString* getMaskName() const { return m_pName; }

    // Composes the mask with the sprite's image into a texture that replaces the sprite's. A mask
    // that is missing or cannot be loaded leaves the sprite as it was, with a log line.
    void initSprite(LKFilteredSprite* sprite) override;

protected:
    LKMaskFilter() = default;
    LKString* m_pName = nullptr;
    bool m_isSpriteFrame = false;
};

} // namespace lark::extension
