#include "AppDelegate.h"

#include "account/QM_ISexySDK.h"
#include "audio/LSAudioSession.h"
#include "audio/SimpleAudioEngine.h"
#include "base/LKFileUtils.h"
#include "base/LKNotificationCenter.h"
#include "base/LKXXTEAState.h"
#include "client/ClientLuaModules.h"
#include "client/XmlParser.h"
#include "platform/EAGLView.h"
#include "platform/LKCommon.h"
#include "platform/LKDirectorCaller.h"
#include "platform/LKEGLView.h"
#include "platform/LKRunEnd.h"
#include "platform/LKUserDefault.h"
#include "scene/LKDirector.h"
#include "scene/LKScriptSupport.h"
#include "script/LKLuaEngine.h"
#include "script/LKLuaStack.h"

#include <lauxlib.h>
#include <lua.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace lark;

namespace lark {
// The movie view's Lua class, with the hand-written bindings.
int lbind_videoview_extension_open(lua_State* L);
}

namespace {

const char* const kStartArchive = "logo_starter.zip";
const char* const kStartModule = "logo_starter.appstart";
const char* const kStartChunk = "require 'logo_starter.appstart'";
const char* const kNativeModulesSetting = "LarkNativeModulesEnabled";

// Stands in as the scripts' message handler while the start chunk runs, giving the error its
// traceback for the log.
int recordStartError(lua_State* L)
{
    const char* message = lua_tostring(L, 1);
    std::string text = message ? message : "(error object is not a string)";
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "traceback");
        if (lua_isfunction(L, -1)) {
            lua_pushstring(L, text.c_str());
            lua_pushinteger(L, 2);
            if (lua_pcall(L, 2, 1, 0) == 0 && lua_isstring(L, -1))
                text = lua_tostring(L, -1);
        }
    }
    lua_pushstring(L, text.c_str());
    return 1;
}

// os.exit as the scripts see it: the settings are written and the workers stop before the real one
// runs the exit handlers.
int exitAfterWorkers(lua_State* L)
{
    // A refused status is refused as os.exit refuses it, before anything stops.
    const int status = luaL_optint(L, 1, EXIT_SUCCESS);
    LKRunEnd::stopWorkersBeforeExit(status);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Puts exitAfterWorkers in the place of os.exit, keeping the real one as its upvalue.
void wrapExit(lua_State* L)
{
    lua_getglobal(L, "os");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "exit");
        if (lua_isfunction(L, -1)) {
            lua_pushcclosure(L, exitAfterWorkers, 1);
            lua_setfield(L, -2, "exit");
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

void endSound()
{
    LarkSound::SimpleAudioEngine::sharedEngine();
    LarkSound::SimpleAudioEngine::end();
}

// Pushes package[table][start module], or nil when either table is missing.
void pushStartModuleEntry(lua_State* L, const char* table)
{
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, table);
        if (lua_istable(L, -1))
            lua_getfield(L, -1, kStartModule);
        else
            lua_pushnil(L);
        lua_remove(L, -2);
    } else {
        lua_pushnil(L);
    }
    lua_remove(L, -2);
}

// True when the start module is in package.preload or among the archive's entries: one that did
// not load says why when it is required.
bool hasStartModule(LKLuaStack* stack)
{
    const std::vector<std::string>& entries = stack->lastArchiveEntries();
    if (std::find(entries.begin(), entries.end(), kStartModule) != entries.end())
        return true;
    lua_State* L = stack->getLuaState();
    pushStartModuleEntry(L, "preload");
    const bool preloaded = !lua_isnil(L, -1);
    lua_pop(L, 1);
    return preloaded;
}

// What an archive that loaded without the start module holds: its first few entry names.
std::string missingStartModule(const std::vector<std::string>& entries)
{
    std::string text = std::string("the start-up archive '") + kStartArchive + "' ";
    if (entries.empty())
        return text + "has no entries";
    text += std::string("has no entry '") + kStartModule + "'; it holds ";
    const size_t shown = std::min<size_t>(entries.size(), 5);
    for (size_t i = 0; i < shown; ++i) {
        if (i > 0)
            text += i + 1 == shown && shown == entries.size() ? " and " : ", ";
        text += "'" + entries[i] + "'";
    }
    if (shown < entries.size())
        text += " and " + std::to_string(entries.size() - shown) + " more";
    return text;
}

} // namespace

AppDelegate::~AppDelegate()
{
    endSound();
}

void AppDelegate::setScriptKeyAndSign(const std::string& key, const std::string& sign)
{
    m_scriptKey = key;
    m_scriptSign = sign;
    m_keySet = true;
}

bool AppDelegate::applicationDidFinishLaunching()
{
    // Each frame of the driver, and each layout of the view, is the director's.
    LKDirectorCaller::sharedDirectorCaller()->setFrameHandler(
        [] { LKDirector::sharedDirector()->mainLoop(); });
    if (EAGLView* view = EAGLView::sharedEGLView())
        view->setDrawSceneHandler([] { LKDirector::sharedDirector()->drawScene(); });

    LKDirector* director = LKDirector::sharedDirector();
    director->setOpenGLView(LKEGLView::sharedOpenGLView());
    director->setProjection(kLKDirectorProjection2D);
    director->setAnimationInterval(1.0 / 60);

    initResourcePath();

    // Scripts are reached only through the installed engine; it must be there before any event.
    LKScriptEngineManager::sharedManager()->setScriptEngine(LKLuaEngine::defaultEngine());
    allowBundleNativeModules();
    wrapExit(LKLuaEngine::defaultEngine()->getLuaStack()->getLuaState());
    // The sound engine's threads (music streaming, loading) end with it.
    LKRunEnd::add({ endSound, nullptr });

    // The game client library's modules, the XML and rich-text modules and the movie view's class
    // open here, on the engine's state, once they exist. Their results are not used.
    lua_State* L = LKLuaEngine::defaultEngine()->getLuaStack()->getLuaState();
    for (lua_CFunction opener : { luaopen_velatro_lib, luaopen_xml_core, luaopen_RichBox,
                                  lbind_videoview_extension_open }) {
        const int top = lua_gettop(L);
        opener(L);
        lua_settop(L, top);
    }

    // The scripts start their scenes when they like; until then a frame draws nothing.
    runStartChunk();
    return true;
}

