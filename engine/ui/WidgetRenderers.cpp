/*
 * Carries out the renderer helpers the leaf widgets share: makeImage builds a sprite or nine-slice
 * sprite, load fills it by source type, and the other helpers forward insets and size, scale it to
 * a widget size or flip it. Each helper finds the renderer's kind by dynamic_cast. followNineSlice
 * keeps the ignore-size flag in a bool the caller holds, so each switch on should be followed by
 * its own switch off before another switch on.
 */
#include "ui/WidgetRenderers.h"

#include "controls/LKScale9Sprite.h"
#include "platform/LKLoadFailureLog.h"
#include "render/LKSprite.h"
#include "render/LKSpriteFrameCache.h"

namespace lark::ui::renderers {

using extension::LKScale9Sprite;

LKNode* makeImage(bool scale9)
{
    if (scale9)
        return LKScale9Sprite::create();
    return LKSprite::create();
}

bool load(LKNode* renderer, const char* name, TextureResType type)
{
    // A null or empty name returns false before any frame lookup or init.
    if (!name || !*name)
        return false;
    // A missing image file is logged by the texture cache; a missing frame only here.
    if (type == UI_TEX_TYPE_PLIST && !LKSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name)) {
        LKLoadFailureLog::report("Widget", "sprite frame", name,
            [] { return "no frame of that name in the sprite-frame cache; load its sheet first"; });
    }
    if (auto* nine = dynamic_cast<LKScale9Sprite*>(renderer)) {
        if (type == UI_TEX_TYPE_LOCAL)
            return nine->initWithFile(name);
        if (type == UI_TEX_TYPE_PLIST)
            return nine->initWithSpriteFrameName(name);
        return false;
    }
    if (auto* sprite = dynamic_cast<LKSprite*>(renderer)) {
        if (type == UI_TEX_TYPE_LOCAL)
            return sprite->initWithFile(name);
        if (type == UI_TEX_TYPE_PLIST)
            return sprite->initWithSpriteFrameName(name);
    }
    return false;
}

void setCapInsets(LKNode* renderer, const LKRect& insets)
{
    if (auto* nine = dynamic_cast<LKScale9Sprite*>(renderer))
        nine->setCapInsets(insets);
}

void setPreferredSize(LKNode* renderer, const LKSize& size)
{
    if (auto* nine = dynamic_cast<LKScale9Sprite*>(renderer))
        nine->setPreferredSize(size);
}

bool fit(LKNode* renderer, const LKSize& size, const LKSize& textureSize)
{
    if (!renderer)
        return false;
    // A zero or negative side would divide by zero below, so the scale is reset instead; a 0 x 32
    // texture gives scale 1 and false.
    if (textureSize.width <= 0.0f || textureSize.height <= 0.0f) {
        renderer->setScale(1.0f);
        return false;
    }
    // A size of 100 x 50 over a 50 x 50 texture gives scaleX 2 and scaleY 1.
    renderer->setScaleX(size.width / textureSize.width);
    renderer->setScaleY(size.height / textureSize.height);
    return true;
}

void flipX(LKNode* renderer, bool flip, bool scale9)
{
    if (!renderer)
        return;
    // A nine-slice mirror sets that scale axis to exactly 1 or -1, replacing any scale fit gave
    // it.
    if (scale9)
        renderer->setScaleX(flip ? -1.0f : 1.0f);
    else if (auto* sprite = dynamic_cast<LKSprite*>(renderer))
        sprite->setFlipX(flip);
}

void flipY(LKNode* renderer, bool flip, bool scale9)
{
    if (!renderer)
        return;
    if (scale9)
        renderer->setScaleY(flip ? -1.0f : 1.0f);
    else if (auto* sprite = dynamic_cast<LKSprite*>(renderer))
        sprite->setFlipY(flip);
}

void followNineSlice(Widget* widget, bool on, bool& previousIgnoreSize)
{
    if (on) {
        const bool before = widget->isIgnoreContentAdaptWithSize();
        widget->ignoreContentAdaptWithSize(false);
        previousIgnoreSize = before;
    } else {
        widget->ignoreContentAdaptWithSize(previousIgnoreSize);
    }
}

} // namespace lark::ui::renderers
