/*
 * Implements DictionaryHelper's getters over rapidjson values. Every lookup goes through memberOf
 * and elementOf, which return one shared null value instead of failing. A chained lookup such as
 * key then index therefore collapses to that null value at the first missing step, and the typed
 * getters then hand back the caller's default. A single helper is created on the first shareHelper
 * call and lives until purgeDictionaryHelper.
 */
#include "studio/DictionaryHelper.h"

#include "base/LKNumberValue.h"

#include <cfloat>
#include <climits>
#include <rapidjson/document.h>

namespace lark::extension {

namespace {

DictionaryHelper* s_sharedHelper = nullptr;

// A default-constructed rapidjson::Value is null. Being static, the returned reference outlives
// the call; being const, no caller can alter it.
const rapidjson::Value& nullValue()
{
    static const rapidjson::Value value;
    return value;
}

// A null key or a root that is not an object both yield the null value.
const rapidjson::Value& memberOf(const rapidjson::Value& root, const char* key)
{
    if (!key || !root.IsObject())
        return nullValue();
    const auto it = root.FindMember(key);
    return it == root.MemberEnd() ? nullValue() : it->value;
}

// The sign test comes before the cast, so a negative index is refused rather than becoming a huge
// unsigned one.
const rapidjson::Value& elementOf(const rapidjson::Value& array, int index)
{
    if (!array.IsArray() || index < 0 || static_cast<rapidjson::SizeType>(index) >= array.Size())
        return nullValue();
    return array[static_cast<rapidjson::SizeType>(index)];
}

// Wide integers saturate by sign: 3000000000 is Int64 and positive, giving INT_MAX, while
// -3000000000 gives INT_MIN. Other numbers, such as 2.7, go through clampToInt.
bool readInt(const rapidjson::Value& value, int& out)
{
    if (value.IsInt()) {
        out = value.GetInt();
        return true;
    }
    if (value.IsInt64() || value.IsUint64()) {
        out = value.IsInt64() && value.GetInt64() < 0 ? INT_MIN : INT_MAX;
        return true;
    }
    if (value.IsNumber()) {
        const double number = value.GetDouble();
        // NaN is the only value unequal to itself; it counts as unreadable, so the caller's
        // default is used.
        if (number != number)
            return false;
        out = clampToInt(number);
        return true;
    }
    return false;
}

// Integers are accepted too, since IsNumber covers them. Out-of-range values saturate, so 1e300 or
// infinity gives FLT_MAX.
bool readFloat(const rapidjson::Value& value, float& out)
{
    if (!value.IsNumber())
        return false;
    const double number = value.GetDouble();
    if (number != number)
        return false;
    out = number > double(FLT_MAX) ? FLT_MAX : number < -double(FLT_MAX) ? -FLT_MAX : static_cast<float>(number);
    return true;
}

} // namespace

DictionaryHelper* DictionaryHelper::shareHelper()
{
    if (!s_sharedHelper)
        s_sharedHelper = new DictionaryHelper();
    return s_sharedHelper;
}

// After this, the next shareHelper call makes a new helper; pointers kept from before no longer
// point at a live one.
void DictionaryHelper::purgeDictionaryHelper()
{
    delete s_sharedHelper;
    s_sharedHelper = nullptr;
}

const rapidjson::Value& DictionaryHelper::getSubDictionary_json(const rapidjson::Value& root, const char* key)
{
    return memberOf(root, key);
}

const rapidjson::Value& DictionaryHelper::getSubDictionary_json(const rapidjson::Value& root, const char* key,
                                                                 int index)
{
    return elementOf(memberOf(root, key), index);
}

const rapidjson::Value& DictionaryHelper::getSubDictionary_json(const rapidjson::Value& root, int index)
{
    return elementOf(root, index);
}

const rapidjson::Value& DictionaryHelper::getDictionaryFromArray_json(const rapidjson::Value& root, const char* key,
                                                                       int index)
{
    return elementOf(memberOf(root, key), index);
}

int DictionaryHelper::getIntValue_json(const rapidjson::Value& root, const char* key, int def)
{
    int value = def;
    // value starts as def so that a failed read leaves nothing half-written; the default is
    // returned in that case.
    return readInt(memberOf(root, key), value) ? value : def;
}

float DictionaryHelper::getFloatValue_json(const rapidjson::Value& root, const char* key, float def)
{
    float value = def;
    return readFloat(memberOf(root, key), value) ? value : def;
}

bool DictionaryHelper::getBooleanValue_json(const rapidjson::Value& root, const char* key, bool def)
{
    const rapidjson::Value& member = memberOf(root, key);
    // A member that is missing and an explicit JSON null both give def. Numbers, strings and false
    // all give false.
    if (member.IsNull())
        return def;
    return member.IsTrue();
}

const char* DictionaryHelper::getStringValue_json(const rapidjson::Value& root, const char* key, const char* def)
{
    const rapidjson::Value& member = memberOf(root, key);
    return member.IsString() ? member.GetString() : def;
}

int DictionaryHelper::getArrayCount_json(const rapidjson::Value& root, const char* key, int def)
{
    const rapidjson::Value& member = memberOf(root, key);
    if (!member.IsArray())
        return def;
    // An array larger than INT_MAX reports INT_MAX rather than wrapping to a negative count.
    return member.Size() > static_cast<rapidjson::SizeType>(INT_MAX) ? INT_MAX : static_cast<int>(member.Size());
}

float DictionaryHelper::getFloatValueFromArray_json(const rapidjson::Value& root, const char* key, int index,
                                                    float def)
{
    float value = def;
    return readFloat(elementOf(memberOf(root, key), index), value) ? value : def;
}

const char* DictionaryHelper::getStringValueFromArray_json(const rapidjson::Value& root, const char* key, int index,
                                                           const char* def)
{
    const rapidjson::Value& element = elementOf(memberOf(root, key), index);
    return element.IsString() ? element.GetString() : def;
}

bool DictionaryHelper::checkObjectExist_json(const rapidjson::Value& root)
{
    // True for anything but null, which includes the shared null value that failed lookups return.
    return !root.IsNull();
}

bool DictionaryHelper::checkObjectExist_json(const rapidjson::Value& root, const char* key)
{
    return key && root.IsObject() && root.HasMember(key);
}

bool DictionaryHelper::checkObjectExist_json(const rapidjson::Value& root, int index)
{
    return root.IsArray() && index >= 0 && static_cast<rapidjson::SizeType>(index) < root.Size();
}

} // namespace lark::extension
