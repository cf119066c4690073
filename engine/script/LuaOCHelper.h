#pragma once
// The application's own static methods for scripts, reached through LKLuaObjcBridge.callStaticMethod.

namespace lark {

class LuaOCHelper {
public:
    // Offers the methods to the bridge under the class name "LuaOCHelper"; repeating it is harmless.
    static void registerMethods();

    static bool needInitPlatform();
    static void initPlatform();
    static int getAppVersionCode();
    // Whether a script asked to keep the screen from locking; the window reads it.
    static bool isIdleTimerDisabled() { return s_idleTimerDisabled; }
    static void setIdleTimerDisabled(bool disabled) { s_idleTimerDisabled = disabled; }

private:
    static bool s_idleTimerDisabled;
};

} // namespace lark
