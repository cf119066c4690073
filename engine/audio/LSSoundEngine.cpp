/*
 * Plays preloaded sounds through OpenAL. The constructor opens a device and a context, generates a
 * pool of sources and the first 64 buffers, and puts every source into a single group. Sound ids
 * index a buffer table made of segments that double in size. Segments are allocated once and are
 * never moved, so plays read entries without the load lock while loads write them under it. A play
 * takes the next free source round-robin within its group. A sound source locks its source out of
 * that rotation until the engine forgets it. The mixer rate is process-wide state that is read
 * when the device opens.
 */
#include "audio/LSSoundEngine.h"

#include "audio/LSAsynchBufferLoader.h"
#include "audio/LSAudioData.h"
#include "audio/LSAudioDevice.h"
#include "audio/LSSoundSource.h"
#include "audio/LSUtilities.h"
#include "base/LKArray.h"
#include "base/LKNumberValue.h"
#include "platform/LKLoadFailureLog.h"
#include "platform/LKNativeNotificationCenter.h"

#include <AL/al.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

namespace lark {

const char* const kLSN_BadAlContext = "kLSN_BadAlContext";
const char* const kLSN_AsynchLoadComplete = "kLSN_AsynchLoadComplete";
const char* const kLSN_AudioManagerInitialised = "kLSN_AudioManagerInitialised";

namespace {

// These guard the process-wide mixer rate, which can be set before any engine exists.
std::mutex s_mixerRateLock;
float s_mixerRate = 44100.0f;
bool s_mixerRateSet = false;

// Returns the rate that was set, or 44100, which it then records as set.
float mixerRateForStart()
{
    std::lock_guard<std::mutex> lock(s_mixerRateLock);
    if (!s_mixerRateSet) {
        s_mixerRate = 44100.0f;
        s_mixerRateSet = true;
    }
    return s_mixerRate;
}

// Segment 0 holds ids 0 to 63, segment k after it ids 64 * 2^(k-1) to 64 * 2^k - 1.
int segmentOf(int soundId)
{
    // For id 200: 200/64 is 3, and one halving brings it to 1, so the id is in segment 2. That
    // segment has base 64<<1 = 128 and length 128, covering ids 128 to 255. For id 64 the quotient
    // is already 1, so it is in segment 1 (ids 64 to 127).
    if (soundId < LSSoundEngine::kInitialBufferTotal)
        return 0;
    int segment = 1;
    for (unsigned int rest = static_cast<unsigned int>(soundId) / LSSoundEngine::kInitialBufferTotal; rest > 1;
         rest >>= 1)
        ++segment;
    return segment;
}

// From segment 1 on, each base equals that segment's length, so adding a segment doubles the
// table's capacity.
int segmentBase(int segment)
{
    return segment == 0 ? 0 : LSSoundEngine::kInitialBufferTotal << (segment - 1);
}

int segmentLength(int segment)
{
    return segment == 0 ? LSSoundEngine::kInitialBufferTotal : LSSoundEngine::kInitialBufferTotal << (segment - 1);
}

} // namespace

// Written under the load lock, read by plays without it.
struct LSSoundEngine::BufferEntry {
    // Each field is atomic because loads store into them under m_loadLock while playSound and the
    // query methods read them without it.
    std::atomic<ALuint> name { 0 };
    std::atomic<int> state { kBufferEmpty };
    std::atomic<int> format { 0 };
    std::atomic<int> size { 0 };
    std::atomic<int> frequency { 0 };
};

struct LSSoundEngine::SourceEntry {
    bool usable = false;
    ALuint name = 0;
    // A batch's unload reads it on its own thread.
    std::atomic<ALuint> attachedBuffer { 0 };
};

// startIndex is where the next search begins, and currentIndex is the search's moving position.
// Both are positions in statuses, not source indices.
struct LSSoundEngine::SourceGroup {
    int startIndex = 0;
    int currentIndex = 0;
    int totalSources = 0;
    bool silenced = false;
    bool nonInterruptible = false;
    // Source index shifted left by one; bit 0 set while a sound source holds the source.
    std::vector<int> statuses;
};

// The thread sets done as its last step, so joinBatches can join finished batches without
// blocking.
struct LSSoundEngine::Batch {
    std::thread thread;
    std::atomic<bool> done { false };
};

void LSSoundEngine::setMixerSampleRate(float rate)
{
    std::lock_guard<std::mutex> lock(s_mixerRateLock);
    s_mixerRate = rate;
    s_mixerRateSet = true;
}

void LSSoundEngine::prepareOpenAL()
{
    float rate;
    {
        std::lock_guard<std::mutex> lock(s_mixerRateLock);
        rate = s_mixerRateSet ? s_mixerRate : 44100.0f;
    }
    // A rate set later than this makes the engine open a device of its own.
    LSAudioDevice::prepare(rate, 2);
}

// Segment 0 must exist before startOpenAL, because createBuffers writes entries 0 to 63 into it.
LSSoundEngine::LSSoundEngine()
    : m_sources(new SourceEntry[kMaxSources])
{
    for (std::atomic<BufferEntry*>& segment : m_segments)
        segment.store(nullptr);
    m_segments[0].store(new BufferEntry[segmentLength(0)]);
    // The release store pairs with the acquire loads in bufferTotal and entry, so readers see the
    // segment before they see the total.
    m_bufferTotal.store(kInitialBufferTotal, std::memory_order_release);

    if (!startOpenAL()) {
        m_functioning = false;
        return;
    }
    // This makes one group holding all generated sources, because the clamp caps the requested
    // size at m_sourceTotal.
    defineSourceGroups(&m_sourceTotal, 1);
    m_functioning = true;
    m_preMuteGain = masterGain();
    m_mute = false;
    m_enabled = true;

    // This writes 0 and then 0.7 to a source's gain and reads it back. m_gainWorks records whether
    // this OpenAL keeps per-source gain.
    if (m_sourceTotal > 0) {
        const ALuint source = m_sources[0].name;
        alSourcef(source, AL_GAIN, 0.0f);
        alSourcef(source, AL_GAIN, 0.7f);
        ALfloat gain = 0.0f;
        alGetSourcef(source, AL_GAIN, &gain);
        m_gainWorks = gain == 0.7f;
    }
}

LSSoundEngine::~LSSoundEngine()
{
    // All loader threads are joined first, so none of them touches buffer entries or the AL
    // context while they are torn down.
    joinBatches(true);
    for (LSSoundSource* source : m_soundSources)
        source->engineDidEnd();
    m_soundSources.clear();

    if (m_functioning) {
        // An interruption may have left no context current; the names below are this context's.
        alcMakeContextCurrent(m_context);
        stopAllSounds();
        m_groups.clear();
        // Each buffer is detached before its source is deleted, so no buffer is still referenced
        // when the buffers are deleted below.
        for (int i = 0; i < m_sourceTotal; ++i) {
            alSourcei(m_sources[i].name, AL_BUFFER, 0);
            alDeleteSources(1, &m_sources[i].name);
            inspectError();
        }
        const int total = bufferTotal();
        for (int id = 0; id < total; ++id) {
            ALuint name = entry(id)->name.load();
            if (name)
                alDeleteBuffers(1, &name);
        }
    }
    // The segments are freed whether or not OpenAL started, because the constructor always
    // allocates segment 0.
    for (std::atomic<BufferEntry*>& segment : m_segments)
        delete[] segment.load();

    // The context is made non-current before it is destroyed.
    if (m_context) {
        if (alcGetCurrentContext() == m_context)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
    }
    // The device closes once no music player holds it either.
    m_device.reset();
}

bool LSSoundEngine::startOpenAL()
{
    m_device = LSAudioDevice::open(mixerRateForStart());
    if (!m_device)
        return false;
    m_context = m_device->createContext();
    // If context creation fails, the device is released and m_context stays null, so the
    // destructor has nothing to tear down.
    if (!m_context) {
        m_device.reset();
        return false;
    }
    alcMakeContextCurrent(m_context);
    createBuffers(0, kInitialBufferTotal - 1);
    createSources();
    clearError();
    // This publishes the device so that other users can share it.
    LSAudioDevice::setCurrent(m_device);
    return true;
}

// The name is stored even when generation fails. The entry is then marked failed, so no play will
// use it.
void LSSoundEngine::createBuffers(int first, int last)
{
    clearError();
    for (int id = first; id <= last; ++id) {
        BufferEntry* buffer = entry(id);
        ALuint name = 0;
        alGenBuffers(1, &name);
        buffer->name.store(name);
        buffer->state.store(alGetError() == AL_NO_ERROR ? kBufferEmpty : kBufferFailed);
    }
}

// Generation stops at the first failure, so usable sources fill indices 0 to m_sourceTotal-1.
// There may be fewer than kMaxSources of them.
void LSSoundEngine::createSources()
{
    clearError();
    m_sourceTotal = 0;
    for (int i = 0; i < kMaxSources; ++i) {
        ALuint name = 0;
        alGenSources(1, &name);
        if (alGetError() != AL_NO_ERROR)
            break;
        alSourcei(name, AL_BUFFER, 0);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteSources(1, &name);
            break;
        }
        m_sources[i].name = name;
        m_sources[i].usable = true;
        ++m_sourceTotal;
    }
}

