/*
 * Registers LuaOCHelper's static methods with LKLuaObjcBridge under Objective-C style selector
 * names, wrapping each native result in an LKBridgeResult. The screen-lock call only records a
 * flag in s_idleTimerDisabled for the window to read later.
 */
#include "script/LuaOCHelper.h"

#include "base/LKBool.h"
#include "base/LKDictionary.h"
#include "base/LKString.h"
#include "script/LKLuaObjcBridge.h"
#include "script/OCandCppHelper.h"

namespace lark {

// Starts false, so the screen may lock until a script asks otherwise.
bool LuaOCHelper::s_idleTimerDisabled = false;

namespace {

using Arguments = std::vector<LKBridgeArgument>;

LKBridgeResult appVersion(const Arguments&)
{
    return LKBridgeResult::ofObject(LKString::create(OCandCppHelper::getVersion()));
}

// {isLockSceen = true} keeps the screen from locking, false lets it lock again; a missing or
// non-boolean value changes nothing.
LKBridgeResult setLockScreen(const Arguments& arguments)
{
    if (LKDictionary* options = arguments[0].toDictionary()) {
        if (auto* flag = dynamic_cast<LKBool*>(options->objectForKey("isLockSceen")))
            LuaOCHelper::setIdleTimerDisabled(flag->getValue());
    }
    return LKBridgeResult();
}

} // namespace

void LuaOCHelper::registerMethods()
{
    // The character gives the return type in Objective-C type encoding: 'c' a boolean, 'v'
    // nothing, 'i' an int, '@' an object.
    LKLuaObjcBridge::registerStaticMethod("LuaOCHelper", "needInitPlatform", 'c',
        [](const Arguments&) { return LKBridgeResult::ofBool(needInitPlatform()); });
    // The trailing colon marks one argument, which is ignored.
    LKLuaObjcBridge::registerStaticMethod("LuaOCHelper", "initPlatform:", 'v', [](const Arguments&) {
        initPlatform();
        return LKBridgeResult();
    });
    LKLuaObjcBridge::registerStaticMethod("LuaOCHelper", "getAppVersionCode", 'i',
        [](const Arguments&) { return LKBridgeResult::ofInt(getAppVersionCode()); });
    LKLuaObjcBridge::registerStaticMethod("LuaOCHelper", "getAppVersion", '@', appVersion);
    // Scripts call it by this spelling, which the option key inside setLockScreen shares.
    LKLuaObjcBridge::registerStaticMethod("LuaOCHelper", "setLockSceen:", 'v', setLockScreen);
}

bool LuaOCHelper::needInitPlatform()
{
    return false;
}

void LuaOCHelper::initPlatform() { }

int LuaOCHelper::getAppVersionCode()
{
    return 1;
}

} // namespace lark
