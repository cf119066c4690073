/*
 * Implements the edit box's platform side without a native widget. A LKEditBoxTextField attaches
 * to the IME dispatcher and forwards typed text and backspace into m_strText, which two labels
 * added as children of the box draw. openKeyboard attaches the field, and beginEditing then
 * records it in s_editingField, sends "began" and asks the GL view for the keyboard. A line break
 * in typed text, the view's resign handler or a detach from the IME all lead to endEditing, which
 * restores the inactive labels and sends the return event and then "ended". Field frames are
 * converted from node space to view points.
 */
#include "controls/LKEditBoxImplLinux.h"

#include "base/LKAffineTransform.h"
#include "controls/LKEditBox.h"
#include "nodes/LKLabelTTF.h"
#include "platform/EAGLView.h"
#include "platform/LKEGLView.h"
#include "scene/LKIMEDelegate.h"
#include "scene/LKScriptSupport.h"

#include <cmath>

namespace lark {
namespace extension {

namespace {

// The placeholder label's starting colour, used until setPlaceholderFontColor changes it.
constexpr lkColor3B kPlaceholderColor { 166, 166, 166 };
// The field's text sits this far inside its frame.
constexpr float kTextInset = 5.0f;
constexpr const char* kPasswordBullet = "\xe2\x97\x8f";

// The one field in edit state, since it is a single pointer; beginEditing sets it, and endEditing
// or the destructor clears it. closeKeyboard checks it to decide whether the view gives up the
// keyboard.
LKEditBoxImplLinux* s_editingField = nullptr;

// UTF-16 units of UTF-8 text: two for a character beyond the basic plane, one for any other.
size_t utf16Length(const std::string& text)
{
    // Continuation bytes (10xxxxxx) are skipped, so each character is counted at its lead byte,
    // and a lead byte of 0xF0 or above starts a four-byte sequence. Example: "a" followed by a
    // four-byte character gives 1 + 2 = 3.
    size_t units = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) == 0x80)
            continue;
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

// The byte length of the last UTF-8 character.
size_t lastCharacterLength(const std::string& text)
{
    // Walks back from the end, counting bytes until it meets a byte that is not a continuation
    // byte. Example: text ending in a three-byte character gives 3, and empty text gives 0.
    size_t length = 0;
    for (size_t i = text.size(); i > 0; --i) {
        ++length;
        if ((static_cast<unsigned char>(text[i - 1]) & 0xC0) != 0x80)
            break;
    }
    return length;
}

// The GL view's resign handler: it closes the editing field's keyboard and reports whether there
// was one.
bool resignEditingField()
{
    if (!s_editingField)
        return false;
    s_editingField->closeKeyboard();
    return true;
}

} // namespace

// What the IME dispatcher sees of the field: it takes the keyboard's text while attached.
class LKEditBoxTextField : public LKIMEDelegate {
public:
    explicit LKEditBoxTextField(LKEditBoxImplLinux* owner)
        : m_owner(owner)
    {
    }

    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    // Another input took the keyboard, or the field closed: editing ends.
    void didDetachWithIME() override { m_owner->endEditing(); }
    void insertText(const char* text, int len) override { m_owner->insertText(text, len); }
    void deleteBackward() override { m_owner->deleteBackward(); }
    const char* getContentText() override { return m_owner->getText(); }

private:
    LKEditBoxImplLinux* m_owner;
};

LKEditBoxImpl* __createSystemEditBox(LKEditBox* editBox)
{
    return new LKEditBoxImplLinux(editBox);
}

LKEditBoxImplLinux* LKEditBoxImplLinux::editingField()
{
    return s_editingField;
}

// A max length of -1 means no limit (see shouldChangeCharacters); the field starts hidden and not
// editing, and the labels only exist after initWithSize.
LKEditBoxImplLinux::LKEditBoxImplLinux(LKEditBox* editBox)
    : LKEditBoxImpl(editBox)
    , m_pLabel(nullptr)
    , m_pLabelPlaceHolder(nullptr)
    , m_obAnchorPoint(0.5f, 0.5f)
    , m_nMaxTextLength(-1)
    , m_nInputMode(kEditBoxInputModeSingleLine)
    , m_nInputFlag(kEditBoxInputFlagInitialCapsAllCharacters)
    , m_nReturnType(kKeyboardReturnTypeDefault)
    , m_fFieldFontSize(0.0f)
    , m_bFieldHidden(true)
    , m_bEditState(false)
{
}

LKEditBoxImplLinux::~LKEditBoxImplLinux()
{
    // The box is going: the keyboard is given back without events.
    if (m_bEditState) {
        // m_bEditState is cleared first, so if the detach reaches endEditing through
        // didDetachWithIME, it returns without sending script events.
        m_bEditState = false;
        if (s_editingField == this)
            s_editingField = nullptr;
        if (m_pTextField)
            m_pTextField->detachWithIME();
        if (EAGLView* view = EAGLView::sharedEGLView()) {
            // The view keeps the keyboard if another field is editing.
            if (!s_editingField) {
                view->setTextFieldResignHandler(nullptr);
                view->resignFirstResponder();
            }
        }
    }
    if (s_editingField == this)
        s_editingField = nullptr;
    m_pTextField.reset();
    // Balances the retain in initInactiveLabels.
    if (m_pLabel)
        m_pLabel->release();
    if (m_pLabelPlaceHolder)
        m_pLabelPlaceHolder->release();
}

bool LKEditBoxImplLinux::initWithSize(const LKSize& size)
{
    m_pTextField.reset(new LKEditBoxTextField(this));
    // The field size starts at two thirds of the height; setFont in initInactiveLabels replaces it
    // with the view-scaled value.
    m_fFieldFontSize = size.height * 2 / 3;
    initInactiveLabels(size);
    // Runs after the labels exist, so placeInactiveLabels can position them; it also sets the
    // field frame's size.
    setContentSize(size);
    return true;
}

void LKEditBoxImplLinux::initInactiveLabels(const LKSize& size)
{
    // Both labels are retained and added at a high z order; the text label stays hidden until
    // there is text.
    m_pLabel = LKLabelTTF::create("", "", 0);
    m_pLabel->retain();
    m_pLabel->setAnchorPoint(LKPoint(0, 0.5f));
    m_pLabel->setColor(lkWHITE);
    m_pLabel->setVisible(false);
    m_pEditBox->addChild(m_pLabel, 9999);

    m_pLabelPlaceHolder = LKLabelTTF::create("", "", 0);
    m_pLabelPlaceHolder->retain();
    m_pLabelPlaceHolder->setAnchorPoint(LKPoint(0, 0.5f));
    m_pLabelPlaceHolder->setColor(kPlaceholderColor);
    m_pEditBox->addChild(m_pLabelPlaceHolder, 9999);

    // The fraction is truncated: a height of 40 gives font size 26. The font name is still empty
    // here.
    int fontSize = static_cast<int>(size.height * 2 / 3);
    setFont(m_strFieldFontName.c_str(), fontSize);
    setPlaceholderFont(m_strFieldFontName.c_str(), fontSize);
}

void LKEditBoxImplLinux::placeInactiveLabels()
{
    // With anchor (0, 0.5), both labels start kTextInset from the left edge, centred vertically.
    LKPoint position(kTextInset, m_tContentSize.height * 0.5f);
    if (m_pLabel)
        m_pLabel->setPosition(position);
    if (m_pLabelPlaceHolder)
        m_pLabelPlaceHolder->setPosition(position);
}

void LKEditBoxImplLinux::setFont(const char* fontName, int fontSize)
{
    m_strFieldFontName = fontName ? fontName : "";
    float scaleX = LKEGLView::sharedOpenGLView()->getScaleX();
    float contentScale = 1.0f;
    if (EAGLView* view = EAGLView::sharedEGLView())
        contentScale = view->contentScaleFactor();
    // The field size is in view points, GL scale over content scale: fontSize 20, scaleX 1.5 and
    // content scale 2 give 15. The labels keep the unscaled size, since they draw in node space.
    m_fFieldFontSize = contentScale != 0.0f ? scaleX * fontSize / contentScale : static_cast<float>(fontSize);
    for (LKLabelTTF* label : { m_pLabel, m_pLabelPlaceHolder }) {
        if (!label)
            continue;
        label->setFontName(m_strFieldFontName.c_str());
        label->setFontSize(static_cast<float>(fontSize));
    }
}

void LKEditBoxImplLinux::setFontColor(const lkColor3B& color)
{
    if (m_pLabel)
        m_pLabel->setColor(color);
}

void LKEditBoxImplLinux::setPlaceholderFont(const char* fontName, int fontSize)
{
    (void)fontName;
    (void)fontSize;
}

void LKEditBoxImplLinux::setPlaceholderFontColor(const lkColor3B& color)
{
    if (m_pLabelPlaceHolder)
        m_pLabelPlaceHolder->setColor(color);
}

void LKEditBoxImplLinux::setInputMode(int inputMode)
{
    m_nInputMode = inputMode;
}

void LKEditBoxImplLinux::setInputFlag(int inputFlag)
{
    // Only the five flags mean something; any other value changes nothing.
    if (inputFlag < kEditBoxInputFlagPassword || inputFlag > kEditBoxInputFlagInitialCapsAllCharacters)
        return;
    m_nInputFlag = inputFlag;
    // Redraws the label, with or without bullets, whenever the field is open or has text to show.
    if (!m_bFieldHidden || !m_strText.empty())
        showText();
}

void LKEditBoxImplLinux::setMaxLength(int maxLength)
{
    m_nMaxTextLength = maxLength;
}

void LKEditBoxImplLinux::setReturnType(int returnType)
{
    m_nReturnType = returnType;
}

bool LKEditBoxImplLinux::isEditing()
{
    return m_bEditState;
}

void LKEditBoxImplLinux::setText(const char* text)
{
    m_strText = text ? text : "";
    // While hidden, exactly one label shows: the text when there is some, the placeholder
    // otherwise.
    if (m_bFieldHidden) {
        setInactiveText(m_strText.c_str());
        if (m_pLabel)
            m_pLabel->setVisible(!m_strText.empty());
        if (m_pLabelPlaceHolder)
            m_pLabelPlaceHolder->setVisible(m_strText.empty());
    } else {
        showText();
    }
}

const char* LKEditBoxImplLinux::getText()
{
    return m_strText.c_str();
}

void LKEditBoxImplLinux::setPlaceHolder(const char* text)
{
    m_strPlaceHolder = text ? text : "";
    if (m_pLabelPlaceHolder)
        m_pLabelPlaceHolder->setString(m_strPlaceHolder.c_str());
}

void LKEditBoxImplLinux::setInactiveText(const char* text)
{
    if (!m_pLabel)
        return;
    if (isSecure()) {
        // One bullet per byte of the text.
        std::string bullets;
        for (size_t i = 0, n = text ? std::char_traits<char>::length(text) : 0; i < n; ++i)
            bullets += kPasswordBullet;
        m_pLabel->setString(bullets.c_str());
    } else {
        m_pLabel->setString(m_strText.c_str());
    }
    // The label is clipped to the content width minus 10, which is twice kTextInset. Example: a
    // 100-wide box with 130 points of text keeps a 90-wide texture rect from its original origin.
    float maxWidth = m_tContentSize.width - 10;
    LKRect clipped = m_pLabel->getTextureRect();
    if (clipped.size.width > maxWidth) {
        clipped.size.width = maxWidth > 0 ? maxWidth : 0;
        m_pLabel->setTextureRect(clipped);
    }
}

// While editing, the text label is the field: it shows the whole text, the placeholder only an
// empty one.
void LKEditBoxImplLinux::showText()
{
    setInactiveText(m_strText.c_str());
    if (m_pLabel)
        m_pLabel->setVisible(!m_bFieldHidden || !m_strText.empty());
    if (m_pLabelPlaceHolder)
        m_pLabelPlaceHolder->setVisible(m_strText.empty());
}

void LKEditBoxImplLinux::doAnimationWhenKeyboardMove(float duration, float distance)
{
    // When not editing, only a negative distance is passed to the view; while editing, any
    // distance is.
    if (!m_bEditState && distance >= 0)
        return;
    if (EAGLView* view = EAGLView::sharedEGLView())
        view->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
}

void LKEditBoxImplLinux::openKeyboard()
{
    // A second open while editing does nothing.
    if (m_bEditState)
        return;
    m_bFieldHidden = false;
    adjustTextFieldPosition();
    // Another field's editing ends as this one takes the keyboard.
    if (!m_pTextField || !m_pTextField->attachWithIME()) {
        // If attaching fails, the field goes back to hidden and no events are sent.
        m_bFieldHidden = true;
        return;
    }
    showText();
    beginEditing();
}

void LKEditBoxImplLinux::beginEditing()
{
    m_bEditState = true;
    s_editingField = this;
    EAGLView* view = EAGLView::sharedEGLView();
    // The keyboard state is read before "began" reaches the script, so the branch below follows
    // the state at the moment editing began.
    bool keyboardShown = view && view->isKeyboardShown();
    sendEvent("began");
    if (!view)
        return;
    // The view calls resignEditingField when it gives up the keyboard, and that closes whichever
    // field is editing.
    view->setTextFieldResignHandler(resignEditingField);
    if (keyboardShown) {
        // The keyboard stays up: this box hears its frame again.
        view->doAnimationWhenAnotherEditBeClicked();
    } else {
        view->becomeFirstResponder();
    }
    view->setUseUITextField(true);
}

void LKEditBoxImplLinux::closeKeyboard()
{
    if (!m_bEditState)
        return;
    if (m_pTextField)
        m_pTextField->detachWithIME();
    // endEditing runs here only if the detach did not already end editing.
    if (m_bEditState)
        endEditing();
    // If a script handler for the end events opened another field, that field now holds
    // s_editingField and keeps the keyboard.
    if (s_editingField)
        return;
    if (EAGLView* view = EAGLView::sharedEGLView()) {
        view->setTextFieldResignHandler(nullptr);
        view->resignFirstResponder();
    }
}

void LKEditBoxImplLinux::endEditing()
{
    if (!m_bEditState)
        return;
    m_bEditState = false;
    if (s_editingField == this)
        s_editingField = nullptr;
    // Keep the box alive while scripts hear of it.
    m_pEditBox->retain();
    std::string text = m_strText;
    // With the field hidden, setText redraws the inactive labels: the text if any, the placeholder
    // otherwise.
    m_bFieldHidden = true;
    setText(text.c_str());
    const char* returnEvent = "return";
    // The event follows the box's return type, not m_nReturnType: kKeyboardReturnTypeSend sends
    // "returnSend", and Default or an unlisted value sends "return".
    switch (m_pEditBox->getReturnType()) {
    case kKeyboardReturnTypeDone:
        returnEvent = "returnDone";
        break;
    case kKeyboardReturnTypeSend:
        returnEvent = "returnSend";
        break;
    case kKeyboardReturnTypeSearch:
        returnEvent = "returnSearch";
        break;
    case kKeyboardReturnTypeGo:
        returnEvent = "returnGo";
        break;
    default:
        break;
    }
    sendEvent(returnEvent);
    sendEvent("ended");
    onEndEditing();
    m_pEditBox->release();
}

void LKEditBoxImplLinux::insertText(const char* text, int length)
{
    // Text that arrives while not editing is dropped.
    if (!text || length <= 0 || !m_bEditState)
        return;
    std::string typed(text, static_cast<size_t>(length));
    // Only the part before the first CR or LF is kept, and the break acts as Return. Example:
    // "ab\ncd" appends "ab", then ends editing and drops "cd".
    size_t lineBreak = typed.find_first_of("\r\n");
    bool returned = lineBreak != std::string::npos;
    if (returned)
        typed.resize(lineBreak);
    // Typed text only appends, so zero units are replaced. A chunk over the max length is rejected
    // whole with no "changed", but a line break in it still ends editing.
    if (!typed.empty() && shouldChangeCharacters(0, typed)) {
        m_strText += typed;
        showText();
        sendEvent("changed");
    }
    if (returned)
        returnPressed();
}

void LKEditBoxImplLinux::deleteBackward()
{
    if (!m_bEditState || m_strText.empty())
        return;
    // The bytes of the last UTF-8 character are removed together.
    m_strText.resize(m_strText.size() - lastCharacterLength(m_strText));
    showText();
    sendEvent("changed");
}

void LKEditBoxImplLinux::returnPressed()
{
    // Only the field that is currently editing reacts.
    if (s_editingField == this)
        closeKeyboard();
}

bool LKEditBoxImplLinux::shouldChangeCharacters(size_t replaced, const std::string& text) const
{
    if (m_nMaxTextLength < 0)
        return true;
    size_t current = utf16Length(m_strText);
    // Replaced units are capped at the current length, so the subtraction cannot underflow.
    // Example: with limit 5, text "abc" (3) plus a four-byte character (2) gives 5 and passes; one
    // more "a" gives 6 and fails.
    size_t after = current + utf16Length(text) - std::min(replaced, current);
    return after <= static_cast<size_t>(m_nMaxTextLength);
}

void LKEditBoxImplLinux::sendEvent(const char* eventName)
{
    int handler = m_pEditBox->getScriptEditBoxHandler();
    // A handler id of 0 sends nothing. Otherwise the script engine gets the event with the box as
    // sender.
    if (handler == 0)
        return;
    if (LKScriptEngineProtocol* engine = LKScriptEngineManager::sharedManager()->getScriptEngine())
        engine->executeEvent(handler, eventName, m_pEditBox, nullptr);
}

void LKEditBoxImplLinux::adjustTextFieldPosition()
{
    LKEGLView* glView = LKEGLView::sharedOpenGLView();
    EAGLView* view = EAGLView::sharedEGLView();
    if (!glView || !view)
        return;
    const LKSize& size = m_pEditBox->getContentSize();
    // The box's local rect is taken to world space, and its top-left corner is scaled into the GL
    // viewport, flipped against the view height and divided by the content scale. Example: world
    // top-left (100, 300), scale 1, viewport origin 0, view height 640 and content scale 2 give
    // origin (50, 170).
    LKRect rect = LKRectApplyAffineTransform(
        LKRect(0, 0, size.width, size.height), m_pEditBox->nodeToWorldTransform());
    LKPoint topLeft(rect.origin.x, rect.origin.y + rect.size.height);
    topLeft.x = topLeft.x * glView->getScaleX() + glView->getViewPortRect().origin.x;
    topLeft.y = topLeft.y * glView->getScaleY() + glView->getViewPortRect().origin.y;
    float contentScale = view->contentScaleFactor();
    if (contentScale == 0.0f)
        contentScale = 1.0f;
    m_fieldFrame.origin = LKPoint(topLeft.x / contentScale, (view->getHeight() - topLeft.y) / contentScale);
}

void LKEditBoxImplLinux::setPosition(const LKPoint& pos)
{
    // The frame comes from the box's world transform, not from pos; the stored position is only
    // replayed by setAnchorPoint.
    m_obPosition = pos;
    adjustTextFieldPosition();
}

void LKEditBoxImplLinux::setVisible(bool visible)
{
    (void)visible;
}

void LKEditBoxImplLinux::setContentSize(const LKSize& size)
{
    m_tContentSize = size;
    placeInactiveLabels();
    float scaleX = LKEGLView::sharedOpenGLView()->getScaleX();
    float scaleY = LKEGLView::sharedOpenGLView()->getScaleY();
    float contentScale = 1.0f;
    if (EAGLView* view = EAGLView::sharedEGLView())
        contentScale = view->contentScaleFactor();
    if (contentScale == 0.0f)
        contentScale = 1.0f;
    // Size in view points: a 200x40 box at scale 1.5 with content scale 2 gives 150x30.
    m_fieldFrame.size = LKSize(size.width * scaleX / contentScale, size.height * scaleY / contentScale);
}

void LKEditBoxImplLinux::setAnchorPoint(const LKPoint& anchorPoint)
{
    m_obAnchorPoint = anchorPoint;
    setPosition(m_obPosition);
}

void LKEditBoxImplLinux::visit() { }

void LKEditBoxImplLinux::onEnter()
{
    // The frame is recomputed from the box's transform on entering, and the text label is redrawn
    // if there is text.
    adjustTextFieldPosition();
    if (!m_strText.empty())
        setInactiveText(m_strText.c_str());
}

void LKEditBoxImplLinux::onEndEditing()
{
    // The labels follow the same rule as a hidden setText: the text label when there is text, the
    // placeholder otherwise.
    m_bFieldHidden = true;
    if (!m_strText.empty()) {
        if (m_pLabel)
            m_pLabel->setVisible(true);
        if (m_pLabelPlaceHolder)
            m_pLabelPlaceHolder->setVisible(false);
        setInactiveText(m_strText.c_str());
    } else {
        if (m_pLabel)
            m_pLabel->setVisible(false);
        if (m_pLabelPlaceHolder)
            m_pLabelPlaceHolder->setVisible(true);
    }
}

} // namespace extension
} // namespace lark
