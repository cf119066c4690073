// Reading and writing XML property lists.

#include "platform/PlistValue.h"

#include <tinyxml2.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace lark {

namespace {

// Seconds from 1970-01-01 to 2001-01-01, the reference date of property lists.
const int64_t kReferenceDateOffset = 978307200;

// trimmed and decodeBase64 skip exactly these four characters. Vertical tab and form feed are
// kept.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// All text of an element: text and CDATA children, in order.
std::string elementText(const tinyxml2::XMLElement* element)
{
    std::string text;
    // Comments and child elements are passed over, so a string split by a comment or a CDATA
    // section still reads whole.
    for (const tinyxml2::XMLNode* node = element->FirstChild(); node; node = node->NextSibling()) {
        if (const tinyxml2::XMLText* part = node->ToText())
            text += part->Value();
    }
    return text;
}

// Used for number and date text, which may sit on its own indented line. String, key and data text
// is never trimmed.
std::string trimmed(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Accepts an optional sign, then either decimal digits or '0x'/'0X' followed by hex digits, and
// nothing else. out is assigned only on success.
bool parseInteger(const std::string& text, PlistValue& out)
{
    const char* p = text.c_str();
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    unsigned base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    // A bare sign, a bare '0x' and the empty string are refused.
    if (!*p)
        return false;
    uint64_t magnitude = 0;
    for (; *p; ++p) {
        unsigned digit;
        if (*p >= '0' && *p <= '9')
            digit = static_cast<unsigned>(*p - '0');
        else if (base == 16 && *p >= 'a' && *p <= 'f')
            digit = static_cast<unsigned>(*p - 'a' + 10);
        else if (base == 16 && *p >= 'A' && *p <= 'F')
            digit = static_cast<unsigned>(*p - 'A' + 10);
        else
            return false;
        // Refuses before multiplying when the next step would pass UINT64_MAX. Example: magnitude
        // 1844674407370955161 with digit 6 exceeds (UINT64_MAX - 6) / 10, so
        // '18446744073709551616' fails while '18446744073709551615' is read.
        if (magnitude > (UINT64_MAX - digit) / base)
            return false;
        magnitude = magnitude * base + digit;
    }
    if (!negative) {
        // A positive value keeps the full 64-bit range; a value that fits int64 still reads back
        // as signed.
        out = PlistValue::unsignedInteger(magnitude);
        return true;
    }
    // INT64_MIN's magnitude is one more than INT64_MAX. It is set directly because negating that
    // magnitude as an int64 would overflow.
    if (magnitude > static_cast<uint64_t>(INT64_MAX) + 1)
        return false;
    out = PlistValue::integer(
        magnitude == static_cast<uint64_t>(INT64_MAX) + 1 ? INT64_MIN : -static_cast<int64_t>(magnitude));
    return true;
}

bool parseReal(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    // The decimal point must not depend on the process's locale.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    char* end = nullptr;
    // If the C locale could not be made, plain strtod follows the process locale. strtod also
    // accepts a sign with 'inf', 'infinity' or 'nan' in any case, so the writer's spelled-out
    // forms read back.
    value = cLocale ? strtod_l(text.c_str(), &end, cLocale) : strtod(text.c_str(), &end);
    // The whole text must be consumed, so '1.5x' fails. Text with no number, such as '.', leaves
    // end at the start and fails as well.
    return end == text.c_str() + text.size();
}

// Returns a day count with day 0 at the Unix epoch. The year is shifted to start in March so the
// leap day falls last, and a 400-year era holds 146097 days. Example: March gives a dayOfYear of
// day - 1. January is index 10, (1530 + 2) / 5 = 306 days in, counted in the previous year.
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day)
{
    year -= month <= 2;
    // Floor division: year -1 is in era -1, not era 0.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

void civilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day)
{
    // Inverse of daysFromCivil. It shifts to the era origin, splits the count into era and day of
    // era, then recovers a March-based year and month.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    // January and February belong to the next civil year in the March-based count.
    year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2);
}

// Reads exactly "YYYY-MM-DDTHH:MM:SSZ".
bool parseDate(const std::string& text, double& seconds)
{
    static const char kPattern[] = "dddd-dd-ddTdd:dd:ddZ";
    // Exactly 20 characters, so fractional seconds, offsets other than 'Z' and untrimmed text are
    // refused.
    if (text.size() != sizeof(kPattern) - 1)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kPattern[i] == 'd' ? !digit : text[i] != kPattern[i])
            return false;
    }
    auto number = [&text](size_t at, size_t length) {
        unsigned value = 0;
        for (size_t i = at; i < at + length; ++i)
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
        return value;
    };
    const unsigned year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const unsigned hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return false;
    // Seconds from the Unix epoch, moved to the property-list reference by subtracting
    // kReferenceDateOffset.
    const int64_t unixSeconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    seconds = static_cast<double>(unixSeconds - kReferenceDateOffset);
    return true;
}

