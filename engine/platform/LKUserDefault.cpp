/*
 * Keeps game settings in a map of PlistValue, loaded from a property list in the writable path and
 * rewritten whole, atomically, whenever the map has changed and is flushed. Each read first moves
 * its key out of an older XML file in the cache path: the value is stored, the settings file is
 * written, and only then is the key deleted from the XML file. Each write deletes the key from the
 * XML file first, so an older value cannot come back. The shared instance is made on first use and
 * written by flush, purge or flushSharedUserDefault.
 */
#include "platform/LKUserDefault.h"

#include "base/LKFileUtils.h"
#include "base/LKNumberValue.h"
#include "base/RegularFile.h"
#include "platform/AtomicFile.h"
#include "platform/LKCommon.h"
#include "platform/PlistValue.h"

#include <tinyxml2.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <unistd.h>

namespace lark {

namespace {

const char kSettingsFileName[] = "UserDefault.plist";
const char kLegacyFileName[] = "UserDefault.xml";

// The C library's reading of decimal text, kept within int.
int textToInt(const char* text)
{
    // strtol gives 0 for text that holds no number. A value beyond int is clamped, so "3000000000"
    // gives INT_MAX.
    const long value = strtol(text, nullptr, 10);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

// A stored value as a number; false for a missing value or one of another kind.
bool readNumber(const PlistValue* value, double& number)
{
    if (!value)
        return false;
    switch (value->type()) {
    case PlistValue::Type::Boolean:
        number = value->boolValue() ? 1.0 : 0.0;
        return true;
    case PlistValue::Type::Integer:
        // Unsigned integers go through uint64_t, so values above INT64_MAX read as large positive
        // numbers.
        number = value->isUnsignedInteger()
            ? static_cast<double>(static_cast<uint64_t>(value->integerValue()))
            : static_cast<double>(value->integerValue());
        return true;
    case PlistValue::Type::Real:
        number = value->realValue();
        return true;
    case PlistValue::Type::String:
        // A string with no number reads as 0 but still counts as found, so the default is not
        // used.
        number = strtod(value->text().c_str(), nullptr);
        return true;
    default:
        return false;
    }
}

// The first child element named as the key in the legacy file, or null. The document, when one was
// made, is handed back in doc.
tinyxml2::XMLElement* getXMLNodeForKey(const char* pKey, std::unique_ptr<tinyxml2::XMLDocument>& doc)
{
    if (!pKey || !LKUserDefault::isXMLFileExist())
        return nullptr;
    const std::string& path = LKUserDefault::getXMLFilePath();
    doc.reset(new tinyxml2::XMLDocument());
    unsigned long size = 0;
    unsigned char* data = LKFileUtils::sharedFileUtils()->getFileData(path.c_str(), "rb", &size);
    if (!data) {
        LKLog("can not read xml file");
        return nullptr;
    }
    // An empty file is not parsed, so RootElement below is null and the lookup ends there.
    if (size > 0)
        doc->Parse(reinterpret_cast<const char*>(data), size);
    delete[] data;

    tinyxml2::XMLElement* root = doc->RootElement();
    if (!root) {
        LKLog("read root node error");
        return nullptr;
    }
    tinyxml2::XMLElement* node = root->FirstChildElement();
    if (!node) {
        // Every key has moved over: the file has served its purpose.
        remove(path.c_str());
        return nullptr;
    }
    for (; node; node = node->NextSiblingElement()) {
        // Names must match exactly. The first match is returned; later copies are handled by
        // deleteNode.
        if (strcmp(node->Name(), pKey) == 0)
            return node;
    }
    return nullptr;
}

// Takes the element, and every later one of the same name, out of the legacy file and saves the
// rest: a second copy of a key must not move in once the first has gone.
void deleteNode(std::unique_ptr<tinyxml2::XMLDocument>& doc, tinyxml2::XMLElement* node)
{
    if (doc && node) {
        const std::string key = node->Name();
        while (node) {
            // The next element of the same name is found before deletion, because DeleteNode frees
            // the element.
            tinyxml2::XMLElement* next = node->NextSiblingElement(key.c_str());
            doc->DeleteNode(node);
            node = next;
        }
        tinyxml2::XMLPrinter printer;
        doc->Print(&printer);
        // The file is replaced whole so the values still in it survive a crash mid-write.
        writeFileAtomically(
            LKUserDefault::getXMLFilePath(), printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
    }
    // Freed on every path, so the caller's element pointer is dead after this call.
    doc.reset();
}

} // namespace

// The map keeps keys sorted, so the written file lists them in order. dirty marks changes not yet
// written.
struct LKUserDefault::Store {
    std::string path;
    std::map<std::string, PlistValue> values;
    bool dirty = false;

    const PlistValue* find(const char* key) const
    {
        if (!key)
            return nullptr;
        auto found = values.find(key);
        return found == values.end() ? nullptr : &found->second;
    }

    void set(const char* key, PlistValue value)
    {
        values[key] = std::move(value);
        dirty = true;
    }
};

LKUserDefault* LKUserDefault::m_spUserDefault = nullptr;
std::string LKUserDefault::m_sFilePath;
bool LKUserDefault::m_sbIsFilePathInitialized = false;

LKUserDefault::LKUserDefault()
    : m_pStore(new Store())
{
    m_pStore->path = LKFileUtils::sharedFileUtils()->getWritablePath() + kSettingsFileName;
    // A write killed midway leaves its temporary file behind; nothing else would ever remove it.
    removeStaleTemporaries(m_pStore->path);
    // sharedUserDefault sets the legacy path before constructing, so temporaries left beside the
    // legacy file are cleared as well.
    if (!m_sFilePath.empty())
        removeStaleTemporaries(m_sFilePath);
    unsigned long size = 0;
    unsigned char* data = LKFileUtils::sharedFileUtils()->getFileData(m_pStore->path.c_str(), "rb", &size);
    if (!data)
        return;
    PlistValue root;
    // A file that does not parse, or whose top level is not a dictionary, is logged and ignored.
    // The store starts empty, and the next write replaces the file.
    if (PlistValue::parse(data, size, root) && root.isDictionary()) {
        // When a key repeats in the file, its last value wins.
        for (size_t i = 0; i < root.count(); ++i)
            m_pStore->values[root.keyAt(i)] = root.itemAt(i);
    } else {
        LKLog("can not read settings file %s", m_pStore->path.c_str());
    }
    delete[] data;
}

LKUserDefault::~LKUserDefault()
{
    // Unsaved changes are written on destruction; a failed write is only logged.
    if (m_pStore->dirty)
        writeStore();
    delete m_pStore;
}

LKUserDefault* LKUserDefault::sharedUserDefault()
{
    // Runs before construction so that the constructor sees the legacy path.
    initXMLFilePath();
    if (!m_spUserDefault)
        m_spUserDefault = new LKUserDefault();
    return m_spUserDefault;
}

void LKUserDefault::purgeSharedUserDefault()
{
    delete m_spUserDefault;
    m_spUserDefault = nullptr;
}

void LKUserDefault::flushSharedUserDefault()
{
    if (m_spUserDefault)
        m_spUserDefault->writeStore();
}

void LKUserDefault::initXMLFilePath()
{
    if (!m_sbIsFilePathInitialized) {
        m_sFilePath = LKFileUtils::sharedFileUtils()->getCachePath() + kLegacyFileName;
        m_sbIsFilePathInitialized = true;
    }
}

const std::string& LKUserDefault::getXMLFilePath()
{
    return m_sFilePath;
}

bool LKUserDefault::isXMLFileExist()
{
    if (m_sFilePath.empty())
        return false;
    // The file counts as present only when openRegularFile gives a descriptor, which is closed at
    // once.
    const int fd = openRegularFile(m_sFilePath.c_str());
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

template <typename Convert> void LKUserDefault::migrateLegacyValue(const char* pKey, Convert convert)
{
    std::unique_ptr<tinyxml2::XMLDocument> doc;
    tinyxml2::XMLElement* node = getXMLNodeForKey(pKey, doc);
    if (!node)
        return;
    // An element with no text is deleted without being stored, so an empty legacy value is
    // dropped.
    if (const char* text = node->GetText()) {
        m_pStore->set(pKey, convert(text));
        // The legacy copy goes only once the settings file holds the value.
        if (!writeStore())
            return;
    }
    deleteNode(doc, node);
}

void LKUserDefault::removeLegacyValue(const char* pKey)
{
    std::unique_ptr<tinyxml2::XMLDocument> doc;
    tinyxml2::XMLElement* node = getXMLNodeForKey(pKey, doc);
    deleteNode(doc, node);
}

bool LKUserDefault::getBoolForKey(const char* pKey)
{
    return getBoolForKey(pKey, false);
}

bool LKUserDefault::getBoolForKey(const char* pKey, bool defaultValue)
{
    // Only the exact text "true" migrates as true; anything else, such as "1", becomes false.
    migrateLegacyValue(pKey, [](const char* text) { return PlistValue::boolean(strcmp(text, "true") == 0); });
    return plistBoolValue(m_pStore->find(pKey), defaultValue);
}

int LKUserDefault::getIntegerForKey(const char* pKey)
{
    return getIntegerForKey(pKey, 0);
}

int LKUserDefault::getIntegerForKey(const char* pKey, int defaultValue)
{
    migrateLegacyValue(pKey, [](const char* text) { return PlistValue::integer(textToInt(text)); });
    const PlistValue* value = m_pStore->find(pKey);
    if (!value)
        return defaultValue;
    switch (value->type()) {
    case PlistValue::Type::Boolean:
        return value->boolValue() ? 1 : 0;
    // For example, 4294967297 keeps its low bits and reads as 1, and 2147483648 reads as INT_MIN.
    case PlistValue::Type::Integer:
        // Wider numbers keep their low 32 bits, as a platform number's int value does.
        return static_cast<int>(static_cast<uint32_t>(value->integerValue()));
    case PlistValue::Type::Real:
        return clampToInt(value->realValue());
    case PlistValue::Type::String:
        return textToInt(value->text().c_str());
    default:
        return defaultValue;
    }
}

float LKUserDefault::getFloatForKey(const char* pKey)
{
    return getFloatForKey(pKey, 0.0f);
}

float LKUserDefault::getFloatForKey(const char* pKey, float defaultValue)
{
    // The legacy text is rounded through float before it is stored as a real.
    migrateLegacyValue(
        pKey, [](const char* text) { return PlistValue::real(static_cast<float>(strtod(text, nullptr))); });
    double value = 0.0;
    // A stored string reads through strtod here; kinds that are not numbers give the default.
    return readNumber(m_pStore->find(pKey), value) ? static_cast<float>(value) : defaultValue;
}

double LKUserDefault::getDoubleForKey(const char* pKey)
{
    return getDoubleForKey(pKey, 0.0);
}

double LKUserDefault::getDoubleForKey(const char* pKey, double defaultValue)
{
    migrateLegacyValue(pKey, [](const char* text) { return PlistValue::real(strtod(text, nullptr)); });
    double value = 0.0;
    return readNumber(m_pStore->find(pKey), value) ? value : defaultValue;
}

std::string LKUserDefault::getStringForKey(const char* pKey)
{
    return getStringForKey(pKey, std::string());
}

std::string LKUserDefault::getStringForKey(const char* pKey, const std::string& defaultValue)
{
    migrateLegacyValue(pKey, [](const char* text) { return PlistValue::string(text); });
    const PlistValue* value = m_pStore->find(pKey);
    if (!value)
        return defaultValue;
    if (value->isString())
        return value->text();
    // A stored number comes back as its decimal text rather than as the default.
    if (value->isNumber())
        return value->numberText();
    return defaultValue;
}

void LKUserDefault::setBoolForKey(const char* pKey, bool value)
{
    // A stale legacy value must never come back.
    removeLegacyValue(pKey);
    // A null key changes nothing in either file.
    if (pKey)
        m_pStore->set(pKey, PlistValue::boolean(value));
}

void LKUserDefault::setIntegerForKey(const char* pKey, int value)
{
    removeLegacyValue(pKey);
    if (pKey)
        m_pStore->set(pKey, PlistValue::integer(value));
}

void LKUserDefault::setFloatForKey(const char* pKey, float value)
{
    removeLegacyValue(pKey);
    if (pKey)
        m_pStore->set(pKey, PlistValue::real(value));
}

void LKUserDefault::setDoubleForKey(const char* pKey, double value)
{
    removeLegacyValue(pKey);
    if (pKey)
        m_pStore->set(pKey, PlistValue::real(value));
}

void LKUserDefault::setStringForKey(const char* pKey, const std::string& value)
{
    removeLegacyValue(pKey);
    if (pKey)
        m_pStore->set(pKey, PlistValue::string(value));
}

void LKUserDefault::flush()
{
    writeStore();
}

bool LKUserDefault::writeStore()
{
    // A store with no changes never touches the file and counts as written.
    if (!m_pStore->dirty)
        return true;
    PlistValue root = PlistValue::dictionary();
    root.reserve(m_pStore->values.size());
    // The whole map is written each time, in key order.
    for (const auto& entry : m_pStore->values)
        root.append(entry.first, entry.second);
    std::string document;
    // On failure dirty stays set, so the next flush or the destructor tries again, and a pending
    // legacy migration keeps its old copy.
    if (!root.writeXml(document) || !writeFileAtomically(m_pStore->path, document.data(), document.size())) {
        LKLog("can not write settings file %s", m_pStore->path.c_str());
        return false;
    }
    m_pStore->dirty = false;
    return true;
}

} // namespace lark
