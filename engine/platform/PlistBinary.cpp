// Reading binary ("bplist00") property lists. The file is untrusted: every offset, count and
// reference is checked against the buffer before it is used.

#include "platform/PlistValue.h"

#include <cstring>
#include <utility>

namespace lark {

namespace {

// Parses a binary property list from a byte buffer into a PlistValue tree. parseBinary rejects a
// null buffer and hands the rest to a BinaryPlistReader, whose read checks the header and the
// 32-byte trailer and then walks from the top object. readObject dispatches on each object's
// marker byte and recurses through readContainer for arrays and dictionaries. Three limits are
// shared across the whole walk: a node budget, a byte budget for copied text and data, and a
// per-object on-path flag that rejects cycles. Any failure fails the whole parse, and out may then
// hold part of a tree.
const size_t kHeaderSize = 8;
const size_t kTrailerSize = 32;
// Text and data copied into the tree beyond sixteen times the file's size; shared objects can
// otherwise make a small file expand without bound.
const size_t kExtraByteBudget = 64u << 20;

// Reads size bytes as one big-endian unsigned number; e.g. bytes 01 02 give 0x0102 = 258, and size
// 0 gives 0. Every caller keeps size at most 8, so nothing is shifted out.
uint64_t readBigEndian(const unsigned char* p, size_t size)
{
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i)
        value = (value << 8) | p[i];
    return value;
}

// Chooses 1 to 4 UTF-8 bytes by range; e.g. U+00E9 takes the two-byte branch: 0xC0|3 = 0xC3, then
// 0x80|0x29 = 0xA9. readUtf16 passes at most 0x10FFFF, with surrogates already replaced.
void appendUtf8(uint32_t codePoint, std::string& out)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// Holds the buffer and the trailer's fields for one parse. read must run first, because it sets
// the sizes, table offset, flags and budgets that every other member relies on.
class BinaryPlistReader {
public:
    BinaryPlistReader(const unsigned char* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }

    bool read(PlistValue& out)
    {
        // Anything shorter than 42 bytes (8 of header, 32 of trailer, 2 more) is refused before
        // the trailer is touched, so the trailer reads below stay inside the buffer.
        if (m_size < kHeaderSize + kTrailerSize + 2 || memcmp(m_data, "bplist00", kHeaderSize) != 0)
            return false;
        const unsigned char* trailer = m_data + m_size - kTrailerSize;
        m_offsetSize = trailer[6];
        m_refSize = trailer[7];
        const uint64_t objectCount = readBigEndian(trailer + 8, 8);
        const uint64_t topObject = readBigEndian(trailer + 16, 8);
        const uint64_t tableOffset = readBigEndian(trailer + 24, 8);
        // Widths outside 1 to 8 are refused because readBigEndian is only ever given at most eight
        // bytes.
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return false;
        // Objects lie between the header and the offset table, which ends where the trailer begins.
        const size_t tableEnd = m_size - kTrailerSize;
        // A table starting exactly at tableEnd passes this check but fails the next one, since
        // (tableEnd - tableOffset) / m_offsetSize is then 0.
        if (tableOffset <= kHeaderSize || tableOffset > tableEnd)
            return false;
        // Dividing rather than multiplying keeps this free of overflow: with 20 table bytes and
        // 2-byte offsets, at most 10 entries fit, so a claim of 11 objects is refused.
        if (objectCount == 0 || objectCount > (tableEnd - tableOffset) / m_offsetSize
            || topObject >= objectCount)
            return false;
        m_objectCount = static_cast<size_t>(objectCount);
        m_tableOffset = static_cast<size_t>(tableOffset);
        m_onPath.assign(m_objectCount, false);
        // Each readObject call spends one node, so an N-byte file yields at most N nodes, however
        // often shared objects are referenced.
        m_nodeBudget = m_size;
        // E.g. a 1,000-byte file may copy 16,000 bytes plus 64 MiB; for huge sizes the test
        // saturates at SIZE_MAX instead of wrapping.
        m_byteBudget
            = m_size <= (SIZE_MAX - kExtraByteBudget) / 16 ? m_size * 16 + kExtraByteBudget : SIZE_MAX;
        return readObject(static_cast<size_t>(topObject), 0, out);
    }

private:
    // The start of an object, or 0 when its offset table entry is out of range.
    size_t objectOffset(size_t ref) const
    {
        // The entry lies inside the table because read checked that objectCount entries fit there
        // and readObject checks ref first. Offsets inside the header or at or past the table map
        // to 0, which readObject treats as failure.
        const uint64_t offset = readBigEndian(m_data + m_tableOffset + ref * m_offsetSize, m_offsetSize);
        return offset >= kHeaderSize && offset < m_tableOffset ? static_cast<size_t>(offset) : 0;
    }

