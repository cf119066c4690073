#pragma once
// Connects the keyboard with text-entry objects: typed text and backspace go to the one attached
// delegate, keyboard show and hide notifications to every delegate.

#include <vector>

namespace lark {

class LKIMEDelegate;
struct LKIMEKeyboardNotificationInfo;

class LKIMEDispatcher {
public:
    // Made on first use, gone at program exit.
    static LKIMEDispatcher* sharedDispatcher();

    // Called by the delegates' constructor and destructor.
    void addDelegate(LKIMEDelegate* delegate);
    void removeDelegate(LKIMEDelegate* delegate);

    bool attachDelegateWithIME(LKIMEDelegate* delegate);
    bool detachDelegateWithIME(LKIMEDelegate* delegate);

    // len is in bytes; empty text is dropped.
    void dispatchInsertText(const char* text, int len);
    void dispatchDeleteBackward();

    void dispatchKeyboardWillShow(LKIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(LKIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(LKIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(LKIMEKeyboardNotificationInfo& info);

    LKIMEDelegate* getAttachedDelegate() const { return m_attached; }
    bool hasDelegate(LKIMEDelegate* delegate) const;

    LKIMEDispatcher(const LKIMEDispatcher&) = delete;
    LKIMEDispatcher& operator=(const LKIMEDispatcher&) = delete;

private:
    LKIMEDispatcher() = default;
    ~LKIMEDispatcher() = default;

    using Notify = void (LKIMEDelegate::*)(LKIMEKeyboardNotificationInfo&);
    void notifyAll(Notify notify, LKIMEKeyboardNotificationInfo& info);

    // Most recently registered first.
    std::vector<LKIMEDelegate*> m_delegates;
    LKIMEDelegate* m_attached = nullptr;
    // Bumped on every removal, so a notification walk can tell when its copy went stale.
    unsigned int m_generation = 0;
};

} // namespace lark
