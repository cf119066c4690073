#include "platform/PlistValue.h"

#include <charconv>
#include <cstring>
#include <utility>

namespace lark {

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
    m_keys.push_back(std::move(key));
    m_items.push_back(std::move(value));
}

const PlistValue* PlistValue::find(const std::string& key) const
{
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
    if (size >= 6 && memcmp(data, kBinaryMagic, 6) == 0)
        return parseBinary(data, size, out);
    return parseXml(data, size, out);
}

bool plistBoolValue(const PlistValue* value, bool otherwise)
{
    if (!value)
        return otherwise;
    switch (value->type()) {
    case PlistValue::Type::Boolean:
        return value->boolValue();
    case PlistValue::Type::Integer:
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
