#pragma once
// libsndfile reading through LSAudioBytes, so that files and memory take one road. Frames come as
// interleaved signed 16-bit samples.

#include <cstdint>
#include <memory>

namespace lark {

class LSAudioBytes;
struct LSSndfileCursor;

class LSSndfileReader {
public:
    // Null when libsndfile does not know the bytes. They are not copied and must outlive the reader.
    static std::unique_ptr<LSSndfileReader> open(LSAudioBytes& bytes);
    ~LSSndfileReader();

    int channels() const { return m_channels; }
    int sampleRate() const { return m_sampleRate; }
    // What the header says; the data may hold fewer.
    int64_t frames() const { return m_frames; }

    // Reads up to count frames; returns how many it read, or -1 when libsndfile reports an error.
    int64_t readFrames(int16_t* out, int64_t count);
    bool seek(int64_t frame);

    LSSndfileReader(const LSSndfileReader&) = delete;
    LSSndfileReader& operator=(const LSSndfileReader&) = delete;

private:
    LSSndfileReader();

    std::unique_ptr<LSSndfileCursor> m_cursor;
    void* m_file = nullptr;
    int m_channels = 0;
    int m_sampleRate = 0;
    int64_t m_frames = 0;
};

} // namespace lark
