/*
 * A single-line label that takes text from the IME, keeps the typed text apart from what the label
 * shows, and lets an optional delegate veto attaching, detaching, inserting, deleting and drawing.
 * insertText and deleteBackward change the input through setString, which recounts characters and
 * calls showInput. showInput picks the placeholder when the input is empty, the plain input, or
 * one bullet per byte when secure entry is on. Attaching and detaching also open or close the
 * keyboard on the GL view.
 */
#include "nodes/LKTextFieldTTF.h"

#include "platform/LKEGLView.h"
#include "scene/LKDirector.h"
#include "scene/LKIMEDispatcher.h"

namespace lark {

namespace {

const lkColor3B kPlaceHolderColor = { 127, 127, 127 };
// U+2022, shown once per byte of a secure input.
constexpr char kBullet[] = "\xE2\x80\xA2";

// UTF-8 continuation bytes have the top bits 10: 0xA2 & 0xC0 gives 0x80, so it counts as one.
bool isContinuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Counts only the bytes that start a character. For example, "a" followed by a bullet is four
// bytes but two characters.
int countCharacters(const std::string& text)
{
    int count = 0;
    for (char byte : text)
        count += isContinuation(byte) ? 0 : 1;
    return count;
}

// When the director has no GL view, the keyboard is left as it is.
void showKeyboard(bool open)
{
    if (LKEGLView* view = LKDirector::sharedDirector()->getOpenGLView())
        view->setIMEKeyboardState(open);
}

} // namespace

LKTextFieldTTF::LKTextFieldTTF()
    : m_pDelegate(nullptr)
    , m_nCharCount(0)
    , m_ColorSpaceHolder(kPlaceHolderColor)
    , m_bSecureTextEntry(false)
{
}

LKTextFieldTTF::~LKTextFieldTTF() { }

LKTextFieldTTF* LKTextFieldTTF::textFieldWithPlaceHolder(const char* placeholder, const LKSize& dimensions,
    LKTextAlignment alignment, const char* fontName, float fontSize)
{
    LKTextFieldTTF* field = new LKTextFieldTTF();
    if (!field->initWithPlaceHolder("", dimensions, alignment, fontName, fontSize)) {
        delete field;
        return nullptr;
    }
    field->autorelease();
    // The placeholder is set only after init, through setPlaceHolder. It reaches the label only
    // while the input is empty.
    if (placeholder)
        field->setPlaceHolder(placeholder);
    return field;
}

LKTextFieldTTF* LKTextFieldTTF::textFieldWithPlaceHolder(
    const char* placeholder, const char* fontName, float fontSize)
{
    LKTextFieldTTF* field = new LKTextFieldTTF();
    if (!field->initWithString("", fontName, fontSize)) {
        delete field;
        return nullptr;
    }
    field->autorelease();
    if (placeholder)
        field->setPlaceHolder(placeholder);
    return field;
}

bool LKTextFieldTTF::initWithPlaceHolder(const char* placeholder, const LKSize& dimensions,
    LKTextAlignment alignment, const char* fontName, float fontSize)
{
    if (placeholder)
        m_strPlaceHolder = placeholder;
    const std::string shown = m_strPlaceHolder;
    if (!LKLabelTTF::initWithString(shown.c_str(), fontName, fontSize, dimensions, alignment))
        return false;
    // The label's initialiser sets its text through setString: the placeholder is no input.
    m_strInputText.clear();
    m_nCharCount = 0;
    showInput();
    return true;
}

bool LKTextFieldTTF::attachWithIME()
{
    const bool attached = LKIMEDelegate::attachWithIME();
    if (attached)
        showKeyboard(true);
    return attached;
}

bool LKTextFieldTTF::detachWithIME()
{
    const bool detached = LKIMEDelegate::detachWithIME();
    if (detached)
        showKeyboard(false);
    return detached;
}

bool LKTextFieldTTF::canAttachWithIME()
{
    // A delegate that returns true refuses the attach; with no delegate the attach is always
    // allowed.
    return m_pDelegate ? !m_pDelegate->onTextFieldAttachWithIME(this) : true;
}

bool LKTextFieldTTF::canDetachWithIME()
{
    return m_pDelegate ? !m_pDelegate->onTextFieldDetachWithIME(this) : true;
}

// Only the text before the first line feed is inserted, and the rest is dropped. The line feed is
// then offered to the delegate, and unless the delegate takes it the field detaches. For example,
// "ab\ncd" appends "ab", drops "cd" and closes the IME.
void LKTextFieldTTF::insertText(const char* text, int len)
{
    if (!text || len <= 0)
        return;
    std::string inserted(text, static_cast<size_t>(len));
    const size_t lineFeed = inserted.find('\n');
    if (lineFeed != std::string::npos)
        inserted.erase(lineFeed);

    if (!inserted.empty()) {
        if (m_pDelegate
            && m_pDelegate->onTextFieldInsertText(this, inserted.c_str(), static_cast<int>(inserted.size())))
            return;
        setString((m_strInputText + inserted).c_str());
    }

    if (lineFeed == std::string::npos)
        return;
    if (m_pDelegate && m_pDelegate->onTextFieldInsertText(this, "\n", 1))
        return;
    detachWithIME();
}

void LKTextFieldTTF::deleteBackward()
{
    const size_t length = m_strInputText.size();
    if (length == 0)
        return;

    // The last character: its trailing continuation bytes and the byte that leads them, never
    // more than the input holds.
    size_t deleteLength = 1;
    // Walks back over continuation bytes to the byte that leads them. For example, with bytes 61
    // E2 80 A2 (length 4), A2 and 80 are skipped and E2 stops the walk at deleteLength 3, leaving
    // "a".
    while (deleteLength < length && isContinuation(m_strInputText[length - deleteLength]))
        ++deleteLength;

    if (m_pDelegate
        && m_pDelegate->onTextFieldDeleteBackward(
            this, m_strInputText.c_str() + length - deleteLength, static_cast<int>(deleteLength)))
        return;

    // Deleting the whole input clears it and shows the placeholder without going through
    // setString.
    if (deleteLength >= length) {
        m_strInputText.clear();
        m_nCharCount = 0;
        LKLabelTTF::setString(m_strPlaceHolder.c_str());
        return;
    }
    setString(m_strInputText.substr(0, length - deleteLength).c_str());
}

void LKTextFieldTTF::setString(const char* text)
{
    m_strInputText = text ? text : "";
    m_nCharCount = countCharacters(m_strInputText);
    showInput();
}

void LKTextFieldTTF::showInput()
{
    if (m_strInputText.empty()) {
        LKLabelTTF::setString(m_strPlaceHolder.c_str());
        return;
    }
    if (!m_bSecureTextEntry) {
        LKLabelTTF::setString(m_strInputText.c_str());
        return;
    }
    std::string bullets;
    // Each input byte, not each character, becomes one three-byte bullet, so a three-byte
    // character shows as three bullets.
    bullets.reserve(m_strInputText.size() * (sizeof(kBullet) - 1));
    for (size_t i = 0; i < m_strInputText.size(); ++i)
        bullets += kBullet;
    LKLabelTTF::setString(bullets.c_str());
}

void LKTextFieldTTF::setPlaceHolder(const char* text)
{
    m_strPlaceHolder = text ? text : "";
    // While there is input, the label keeps showing it and the new placeholder waits.
    if (m_strInputText.empty())
        LKLabelTTF::setString(m_strPlaceHolder.c_str());
}

void LKTextFieldTTF::setSecureTextEntry(bool value)
{
    if (m_bSecureTextEntry == value)
        return;
    m_bSecureTextEntry = value;
    showInput();
}

void LKTextFieldTTF::draw()
{
    // A delegate that returns true draws the field itself.
    if (m_pDelegate && m_pDelegate->onDraw(this))
        return;
    if (!m_strInputText.empty()) {
        LKLabelTTF::draw();
        return;
    }
    // The placeholder in its own colour; the node keeps its colour.
    const lkColor3B color = getColor();
    // The colour is swapped only for this draw call and restored afterwards.
    setColor(m_ColorSpaceHolder);
    LKLabelTTF::draw();
    setColor(color);
}

} // namespace lark
