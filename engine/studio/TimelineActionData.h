#pragma once
// The action tag by which node-tree timelines find a node or widget; set as its user object.

#include "base/LKObject.h"

namespace studio::timeline {

class TimelineActionData : public lark::LKObject {
public:
    // Autoreleased; null when init fails.
    static TimelineActionData* create(int actionTag);
    bool init(int actionTag);

    void setActionTag(int actionTag) { _actionTag = actionTag; }
    int getActionTag() const { return _actionTag; }

private:
    int _actionTag = 0;
};

} // namespace studio::timeline
