#pragma once
// A sprite drawn in grey tones through the shared grey program; its colour and opacity do not
// change how it looks. Inside a batch node it draws with the batch node's program.

#include "render/LKSprite.h"

namespace lark {

class LKGraySprite : public LKSprite {
public:
    // Autoreleased; null when initialisation fails.
    static LKGraySprite* create();
    static LKGraySprite* create(const char* file);
    static LKGraySprite* create(const char* file, const LKRect& rect);
    static LKGraySprite* createWithTexture(LKTexture2D* texture);
    static LKGraySprite* createWithTexture(LKTexture2D* texture, const LKRect& rect);
    static LKGraySprite* createWithSpriteFrame(LKSpriteFrame* spriteFrame);
    static LKGraySprite* createWithSpriteFrameName(const char* spriteFrameName);

    using LKSprite::initWithTexture;
    bool initWithTexture(LKTexture2D* texture, const LKRect& rect, bool rotated) override;
    void draw() override;
};

} // namespace lark