void AppDelegate::allowBundleNativeModules()
{
    if (m_bundleFolder.empty() || !LKUserDefault::sharedUserDefault()->getBoolForKey(kNativeModulesSetting))
        return;
    // Either character would change what the template means.
    if (m_bundleFolder.find_first_of(";?") != std::string::npos) {
        LKLog("native modules stay off: the bundle folder's name holds ';' or '?'");
        return;
    }
    std::string folder = m_bundleFolder;
    if (folder.back() != '/')
        folder += '/';
    lua_State* L = LKLuaEngine::defaultEngine()->getLuaStack()->getLuaState();
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        lua_pushstring(L, (folder + "?.so").c_str());
        lua_setfield(L, -2, "cpath");
    }
    lua_pop(L, 1);
}

void AppDelegate::runStartChunk()
{
    m_startFailure.clear();
    LKLuaStack* stack = LKLuaEngine::defaultEngine()->getLuaStack();
    if (!m_keySet)
        setScriptKeyAndSign(LKXXTEAState::getDefaultKey(), LKXXTEAState::getDefaultSign());
    stack->setXXTEAKeyAndSign(m_scriptKey.data(), static_cast<int>(m_scriptKey.size()), m_scriptSign.data(),
        static_cast<int>(m_scriptSign.size()));

    // Either failure leaves the game without its start; the stack itself stays silent, so the shell
    // says why.
    if (!stack->loadChunksFromZIP(kStartArchive)) {
        // A quit asked for meanwhile stops the load as it stops any Lua code: the archive is not to
        // blame.
        if (LKLuaStack::isInterrupted())
            m_startFailure
                = std::string("loading the start-up archive '") + kStartArchive + "' was interrupted";
        else
            m_startFailure = std::string("cannot load the start-up archive '") + kStartArchive
                + "': " + stack->lastArchiveFailure();
        LKLog("%s", m_startFailure.c_str());
    } else if (!hasStartModule(stack)) {
        m_startFailure = missingStartModule(stack->lastArchiveEntries());
        LKLog("%s", m_startFailure.c_str());
    }

    lua_State* L = stack->getLuaState();
    lua_getglobal(L, "__G__TRACKBACK__");
    bool scriptsHandleErrors = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!scriptsHandleErrors) {
        lua_pushcfunction(L, recordStartError);
        lua_setglobal(L, "__G__TRACKBACK__");
    }

    stack->executeString(kStartChunk);
    // What the handler made of the error, or Lua's own message where none ran (out of memory).
    std::string error = stack->lastCallError();

    // The recorder goes again unless the scripts put a handler of their own in its place.
    lua_getglobal(L, "__G__TRACKBACK__");
    bool stillRecorder = lua_tocfunction(L, -1) == recordStartError;
    lua_pop(L, 1);
    if (stillRecorder) {
        lua_pushnil(L);
        lua_setglobal(L, "__G__TRACKBACK__");
    }

    // A module that raised an error is left in package.loaded as require's marker, not as a value.
    pushStartModuleEntry(L, "loaded");
    const bool loaded = !lua_isnil(L, -1) && lua_type(L, -1) != LUA_TLIGHTUSERDATA;
    lua_pop(L, 1);
    if (!loaded) {
        std::string failure = std::string("the start chunk \"") + kStartChunk + "\" failed";
        if (!error.empty())
            failure += ": " + error;
        LKLog("%s", failure.c_str());
        if (m_startFailure.empty())
            m_startFailure = failure;
    }
}

void AppDelegate::applicationDidEnterBackground()
{
    account::QM_ISexySDK::pausedGame();
    LKDirector* director = LKDirector::sharedDirector();
    director->stopAnimation();
    director->pause();
    LarkSound::SimpleAudioEngine* sound = LarkSound::SimpleAudioEngine::sharedEngine();
    sound->pauseBackgroundMusic();
    sound->pauseAllEffects();
    LKNotificationCenter::sharedNotificationCenter()->postNotification("APP_ENTER_BACKGROUND_EVENT");
}

void AppDelegate::applicationWillEnterForeground()
{
    // Whether the session comes back or not, the game goes on.
    LSAudioSession::sharedInstance()->setActive(true);
    LKDirector* director = LKDirector::sharedDirector();
    director->startAnimation();
    director->resume();
    LarkSound::SimpleAudioEngine* sound = LarkSound::SimpleAudioEngine::sharedEngine();
    sound->resumeBackgroundMusic();
    sound->resumeAllEffects();
    LKNotificationCenter::sharedNotificationCenter()->postNotification("APP_ENTER_FOREGROUND_EVENT");
}

void AppDelegate::initResourcePath()
{
    LKFileUtils* fileUtils = LKFileUtils::sharedFileUtils();
    const std::string writablePath = fileUtils->getWritablePath();
    std::vector<std::string> searchPaths = {
        writablePath + "upd/",
        writablePath + "upd/resources-iphonehd/",
        "res/",
        "res/resources-iphonehd/",
    };
    for (const std::string& path : fileUtils->getSearchPaths())
        searchPaths.push_back(path);
    fileUtils->setSearchPaths(searchPaths);
}
