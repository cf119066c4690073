#include "platform/LKPropertyList.h"

#include "base/LKArray.h"

namespace lark {

// Placeholders until the property-list reader and writer arrive.

LKDictionary* lkCreateDictionaryFromPlistData(const unsigned char*, unsigned long)
{
    return nullptr;
}

LKArray* lkCreateArrayFromPlistData(const unsigned char*, unsigned long)
{
    return new LKArray();
}

bool lkWriteDictionaryToPlistFile(LKDictionary*, const std::string&)
{
    return false;
}

} // namespace lark
