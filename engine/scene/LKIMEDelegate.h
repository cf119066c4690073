#pragma once
// An object that can take keyboard text. It is known to the IME dispatcher from construction to
// destruction; at most one is attached to the keyboard at a time.

#include "base/LKGeometry.h"

namespace lark {

struct LKIMEKeyboardNotificationInfo {
    LKRect begin; // the keyboard's frame before the change
    LKRect end; // and after it
    float duration = 0.0f;
};

class LKIMEDelegate {
public:
    virtual ~LKIMEDelegate();

    virtual bool attachWithIME();
    virtual bool detachWithIME();

    virtual bool canAttachWithIME() { return false; }
    virtual void didAttachWithIME() { }
    virtual bool canDetachWithIME() { return false; }
    virtual void didDetachWithIME() { }
    // text holds len bytes of UTF-8, not null-terminated.
    virtual void insertText(const char* text, int len)
    {
        (void)text;
        (void)len;
    }
    virtual void deleteBackward() { }
    virtual const char* getContentText() { return nullptr; }

    virtual void keyboardWillShow(LKIMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardDidShow(LKIMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardWillHide(LKIMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardDidHide(LKIMEKeyboardNotificationInfo& info) { (void)info; }

protected:
    // Only text-entry objects are delegates.
    LKIMEDelegate();
};

} // namespace lark