std::string formatDate(double seconds)
{
    // Years 1 to 9999 are what the four-digit form can hold.
    const double lowest = static_cast<double>(daysFromCivil(1, 1, 1) * 86400 - kReferenceDateOffset);
    const double highest
        = static_cast<double>(daysFromCivil(9999, 12, 31) * 86400 + 86399 - kReferenceDateOffset);
    // Written as a negation so that NaN, which fails every comparison, is also clamped to the
    // lowest value.
    if (!(seconds >= lowest))
        seconds = lowest;
    if (seconds > highest)
        seconds = highest;
    // floor keeps a fractional second from rounding toward zero, so -0.5 lands in the previous
    // second.
    const int64_t unixSeconds = static_cast<int64_t>(std::floor(seconds)) + kReferenceDateOffset;
    int64_t days = unixSeconds / 86400;
    int64_t rest = unixSeconds % 86400;
    // Division truncates toward zero, so a negative remainder is moved into 0 to 86399 and the day
    // steps back by one. Example: unixSeconds -1 gives days 0 and rest -1, corrected to day -1 and
    // rest 86399, written as 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int64_t year;
    unsigned month, day;
    civilFromDays(days, year, month, day);
    char buffer[32];
    // The clamp keeps the year in 1 to 9999, so %04d always writes four digits within the buffer.
    snprintf(buffer, sizeof(buffer), "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(year), month, day,
        static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
    return buffer;
}

// The standard base64 alphabet; each character's index is its six-bit value.
const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Decodes base64, skipping white space; "=" ends the data.
bool decodeBase64(const std::string& text, std::string& bytes)
{
    bytes.clear();
    bytes.reserve(text.size() / 4 * 3);
    uint32_t bits = 0;
    int bitCount = 0;
    bool ended = false;
    for (char c : text) {
        if (isSpace(c))
            continue;
        if (c == '=') {
            ended = true;
            continue;
        }
        // strchr would match a NUL against the alphabet's terminator, so NUL is refused here.
        const char* found = c ? strchr(kBase64Alphabet, c) : nullptr;
        // Only white space and more '=' may follow the first '='.
        if (!found || ended)
            return false;
        // At most 13 bits are pending here; older bits shift out of the 32-bit word unused.
        bits = (bits << 6) | static_cast<uint32_t>(found - kBase64Alphabet);
        bitCount += 6;
        // Example: 'TQ' adds 19 and then 16, twelve bits in all. One byte is emitted and the last
        // four bits are dropped as padding.
        if (bitCount >= 8) {
            bitCount -= 8;
            bytes.push_back(static_cast<char>((bits >> bitCount) & 0xFF));
        }
    }
    return true;
}

// Appends to out rather than replacing it. Each three bytes become four characters.
void encodeBase64(const std::string& bytes, std::string& out)
{
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16
            | static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8
            | static_cast<unsigned char>(bytes[i + 2]);
        out += kBase64Alphabet[group >> 18];
        out += kBase64Alphabet[(group >> 12) & 63];
        out += kBase64Alphabet[(group >> 6) & 63];
        out += kBase64Alphabet[group & 63];
    }
    const size_t rest = bytes.size() - i;
    if (rest == 0)
        return;
    uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    // Two leftover bytes give three characters and one '='; one leftover byte gives two characters
    // and '=='.
    if (rest == 2)
        group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    out += kBase64Alphabet[group >> 18];
    out += kBase64Alphabet[(group >> 12) & 63];
    out += rest == 2 ? kBase64Alphabet[(group >> 6) & 63] : '=';
    out += '=';
}

// depth is 0 for the top value and grows by one per container, so a nesting past kMaxDepth fails
// instead of recursing further.
bool readValue(const tinyxml2::XMLElement* element, int depth, PlistValue& out)
{
    if (depth > PlistValue::kMaxDepth)
        return false;
    const char* name = element->Name();
    if (strcmp(name, "dict") == 0) {
        out = PlistValue::dictionary();
        for (const tinyxml2::XMLElement* key = element->FirstChildElement(); key;
             key = key->NextSiblingElement()) {
            // Children must alternate key and value. The value is the key's next sibling element,
            // and setting key to it lets the loop's advance step past the pair. A first element
            // that is not 'key', or a key with nothing after it, fails the whole read.
            const tinyxml2::XMLElement* value = key->NextSiblingElement();
            if (strcmp(key->Name(), "key") != 0 || !value)
                return false;
            PlistValue item;
            if (!readValue(value, depth + 1, item))
                return false;
            // Key text is taken untrimmed, and repeated keys are all appended in order.
            out.append(elementText(key), std::move(item));
            key = value;
        }
        return true;
    }
    if (strcmp(name, "array") == 0) {
        out = PlistValue::array();
        for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            PlistValue item;
            if (!readValue(child, depth + 1, item))
                return false;
            out.append(std::move(item));
        }
        return true;
    }
    if (strcmp(name, "string") == 0) {
        out = PlistValue::string(elementText(element));
        return true;
    }
    if (strcmp(name, "integer") == 0)
        return parseInteger(trimmed(elementText(element)), out);
    if (strcmp(name, "real") == 0) {
        double value = 0.0;
        if (!parseReal(trimmed(elementText(element)), value))
            return false;
        out = PlistValue::real(value);
        return true;
    }
    if (strcmp(name, "true") == 0 || strcmp(name, "false") == 0) {
        // Only the element name counts; any content is ignored.
        out = PlistValue::boolean(name[0] == 't');
        return true;
    }
    if (strcmp(name, "data") == 0) {
        std::string bytes;
        if (!decodeBase64(elementText(element), bytes))
            return false;
        out = PlistValue::data(std::move(bytes));
        return true;
    }
    if (strcmp(name, "date") == 0) {
        double seconds = 0.0;
        if (!parseDate(trimmed(elementText(element)), seconds))
            return false;
        out = PlistValue::date(seconds);
        return true;
    }
    // Any other name fails, including 'key' inside an array or a nested 'plist'.
    return false;
}

