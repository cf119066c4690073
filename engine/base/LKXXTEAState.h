#pragma once
// The deciphering switch, key and sign of enciphered resources. Written on the main thread during
// start-up, before any loader thread exists, and only read afterwards.

#include <string>

namespace lark {

class LKXXTEAState {
public:
    // Copies key and sign; deciphering is on only when both are given with non-zero lengths.
    static void setKeyAndSign(const char* key, int keyLength, const char* sign, int signLength);
    // Forgets key and sign and switches deciphering off.
    static void cleanupKeyAndSign();

    static bool isEnabled();
    static const std::string& getKey();
    static const std::string& getSign();

    // The key and sign the build was configured with, for start-up to pass to setKeyAndSign unless
    // the host is given others. Never to be logged.
    static std::string getDefaultKey();
    static std::string getDefaultSign();
};

} // namespace lark
