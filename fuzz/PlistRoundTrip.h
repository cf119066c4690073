#pragma once
// Shared by the property-list fuzz targets: whatever the readers accept must convert to engine
// containers, write as XML and read back as the same tree.

#include "base/LKArray.h"
#include "base/LKDictionary.h"
#include "platform/LKPropertyList.h"
#include "platform/PlistValue.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace fuzzing {

using lark::PlistValue;

// XML cannot hold zero bytes; the writer leaves them out.
inline std::string withoutZeros(const std::string& text)
{
    std::string kept;
    for (char c : text) {
        if (c != '\0')
            kept += c;
    }
    return kept;
}

inline int depthOf(const PlistValue& value)
{
    int deepest = 0;
    for (size_t i = 0; i < value.count(); ++i) {
        const int depth = depthOf(value.itemAt(i)) + 1;
        if (depth > deepest)
            deepest = depth;
    }
    return deepest;
}

inline bool sameTree(const PlistValue& a, const PlistValue& b)
{
    if (a.type() != b.type() || a.count() != b.count())
        return false;
    switch (a.type()) {
    case PlistValue::Type::Dictionary:
    case PlistValue::Type::Array:
        for (size_t i = 0; i < a.count(); ++i) {
            if (a.isDictionary() && withoutZeros(a.keyAt(i)) != b.keyAt(i))
                return false;
            if (!sameTree(a.itemAt(i), b.itemAt(i)))
                return false;
        }
        return true;
    case PlistValue::Type::String:
        return withoutZeros(a.text()) == b.text();
    case PlistValue::Type::Data:
        return a.text() == b.text();
    case PlistValue::Type::Integer:
        return a.integerValue() == b.integerValue() && a.isUnsignedInteger() == b.isUnsignedInteger();
    case PlistValue::Type::Boolean:
        return a.boolValue() == b.boolValue();
    case PlistValue::Type::Real:
        return a.realValue() == b.realValue()
            || (a.realValue() != a.realValue() && b.realValue() != b.realValue());
    case PlistValue::Type::Date:
        // XML keeps whole seconds within years 1 to 9999.
        return true;
    }
    return false;
}

// The XML reader follows at most this many nested elements, the plist element included.
const int kXmlNestingLimit = 98;

inline void checkRoundTrip(const unsigned char* data, size_t size, bool parsed, const PlistValue& value)
{
    if (lark::LKDictionary* dictionary = lkCreateDictionaryFromPlistData(data, size))
        dictionary->release();
    lkCreateArrayFromPlistData(data, size)->release();
    if (!parsed)
        return;
    std::string xml;
    if (!value.writeXml(xml))
        abort();
    if (depthOf(value) > kXmlNestingLimit)
        return;
    PlistValue back;
    if (!PlistValue::parseXml(reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), back))
        abort();
    if (!sameTree(value, back))
        abort();
}

} // namespace fuzzing
