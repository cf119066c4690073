#pragma once
// The OpenAL device the sound engine and the music players play on. Three backends stand behind
// it: OpenAL's default device, a loopback device that renders float samples only when asked, and
// a disabled one that never opens (LSAudioConfig chooses). The device closes when its last user
// lets it go.

#include <AL/alc.h>

#include <memory>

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

    ALCdevice* alcDevice() const { return m_device; }
    float mixerRate() const { return m_mixerRate; }

    // A new context on the device at its rate (and, for the loopback device, its render format);
    // null on failure. The caller destroys it before letting the device go.
    virtual ALCcontext* createContext() = 0;

    // Loopback only: mixes the next frames as interleaved stereo floats. False on other backends.
    virtual bool render(float* stereoFrames, int frames);

    LSAudioDevice(const LSAudioDevice&) = delete;
    LSAudioDevice& operator=(const LSAudioDevice&) = delete;

protected:
    explicit LSAudioDevice(float mixerRate) : m_mixerRate(mixerRate) {}

    ALCdevice* m_device = nullptr;
    float m_mixerRate;
};

} // namespace lark
