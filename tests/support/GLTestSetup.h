#pragma once
// GL tests run against OpenGL ES 2.0 exactly, so that code needing a later version fails here too.

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <string>
#include <vector>

namespace lark::testing {

// Mesa unloads its driver when the last EGL display is terminated and leaves memory behind whose
// stacks the leak checker can then no longer name. Keeping the driver mapped for the whole process
// makes that memory reachable; nothing else changes.
inline void keepGLDriverLoaded()
{
    static bool pinned = false;
    if (pinned)
        return;
    pinned = true;
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return;
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
                static_cast<std::vector<std::string>*>(found)->push_back(info->dlpi_name);
            return 0;
        },
        &drivers);
    for (const std::string& driver : drivers)
        dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

inline void requireGLES2()
{
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
    keepGLDriverLoaded();
}

} // namespace lark::testing