// There is no bounds check here; every caller checks bufferTotal first.
LSSoundEngine::BufferEntry* LSSoundEngine::entry(int soundId) const
{
    const int segment = segmentOf(soundId);
    return m_segments[segment].load(std::memory_order_acquire) + (soundId - segmentBase(segment));
}

// Returns -1 for an id outside the current table.
int LSSoundEngine::bufferState(int soundId) const
{
    if (soundId < 0 || soundId >= bufferTotal())
        return -1;
    return entry(soundId)->state.load();
}

unsigned int LSSoundEngine::sourceGroupTotal() const
{
    return static_cast<unsigned int>(m_groups.size());
}

int LSSoundEngine::inspectError()
{
    const int error = alGetError();
    m_lastErrorCode.store(error);
    return error;
}

// This discards any pending AL error, so the next inspectError reflects only the calls made after
// it.
void LSSoundEngine::clearError()
{
    alGetError();
}

bool LSSoundEngine::isValidGroup(int sourceGroupId) const
{
    return sourceGroupId >= 0 && sourceGroupId < static_cast<int>(m_groups.size());
}

// The sizes are clamped to the sources that remain. With 32 sources and sizes {20, 20, 5} the
// groups get 20, 12 and 0. Sources beyond the total belong to no group and are never chosen by
// plays. Each status starts as its source index shifted left by one, unlocked.
void LSSoundEngine::defineSourceGroups(const int* sizes, int total)
{
    if (!m_groups.empty()) {
        stopAllSounds();
        m_groups.clear();
    }
    int next = 0;
    for (int i = 0; i < total; ++i) {
        SourceGroup group;
        group.totalSources = std::clamp(sizes ? sizes[i] : 0, 0, m_sourceTotal - next);
        for (int j = 0; j < group.totalSources; ++j)
            group.statuses.push_back((next + j) << 1);
        next += group.totalSources;
        m_groups.push_back(std::move(group));
    }
}

