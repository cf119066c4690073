#pragma once
// A text object that can live in the retaining containers, with the parsing the property lists need.

#include "base/LKObject.h"

#include <cstdarg>
#include <string>

namespace lark {

class LKString : public LKObject {
public:
    LKString() = default;
    // A null C string gives an empty text.
    explicit LKString(const char* str);
    explicit LKString(const std::string& str);
    ~LKString() override;

    static LKString* create(const std::string& str);
    // Formats printf-style; the result is cut to 102,399 characters.
    static LKString* createWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // The text ends at the first NUL among the bytes; null for null bytes.
    static LKString* createWithData(const unsigned char* data, unsigned long length);
    // The whole file (read as stored) as text; null when it cannot be read.
    static LKString* createWithContentsOfFile(const char* fileName);

    bool initWithFormatAndValist(const char* format, va_list ap);

    const char* getCString() const { return m_sString.c_str(); }
    unsigned int length() const { return static_cast<unsigned int>(m_sString.length()); }
    // strcmp against the argument; a null argument compares as an empty text.
    int compare(const char* str) const;

    int intValue() const;
    unsigned int uintValue() const;
    float floatValue() const;
    double doubleValue() const;
    // False only for an empty text, "0" and "false".
    bool boolValue() const;

    bool isEqual(const LKObject* object) override;
    LKObject* copyWithZone(LKZone* zone) override;
    void acceptVisitor(LKDataVisitor& visitor) override;

    std::string m_sString;
};

} // namespace lark
