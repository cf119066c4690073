/*
 * Keeps the list of touches the node's own handling took, compared by pointer, and tells whether a
 * script touch listener is live on the node.
 */
#include "controls/LKTouchRelay.h"

#include "base/LKArray.h"
#include "scene/LKScriptSupport.h"

#include <algorithm>

namespace lark {
namespace extension {

bool LKTouchRelay::follows(const LKTouch* touch) const
{
    return std::find(m_touches.begin(), m_touches.end(), touch) != m_touches.end();
}

void LKTouchRelay::follow(const LKTouch* touch, bool taken)
{
    // A touch that begins again starts afresh.
    forget(touch);
    if (taken)
        m_touches.push_back(touch);
}

bool LKTouchRelay::forget(const LKTouch* touch)
{
    auto found = std::find(m_touches.begin(), m_touches.end(), touch);
    if (found == m_touches.end())
        return false;
    m_touches.erase(found);
    return true;
}

bool LKTouchRelay::scriptFollowsTouch(const LKNode* node)
{
    LKArray* listeners = node->getAllScriptEventListeners();
    if (!listeners)
        return false;
    for (unsigned int i = 0; i < listeners->count(); ++i) {
        auto* pair = static_cast<LKScriptHandlePair*>(listeners->objectAtIndex(i));
        // A listener counts only when it hears touch events, is not marked removed and is enabled;
        // the array's elements are read as script handle pairs.
        if (pair->event == NODE_TOUCH_EVENT && !pair->removed && pair->enabled)
            return true;
    }
    return false;
}

} // namespace extension
} // namespace lark