void LSSoundEngine::defineSourceGroups(LKArray* definitions)
{
    std::vector<int> sizes;
    if (definitions) {
        for (unsigned int i = 0; i < definitions->count(); ++i)
            sizes.push_back(intValueOf(definitions->objectAtIndex(i)));
    }
    defineSourceGroups(sizes.data(), static_cast<int>(sizes.size()));
}

// Makes at most one full lap from startIndex. It skips locked sources, and in a non-interruptible
// group it also skips sources that are playing. The first hit moves startIndex past it, so the
// next play tries the following source. Example: with 4 sources and startIndex 3, a hit at
// position 3 sets startIndex to 4, which wraps to 0. Returns -1 if every source is skipped.
int LSSoundEngine::findSourceIndex(int sourceGroupId)
{
    if (!isValidGroup(sourceGroupId))
        return -1;
    SourceGroup& group = m_groups[sourceGroupId];
    if (group.totalSources == 0)
        return -1;
    int chosen = -1;
    group.currentIndex = group.startIndex;
    do {
        const int status = group.statuses[group.currentIndex];
        if (!(status & 1)) {
            const int index = status >> 1;
            bool take = true;
            if (group.nonInterruptible) {
                ALint state = 0;
                alGetSourcei(m_sources[index].name, AL_SOURCE_STATE, &state);
                take = state != AL_PLAYING;
            }
            if (take) {
                chosen = index;
                group.startIndex = group.currentIndex + 1;
                break;
            }
        }
        if (++group.currentIndex >= group.totalSources)
            group.currentIndex = 0;
    } while (group.currentIndex != group.startIndex);
    if (group.startIndex >= group.totalSources)
        group.startIndex = 0;
    return chosen;
}

