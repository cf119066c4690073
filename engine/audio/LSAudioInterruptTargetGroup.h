#pragma once
// Passes mute and enabled settings on to a set of sound objects at once.

#include "audio/LSAudioProtocols.h"
#include "base/LKObject.h"

#include <cstddef>
#include <vector>

namespace lark {

class LSAudioInterruptTargetGroup : public LKObject, public LSAudioInterruptProtocol {
public:
    LSAudioInterruptTargetGroup();
    ~LSAudioInterruptTargetGroup() override;

    // Gives the target the group's settings, then holds it (retained when it is an engine object).
    void addAudioInterruptTarget(LSAudioInterruptProtocol* target);
    // Lets that very object go (every time it was added).
    void removeAudioInterruptTarget(LSAudioInterruptProtocol* target);
    size_t count() const { return m_children.size(); }

    // A changed value goes to every target in the order they were added.
    bool mute() const override { return m_mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override;

private:
    bool m_mute = false;
    bool m_enabled = true;
    std::vector<LSAudioInterruptProtocol*> m_children;
};

} // namespace lark
