#pragma once
// A 16 x 16 PNG of four 8-pixel tiles (red, green, blue, yellow) and a scratch folder holding it as
// res/sheet.png, for the tile-map targets: tilesets and tile-map atlases find their image there.

#include "base/LKFileUtils.h"
#include "platform/LKFileUtilsLinux.h"
#include "platform/LKGLSurface.h"
#include "scene/LKConfiguration.h"
#include "ScratchFolder.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace fuzztiles {

const unsigned char kSheetPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x10, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0xf3, 0xff,
    0x61, 0x00, 0x00, 0x00, 0x21, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8, 0xcf, 0xc0, 0xf0,
    0x1f, 0x1f, 0x26, 0x02, 0x8e, 0x1a, 0x30, 0x0c, 0x0c, 0x20, 0xa0, 0x1f, 0x08, 0x18, 0xf0, 0xe2,
    0x51, 0x03, 0x86, 0x85, 0x01, 0x00, 0x57, 0xe8, 0x3d, 0xdf, 0x89, 0x72, 0xc2, 0xe3, 0x00, 0x00,
    0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
};

// A headless GLES2 context, and a scratch bundle whose res/ (returned) holds sheet.png.
inline std::string setUp(const char* name)
{
    static std::unique_ptr<lark::LKGLSurface> surface;
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
    surface = lark::LKGLSurface::create(lark::LKGLSurface::kHeadless, 16, 16, nullptr);
    if (!surface || !surface->createContext(lark::LKGLSurfaceFormat()))
        __builtin_trap();
    lark::LKConfiguration::sharedConfiguration()->gatherGPUInfo();
    const std::string& folder = scratchFolder(name);
    const std::string resources = folder + "/res";
    if (mkdir(resources.c_str(), 0700) != 0)
        __builtin_trap();
    std::ofstream(resources + "/sheet.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(kSheetPng), sizeof(kSheetPng));
    lark::LKFileUtilsLinux::setBundlePath(folder);
    lark::LKFileUtils::sharedFileUtils()->setSearchPaths({ "res/" });
    return resources;
}

} // namespace fuzztiles