// Only the first status carrying this index changes. A source that is in no group is left as it
// is.
void LSSoundEngine::setSourceLocked(int sourceIndex, bool locked)
{
    for (SourceGroup& group : m_groups) {
        for (int& status : group.statuses) {
            if ((status >> 1) == sourceIndex) {
                status = locked ? (status | 1) : (status & ~1);
                return;
            }
        }
    }
}

// Returns kMutedResult when the engine is disabled or not functioning, the id is not loaded, or
// the group is silenced. Returns kNoSourceResult when no source is free or the start fails.
// Otherwise returns the AL source name, which stopSound, pauseSound and resumeSound take.
unsigned int LSSoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop)
{
    if (!m_enabled || !m_functioning || soundId < 0 || soundId >= bufferTotal())
        return kMutedResult;
    const BufferEntry* buffer = entry(soundId);
    if (buffer->state.load() != kBufferLoaded || (isValidGroup(sourceGroupId) && m_groups[sourceGroupId].silenced))
        return kMutedResult;
    const int index = findSourceIndex(sourceGroupId);
    if (index < 0)
        return kNoSourceResult;

    const ALuint source = m_sources[index].name;
    const ALuint bufferName = buffer->name.load();
    clearError();
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // OpenAL will not change the buffer of a playing source, so the source is stopped before it is
    // rebound.
    if (state == AL_PLAYING)
        alSourceStop(source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(bufferName));
    alSourcef(source, AL_PITCH, pitch);
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_GAIN, gain);
    // Pan is the x position, with the sound placed on the listener's axis.
    alSource3f(source, AL_POSITION, pan, 0.0f, 0.0f);
    clearError();
    alSourcePlay(source);
    if (inspectError() == AL_NO_ERROR) {
        // This records the buffer so that unloadBuffer can find and detach every source still
        // using it.
        m_sources[index].attachedBuffer.store(bufferName);
        return source;
    }
    announceFailedStart();
    return kNoSourceResult;
}

// Only a missing current context is announced; other failures to start are silent.
void LSSoundEngine::announceFailedStart()
{
    if (!alcGetCurrentContext())
        LKNativeNotificationCenter::defaultCenter()->postNotification(kLSN_BadAlContext);
}

// blocks is the number of whole growth steps needed so that newTotal-1 reaches soundId. Segments
// that already exist are skipped. Each new segment is published before the total, so a failure
// partway leaves bufferTotal unchanged.
bool LSSoundEngine::growTable(int soundId)
{
    const int total = bufferTotal();
    const int blocks = (soundId - total) / kBufferGrowth + 1;
    const int newTotal = total + blocks * kBufferGrowth;
    if (newTotal > kMaxBufferTotal)
        return false;
    for (int segment = segmentOf(total); segment <= segmentOf(newTotal - 1); ++segment) {
        if (m_segments[segment].load())
            continue;
        BufferEntry* made = new (std::nothrow) BufferEntry[segmentLength(segment)];
        if (!made)
            return false;
        m_segments[segment].store(made, std::memory_order_release);
    }
    createBuffers(total, newTotal - 1);
    m_bufferTotal.store(newTotal, std::memory_order_release);
    return true;
}

