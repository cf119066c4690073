/*
 * Opens OpenAL devices behind three backends and keeps two process-wide slots: the current device,
 * held weakly so it closes with its last user, and one device made ahead with its spare contexts.
 * prepareDrivers runs once before any ALC call and may point OpenAL at its null output. prepare
 * builds a device and its contexts under the preparation lock. open takes that device under the
 * same lock when the backend and rate still match; otherwise it drops it and calls make.
 * createContext pops ready contexts under that lock before asking the subclass for a new one.
 */
#include "audio/LSAudioDevice.h"

#include "audio/LSAudioConfig.h"

#include <AL/alext.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <string>
#include <sys/stat.h>

namespace lark {

namespace {

bool isSet(const char* variable)
{
    const char* value = std::getenv(variable);
    // An empty value counts as unset, so a variable exported as an empty string is ignored.
    return value && value[0];
}

bool pathExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// A sound server's socket or an ALSA playback device: something OpenAL's default device can open.
bool soundOutputPresent()
{
    if (isSet("PULSE_SERVER"))
        return true;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
        if (runtime[0] && (pathExists(std::string(runtime) + "/pulse/native")
                || pathExists(std::string(runtime) + "/pipewire-0")))
            return true;
    }
    DIR* folder = opendir("/dev/snd");
    if (!folder)
        return false;
    bool found = false;
    while (dirent* entry = readdir(folder)) {
        const size_t length = std::strlen(entry->d_name);
        // ALSA names playback nodes pcmC<card>D<device>p and capture nodes end in c. For example,
        // pcmC0D0p matches, while pcmC0D0c and a bare pcmC do not.
        if (std::strncmp(entry->d_name, "pcmC", 4) == 0 && length > 4 && entry->d_name[length - 1] == 'p') {
            found = true;
            break;
        }
    }
    closedir(folder);
    return found;
}

int rateOf(float mixerRate)
{
    // Rates outside [1, 1e6), and NaN, for which both comparisons fail, fall back to 44100. For
    // example, 0 gives 44100 and 48000.7 truncates to 48000.
    return mixerRate >= 1.0f && mixerRate < 1.0e6f ? static_cast<int>(mixerRate) : 44100;
}

class DefaultAudioDevice : public LSAudioDevice {
public:
    explicit DefaultAudioDevice(float mixerRate)
        : LSAudioDevice(mixerRate)
    {
        // A null name asks for OpenAL's default device. On failure m_device stays null and make
        // returns null.
        m_device = alcOpenDevice(nullptr);
    }

    ALCcontext* newContext() override
    {
        const ALCint attributes[] = { ALC_FREQUENCY, rateOf(m_mixerRate), 0 };
        return m_device ? alcCreateContext(m_device, attributes) : nullptr;
    }
};

class LoopbackAudioDevice : public LSAudioDevice {
public:
    explicit LoopbackAudioDevice(float mixerRate)
        : LSAudioDevice(mixerRate)
    {
        // Both entry points come from this extension. If either is missing, m_device stays null
        // and make rejects the device.
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
            return;
        auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        m_render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (openLoopback && m_render)
            m_device = openLoopback(nullptr);
    }

    ALCcontext* newContext() override
    {
        // Loopback contexts must name their channels, sample type and rate, which fixes render's
        // output as interleaved stereo floats at the mixer rate.
        const ALCint attributes[] = { ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
            ALC_FLOAT_SOFT, ALC_FREQUENCY, rateOf(m_mixerRate), 0 };
        return m_device ? alcCreateContext(m_device, attributes) : nullptr;
    }

    bool render(float* stereoFrames, int frames) override
    {
        // A device that never opened, or bad arguments, renders nothing. Zero frames still reaches
        // OpenAL.
        if (!m_device || !stereoFrames || frames < 0)
            return false;
        m_render(m_device, stereoFrames, frames);
        return true;
    }

private:
    LPALCRENDERSAMPLESSOFT m_render = nullptr;
};

class DisabledAudioDevice : public LSAudioDevice {
public:
    explicit DisabledAudioDevice(float mixerRate) : LSAudioDevice(mixerRate) {}

    // Never opens an ALC device, so make returns null for this backend.
    ALCcontext* newContext() override { return nullptr; }
};

// Weak, so this slot never keeps a device open after its players let it go.
struct CurrentDevice {
    std::mutex mutex;
    std::weak_ptr<LSAudioDevice> device;
};

CurrentDevice& currentDevice()
{
    // Never destroyed: players may still let their device go while statics are destroyed.
    static CurrentDevice* current = new CurrentDevice();
    return *current;
}

// The device made ahead and not taken yet. The lock is held while it is being made, so that open
// waits for it, and guards every device's ready contexts.
struct PreparedDevice {
    std::mutex mutex;
    std::shared_ptr<LSAudioDevice> device;
    LSAudioConfig::Backend backend = LSAudioConfig::kDefaultDevice;
};

PreparedDevice& preparedDevice()
{
    static PreparedDevice* prepared = new PreparedDevice();
    return *prepared;
}

} // namespace