// Quotes are not escaped because all text goes into element content, never into attributes.
void appendEscaped(const std::string& text, std::string& out)
{
    const size_t start = out.size();
    for (const char c : text) {
        switch (c) {
        case '\0':
            // XML has no form for it; writing it would cut the document short.
            break;
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\r':
            // A raw carriage return would come back as a line feed.
            out += "&#13;";
            break;
        case ' ':
        case '\t':
        case '\n':
        case '\v':
        case '\f':
            // The reader skips white space before text, so text made only of it would be lost; a
            // reference in front keeps it.
            if (out.size() == start) {
                out += "&#";
                out += std::to_string(static_cast<int>(c));
                out += ';';
            } else {
                out += c;
            }
            break;
        default:
            out += c;
        }
    }
}

// The text is written unescaped. It carries only numbers, base64, dates and infinity words, none
// of which contain markup characters.
void appendElement(const char* name, const std::string& text, std::string& out)
{
    out += '<';
    out += name;
    out += '>';
    out += text;
    out += "</";
    out += name;
    out += ">\n";
}

// The caller writes the indentation before the opening tag. Children get depth + 1 tabs and the
// closing tag gets depth tabs. On failure the partly written text stays in out.
bool writeValue(const PlistValue& value, int depth, std::string& out)
{
    if (depth > PlistValue::kMaxDepth)
        return false;
    switch (value.type()) {
    case PlistValue::Type::Dictionary:
    case PlistValue::Type::Array: {
        const bool isDictionary = value.isDictionary();
        if (value.count() == 0) {
            out += isDictionary ? "<dict/>\n" : "<array/>\n";
            return true;
        }
        out += isDictionary ? "<dict>\n" : "<array>\n";
        for (size_t i = 0; i < value.count(); ++i) {
            if (isDictionary) {
                out.append(static_cast<size_t>(depth) + 1, '\t');
                out += "<key>";
                appendEscaped(value.keyAt(i), out);
                out += "</key>\n";
            }
            out.append(static_cast<size_t>(depth) + 1, '\t');
            if (!writeValue(value.itemAt(i), depth + 1, out))
                return false;
        }
        out.append(static_cast<size_t>(depth), '\t');
        out += isDictionary ? "</dict>\n" : "</array>\n";
        return true;
    }
    case PlistValue::Type::String:
        out += "<string>";
        appendEscaped(value.text(), out);
        out += "</string>\n";
        return true;
    case PlistValue::Type::Integer:
        appendElement("integer", value.numberText(), out);
        return true;
    case PlistValue::Type::Real: {
        const double number = value.realValue();
        // numberText would give 'inf' or 'nan'. The spelled-out forms are written instead, and
        // parseReal reads them back.
        if (std::isinf(number))
            appendElement("real", number > 0 ? "+infinity" : "-infinity", out);
        else if (std::isnan(number))
            appendElement("real", "nan", out);
        else
            appendElement("real", value.numberText(), out);
        return true;
    }
    case PlistValue::Type::Boolean:
        out += value.boolValue() ? "<true/>\n" : "<false/>\n";
        return true;
    case PlistValue::Type::Data: {
        std::string encoded;
        encodeBase64(value.text(), encoded);
        appendElement("data", encoded, out);
        return true;
    }
    case PlistValue::Type::Date:
        appendElement("date", formatDate(value.dateValue()), out);
        return true;
    }
    return false;
}

} // namespace

bool PlistValue::parseXml(const unsigned char* data, size_t size, PlistValue& out)
{
    if (!data || size == 0)
        return false;
    // Whitespace is kept: it belongs to the strings.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // Parse is given the length, so the bytes need not end in a NUL.
    if (document.Parse(reinterpret_cast<const char*>(data), size) != tinyxml2::XML_SUCCESS)
        return false;
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root)
        return false;
    // The value normally sits inside a plist element; a bare value is taken as well.
    if (strcmp(root->Name(), "plist") == 0) {
        // Only the first element inside plist is read; any later sibling elements are ignored.
        root = root->FirstChildElement();
        if (!root)
            return false;
    }
    return readValue(root, 0, out);
}

bool PlistValue::writeXml(std::string& out) const
{
    // out is replaced, not appended to. On failure it holds a partial document.
    out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
          "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
          "<plist version=\"1.0\">\n";
    if (!writeValue(*this, 0, out))
        return false;
    out += "</plist>\n";
    return true;
}

} // namespace lark
