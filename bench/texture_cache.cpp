// Texture upload of a 2048 x 2048 image (as is and converted to RGBA4444), the cost of a texture
// cache hit, and how long the main thread works in each frame of a background load.

#include "BenchTiming.h"
#include "lark.h"

#include <GLES2/gl2.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace lark;
using namespace bench;

namespace {

std::vector<unsigned char> gradient(int side)
{
    // The size_t cast keeps the byte count side * side * 4 from overflowing int for large sides;
    // at 2048 it is 16,777,216 bytes.
    std::vector<unsigned char> rgba(static_cast<size_t>(side) * side * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Pixels are stored row by row at 4 bytes each, so (x, y) = (1, 1) at side 2048 starts
            // at byte (2048 + 1) * 4 = 8196.
            unsigned char* p = &rgba[(static_cast<size_t>(y) * side + x) * 4];
            // Only the low 8 bits of x and y survive the cast, so the red and green ramps repeat
            // every 256 pixels; alpha is always opaque.
            p[0] = static_cast<unsigned char>(x);
            p[1] = static_cast<unsigned char>(y);
            p[2] = static_cast<unsigned char>(x ^ y);
            p[3] = 255;
        }
    return rgba;
}

// Each format gets the best of 5 runs, and each run builds a texture from the same image and
// releases it.
void benchUpload(LKImage* image)
{
    for (LKTexture2DPixelFormat format :
        { kLKTexture2DPixelFormat_RGBA8888, kLKTexture2DPixelFormat_RGBA4444 }) {
        // This is a static setting, so it stays in force for every texture made after it until it
        // is reset below.
        LKTexture2D::setDefaultAlphaPixelFormat(format);
        const double seconds = best(5, [&] {
            auto* texture = new LKTexture2D();
            texture->initWithImage(image);
            // glFinish blocks until GL has done the queued work, so the upload itself falls inside
            // the timed run.
            glFinish();
            texture->release();
        });
        std::printf("upload 2048x2048 as %-8s %8.2f ms\n",
            format == kLKTexture2DPixelFormat_RGBA8888 ? "RGBA8888" : "RGBA4444", seconds * 1e3);
    }
    // Back to RGBA8888, so the cache and background loads below are not converted to RGBA4444.
    LKTexture2D::setDefaultAlphaPixelFormat(kLKTexture2DPixelFormat_RGBA8888);
}

void benchCacheHit(const std::string& name)
{
    LKTextureCache* cache = LKTextureCache::sharedTextureCache();
    // The first call loads the file, so every timed call after it finds the name already cached;
    // without a loaded texture the loops would time misses.
    if (!cache->addImage(name.c_str())) {
        std::printf("cache: %s did not load\n", name.c_str());
        return;
    }
    const int kCalls = 1000000;
    // sink keeps each call's result; the last one is printed as found or missing to show whether
    // textureForKey knows the same name.
    LKTexture2D* sink = nullptr;
    const double addImage = best(3, [&] {
        for (int i = 0; i < kCalls; ++i)
            sink = cache->addImage(name.c_str());
    });
    const double byKey = best(3, [&] {
        for (int i = 0; i < kCalls; ++i)
            sink = cache->textureForKey(name.c_str());
    });
    // Seconds per million calls become nanoseconds per call: a best run of 0.05 s gives 0.05 / 1e6
    // * 1e9 = 50 ns.
    std::printf("cache hit: addImage %6.1f ns, textureForKey %6.1f ns (%s)\n", addImage / kCalls * 1e9,
        byKey / kCalls * 1e9, sink ? "found" : "missing");
}

void benchBackgroundLoad(const std::vector<std::string>& names)
{
    LKTextureCache* cache = LKTextureCache::sharedTextureCache();
    LKScheduler* scheduler = LKDirector::sharedDirector()->getScheduler();
    const Clock::time_point start = Clock::now();
    for (const std::string& name : names)
        cache->addImageAsync(name.c_str(), nullptr, nullptr);
    const double request = secondsSince(start);

    double longestFrame = 0;
    int mostPerFrame = 0;
    int uploadFrames = 0;
    while (LKTextureCache::pendingAsyncRequests() > 0) {
        const int pending = LKTextureCache::pendingAsyncRequests();
        const Clock::time_point frameStart = Clock::now();
        // Each iteration is one frame: a scheduler step of 1/60 s, then glFinish, so any GL
        // uploads made in the step count toward that frame.
        scheduler->update(1.0f / 60);
        glFinish();
        const double frame = secondsSince(frameStart);
        // For example, 4 pending before the frame and 2 after means 2 delivered; only frames that
        // delivered something count toward the longest frame and the most per frame.
        const int delivered = pending - LKTextureCache::pendingAsyncRequests();
        if (delivered > 0) {
            ++uploadFrames;
            longestFrame = std::max(longestFrame, frame);
            mostPerFrame = std::max(mostPerFrame, delivered);
        }
        // Yielding between frames leaves CPU time to the thread that does the loading.
        std::this_thread::yield();
    }
    std::printf("background load of %zu PNGs of 2048x2048: requests %.3f ms, all in %.1f ms; %d frames "
                "uploaded, at most %d per frame, longest such frame %.2f ms\n",
        names.size(), request * 1e3, secondsSince(start) * 1e3, uploadFrames, mostPerFrame,
        longestFrame * 1e3);
}

} // namespace

int main()
{
    // The variable is set, overwriting any old value, before the context is created below.
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
    // A 16 x 16 headless surface is enough, since only a GL context is needed and nothing is
    // shown.
    auto surface = LKGLSurface::create(LKGLSurface::kHeadless, 16, 16, nullptr);
    if (!surface || !surface->createContext(LKGLSurfaceFormat())) {
        std::printf("no GLES2 context\n");
        return 1;
    }
    LKConfiguration::sharedConfiguration()->gatherGPUInfo();
    // Autoreleased objects made by the benchmarks go into this pool; purgePoolManager at the end
    // disposes of it.
    LKPoolManager::sharedPoolManager()->push();

    const int kSide = 2048;
    const std::vector<unsigned char> rgba = gradient(kSide);
    auto* image = new LKImage();
    // The gradient is passed as raw pixels with 8 bits per component; const_cast is needed because
    // the call takes a non-const pointer.
    image->initWithImageData(
        const_cast<unsigned char*>(rgba.data()), static_cast<int>(rgba.size()), kFmtRawData, kSide, kSide, 8);
    benchUpload(image);
    image->release();

    const std::string root = (std::filesystem::temp_directory_path() / "lark-bench-textures").string();
    std::filesystem::create_directories(root + "/res");
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i) {
        names.push_back("big" + std::to_string(i) + ".png");
        // Four files with the same pixels but distinct names, so each async request below is a
        // separate cache entry.
        writePNGFile((root + "/res/" + names.back()).c_str(), rgba.data(), kSide, kSide);
    }
    // With the bundle at root and the search path "res/", the bare names in names resolve to the
    // files just written.
    LKFileUtilsLinux::setBundlePath(root);
    LKFileUtils::sharedFileUtils()->setSearchPaths({ "res/" });

    benchCacheHit(names[0]);
    // Emptying the cache makes the background load decode and upload big0.png again instead of
    // finding it from benchCacheHit.
    LKTextureCache::sharedTextureCache()->removeAllTextures();
    benchBackgroundLoad(names);

    LKTextureCache::purgeSharedTextureCache();
    LKPoolManager::purgePoolManager();
    LKShaderCache::purgeSharedShaderCache();
    std::filesystem::remove_all(root);
    return 0;
}
