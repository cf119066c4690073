/*
 * Records each call native code makes on the script engine as a Call holding its name, a subject
 * pointer, up to two integers, a float and a text, and answers with the test's chosen result. A
 * test installs one through install, which gives it to the engine manager, then reads calls,
 * count, removedHandlers and forgottenObjects. A flag pointer given at construction is set when
 * the engine is deleted, so the test can see the manager let it go.
 */
#include "RecordingScriptEngine.h"

#include "actions/LKActionInstant.h"

namespace lark::testing {

RecordingScriptEngine::~RecordingScriptEngine()
{
    // The flag is only touched when a pointer was given; the test owns it, and it must outlive the
    // engine.
    if (m_deleted)
        *m_deleted = true;
}

RecordingScriptEngine* RecordingScriptEngine::install()
{
    auto* engine = new RecordingScriptEngine();
    // The manager takes the engine; the test keeps only the returned pointer to read the calls and
    // set result.
    LKScriptEngineManager::sharedManager()->setScriptEngine(engine);
    return engine;
}

size_t RecordingScriptEngine::count(const std::string& name) const
{
    size_t n = 0;
    // A match adds one through the bool-to-integer conversion.
    for (const Call& call : calls)
        n += call.name == name;
    return n;
}

int RecordingScriptEngine::record(const char* name, const void* subject, int a, int b, float f,
                                  const char* text)
{
    // A null text is recorded as an empty string. Every execute method returns what record
    // returns, so setting result decides every such answer except reallocateScriptHandler's.
    calls.push_back(Call{name, subject, a, b, f, text ? text : ""});
    return result;
}

void RecordingScriptEngine::removeScriptObjectByLKObject(LKObject* object)
{
    forgottenObjects.push_back(object);
    // The object's m_nScriptID goes in a, next to the object pointer as subject.
    record("removeScriptObjectByLKObject", object, object->m_nScriptID);
}

void RecordingScriptEngine::removeScriptHandler(int handler)
{
    removedHandlers.push_back(handler);
    record("removeScriptHandler", nullptr, handler);
}

int RecordingScriptEngine::reallocateScriptHandler(int handler)
{
    record("reallocateScriptHandler", nullptr, handler);
    // Answers handler + 1000 instead of result, so 7 becomes 1007 and a test can tell a
    // reallocated handler from the one it replaced.
    return handler + 1000;
}

int RecordingScriptEngine::executeString(const char* codes)
{
    return record("executeString", nullptr, 0, 0, 0, codes);
}

int RecordingScriptEngine::executeScriptFile(const char* filename)
{
    return record("executeScriptFile", nullptr, 0, 0, 0, filename);
}

int RecordingScriptEngine::executeGlobalFunction(const char* functionName, int numArgs)
{
    return record("executeGlobalFunction", nullptr, numArgs, 0, 0, functionName);
}

int RecordingScriptEngine::executeNodeEvent(LKNode* node, int action)
{
    return record("executeNodeEvent", node, action);
}

int RecordingScriptEngine::executeNodeEnterFrameEvent(LKNode* node, float dt)
{
    return record("executeNodeEnterFrameEvent", node, 0, 0, dt);
}

int RecordingScriptEngine::executeMenuItemEvent(LKMenuItem* menuItem)
{
    return record("executeMenuItemEvent", menuItem);
}

int RecordingScriptEngine::executeNotificationEvent(LKNotificationCenter* center, const char* name,
                                                    LKObject* obj, int handler)
{
    (void)center;
    return record("executeNotificationEvent", obj, handler, 0, 0, name);
}

int RecordingScriptEngine::executeCallFuncActionEvent(LKCallFunc* action, LKObject* target)
{
    (void)target;
    // A null action is recorded with handler 0.
    return record("executeCallFuncActionEvent", action, action ? action->getScriptHandler() : 0);
}

int RecordingScriptEngine::executeSchedule(int handler, float dt, LKNode* node)
{
    return record("executeSchedule", node, handler, 0, dt);
}

int RecordingScriptEngine::executeNodeTouchesEvent(LKNode* node, int eventType, LKSet* touches, int phase)
{
    (void)touches;
    return record("executeNodeTouchesEvent", node, eventType, phase);
}

int RecordingScriptEngine::executeNodeTouchEvent(LKNode* node, int eventType, LKTouch* touch, int phase)
{
    (void)touch;
    return record("executeNodeTouchEvent", node, eventType, phase);
}

int RecordingScriptEngine::executeLayerKeypadEvent(LKLayer* layer, int eventType)
{
    return record("executeLayerKeypadEvent", layer, eventType);
}

int RecordingScriptEngine::executeAccelerometerEvent(LKLayer* layer, LKAcceleration* accelerationValue)
{
    (void)accelerationValue;
    return record("executeAccelerometerEvent", layer);
}

int RecordingScriptEngine::executeEvent(int handler, const char* eventName, LKObject* eventSource,
                                        const char* eventSourceClassName)
{
    (void)eventSourceClassName;
    return record("executeEvent", eventSource, handler, 0, 0, eventName);
}

int RecordingScriptEngine::executeEventWithArgs(int handler, LKArray* args)
{
    return record("executeEventWithArgs", args, handler);
}

bool RecordingScriptEngine::handleAssert(const char* msg)
{
    // Any nonzero result answers true, so result 0 makes the assert unhandled.
    return record("handleAssert", nullptr, 0, 0, 0, msg) != 0;
}

bool RecordingScriptEngine::parseConfig(int type, const char* str)
{
    return record("parseConfig", nullptr, type, 0, 0, str) != 0;
}

} // namespace lark::testing
