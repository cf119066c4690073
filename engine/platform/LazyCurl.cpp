// libcurl (and through it the TLS and protocol libraries it links), opened by the first transfer:
// HTTP requests, the updater, the accounts' calls and the activation report. No first frame needs it.

#include "platform/LazyLibrary.h"

#include <cstdarg>
#include <curl/curl.h>

LARK_LAZY_LIBRARY(curlLibrary, LARK_SONAME_CURL)

LARK_LAZY_FUNCTION(curlLibrary(), CURLcode, curl_global_init, (long flags), (flags))
LARK_LAZY_FUNCTION(curlLibrary(), CURL*, curl_easy_init, (void), ())
LARK_LAZY_FUNCTION(curlLibrary(), CURLcode, curl_easy_perform, (CURL * curl), (curl))
LARK_LAZY_FUNCTION(curlLibrary(), void, curl_easy_cleanup, (CURL * curl), (curl))
LARK_LAZY_FUNCTION(curlLibrary(), const char*, curl_easy_strerror, (CURLcode code), (code))
LARK_LAZY_FUNCTION(curlLibrary(), char*, curl_easy_escape, (CURL * curl, const char* text, int length),
    (curl, text, length))
LARK_LAZY_FUNCTION(curlLibrary(), void, curl_free, (void* pointer), (pointer))
LARK_LAZY_FUNCTION(curlLibrary(), struct curl_slist*, curl_slist_append,
    (struct curl_slist * list, const char* data), (list, data))
LARK_LAZY_FUNCTION(curlLibrary(), void, curl_slist_free_all, (struct curl_slist * list), (list))
LARK_LAZY_FUNCTION(curlLibrary(), curl_mime*, curl_mime_init, (CURL * curl), (curl))
LARK_LAZY_FUNCTION(curlLibrary(), void, curl_mime_free, (curl_mime * mime), (mime))
LARK_LAZY_FUNCTION(curlLibrary(), curl_mimepart*, curl_mime_addpart, (curl_mime * mime), (mime))
LARK_LAZY_FUNCTION(
    curlLibrary(), CURLcode, curl_mime_name, (curl_mimepart * part, const char* name), (part, name))
LARK_LAZY_FUNCTION(
    curlLibrary(), CURLcode, curl_mime_type, (curl_mimepart * part, const char* type), (part, type))
LARK_LAZY_FUNCTION(curlLibrary(), CURLcode, curl_mime_data, (curl_mimepart * part, const char* data, size_t size),
    (part, data, size))
LARK_LAZY_FUNCTION(
    curlLibrary(), CURLcode, curl_mime_filedata, (curl_mimepart * part, const char* path), (part, path))

// The variadic ones pass their one value on as the type the library reads it as. An option's number
// says its type: curl numbers options in bands of 10000 per type.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...)
{
    using Function = CURLcode (*)(CURL*, CURLoption, ...);
    static const Function real = reinterpret_cast<Function>(curlLibrary().function("curl_easy_setopt"));
    using AnyFunction = void (*)(void);
    va_list arguments;
    va_start(arguments, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = real(curl, option, va_arg(arguments, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = real(curl, option, va_arg(arguments, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        result = real(curl, option, va_arg(arguments, AnyFunction));
    else if (option < CURLOPTTYPE_BLOB)
        result = real(curl, option, va_arg(arguments, curl_off_t));
    else if (option < CURLOPTTYPE_BLOB + 10000)
        result = real(curl, option, va_arg(arguments, struct curl_blob*));
    else // Not an option of any type: the library refuses it without reading a value.
        result = real(curl, option);
    va_end(arguments);
    return result;
}

// Every kind of information is written through a pointer of the caller's.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...)
{
    using Function = CURLcode (*)(CURL*, CURLINFO, ...);
    static const Function real = reinterpret_cast<Function>(curlLibrary().function("curl_easy_getinfo"));
    va_list arguments;
    va_start(arguments, info);
    void* destination = va_arg(arguments, void*);
    va_end(arguments);
    return real(curl, info, destination);
}
