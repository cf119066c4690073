/*
 * Provides a text-entry control built on a nine-slice button. The button draws the background and
 * handles taps, while a platform edit box made by __createSystemEditBox does the editing itself.
 * Each property setter keeps its own copy and forwards the value to that platform box when one
 * exists. Position, size, anchor, visibility, visiting and scene exit are passed on the same way,
 * so the platform box follows the node. Keyboard notifications shift the box up when the keyboard
 * would cover it, and back down when the keyboard hides.
 */
#include "controls/LKEditBox.h"

#include "base/LKAffineTransform.h"
#include "controls/LKEditBoxImpl.h"
#include "controls/LKScale9Sprite.h"
#include "render/LKSpriteFrame.h"
#include "render/LKTexture2D.h"
#include "scene/LKScriptSupport.h"

namespace lark {
namespace extension {

namespace {

// The gap kept between the keyboard and the box, in points.
constexpr float kKeyboardMargin = 4.0f;

// A 10 x 10 clear nine-slice sprite, for a box without a background; null without GL.
LKScale9Sprite* newTransparentSprite()
{
    // All-zero RGBA pixels are fully transparent, and opacity 0 on the sprite hides it as well.
    unsigned char pixels[10 * 10 * 4] = {};
    LKTexture2D* texture = new LKTexture2D();
    if (!texture->initWithData(
            pixels, sizeof(pixels), kLKTexture2DPixelFormat_RGBA8888, 10, 10, LKSize(10, 10))) {
        texture->release();
        return nullptr;
    }
    LKSpriteFrame* frame = LKSpriteFrame::createWithTexture(texture, LKRect(0, 0, 10, 10));
    texture->release();
    LKScale9Sprite* sprite = frame ? LKScale9Sprite::createWithSpriteFrame(frame) : nullptr;
    if (sprite)
        sprite->setOpacity(0);
    return sprite;
}

void removeFromScriptEngine(int handler)
{
    // 0 stands for no registered handler.
    if (handler == 0)
        return;
    if (LKScriptEngineProtocol* engine = LKScriptEngineManager::sharedManager()->getScriptEngine())
        engine->removeScriptHandler(handler);
}

} // namespace

LKEditBox::LKEditBox()
    : m_pEditBoxImpl(nullptr)
    , m_eEditBoxInputMode(kEditBoxInputModeSingleLine)
    , m_eEditBoxInputFlag(kEditBoxInputFlagInitialCapsAllCharacters)
    , m_eKeyboardReturnType(kKeyboardReturnTypeDefault)
    , m_nFontSize(-1)
    , m_nPlaceholderFontSize(-1)
    , m_colText(lkWHITE)
    , m_colPlaceHolder(lkGRAY)
    , m_nMaxLength(0)
    , m_fAdjustHeight(0.0f)
    , m_nScriptEditBoxHandler(0)
{
}

LKEditBox::~LKEditBox()
{
    // The platform box is owned here and deleted directly; the script handler is removed
    // afterwards.
    delete m_pEditBoxImpl;
    unregisterScriptEditBoxHandler();
}

LKEditBox* LKEditBox::create(const LKSize& size, LKScale9Sprite* normalSprite, LKScale9Sprite* pressedSprite,
    LKScale9Sprite* disabledSprite)
{
    LKEditBox* box = new LKEditBox();
    // Without a normal background, a transparent one is made so init still receives a background
    // sprite.
    if (!normalSprite)
        normalSprite = newTransparentSprite();
    if (box->initWithSizeAndBackgroundSprite(size, normalSprite)) {
        // State backgrounds are set only after init has built the button.
        if (pressedSprite)
            box->setBackgroundSpriteForState(pressedSprite, LKControlStateHighlighted);
        if (disabledSprite)
            box->setBackgroundSpriteForState(disabledSprite, LKControlStateDisabled);
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

bool LKEditBox::initWithSizeAndBackgroundSprite(const LKSize& size, LKScale9Sprite* normalSprite)
{
    if (!LKControlButton::initWithBackgroundSprite(normalSprite))
        return false;
    // Replaces any platform box left by an earlier init, so only one exists.
    delete m_pEditBoxImpl;
    m_pEditBoxImpl = __createSystemEditBox(this);
    if (m_pEditBoxImpl)
        m_pEditBoxImpl->initWithSize(size);
    setZoomOnTouchDown(false);
    setPreferredSize(size);
    // Goes through the override below, so the platform box is placed as well.
    setPosition(LKPoint(0, 0));
    // The keyboard opens when a touch is released inside the box.
    addTargetWithActionForControlEvent(
        this, controlevent_selector(LKEditBox::touchDownAction), LKControlEventTouchUpInside);
    return true;
}

void LKEditBox::touchDownAction(LKObject* sender, LKControlEvent controlEvent)
{
    (void)sender;
    (void)controlEvent;
    if (m_pEditBoxImpl)
        m_pEditBoxImpl->openKeyboard();
}

void LKEditBox::registerScriptEditBoxHandler(int handler)
{
    // Removes the previous handler from the script engine before storing the new one.
    unregisterScriptEditBoxHandler();
    m_nScriptEditBoxHandler = handler;
}

void LKEditBox::unregisterScriptEditBoxHandler()
{
    removeFromScriptEngine(m_nScriptEditBoxHandler);
    m_nScriptEditBoxHandler = 0;
}

void LKEditBox::setText(const char* text)
{
    if (!text)
        return;
    // A null text is ignored and the old text stays.
    m_strText = text;
    if (m_pEditBoxImpl)
        m_pEditBoxImpl->setText(text);
}

const char* LKEditBox::getText()
{
    // Read back from the platform box, so the user's edits are returned; without that box, or when
    // it has no text, the result is an empty string.
    if (m_pEditBoxImpl) {
        if (const char* text = m_pEditBoxImpl->getText())
            return text;
    }
    return "";
}

void LKEditBox::setPlaceHolder(const char* text)
{
    if (!text)
        return;
    m_strPlaceHolder = text;
    if (m_pEditBoxImpl)
        m_pEditBoxImpl->setPlaceHolder(text);
}

void LKEditBox::setFont(const char* fontName, int fontSize)
{
    // A null name is stored as empty and not forwarded, but the size is still stored.
    m_strFontName = fontName ? fontName : "";
    m_nFontSize = fontSize;
    if (fontName && m_pEditBoxImpl)
        m_pEditBoxImpl->setFont(fontName, fontSize);
}

void LKEditBox::setFontName(const char* fontName)
{
    m_strFontName = fontName ? fontName : "";
    // -1 means no size yet, so the name is forwarded only once a size exists; setFontSize(20) with
    // no name stores 20 and waits until setFontName supplies a name.
    if (m_nFontSize != -1 && m_pEditBoxImpl)
        m_pEditBoxImpl->setFont(m_strFontName.c_str(), m_nFontSize);
}

void LKEditBox::setFontSize(int fontSize)
{
    m_nFontSize = fontSize;
    // Forwarded only once a name has been set.
    if (!m_strFontName.empty() && m_pEditBoxImpl)
        m_pEditBoxImpl->setFont(m_strFontName.c_str(), m_nFontSize);
}

void LKEditBox::setFontColor(const lkColor3B& color)
{
    m_colText = color;
    if (m_pEditBoxImpl)
        m_pEditBoxImpl->setFontColor(color);
}

void LKEditBox::setPlaceholderFont(const char* fontName, int fontSize)
{
    m_strPlaceholderFontName = fontName ? fontName : "";
    m_nPlaceholderFontSize = fontSize;
    if (fontName && m_pEditBoxImpl)
        m_pEditBoxImpl->setPlaceholderFont(fontName, fontSize);
}

void LKEditBox::setPlaceholderFontName(const char* fontName)
{
    m_strPlaceholderFontName = fontName ? fontName : "";
    // Same rule as for the text font: forwarded once both a name and a size exist.
    if (m_nPlaceholderFontSize != -1 && m_pEditBoxImpl)
        m_pEditBoxImpl->setPlaceholderFont(m_strPlaceholderFontName.c_str(), m_nPlaceholderFontSize);
}

void LKEditBox::setPlaceholderFontSize(int fontSize)
{
    m_nPlaceholderFontSize = fontSize;
    if (!m_strPlaceholderFontName.empty() && m_pEditBoxImpl)
        m_pEditBoxImpl->setPlaceholderFont(m_strPlaceholderFontName.c_str(), m_nPlaceholderFontSize);
}

void LKEditBox::setPlaceholderFontColor(const lkColor3B& color)
{
    m_colPlaceHolder = color;
    if (m_pEditBoxImpl)
        m_pEditBoxImpl->setPlaceholderFontColor(color);
}

void LKEditBox::setInputMode(EditBoxInputMode inputMode)
{
    m_eEditBoxInputMode = inputMode;
    if (m_pEditBoxImpl)
        m_pEditBoxImpl->setInputMode(inputMode);
}

void LKEditBox::setInputFlag(EditBoxInputFlag inputFlag)
{
    m_eEditBoxInputFlag = inputFlag;
    if (m_pEditBoxImpl)
        m_pEditBoxImpl->setInputFlag(inputFlag);
}

void LKEditBox::setReturnType(KeyboardReturnType returnType)
{
    m_eKeyboardReturnType = returnType;
    if (m_pEditBoxImpl)
        m_pEditBoxImpl->setReturnType(returnType);
}

void LKEditBox::setMaxLength(int maxLength)
{
    m_nMaxLength = maxLength;
    if (m_pEditBoxImpl)
        m_pEditBoxImpl->setMaxLength(maxLength);
}

void LKEditBox::setPosition(const LKPoint& pos)
{
    LKControlButton::setPosition(pos);
    if (m_pEditBoxImpl)
        m_pEditBoxImpl->setPosition(pos);
}

void LKEditBox::setVisible(bool visible)
{
    LKControlButton::setVisible(visible);
    if (m_pEditBoxImpl)
        m_pEditBoxImpl->setVisible(visible);
}

void LKEditBox::setContentSize(const LKSize& size)
{
    LKControlButton::setContentSize(size);
    if (m_pEditBoxImpl)
        m_pEditBoxImpl->setContentSize(size);
}

void LKEditBox::setAnchorPoint(const LKPoint& anchorPoint)
{
    LKControlButton::setAnchorPoint(anchorPoint);
    if (m_pEditBoxImpl)
        m_pEditBoxImpl->setAnchorPoint(anchorPoint);
}

void LKEditBox::visit()
{
    LKControlButton::visit();
    if (m_pEditBoxImpl)
        m_pEditBoxImpl->visit();
}

void LKEditBox::onEnter()
{
    LKControlButton::onEnter();
    if (m_pEditBoxImpl)
        m_pEditBoxImpl->onEnter();
}

void LKEditBox::onExit()
{
    LKControlButton::onExit();
    // Leaving the scene closes any open keyboard.
    if (m_pEditBoxImpl)
        m_pEditBoxImpl->closeKeyboard();
}

void LKEditBox::keyboardWillShow(LKIMEKeyboardNotificationInfo& info)
{
    const LKSize& size = getContentSize();
    // The box's rectangle in world coordinates, lowered by the margin so a keyboard that ends just
    // below the box still counts as covering it.
    LKRect rect = LKRectApplyAffineTransform(LKRect(0, 0, size.width, size.height), nodeToWorldTransform());
    rect.origin.y -= kKeyboardMargin;
    if (!rect.intersectsRect(info.end))
        return;
    // The box rises by the overlap: a keyboard top at 300 and a box bottom at 280 after the margin
    // give 20, animated over the keyboard's own duration.
    m_fAdjustHeight = info.end.getMaxY() - rect.getMinY();
    if (m_pEditBoxImpl)
        m_pEditBoxImpl->doAnimationWhenKeyboardMove(info.duration, m_fAdjustHeight);
}

void LKEditBox::keyboardWillHide(LKIMEKeyboardNotificationInfo& info)
{
    // Moves back by the stored amount over the keyboard's hide duration.
    if (m_pEditBoxImpl)
        m_pEditBoxImpl->doAnimationWhenKeyboardMove(info.duration, -m_fAdjustHeight);
}

void LKEditBox::keyboardDidShow(LKIMEKeyboardNotificationInfo& info)
{
    (void)info;
}

void LKEditBox::keyboardDidHide(LKIMEKeyboardNotificationInfo& info)
{
    (void)info;
}

} // namespace extension
} // namespace lark
