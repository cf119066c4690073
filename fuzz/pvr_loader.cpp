// The PVR container reader: both versions split in memory (every level must lie inside the data),
// then the whole file path, read, split and uploaded into a headless GLES2 context. The last byte
// of the input chooses which capabilities the driver is taken to have.

#include "FuzzSurface.h"
#include "FuzzFile.h"
#include "platform/LKGLSurface.h"
#include "render/LKTexture2D.h"
#include "render/LKTexturePVR.h"
#include "render/lkGLStateCache.h"
#include "scene/LKConfiguration.h"

#include <cstdint>
#include <memory>

using namespace lark;

namespace {

void checkLevels(const LKTexturePVR& pvr, const uint8_t* data, size_t size)
{
    if (pvr.getNumberOfMipmaps() > kLKPVRMaxMipmaps)
        __builtin_trap();
    for (unsigned int i = 0; i < pvr.getNumberOfMipmaps(); ++i) {
        const LKPVRMipmap level = pvr.getMipmap(i);
        if (level.address < data || level.address > data + size
            || level.len > static_cast<size_t>(data + size - level.address))
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFile file;
    static std::unique_ptr<LKGLSurface> surface = [] {
        auto made = makeFuzzSurface();
        return made;
    }();
    (void)surface;

    const uint8_t choice = size > 0 ? data[size - 1] : 0;
    const LKTexturePVR::Capabilities capabilities { (choice & 1) != 0, (choice & 2) != 0, (choice & 4) != 0 };
    LKTexturePVR::overrideCapabilitiesForTesting(&capabilities);

    {
        LKTexturePVR pvr;
        if (pvr.unpackPVRv2Data(data, size))
            checkLevels(pvr, data, size);
        if (pvr.unpackPVRv3Data(data, size))
            checkLevels(pvr, data, size);
    }

    auto* texture = new LKTexture2D();
    texture->initWithPVRFile(file.hold(data, size).c_str());
    texture->release();
    return 0;
}
