/*
 * Builds scene triggers from either a JSON object or a binary export record. A trigger keeps two
 * arrays, retained in init, that serialize fills with conditions and actions created by class name
 * through ObjectFactory; each part is serialized, then initialised, then appended. Event numbers
 * read in either format go into the event vector, and negative ones are dropped. detect asks the
 * conditions in order until one is true, done runs every action, and removeAll lets each part
 * clear itself before both arrays are emptied. init must run before serialize, because serialize
 * appends to the arrays without checking them.
 */
#include "studio/TriggerObj.h"

#include "base/LKArray.h"
#include "studio/DictionaryHelper.h"
#include "studio/ObjectFactory.h"
#include "studio/StudioLoader.h"
#include "studio/StudioNumbers.h"

#include <cstring>
#include <rapidjson/document.h>
#include <string>

namespace lark::extension {

// Default condition: init and detect succeed, and serializing and removeAll do nothing, so a
// subclass overrides only what it reads or tests.
bool BaseTriggerCondition::init() { return true; }
bool BaseTriggerCondition::detect() { return true; }
void BaseTriggerCondition::serialize(const rapidjson::Value&) { }
void BaseTriggerCondition::serialize(StudioLoader*, const stExpStudioNode*) { }
void BaseTriggerCondition::removeAll() { }

// Default action: init succeeds, and done, serializing and removeAll do nothing.
bool BaseTriggerAction::init() { return true; }
void BaseTriggerAction::done() { }
void BaseTriggerAction::serialize(const rapidjson::Value&) { }
void BaseTriggerAction::serialize(StudioLoader*, const stExpStudioNode*) { }
void BaseTriggerAction::removeAll() { }

namespace {

// The registry's objects come autoreleased; a part of the wrong base class is skipped.
template <class Part> Part* createPart(const char* className)
{
    // A null or empty class name creates nothing, and the callers then skip that element.
    if (!className || !*className)
        return nullptr;
    // The factory's object is cast to the requested base, so a null result or a class of another
    // base gives null.
    return dynamic_cast<Part*>(ObjectFactory::getInstance()->createObject(className));
}

bool partNamed(StudioLoader* loader, const stExpStudioNode& node, const char* name)
{
    // An exact, case-sensitive match of the record's name.
    return std::strcmp(node.GetName(loader), name) == 0;
}

// Conditions or actions of a binary list: member 0 of each element names the class, the records
// from member 1 on are the part's own.
template <class Part, class Init>
void readBinaryParts(StudioLoader* loader, const stExpStudioNode& list, LKArray* into, Init init)
{
    const stExpStudioNode* elements = list.GetChildArray(loader);
    for (int i = 0; elements && i < list.GetChildCount(); ++i) {
        const stExpStudioNode* members = elements[i].GetChildArray(loader);
        // An element without members has no class name and is skipped.
        if (!members || elements[i].GetChildCount() < 1)
            continue;
        Part* part = createPart<Part>(members[0].GetValue(loader));
        if (!part)
            continue;
        // An element that has only the class-name member gives the part null; otherwise the part
        // gets member 1 and reaches the records after it from there.
        part->serialize(loader, elements[i].GetChildCount() > 1 ? &members[1] : nullptr);
        // init runs after serialize, in the same order as the JSON path, so a part can set itself
        // up from what it read.
        init(part);
        into->addObject(part);
    }
}

} // namespace

TriggerObj::TriggerObj() = default;

TriggerObj::~TriggerObj()
{
    if (_cons)
        _cons->release();
    if (_acts)
        _acts->release();
}

TriggerObj* TriggerObj::create()
{
    return lkCreateAutoreleased<TriggerObj>([](TriggerObj* trigger) { return trigger->init(); });
}

bool TriggerObj::init()
{
    _cons = LKArray::create();
    _acts = LKArray::create();
    if (!_cons || !_acts)
        return false;
    // The retains keep both arrays for the trigger's lifetime; the destructor releases them.
    _cons->retain();
    _acts->retain();
    return true;
}

bool TriggerObj::detect()
{
    if (!_enabled || !_cons || _cons->count() == 0)
        return true;
    // Example: if the conditions return false, true and false, the loop stops at the second one
    // and never asks the third.
    for (unsigned int i = 0; i < _cons->count(); ++i) {
        if (static_cast<BaseTriggerCondition*>(_cons->objectAtIndex(i))->detect())
            return true;
    }
    return false;
}

void TriggerObj::done()
{
    // Unlike detect, which reports true, a disabled trigger runs nothing here.
    if (!_enabled || !_acts)
        return;
    for (unsigned int i = 0; i < _acts->count(); ++i)
        static_cast<BaseTriggerAction*>(_acts->objectAtIndex(i))->done();
}

void TriggerObj::removeAll()
{
    if (_cons) {
        // Each part clears its own state while the array still holds it, and only then does the
        // array drop it.
        for (unsigned int i = 0; i < _cons->count(); ++i)
            static_cast<BaseTriggerCondition*>(_cons->objectAtIndex(i))->removeAll();
        _cons->removeAllObjects();
    }
    if (_acts) {
        for (unsigned int i = 0; i < _acts->count(); ++i)
            static_cast<BaseTriggerAction*>(_acts->objectAtIndex(i))->removeAll();
        _acts->removeAllObjects();
    }
}

void TriggerObj::serialize(const rapidjson::Value& val)
{
    DictionaryHelper* h = DictionaryHelper::shareHelper();
    _id = static_cast<unsigned int>(h->getIntValue_json(val, "id"));
    const int conditions = h->getArrayCount_json(val, "conditions");
    for (int i = 0; i < conditions; ++i) {
        const rapidjson::Value& element = h->getSubDictionary_json(val, "conditions", i);
        // The element's "classname" picks the class; a missing name, or a class of another base,
        // skips the element.
        auto* condition = createPart<BaseTriggerCondition>(h->getStringValue_json(element, "classname"));
        if (!condition)
            continue;
        condition->serialize(element);
        condition->init();
        _cons->addObject(condition);
    }
    const int actions = h->getArrayCount_json(val, "actions");
    for (int i = 0; i < actions; ++i) {
        const rapidjson::Value& element = h->getSubDictionary_json(val, "actions", i);
        auto* action = createPart<BaseTriggerAction>(h->getStringValue_json(element, "classname"));
        if (!action)
            continue;
        action->serialize(element);
        action->init();
        _acts->addObject(action);
    }
    const int events = h->getArrayCount_json(val, "events");
    for (int i = 0; i < events; ++i) {
        // Each events element holds its number under "id". Example: ids 3, -1 and 7 store {3, 7}.
        const int event = h->getIntValue_json(h->getSubDictionary_json(val, "events", i), "id");
        if (event >= 0)
            _vInt.push_back(event);
    }
}

void TriggerObj::serialize(StudioLoader* loader, const stExpStudioNode* node)
{
    // A null loader or node leaves the trigger unchanged.
    if (!loader || !node)
        return;
    const stExpStudioNode* members = node->GetChildArray(loader);
    // Members are matched by name in any order, and unknown names are ignored; a repeated
    // "conditions" or "actions" member appends more parts.
    for (int i = 0; members && i < node->GetChildCount(); ++i) {
        const stExpStudioNode& member = members[i];
        if (partNamed(loader, member, "id")) {
            const char* value = member.GetValue(loader);
            // An empty id text leaves the id it had.
            if (*value)
                _id = static_cast<unsigned int>(studioTextToInt(value));
        } else if (partNamed(loader, member, "conditions")) {
            readBinaryParts<BaseTriggerCondition>(loader, member, _cons,
                                                  [](BaseTriggerCondition* part) { part->init(); });
        } else if (partNamed(loader, member, "actions")) {
            readBinaryParts<BaseTriggerAction>(loader, member, _acts, [](BaseTriggerAction* part) { part->init(); });
        } else if (partNamed(loader, member, "events")) {
            const stExpStudioNode* events = member.GetChildArray(loader);
            for (int j = 0; events && j < member.GetChildCount(); ++j) {
                // Each event element carries its number as text in member 0; elements with no
                // members or with empty text add nothing.
                const stExpStudioNode* fields = events[j].GetChildArray(loader);
                if (!fields || events[j].GetChildCount() < 1)
                    continue;
                const char* value = fields[0].GetValue(loader);
                if (!*value)
                    continue;
                const int event = studioTextToInt(value);
                if (event >= 0)
                    _vInt.push_back(event);
            }
        }
    }
}

} // namespace lark::extension
