#pragma once
// Writes scene-builder documents for tests: bits from the least significant up, Elias-gamma
// integers, typed floats, strings, the string cache, sequences with their channels, and nodes with
// animated and plain properties. Values are small functions that write themselves.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace lark::testing {

class LKBBitWriter {
public:
    void bit(bool value);
    // Elias-gamma code of v (v >= 1), then the rest of the byte is skipped.
    void gamma(uint64_t v);
    void uint(uint64_t value) { gamma(value + 1); }
    void sint(int64_t value) { gamma(value > 0 ? static_cast<uint64_t>(value) * 2 + 1 : static_cast<uint64_t>(-value) * 2 + (value == 0 ? 1 : 0)); }
    void byte(uint8_t value);
    void boolean(bool value) { byte(value ? 1 : 0); }
    // The shortest form: types 0-3 for 0, 1, -1 and 0.5, 4 for whole numbers, else the raw form.
    void floatValue(float value);
    void floatRaw(float value);
    void utf8(const std::string& text);
    void raw(const std::vector<uint8_t>& bytes);

    std::vector<uint8_t> bytes;

private:
    int m_bit = 0;
};

class LKBDocumentWriter;
using LKBValueWriter = std::function<void(LKBDocumentWriter&)>;

struct LKBKeyframeSpec {
    float time = 0;
    int easing = 1;
    float easingOpt = 0;
    LKBValueWriter value;
};

struct LKBTrackSpec {
    std::string name;
    int type = 0;
    std::vector<LKBKeyframeSpec> keyframes;
};

struct LKBPropertySpec {
    int type = 0;
    std::string name;
    LKBValueWriter value;
    int platform = 0;
    bool extra = false;
};

struct LKBNodeSpec {
    std::string className = "LKNode";
    std::string controllerName;
    int memberTarget = 0;
    std::string memberName;
    // Sequence id -> tracks.
    std::vector<std::pair<int, std::vector<LKBTrackSpec>>> animated;
    std::vector<LKBPropertySpec> properties;
    // When set, written in place of the property counts and properties.
    bool useRawProperties = false;
    std::vector<uint8_t> rawProperties;
    std::vector<LKBNodeSpec> children;
};

struct LKBCallbackSpec {
    float time = 0;
    std::string name;
    int target = 1;
};

struct LKBSoundSpec {
    float time = 0;
    std::string file;
    float pitch = 1, pan = 0, gain = 1;
};

struct LKBSequenceSpec {
    float duration = 1;
    std::string name;
    int id = 0;
    int chained = -1;
    std::vector<LKBCallbackSpec> callbacks;
    std::vector<LKBSoundSpec> sounds;
};

struct LKBDocumentSpec {
    int version = 5;
    bool jsControlled = false;
    std::vector<LKBSequenceSpec> sequences;
    int autoPlay = -1;
    LKBNodeSpec root;
};

class LKBDocumentWriter {
public:
    static std::vector<uint8_t> write(const LKBDocumentSpec& document);

    // The index of the text in the string cache, added when new.
    void cached(const std::string& text);
    LKBBitWriter body;

private:
    void writeNode(const LKBNodeSpec& node, bool jsControlled);
    std::vector<std::string> m_cache;
};

// Property and keyframe values, laid out as their types are.
namespace lkb {
LKBValueWriter position(float x, float y, int type = 0);
LKBValueWriter size(float w, float h, int type = 0);
LKBValueWriter point(float x, float y);
LKBValueWriter scaleLock(float x, float y, int type = 0);
LKBValueWriter floats(std::vector<float> values);
LKBValueWriter floatScale(float value, int type);
LKBValueWriter integer(int value);
LKBValueWriter check(bool value);
LKBValueWriter byte(uint8_t value);
LKBValueWriter color(uint8_t r, uint8_t g, uint8_t b);
LKBValueWriter text(const std::string& value);
LKBValueWriter texts(const std::string& first, const std::string& second);
LKBValueWriter block(const std::string& name, int target);
LKBValueWriter blockControl(const std::string& name, int target, unsigned mask);
LKBValueWriter unsignedPair(unsigned first, unsigned second);
LKBValueWriter bools(bool first, bool second);
} // namespace lkb

// Property type numbers of the format.
enum LKBTestType {
    kTPosition = 0, kTSize, kTPoint, kTPointLock, kTScaleLock, kTDegrees, kTInteger, kTFloat, kTFloatVar, kTCheck,
    kTSpriteFrame, kTTexture, kTByte, kTColor3, kTColor4FVar, kTFlip, kTBlendFunc, kTFntFile, kTText, kTFontTTF,
    kTIntegerLabeled, kTBlock, kTAnimation, kTLKBFile, kTString, kTBlockControl, kTFloatScale, kTFloatXY
};

} // namespace lark::testing