    // Reads the count of a marker: its low nibble, or an integer object after it when that is 15.
    bool readCount(unsigned nibble, size_t& pos, uint64_t& count) const
    {
        // Counts 0 to 14 sit in the marker itself; e.g. marker 0x53 gives count 3.
        if (nibble != 0xF) {
            count = nibble;
            return true;
        }
        if (pos >= m_tableOffset)
            return false;
        const unsigned marker = m_data[pos++];
        // The follower must be marker 0x10 to 0x13, meaning 1, 2, 4 or 8 bytes; e.g. 0x5F 0x11
        // 0x01 0x2C gives a count of 0x012C = 300.
        if ((marker >> 4) != 0x1 || (marker & 0xF) > 3)
            return false;
        const size_t size = size_t(1) << (marker & 0xF);
        if (size > m_tableOffset - pos)
            return false;
        count = readBigEndian(m_data + pos, size);
        pos += size;
        // An 8-byte count with its top bit set is refused; shorter counts are at most 2^32 - 1.
        return size < 8 || count <= static_cast<uint64_t>(INT64_MAX);
    }

    // Fails without spending when the budget is short. Bytes already spent are not returned when a
    // later step of the parse fails.
    bool takeBytes(size_t size)
    {
        if (size > m_byteBudget)
            return false;
        m_byteBudget -= size;
        return true;
    }

    bool readObject(size_t ref, int depth, PlistValue& out)
    {
        // Refuses a ref outside the table, an object already open higher up the path (a cycle), a
        // depth past PlistValue::kMaxDepth, or a spent node budget. An object shared by two
        // parents is read again for each parent, and each read spends budget.
        if (ref >= m_objectCount || m_onPath[ref] || depth > PlistValue::kMaxDepth || m_nodeBudget == 0)
            return false;
        --m_nodeBudget;
        size_t pos = objectOffset(ref);
        if (pos == 0)
            return false;
        const unsigned marker = m_data[pos++];
        const unsigned nibble = marker & 0xF;
        // Bytes from just after the marker up to the offset table: the bound each fixed-size
        // payload is checked against.
        const size_t remaining = m_tableOffset - pos;
        switch (marker >> 4) {
        case 0x0:
            // Only 0x08 (false) and 0x09 (true) are accepted in this group; 0x00 and every other
            // low nibble fail.
            if (marker == 0x08 || marker == 0x09) {
                out = PlistValue::boolean(marker == 0x09);
                return true;
            }
            return false;
        case 0x1:
            return readInteger(pos, nibble, out);
        case 0x2: {
            // Nibble 2 is a 4-byte float and nibble 3 an 8-byte double; any other nibble fails.
            if ((nibble != 2 && nibble != 3) || (size_t(1) << nibble) > remaining)
                return false;
            out = PlistValue::real(readReal(pos, nibble));
            return true;
        }
        case 0x3:
            if (nibble != 3 || 8 > remaining)
                return false;
            out = PlistValue::date(readReal(pos, 3));
            return true;
        case 0x4:
        case 0x5: {
            uint64_t length = 0;
            // The length check keeps the copy inside the object area, and takeBytes charges it to
            // the byte budget before the string is built.
            if (!readCount(nibble, pos, length) || length > m_tableOffset - pos || !takeBytes(length))
                return false;
            std::string bytes(reinterpret_cast<const char*>(m_data + pos), static_cast<size_t>(length));
            out = (marker >> 4) == 0x4 ? PlistValue::data(std::move(bytes))
                                       : PlistValue::string(std::move(bytes));
            return true;
        }
        case 0x6:
            return readUtf16(pos, nibble, out);
        case 0x8: {
            // A keyed-archive reference, given the form it has in XML.
            if (nibble + 1u > 8 || nibble + 1u > remaining)
                return false;
            out = PlistValue::dictionary();
            // Marker 0x8n holds n+1 unsigned bytes, with n at most 7; e.g. 0x81 0x01 0x00 gives
            // CF$UID 256.
            out.append("CF$UID", PlistValue::unsignedInteger(readBigEndian(m_data + pos, nibble + 1u)));
            return true;
        }
        case 0xA:
        case 0xC:
        case 0xD:
            // Markers 0xA and 0xC both become arrays; only 0xD becomes a dictionary.
            return readContainer(ref, marker >> 4 == 0xD, pos, nibble, depth, out);
        default:
            // High nibbles 0x7, 0x9, 0xB, 0xE and 0xF are refused.
            return false;
        }
    }

    bool readInteger(size_t pos, unsigned nibble, PlistValue& out) const
    {
        // Nibble n means 2^n bytes, so 0 to 4 give 1, 2, 4, 8 or 16 bytes.
        if (nibble > 4)
            return false;
        const size_t size = size_t(1) << nibble;
        if (size > m_tableOffset - pos)
            return false;
        if (size == 16) {
            // Sixteen bytes hold either an unsigned 64-bit value or a sign-extended negative one.
            const uint64_t high = readBigEndian(m_data + pos, 8);
            const uint64_t low = readBigEndian(m_data + pos + 8, 8);
            if (high == 0) {
                out = PlistValue::unsignedInteger(low);
                return true;
            }
            // E.g. a high word of all ones with a low word of all ones is -1. A low word with bit
            // 63 clear, or any other high word, does not fit in 64 bits and is refused.
            if (high == UINT64_MAX && (low >> 63) == 1) {
                out = PlistValue::integer(static_cast<int64_t>(low));
                return true;
            }
            return false;
        }
        // So 4 bytes of FF read as 4294967295, while 8 bytes of FF read as -1.
        const uint64_t value = readBigEndian(m_data + pos, size);
        // Shorter integers are unsigned; eight bytes are two's complement.
        out = size == 8 ? PlistValue::integer(static_cast<int64_t>(value))
                        : PlistValue::unsignedInteger(value);
        return true;
    }

