#pragma once
// The switches and transport commands that sound objects share.

namespace lark {

// Mute and enabled switches: of the sound engine, its sound sources, the music channels, the audio
// manager, the native facade and interrupt target groups.
class LSAudioInterruptProtocol {
public:
    virtual bool mute() const = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;

protected:
    ~LSAudioInterruptProtocol() = default;
};

// Each command returns whether OpenAL accepted it.
class LSAudioTransportProtocol {
public:
    virtual bool play() = 0;
    virtual bool pause() = 0;
    virtual bool stop() = 0;
    virtual bool rewind() = 0;

protected:
    ~LSAudioTransportProtocol() = default;
};

// Names of what the sound layer posts on the default notification centre, with no user info.
extern const char* const kLSN_BadAlContext;
extern const char* const kLSN_AsynchLoadComplete;
extern const char* const kLSN_AudioManagerInitialised;

} // namespace lark
