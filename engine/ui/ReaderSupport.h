#pragma once
// Small helpers the GUI property readers share: name comparison, enum ranges, truncation, a walk
// over a binary options node.

#include "base/LKGeometry.h"
#include "base/LKNumberValue.h"
#include "studio/DictionaryHelper.h"
#include "studio/StudioLoader.h"
#include "studio/StudioNumbers.h"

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

// The nine-slice cap insets of a JSON export's options; readers differ in the default size.
inline LKRect jsonCapInsets(const rapidjson::Value& options, float defaultSize = 0.0f)
{
    DictionaryHelper& h = jsonHelper();
    return LKRect(h.getFloatValue_json(options, "capInsetsX"), h.getFloatValue_json(options, "capInsetsY"),
        h.getFloatValue_json(options, "capInsetsWidth", defaultSize),
        h.getFloatValue_json(options, "capInsetsHeight", defaultSize));
}

// The cap insets met during a walk over a binary options node.
struct BinaryCapInsets {
    float x = 0, y = 0, width = 0, height = 0;

    // False for an attribute that is not a cap inset.
    bool read(const char* name, const char* value)
    {
        float* field = is(name, "capInsetsX") ? &x
            : is(name, "capInsetsY")          ? &y
            : is(name, "capInsetsWidth")      ? &width
            : is(name, "capInsetsHeight")     ? &height
                                              : nullptr;
        if (field)
            *field = studioTextToFloat(value);
        return field != nullptr;
    }
    LKRect rect() const { return LKRect(x, y, width, height); }
};

// Calls visit(child, name, value) for each child of a binary node, in stored order.
template <typename Visit> void forEachAttribute(StudioLoader* loader, const stExpStudioNode* node, Visit&& visit)
{
    const stExpStudioNode* children = node->GetChildArray(loader);
    const int count = node->GetChildCount();
    for (int i = 0; i < count; ++i)
        visit(&children[i], children[i].GetName(loader), children[i].GetValue(loader));
}

} // namespace lark::extension::readers
