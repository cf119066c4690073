/*
 * Builds and queries the in-memory property-list tree and decides which reader a byte buffer goes
 * to. Factory functions set the type tag and the one payload field that kind uses. Containers keep
 * their values in m_items, and dictionaries keep their keys in a parallel m_keys. parse routes on
 * the six-byte binary magic. When parsing fails, looksCutShort makes a separate guess from the
 * same bytes: it checks a binary trailer's offset-table arithmetic, or scans an XML prolog for the
 * top element. plistBoolValue reads loose boolean forms from any node.
 */
#include "platform/PlistValue.h"

#include <charconv>
#include <cstring>
#include <utility>

namespace lark {

namespace {

// The eight-byte header is the magic plus two version bytes. The thirty-two-byte trailer follows
// the offset table.
const size_t kBinaryHeaderSize = 8;
const size_t kBinaryTrailerSize = 32;

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
        || c == '.' || c == ':';
}

// A binary property list ends in a trailer whose offset table, of 1- to 8-byte offsets, ends where the
// trailer begins; the last bytes of a file cut short are something else.
bool endsInBinaryTrailer(const unsigned char* data, size_t size)
{
    if (size < kBinaryHeaderSize + kBinaryTrailerSize)
        return false;
    const unsigned char* trailer = data + size - kBinaryTrailerSize;
    // Byte 6 is the width of each offset-table entry and byte 7 the width of object references;
    // both must be 1 to 8.
    const unsigned int offsetSize = trailer[6];
    const unsigned int refSize = trailer[7];
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8)
        return false;
    uint64_t count = 0;
    uint64_t table = 0;
    // Big-endian reads of the eight-byte fields at trailer bytes 8 and 24: the entry count and the
    // table's offset.
    for (size_t i = 0; i < 8; ++i) {
        count = count << 8 | trailer[8 + i];
        table = table << 8 | trailer[24 + i];
    }
    const uint64_t tableEnd = size - kBinaryTrailerSize;
    // The division test runs before the product, so count * offsetSize cannot overflow. Example: a
    // 100-byte file with 2-byte offsets and 10 entries has tableEnd 68, so its table must start at
    // 48.
    return table >= kBinaryHeaderSize && table <= tableEnd && count <= (tableEnd - table) / offsetSize
        && table + count * offsetSize == tableEnd;
}

// Whether "</name", blanks and ">" follow in the text from the position.
bool closesElement(const std::string& text, size_t from, const std::string& name)
{
    const std::string tag = "</" + name;
    // Every match is tried, since a longer name such as '</plistx' also matches the search.
    for (size_t at = text.find(tag, from); at != std::string::npos; at = text.find(tag, at + 1)) {
        size_t end = at + tag.size();
        while (end < text.size() && isXmlSpace(text[end]))
            ++end;
        if (end < text.size() && text[end] == '>')
            return true;
    }
    return false;
}

// Past the declaration, comments and document type: the text ends there, or the top element is a
// property list's and does not close.
bool xmlCutShort(const unsigned char* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // A byte-order mark counts as a beginning: a text that ends after it is cut short.
    bool prolog = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    // If only blanks follow a byte-order mark or a finished comment, declaration or document type,
    // the text counts as cut short. With nothing before it, the text is not a property list at
    // all.
    size_t at = prolog ? 3 : 0;
    for (;;) {
        while (at < text.size() && isXmlSpace(text[at]))
            ++at;
        if (at >= text.size())
            return prolog;
        if (text[at] != '<')
            return false;
        const char* close = nullptr;
        if (text.compare(at, 4, "<!--") == 0)
            close = "-->";
        else if (text.compare(at, 2, "<?") == 0)
            close = "?>";
        else if (text.compare(at, 2, "<!") == 0)
            close = ">";
        else
            break;
        // An unclosed comment, declaration or document type means the text stopped inside the
        // prolog.
        const size_t end = text.find(close, at + 2);
        if (end == std::string::npos)
            return true;
        at = end + std::strlen(close);
        prolog = true;
    }
    size_t end = at + 1;
    while (end < text.size() && isNameCharacter(text[end]))
        ++end;
    const std::string name = text.substr(at + 1, end - at - 1);
    for (const char* top : { "plist", "dict", "array" }) {
        // The text may end inside the name itself.
        if (end == text.size() ? std::strncmp(top, name.c_str(), name.size()) == 0 : name == top)
            return end == text.size() || !closesElement(text, end, name);
    }
    return false;
}

} // namespace

PlistValue PlistValue::dictionary()
{
    return PlistValue(Type::Dictionary);
}

PlistValue PlistValue::array()
{
    return PlistValue(Type::Array);
}

PlistValue PlistValue::string(std::string text)
{
    PlistValue value(Type::String);
    value.m_text = std::move(text);
    return value;
}

PlistValue PlistValue::integer(int64_t number)
{
    PlistValue value(Type::Integer);
    value.m_integer = number;
    return value;
}

