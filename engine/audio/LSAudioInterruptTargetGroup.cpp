/*
 * Keeps a list of sound objects, holding a reference on each one that is an engine object, and
 * pushes the group's mute and enabled values to them. A target takes the group's current values
 * when added, so it matches later broadcasts.
 */
#include "audio/LSAudioInterruptTargetGroup.h"

#include <algorithm>

namespace lark {

namespace {

LKObject* objectOf(LSAudioInterruptProtocol* target)
{
    // Targets that are not LKObjects come back null and are held without reference counting.
    return dynamic_cast<LKObject*>(target);
}

} // namespace

LSAudioInterruptTargetGroup::LSAudioInterruptTargetGroup()
{
    m_children.reserve(32);
}

LSAudioInterruptTargetGroup::~LSAudioInterruptTargetGroup()
{
    for (LSAudioInterruptProtocol* child : m_children) {
        if (LKObject* object = objectOf(child))
            object->release();
    }
}

void LSAudioInterruptTargetGroup::addAudioInterruptTarget(LSAudioInterruptProtocol* target)
{
    if (!target)
        return;
    target->setMute(m_mute);
    target->setEnabled(m_enabled);
    if (LKObject* object = objectOf(target))
        object->retain();
    m_children.push_back(target);
}

void LSAudioInterruptTargetGroup::removeAudioInterruptTarget(LSAudioInterruptProtocol* target)
{
    // remove moves the kept entries to the front. The tail's length counts every copy, so a target
    // added three times is released three times.
    const auto kept = std::remove(m_children.begin(), m_children.end(), target);
    const auto removed = m_children.end() - kept;
    m_children.erase(kept, m_children.end());
    if (LKObject* object = objectOf(target)) {
        for (auto i = removed; i > 0; --i)
            object->release();
    }
}

void LSAudioInterruptTargetGroup::setMute(bool mute)
{
    // Unchanged values are not sent again.
    if (mute == m_mute)
        return;
    m_mute = mute;
    for (LSAudioInterruptProtocol* child : m_children)
        child->setMute(mute);
}

void LSAudioInterruptTargetGroup::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    for (LSAudioInterruptProtocol* child : m_children)
        child->setEnabled(enabled);
}

} // namespace lark