bool LSSoundEngine::loadBufferFromData(int soundId, const void* data, int format, int size, int frequency)
{
    // The lock is recursive because unloadBuffer takes it again from inside this method.
    std::lock_guard<std::recursive_mutex> lock(m_loadLock);
    if (!m_functioning || soundId < 0)
        return false;
    if (soundId >= bufferTotal() && !growTable(soundId))
        return false;
    BufferEntry* buffer = entry(soundId);
    // Null data still marks the entry failed, so plays of this id stay muted.
    if (!data) {
        buffer->state.store(kBufferFailed);
        return false;
    }
    // A loaded or failed entry is unloaded first, which also replaces its AL name with a fresh
    // one.
    if (buffer->state.load() != kBufferEmpty && !unloadBuffer(soundId))
        return false;
    clearError();
    alBufferData(buffer->name.load(), format, data, size, frequency);
    if (inspectError() != AL_NO_ERROR) {
        buffer->state.store(kBufferFailed);
        return false;
    }
    buffer->format.store(format);
    buffer->size.store(size);
    buffer->frequency.store(frequency);
    buffer->state.store(kBufferLoaded);
    return true;
}

bool LSSoundEngine::loadBuffer(int soundId, const char* filePath)
{
    if (!filePath)
        return false;
    const std::string path = LSUtilities::fullPathFromRelativePath(filePath);
    if (path.empty())
        return false;
    if (!m_functioning) {
        // Plays give the same muted result for a missing device as for a missing file: the log
        // tells them apart.
        LKLoadFailureLog::report("LSSoundEngine", "sound", path, [] { return "no sound device is open"; });
        return false;
    }
    int size = 0;
    int format = 0;
    int frequency = 0;
    void* data = LSGetOpenALAudioData(path.c_str(), &size, &format, &frequency);
    const bool decoded = data != nullptr;
    const bool loaded = loadBufferFromData(soundId, data, format, size, frequency);
    // OpenAL copies the samples in alBufferData, so the decoded data can be freed here whether or
    // not the load succeeded.
    std::free(data);
    if (!loaded) {
        // The message is built in a lambda. It separates refused samples from a file that could
        // not be decoded or opened.
        LKLoadFailureLog::report("LSSoundEngine", "sound", path, [&path, decoded, soundId] {
            if (decoded)
                return "the sound device refused its samples, or sound id " + std::to_string(soundId)
                    + " is out of range";
            std::string problem = LKLoadFailureLog::fileProblem(path);
            return problem.empty()
                ? "not a sound it decodes (a .wav name takes 8- or 16-bit PCM only), or damaged"
                : problem;
        });
    }
    return loaded;
}

bool LSSoundEngine::unloadBuffer(int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(m_loadLock);
    if (!m_functioning || soundId < 0 || soundId >= bufferTotal())
        return false;
    BufferEntry* buffer = entry(soundId);
    ALuint name = buffer->name.load();
    if (name) {
        // Every source using this buffer is stopped and detached. Its record is cleared only if
        // the detach succeeded.
        for (int i = 0; i < m_sourceTotal; ++i) {
            SourceEntry& source = m_sources[i];
            if (source.attachedBuffer.load() != name)
                continue;
            alSourceStop(source.name);
            inspectError();
            alSourcei(source.name, AL_BUFFER, 0);
            if (inspectError() == AL_NO_ERROR)
                source.attachedBuffer.store(0);
        }
    }
    clearError();
    alDeleteBuffers(1, &name);
    if (inspectError() != AL_NO_ERROR) {
        buffer->state.store(kBufferFailed);
        return false;
    }
    // A fresh name keeps the id reusable, and a later load can fill it.
    ALuint fresh = 0;
    alGenBuffers(1, &fresh);
    buffer->name.store(fresh);
    if (inspectError() != AL_NO_ERROR) {
        buffer->state.store(kBufferFailed);
        return false;
    }
    buffer->state.store(kBufferEmpty);
    return true;
}

bool LSSoundEngine::validateBufferId(int soundId) const
{
    return bufferState(soundId) == kBufferLoaded;
}

