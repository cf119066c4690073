/*
 * Masks a sprite's image with another image once, when the filter is attached to the sprite. The
 * factories store a retained name and a flag that says whether the name is an image file or a
 * sprite frame. initSprite loads the mask and the sprite's current texture region into two sprites
 * and bakes them together with blend factors. It then swaps the sprite's texture and rect for the
 * result.
 */
#include "filters/LKMaskFilter.h"

#include "base/LKString.h"
#include "filters/LKFilterSupport.h"
#include "filters/LKFilteredSprite.h"
#include "platform/LKCommon.h"
#include "render/LKTexture2D.h"

#include <GLES2/gl2.h>

namespace lark::extension {

LKMaskFilter* LKMaskFilter::create()
{
    return lkFilterAutoreleased(new LKMaskFilter());
}

LKMaskFilter* LKMaskFilter::create(LKString* name)
{
    LKMaskFilter* filter = create();
    filter->setParameter(name);
    return filter;
}

LKMaskFilter* LKMaskFilter::createWithSpriteFrameName(LKString* name)
{
    LKMaskFilter* filter = create(name);
    filter->m_isSpriteFrame = true;
    return filter;
}

LKMaskFilter::~LKMaskFilter()
{
    if (m_pName)
        m_pName->release();
}

void LKMaskFilter::setParameter(LKString* name)
{
    // Retaining before releasing keeps a name that is passed in again from being freed before it
    // is stored.
    if (name)
        name->retain();
    if (m_pName)
        m_pName->release();
    m_pName = name;
}

void LKMaskFilter::initSprite(LKFilteredSprite* sprite)
{
    if (!sprite || !sprite->getTexture())
        return;
    const char* name = m_pName ? m_pName->getCString() : nullptr;
    LKSprite* mask = nullptr;
    // No name leaves the mask null, which the check below turns into a log line and an unchanged
    // sprite.
    if (name)
        mask = m_isSpriteFrame ? LKSprite::createWithSpriteFrameName(name) : LKSprite::create(name);
    if (!mask) {
        LKLog("LKMaskFilter: no mask image %s", name ? name : "(none)");
        return;
    }
    // The image is a copy of the sprite's current region, so a sprite from an atlas contributes
    // only its own frame.
    LKSprite* image = lkCreateAutoreleased<LKSprite>([sprite](LKSprite* s) {
        return s->initWithTexture(sprite->getTexture(), sprite->getTextureRect(), sprite->isTextureRectRotated());
    });
    if (!image)
        return;
    mask->setBlendFunc({ GL_ONE, GL_ZERO });
    // GL_DST_ALPHA, GL_ZERO scales every channel of the image by the alpha already in the target,
    // which the mask wrote unchanged with ONE, ZERO. Where the mask's alpha is 0 the result is
    // transparent, and where it is 1 the image is kept.
    image->setBlendFunc({ GL_DST_ALPHA, GL_ZERO });
    LKTexture2D* composed = lkBakeSprites(image->getContentSize(), { mask, image });
    if (!composed)
        return;
    sprite->setTexture(composed);
    // The baked texture holds only the image, so the rect covers all of it, replacing any atlas
    // sub-rect.
    sprite->setTextureRect(LKRect(0, 0, composed->getContentSize().width, composed->getContentSize().height));
}

} // namespace lark::extension
