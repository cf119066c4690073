#pragma once
// Shares a node's one-touch callbacks between the node's own touch handling and the node's base
// callbacks (current touch, script touch listeners). The own handling hears each step first, so a
// listener finds the node's new state; the node claims a touch when its own handling or a script
// listener takes it, and each side then follows only the touches it took.

#include "scene/LKNode.h"
#include "ui/RetainScope.h"

#include <vector>

namespace lark {

class LKEvent;
class LKTouch;

namespace extension {

class LKTouchRelay {
public:
    // own() answers whether the node's own handling takes the touch.
    template <class Own> bool began(LKNode* node, LKTouch* touch, LKEvent* event, Own&& own)
    {
        // A handler may take the node out of the scene while the touch is being handled.
        ui::RetainScope keep(node);
        follow(touch, own());
        node->LKNode::lkTouchBegan(touch, event);
        return follows(touch) || scriptFollowsTouch(node);
    }

    template <class Own> void moved(LKNode* node, LKTouch* touch, LKEvent* event, Own&& own)
    {
        ui::RetainScope keep(node);
        if (follows(touch))
            own();
        node->LKNode::lkTouchMoved(touch, event);
    }

    template <class Own> void ended(LKNode* node, LKTouch* touch, LKEvent* event, Own&& own)
    {
        finish(node, touch, event, own, false);
    }

    template <class Own> void cancelled(LKNode* node, LKTouch* touch, LKEvent* event, Own&& own)
    {
        finish(node, touch, event, own, true);
    }

    // Whether the own handling follows the touch.
    bool follows(const LKTouch* touch) const;

    // An enabled script touch listener is set on the node.
    static bool scriptFollowsTouch(const LKNode* node);

private:
    // The last step: the own handling hears it only for a touch it took.
    template <class Own> void finish(LKNode* node, LKTouch* touch, LKEvent* event, Own& own, bool cancelled)
    {
        ui::RetainScope keep(node);
        if (forget(touch))
            own();
        if (cancelled)
            node->LKNode::lkTouchCancelled(touch, event);
        else
            node->LKNode::lkTouchEnded(touch, event);
    }

    void follow(const LKTouch* touch, bool taken);
    // True when the touch was followed.
    bool forget(const LKTouch* touch);

    // Only compared, never read: the touches the own handling took.
    std::vector<const LKTouch*> m_touches;
};

} // namespace extension
} // namespace lark
