// The keyboard side of the GL surface view: text input for the IME dispatcher and the keyboard's
// frames in design points.

#include "platform/EAGLView.h"

#include "platform/LKEGLView.h"
#include "scene/LKIMEDelegate.h"
#include "scene/LKIMEDispatcher.h"

#include <algorithm>

namespace lark {

namespace {

// The platform's small system font size, in points: the caret sits that far above the keyboard.
constexpr float kSmallSystemFontSize = 12.0f;

// The code point as UTF-8; 0 bytes for one that is not a character (a surrogate or out of range).
int encodeUTF8(unsigned int codepoint, char out[4])
{
    if (codepoint < 0x80) {
        out[0] = static_cast<char>(codepoint);
        return 1;
    }
    if (codepoint < 0x800) {
        out[0] = static_cast<char>(0xC0 | (codepoint >> 6));
        out[1] = static_cast<char>(0x80 | (codepoint & 0x3F));
        return 2;
    }
    if (codepoint >= 0xD800 && codepoint <= 0xDFFF)
        return 0;
    if (codepoint < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (codepoint >> 12));
        out[1] = static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (codepoint & 0x3F));
        return 3;
    }
    if (codepoint <= 0x10FFFF) {
        out[0] = static_cast<char>(0xF0 | (codepoint >> 18));
        out[1] = static_cast<char>(0x80 | ((codepoint >> 12) & 0x3F));
        out[2] = static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
        out[3] = static_cast<char>(0x80 | (codepoint & 0x3F));
        return 4;
    }
    return 0;
}

} // namespace

bool EAGLView::canBecomeFirstResponder()
{
    m_hasMarkedText = false;
    m_markedText.clear();
    return !m_isUseUITextField;
}

bool EAGLView::becomeFirstResponder()
{
    m_isUseUITextField = false;
    if (m_firstResponder)
        return true;
    if (!canBecomeFirstResponder())
        return false;
    m_firstResponder = true;
    postKeyboardChange(true);
    return true;
}

bool EAGLView::resignFirstResponder()
{
    m_isUseUITextField = true;
    if (!m_firstResponder)
        return true;
    m_firstResponder = false;
    postKeyboardChange(false);
    return true;
}

void EAGLView::postKeyboardChange(bool show)
{
    // The keyboard rises from below the view's bottom edge and sinks back there.
    float width = m_surface->boundsWidth();
    float height = m_surface->boundsHeight();
    LKRect hidden(0.0f, height, width, m_keyboardHeight);
    LKRect shown(0.0f, height - m_keyboardHeight, width, m_keyboardHeight);
    if (show) {
        onKeyboardNotification(kKeyboardWillShow, hidden, shown, 0.0f);
        onKeyboardNotification(kKeyboardDidShow, hidden, shown, 0.0f);
    } else {
        onKeyboardNotification(kKeyboardWillHide, shown, hidden, 0.0f);
        onKeyboardNotification(kKeyboardDidHide, shown, hidden, 0.0f);
    }
}

void EAGLView::insertText(const char* text, int length)
{
    m_hasMarkedText = false;
    m_markedText.clear();
    if (!text || length <= 0)
        return;
    LKIMEDispatcher::sharedDispatcher()->dispatchInsertText(text, length);
}

void EAGLView::deleteBackward()
{
    m_hasMarkedText = false;
    m_markedText.clear();
    LKIMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
}

void EAGLView::setMarkedText(const std::string& text)
{
    m_markedText = text;
    m_hasMarkedText = true;
}

void EAGLView::unmarkText()
{
    if (!m_hasMarkedText)
        return;
    std::string committed;
    committed.swap(m_markedText);
    m_hasMarkedText = false;
    if (!committed.empty())
        LKIMEDispatcher::sharedDispatcher()->dispatchInsertText(
            committed.data(), static_cast<int>(committed.size()));
}

void EAGLView::characterTyped(unsigned int codepoint)
{
    if (!m_firstResponder)
        return;
    char bytes[4];
    int length = encodeUTF8(codepoint, bytes);
    if (length > 0)
        insertText(bytes, length);
}

