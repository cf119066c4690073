#pragma once
// Plays one sound file by streaming it: a few OpenAL buffers, decoded a piece at a time, queued on a
// source of its own context (so the effects' listener gain leaves it alone) on the current audio
// device. Stands in for the platform's audio player.

#include "audio/LSStreamingPlayerDelegate.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lark {

class LSAudioBytes;
class LSAudioDevice;

class LSStreamingPlayer {
public:
    static constexpr int kBufferCount = 4;
    static constexpr int kFramesPerBuffer = 8192;

    // Null, with the reason in error, when there is no audio device or the file cannot be decoded
    // (formats as the general decoder's: whatever libsndfile reads, and IMA4 in CAF; 1 or 2 channels).
    static std::unique_ptr<LSStreamingPlayer> create(const std::string& path, std::string* error);
    // Stops the sound.
    ~LSStreamingPlayer();

    // Decodes the first buffer ahead of play; the refills after play decode the rest.
    bool prepareToPlay();
    void setDelegate(LSStreamingPlayerDelegate* delegate) { m_delegate = delegate; }

    // Plays from the current time.
    bool play();
    void pause();
    // As pause: the current time stays.
    void stop();
    bool isPlaying() const;

    double currentTime() const;
    // Clamped to the file's length.
    void setCurrentTime(double seconds);
    double duration() const;

    float volume() const;
    void setVolume(float volume);
    // 0 plays once, n plays n + 1 times, a negative count forever.
    int numberOfLoops() const;
    void setNumberOfLoops(int loops);

    // Moves played buffers out and decoded ones in, restarts a source that ran dry, and notices the
    // end of a play. The feeder thread calls it; without one, whoever drives the player does. Any
    // thread.
    void refill();
    // Main thread: delivers the finishes that refills noticed.
    static void deliverPendingEvents();

    // From the audio session.
    void interruptionBegan();
    void interruptionEnded();

    LSStreamingPlayer(const LSStreamingPlayer&) = delete;
    LSStreamingPlayer& operator=(const LSStreamingPlayer&) = delete;

    // Where the decoded frames come from (defined with the player).
    class FrameSource;

private:
    struct Queued {
        ALuint buffer;
        int64_t startFrame;
        int64_t frames;
    };
    // The buffers on the source's queue, oldest first: a ring, so that streaming allocates nothing.
    struct QueuedRing {
        std::array<Queued, kBufferCount> items {};
        int first = 0;
        int count = 0;
        bool empty() const { return count == 0; }
        const Queued& at(int i) const { return items[(first + i) % kBufferCount]; }
        void push_back(const Queued& queued) { items[(first + count++) % kBufferCount] = queued; }
        void pop_front()
        {
            first = (first + 1) % kBufferCount;
            --count;
        }
        void clear() { first = count = 0; }
    };

    LSStreamingPlayer() = default;
    void fillLocked(int most = kBufferCount);
    void unqueueAllLocked();
    void finishLocked();
    void feed();

    std::unique_ptr<LSAudioBytes> m_bytes;
    std::unique_ptr<FrameSource> m_frames;
    std::shared_ptr<LSAudioDevice> m_device;
    ALCcontext* m_context = nullptr;
    ALuint m_source = 0;
    std::array<ALuint, kBufferCount> m_buffers {};
    ALenum m_format = 0;
    int m_channels = 0;
    int m_rate = 0;

    mutable std::mutex m_mutex;
    std::vector<int16_t> m_chunk;
    std::vector<ALuint> m_free;
    QueuedRing m_queued;
    int64_t m_readFrame = 0;
    bool m_endOfData = false;
    bool m_playing = false;
    int m_numberOfLoops = 0;
    int m_loopsLeft = 0;
    float m_volume = 1.0f;
    LSStreamingPlayerDelegate* m_delegate = nullptr;
    // Shared with the finishes in flight; cleared when the player goes.
    std::shared_ptr<LSStreamingPlayer*> m_self;

    std::thread m_feeder;
    std::mutex m_feederMutex;
    std::condition_variable m_feederWake;
    bool m_feederQuit = false;
};

} // namespace lark
