/*
 * Streams one file through kBufferCount OpenAL buffers queued on a source in a context of the
 * player's own. create chooses a frame source (IMA4 in CAF decoded whole into memory, anything
 * else read through libsndfile as it goes), then makes the context, source and buffers. play
 * queues a first buffer, and refill, run by the feeder thread every 20 ms or by whoever drives the
 * player, recycles played buffers, decodes into them and notices the end. m_mutex guards the
 * playing state and every OpenAL call runs under a ContextScope; finishes reach the delegate
 * through the main-thread queue.
 */
#define AL_ALEXT_PROTOTYPES
#include "audio/LSStreamingPlayer.h"

#include "audio/LSAudioBytes.h"
#include "audio/LSAudioConfig.h"
#include "audio/LSAudioDevice.h"
#include "audio/LSAudioSession.h"
#include "audio/LSIma4Caf.h"
#include "audio/LSMainThreadQueue.h"
#include "audio/LSSndfileReader.h"

#include <AL/alext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace lark {

namespace {

// OpenAL calls of a player go to its own context on the calling thread, whatever is current for the
// process.
class ContextScope {
public:
    // Makes the context current for this thread only, leaving the process-wide current context
    // alone; the destructor restores what this thread had, so scopes nest.
    explicit ContextScope(ALCcontext* context)
        : m_previous(alcGetThreadContext())
    {
        alcSetThreadContext(context);
    }
    ~ContextScope() { alcSetThreadContext(m_previous); }

    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    ALCcontext* m_previous;
};

// With 4 buffers of 8192 frames at 44100 Hz about 0.74 s is queued, so refilling every 20 ms keeps
// well ahead.
constexpr auto kFeederPeriod = std::chrono::milliseconds(20);

} // namespace

// Interleaved 16-bit frames from the decoder, read in order and sought to any frame.
class LSStreamingPlayer::FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual int channels() const = 0;
    virtual int rate() const = 0;
    virtual int64_t frames() const = 0;
    // Frames read; 0 at the end; -1 on an error.
    virtual int64_t read(int16_t* out, int64_t count) = 0;
    virtual bool seek(int64_t frame) = 0;
};

namespace {

class SndfileFrames : public LSStreamingPlayer::FrameSource {
public:
    explicit SndfileFrames(std::unique_ptr<LSSndfileReader> reader) : m_reader(std::move(reader)) {}

    int channels() const override { return m_reader->channels(); }
    int rate() const override { return m_reader->sampleRate(); }
    int64_t frames() const override { return m_reader->frames(); }
    int64_t read(int16_t* out, int64_t count) override { return m_reader->readFrames(out, count); }
    bool seek(int64_t frame) override { return m_reader->seek(frame); }

private:
    std::unique_ptr<LSSndfileReader> m_reader;
};

// A file decoded whole up front (IMA4 in CAF, which libsndfile does not read).
class MemoryFrames : public LSStreamingPlayer::FrameSource {
public:
    MemoryFrames(int16_t* samples, int64_t frames, int channels, int rate)
        : m_samples(samples), m_frames(frames), m_channels(channels), m_rate(rate)
    {
    }
    ~MemoryFrames() override { std::free(m_samples); }

    int channels() const override { return m_channels; }
    int rate() const override { return m_rate; }
    int64_t frames() const override { return m_frames; }

    int64_t read(int16_t* out, int64_t count) override
    {
        // Reads at most what remains: with 1000 frames left and a count of 8192 it copies and
        // returns 1000; at the end it returns 0.
        const int64_t n = std::min(count, m_frames - m_position);
        std::memcpy(out, m_samples + m_position * m_channels, static_cast<size_t>(n * m_channels) * sizeof(int16_t));
        m_position += n;
        return n;
    }

    bool seek(int64_t frame) override
    {
        // Seeking to m_frames itself is allowed and leaves the next read returning 0.
        if (frame < 0 || frame > m_frames)
            return false;
        m_position = frame;
        return true;
    }

private:
    int16_t* m_samples;
    int64_t m_frames;
    int m_channels;
    int m_rate;
    int64_t m_position = 0;
};

} // namespace

