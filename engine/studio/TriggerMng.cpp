/*
 * Loads trigger definitions from JSON or from binary export records. When a script engine is
 * present, the triggers go to its parseConfig as one JSON text and no native objects are built.
 * Otherwise each trigger becomes a TriggerObj, kept by id and listed under every event it names,
 * so get(event) returns the triggers for that event. The binary path first rebuilds the records as
 * a JSON array of objects with id, conditions, actions and events, matching members by name. One
 * shared manager is made on the first getInstance call.
 */
#include "studio/TriggerMng.h"

#include "base/LKArray.h"
#include "base/LKDictionary.h"
#include "base/LKInteger.h"
#include "scene/LKScriptSupport.h"
#include "studio/DictionaryHelper.h"
#include "studio/StudioLoader.h"
#include "studio/StudioNumbers.h"
#include "studio/TriggerObj.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace lark::extension {

namespace {

// Cleared by both destroyInstance and the destructor, so a direct delete leaves no dangling
// pointer.
TriggerMng* s_sharedTriggerMng = nullptr;

using TriggerWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Writes the value tree depth-first. Integers keep their exact form, trying the narrowest type
// first: 3000000000 is no int but is a uint.
void writeTriggerValue(TriggerWriter& writer, const rapidjson::Value& value)
{
    switch (value.GetType()) {
    case rapidjson::kNullType:
        writer.Null();
        break;
    case rapidjson::kFalseType:
    case rapidjson::kTrueType:
        writer.Bool(value.GetBool());
        break;
    case rapidjson::kStringType:
        writer.String(value.GetString(), value.GetStringLength());
        break;
    case rapidjson::kArrayType:
        writer.StartArray();
        for (const auto& element : value.GetArray())
            writeTriggerValue(writer, element);
        writer.EndArray();
        break;
    case rapidjson::kObjectType:
        writer.StartObject();
        for (const auto& member : value.GetObject()) {
            writer.Key(member.name.GetString(), member.name.GetStringLength());
            writeTriggerValue(writer, member.value);
        }
        writer.EndObject();
        break;
    case rapidjson::kNumberType:
        if (value.IsInt())
            writer.Int(value.GetInt());
        else if (value.IsUint())
            writer.Uint(value.GetUint());
        else if (value.IsInt64())
            writer.Int64(value.GetInt64());
        else if (value.IsUint64())
            writer.Uint64(value.GetUint64());
        else {
            // %g keeps six significant digits, so 3.14159265 is written as 3.14159.
            const double number = value.GetDouble();
            // Any %g output of a double fits easily in 64 bytes.
            char text[64];
            // JSON has no infinities: they were no number in the export either.
            int length = std::isfinite(number) ? std::snprintf(text, sizeof text, "%g", number)
                                               : std::snprintf(text, sizeof text, "0");
            // Whatever the C locale's decimal point, JSON wants '.'.
            for (int i = 0; i < length; ++i) {
                if (text[i] == ',')
                    text[i] = '.';
            }
            // The raw text goes in as is, so it must already be valid JSON number text.
            writer.RawValue(text, static_cast<size_t>(length), rapidjson::kNumberType);
        }
        break;
    }
}

bool recordNamed(StudioLoader* loader, const stExpStudioNode& node, const char* name)
{
    // The match is exact and case-sensitive.
    return std::strcmp(node.GetName(loader), name) == 0;
}

// A value counts as present when its text is not empty.
bool recordHasValue(StudioLoader* loader, const stExpStudioNode& node) { return *node.GetValue(loader) != '\0'; }

// parse takes the native path when this returns null.
LKScriptEngineProtocol* triggerScriptEngine() { return LKScriptEngineManager::sharedManager()->getScriptEngine(); }

// The "conditions" or "actions" list of a binary trigger as JSON.
void buildParts(rapidjson::Value& into, StudioLoader* loader, const stExpStudioNode& list,
                rapidjson::Document::AllocatorType& allocator)
{
    // Reset to an empty array, so a list without children still gives [].
    into.SetArray();
    const stExpStudioNode* elements = list.GetChildArray(loader);
    for (int i = 0; elements && i < list.GetChildCount(); ++i) {
        rapidjson::Value part(rapidjson::kObjectType);
        const stExpStudioNode* members = elements[i].GetChildArray(loader);
        for (int j = 0; members && j < elements[i].GetChildCount(); ++j) {
            const stExpStudioNode& member = members[j];
            // classname is added only when it has text.
            if (recordNamed(loader, member, "classname") && recordHasValue(loader, member)) {
                part.AddMember("classname", rapidjson::Value(member.GetValue(loader), allocator), allocator);
            } else if (recordNamed(loader, member, "dataitems")) {
                rapidjson::Value items(rapidjson::kArrayType);
                const stExpStudioNode* entries = member.GetChildArray(loader);
                for (int k = 0; entries && k < member.GetChildCount(); ++k) {
                    rapidjson::Value item(rapidjson::kObjectType);
                    const stExpStudioNode* fields = entries[k].GetChildArray(loader);
                    for (int m = 0; fields && m < entries[k].GetChildCount(); ++m) {
                        const stExpStudioNode& field = fields[m];
                        const char* text = field.GetValue(loader);
                        if (recordNamed(loader, field, "key")) {
                            if (*text)
                                item.AddMember("key", rapidjson::Value(text, allocator), allocator);
                        } else if (field.GetType(loader) == 6) {
                            const int asInt = studioTextToInt(text);
                            const float asFloat = studioTextToFloat(text);
                            // "2" gives the int 2. "2.5" reads as int 2 and float 2.5, which
                            // differ, so the double 2.5 is stored. "1e3" reads as int 1 and float
                            // 1000, so 1000 is stored as a double.
                            if (std::fabs(static_cast<float>(asInt) - asFloat) < 1e-7f)
                                item.AddMember("value", rapidjson::Value(asInt), allocator);
                            else
                                item.AddMember("value", rapidjson::Value(static_cast<double>(asFloat)), allocator);
                        } else if (field.GetType(loader) == 5) {
                            item.AddMember("value", rapidjson::Value(text, allocator), allocator);
                        }
                    }
                    items.PushBack(item, allocator);
                }
                part.AddMember("dataitems", items, allocator);
            }
        }
        into.PushBack(part, allocator);
    }
}

void callParseConfig(const std::string& text) { triggerScriptEngine()->parseConfig(1, text.c_str()); }

} // namespace

