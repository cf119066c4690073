// libcurl, opened by the first HTTP request.

#include "platform/LazyLibrary.h"

#include <cstdarg>
// Without the type-checking macros curl_easy_setopt can be defined as the function it is.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

LARK_LAZY_LIBRARY(curlLibrary, LARK_SONAME_CURL)

LARK_LAZY_FUNCTION(curlLibrary(), CURLcode, curl_global_init, (long flags), (flags))
LARK_LAZY_FUNCTION(curlLibrary(), CURL*, curl_easy_init, (void), ())
LARK_LAZY_FUNCTION(curlLibrary(), CURLcode, curl_easy_perform, (CURL * handle), (handle))
LARK_LAZY_FUNCTION(curlLibrary(), void, curl_easy_cleanup, (CURL * handle), (handle))

CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...)
{
    using Function = CURLcode (*)(CURL*, CURLoption, ...);
    static const Function real = reinterpret_cast<Function>(curlLibrary().function("curl_easy_setopt"));
    // Every option takes one value: a long, a pointer, a curl_off_t or a function, each passed in one
    // integer register here.
    static_assert(
        sizeof(long) == sizeof(void*) && sizeof(curl_off_t) == sizeof(void*), "one register a value");
    va_list values;
    va_start(values, option);
    void* value = va_arg(values, void*);
    va_end(values);
    return real(handle, option, value);
}
