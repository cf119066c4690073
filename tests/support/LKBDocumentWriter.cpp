/*
 * Builds the binary LKB documents that tests feed to the reader, writing the body first and the
 * header after it. Strings go into a shared table through cached(), which writes the table index
 * into the body. Because the header lists the table, it can only be written once the body has
 * gathered every string. LKBBitWriter packs single bits least-significant first, and every
 * whole-byte write and gamma code ends byte-aligned. The lkb value writers are closures that
 * writeNode runs when it reaches a keyframe or property.
 */
#include "LKBDocumentWriter.h"

#include <cmath>
#include <cstring>

namespace lark::testing {

// A new byte is started only when the bit position wraps to 0, so bits fill each byte from bit 0
// upward.
void LKBBitWriter::bit(bool value)
{
    if (m_bit == 0)
        bytes.push_back(0);
    if (value)
        bytes.back() |= static_cast<uint8_t>(1u << m_bit);
    m_bit = (m_bit + 1) % 8;
}

// Writes an Elias-style gamma code: n zero bits, a one, then the n bits below the top bit. For
// example, v=5 (binary 101) gives n=2 and the bits 0,0,1,0,1.
void LKBBitWriter::gamma(uint64_t v)
{
    int n = 0;
    while ((v >> (n + 1)) != 0)
        ++n;
    for (int i = 0; i < n; ++i)
        bit(false);
    bit(true);
    for (int i = n - 1; i >= 0; --i)
        bit(((v >> i) & 1u) != 0);
    // Resetting the position makes the next bit() start a fresh byte, so each code ends on a byte
    // boundary.
    m_bit = 0;
}

void LKBBitWriter::byte(uint8_t value)
{
    m_bit = 0;
    bytes.push_back(value);
}

// Common values take a one-byte tag (0 through 3). Whole numbers under a million take tag 4 plus a
// signed integer. Anything else falls through to floatRaw.
void LKBBitWriter::floatValue(float value)
{
    if (value == 0.0f)
        byte(0);
    else if (value == 1.0f)
        byte(1);
    else if (value == -1.0f)
        byte(2);
    else if (value == 0.5f)
        byte(3);
    else if (value == std::trunc(value) && std::fabs(value) < 1e6f) {
        byte(4);
        sint(static_cast<int64_t>(value));
    } else
        floatRaw(value);
}

void LKBBitWriter::floatRaw(float value)
{
    // The tag goes through byte(), which realigns. The four IEEE bytes then follow in
    // little-endian order.
    byte(5);
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void LKBBitWriter::utf8(const std::string& text)
{
    // The length is two bytes, high byte first, and the text bytes follow it unchanged.
    byte(static_cast<uint8_t>(text.size() >> 8));
    byte(static_cast<uint8_t>(text.size() & 0xff));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

void LKBBitWriter::raw(const std::vector<uint8_t>& more)
{
    m_bit = 0;
    bytes.insert(bytes.end(), more.begin(), more.end());
}

// A linear search keeps the first index of each string, so repeated names share one entry. Indices
// follow the order in which strings are first referenced.
void LKBDocumentWriter::cached(const std::string& text)
{
    for (size_t i = 0; i < m_cache.size(); ++i) {
        if (m_cache[i] == text) {
            body.uint(i);
            return;
        }
    }
    m_cache.push_back(text);
    body.uint(m_cache.size() - 1);
}

void LKBDocumentWriter::writeNode(const LKBNodeSpec& node, bool jsControlled)
{
    cached(node.className);
    // Only documents flagged jsControlled carry a controller name, and child nodes inherit the
    // same flag.
    if (jsControlled)
        cached(node.controllerName);
    body.uint(static_cast<uint64_t>(node.memberTarget));
    if (node.memberTarget != 0)
        cached(node.memberName);
    body.uint(node.animated.size());
    for (const auto& sequence : node.animated) {
        body.uint(static_cast<uint64_t>(sequence.first));
        body.uint(sequence.second.size());
        for (const LKBTrackSpec& track : sequence.second) {
            cached(track.name);
            body.uint(static_cast<uint64_t>(track.type));
            body.uint(track.keyframes.size());
            for (const LKBKeyframeSpec& keyframe : track.keyframes) {
                body.floatValue(keyframe.time);
                body.uint(static_cast<uint64_t>(keyframe.easing));
                // Easing kinds 2 through 7 carry an extra float option. Other kinds are followed
                // directly by the value.
                if (keyframe.easing >= 2 && keyframe.easing <= 7)
                    body.floatValue(keyframe.easingOpt);
                if (keyframe.value)
                    keyframe.value(*this);
            }
        }
    }
    // Raw properties replace both property counts and the property list, and the children follow
    // as usual.
    if (node.useRawProperties) {
        body.raw(node.rawProperties);
        body.uint(node.children.size());
        for (const LKBNodeSpec& child : node.children)
            writeNode(child, jsControlled);
        return;
    }
    // Properties flagged extra are counted apart from the regular ones, and the two counts are
    // written in that order.
    size_t regular = 0;
    for (const LKBPropertySpec& property : node.properties)
        regular += property.extra ? 0 : 1;
    body.uint(regular);
    body.uint(node.properties.size() - regular);
    for (const LKBPropertySpec& property : node.properties) {
        body.uint(static_cast<uint64_t>(property.type));
        cached(property.name);
        body.byte(static_cast<uint8_t>(property.platform));
        if (property.value)
            property.value(*this);
    }
    body.uint(node.children.size());
    for (const LKBNodeSpec& child : node.children)
        writeNode(child, jsControlled);
}

std::vector<uint8_t> LKBDocumentWriter::write(const LKBDocumentSpec& document)
{
    // A fresh writer per call keeps the string table private to one document.
    LKBDocumentWriter writer;
    LKBBitWriter& b = writer.body;
    b.uint(document.sequences.size());
    for (const LKBSequenceSpec& sequence : document.sequences) {
        b.floatValue(sequence.duration);
        writer.cached(sequence.name);
        b.uint(static_cast<uint64_t>(sequence.id));
        b.sint(sequence.chained);
        b.uint(sequence.callbacks.size());
        for (const LKBCallbackSpec& callback : sequence.callbacks) {
            b.floatValue(callback.time);
            writer.cached(callback.name);
            b.uint(static_cast<uint64_t>(callback.target));
        }
        b.uint(sequence.sounds.size());
        for (const LKBSoundSpec& sound : sequence.sounds) {
            b.floatValue(sound.time);
            writer.cached(sound.file);
            b.floatValue(sound.pitch);
            b.floatValue(sound.pan);
            b.floatValue(sound.gain);
        }
    }
    b.sint(document.autoPlay);
    writer.writeNode(document.root, document.jsControlled);

    // The header goes into a second writer holding the magic bytes, version, flag, string table
    // and then the finished body.
    LKBBitWriter out;
    out.raw({'i', 'b', 'l', 'k'});
    out.uint(static_cast<uint64_t>(document.version));
    out.boolean(document.jsControlled);
    out.uint(writer.m_cache.size());
    for (const std::string& text : writer.m_cache)
        out.utf8(text);
    out.raw(b.bytes);
    return out.bytes;
}

namespace lkb {

LKBValueWriter position(float x, float y, int type)
{
    // Captured by value, so the closure can run after the arguments are gone.
    return [=](LKBDocumentWriter& w) {
        w.body.floatValue(x);
        w.body.floatValue(y);
        w.body.uint(static_cast<uint64_t>(type));
    };
}

LKBValueWriter size(float width, float height, int type)
{
    // Sizes use the same layout as positions: two floats and a type.
    return position(width, height, type);
}

LKBValueWriter point(float x, float y)
{
    // Unlike position, a point carries no type after its two floats.
    return floats({x, y});
}

LKBValueWriter scaleLock(float x, float y, int type)
{
    return position(x, y, type);
}

LKBValueWriter floats(std::vector<float> values)
{
    return [=](LKBDocumentWriter& w) {
        for (float value : values)
            w.body.floatValue(value);
    };
}

LKBValueWriter floatScale(float value, int type)
{
    return [=](LKBDocumentWriter& w) {
        w.body.floatValue(value);
        w.body.uint(static_cast<uint64_t>(type));
    };
}

LKBValueWriter integer(int value)
{
    return [=](LKBDocumentWriter& w) { w.body.sint(value); };
}

LKBValueWriter check(bool value)
{
    return [=](LKBDocumentWriter& w) { w.body.boolean(value); };
}

LKBValueWriter byte(uint8_t value)
{
    return [=](LKBDocumentWriter& w) { w.body.byte(value); };
}

LKBValueWriter color(uint8_t r, uint8_t g, uint8_t b)
{
    return [=](LKBDocumentWriter& w) {
        w.body.byte(r);
        w.body.byte(g);
        w.body.byte(b);
    };
}

LKBValueWriter text(const std::string& value)
{
    // Writes only the string's table index. The string itself ends up in the header.
    return [=](LKBDocumentWriter& w) { w.cached(value); };
}

LKBValueWriter texts(const std::string& first, const std::string& second)
{
    return [=](LKBDocumentWriter& w) {
        w.cached(first);
        w.cached(second);
    };
}

LKBValueWriter block(const std::string& name, int target)
{
    return [=](LKBDocumentWriter& w) {
        w.cached(name);
        w.body.uint(static_cast<uint64_t>(target));
    };
}

LKBValueWriter blockControl(const std::string& name, int target, unsigned mask)
{
    return [=](LKBDocumentWriter& w) {
        w.cached(name);
        w.body.uint(static_cast<uint64_t>(target));
        w.body.uint(mask);
    };
}

LKBValueWriter unsignedPair(unsigned first, unsigned second)
{
    return [=](LKBDocumentWriter& w) {
        w.body.uint(first);
        w.body.uint(second);
    };
}

LKBValueWriter bools(bool first, bool second)
{
    return [=](LKBDocumentWriter& w) {
        w.body.boolean(first);
        w.body.boolean(second);
    };
}

} // namespace lkb

} // namespace lark::testing
