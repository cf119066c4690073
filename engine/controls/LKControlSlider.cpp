/*
 * Lays out a horizontal slider from a background, a progress sprite and a thumb, and keeps a value
 * clamped between a minimum and a maximum. Touches become slider-space x positions and then values
 * through valueForLocation, which also holds them inside the allowed range. setValue stores the
 * clamped value, moves the thumb and cuts the progress sprite through needsLayout, then sends a
 * value-change event.
 */
#include "controls/LKControlSlider.h"

#include "controls/LKControlRetain.h"
#include "controls/LKControlUtils.h"
#include "render/LKSprite.h"
#include "scene/LKTouch.h"

#include <algorithm>
#include <cmath>

namespace lark {
namespace extension {

LKControlSlider::LKControlSlider()
    : m_value(0)
    , m_minimumValue(0)
    , m_maximumValue(0)
    , m_minimumAllowedValue(0)
    , m_maximumAllowedValue(0)
    , m_thumbSprite(nullptr)
    , m_progressSprite(nullptr)
    , m_backgroundSprite(nullptr)
{
}

LKControlSlider::~LKControlSlider()
{
    if (m_thumbSprite)
        m_thumbSprite->release();
    if (m_progressSprite)
        m_progressSprite->release();
    if (m_backgroundSprite)
        m_backgroundSprite->release();
}

LKControlSlider* LKControlSlider::create(const char* bgFile, const char* progressFile, const char* thumbFile)
{
    return create(LKSprite::create(bgFile ? bgFile : ""), LKSprite::create(progressFile ? progressFile : ""),
        LKSprite::create(thumbFile ? thumbFile : ""));
}

LKControlSlider* LKControlSlider::create(
    LKSprite* backgroundSprite, LKSprite* progressSprite, LKSprite* thumbSprite)
{
    LKControlSlider* slider = new LKControlSlider();
    slider->initWithSprites(backgroundSprite, progressSprite, thumbSprite);
    slider->autorelease();
    return slider;
}

bool LKControlSlider::initWithSprites(
    LKSprite* backgroundSprite, LKSprite* progressSprite, LKSprite* thumbSprite)
{
    if (!LKControl::init())
        return false;
    ignoreAnchorPointForPosition(false);
    setTouchEnabled(true);

    setBackgroundSprite(backgroundSprite);
    setProgressSprite(progressSprite);
    setThumbSprite(thumbSprite);

    // The content size joins the background's and thumb's boxes as they stand before being moved
    // here, so a thumb taller than the track makes the slider taller.
    LKRect maxRect
        = LKControlUtils::LKRectUnion(backgroundSprite ? backgroundSprite->boundingBox() : LKRect(),
            thumbSprite ? thumbSprite->boundingBox() : LKRect());
    setContentSize(LKSize(maxRect.size.width, maxRect.size.height));
    const LKSize& size = getContentSize();

    if (backgroundSprite) {
        backgroundSprite->setAnchorPoint(LKPoint(0.5f, 0.5f));
        backgroundSprite->setPosition(LKPoint(size.width / 2, size.height / 2));
        addChild(backgroundSprite);
    }
    if (progressSprite) {
        // Anchored at its left edge at x 0, the progress sprite grows rightward as needsLayout
        // widens its texture rect to the thumb's x.
        progressSprite->setAnchorPoint(LKPoint(0.0f, 0.5f));
        progressSprite->setPosition(LKPoint(0.0f, size.height / 2));
        addChild(progressSprite);
    }
    if (thumbSprite) {
        thumbSprite->setPosition(LKPoint(0.0f, size.height / 2));
        addChild(thumbSprite);
    }

    m_minimumValue = 0.0f;
    m_maximumValue = 1.0f;
    m_minimumAllowedValue = 0.0f;
    m_maximumAllowedValue = 1.0f;
    setValue(0.0f);
    return true;
}

void LKControlSlider::setThumbSprite(LKSprite* sprite)
{
    retainInto(m_thumbSprite, sprite);
}
void LKControlSlider::setProgressSprite(LKSprite* sprite)
{
    retainInto(m_progressSprite, sprite);
}
void LKControlSlider::setBackgroundSprite(LKSprite* sprite)
{
    retainInto(m_backgroundSprite, sprite);
}

void LKControlSlider::setEnabled(bool enabled)
{
    LKControl::setEnabled(enabled);
    if (m_thumbSprite)
        m_thumbSprite->setOpacity(enabled ? 255 : 128);
}

void LKControlSlider::setValue(float value)
{
    // Not a number keeps the value where it was.
    if (std::isnan(value))
        value = m_value;
    // Only the full range clamps here; the allowed range applies to touches alone, so code can set
    // a value outside it.
    value = std::min(std::max(value, m_minimumValue), m_maximumValue);
    m_value = value;
    needsLayout();
    sendActionsForControlEvents(LKControlEventValueChanged);
}

void LKControlSlider::setMinimumValue(float minimumValue)
{
    if (!std::isfinite(minimumValue))
        return;
    m_minimumValue = minimumValue;
    // This throws away any narrower allowed minimum. setValue(m_value) then re-clamps, so a value
    // of 0.5 with a new minimum of 2 becomes 2, with the maximum moved to 3.
    m_minimumAllowedValue = minimumValue;
    if (m_minimumValue >= m_maximumValue)
        m_maximumValue = m_minimumValue + 1.0f;
    setValue(m_value);
}

void LKControlSlider::setMaximumValue(float maximumValue)
{
    if (!std::isfinite(maximumValue))
        return;
    m_maximumValue = maximumValue;
    m_maximumAllowedValue = maximumValue;
    if (m_maximumValue <= m_minimumValue)
        m_minimumValue = m_maximumValue - 1.0f;
    setValue(m_value);
}

bool LKControlSlider::isTouchInside(LKTouch* touch)
{
    LKPoint location = touch->getLocation();
    // The bounding box is in the parent's space, so the touch is converted there.
    if (LKNode* parent = getParent())
        location = parent->convertToNodeSpace(location);
    LKRect rect = boundingBox();
    float thumbWidth = m_thumbSprite ? m_thumbSprite->getContentSize().width : 0.0f;
    // Half the thumb's width goes on each side, so a box from x 0 to 200 with a 20-wide thumb
    // accepts touches from -10 to 210.
    rect.size.width += thumbWidth;
    rect.origin.x -= thumbWidth / 2;
    return rect.containsPoint(location);
}

LKPoint LKControlSlider::locationFromTouch(LKTouch* touch)
{
    LKPoint location = convertToNodeSpace(touch->getLocation());
    float width = m_backgroundSprite ? m_backgroundSprite->getContentSize().width : 0.0f;
    location.x = std::min(std::max(location.x, 0.0f), width);
    return location;
}

float LKControlSlider::valueForLocation(LKPoint location)
{
    float width = m_backgroundSprite ? m_backgroundSprite->getContentSize().width : 0.0f;
    // A zero-width or missing background gives percent 0 and so the minimum. Example: x 50 of 200
    // on a 0 to 10 range gives 2.5, lifted to 3 if the allowed minimum is 3.
    float percent = width > 0.0f ? location.x / width : 0.0f;
    return std::max(
        std::min(m_minimumValue + percent * (m_maximumValue - m_minimumValue), m_maximumAllowedValue),
        m_minimumAllowedValue);
}

bool LKControlSlider::controlTouchBegan(LKTouch* touch, LKEvent* event)
{
    (void)event;
    if (!isTouchInside(touch) || !isEnabled() || !isVisible())
        return false;
    setSelected(true);
    if (m_thumbSprite)
        m_thumbSprite->setColor(lkGRAY);
    // The value jumps to the touched point at once, before any move.
    setValue(valueForLocation(locationFromTouch(touch)));
    return true;
}

void LKControlSlider::controlTouchMoved(LKTouch* touch, LKEvent* event)
{
    (void)event;
    setValue(valueForLocation(locationFromTouch(touch)));
}

void LKControlSlider::controlTouchEnded(LKTouch* touch, LKEvent* event)
{
    (void)touch;
    (void)event;
    // The thumb's x is in the slider's space like a touch location, so this recomputes the value
    // from where the thumb stands and sends one more value change.
    if (isSelected() && m_thumbSprite)
        setValue(valueForLocation(m_thumbSprite->getPosition()));
    if (m_thumbSprite)
        m_thumbSprite->setColor(lkWHITE);
    setSelected(false);
}

void LKControlSlider::needsLayout()
{
    // Layout waits until all three sprites are set. With a value of 0.25 on a 0 to 1 range and a
    // 200-wide background, the thumb goes to x 50.
    if (!m_thumbSprite || !m_backgroundSprite || !m_progressSprite)
        return;
    float percent = (m_value - m_minimumValue) / (m_maximumValue - m_minimumValue);
    LKPoint pos = m_thumbSprite->getPosition();
    pos.x = percent * m_backgroundSprite->getContentSize().width;
    m_thumbSprite->setPosition(pos);

    LKRect textureRect = m_progressSprite->getTextureRect();
    // The texture rect's width is cut to the thumb's x, so the progress shows from its left edge
    // up to the thumb.
    textureRect = LKRect(textureRect.origin.x, textureRect.origin.y, pos.x, textureRect.size.height);
    m_progressSprite->setTextureRect(textureRect, m_progressSprite->isTextureRectRotated(), textureRect.size);
}

} // namespace extension
} // namespace lark
