#pragma once
// The engine's log line, the log line of the Lua print, and the one-button alert.

namespace lark {

// Largest log message in bytes, terminating zero included.
enum { kMaxLogLen = 16 * 1024 };

// Prints "Lark: " and the formatted message (cut to kMaxLogLen - 1 bytes) as one line. Safe on any
// thread: each call formats into a buffer of its own.
void LKLog(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));

// Prints a Lua log line; a text longer than kMaxLogLen is cut after a warning.
void LKLuaLog(const char* pszMsg);

// Shows an alert with one "OK" button; a null argument is shown as absent. There is no native
// alert here: the alert is logged and kept as the last one shown.
void LKMessageBox(const char* pszMsg, const char* pszTitle);

// The alert last shown (null fields were absent) and how many have been shown. Main thread only.
struct LKMessageBoxRecord {
    const char* message;
    const char* title;
    unsigned int shownCount;
};
LKMessageBoxRecord LKLastMessageBox();

} // namespace lark
