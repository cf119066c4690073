#pragma once
// Receives the triggers of every scene read. With a script engine the list goes to the scripts as
// JSON text; without one the manager builds the triggers and indexes them by event and by id.

#include <rapidjson/fwd.h>
#include <string>

namespace lark {
class LKArray;
class LKDictionary;
} // namespace lark

namespace lark::extension {

class StudioLoader;
class TriggerObj;
struct stExpStudioNode;

class TriggerMng {
public:
    static TriggerMng* getInstance();
    static void destroyInstance();

    TriggerMng();
    virtual ~TriggerMng();

    // The scene root object of a JSON export.
    void parse(const rapidjson::Value& root);
    // The scene root's `count` member records of a binary export; the triggers are member 13.
    void parse(StudioLoader* loader, const stExpStudioNode* members, int count);
    // Adds the trigger to the event's list once. True.
    bool add(unsigned int event, TriggerObj* obj);
    void removeAll();
    // The JSON text of the binary list, as handed to the scripts.
    void buildJson(rapidjson::Document& document, StudioLoader* loader, const stExpStudioNode* triggers);

    // The triggers woken by the event, or null.
    LKArray* get(unsigned int event) const;
    // The trigger of the id, or null.
    TriggerObj* getTriggerObj(unsigned int id) const;

    TriggerMng(const TriggerMng&) = delete;
    TriggerMng& operator=(const TriggerMng&) = delete;

private:
    LKDictionary* _eventTriggers = nullptr;
    LKDictionary* _triggerObjs = nullptr;
};

// Compact JSON text of a value; doubles written with "%g" whatever the C locale.
std::string studioJsonText(const rapidjson::Value& value);

} // namespace lark::extension
