#pragma once
// Reads values of the editors' JSON exports: a missing or null member, or one of a type the getter
// cannot read, yields the caller's default. Numbers of the other kind convert, clamped to the result's
// range; index access checks bounds.

#include <rapidjson/fwd.h>

namespace lark::extension {

class DictionaryHelper {
public:
    static DictionaryHelper* shareHelper();
    static void purgeDictionaryHelper();

    // The member under key; a null value when root is not an object or has no such member.
    const rapidjson::Value& getSubDictionary_json(const rapidjson::Value& root, const char* key);
    // Element index of the array under key; a null value when out of range.
    const rapidjson::Value& getSubDictionary_json(const rapidjson::Value& root, const char* key, int index);
    // Element index of the array root; a null value when out of range.
    const rapidjson::Value& getSubDictionary_json(const rapidjson::Value& root, int index);
    const rapidjson::Value& getDictionaryFromArray_json(const rapidjson::Value& root, const char* key, int index);

    int getIntValue_json(const rapidjson::Value& root, const char* key, int def = 0);
    float getFloatValue_json(const rapidjson::Value& root, const char* key, float def = 0.0f);
    // Only the JSON value true is true; any other present value is false.
    bool getBooleanValue_json(const rapidjson::Value& root, const char* key, bool def = false);
    // Points into the document.
    const char* getStringValue_json(const rapidjson::Value& root, const char* key, const char* def = nullptr);
    int getArrayCount_json(const rapidjson::Value& root, const char* key, int def = 0);
    float getFloatValueFromArray_json(const rapidjson::Value& root, const char* key, int index, float def = 0.0f);
    const char* getStringValueFromArray_json(const rapidjson::Value& root, const char* key, int index,
                                             const char* def = nullptr);

    bool checkObjectExist_json(const rapidjson::Value& root);
    // True also for a member whose value is null.
    bool checkObjectExist_json(const rapidjson::Value& root, const char* key);
    bool checkObjectExist_json(const rapidjson::Value& root, int index);

private:
    DictionaryHelper() = default;
};

} // namespace lark::extension
