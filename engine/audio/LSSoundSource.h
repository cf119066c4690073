#pragma once
// One of the sound engine's sources, taken out of its group's rotation and bound to one sound for as
// long as its holder keeps it.

#include "audio/LSAudioProtocols.h"
#include "base/LKObject.h"

namespace lark {

class LSSoundEngine;

class LSSoundSource : public LKObject, public LSAudioTransportProtocol, public LSAudioInterruptProtocol {
public:
    // Takes the source's current gain as the gain to restore after a mute. The engine is not retained;
    // when it goes first, every operation fails without touching OpenAL.
    LSSoundSource(unsigned int sourceName, int sourceIndex, LSSoundEngine* engine);
    // Gives the source back to its group.
    ~LSSoundSource() override;

    float pitch();
    void setPitch(float pitch);
    // The gain held while muted.
    float gain();
    void setGain(float gain);
    // The x of the source's position.
    float pan();
    void setPan(float pan);
    bool looping();
    void setLooping(bool looping);
    int soundId() const { return m_soundId; }
    // Binds the source to the sound (stopping it when it plays); false for a sound id outside the
    // engine's table or when OpenAL refuses.
    bool setSoundId(int soundId);

    bool isPlaying();
    float durationInSeconds() const;
    int lastError() const { return m_lastError; }
    unsigned int sourceName() const { return m_sourceName; }
    int sourceIndex() const { return m_sourceIndex; }

    // A disabled source does not start; a failed start with no current context posts
    // kLSN_BadAlContext.
    bool play() override;
    bool pause() override;
    bool stop() override;
    bool rewind() override;

    bool mute() const override { return m_mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override;

    // The engine is going away.
    void engineDidEnd() { m_engine = nullptr; }

private:
    int takeError();

    int m_lastError = 0;
    unsigned int m_sourceName;
    int m_sourceIndex;
    LSSoundEngine* m_engine;
    int m_soundId = -1;
    float m_preMuteGain = 1.0f;
    bool m_enabled = true;
    bool m_mute = false;
};

} // namespace lark
