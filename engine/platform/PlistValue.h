#pragma once
// A property list held in memory: the typed tree that the XML and binary readers build and the XML
// writer serialises. This is the platform's property-list service; the engine's containers are made
// from it by LKPropertyList.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lark {

class PlistValue {
public:
    enum class Type { Dictionary, Array, String, Integer, Real, Boolean, Data, Date };

    // Deepest nesting of containers that the readers accept and the writer writes.
    static constexpr int kMaxDepth = 512;

    PlistValue()
        : m_type(Type::String)
    {
    }

    static PlistValue dictionary();
    static PlistValue array();
    static PlistValue string(std::string text);
    static PlistValue integer(int64_t value);
    // Values above INT64_MAX keep their unsigned reading.
    static PlistValue unsignedInteger(uint64_t value);
    static PlistValue real(double value);
    static PlistValue boolean(bool value);
    static PlistValue data(std::string bytes);
    // Seconds since 2001-01-01 00:00:00 UTC.
    static PlistValue date(double seconds);

    Type type() const { return m_type; }
    bool isDictionary() const { return m_type == Type::Dictionary; }
    bool isArray() const { return m_type == Type::Array; }
    bool isString() const { return m_type == Type::String; }
    // Integer, real or boolean.
    bool isNumber() const;

    // The UTF-8 text of a string, the bytes of a data value.
    const std::string& text() const { return m_text; }
    int64_t integerValue() const { return m_integer; }
    bool isUnsignedInteger() const { return m_unsigned; }
    double realValue() const { return m_real; }
    bool boolValue() const { return m_boolean; }
    double dateValue() const { return m_real; }

    // Decimal text of a number: booleans "1" and "0", integers in full, reals in the shortest %g form
    // (15, 16 or 17 significant digits) that reads back to the same double, as "0.5", "3" or "1e+20".
    // Empty for other kinds.
    std::string numberText() const;

    // Items of an array, values of a dictionary; keys of a dictionary, in document order. A
    // dictionary read from a file may hold a key twice; the later value is the one that counts.
    size_t count() const { return m_items.size(); }
    const PlistValue& itemAt(size_t index) const { return m_items[index]; }
    const std::string& keyAt(size_t index) const { return m_keys[index]; }
    void reserve(size_t count);
    void append(PlistValue item);
    void append(std::string key, PlistValue value);
    // The value under the key (the last one when repeated), or null.
    const PlistValue* find(const std::string& key) const;

    // Reads an XML or binary ("bplist00") property list. False when the bytes are not one; out is
    // then unspecified.
    static bool parse(const unsigned char* data, size_t size, PlistValue& out);
    static bool parseXml(const unsigned char* data, size_t size, PlistValue& out);
    static bool parseBinary(const unsigned char* data, size_t size, PlistValue& out);
    // Whether bytes that parse refuses begin as a property list and stop before its end: a binary one
    // without its trailer, an XML one that ends before its top element (plist, dict or array) closes.
    static bool looksCutShort(const unsigned char* data, size_t size);

    // A whole XML property-list document with this value at its top. False when the tree nests
    // deeper than kMaxDepth.
    bool writeXml(std::string& out) const;

private:
    explicit PlistValue(Type type)
        : m_type(type)
    {
    }

    Type m_type;
    bool m_boolean = false;
    bool m_unsigned = false;
    int64_t m_integer = 0;
    double m_real = 0.0;
    std::string m_text;
    std::vector<std::string> m_keys;
    std::vector<PlistValue> m_items;
};

// A value read as the platform reads a boolean: a boolean as it stands, a number when it is not zero, a
// string when its first character after leading blanks (an optional sign and zeros skipped) is Y, y,
// T, t or 1 to 9. Null and the other kinds give otherwise.
bool plistBoolValue(const PlistValue* value, bool otherwise = false);

} // namespace lark
