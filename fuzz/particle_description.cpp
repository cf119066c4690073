// The particle description reader: XML or binary property-list bytes read into a dictionary (or told why
// they give none), handed to initWithDictionary of a quad system on a headless GLES2 context, then a few
// frames of its update. The texture file is never found (the search path is an empty folder and the name
// loses its folders), so the embedded image is decoded whenever there is one. Pools and embedded images
// are kept small.

#include "FuzzSurface.h"
#include "base/LKAutoreleasePool.h"
#include "base/LKDictionary.h"
#include "base/LKFileUtils.h"
#include "base/LKString.h"
#include "nodes/LKParticleSystemQuad.h"
#include "platform/LKFileUtilsLinux.h"
#include "platform/LKGLSurface.h"
#include "platform/LKPropertyList.h"
#include "render/LKTextureAtlas.h"
#include "render/LKTextureCache.h"
#include "scene/LKConfiguration.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

using namespace lark;

namespace {

// Letters, digits, dots, dashes and underscores of the name's last part.
std::string plainName(const std::string& name)
{
    std::string out = "fuzz-";
    for (char c : name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1)) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'
            || c == '_')
            out += c;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<LKGLSurface> surface = [] {
        auto made = makeFuzzSurface();
        useScratchBundle("particles");
        LKTextureAtlas::setQuadCap(4096);
        LKParticleSystem::setEmbeddedImageLimit(1024 * 1024);
        return made;
    }();
    (void)surface;

    LKDictionary* dictionary = lkCreateDictionaryFromPlistData(data, size);
    // What a description that cannot be read is logged with.
    if (!dictionary)
        lkPlistDictionaryProblem(data, size);
    if (dictionary) {
        const std::string name = dictionary->valueForKey("textureFileName")->getCString();
        if (!name.empty())
            dictionary->setObject(LKString::create(plainName(name)), "textureFileName");
        LKParticleSystemQuad* system = new LKParticleSystemQuad();
        system->retain();
        if (system->initWithDictionary(dictionary, "")) {
            for (int frame = 0; frame < 3; ++frame)
                system->update(1.0f / 60);
            system->setTotalParticles(system->getTotalParticles() + 7);
            system->update(1.0f / 60);
        }
        // Held twice (new and retain) once the scheduler lets it go.
        system->unscheduleUpdate();
        system->release();
        system->release();
        dictionary->release();
    }
    LKTextureCache::sharedTextureCache()->removeAllTextures();
    if (LKAutoreleasePool* pool = LKPoolManager::sharedPoolManager()->getCurAutoreleasePool())
        pool->clear();
    return 0;
}
