/*
 * Opens each library by soname at most once, under one process-wide lock, and looks up symbols in
 * it. A failure to open or to find a symbol prints the soname and dlerror's reason to stderr and
 * ends the process with _exit(127).
 */
#include "platform/LazyLibrary.h"

#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <unistd.h>

namespace lark {

namespace {

// One lock for every library: opening happens once each, so contention does not matter.
std::mutex& openingLock()
{
    static std::mutex lock;
    return lock;
}

[[noreturn]] void cannotGoOn(const char* soname)
{
    const char* reason = dlerror();
    std::fprintf(stderr, "lark: cannot use %s: %s\n", soname, reason ? reason : "not found");
    _exit(127);
}

} // namespace

LazyLibrary::LazyLibrary(const char* soname)
    : m_soname(soname)
    , m_handle(nullptr)
    , m_opened(false)
{
}

bool LazyLibrary::isAvailable()
{
    std::lock_guard<std::mutex> guard(openingLock());
    if (!m_opened) {
        // Set before dlopen, so a failed open is never retried: later calls return false at once.
        m_opened = true;
        m_handle = dlopen(m_soname, RTLD_NOW | RTLD_LOCAL);
    }
    return m_handle != nullptr;
}

void* LazyLibrary::function(const char* name)
{
    if (!isAvailable())
        cannotGoOn(m_soname);
    void* address = dlsym(m_handle, name);
    if (!address)
        cannotGoOn(m_soname);
    return address;
}

} // namespace lark