LSAudioDevice::~LSAudioDevice()
{
    // Nobody else holds the device, so nobody takes these meanwhile.
    for (ALCcontext* context : m_readyContexts)
        alcDestroyContext(context);
    // Contexts are destroyed first, since ALC does not close a device that still has contexts.
    if (m_device)
        alcCloseDevice(m_device);
}

void LSAudioDevice::prepareDrivers()
{
    static std::once_flag once;
    // call_once makes concurrent first callers wait until the environment is settled.
    std::call_once(once, [] {
        if (isSet("ALSOFT_DRIVERS") || isSet("ALSOFT_CONF"))
            return;
        // Without DISPLAY or WAYLAND_DISPLAY the null output is chosen, even when a sound server
        // is reachable.
        const bool headless = !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY");
        // An overwrite flag of 0 leaves any existing ALSOFT_DRIVERS, even an empty one, in place.
        if (headless || !soundOutputPresent())
            setenv("ALSOFT_DRIVERS", "null", 0);
    });
}

std::shared_ptr<LSAudioDevice> LSAudioDevice::open(float mixerRate)
{
    prepareDrivers();
    std::shared_ptr<LSAudioDevice> prepared;
    {
        PreparedDevice& ahead = preparedDevice();
        std::lock_guard<std::mutex> lock(ahead.mutex);
        // The slot is emptied whether or not the device fits, so a mismatched device is never
        // handed out later.
        prepared = std::move(ahead.device);
        ahead.device.reset();
        // Exact float comparison: a device prepared at 44100 is reused for 44100 but not for
        // 44100.5.
        if (prepared && ahead.backend == LSAudioConfig::backend() && prepared->mixerRate() == mixerRate)
            return prepared;
    }
    // Made for another rate or backend: it closes before the new one opens.
    prepared.reset();
    return make(mixerRate);
}

void LSAudioDevice::prepare(float mixerRate, int contexts)
{
    prepareDrivers();
    PreparedDevice& ahead = preparedDevice();
    std::lock_guard<std::mutex> lock(ahead.mutex);
    // With a device current or one already waiting, nothing is made.
    if (ahead.device || current())
        return;
    const LSAudioConfig::Backend backend = LSAudioConfig::backend();
    std::shared_ptr<LSAudioDevice> device = make(mixerRate);
    if (!device)
        return;
    // Stops at the first failed context and keeps the device with what it got, e.g. 2 of 4
    // requested.
    for (int i = 0; i < contexts; ++i) {
        ALCcontext* context = device->newContext();
        if (!context)
            break;
        device->m_readyContexts.push_back(context);
    }
    // Published only after every context exists, with the lock still held, so open waits instead
    // of seeing a half-made device.
    ahead.device = std::move(device);
    ahead.backend = backend;
}

void LSAudioDevice::discardPrepared()
{
    std::shared_ptr<LSAudioDevice> device;
    {
        PreparedDevice& ahead = preparedDevice();
        std::lock_guard<std::mutex> lock(ahead.mutex);
        // Moved out under the lock. If nobody took it, it closes with its contexts at scope end,
        // after the lock is released.
        device = std::move(ahead.device);
        ahead.device.reset();
    }
}

ALCcontext* LSAudioDevice::createContext()
{
    {
        std::lock_guard<std::mutex> lock(preparedDevice().mutex);
        // The context made last is handed out first.
        if (!m_readyContexts.empty()) {
            ALCcontext* context = m_readyContexts.back();
            m_readyContexts.pop_back();
            return context;
        }
    }
    // Made outside the lock, so a slow context does not block prepare or other devices.
    return newContext();
}

int LSAudioDevice::readyContexts() const
{
    std::lock_guard<std::mutex> lock(preparedDevice().mutex);
    return static_cast<int>(m_readyContexts.size());
}

std::shared_ptr<LSAudioDevice> LSAudioDevice::make(float mixerRate)
{
    std::shared_ptr<LSAudioDevice> device;
    switch (LSAudioConfig::backend()) {
    case LSAudioConfig::kDefaultDevice:
        device = std::make_shared<DefaultAudioDevice>(mixerRate);
        break;
    case LSAudioConfig::kLoopbackDevice:
        device = std::make_shared<LoopbackAudioDevice>(mixerRate);
        break;
    case LSAudioConfig::kDisabled:
        device = std::make_shared<DisabledAudioDevice>(mixerRate);
        break;
    }
    // A backend whose ALC device did not open yields null rather than a device without one.
    if (!device || !device->alcDevice())
        return nullptr;
    return device;
}

std::shared_ptr<LSAudioDevice> LSAudioDevice::current()
{
    CurrentDevice& current = currentDevice();
    std::lock_guard<std::mutex> lock(current.mutex);
    return current.device.lock();
}

void LSAudioDevice::setCurrent(const std::shared_ptr<LSAudioDevice>& device)
{
    CurrentDevice& current = currentDevice();
    std::lock_guard<std::mutex> lock(current.mutex);
    current.device = device;
}

bool LSAudioDevice::render(float*, int)
{
    // Only the loopback backend overrides this.
    return false;
}

} // namespace lark
