/*
 * Builds grey sprites through factories that hand lkCreateAutoreleased an initialiser to run on
 * the new sprite. The initWithTexture override lets the base sprite initialise first and then
 * replaces its program with the shader cache's shared grey program.
 */
#include "render/LKGraySprite.h"

#include "render/LKGLProgram.h"
#include "render/LKShaderCache.h"
#include "render/LKSpriteFrameCache.h"
#include "render/LKTexture2D.h"

namespace lark {

LKGraySprite* LKGraySprite::create()
{
    return lkCreateAutoreleased<LKGraySprite>([](LKGraySprite* s) { return s->init(); });
}

LKGraySprite* LKGraySprite::create(const char* file)
{
    return lkCreateAutoreleased<LKGraySprite>([file](LKGraySprite* s) { return s->initWithFile(file); });
}

LKGraySprite* LKGraySprite::create(const char* file, const LKRect& rect)
{
    return lkCreateAutoreleased<LKGraySprite>([file, &rect](LKGraySprite* s) { return s->initWithFile(file, rect); });
}

LKGraySprite* LKGraySprite::createWithTexture(LKTexture2D* texture)
{
    return lkCreateAutoreleased<LKGraySprite>([texture](LKGraySprite* s) {
        // With a texture, the rectangle covers its whole content size from a default-constructed
        // origin; with a null texture it stays default-constructed.
        LKRect rect;
        if (texture)
            rect.size = texture->getContentSize();
        // A sprite made from a plain texture is never rotated.
        return s->initWithTexture(texture, rect, false);
    });
}

LKGraySprite* LKGraySprite::createWithTexture(LKTexture2D* texture, const LKRect& rect)
{
    return lkCreateAutoreleased<LKGraySprite>(
        [texture, &rect](LKGraySprite* s) { return s->initWithTexture(texture, rect, false); });
}

LKGraySprite* LKGraySprite::createWithSpriteFrame(LKSpriteFrame* spriteFrame)
{
    // A null frame gives null before any sprite is made.
    if (!spriteFrame)
        return nullptr;
    return lkCreateAutoreleased<LKGraySprite>([spriteFrame](LKGraySprite* s) { return s->initWithSpriteFrame(spriteFrame); });
}

LKGraySprite* LKGraySprite::createWithSpriteFrameName(const char* spriteFrameName)
{
    // A null name skips the cache lookup and ends in createWithSpriteFrame's null check.
    LKSpriteFrame* frame = spriteFrameName
        ? LKSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(spriteFrameName)
        : nullptr;
    return createWithSpriteFrame(frame);
}

bool LKGraySprite::initWithTexture(LKTexture2D* texture, const LKRect& rect, bool rotated)
{
    // When the base sprite fails, the program is left as it was and false is returned.
    if (!LKSprite::initWithTexture(texture, rect, rotated))
        return false;
    // The cache links the grey program with position, colour and texture coordinates at 0, 1 and 2
    // already; linking again after the link let its shaders go would leave it unusable.
    setShaderProgram(LKShaderCache::sharedShaderCache()->programForKey(kLKShader_PositionTextureGray));
    return true;
}

void LKGraySprite::draw()
{
    // The grey program takes the sprite's quad as it is.
    LKSprite::draw();
}

} // namespace lark
