#pragma once
// A script engine for tests: records what native code asks of it and answers with set values.

#include "scene/LKScriptSupport.h"

#include <string>
#include <vector>

namespace lark::testing {

class RecordingScriptEngine : public LKScriptEngineProtocol {
public:
    struct Call {
        std::string name;
        const void* subject = nullptr;
        int a = 0;
        int b = 0;
        float f = 0.0f;
        std::string text;
    };

    // Tells the test when the manager deletes the engine.
    explicit RecordingScriptEngine(bool* deletedFlag = nullptr)
        : m_deleted(deletedFlag)
    {
    }
    ~RecordingScriptEngine() override;

    std::vector<Call> calls;
    std::vector<int> removedHandlers;
    std::vector<const LKObject*> forgottenObjects;
    int result = 0;

    size_t count(const std::string& name) const;
    // Installs a new recording engine and returns it (owned by the manager).
    static RecordingScriptEngine* install();

    lkScriptType getScriptType() override { return kScriptTypeLua; }
    void removeScriptObjectByLKObject(LKObject* object) override;
    void removeScriptHandler(int handler) override;
    int reallocateScriptHandler(int handler) override;
    int executeString(const char* codes) override;
    int executeScriptFile(const char* filename) override;
    int executeGlobalFunction(const char* functionName, int numArgs) override;
    int executeNodeEvent(LKNode* node, int action) override;
    int executeNodeEnterFrameEvent(LKNode* node, float dt) override;
    int executeMenuItemEvent(LKMenuItem* menuItem) override;
    // Records the object as subject, the handler in `a` and the name as text.
    int executeNotificationEvent(LKNotificationCenter* center, const char* name, LKObject* obj,
                                 int handler) override;
    // Records the action as subject and its handler id in `a`.
    int executeCallFuncActionEvent(LKCallFunc* action, LKObject* target) override;
    int executeSchedule(int handler, float dt, LKNode* node) override;
    int executeNodeTouchesEvent(LKNode* node, int eventType, LKSet* touches, int phase) override;
    int executeNodeTouchEvent(LKNode* node, int eventType, LKTouch* touch, int phase) override;
    int executeLayerKeypadEvent(LKLayer* layer, int eventType) override;
    int executeAccelerometerEvent(LKLayer* layer, LKAcceleration* accelerationValue) override;
    int executeEvent(
        int handler, const char* eventName, LKObject* eventSource, const char* eventSourceClassName) override;
    int executeEventWithArgs(int handler, LKArray* args) override;
    bool handleAssert(const char* msg) override;
    bool parseConfig(int type, const char* str) override;

private:
    int record(const char* name, const void* subject = nullptr, int a = 0, int b = 0, float f = 0.0f,
        const char* text = nullptr);

    bool* m_deleted;
};

} // namespace lark::testing
