#pragma once
// The OpenAL device the sound engine and the music players play on. Three backends stand behind
// it: OpenAL's default device, a loopback device that renders float samples only when asked, and
// a disabled one that never opens (LSAudioConfig chooses). The device closes when its last user
// lets it go. Since making a device and its contexts takes long (each context clears megabytes), the
// host may have them made ahead on a thread of its own (prepare).

#include <AL/alc.h>

#include <memory>
#include <vector>

namespace lark {

class LSAudioDevice {
public:
    virtual ~LSAudioDevice();

    // Opens a device of the configured backend mixing at the rate; null when it cannot open.
    static std::shared_ptr<LSAudioDevice> open(float mixerRate);

    // The device of the sound engine that started last, while someone still holds it.
    static std::shared_ptr<LSAudioDevice> current();
    static void setCurrent(const std::shared_ptr<LSAudioDevice>& device);

    // Settles OpenAL's driver list; it must happen before the first ALC call of the process, which
    // fixes the list for good. Without a display or a sound device, and unless ALSOFT_DRIVERS or
    // ALSOFT_CONF say otherwise, OpenAL is given its null output. Called by open; idempotent.
    static void prepareDrivers();

    // Opens a device of the configured backend at the rate and makes that many contexts on it ahead
    // of their use, so that another thread can do it while the caller's does other work. The next
    // open at the same rate and backend takes that device, waiting while it is being made, and its
    // createContext hands out those contexts first. Does nothing while a device is current or one is
    // prepared already. Silent: a device that cannot be had fails again, as ever, when open asks.
    static void prepare(float mixerRate, int contexts);
    // Closes a prepared device that nobody took, with its contexts.
    static void discardPrepared();

    ALCdevice* alcDevice() const { return m_device; }
    float mixerRate() const { return m_mixerRate; }

    // A context on the device at its rate (and, for the loopback device, its render format): one
    // made ahead while there is one, else a new one; null on failure. The caller destroys it before
    // letting the device go.
    ALCcontext* createContext();
    // Contexts made ahead and not handed out yet.
    int readyContexts() const;

    // Loopback only: mixes the next frames as interleaved stereo floats. False on other backends.
    virtual bool render(float* stereoFrames, int frames);

    LSAudioDevice(const LSAudioDevice&) = delete;
    LSAudioDevice& operator=(const LSAudioDevice&) = delete;

protected:
    explicit LSAudioDevice(float mixerRate) : m_mixerRate(mixerRate) {}

    // A new context, as createContext describes.
    virtual ALCcontext* newContext() = 0;

    ALCdevice* m_device = nullptr;
    float m_mixerRate;

private:
    static std::shared_ptr<LSAudioDevice> make(float mixerRate);

    // Guarded by the preparation's lock.
    std::vector<ALCcontext*> m_readyContexts;
};

} // namespace lark
