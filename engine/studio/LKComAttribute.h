#pragma once
// A scene component keeping named int, float, bool and string values; a key never set reads from
// the JSON data file the component parsed.

#include "base/LKComponent.h"

#include <memory>
#include <rapidjson/fwd.h>

namespace lark {
class LKDictionary;
}

namespace lark::extension {

class LKComAttribute : public LKComponent {
public:
    LKComAttribute();
    ~LKComAttribute() override;

    // Null when init fails.
    static LKComAttribute* create();
    static LKObject* createInstance();

    // Gives the component a new empty value dictionary.
    bool init() override;
    // Reads the scene entry (a ComponentSerialData) and parses the data file it names.
    bool serialize(void* r) override;

    // Each replaces any earlier value of the key, of whatever type.
    void setInt(const char* key, int value);
    void setFloat(const char* key, float value);
    void setBool(const char* key, bool value);
    void setCString(const char* key, const char* value);

    // A key set with the matching setter gives its value, one set with another type the default; a
    // key never set reads from the data file, else gives the default.
    int getInt(const char* key, int def = 0) const;
    float getFloat(const char* key, float def = 0.0f) const;
    bool getBool(const char* key, bool def = false) const;
    const char* getCString(const char* key, const char* def = nullptr) const;

    // Replaces the data document; false when the file is unreadable or does not parse.
    bool parse(const std::string& jsonPath);

    LKComAttribute(const LKComAttribute&) = delete;
    LKComAttribute& operator=(const LKComAttribute&) = delete;

private:
    LKObject* stored(const char* key) const;
    // The document's member of the key, or null.
    const rapidjson::Value* fromFile(const char* key) const;

    LKDictionary* _dict = nullptr;
    std::unique_ptr<rapidjson::Document> _doc;
};

} // namespace lark::extension