// The factor is one over the bytes per frame. For 176400 bytes of Stereo16 at 44100 Hz: 176400 /
// 44100 * 0.25 = 1.0 s. An unknown format leaves the factor at 0, which gives 0 seconds.
float LSSoundEngine::bufferDurationInSeconds(int soundId) const
{
    if (!validateBufferId(soundId))
        return -1.0f;
    const BufferEntry* buffer = entry(soundId);
    float factor = 0.0f;
    switch (buffer->format.load()) {
    case kLSFormatMono8:
        factor = 1.0f;
        break;
    case kLSFormatMono16:
    case kLSFormatStereo8:
        factor = 0.5f;
        break;
    case kLSFormatStereo16:
        factor = 0.25f;
        break;
    default:
        break;
    }
    const int frequency = buffer->frequency.load();
    if (frequency == 0)
        return 0.0f;
    return static_cast<float>(static_cast<double>(buffer->size.load()) / frequency * factor);
}

int LSSoundEngine::bufferSizeInBytes(int soundId) const
{
    return validateBufferId(soundId) ? entry(soundId)->size.load() : -1;
}

int LSSoundEngine::bufferFrequencyInHertz(int soundId) const
{
    return validateBufferId(soundId) ? entry(soundId)->frequency.load() : -1;
}

void LSSoundEngine::stopSourceGroup(int sourceGroupId)
{
    if (!m_functioning || !isValidGroup(sourceGroupId))
        return;
    // This also stops sources held by sound sources, because locking does not take a source out of
    // its group.
    for (int status : m_groups[sourceGroupId].statuses)
        alSourceStop(m_sources[status >> 1].name);
    clearError();
}

void LSSoundEngine::stopSound(unsigned int sourceName)
{
    if (!m_functioning)
        return;
    alSourceStop(sourceName);
    clearError();
}

void LSSoundEngine::stopAllSounds()
{
    for (int i = 0; i < m_sourceTotal; ++i)
        alSourceStop(m_sources[i].name);
    clearError();
}

void LSSoundEngine::pauseSound(unsigned int sourceName)
{
    if (!m_functioning)
        return;
    alSourcePause(sourceName);
    clearError();
}

void LSSoundEngine::pauseAllSounds()
{
    for (int i = 0; i < m_sourceTotal; ++i)
        pauseSound(m_sources[i].name);
    clearError();
}

void LSSoundEngine::resumeSound(unsigned int sourceName)
{
    if (!m_functioning)
        return;
    ALint state = 0;
    alGetSourcei(sourceName, AL_SOURCE_STATE, &state);
    if (state == AL_PAUSED)
        alSourcePlay(sourceName);
    // A name that is no source (a result value) raises an error here too.
    clearError();
}

void LSSoundEngine::resumeAllSounds()
{
    for (int i = 0; i < m_sourceTotal; ++i)
        resumeSound(m_sources[i].name);
    clearError();
}

void LSSoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool nonInterruptible)
{
    if (isValidGroup(sourceGroupId))
        m_groups[sourceGroupId].nonInterruptible = nonInterruptible;
}

// The flag is stored as silenced, which playSound checks. Passing true also stops the group's
// sources first.
void LSSoundEngine::setSourceGroupEnabled(int sourceGroupId, bool enabled)
{
    if (!isValidGroup(sourceGroupId))
        return;
    if (enabled)
        stopSourceGroup(sourceGroupId);
    m_groups[sourceGroupId].silenced = enabled;
}

bool LSSoundEngine::sourceGroupEnabled(int sourceGroupId) const
{
    return isValidGroup(sourceGroupId) && m_groups[sourceGroupId].silenced;
}

float LSSoundEngine::masterGain() const
{
    // Without OpenAL there is no listener; the gain set last still reads back.
    if (m_mute || !m_functioning)
        return m_preMuteGain;
    ALfloat gain = 0.0f;
    alGetListenerf(AL_GAIN, &gain);
    return gain;
}

