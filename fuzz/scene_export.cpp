// Scene exports: the bytes written into a scratch folder as scene.json and scene.csb and read with
// the scene reader, first without a script engine (triggers built natively), then with the Lua
// engine (triggers handed to the configuration hook); the folder also holds sheet.png.

#include "TileSheet.h"

#include "base/LKAutoreleasePool.h"
#include "scene/LKScriptSupport.h"
#include "script/LKLuaEngine.h"
#include "studio/SceneReader.h"
#include "studio/TriggerMng.h"
#include "ui/GUIReader.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

using namespace lark;

namespace {

// Opening a Lua engine (every binding) costs far more than reading a scene, so one engine serves the
// whole run: the script manager gets this stand-in, which it may delete, and the stand-in passes
// every call on.
class KeptLuaEngine : public LKScriptEngineProtocol {
public:
    // engine() is the single way in: each forwarder below calls it, so every call lands on the
    // same LKLuaEngine, created on the first call and never freed.
    static LKLuaEngine* engine()
    {
        // The lambda runs only on the first call, so the push and pop around the engine's creation
        // happen once per process; later calls return the stored pointer.
        static LKLuaEngine* lua = [] {
            // The engine's stack is autoreleased: the engine holds the one reference left.
            LKPoolManager::sharedPoolManager()->push();
            LKLuaEngine* made = LKLuaEngine::defaultEngine();
            LKPoolManager::sharedPoolManager()->pop();
            return made;
        }();
        return lua;
    }

    lkScriptType getScriptType() override { return engine()->getScriptType(); }
    void removeScriptObjectByLKObject(LKObject* object) override
    {
        engine()->removeScriptObjectByLKObject(object);
    }
    void removeScriptHandler(int handler) override { engine()->removeScriptHandler(handler); }
    int reallocateScriptHandler(int handler) override { return engine()->reallocateScriptHandler(handler); }
    int executeString(const char* codes) override { return engine()->executeString(codes); }
    int executeScriptFile(const char* filename) override { return engine()->executeScriptFile(filename); }
    int executeGlobalFunction(const char* name, int numArgs) override
    {
        return engine()->executeGlobalFunction(name, numArgs);
    }
    int executeNodeEvent(LKNode* node, int action) override
    {
        return engine()->executeNodeEvent(node, action);
    }
    int executeNodeEnterFrameEvent(LKNode* node, float dt) override
    {
        return engine()->executeNodeEnterFrameEvent(node, dt);
    }
    int executeMenuItemEvent(LKMenuItem* item) override { return engine()->executeMenuItemEvent(item); }
    int executeNotificationEvent(
        LKNotificationCenter* center, const char* name, LKObject* obj, int handler) override
    {
        return engine()->executeNotificationEvent(center, name, obj, handler);
    }
    int executeCallFuncActionEvent(LKCallFunc* action, LKObject* target) override
    {
        return engine()->executeCallFuncActionEvent(action, target);
    }
    int executeSchedule(int handler, float dt, LKNode* node) override
    {
        return engine()->executeSchedule(handler, dt, node);
    }
    int executeNodeTouchesEvent(LKNode* node, int eventType, LKSet* touches, int phase) override
    {
        return engine()->executeNodeTouchesEvent(node, eventType, touches, phase);
    }
    int executeNodeTouchEvent(LKNode* node, int eventType, LKTouch* touch, int phase) override
    {
        return engine()->executeNodeTouchEvent(node, eventType, touch, phase);
    }
    int executeLayerKeypadEvent(LKLayer* layer, int eventType) override
    {
        return engine()->executeLayerKeypadEvent(layer, eventType);
    }
    int executeAccelerometerEvent(LKLayer* layer, LKAcceleration* value) override
    {
        return engine()->executeAccelerometerEvent(layer, value);
    }
    int executeEvent(int handler, const char* name, LKObject* source, const char* className) override
    {
        return engine()->executeEvent(handler, name, source, className);
    }
    int executeEventWithArgs(int handler, LKArray* args) override
    {
        return engine()->executeEventWithArgs(handler, args);
    }
    bool handleAssert(const char* message) override { return engine()->handleAssert(message); }
    bool parseConfig(int type, const char* text) override { return engine()->parseConfig(type, text); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The folder is set up on the first run only; every later run overwrites the two scene files
    // inside it.
    static const std::string resources = fuzztiles::setUp("scene");
    // Both names get the identical input bytes, so the reader sees the same content under each
    // extension. Each ofstream is a temporary, closed at the end of its statement, so the file is
    // complete before any read.
    for (const char* name : { "scene.json", "scene.csb" })
        std::ofstream(resources + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Redirecting stdout is done once per process through the static; the result is kept only to
    // run the call.
    static FILE* quiet = freopen("/dev/null", "w", stdout);
    (void)quiet;
    for (bool script : { false, true }) {
        if (script)
            LKScriptEngineManager::sharedManager()->setScriptEngine(new KeptLuaEngine());
        // Nodes autoreleased by both reads are freed at the matching pop, before the triggers and
        // the engine are torn down.
        LKPoolManager::sharedPoolManager()->push();
        extension::SceneReader* reader = extension::SceneReader::sharedSceneReader();
        for (const char* name : { "scene.json", "scene.csb" }) {
            // getNodeByTag is called only when the empty-node creation returned something; the
            // render-node creation below runs whatever the first result was.
            if (reader->createNodeWithSceneFile(name, extension::ATTACH_EMPTY_NODE))
                reader->getNodeByTag(1);
            reader->createNodeWithSceneFile(name, extension::ATTACH_RENDER_NODE);
        }
        LKPoolManager::sharedPoolManager()->pop();
        // Triggers are destroyed every pass, so the next pass builds them afresh under the other
        // engine setting.
        extension::TriggerMng::destroyInstance();
        LKScriptEngineManager::sharedManager()->removeScriptEngine();
    }
    // The readers' cached state is purged once per run, after both passes have read both files.
    extension::SceneReader::purge();
    extension::GUIReader::purge();
    return 0;
}
