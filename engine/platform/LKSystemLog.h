#pragma once
// The platform's own log: what the system would print for platform-side classes, as one line on
// standard error.

namespace lark {

void LKSystemLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace lark
