/*
 * Connects libsndfile's virtual I/O to an LSAudioBytes, so that files and memory are read the same
 * way. A cursor pairs the bytes with a read position. The static callbacks work out the length,
 * seek, read and tell through that cursor. open hands the cursor to sf_open_virtual as its user
 * data. The reader owns both the cursor and the SNDFILE handle, and the cursor must exist before
 * the open call, because libsndfile reads the header through the callbacks during that call.
 */
#include "audio/LSSndfileReader.h"

#include "audio/LSAudioBytes.h"

#include <sndfile.h>

#include <cstdio>

namespace lark {

// The position may lie past the end of the bytes; readBytes then gets nothing from readAt and
// reports 0.
struct LSSndfileCursor {
    LSAudioBytes* bytes;
    sf_count_t position = 0;
};

namespace {

LSSndfileCursor& cursorOf(void* data)
{
    return *static_cast<LSSndfileCursor*>(data);
}

sf_count_t fileLength(void* data)
{
    return cursorOf(data).bytes->size();
}

// The base comes from whence, and then the offset is added. With 100 bytes, SEEK_END with offset
// -10 gives 90. A result below 0, a result past INT64_MAX or an unknown whence returns -1 and
// leaves the position unchanged.
sf_count_t seekTo(sf_count_t offset, int whence, void* data)
{
    LSSndfileCursor& cursor = cursorOf(data);
    sf_count_t base = 0;
    if (whence == SEEK_CUR)
        base = cursor.position;
    else if (whence == SEEK_END)
        base = cursor.bytes->size();
    else if (whence != SEEK_SET)
        return -1;
    // Positions past the end are allowed, as with a file; reads there give nothing.
    if ((offset < 0 && base + offset < 0) || (offset > 0 && base > INT64_MAX - offset))
        return -1;
    cursor.position = base + offset;
    return cursor.position;
}

// The cursor advances only by what readAt delivered, so a short read near the end leaves the
// position exactly at the end of the data.
sf_count_t readBytes(void* out, sf_count_t count, void* data)
{
    if (count <= 0)
        return 0;
    LSSndfileCursor& cursor = cursorOf(data);
    const size_t got = cursor.bytes->readAt(cursor.position, out, static_cast<size_t>(count));
    cursor.position += static_cast<sf_count_t>(got);
    return static_cast<sf_count_t>(got);
}

// The reader only opens in SFM_READ mode, so writes report zero bytes written.
sf_count_t writeBytes(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t tell(void* data)
{
    return cursorOf(data).position;
}

// libsndfile's SF_VIRTUAL_IO takes its fields in this order: length, seek, read, write, tell.
SF_VIRTUAL_IO s_io = { fileLength, seekTo, readBytes, writeBytes, tell };

} // namespace

LSSndfileReader::LSSndfileReader() = default;

std::unique_ptr<LSSndfileReader> LSSndfileReader::open(LSAudioBytes& bytes)
{
    std::unique_ptr<LSSndfileReader> reader(new LSSndfileReader());
    // The cursor is held on the heap, so its address stays fixed for libsndfile as long as the
    // reader lives.
    reader->m_cursor.reset(new LSSndfileCursor { &bytes });
    SF_INFO info = SF_INFO();
    SNDFILE* file = sf_open_virtual(&s_io, SFM_READ, &info, reader->m_cursor.get());
    // Returning here destroys the reader with m_file still null, so the destructor skips sf_close.
    if (!file)
        return nullptr;
    reader->m_file = file;
    reader->m_channels = info.channels;
    reader->m_sampleRate = info.samplerate;
    reader->m_frames = info.frames;
    return reader;
}

LSSndfileReader::~LSSndfileReader()
{
    if (m_file)
        sf_close(static_cast<SNDFILE*>(m_file));
}

int64_t LSSndfileReader::readFrames(int16_t* out, int64_t count)
{
    SNDFILE* file = static_cast<SNDFILE*>(m_file);
    const sf_count_t got = sf_readf_short(file, out, count);
    // A short count with no libsndfile error means the data ended, so the partial count is
    // returned.
    if (got < count && sf_error(file) != SF_ERR_NO_ERROR)
        return -1;
    return got;
}

bool LSSndfileReader::seek(int64_t frame)
{
    // sf_seek returns the new frame offset, or -1 on failure, so only an exact match counts as
    // success.
    return sf_seek(static_cast<SNDFILE*>(m_file), frame, SEEK_SET) == frame;
}

} // namespace lark