std::unique_ptr<LSStreamingPlayer> LSStreamingPlayer::create(const std::string& path, std::string* error)
{
    // A failure returns null and writes the reason when error is given; the partly built player is
    // destroyed on the way out, and its destructor frees only names that are nonzero.
    auto fail = [error](const char* reason) -> std::unique_ptr<LSStreamingPlayer> {
        if (error)
            *error = reason;
        return nullptr;
    };
    std::shared_ptr<LSAudioDevice> device = LSAudioDevice::current();
    if (!device)
        return fail("no audio device is open");

    std::unique_ptr<LSStreamingPlayer> player(new LSStreamingPlayer());
    player->m_bytes = LSAudioBytes::openFile(path.c_str());
    if (!player->m_bytes)
        return fail("the file cannot be opened");
    if (LSIsIma4Caf(*player->m_bytes)) {
        int size = 0;
        int channels = 0;
        int rate = 0;
        void* samples =
            LSDecodeIma4Caf(*player->m_bytes, LSAudioConfig::maxDecodedBytes(), &size, &channels, &rate);
        if (!samples)
            return fail("the file cannot be decoded");
        // size is in bytes of 16-bit samples: 32768 bytes of stereo are 32768 / 4 = 8192 frames.
        player->m_frames = std::make_unique<MemoryFrames>(static_cast<int16_t*>(samples), size / (2 * channels), channels, rate);
    } else if (std::unique_ptr<LSSndfileReader> reader = LSSndfileReader::open(*player->m_bytes)) {
        player->m_frames = std::make_unique<SndfileFrames>(std::move(reader));
    } else {
        return fail("the file cannot be decoded");
    }
    player->m_channels = player->m_frames->channels();
    player->m_rate = player->m_frames->rate();
    // Only mono and stereo map to a 16-bit OpenAL format, and the time arithmetic divides by the
    // rate.
    if (player->m_channels < 1 || player->m_channels > 2 || player->m_rate < 1)
        return fail("the file has more than 2 channels or no sample rate");
    player->m_format = player->m_channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;

    player->m_context = device->createContext();
    if (!player->m_context)
        return fail("the audio device refuses a context");
    player->m_device = device;
    {
        ContextScope scope(player->m_context);
        // Clears any pending error so the checks below see only the generation calls.
        alGetError();
        alGenSources(1, &player->m_source);
        if (alGetError() != AL_NO_ERROR) {
            // A zero name tells the destructor there is nothing to delete.
            player->m_source = 0;
            return fail("OpenAL has no source left");
        }
        alGenBuffers(kBufferCount, player->m_buffers.data());
        if (alGetError() != AL_NO_ERROR) {
            player->m_buffers.fill(0);
            return fail("OpenAL has no buffer left");
        }
    }
    // One buffer's worth of interleaved samples, reused for every decode: 8192 × 2 = 16384 samples
    // for stereo.
    player->m_chunk.resize(static_cast<size_t>(kFramesPerBuffer * player->m_channels));
    player->m_free.assign(player->m_buffers.begin(), player->m_buffers.end());
    // Posted finishes hold this indirection instead of the player; the destructor nulls it.
    player->m_self = std::make_shared<LSStreamingPlayer*>(player.get());

    LSAudioSession::sharedInstance()->addPlayer(player.get());
    LSMainThreadQueue::attachToMainRunLoop();
    // Without the feeder, refill has to be called from outside.
    if (LSAudioConfig::streamFeeder())
        player->m_feeder = std::thread([p = player.get()] { p->feed(); });
    return player;
}

LSStreamingPlayer::~LSStreamingPlayer()
{
    // The feeder is stopped first, so no refill runs while the player is torn down.
    if (m_feeder.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_feederMutex);
            m_feederQuit = true;
        }
        m_feederWake.notify_all();
        m_feeder.join();
    }
    // m_self is set only once create got that far, so only then was the player added to the
    // session.
    if (m_self) {
        *m_self = nullptr;
        LSAudioSession::sharedInstance()->removePlayer(this);
    }
    if (m_context) {
        {
            ContextScope scope(m_context);
            if (m_source) {
                alSourceStop(m_source);
                alSourcei(m_source, AL_BUFFER, 0);
                alDeleteSources(1, &m_source);
            }
            for (ALuint buffer : m_buffers) {
                if (buffer)
                    alDeleteBuffers(1, &buffer);
            }
        }
        // Destroyed after the scope has restored this thread's previous context, so it is no
        // longer current here.
        alcDestroyContext(m_context);
    }
}

