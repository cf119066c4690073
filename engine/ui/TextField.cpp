/*
 * Wraps a keyboard text field in a widget. The renderer, UILKTextField, is its own delegate: each
 * delegate callback only raises a flag, while its overrides of insertText and deleteBackward cut
 * input to the character limit and redraw the password mask. TextField forwards its settings to
 * that renderer and re-fits it after every change of text, font or size. From onEnter on, it polls
 * the flags each frame in update, turns each raised flag into one listener event and lowers it.
 * Lengths are counted in UTF-8 characters, not bytes.
 */
#include "ui/TextField.h"

#include "ui/RetainScope.h"
#include "ui/UTF8Cut.h"
#include "ui/WidgetRenderers.h"

#include <cstring>

namespace lark::ui {

namespace {

// The renderer's font name, which the system-font label behind it does not keep.
const char* const kFieldFontName = "Thonburi";

// Counts UTF-8 characters, so a two-byte character such as an accented letter counts once against
// the limit.
int textCharCount(const std::string& text)
{
    return utf8CharCount(text.data(), text.size());
}

} // namespace

// The renderer

UILKTextField::UILKTextField()
    : m_bMaxLengthEnabled(false)
    , m_nMaxLength(0)
    , m_bPasswordEnabled(false)
    , m_strPasswordStyleText("*")
    , m_bAttachWithIME(false)
    , m_bDetachWithIME(false)
    , m_bInsertText(false)
    , m_bDeleteBackward(false)
{
}

UILKTextField::~UILKTextField() = default;

UILKTextField* UILKTextField::create(const char* placeholder, const char* fontName, float fontSize)
{
    auto* field = new UILKTextField();
    if (!field->initWithString("", fontName, fontSize)) {
        delete field;
        return nullptr;
    }
    field->autorelease();
    // Its own delegate from the start, so that limits and records hold before it enters a scene.
    field->setDelegate(field);
    if (placeholder)
        field->setPlaceHolder(placeholder);
    return field;
}

void UILKTextField::onEnter()
{
    LKTextFieldTTF::onEnter();
    // Sets itself as delegate again on each entry, after the base onEnter, so any delegate set in
    // the meantime is replaced by this one.
    setDelegate(this);
}

bool UILKTextField::onTextFieldAttachWithIME(LKTextFieldTTF* sender)
{
    (void)sender;
    // Only records the step; TextField::update reports it on a later frame.
    m_bAttachWithIME = true;
    return false;
}

bool UILKTextField::onTextFieldDetachWithIME(LKTextFieldTTF* sender)
{
    (void)sender;
    m_bDetachWithIME = true;
    return false;
}

bool UILKTextField::onTextFieldInsertText(LKTextFieldTTF* sender, const char* text, int nLen)
{
    (void)sender;
    if (nLen == 1 && text && std::strcmp(text, "\n") == 0)
        return false;
    m_bInsertText = true;
    // The flag is raised before the limit check, so a refused insertion is still reported.
    // Example: with limit 4 and 4 characters already in the field, this returns true and the text
    // is refused.
    return m_bMaxLengthEnabled && getCharCount() >= m_nMaxLength;
}

bool UILKTextField::onTextFieldDeleteBackward(LKTextFieldTTF* sender, const char* delText, int nLen)
{
    (void)sender;
    (void)delText;
    (void)nLen;
    m_bDeleteBackward = true;
    return false;
}

void UILKTextField::insertText(const char* text, int len)
{
    // Null or empty input is dropped before any limit or mask work.
    if (!text || len <= 0)
        return;
    std::string input(text, static_cast<size_t>(len));
    // A lone line feed skips the limit, so it still reaches the base class when the field is full.
    if (input != "\n" && m_bMaxLengthEnabled) {
        const int count = getCharCount();
        if (count >= m_nMaxLength) {
            // A full field in password mode re-masks its current text and drops the input.
            if (m_bPasswordEnabled)
                setPasswordText(getString());
            return;
        }
        // Example: limit 5, 3 characters present, input "abc": 3 + 3 > 5, so the input is cut to
        // the bytes of its first 2 whole characters, "ab".
        if (count + textCharCount(input) > m_nMaxLength)
            input.resize(utf8PrefixBytes(input.data(), input.size(), m_nMaxLength - count));
    }
    LKTextFieldTTF::insertText(input.c_str(), static_cast<int>(input.size()));
    // The mask is redrawn after the base insert; an empty field gets no mask call.
    if (m_bPasswordEnabled && getCharCount() > 0)
        setPasswordText(getString());
}

void UILKTextField::deleteBackward()
{
    // The base removes the last character, then the mask is redrawn for what is left; once the
    // field is empty, no mask call is made.
    LKTextFieldTTF::deleteBackward();
    if (m_bPasswordEnabled && getCharCount() > 0)
        setPasswordText(getString());
}

void UILKTextField::setPasswordStyleText(const char* styleText)
{
    // A string of more than one byte is refused. So is the empty string, whose first byte is the
    // terminator and falls below '!'.
    if (!styleText || std::strlen(styleText) > 1)
        return;
    const unsigned char first = static_cast<unsigned char>(styleText[0]);
    if (first < '!' || first > '~')
        return;
    m_strPasswordStyleText = styleText;
}

void UILKTextField::setPasswordText(const char* text)
{
    // Counts the characters of the given text, not of the stored input, so a caller can mask text
    // before it is stored, as setText does.
    int count = text ? utf8CharCount(text, std::strlen(text)) : 0;
    if (m_bMaxLengthEnabled && count > m_nMaxLength)
        count = m_nMaxLength > 0 ? m_nMaxLength : 0;
    std::string masks;
    for (int i = 0; i < count; ++i)
        masks += m_strPasswordStyleText;
    // Calls the label's setString and skips the text field's own, so only what is drawn changes
    // and the stored input stays.
    LKLabelTTF::setString(masks.c_str());
}

// The widget

TextField::TextField()
    : _textFieldRenderer(nullptr)
    , _touchWidth(0.0f)
    , _touchHeight(0.0f)
    , _useTouchArea(false)
    , _textFieldEventListener(nullptr)
    , _textFieldEventSelector(nullptr)
    , _fontName(kFieldFontName)
{
}

TextField::~TextField()
{
    _textFieldEventListener = nullptr;
    _textFieldEventSelector = nullptr;
}

TextField* TextField::create()
{
    return lkCreateAutoreleased<TextField>([](TextField* field) { return field->init(); });
}

LKObject* TextField::createInstance()
{
    return create();
}

Widget* TextField::createCloneInstance()
{
    return create();
}

bool TextField::init()
{
    // Fails when no renderer exists after the base init. The other methods use _textFieldRenderer
    // without a null check and rely on this.
    if (!Widget::init() || !_textFieldRenderer)
        return false;
    setTouchEnabled(true);
    return true;
}

void TextField::onEnter()
{
    Widget::onEnter();
    // Starts the per-frame polling; without it the renderer's flags would never become events.
    scheduleUpdate();
}

void TextField::initRenderer()
{
    _textFieldRenderer = UILKTextField::create("input words here", kFieldFontName, 20);
    // A failed create leaves the renderer null, which init then reports as a failure.
    if (_textFieldRenderer)
        LKNode::addChild(_textFieldRenderer, renderers::kRendererZ, renderers::kRendererTag);
}

void TextField::setTouchSize(const LKSize& size)
{
    _touchWidth = size.width;
    _touchHeight = size.height;
}

LKSize TextField::getTouchSize() const
{
    return LKSize(_touchWidth, _touchHeight);
}

bool TextField::hitTest(const LKPoint& point)
{
    if (!_useTouchArea)
        return Widget::hitTest(point);
    // Example: a touch size of 100 by 40 with anchor (0.5, 0.5) accepts local x from -50 to 50 and
    // y from -20 to 20, whatever the widget's own size.
    const LKPoint local = convertToNodeSpace(point);
    const LKPoint& anchor = getAnchorPoint();
    const float left = -_touchWidth * anchor.x;
    const float bottom = -_touchHeight * anchor.y;
    return local.x >= left && local.x <= left + _touchWidth && local.y >= bottom
        && local.y <= bottom + _touchHeight;
}

bool TextField::onTouchBegan(LKTouch* touch, LKEvent* event)
{
    // Keeps the widget alive while touch listeners run inside the base onTouchBegan.
    RetainScope keep(this);
    const bool pass = Widget::onTouchBegan(touch, event);
    // _hitted is what the base recorded for this touch. Only a hit opens the keyboard, and the
    // base's answer is returned unchanged.
    if (_hitted)
        _textFieldRenderer->attachWithIME();
    return pass;
}

void TextField::setText(const std::string& text)
{
    // The check adds the current input's length to the new text's length. When the sum exceeds the
    // limit, the new text is cut to the limit's worth of whole characters. A limit of 0 or below
    // never cuts.
    std::string copy = text;
    if (isMaxLengthEnabled()) {
        const int limit = getMaxLength();
        if (limit > 0 && textCharCount(copy) + _textFieldRenderer->getCharCount() > limit)
            copy.resize(utf8PrefixBytes(copy.data(), copy.size(), limit));
    }
    // The mask is drawn first and the input cleared, then the text goes in through insertText.
    // That call applies the limit again and raises the insert flag.
    if (isPasswordEnabled()) {
        _textFieldRenderer->setPasswordText(copy.c_str());
        _textFieldRenderer->setString("");
        _textFieldRenderer->insertText(copy.c_str(), static_cast<int>(copy.size()));
    } else {
        _textFieldRenderer->setString(copy.c_str());
    }
    // Re-fits, because the label's content size follows its text.
    textfieldRendererScaleChangedWithSize();
}

const char* TextField::getStringValue()
{
    return _textFieldRenderer->getString();
}

void TextField::setPlaceHolder(const std::string& value)
{
    _textFieldRenderer->setPlaceHolder(value.c_str());
    textfieldRendererScaleChangedWithSize();
}

const char* TextField::getPlaceHolder()
{
    return _textFieldRenderer->getPlaceHolder();
}

void TextField::setFontSize(int size)
{
    _textFieldRenderer->setFontSize(static_cast<float>(size));
    textfieldRendererScaleChangedWithSize();
}

int TextField::getFontSize()
{
    return static_cast<int>(_textFieldRenderer->getFontSize());
}

void TextField::setFontName(const std::string& name)
{
    _fontName = name;
    _textFieldRenderer->setFontName(name.c_str());
    textfieldRendererScaleChangedWithSize();
}

const char* TextField::getFontName()
{
    return _fontName.c_str();
}

void TextField::setTextAreaSize(const LKSize& size)
{
    _textFieldRenderer->setDimensions(size);
}

void TextField::setTextHorizontalAlignment(LKTextAlignment alignment)
{
    _textFieldRenderer->setHorizontalAlignment(alignment);
}

void TextField::setTextVerticalAlignment(LKVerticalTextAlignment alignment)
{
    _textFieldRenderer->setVerticalAlignment(alignment);
}

void TextField::didNotSelectSelf()
{
    _textFieldRenderer->detachWithIME();
}

void TextField::attachWithIME()
{
    _textFieldRenderer->attachWithIME();
}

void TextField::setMaxLengthEnabled(bool enable)
{
    _textFieldRenderer->setMaxLengthEnabled(enable);
}

bool TextField::isMaxLengthEnabled()
{
    return _textFieldRenderer->isMaxLengthEnabled();
}

void TextField::setMaxLength(int length)
{
    _textFieldRenderer->setMaxLength(length);
    // Re-applies the current text, so a lower limit cuts the input at once.
    setText(_textFieldRenderer->getString());
}

int TextField::getMaxLength()
{
    return _textFieldRenderer->getMaxLength();
}

void TextField::setPasswordEnabled(bool enable)
{
    _textFieldRenderer->setPasswordEnabled(enable);
    // Re-applies the current text, so the mask is drawn, or the plain input is shown again when
    // the mode is turned off.
    setText(_textFieldRenderer->getString());
}

bool TextField::isPasswordEnabled()
{
    return _textFieldRenderer->isPasswordEnabled();
}

void TextField::setPasswordStyleText(const char* styleText)
{
    _textFieldRenderer->setPasswordStyleText(styleText);
    // Null is kept as an empty string.
    _passwordStyleText = styleText ? styleText : "";
    // Redraws the mask with the new character.
    setText(_textFieldRenderer->getString());
}

void TextField::setAttachWithIME(bool attach)
{
    _textFieldRenderer->setAttachWithIME(attach);
}

bool TextField::getAttachWithIME()
{
    return _textFieldRenderer->getAttachWithIME();
}

void TextField::setDetachWithIME(bool detach)
{
    _textFieldRenderer->setDetachWithIME(detach);
}

bool TextField::getDetachWithIME()
{
    return _textFieldRenderer->getDetachWithIME();
}

void TextField::setInsertText(bool insert)
{
    _textFieldRenderer->setInsertText(insert);
}

bool TextField::getInsertText()
{
    return _textFieldRenderer->getInsertText();
}

void TextField::setDeleteBackward(bool deleteBackward)
{
    _textFieldRenderer->setDeleteBackward(deleteBackward);
}

bool TextField::getDeleteBackward()
{
    return _textFieldRenderer->getDeleteBackward();
}

void TextField::update(float dt)
{
    (void)dt;
    // Keeps the widget alive while listeners run, since a listener may remove it.
    RetainScope keep(this);
    if (getAttachWithIME()) {
        sendEvent(TEXTFIELD_EVENT_ATTACH_WITH_IME);
        setAttachWithIME(false);
    }
    if (getDetachWithIME()) {
        sendEvent(TEXTFIELD_EVENT_DETACH_WITH_IME);
        setDetachWithIME(false);
    }
    // Insert and delete change the text, so only these two re-fit the renderer after reporting.
    if (getInsertText()) {
        sendEvent(TEXTFIELD_EVENT_INSERT_TEXT);
        setInsertText(false);
        textfieldRendererScaleChangedWithSize();
    }
    if (getDeleteBackward()) {
        sendEvent(TEXTFIELD_EVENT_DELETE_BACKWARD);
        setDeleteBackward(false);
        textfieldRendererScaleChangedWithSize();
    }
}

void TextField::sendEvent(TextFiledEventType type)
{
    // Both halves of the pair must be set; with either one null, the event is dropped.
    if (_textFieldEventListener && _textFieldEventSelector)
        (_textFieldEventListener->*_textFieldEventSelector)(this, type);
}

void TextField::addEventListenerTextField(LKObject* target, SEL_TextFieldEvent selector)
{
    _textFieldEventListener = target;
    _textFieldEventSelector = selector;
}

void TextField::setAnchorPoint(const LKPoint& anchor)
{
    Widget::setAnchorPoint(anchor);
    // The renderer takes the same anchor as the widget.
    _textFieldRenderer->setAnchorPoint(anchor);
}

void TextField::onSizeChanged()
{
    Widget::onSizeChanged();
    textfieldRendererScaleChangedWithSize();
}

const LKSize& TextField::getContentSize() const
{
    return _textFieldRenderer->getContentSize();
}

LKNode* TextField::getVirtualRenderer()
{
    return _textFieldRenderer;
}

void TextField::textfieldRendererScaleChangedWithSize()
{
    // When size is ignored, the label is sized by its text at scale 1 and the widget takes its
    // size from the label. Otherwise the label lays out within the widget's size, and
    // renderers::fit gets the widget size and the label's content size.
    if (_ignoreSize) {
        _textFieldRenderer->setDimensions(LKSizeZero);
        _textFieldRenderer->setScale(1.0f);
        _size = _textFieldRenderer->getContentSize();
    } else {
        _textFieldRenderer->setDimensions(_size);
        renderers::fit(_textFieldRenderer, _size, _textFieldRenderer->getContentSize());
    }
}

void TextField::updateTextureColor()
{
    updateColorToRenderer(_textFieldRenderer);
}

void TextField::updateTextureOpacity()
{
    updateOpacityToRenderer(_textFieldRenderer);
}

void TextField::updateTextureRGBA()
{
    updateRGBAToRenderer(_textFieldRenderer);
}

std::string TextField::getDescription() const
{
    return "TextField";
}

void TextField::copySpecialProperties(Widget* widget)
{
    auto* field = dynamic_cast<TextField*>(widget);
    if (!field)
        return;
    UILKTextField* model = field->_textFieldRenderer;
    // Text is copied before the limit; setMaxLength below re-applies it, so the copy is cut by the
    // model's limit.
    setText(model->getString());
    setPlaceHolder(model->getPlaceHolder());
    // The font size passes through int, as getFontSize reports it, so clone and model agree.
    _textFieldRenderer->setFontSize(static_cast<float>(static_cast<int>(model->getFontSize())));
    textfieldRendererScaleChangedWithSize();
    setFontName(field->_fontName);
    // Enabled on the renderer directly, so the next line's setMaxLength already cuts with it.
    _textFieldRenderer->setMaxLengthEnabled(model->isMaxLengthEnabled());
    setMaxLength(model->getMaxLength());
    setPasswordEnabled(model->isPasswordEnabled());
    setPasswordStyleText(field->_passwordStyleText.c_str());
    // Pending keyboard flags are copied too, so the clone's own update reports them.
    setAttachWithIME(model->getAttachWithIME());
    setDetachWithIME(model->getDetachWithIME());
    setInsertText(model->getInsertText());
    setDeleteBackward(model->getDeleteBackward());
}

} // namespace lark::ui
