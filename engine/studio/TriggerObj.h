#pragma once
// A scene trigger: the events that wake it, conditions joined by or, and actions, the last two
// created by class name through the editor class registry.

#include "base/LKObject.h"

#include <rapidjson/fwd.h>
#include <vector>

namespace lark {
class LKArray;
}

namespace lark::extension {

class StudioLoader;
struct stExpStudioNode;

class BaseTriggerCondition : public LKObject {
public:
    virtual bool init();
    virtual bool detect();
    virtual void serialize(const rapidjson::Value& val);
    // `node` is the element's member 1; the element's records follow it.
    virtual void serialize(StudioLoader* loader, const stExpStudioNode* node);
    virtual void removeAll();
};

class BaseTriggerAction : public LKObject {
public:
    virtual bool init();
    virtual void done();
    virtual void serialize(const rapidjson::Value& val);
    virtual void serialize(StudioLoader* loader, const stExpStudioNode* node);
    virtual void removeAll();
};

class TriggerObj : public LKObject {
public:
    TriggerObj();
    ~TriggerObj() override;

    static TriggerObj* create();

    virtual bool init();
    // True when disabled or without conditions; else the conditions in order up to the first true.
    virtual bool detect();
    // The actions in order, unless disabled.
    virtual void done();
    virtual void removeAll();
    virtual void serialize(const rapidjson::Value& val);
    // `node` is the trigger object's record; its members are found by name.
    virtual void serialize(StudioLoader* loader, const stExpStudioNode* node);

    unsigned int getId() const { return _id; }
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }
    const std::vector<int>& getEvents() const { return _vInt; }
    LKArray* getConditions() const { return _cons; }
    LKArray* getActions() const { return _acts; }

    TriggerObj(const TriggerObj&) = delete;
    TriggerObj& operator=(const TriggerObj&) = delete;

private:
    LKArray* _cons = nullptr;
    LKArray* _acts = nullptr;
    unsigned int _id = 0xffffffffu;
    bool _enabled = true;
    std::vector<int> _vInt;
};

} // namespace lark::extension
