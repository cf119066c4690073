/*
 * Stores named values of four types for a scene component. Setters box each value into a retained
 * dictionary that init creates; until init runs, every setter does nothing. Each getter first
 * looks in that dictionary. Only when the key is absent does it read the rapidjson document that
 * parse fills. serialize checks the scene entry, names the component, then parses the file the
 * entry points to.
 */
#include "studio/LKComAttribute.h"

#include "base/LKBool.h"
#include "base/LKDictionary.h"
#include "base/LKFileUtils.h"
#include "base/LKFloat.h"
#include "base/LKInteger.h"
#include "base/LKString.h"
#include "studio/ComponentSerialData.h"
#include "studio/DictionaryHelper.h"
#include "studio/StudioJson.h"

#include <rapidjson/document.h>

namespace lark::extension {

// The document exists from construction, so fromFile can query it before any parse, and finds
// nothing.
LKComAttribute::LKComAttribute() : _doc(new rapidjson::Document()) { m_strName = "LKComAttribute"; }

LKComAttribute::~LKComAttribute()
{
    if (_dict)
        _dict->release();
}

LKComAttribute* LKComAttribute::create()
{
    return lkCreateAutoreleased<LKComAttribute>([](LKComAttribute* component) { return component->init(); });
}

LKObject* LKComAttribute::createInstance() { return create(); }

bool LKComAttribute::init()
{
    LKDictionary* dictionary = LKDictionary::create();
    if (!dictionary)
        return false;
    // create hands back an autoreleased dictionary; it is retained before the old one is released.
    dictionary->retain();
    if (_dict)
        _dict->release();
    _dict = dictionary;
    return true;
}

void LKComAttribute::setInt(const char* key, int value)
{
    if (_dict && key)
        _dict->setObject(LKInteger::create(value), key);
}

void LKComAttribute::setFloat(const char* key, float value)
{
    if (_dict && key)
        _dict->setObject(LKFloat::create(value), key);
}

void LKComAttribute::setBool(const char* key, bool value)
{
    if (_dict && key)
        _dict->setObject(LKBool::create(value), key);
}

void LKComAttribute::setCString(const char* key, const char* value)
{
    if (_dict && key)
        _dict->setObject(LKString::create(value ? value : ""), key);
}

LKObject* LKComAttribute::stored(const char* key) const
{
    return _dict && key ? _dict->objectForKey(key) : nullptr;
}

const rapidjson::Value* LKComAttribute::fromFile(const char* key) const
{
    if (!key || !DictionaryHelper::shareHelper()->checkObjectExist_json(*_doc, key))
        return nullptr;
    return &(*_doc)[key];
}

int LKComAttribute::getInt(const char* key, int def) const
{
    if (LKObject* object = stored(key)) {
        const auto* value = dynamic_cast<LKInteger*>(object);
        // A key set with another type gives the default and does not fall back to the file. For
        // example, after setFloat("hp", 2.5f), getInt("hp", 7) returns 7 even if the file has
        // "hp".
        return value ? value->getValue() : def;
    }
    if (fromFile(key))
        return DictionaryHelper::shareHelper()->getIntValue_json(*_doc, key);
    return def;
}

float LKComAttribute::getFloat(const char* key, float def) const
{
    if (LKObject* object = stored(key)) {
        const auto* value = dynamic_cast<LKFloat*>(object);
        return value ? value->getValue() : def;
    }
    if (fromFile(key))
        return DictionaryHelper::shareHelper()->getFloatValue_json(*_doc, key);
    return def;
}

bool LKComAttribute::getBool(const char* key, bool def) const
{
    if (LKObject* object = stored(key)) {
        const auto* value = dynamic_cast<LKBool*>(object);
        return value ? value->getValue() : def;
    }
    if (fromFile(key))
        return DictionaryHelper::shareHelper()->getBooleanValue_json(*_doc, key);
    return def;
}

const char* LKComAttribute::getCString(const char* key, const char* def) const
{
    if (LKObject* object = stored(key)) {
        const auto* value = dynamic_cast<LKString*>(object);
        // The pointer belongs to the stored string, so it stays valid only until that key is set
        // again.
        return value ? value->getCString() : def;
    }
    if (fromFile(key))
        return DictionaryHelper::shareHelper()->getStringValue_json(*_doc, key);
    return def;
}

bool LKComAttribute::parse(const std::string& jsonPath)
{
    unsigned long size = 0;
    unsigned char* bytes = LKFileUtils::sharedFileUtils()->getFileData(jsonPath.c_str(), "r", &size);
    // An empty file, or one whose first byte is NUL, fails and keeps the old document.
    if (!bytes || size == 0 || bytes[0] == 0) {
        delete[] bytes;
        return false;
    }
    auto document = std::make_unique<rapidjson::Document>();
    const bool parsed = parseStudioJson(*document, reinterpret_cast<const char*>(bytes), size);
    delete[] bytes;
    // The document is replaced even when parsing fails, so a failed parse still discards the
    // earlier file data while returning false.
    _doc = std::move(document);
    return parsed;
}

bool LKComAttribute::serialize(void* r)
{
    ComponentEntry entry;
    if (!entry.read(static_cast<const ComponentSerialData*>(r), 3))
        return false;
    // Only entries with class name, file data, path and resource type 0 are accepted; a rejected
    // entry leaves the name unchanged.
    if (!entry.hasClassName || !entry.hasFileData || !entry.hasPath || entry.resourceType != 0)
        return false;
    // Falls back to the class name when the entry has no name of its own.
    setName(entry.hasName ? entry.name.c_str() : entry.className.c_str());
    return parse(LKFileUtils::sharedFileUtils()->fullPathForFilename(entry.path.c_str()));
}

} // namespace lark::extension
