/*
 * Writes engine and Lua log lines to standard output. It stands in for the alert box by logging it
 * and recording the last one in process-wide state that LKLastMessageBox reads back.
 */
#include "platform/LKCommon.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace lark {

namespace {

struct MessageBoxState {
    std::string message;
    std::string title;
    bool hasMessage = false;
    bool hasTitle = false;
    unsigned int shownCount = 0;
};

MessageBoxState& messageBoxState()
{
    static MessageBoxState state;
    return state;
}

} // namespace

void LKLog(const char* pszFormat, ...)
{
    char buffer[kMaxLogLen];
    buffer[0] = '\0';
    // A null format prints an empty message line.
    if (pszFormat) {
        va_list args;
        va_start(args, pszFormat);
        vsnprintf(buffer, sizeof(buffer), pszFormat, args);
        va_end(args);
    }
    // One call per line, so lines from different threads never interleave.
    std::fprintf(stdout, "Lark: %s\n", buffer);
    std::fflush(stdout);
}

void LKLuaLog(const char* pszMsg)
{
    const char* text = pszMsg ? pszMsg : "";
    size_t length = std::strlen(text);
    // The stream lock keeps the prefix, text and newline of one call together.
    flockfile(stdout);
    std::fputs("Lark: ", stdout);
    // A text over kMaxLogLen bytes is cut to exactly kMaxLogLen; it is written by length, so no
    // terminator is needed.
    if (length > kMaxLogLen) {
        std::fprintf(stdout, "Lark: [WARNING] log too long, max size is %0.2fKB, actual size is %0.2fKB\n",
            kMaxLogLen / 1024.0, length / 1024.0);
        length = kMaxLogLen;
    }
    std::fwrite(text, 1, length, stdout);
    std::fputc('\n', stdout);
    funlockfile(stdout);
    std::fflush(stdout);
}

void LKMessageBox(const char* pszMsg, const char* pszTitle)
{
    MessageBoxState& state = messageBoxState();
    state.hasMessage = pszMsg != nullptr;
    // The strings are copies, so callers may free their arguments. The pointers LKLastMessageBox
    // returns point into these copies and may change with the next alert.
    state.message = pszMsg ? pszMsg : "";
    state.hasTitle = pszTitle != nullptr;
    state.title = pszTitle ? pszTitle : "";
    ++state.shownCount;

    if (pszTitle && pszMsg)
        LKLog("[MessageBox] %s: %s", pszTitle, pszMsg);
    else if (pszTitle || pszMsg)
        LKLog("[MessageBox] %s", pszTitle ? pszTitle : pszMsg);
    else
        LKLog("[MessageBox]");
}

LKMessageBoxRecord LKLastMessageBox()
{
    const MessageBoxState& state = messageBoxState();
    // Before any alert, both fields are null and the count is 0.
    return LKMessageBoxRecord { state.hasMessage ? state.message.c_str() : nullptr,
        state.hasTitle ? state.title.c_str() : nullptr, state.shownCount };
}

} // namespace lark
