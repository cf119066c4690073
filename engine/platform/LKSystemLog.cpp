/*
 * Formats a message into a 1024-byte buffer, cutting longer text, and prints it as one line on
 * standard error.
 */
#include "platform/LKSystemLog.h"

#include <cstdarg>
#include <cstdio>

namespace lark {

void LKSystemLog(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    fprintf(stderr, "%s\n", line);
}

} // namespace lark