// While muted, the gain is only saved, and setMute applies it on unmute.
void LSSoundEngine::setMasterGain(float gain)
{
    if (m_mute || !m_functioning)
        m_preMuteGain = gain;
    else
        alListenerf(AL_GAIN, gain);
}

void LSSoundEngine::setMute(bool mute)
{
    if (mute == m_mute)
        return;
    // The gain is saved before m_mute is set, because masterGain would otherwise return the old
    // saved value. On unmute, m_mute is cleared first so that setMasterGain writes to the
    // listener.
    if (mute) {
        m_preMuteGain = masterGain();
        m_mute = true;
        alListenerf(AL_GAIN, 0.0f);
    } else {
        m_mute = false;
        setMasterGain(m_preMuteGain);
    }
}

void LSSoundEngine::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // While disabled, playSound returns kMutedResult, so stopping all sources here leaves nothing
    // audible.
    if (!enabled)
        stopAllSounds();
}

unsigned int LSSoundEngine::sourceName(int sourceIndex) const
{
    return sourceIndex >= 0 && sourceIndex < m_sourceTotal ? m_sources[sourceIndex].name : 0;
}

bool LSSoundEngine::attachSource(int sourceIndex, int soundId)
{
    if (sourceIndex < 0 || sourceIndex >= m_sourceTotal || soundId < 0 || soundId >= bufferTotal())
        return false;
    const ALuint source = m_sources[sourceIndex].name;
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING)
        alSourceStop(source);
    clearError();
    const ALuint bufferName = entry(soundId)->name.load();
    alSourcei(source, AL_BUFFER, static_cast<ALint>(bufferName));
    if (inspectError() != AL_NO_ERROR)
        return false;
    // The buffer is recorded for unloadBuffer, as in playSound.
    m_sources[sourceIndex].attachedBuffer.store(bufferName);
    return true;
}

// The source is registered and locked before setSoundId, so a failed sound id goes through
// release. On success the source gets neutral pitch, pan, gain and looping, and is returned
// autoreleased.
LSSoundSource* LSSoundEngine::soundSourceForSound(int soundId, int sourceGroupId)
{
    if (!m_functioning)
        return nullptr;
    const int index = findSourceIndex(sourceGroupId);
    if (index < 0)
        return nullptr;
    auto* source = new LSSoundSource(m_sources[index].name, index, this);
    m_soundSources.push_back(source);
    setSourceLocked(index, true);
    if (!source->setSoundId(soundId)) {
        source->release();
        return nullptr;
    }
    source->setPitch(1.0f);
    source->setPan(0.0f);
    source->setGain(1.0f);
    source->setLooping(false);
    source->autorelease();
    return source;
}

void LSSoundEngine::forgetSoundSource(LSSoundSource* source)
{
    // This puts the source back into its group's rotation and drops it from the list the
    // destructor notifies.
    setSourceLocked(source->sourceIndex(), false);
    m_soundSources.erase(std::remove(m_soundSources.begin(), m_soundSources.end(), source), m_soundSources.end());
}

void LSSoundEngine::loadBuffersAsynchronously(const std::vector<LSBufferLoadRequest>& requests)
{
    // m_batchLock serialises starting batches. Finished batches are reaped first so the list does
    // not grow with dead threads.
    std::lock_guard<std::mutex> lock(m_batchLock);
    setAsynchLoadProgress(0.0f);
    joinBatches(false);
    auto batch = std::make_unique<Batch>();
    Batch* running = batch.get();
    // The requests are copied into the thread. running stays valid because the Batch is on the
    // heap and is erased only after its thread is joined.
    running->thread = std::thread([this, requests, running] {
        LSAsynchBufferLoader(requests, this).main();
        running->done = true;
    });
    m_batches.push_back(std::move(batch));
}

// With all set, it waits for running batches too. Otherwise it joins only those that are already
// done.
void LSSoundEngine::joinBatches(bool all)
{
    for (auto it = m_batches.begin(); it != m_batches.end();) {
        if (all || (*it)->done) {
            (*it)->thread.join();
            it = m_batches.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace lark