    double readReal(size_t pos, unsigned nibble) const
    {
        // Assembles the bits as an integer before copying them into the float or double, so the
        // result does not depend on host byte order; a float is widened on return.
        const uint64_t bits = readBigEndian(m_data + pos, size_t(1) << nibble);
        if (nibble == 2) {
            const uint32_t narrow = static_cast<uint32_t>(bits);
            float value;
            memcpy(&value, &narrow, sizeof(value));
            return value;
        }
        double value;
        memcpy(&value, &bits, sizeof(value));
        return value;
    }

    bool readUtf16(size_t pos, unsigned nibble, PlistValue& out)
    {
        uint64_t units = 0;
        // Each unit takes 2 input bytes. The charge of 3 budget bytes per unit covers the longest
        // UTF-8 any unit yields: 3 for a single unit, 4 for a surrogate pair's two units.
        if (!readCount(nibble, pos, units) || units > (m_tableOffset - pos) / 2 || !takeBytes(units * 3))
            return false;
        std::string text;
        text.reserve(static_cast<size_t>(units));
        const unsigned char* p = m_data + pos;
        const unsigned char* end = p + units * 2;
        while (p < end) {
            uint32_t unit = static_cast<uint32_t>(p[0] << 8 | p[1]);
            p += 2;
            // E.g. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate at
            // the end, or one not followed by a low surrogate, falls through to the replacement
            // below.
            if (unit >= 0xD800 && unit < 0xDC00 && p < end) {
                const uint32_t next = static_cast<uint32_t>(p[0] << 8 | p[1]);
                if (next >= 0xDC00 && next < 0xE000) {
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
                    p += 2;
                }
            }
            // A lone surrogate has no UTF-8 form.
            if (unit >= 0xD800 && unit < 0xE000)
                unit = 0xFFFD;
            appendUtf8(unit, text);
        }
        out = PlistValue::string(std::move(text));
        return true;
    }

    bool readContainer(size_t ref, bool isDictionary, size_t pos, unsigned nibble, int depth, PlistValue& out)
    {
        uint64_t count = 0;
        if (!readCount(nibble, pos, count))
            return false;
        // Dictionaries store count key refs followed by count value refs; e.g. 3 entries with
        // 2-byte refs need 12 bytes. Testing count against m_tableOffset first keeps count * 2
        // from overflowing.
        const uint64_t refCount = isDictionary ? count * 2 : count;
        if (count > m_tableOffset || refCount > (m_tableOffset - pos) / m_refSize)
            return false;
        out = isDictionary ? PlistValue::dictionary() : PlistValue::array();
        out.reserve(static_cast<size_t>(count));
        // Marks the object while its contents are read, so a reference back to it fails.
        m_onPath[ref] = true;
        const unsigned char* refs = m_data + pos;
        bool ok = true;
        for (size_t i = 0; ok && i < count; ++i) {
            // For a dictionary the value ref sits in the second half, at index count + i; for an
            // array it sits at index i.
            const uint64_t valueRef
                = readBigEndian(refs + (isDictionary ? count + i : i) * m_refSize, m_refSize);
            if (valueRef >= m_objectCount) {
                ok = false;
                break;
            }
            PlistValue value;
            if (!isDictionary) {
                ok = readObject(static_cast<size_t>(valueRef), depth + 1, value);
                if (ok)
                    out.append(std::move(value));
                continue;
            }
            const uint64_t keyRef = readBigEndian(refs + i * m_refSize, m_refSize);
            PlistValue key;
            // A key is read before its value, and any key that is not isString() fails the whole
            // parse.
            ok = keyRef < m_objectCount && readObject(static_cast<size_t>(keyRef), depth + 1, key)
                && key.isString() && readObject(static_cast<size_t>(valueRef), depth + 1, value);
            if (ok)
                out.append(key.text(), std::move(value));
        }
        // Cleared on success and on failure alike, so the same object may still appear under
        // another parent; only a reference back into the current path counts as a cycle.
        m_onPath[ref] = false;
        return ok;
    }

    const unsigned char* m_data;
    size_t m_size;
    size_t m_offsetSize = 0;
    size_t m_refSize = 0;
    size_t m_objectCount = 0;
    size_t m_tableOffset = 0;
    std::vector<bool> m_onPath;
    size_t m_nodeBudget = 0;
    size_t m_byteBudget = 0;
};

} // namespace

// A null pointer fails at once; non-null data with a size under 42 fails read's length check.
bool PlistValue::parseBinary(const unsigned char* data, size_t size, PlistValue& out)
{
    if (!data)
        return false;
    return BinaryPlistReader(data, size).read(out);
}

} // namespace lark
