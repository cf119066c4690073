#pragma once
// Short sounds through OpenAL: one device and context, a table of buffers indexed by sound id, and
// up to 32 sources divided into groups. A play takes the next source of a group in turn and returns
// its OpenAL name, or one of the two result values.

#include "audio/LSAudioProtocols.h"
#include "base/LKObject.h"

#include <AL/alc.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lark {

class LKArray;
class LSAudioDevice;
class LSSoundSource;

// One file to load into one sound id.
struct LSBufferLoadRequest {
    LSBufferLoadRequest(int soundId, const std::string& filePath) : soundId(soundId), filePath(filePath) {}
    int soundId;
    std::string filePath;
};

class LSSoundEngine : public LKObject, public LSAudioInterruptProtocol {
public:
    // Nothing was played: the engine, the group or the sound cannot play.
    static constexpr unsigned int kMutedResult = 0xFEEDBAB;
    // No source could be had, or OpenAL refused to start it.
    static constexpr unsigned int kNoSourceResult = 0xFEEDFAC;

    static constexpr int kMaxSources = 32;
    static constexpr int kInitialBufferTotal = 64;
    static constexpr int kBufferGrowth = 16;
    // Sound ids stay below this; a larger id fails to load instead of creating as many buffers.
    static constexpr int kMaxBufferTotal = 65536;

    enum BufferState { kBufferEmpty = 0, kBufferLoaded = 1, kBufferFailed = 2 };

    // The rate engines started afterwards mix at; 44100 when never set.
    static void setMixerSampleRate(float rate);
    // Makes the device the next engine starts on ahead, with the contexts of that engine and of one
    // music player (LSAudioDevice::prepare), at the rate set so far; the rate stays open to change.
    static void prepareOpenAL();

    // Starts OpenAL; when that fails the engine is not functioning for its whole life.
    LSSoundEngine();
    ~LSSoundEngine() override;

    // Replaces the group layout, stopping every sound. Groups take consecutive runs of the sources in
    // order; a negative size counts as 0 and a layout past the usable sources is cut short, so later
    // groups get what remains, possibly nothing.
    void defineSourceGroups(const int* sizes, int total);
    // Numbers (integer, float, double, Boolean) give their integer value, anything else 0.
    void defineSourceGroups(LKArray* definitions);

    bool loadBuffer(int soundId, const char* filePath);
    // OpenAL keeps its own copy; the caller still owns the data.
    bool loadBufferFromData(int soundId, const void* data, int format, int size, int frequency);
    bool unloadBuffer(int soundId);
    bool validateBufferId(int soundId) const;
    float bufferDurationInSeconds(int soundId) const;
    int bufferSizeInBytes(int soundId) const;
    int bufferFrequencyInHertz(int soundId) const;

    // Pan is the x of the source's position, negative to the left. Allocates nothing.
    unsigned int playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);

    void stopSourceGroup(int sourceGroupId);
    void stopSound(unsigned int sourceName);
    void stopAllSounds();
    void pauseSound(unsigned int sourceName);
    void pauseAllSounds();
    // Only a paused source starts again.
    void resumeSound(unsigned int sourceName);
    void resumeAllSounds();

    void setSourceGroupNonInterruptible(int sourceGroupId, bool nonInterruptible);
    // True silences the group (stopping its sounds first), false lets it play again.
    void setSourceGroupEnabled(int sourceGroupId, bool enabled);
    // The silenced flag that setSourceGroupEnabled writes; false for an invalid group.
    bool sourceGroupEnabled(int sourceGroupId) const;

    // The listener's gain, or the gain held while muted.
    float masterGain() const;
    void setMasterGain(float gain);
    bool mute() const override { return m_mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override;

    unsigned int sourceGroupTotal() const;
    ALCcontext* openALContext() const { return m_context; }
    int lastErrorCode() const { return m_lastErrorCode.load(); }
    bool functioning() const { return m_functioning; }
    bool getGainWorks() const { return m_gainWorks; }
    int sourceTotal() const { return m_sourceTotal; }
    int bufferTotal() const { return m_bufferTotal.load(std::memory_order_acquire); }
    // One of the buffer states, or -1 for an id that is not an index of the table.
    int bufferState(int soundId) const;

    // A source of the group taken out of its rotation and bound to the sound (autoreleased), or null.
    LSSoundSource* soundSourceForSound(int soundId, int sourceGroupId);

    // Loads the files on a thread of their own, in order; posts kLSN_AsynchLoadComplete there when
    // done. The engine waits for its batches when it goes.
    void loadBuffersAsynchronously(const std::vector<LSBufferLoadRequest>& requests);
    float asynchLoadProgress() const { return m_asynchLoadProgress.load(); }
    void setAsynchLoadProgress(float progress) { m_asynchLoadProgress = progress; }

    // The device the engine plays on (for loopback renders); null when not functioning.
    LSAudioDevice* audioDevice() const { return m_device.get(); }

    // After a source failed to start: posts kLSN_BadAlContext when no OpenAL context is current.
    static void announceFailedStart();

    // For sound sources: the group search (-1 for none), locking, and binding a source to a sound.
    int findSourceIndex(int sourceGroupId);
    void setSourceLocked(int sourceIndex, bool locked);
    bool attachSource(int sourceIndex, int soundId);
    unsigned int sourceName(int sourceIndex) const;
    void forgetSoundSource(LSSoundSource* source);

    LSSoundEngine(const LSSoundEngine&) = delete;
    LSSoundEngine& operator=(const LSSoundEngine&) = delete;

private:
    struct BufferEntry;
    struct SourceEntry;
    struct SourceGroup;
    struct Batch;

    // Entries live in segments that never move, so plays read them while a batch grows the table.
    static constexpr int kSegments = 11;

    bool startOpenAL();
    void createBuffers(int first, int last);
    void createSources();
    bool growTable(int soundId);
    BufferEntry* entry(int soundId) const;
    bool isValidGroup(int sourceGroupId) const;
    int inspectError();
    void clearError();
    void joinBatches(bool all);

    std::unique_ptr<SourceEntry[]> m_sources;
    int m_sourceTotal = 0;
    bool m_gainWorks = false;
    std::array<std::atomic<BufferEntry*>, kSegments> m_segments;
    std::atomic<int> m_bufferTotal { 0 };
    std::atomic<int> m_lastErrorCode { 0 };
    std::recursive_mutex m_loadLock;
    std::vector<SourceGroup> m_groups;
    std::atomic<float> m_asynchLoadProgress { 0.0f };
    bool m_functioning = false;
    float m_preMuteGain = 1.0f;
    bool m_mute = false;
    bool m_enabled = true;

    std::shared_ptr<LSAudioDevice> m_device;
    ALCcontext* m_context = nullptr;
    std::vector<LSSoundSource*> m_soundSources;
    std::mutex m_batchLock;
    std::vector<std::unique_ptr<Batch>> m_batches;
};

} // namespace lark