PlistValue PlistValue::unsignedInteger(uint64_t number)
{
    PlistValue value(Type::Integer);
    // The bits are stored unchanged: UINT64_MAX is held as -1 with the flag set, and numberText
    // casts it back to print it.
    value.m_integer = static_cast<int64_t>(number);
    value.m_unsigned = number > static_cast<uint64_t>(INT64_MAX);
    return value;
}

PlistValue PlistValue::real(double number)
{
    PlistValue value(Type::Real);
    value.m_real = number;
    return value;
}

PlistValue PlistValue::boolean(bool flag)
{
    PlistValue value(Type::Boolean);
    value.m_boolean = flag;
    return value;
}

PlistValue PlistValue::data(std::string bytes)
{
    PlistValue value(Type::Data);
    value.m_text = std::move(bytes);
    return value;
}

PlistValue PlistValue::date(double seconds)
{
    PlistValue value(Type::Date);
    value.m_real = seconds;
    return value;
}

bool PlistValue::isNumber() const
{
    return m_type == Type::Integer || m_type == Type::Real || m_type == Type::Boolean;
}

std::string PlistValue::numberText() const
{
    char buffer[64];
    switch (m_type) {
    case Type::Boolean:
        return m_boolean ? "1" : "0";
    case Type::Integer: {
        std::to_chars_result result = m_unsigned
            ? std::to_chars(buffer, buffer + sizeof(buffer), static_cast<uint64_t>(m_integer))
            : std::to_chars(buffer, buffer + sizeof(buffer), m_integer);
        return std::string(buffer, result.ptr);
    }
    case Type::Real:
        // %g with the fewest digits that still read back exactly; to_chars is free of the locale.
        for (int precision = 15; precision <= 17; ++precision) {
            std::to_chars_result result = std::to_chars(
                buffer, buffer + sizeof(buffer), m_real, std::chars_format::general, precision);
            double back = 0.0;
            std::from_chars(buffer, result.ptr, back);
            // NaN never equals itself, so it returns at precision 15. Example: 0.1 reads back at
            // 15 digits as '0.1'. 0.1 + 0.2 fails at 15 and 16, which both give '0.3', and is
            // written at 17 as '0.30000000000000004'.
            if (back == m_real || precision == 17 || m_real != m_real)
                return std::string(buffer, result.ptr);
        }
        return std::string();
    default:
        return std::string();
    }
}

void PlistValue::reserve(size_t count)
{
    m_items.reserve(count);
    if (m_type == Type::Dictionary)
        m_keys.reserve(count);
}

void PlistValue::append(PlistValue item)
{
    m_items.push_back(std::move(item));
}

void PlistValue::append(std::string key, PlistValue value)
{
    // Dictionaries must be filled only through this form, so that m_keys and m_items stay the same
    // length and keyAt(i) pairs with itemAt(i).
    m_keys.push_back(std::move(key));
    m_items.push_back(std::move(value));
}

const PlistValue* PlistValue::find(const std::string& key) const
{
    // Counting i down and reading i - 1 keeps the unsigned index from wrapping below zero. The
    // search is linear in the number of keys.
    for (size_t i = m_keys.size(); i > 0; --i) {
        if (m_keys[i - 1] == key)
            return &m_items[i - 1];
    }
    return nullptr;
}

bool PlistValue::parse(const unsigned char* data, size_t size, PlistValue& out)
{
    if (!data || size == 0)
        return false;
    static const char kBinaryMagic[] = "bplist";
    // Any buffer that starts with the magic goes to the binary reader, whatever its version bytes.
    if (size >= 6 && memcmp(data, kBinaryMagic, 6) == 0)
        return parseBinary(data, size, out);
    return parseXml(data, size, out);
}

bool PlistValue::looksCutShort(const unsigned char* data, size_t size)
{
    if (!data || size == 0)
        return false;
    if (size >= 6 && memcmp(data, "bplist", 6) == 0)
        return (size < kBinaryHeaderSize || memcmp(data, "bplist00", kBinaryHeaderSize) == 0)
            && !endsInBinaryTrailer(data, size);
    return xmlCutShort(data, size);
}

bool plistBoolValue(const PlistValue* value, bool otherwise)
{
    if (!value)
        return otherwise;
    switch (value->type()) {
    case PlistValue::Type::Boolean:
        return value->boolValue();
    case PlistValue::Type::Integer:
        // This tests the stored bits, so an unsigned value above INT64_MAX is true.
        return value->integerValue() != 0;
    case PlistValue::Type::Real:
        return value->realValue() != 0.0;
    case PlistValue::Type::String: {
        const std::string& text = value->text();
        size_t i = 0;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
            ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        // Example: ' -007' skips the blank, the sign and both zeros and lands on '7', giving true.
        // '+000' runs out of characters and gives false, and 'no' stops on 'n'.
        while (i < text.size() && text[i] == '0')
            ++i;
        if (i >= text.size())
            return false;
        char c = text[i];
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    default:
        return otherwise;
    }
}

} // namespace lark
