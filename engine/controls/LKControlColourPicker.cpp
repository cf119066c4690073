/*
 * Three controls: a hue ring picker, a saturation and brightness picker, and a colour picker that
 * owns one of each plus a background and an HSV value, m_hsv. Each sub-picker turns a touch into a
 * slider position and a value, then sends ValueChanged. The colour picker listens to both, updates
 * m_hsv, sets its own colour from it and sends ValueChanged in turn. setColor runs the other way:
 * the RGB colour becomes HSV, which moves the hue slider, retints the square and places its
 * dragger. init must load the sprite sheet before the parts are made.
 */
#include "controls/LKControlColourPicker.h"

#include "controls/LKControlRetain.h"
#include "render/LKSprite.h"
#include "render/LKSpriteBatchNode.h"
#include "render/LKSpriteFrameCache.h"
#include "scene/LKTouch.h"

#include <algorithm>
#include <cmath>

namespace lark {
namespace extension {

namespace {

constexpr const char* kPickerSheetPlist = "extensions/LKControlColourPickerSpriteSheet.plist";
constexpr const char* kPickerSheetImage = "extensions/LKControlColourPickerSpriteSheet.png";

// Maps each 0–1 channel to a byte. Values at or below 0, and NaN, give 0; values at or above 1
// give 255; others are truncated. For example, 0.5 scales to 127.5 and gives 127.
lkColor3B colorFromRGBA(const RGBA& rgba)
{
    auto byte = [](double value) {
        double scaled = value * 255.0;
        if (!(scaled > 0.0))
            return static_cast<unsigned char>(0);
        return static_cast<unsigned char>(scaled >= 255.0 ? 255 : static_cast<int>(scaled));
    };
    return lkc3(byte(rgba.r), byte(rgba.g), byte(rgba.b));
}

// Half opacity, 128, marks a disabled slider.
void setSpriteOpacity(LKSprite* sprite, bool enabled)
{
    if (sprite)
        sprite->setOpacity(enabled ? 255 : 128);
}

} // namespace

// Hue picker

LKControlHuePicker::LKControlHuePicker()
    : m_hue(0)
    , m_huePercentage(0)
    , m_background(nullptr)
    , m_slider(nullptr)
{
}

LKControlHuePicker::~LKControlHuePicker()
{
    removeAllChildrenWithCleanup(true);
    if (m_background)
        m_background->release();
    if (m_slider)
        m_slider->release();
}

LKControlHuePicker* LKControlHuePicker::create(LKNode* target, LKPoint pos)
{
    LKControlHuePicker* picker = new LKControlHuePicker();
    picker->initWithTargetAndPos(target, pos);
    picker->autorelease();
    return picker;
}

// Both sprites are added to target, which need not be this control, at pos. The slider then starts
// half the background's height above pos.
bool LKControlHuePicker::initWithTargetAndPos(LKNode* target, LKPoint pos)
{
    if (!LKControl::init())
        return false;
    setTouchEnabled(true);
    setBackground(LKControlUtils::addSpriteToTargetWithPosAndAnchor(
        "huePickerBackground.png", target, pos, LKPoint(0, 0)));
    setSlider(LKControlUtils::addSpriteToTargetWithPosAndAnchor(
        "colourPicker.png", target, pos, LKPoint(0.5f, 0.5f)));
    if (m_slider) {
        float height = m_background ? m_background->boundingBox().size.height : 0.0f;
        m_slider->setPosition(LKPoint(pos.x, pos.y + height * 0.5f));
    }
    m_startPos = pos;
    m_hue = 0;
    m_huePercentage = 0;
    setCascadeColorEnabled(false);
    setCascadeOpacityEnabled(false);
    return true;
}

void LKControlHuePicker::setBackground(LKSprite* sprite)
{
    retainInto(m_background, sprite);
}
void LKControlHuePicker::setSlider(LKSprite* sprite)
{
    retainInto(m_slider, sprite);
}

void LKControlHuePicker::setHue(float hue)
{
    // An undefined hue (a grey) leaves the dragger where it is.
    if (std::isnan(hue))
        return;
    m_hue = hue;
    // For example, a hue of 90 becomes a percentage of 0.25.
    setHuePercentage(m_hue / 360.0f);
}

// Places the slider on a circle about the background's centre, with a radius of half its width
// less 15. The hue is recomputed from the percentage so the two stay in step. The angle is the
// percentage as degrees less 180, scaled for cos and sin. Percentage 0 puts the slider left of
// centre, and 0.5 puts it right of centre.
void LKControlHuePicker::setHuePercentage(float percentage)
{
    if (std::isnan(percentage))
        return;
    m_huePercentage = percentage;
    m_hue = m_huePercentage * 360.0f;
    LKRect box = m_background ? m_background->boundingBox() : LKRect();
    LKPoint centre(m_startPos.x + box.size.width * 0.5f, m_startPos.y + box.size.height * 0.5f);
    float radius = box.size.width * 0.5f - 15;
    float angle = (m_huePercentage * 360.0f - 180.0f) * 0.017453292f;
    if (m_slider)
        m_slider->setPosition(
            LKPoint(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)));
}

void LKControlHuePicker::setEnabled(bool enabled)
{
    LKControl::setEnabled(enabled);
    setSpriteOpacity(m_slider, enabled);
}

// Takes the touch's angle from the background's centre and adds 180, which inverts the placement
// in setHuePercentage. A touch right of centre gives a hue of 180. A touch left of centre gives
// 360, which setHuePercentage places back at the touched angle.
void LKControlHuePicker::updateSliderPosition(LKPoint location)
{
    LKRect box = m_background ? m_background->boundingBox() : LKRect();
    LKPoint centre(m_startPos.x + box.size.width * 0.5f, m_startPos.y + box.size.height * 0.5f);
    float angle = std::atan2(location.y - centre.y, location.x - centre.x);
    setHue(angle * 57.29578f + 180.0f);
    sendActionsForControlEvents(LKControlEventValueChanged);
}

// Accepts only points whose distance from (-10, 0), in the location's coordinates, lies strictly
// between 59 and 80. For example, (50, 0) gives dx 60 and distance 60, so it is accepted. (40, 0)
// gives distance 50, so it is rejected.
bool LKControlHuePicker::checkSliderPosition(LKPoint location)
{
    double dx = static_cast<double>(location.x) + 10.0;
    double dy = static_cast<double>(location.y);
    double distance = std::sqrt(dx * dx + dy * dy);
    if (distance < 80 && distance > 59) {
        updateSliderPosition(location);
        return true;
    }
    return false;
}

bool LKControlHuePicker::controlTouchBegan(LKTouch* touch, LKEvent* event)
{
    (void)event;
    // Touches on a disabled or hidden picker are refused. Others are claimed only when they land
    // in the band.
    if (!isEnabled() || !isVisible())
        return false;
    return checkSliderPosition(getTouchLocation(touch));
}

void LKControlHuePicker::controlTouchMoved(LKTouch* touch, LKEvent* event)
{
    (void)event;
    // A move outside the band is ignored rather than clamped, so the slider stays where the drag
    // left the band.
    checkSliderPosition(getTouchLocation(touch));
}

// Saturation and brightness picker

LKControlSaturationBrightnessPicker::LKControlSaturationBrightnessPicker()
    : m_saturation(0)
    , m_brightness(0)
    , m_background(nullptr)
    , m_overlay(nullptr)
    , m_shadow(nullptr)
    , m_slider(nullptr)
    , boxPos(0)
    , boxSize(0)
{
}

LKControlSaturationBrightnessPicker::~LKControlSaturationBrightnessPicker()
{
    removeAllChildrenWithCleanup(true);
    m_background = m_overlay = m_shadow = m_slider = nullptr;
}

LKControlSaturationBrightnessPicker* LKControlSaturationBrightnessPicker::create(LKNode* target, LKPoint pos)
{
    LKControlSaturationBrightnessPicker* picker = new LKControlSaturationBrightnessPicker();
    picker->initWithTargetAndPos(target, pos);
    picker->autorelease();
    return picker;
}

// All four sprites are added to target, with the slider added last. boxPos is set to 35 as the
// square's offset from pos. boxSize is half the background's width, truncated. Together they set
// the region updateSliderPosition maps to saturation and brightness.
bool LKControlSaturationBrightnessPicker::initWithTargetAndPos(LKNode* target, LKPoint pos)
{
    if (!LKControl::init())
        return false;
    setTouchEnabled(true);
    m_background = LKControlUtils::addSpriteToTargetWithPosAndAnchor(
        "colourPickerBackground.png", target, pos, LKPoint(0, 0));
    m_overlay = LKControlUtils::addSpriteToTargetWithPosAndAnchor(
        "colourPickerOverlay.png", target, pos, LKPoint(0, 0));
    m_shadow = LKControlUtils::addSpriteToTargetWithPosAndAnchor(
        "colourPickerShadow.png", target, pos, LKPoint(0, 0));
    m_slider = LKControlUtils::addSpriteToTargetWithPosAndAnchor(
        "colourPicker.png", target, pos, LKPoint(0.5f, 0.5f));
    m_startPos = pos;
    boxPos = 35;
    boxSize = m_background ? static_cast<int>(m_background->getContentSize().width / 2) : 0;
    return true;
}

void LKControlSaturationBrightnessPicker::setEnabled(bool enabled)
{
    LKControl::setEnabled(enabled);
    setSpriteOpacity(m_slider, enabled);
}

// Tints the background with the pure hue, at saturation and brightness 1. The overlay and shadow
// are left untouched.
void LKControlSaturationBrightnessPicker::updateWithHSV(HSV hsv)
{
    HSV hue;
    hue.h = hsv.h;
    hue.s = 1;
    hue.v = 1;
    if (m_background)
        m_background->setColor(colorFromRGBA(LKControlUtils::RGBfromHSV(hue)));
}

// Inverts the mapping in updateSliderPosition: saturation 1 sits at the left edge and brightness 1
// at the top. For example, with boxSize 100 and start (0, 0), s 0.25 and v 0.5 give the point
// (110, 85).
void LKControlSaturationBrightnessPicker::updateDraggerWithHSV(HSV hsv)
{
    LKPoint pos(static_cast<float>(m_startPos.x + boxPos + boxSize * (1 - hsv.s)),
        static_cast<float>(m_startPos.y + boxPos + boxSize * hsv.v));
    updateSliderPosition(pos);
}

// The point is first pulled onto the circle inscribed in the background, keeping its angle, and
// the slider moves there. A copy clamped into the square then gives the values. Saturation falls
// from 1 at the left edge to near 0 at the right, and brightness rises from 0 at the bottom to 1
// at the top. For example, with boxSize 100 and start (0, 0), x 60 gives saturation 0.75 and y 85
// gives brightness 0.5.
void LKControlSaturationBrightnessPicker::updateSliderPosition(LKPoint sliderPosition)
{
    LKSize box = m_background ? m_background->boundingBox().size : LKSize();
    LKPoint centre(m_startPos.x + box.width * 0.5f, m_startPos.y + box.height * 0.5f);
    float radius = box.width * 0.5f;
    float dx = sliderPosition.x - centre.x;
    float dy = sliderPosition.y - centre.y;
    if (std::sqrt(dx * dx + dy * dy) > radius) {
        float angle = std::atan2(dy, dx);
        sliderPosition = LKPoint(centre.x + std::cos(angle) * radius, centre.y + std::sin(angle) * radius);
    }
    if (m_slider)
        m_slider->setPosition(sliderPosition);

    // Without the square's picture there is nothing to measure against.
    if (boxSize <= 0)
        return;
    float left = m_startPos.x + boxPos;
    float bottom = m_startPos.y + boxPos;
    sliderPosition.x = std::min(std::max(sliderPosition.x, left), left + boxSize - 1);
    sliderPosition.y = std::min(std::max(sliderPosition.y, bottom), bottom + boxSize);
    m_saturation = 1.0f - std::fabs((left - sliderPosition.x) / static_cast<float>(boxSize));
    m_brightness = std::fabs((bottom - sliderPosition.y) / static_cast<float>(boxSize));
}

// Only points within that circle are accepted. Points outside it are ignored rather than clamped.
// The circle clamp in updateSliderPosition matters for positions from updateDraggerWithHSV.
bool LKControlSaturationBrightnessPicker::checkSliderPosition(LKPoint location)
{
    LKSize box = m_background ? m_background->boundingBox().size : LKSize();
    LKPoint centre(m_startPos.x + box.width * 0.5f, m_startPos.y + box.height * 0.5f);
    float dx = location.x - centre.x;
    float dy = location.y - centre.y;
    if (std::sqrt(dx * dx + dy * dy) <= box.width * 0.5f) {
        updateSliderPosition(location);
        sendActionsForControlEvents(LKControlEventValueChanged);
        return true;
    }
    return false;
}

bool LKControlSaturationBrightnessPicker::controlTouchBegan(LKTouch* touch, LKEvent* event)
{
    (void)event;
    if (!isEnabled() || !isVisible())
        return false;
    return checkSliderPosition(getTouchLocation(touch));
}

void LKControlSaturationBrightnessPicker::controlTouchMoved(LKTouch* touch, LKEvent* event)
{
    (void)event;
    checkSliderPosition(getTouchLocation(touch));
}

// Colour picker

LKControlColourPicker::LKControlColourPicker()
    : m_colourPicker(nullptr)
    , m_huePicker(nullptr)
    , m_background(nullptr)
{
}

// Each part is detached from its parent before its reference is released.
LKControlColourPicker::~LKControlColourPicker()
{
    if (m_background) {
        m_background->removeFromParentAndCleanup(true);
        m_background->release();
    }
    if (m_huePicker) {
        m_huePicker->removeFromParentAndCleanup(true);
        m_huePicker->release();
    }
    if (m_colourPicker) {
        m_colourPicker->removeFromParentAndCleanup(true);
        m_colourPicker->release();
    }
}

LKControlColourPicker* LKControlColourPicker::create()
{
    LKControlColourPicker* picker = new LKControlColourPicker();
    picker->init();
    picker->autorelease();
    return picker;
}

bool LKControlColourPicker::init()
{
    if (!LKControl::init())
        return false;
    setTouchEnabled(true);

    LKSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(kPickerSheetPlist);
    LKSpriteBatchNode* spriteSheet = LKSpriteBatchNode::create(kPickerSheetImage, 29);
    // Without the sheet's image the parts are drawn on their own.
    LKNode* holder = spriteSheet ? static_cast<LKNode*>(spriteSheet) : LKNode::create();
    addChild(holder);

    m_hsv = HSV();
    setBackground(LKControlUtils::addSpriteToTargetWithPosAndAnchor(
        "menuColourPanelBackground.png", holder, LKPoint(0, 0), LKPoint(0.5f, 0.5f)));

    LKPoint backgroundPosition = m_background ? m_background->getPosition() : LKPoint();
    LKSize backgroundSize = m_background ? m_background->getContentSize() : LKSize();
    // The background is centred in the holder. For example, a 160×160 background at (0, 0) puts
    // the corner at (-80, -80). The hue picker then sits at (-72, -72) and the square picker at
    // (-52, -52).
    LKPoint corner(
        backgroundPosition.x - backgroundSize.width / 2, backgroundPosition.y - backgroundSize.height / 2);
    LKPoint huePosition(corner.x + 8, corner.y + 8);
    LKPoint colourPosition(corner.x + 28, corner.y + 28);

    // The sub-pickers are made with new rather than create, and the destructor releases them. Each
    // one adds its sprites to itself as target.
    m_huePicker = new LKControlHuePicker();
    m_huePicker->initWithTargetAndPos(m_huePicker, huePosition);
    m_colourPicker = new LKControlSaturationBrightnessPicker();
    m_colourPicker->initWithTargetAndPos(m_colourPicker, colourPosition);

    // Both sub-pickers report ValueChanged to this control, whose handlers update m_hsv.
    m_huePicker->addTargetWithActionForControlEvents(this,
        controlevent_selector(LKControlColourPicker::hueSliderValueChanged), LKControlEventValueChanged);
    m_colourPicker->addTargetWithActionForControlEvents(this,
        controlevent_selector(LKControlColourPicker::colourSliderValueChanged), LKControlEventValueChanged);

    // The sliders are set from the default HSV before they join the tree. The control's size
    // becomes the background's size.
    updateHueAndControlPicker();
    addChild(m_huePicker);
    addChild(m_colourPicker);
    setContentSize(backgroundSize);
    return true;
}

void LKControlColourPicker::setcolourPicker(LKControlSaturationBrightnessPicker* picker)
{
    retainInto(m_colourPicker, picker);
}
void LKControlColourPicker::setHuePicker(LKControlHuePicker* picker)
{
    retainInto(m_huePicker, picker);
}
void LKControlColourPicker::setBackground(LKSprite* sprite)
{
    retainInto(m_background, sprite);
}

// Bytes become 0–1 channels; for example, 255, 128, 0 becomes 1, about 0.502, 0. The HSV derived
// from them moves the hue slider, retints the square and places its dragger. No ValueChanged is
// sent from here.
void LKControlColourPicker::setColor(const lkColor3B& color)
{
    LKControl::setColor(color);
    RGBA rgba;
    rgba.r = color.r / 255.0;
    rgba.g = color.g / 255.0;
    rgba.b = color.b / 255.0;
    rgba.a = 1.0;
    m_hsv = LKControlUtils::HSVfromRGB(rgba);
    updateHueAndControlPicker();
}

void LKControlColourPicker::setEnabled(bool enabled)
{
    // Passes the flag on to both sub-pickers, which dim their sliders when disabled.
    LKControl::setEnabled(enabled);
    if (m_huePicker)
        m_huePicker->setEnabled(enabled);
    if (m_colourPicker)
        m_colourPicker->setEnabled(enabled);
}

// Moves the hue slider and retints the square but leaves the square's dragger where it is. A hue
// change therefore keeps saturation and brightness in place.
void LKControlColourPicker::updateControlPicker()
{
    if (m_huePicker)
        m_huePicker->setHue(static_cast<float>(m_hsv.h));
    if (m_colourPicker)
        m_colourPicker->updateWithHSV(m_hsv);
}

void LKControlColourPicker::updateHueAndControlPicker()
{
    updateControlPicker();
    if (m_colourPicker)
        m_colourPicker->updateDraggerWithHSV(m_hsv);
}

// Only the hue of m_hsv changes. The base LKControl::setColor is called directly so that this
// class's setColor does not convert back to HSV and move the sliders. Listeners hear ValueChanged
// before the square is retinted.
void LKControlColourPicker::hueSliderValueChanged(LKObject* sender, LKControlEvent controlEvent)
{
    (void)controlEvent;
    auto* hue = dynamic_cast<LKControlHuePicker*>(sender);
    if (!hue)
        return;
    m_hsv.h = hue->getHue();
    LKControl::setColor(colorFromRGBA(LKControlUtils::RGBfromHSV(m_hsv)));
    sendActionsForControlEvents(LKControlEventValueChanged);
    updateControlPicker();
}

// Works like the hue handler, but for saturation and brightness. The hue slider and the square's
// tint stay as they are.
void LKControlColourPicker::colourSliderValueChanged(LKObject* sender, LKControlEvent controlEvent)
{
    (void)controlEvent;
    auto* colour = dynamic_cast<LKControlSaturationBrightnessPicker*>(sender);
    if (!colour)
        return;
    m_hsv.s = colour->getSaturation();
    m_hsv.v = colour->getBrightness();
    LKControl::setColor(colorFromRGBA(LKControlUtils::RGBfromHSV(m_hsv)));
    sendActionsForControlEvents(LKControlEventValueChanged);
}

// The picker itself claims no touch. The sub-pickers handle touches on their own.
bool LKControlColourPicker::controlTouchBegan(LKTouch* touch, LKEvent* event)
{
    (void)touch;
    (void)event;
    return false;
}

} // namespace extension
} // namespace lark