std::string studioJsonText(const rapidjson::Value& value)
{
    // Starts with 256 bytes and grows as needed.
    rapidjson::StringBuffer buffer(nullptr, 256);
    TriggerWriter writer(buffer);
    writeTriggerValue(writer, value);
    // The buffer's size gives the exact length.
    return std::string(buffer.GetString(), buffer.GetSize());
}

TriggerMng* TriggerMng::getInstance()
{
    // Made on the first call.
    if (!s_sharedTriggerMng)
        s_sharedTriggerMng = new TriggerMng();
    return s_sharedTriggerMng;
}

void TriggerMng::destroyInstance()
{
    delete s_sharedTriggerMng;
    s_sharedTriggerMng = nullptr;
}

TriggerMng::TriggerMng() : _triggerObjs(new LKDictionary()) { }

TriggerMng::~TriggerMng()
{
    // Each listed trigger's own removeAll runs before the dictionaries are released.
    removeAll();
    if (_eventTriggers)
        _eventTriggers->release();
    _triggerObjs->release();
    if (s_sharedTriggerMng == this)
        s_sharedTriggerMng = nullptr;
}

void TriggerMng::parse(const rapidjson::Value& root)
{
    DictionaryHelper* h = DictionaryHelper::shareHelper();
    const int count = h->getArrayCount_json(root, "Triggers");
    // Once a script engine exists, the triggers are handed over as text and nothing native is
    // built; with no triggers, nothing is sent.
    if (triggerScriptEngine()) {
        if (count > 0)
            callParseConfig(studioJsonText(root["Triggers"]));
        return;
    }
    for (int i = 0; i < count; ++i) {
        TriggerObj* trigger = TriggerObj::create();
        trigger->serialize(h->getSubDictionary_json(root, "Triggers", i));
        // A trigger is listed under each of its events; add skips it if it is already there.
        for (int event : trigger->getEvents())
            add(static_cast<unsigned int>(event), trigger);
        _triggerObjs->setObject(trigger, static_cast<int>(trigger->getId()));
    }
}

void TriggerMng::parse(StudioLoader* loader, const stExpStudioNode* members, int count)
{
    // The triggers are member 13, when the root has it.
    if (!loader || !members || count <= 13)
        return;
    // Since count is above 13, member 13 exists.
    const stExpStudioNode& list = members[13];
    // records may be null even with a positive count; the loop checks both.
    const int triggers = list.GetChildCount();
    const stExpStudioNode* records = list.GetChildArray(loader);
    if (triggerScriptEngine()) {
        if (triggers > 0) {
            rapidjson::Document document;
            buildJson(document, loader, &list);
            callParseConfig(studioJsonText(document));
        }
        return;
    }
    for (int i = 0; records && i < triggers; ++i) {
        TriggerObj* trigger = TriggerObj::create();
        trigger->serialize(loader, &records[i]);
        for (int event : trigger->getEvents())
            add(static_cast<unsigned int>(event), trigger);
        _triggerObjs->setObject(trigger, static_cast<int>(trigger->getId()));
    }
}

