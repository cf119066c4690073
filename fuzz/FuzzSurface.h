#pragma once
// The off-screen OpenGL ES 2 surface the drawing fuzz targets load textures into, and an empty
// scratch bundle for the readers that resolve files; any failure stops the run.

#include "base/LKFileUtils.h"
#include "platform/LKFileUtilsLinux.h"
#include "platform/LKGLSurface.h"
#include "scene/LKConfiguration.h"
#include "ScratchFolder.h"

#include <cstdlib>
#include <memory>
#include <string>

inline std::unique_ptr<lark::LKGLSurface> makeFuzzSurface()
{
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
    auto made = lark::LKGLSurface::create(lark::LKGLSurface::kHeadless, 16, 16, nullptr);
    if (!made || !made->createContext(lark::LKGLSurfaceFormat()))
        __builtin_trap();
    lark::LKConfiguration::sharedConfiguration()->gatherGPUInfo();
    return made;
}

// The target's scratch folder made the bundle, with "res/" searched.
inline void useScratchBundle(const char* target)
{
    lark::LKFileUtilsLinux::setBundlePath(scratchFolder(target));
    lark::LKFileUtils::sharedFileUtils()->setSearchPaths({ "res/" });
}