void LSStreamingPlayer::feed()
{
    std::unique_lock<std::mutex> lock(m_feederMutex);
    while (!m_feederQuit) {
        // refill runs without m_feederMutex, so the destructor can set m_feederQuit without
        // waiting for a decode.
        lock.unlock();
        refill();
        lock.lock();
        // Wakes after 20 ms, on play's notify, or at once when quit is set.
        m_feederWake.wait_for(lock, kFeederPeriod, [this] { return m_feederQuit; });
    }
}

bool LSStreamingPlayer::prepareToPlay()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ContextScope scope(m_context);
    // One buffer is enough to start; the refill after play decodes the rest, on the feeder's thread.
    fillLocked(1);
    return true;
}

bool LSStreamingPlayer::play()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A play while playing succeeds without touching the source.
        if (m_playing)
            return true;
        ContextScope scope(m_context);
        // Nothing queued (never prepared, a seek while paused, or after a finish): one buffer is
        // decoded now, and a file yielding nothing makes play fail.
        if (m_queued.empty())
            fillLocked(1);
        if (m_queued.empty())
            return false;
        m_playing = true;
        alSourcePlay(m_source);
    }
    // Outside m_mutex, so the feeder fills the remaining buffers right away instead of after its
    // wait.
    m_feederWake.notify_all();
    return true;
}

void LSStreamingPlayer::pause()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_playing)
        return;
    m_playing = false;
    ContextScope scope(m_context);
    alSourcePause(m_source);
}

void LSStreamingPlayer::stop()
{
    pause();
}

bool LSStreamingPlayer::isPlaying() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_playing;
}

double LSStreamingPlayer::currentTime() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // With nothing queued the position is the read frame: frame 88200 at 44100 Hz is 2.0 s.
    if (m_queued.empty())
        return static_cast<double>(m_readFrame) / m_rate;
    ALint offset = 0;
    {
        ContextScope scope(m_context);
        alGetSourcei(m_source, AL_SAMPLE_OFFSET, &offset);
    }
    // The offset counts from the first buffer still queued, across loop wraps.
    int64_t rest = offset;
    // Walks the queue to the buffer holding the offset: buffers starting at frames 0 and 8192 with
    // 8192 frames each put offset 10000 at frame 8192 + 1808.
    for (int i = 0; i < m_queued.count; ++i) {
        const Queued& queued = m_queued.at(i);
        if (rest < queued.frames)
            return static_cast<double>(queued.startFrame + rest) / m_rate;
        rest -= queued.frames;
    }
    // An offset past every queued buffer reads as the end of the last one.
    const Queued& last = m_queued.at(m_queued.count - 1);
    return static_cast<double>(last.startFrame + last.frames) / m_rate;
}

void LSStreamingPlayer::setCurrentTime(double seconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int64_t total = std::max<int64_t>(m_frames->frames(), 0);
    // NaN, infinite, zero or negative times go to frame 0; 2.5 s at 44100 Hz is frame 110250, then
    // clamped to the length.
    int64_t frame = std::isfinite(seconds) && seconds > 0 ? static_cast<int64_t>(seconds * m_rate) : 0;
    frame = std::min(frame, total);
    ContextScope scope(m_context);
    // Everything queued was decoded from the old position, so it is dropped.
    unqueueAllLocked();
    if (!m_frames->seek(frame))
        frame = m_frames->seek(0) ? 0 : frame;
    m_readFrame = frame;
    // Clears the end so fillLocked decodes again from the new place.
    m_endOfData = false;
    // A paused player only moves; the next play decodes its first buffer.
    if (m_playing) {
        fillLocked();
        alSourcePlay(m_source);
    }
}

double LSStreamingPlayer::duration() const
{
    return m_rate > 0 ? static_cast<double>(std::max<int64_t>(m_frames->frames(), 0)) / m_rate : 0.0;
}

float LSStreamingPlayer::volume() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_volume;
}

void LSStreamingPlayer::setVolume(float volume)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_volume = volume;
    ContextScope scope(m_context);
    alSourcef(m_source, AL_GAIN, volume);
}

