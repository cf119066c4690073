/*
 * Makes the autoreleased action-tag holder; init only stores the tag and always succeeds.
 */
#include "studio/TimelineActionData.h"

namespace studio::timeline {

TimelineActionData* TimelineActionData::create(int actionTag)
{
    return lark::lkCreateAutoreleased<TimelineActionData>(
        [actionTag](TimelineActionData* data) { return data->init(actionTag); });
}

bool TimelineActionData::init(int actionTag)
{
    _actionTag = actionTag;
    return true;
}

} // namespace studio::timeline
