/*
 * Keeps every live text-entry delegate in a list and tracks the one attached to the keyboard.
 * Attaching and detaching ask the delegates involved for consent through their can hooks, then
 * report the change through their did hooks. Text and backspace reach only the attached delegate.
 */
#include "scene/LKIMEDispatcher.h"

#include "scene/LKIMEDelegate.h"

#include <algorithm>

namespace lark {

LKIMEDispatcher* LKIMEDispatcher::sharedDispatcher()
{
    static LKIMEDispatcher s_dispatcher;
    return &s_dispatcher;
}

bool LKIMEDispatcher::hasDelegate(LKIMEDelegate* delegate) const
{
    return std::find(m_delegates.begin(), m_delegates.end(), delegate) != m_delegates.end();
}

void LKIMEDispatcher::addDelegate(LKIMEDelegate* delegate)
{
    // A null or repeated registration is ignored, so each delegate appears once and a single
    // removal takes it out.
    if (!delegate || hasDelegate(delegate))
        return;
    m_delegates.insert(m_delegates.begin(), delegate);
}

void LKIMEDispatcher::removeDelegate(LKIMEDelegate* delegate)
{
    auto found = std::find(m_delegates.begin(), m_delegates.end(), delegate);
    if (!delegate || found == m_delegates.end())
        return;
    // Removing the attached delegate just clears the attachment, without calling its
    // didDetachWithIME hook.
    if (m_attached == delegate)
        m_attached = nullptr;
    m_delegates.erase(found);
    ++m_generation;
}

bool LKIMEDispatcher::attachDelegateWithIME(LKIMEDelegate* delegate)
{
    if (!delegate || !hasDelegate(delegate))
        return false;
    if (m_attached) {
        // A switch needs both consents: if the current delegate refuses to let go or the new one
        // refuses to attach, nothing changes. Attaching the delegate that is already attached
        // takes this path too, so it is detached and attached again when it consents to both.
        if (!m_attached->canDetachWithIME() || !delegate->canAttachWithIME())
            return false;
        LKIMEDelegate* old = m_attached;
        // The attachment is cleared before the old delegate hears of its detachment, so during
        // that callback getAttachedDelegate reports none.
        m_attached = nullptr;
        old->didDetachWithIME();
        m_attached = delegate;
        delegate->didAttachWithIME();
        return true;
    }
    if (!delegate->canAttachWithIME())
        return false;
    m_attached = delegate;
    delegate->didAttachWithIME();
    return true;
}

bool LKIMEDispatcher::detachDelegateWithIME(LKIMEDelegate* delegate)
{
    if (!delegate || delegate != m_attached || !delegate->canDetachWithIME())
        return false;
    m_attached = nullptr;
    delegate->didDetachWithIME();
    return true;
}

void LKIMEDispatcher::dispatchInsertText(const char* text, int len)
{
    if (!text || len <= 0 || !m_attached)
        return;
    m_attached->insertText(text, len);
}

void LKIMEDispatcher::dispatchDeleteBackward()
{
    if (m_attached)
        m_attached->deleteBackward();
}

void LKIMEDispatcher::notifyAll(Notify notify, LKIMEKeyboardNotificationInfo& info)
{
    // Walk a copy: a delegate made during the walk waits for the next notification, and one
    // destroyed during it is skipped rather than called.
    const std::vector<LKIMEDelegate*> delegates = m_delegates;
    const unsigned int generation = m_generation;
    for (LKIMEDelegate* delegate : delegates) {
        // Entries are looked up only once a removal has happened since the copy was made, so a
        // walk without removals does no searching.
        if (generation != m_generation && !hasDelegate(delegate))
            continue;
        (delegate->*notify)(info);
    }
}

void LKIMEDispatcher::dispatchKeyboardWillShow(LKIMEKeyboardNotificationInfo& info)
{
    notifyAll(&LKIMEDelegate::keyboardWillShow, info);
}

void LKIMEDispatcher::dispatchKeyboardDidShow(LKIMEKeyboardNotificationInfo& info)
{
    notifyAll(&LKIMEDelegate::keyboardDidShow, info);
}

void LKIMEDispatcher::dispatchKeyboardWillHide(LKIMEKeyboardNotificationInfo& info)
{
    notifyAll(&LKIMEDelegate::keyboardWillHide, info);
}

void LKIMEDispatcher::dispatchKeyboardDidHide(LKIMEKeyboardNotificationInfo& info)
{
    notifyAll(&LKIMEDelegate::keyboardDidHide, info);
}

} // namespace lark
