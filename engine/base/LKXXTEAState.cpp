#include "base/LKXXTEAState.h"

// Both come from the build's one setting (LARK_SCRIPT_KEY, LARK_SCRIPT_SIGN); no other file reads it.
#ifndef LARK_SCRIPT_KEY
#error "LARK_SCRIPT_KEY must be defined by the build"
#endif
#ifndef LARK_SCRIPT_SIGN
#error "LARK_SCRIPT_SIGN must be defined by the build"
#endif

namespace lark {

namespace {

struct State {
    bool enabled = false;
    std::string key;
    std::string sign;
};

State& state()
{
    static State s;
    return s;
}

} // namespace

void LKXXTEAState::setKeyAndSign(const char* key, int keyLength, const char* sign, int signLength)
{
    cleanupKeyAndSign();
    State& s = state();
    if (key && keyLength > 0 && sign && signLength > 0) {
        s.key.assign(key, static_cast<size_t>(keyLength));
        s.sign.assign(sign, static_cast<size_t>(signLength));
        s.enabled = true;
    }
}

void LKXXTEAState::cleanupKeyAndSign()
{
    State& s = state();
    // Left on with an empty sign, every file would count as signed and fail to decipher.
    s.enabled = false;
    s.key.clear();
    s.key.shrink_to_fit();
    s.sign.clear();
    s.sign.shrink_to_fit();
}

bool LKXXTEAState::isEnabled()
{
    return state().enabled;
}

const std::string& LKXXTEAState::getKey()
{
    return state().key;
}

const std::string& LKXXTEAState::getSign()
{
    return state().sign;
}

std::string LKXXTEAState::getDefaultKey()
{
    return LARK_SCRIPT_KEY;
}

std::string LKXXTEAState::getDefaultSign()
{
    return LARK_SCRIPT_SIGN;
}

} // namespace lark