void EAGLView::keyPressed(LKSurfaceKey key)
{
    if (!m_firstResponder)
        return;
    switch (key) {
    case LKSurfaceKey::kBackspace:
        deleteBackward();
        break;
    case LKSurfaceKey::kEnter:
        // The return key types a line break, which text fields take as the end of the entry.
        insertText("\n", 1);
        break;
    }
}

void EAGLView::onKeyboardNotification(
    KeyboardNotification name, const LKRect& beginFrame, const LKRect& endFrame, float duration)
{
    if (name == kKeyboardWillShow) {
        m_hasKeyboardShowNotification = true;
        m_shownBegin = beginFrame;
        m_shownEnd = endFrame;
        m_shownDuration = duration;
    }

    float viewHeight = m_surface->boundsHeight();
    LKRect begin = beginFrame;
    LKRect end = endFrame;
    // This platform is portrait only: the frames' y is flipped to grow upwards.
    begin.origin.y = viewHeight - begin.origin.y - begin.size.height;
    end.origin.y = viewHeight - end.origin.y - end.size.height;

    // Points to pixels.
    float scale = m_surface->contentScaleFactor();
    for (LKRect* rect : { &begin, &end }) {
        rect->origin.x *= scale;
        rect->origin.y *= scale;
        rect->size.width *= scale;
        rect->size.height *= scale;
    }

    LKEGLView* glView = LKEGLView::sharedOpenGLView();
    float viewportY = glView->getViewPortRect().origin.y;
    if (viewportY < 0.0f) {
        begin.origin.y += viewportY;
        begin.size.height -= viewportY;
        end.size.height -= viewportY;
    }

    // Pixels to design points.
    float scaleX = glView->getScaleX();
    float scaleY = glView->getScaleY();
    if (scaleX != 0.0f && scaleY != 0.0f) {
        for (LKRect* rect : { &begin, &end }) {
            rect->origin.x /= scaleX;
            rect->size.width /= scaleX;
            rect->origin.y /= scaleY;
            rect->size.height /= scaleY;
        }
    }

    LKIMEKeyboardNotificationInfo info;
    info.begin = begin;
    info.end = end;
    info.duration = duration;
    LKIMEDispatcher* dispatcher = LKIMEDispatcher::sharedDispatcher();
    switch (name) {
    case kKeyboardWillShow:
        dispatcher->dispatchKeyboardWillShow(info);
        break;
    case kKeyboardDidShow:
        dispatcher->dispatchKeyboardDidShow(info);
        m_caretRect = end;
        m_caretRect.origin.y = viewHeight - (end.origin.y + end.size.height + kSmallSystemFontSize);
        m_caretRect.size.height = 0.0f;
        m_isKeyboardShown = true;
        break;
    case kKeyboardWillHide:
        dispatcher->dispatchKeyboardWillHide(info);
        break;
    case kKeyboardDidHide:
        m_caretRect = LKRect(0.0f, 0.0f, 0.0f, 0.0f);
        dispatcher->dispatchKeyboardDidHide(info);
        m_isKeyboardShown = false;
        break;
    }
}

void EAGLView::handleTouchesAfterKeyboardShow()
{
    if (m_resignTextField)
        m_resignTextField();
}

void EAGLView::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance)
{
    // The move takes effect at once; nothing here draws the frames between.
    (void)duration;
    LKEGLView* glView = LKEGLView::sharedOpenGLView();
    distance = std::max(distance, 0.0f) * glView->getScaleY();
    float scale = m_surface->contentScaleFactor();
    if (scale != 0.0f)
        distance /= scale;
    m_frame = m_originalRect;
    m_frame.origin.y -= distance;
}

void EAGLView::doAnimationWhenAnotherEditBeClicked()
{
    if (m_hasKeyboardShowNotification)
        onKeyboardNotification(kKeyboardWillShow, m_shownBegin, m_shownEnd, m_shownDuration);
}

} // namespace lark