void TriggerMng::buildJson(rapidjson::Document& document, StudioLoader* loader, const stExpStudioNode* triggers)
{
    auto& allocator = document.GetAllocator();
    // The document always ends as an array, which is empty when there is no loader or list.
    document.SetArray();
    if (!loader || !triggers)
        return;
    const stExpStudioNode* records = triggers->GetChildArray(loader);
    for (int i = 0; records && i < triggers->GetChildCount(); ++i) {
        rapidjson::Value trigger(rapidjson::kObjectType);
        const stExpStudioNode* members = records[i].GetChildArray(loader);
        for (int j = 0; members && j < records[i].GetChildCount(); ++j) {
            const stExpStudioNode& member = members[j];
            // The id is added only when it has text and is read with studioTextToInt, so "12abc"
            // gives 12.
            if (recordNamed(loader, member, "id")) {
                if (recordHasValue(loader, member))
                    trigger.AddMember("id", rapidjson::Value(studioTextToInt(member.GetValue(loader))), allocator);
            } else if (recordNamed(loader, member, "conditions") || recordNamed(loader, member, "actions")) {
                rapidjson::Value parts;
                buildParts(parts, loader, member, allocator);
                // The matched member name becomes the key, so the key is exactly "conditions" or
                // "actions".
                trigger.AddMember(rapidjson::Value(member.GetName(loader), allocator), parts, allocator);
            } else if (recordNamed(loader, member, "events")) {
                rapidjson::Value events(rapidjson::kArrayType);
                const stExpStudioNode* elements = member.GetChildArray(loader);
                for (int k = 0; elements && k < member.GetChildCount(); ++k) {
                    const stExpStudioNode* fields = elements[k].GetChildArray(loader);
                    // Only the first field is looked at: events whose first field is not an id
                    // with text are skipped.
                    if (!fields || elements[k].GetChildCount() < 1 || !recordNamed(loader, fields[0], "id")
                        || !recordHasValue(loader, fields[0]))
                        continue;
                    rapidjson::Value event(rapidjson::kObjectType);
                    event.AddMember("id", rapidjson::Value(studioTextToInt(fields[0].GetValue(loader))), allocator);
                    events.PushBack(event, allocator);
                }
                // The key is added whenever the member exists, even with an empty array.
                trigger.AddMember("events", events, allocator);
            }
        }
        document.PushBack(trigger, allocator);
    }
}

bool TriggerMng::add(unsigned int event, TriggerObj* obj)
{
    // Returns false only for a null trigger; a duplicate still returns true.
    if (!obj)
        return false;
    if (!_eventTriggers)
        _eventTriggers = new LKDictionary();
    auto* triggers = static_cast<LKArray*>(_eventTriggers->objectForKey(static_cast<int>(event)));
    // A new list is stored under the event only once the trigger has been added to it.
    if (!triggers)
        triggers = LKArray::create();
    if (!triggers->containsObject(obj)) {
        triggers->addObject(obj);
        _eventTriggers->setObject(triggers, static_cast<int>(event));
    }
    return true;
}

void TriggerMng::removeAll()
{
    if (!_eventTriggers)
        return;
    // A trigger listed under several events has its removeAll called once per event. _triggerObjs
    // is left as it is, so getTriggerObj still finds the triggers.
    LKArray* keys = _eventTriggers->allKeys();
    for (unsigned int i = 0; keys && i < keys->count(); ++i) {
        // The keys are integers because add stores every list under an int key.
        const int key = static_cast<LKInteger*>(keys->objectAtIndex(i))->getValue();
        auto* triggers = static_cast<LKArray*>(_eventTriggers->objectForKey(key));
        for (unsigned int j = 0; triggers && j < triggers->count(); ++j)
            static_cast<TriggerObj*>(triggers->objectAtIndex(j))->removeAll();
        _eventTriggers->removeObjectForKey(key);
    }
}

LKArray* TriggerMng::get(unsigned int event) const
{
    // Null before the first add.
    return _eventTriggers ? static_cast<LKArray*>(_eventTriggers->objectForKey(static_cast<int>(event))) : nullptr;
}

TriggerObj* TriggerMng::getTriggerObj(unsigned int id) const
{
    // Looks up the id, cast to the int key used by parse.
    return static_cast<TriggerObj*>(_triggerObjs->objectForKey(static_cast<int>(id)));
}

} // namespace lark::extension