int LSStreamingPlayer::numberOfLoops() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_numberOfLoops;
}

void LSStreamingPlayer::setNumberOfLoops(int loops)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_numberOfLoops = loops;
    // The remaining count restarts as well, so a change during a play counts from the next end.
    m_loopsLeft = loops;
    // Buffers decoded ahead may have met the end already; with loops there is more to come.
    if (loops != 0)
        m_endOfData = false;
}

void LSStreamingPlayer::unqueueAllLocked()
{
    // Stopping marks every queued buffer processed, and setting AL_BUFFER to 0 then empties the
    // queue, so each buffer can return to m_free.
    alSourceStop(m_source);
    alSourcei(m_source, AL_BUFFER, 0);
    for (int i = 0; i < m_queued.count; ++i)
        m_free.push_back(m_queued.at(i).buffer);
    m_queued.clear();
}

// Decodes into free buffers, at most that many, and queues them, going back to the start while loops
// are left.
void LSStreamingPlayer::fillLocked(int most)
{
    int filled = 0;
    while (filled < most && !m_free.empty() && !m_endOfData) {
        const int64_t got = m_frames->read(m_chunk.data(), kFramesPerBuffer);
        if (got > 0) {
            ++filled;
            const ALuint buffer = m_free.back();
            m_free.pop_back();
            // Bytes are frames × channels × 2: 8192 stereo frames are 32768 bytes.
            alBufferData(buffer, m_format, m_chunk.data(), static_cast<ALsizei>(got * m_channels * 2), m_rate);
            alSourceQueueBuffers(m_source, 1, &buffer);
            // startFrame is the file frame the buffer begins at, to which currentTime adds the
            // source's offset.
            m_queued.push_back({ buffer, m_readFrame, got });
            m_readFrame += got;
        }
        // Only a full read continues; a short read, 0 or -1 is handled as the end.
        if (got == kFramesPerBuffer)
            continue;
        // The end of the data (or a decoding error, which ends it too).
        const bool somethingToLoop = m_readFrame > 0 && got >= 0;
        if (m_loopsLeft != 0 && somethingToLoop && m_frames->seek(0)) {
            // A negative count is never decremented, so it loops forever.
            if (m_loopsLeft > 0)
                --m_loopsLeft;
            m_readFrame = 0;
        } else {
            m_endOfData = true;
        }
    }
}

// Rearms for the next play: from the start, with the full loop count.
void LSStreamingPlayer::finishLocked()
{
    m_playing = false;
    m_endOfData = false;
    m_loopsLeft = m_numberOfLoops;
    m_readFrame = m_frames->seek(0) ? 0 : m_readFrame;
    // The lambda holds the shared pointer, not this, so a finish drained after the player is gone
    // finds null.
    std::shared_ptr<LSStreamingPlayer*> self = m_self;
    LSMainThreadQueue::post([self] {
        LSStreamingPlayer* player = *self;
        if (player && player->m_delegate)
            player->m_delegate->audioPlayerDidFinishPlaying(player, true);
    });
}

void LSStreamingPlayer::refill()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_playing)
        return;
    ContextScope scope(m_context);
    ALint processed = 0;
    alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
    // Each processed buffer comes off the front of the source's queue, matching the ring's oldest
    // entry.
    while (processed-- > 0 && !m_queued.empty()) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(m_source, 1, &buffer);
        m_queued.pop_front();
        m_free.push_back(buffer);
    }
    fillLocked();
    // Nothing queued after a fill means the file and its loops are done.
    if (m_queued.empty()) {
        finishLocked();
        return;
    }
    ALint state = 0;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    // A source that ran dry before the next buffers came stops; it goes on from them.
    if (state != AL_PLAYING)
        alSourcePlay(m_source);
}

void LSStreamingPlayer::deliverPendingEvents()
{
    LSMainThreadQueue::drain();
}

void LSStreamingPlayer::interruptionBegan()
{
    // Pauses before telling the delegate; interruptionEnded does not resume play by itself.
    pause();
    if (m_delegate)
        m_delegate->audioPlayerBeginInterruption(this);
}

void LSStreamingPlayer::interruptionEnded()
{
    if (m_delegate)
        m_delegate->audioPlayerEndInterruption(this);
}

} // namespace lark
