// Scene exports: the bytes written into a scratch folder as scene.json and scene.csb and read with
// the scene reader, first without a script engine (triggers built natively), then with the Lua
// engine (triggers handed to the configuration hook); the folder also holds sheet.png.

#include "TileSheet.h"

#include "audio/SimpleAudioEngine.h"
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string resources = fuzztiles::setUp("scene");
    for (const char* name : { "scene.json", "scene.csb" })
        std::ofstream(resources + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    static FILE* quiet = freopen("/dev/null", "w", stdout);
    (void)quiet;
    for (bool script : { false, true }) {
        if (script)
            LKScriptEngineManager::sharedManager()->setScriptEngine(LKLuaEngine::defaultEngine());
        LKPoolManager::sharedPoolManager()->push();
        extension::SceneReader* reader = extension::SceneReader::sharedSceneReader();
        for (const char* name : { "scene.json", "scene.csb" }) {
            if (reader->createNodeWithSceneFile(name, extension::ATTACH_EMPTY_NODE))
                reader->getNodeByTag(1);
            reader->createNodeWithSceneFile(name, extension::ATTACH_RENDER_NODE);
        }
        LKPoolManager::sharedPoolManager()->pop();
        extension::TriggerMng::destroyInstance();
    }
    LKScriptEngineManager::sharedManager()->removeScriptEngine();
    extension::SceneReader::purge();
    extension::GUIReader::purge();
    return 0;
}
