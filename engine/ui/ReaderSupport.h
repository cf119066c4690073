#pragma once
// Small helpers the GUI property readers share: name comparison, enum ranges, truncation, a walk
// over a binary options node.

#include "base/LKNumberValue.h"
#include "studio/DictionaryHelper.h"
#include "studio/StudioLoader.h"

#include <cstring>

namespace lark::extension::readers {

// The editors' default font for titles, labels and text fields.
inline constexpr const char* kDefaultFontName = "微软雅黑";

inline DictionaryHelper& jsonHelper()
{
    return *DictionaryHelper::shareHelper();
}

inline bool is(const char* name, const char* key)
{
    return std::strcmp(name, key) == 0;
}

inline unsigned char lowByte(int value)
{
    return static_cast<unsigned char>(value & 0xff);
}

inline bool inRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

// Calls visit(child, name, value) for each child of a binary node, in stored order.
template <typename Visit> void forEachAttribute(StudioLoader* loader, const stExpStudioNode* node, Visit&& visit)
{
    const stExpStudioNode* children = node->GetChildArray(loader);
    const int count = node->GetChildCount();
    for (int i = 0; i < count; ++i)
        visit(&children[i], children[i].GetName(loader), children[i].GetValue(loader));
}

} // namespace lark::extension::readers
