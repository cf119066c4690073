/*
 * Checks how LKTextureCache resolves, loads, keys, shares and drops textures, both synchronously
 * and through its loader thread. The fixture builds a temporary bundle whose "res/" folder is the
 * only search path, installs a script engine that records its calls, and registers a Receiver
 * whose selector collects delivered textures. Asynchronous tests count outstanding requests and
 * waiting results through static counters on the cache, and advance the shared scheduler one frame
 * at a time so the scheduled pickup can hand results over on the main thread. Teardown must
 * unschedule the cache before purging it, then drop the pool, the receiver, the script engine and
 * the file utilities.
 */
#include "render/LKTextureCache.h"

#include "base/LKAutoreleasePool.h"
#include "base/LKDictionary.h"
#include "base/LKFileUtils.h"
#include "base/LKXXTEAState.h"
#include "base/xxtea.h"
#include "platform/LKFileUtilsLinux.h"
#include "platform/LKImage.h"
#include "platform/LKLoadFailureLog.h"
#include "render/LKTexture2D.h"
#include "scene/LKDirector.h"
#include "scene/LKScheduler.h"
#include "scene/LKScriptSupport.h"

#include "../platform/ImageFixtures.h"
#include "PVRFixtures.h"
#include "RecordingScriptEngine.h"
#include "StepUntil.h"
#include "TemporaryFolder.h"
#include "TextureTestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace lark;
using lark::testing::RecordingScriptEngine;

namespace {

// Records the textures its selector receives.
class Receiver : public LKObject {
public:
    // Keeps the pointer without retaining it; while a texture is cached, the cache's reference is
    // what keeps it alive.
    void textureLoaded(LKObject* texture) { textures.push_back(static_cast<LKTexture2D*>(texture)); }
    std::vector<LKTexture2D*> textures;
};

// Selector passed with the receiver as target to addImageAsync; the cache calls it with each
// delivered texture.
const SEL_CallFuncO kLoaded = callfuncO_selector(Receiver::textureLoaded);

class TextureCacheTest : public lark::testing::TextureTest {
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // A fatal failure in the base setup leaves cache and receiver null, which releaseObjects
        // checks before touching them.
        if (HasFatalFailure())
            return;
        // Autoreleased objects made during a test land in this pool, which purgePoolManager
        // discards at teardown.
        LKPoolManager::sharedPoolManager()->push();
        LKFileUtilsLinux::setBundlePath(bundle.path());
        // With "res/" as the only search path, a name such as "ui/a.png" resolves to the bundle's
        // res/ui/a.png.
        LKFileUtils::sharedFileUtils()->setSearchPaths({ "res/" });
        script = RecordingScriptEngine::install();
        cache = LKTextureCache::sharedTextureCache();
        receiver = new Receiver();
    }

    void releaseObjects() override
    {
        // Textures and the loader go while the GL context is current.
        if (cache) {
            // The scheduled pickup retains the cache (ResultsReadyTogetherAreDeliveredOnePerFrame
            // counts it), so it is unscheduled first or the purge would not let the cache go.
            LKDirector::sharedDirector()->getScheduler()->unscheduleAllForTarget(cache);
            LKTextureCache::purgeSharedTextureCache();
        }
        LKPoolManager::purgePoolManager();
        // Released only after the purge, because purging releases the targets of undelivered
        // requests and the retain counts asserted in the tests rely on that order.
        if (receiver)
            receiver->release();
        LKScriptEngineManager::purgeSharedManager();
        LKFileUtils::purgeFileUtils();
        LKFileUtilsLinux::setBundlePath("");
    }

    // By default one opaque 1 x 1 pixel, so a loaded PNG has pixelsWide 1.
    std::string writePng(const std::string& relative, std::vector<unsigned char> rgba = { 10, 20, 30, 255 })
    {
        return bundle.write(relative, fixtures::makeRgbaPng(1, 1, rgba));
    }
    std::string writeJpeg(const std::string& relative)
    {
        return bundle.write(relative, fixtures::makeJpeg(1, 1, 3, { 200, 100, 50 }));
    }
    std::string writePVR(const std::string& relative, const std::vector<unsigned char>& bytes)
    {
        return bundle.write(relative, std::string(bytes.begin(), bytes.end()));
    }
    // A single-level 4 x 4 RGB565 image (4 * 4 * 2 = 32 bytes) in an LKZ container; its width of 4
    // tells it apart from the 1 x 1 PNGs.
    static std::vector<unsigned char> pvrLKZ()
    {
        return lark::testing::wrapLKZ(lark::testing::makePVRv2({ 4, 4, 0x13, 32, 0 }));
    }

    // Advances the shared scheduler by one sixtieth of a second, enough for the pickup to run
    // once.
    static void frame() { LKDirector::sharedDirector()->getScheduler()->update(1.0f / 60); }

    // The loader runs on its own thread: yield until the condition holds, for a bounded time.
    static bool eventually(const std::function<bool()>& condition)
    {
        // The step does nothing; stepUntil returns false once its time runs out, and callers
        // assert on that result.
        return lark::testing::stepUntil(condition, [] {});
    }

    // Frames until every request is delivered or settled.
    static bool deliverAll()
    {
        // Each try runs one frame so the pickup can deliver, then checks whether anything is still
        // outstanding.
        return eventually([] {
            frame();
            return LKTextureCache::pendingAsyncRequests() == 0;
        });
    }

    TemporaryFolder bundle;
    RecordingScriptEngine* script = nullptr;
    LKTextureCache* cache = nullptr;
    Receiver* receiver = nullptr;
};

TEST_F(TextureCacheTest, OneTexturePerFullPath)
{
    const std::string full = writePng("res/ui/a.png");

    LKTexture2D* texture = cache->addImage("ui/a.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(texture->getName(), 0u);
    EXPECT_EQ(texture->getPixelsWide(), 1u);
    // The relative name and its full path reach the same entry because entries are keyed by full
    // path.
    EXPECT_EQ(cache->addImage("ui/a.png"), texture);
    EXPECT_EQ(cache->addImage(full.c_str()), texture);
    EXPECT_EQ(cache->textureForKey("ui/a.png"), texture);
    EXPECT_STREQ(cache->keyForTexture(texture), full.c_str());
    // The cache holds the only reference.
    EXPECT_EQ(texture->retainCount(), 1u);
    // A zero autorelease count means addImage hands back a pointer that no pool will release
    // later.
    EXPECT_EQ(texture->autoreleaseCount(), 0u);
}

TEST_F(TextureCacheTest, PngNameLoadsItsCompressedPVRSibling)
{
    writePng("res/ui/a.png");
    const std::string sibling = writePVR("res/ui/a.pvr.lkz", pvrLKZ());

    LKTexture2D* texture = cache->addImage("ui/a.png");
    ASSERT_NE(texture, nullptr);
    // RGB565 and a width of 4 show the sibling was read rather than the 1 x 1 PNG.
    EXPECT_EQ(texture->getPixelFormat(), kLKTexture2DPixelFormat_RGB565);
    EXPECT_EQ(texture->getPixelsWide(), 4u);
    EXPECT_STREQ(cache->keyForTexture(texture), sibling.c_str());
    // The entry's key is the sibling's full path, so the PNG name is no key, yet addImage probes
    // again and finds the same texture.
    EXPECT_EQ(cache->textureForKey("ui/a.png"), nullptr);
    EXPECT_EQ(cache->addImage("ui/a.png"), texture);
}

TEST_F(TextureCacheTest, ProbeOfAMissingPngStillSearchesForTheSibling)
{
    const std::string sibling = writePVR("res/c.pvr.lkz", pvrLKZ());

    LKTexture2D* texture = cache->addImage("c.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 4u);
    // Cached under the candidate as it was asked for.
    EXPECT_STREQ(cache->keyForTexture(texture), "c.pvr.lkz");
}

TEST_F(TextureCacheTest, PVRNameThatIsNoPVRFallsBackToDecodingByContent)
{
    // PNG bytes under a .pvr name; the decoder takes the content and yields RGBA8888.
    const std::string full = writePng("res/d.pvr");

    LKTexture2D* texture = cache->addImage("d.pvr");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelFormat(), kLKTexture2DPixelFormat_RGBA8888);
    EXPECT_STREQ(cache->keyForTexture(texture), full.c_str());
}

TEST_F(TextureCacheTest, SynchronousLoadsTakeAnyCaseOfTheExtension)
{
    for (const char* name : { "b.jpg", "b.jpeg", "b.JPG", "b.JPEG" })
        writeJpeg(std::string("res/") + name);
    writePng("res/b.Png");
    bundle.write("res/x.pkm", "PKM 10");

    for (const char* name : { "b.jpg", "b.jpeg", "b.JPG", "b.JPEG", "b.Png" })
        EXPECT_NE(cache->addImage(name), nullptr) << name;
    // A .pkm file loads neither through addImage nor through addETCImage.
    EXPECT_EQ(cache->addImage("x.pkm"), nullptr);
    EXPECT_EQ(cache->addETCImage("x.pkm"), nullptr);
}

TEST_F(TextureCacheTest, WhatDoesNotLoadGivesNull)
{
    bundle.write("res/broken.png", "not a picture");

    EXPECT_EQ(cache->addImage("broken.png"), nullptr);
    EXPECT_EQ(cache->addImage("missing.png"), nullptr);
    // The empty name and the null name both return null without a load.
    EXPECT_EQ(cache->addImage(""), nullptr);
    EXPECT_EQ(cache->addImage(nullptr), nullptr);
    EXPECT_EQ(cache->addPVRImage("missing.pvr"), nullptr);
    EXPECT_EQ(cache->addPVRImage(nullptr), nullptr);
    EXPECT_EQ(cache->textureForKey(nullptr), nullptr);
    EXPECT_EQ(cache->keyForTexture(nullptr), nullptr);
    // Failed loads leave no entry behind.
    EXPECT_EQ(cache->snapshotTextures()->count(), 0u);
}

// A failed load logs one line naming the file and why; asking again (every frame, say) logs
// nothing more, and a loader with a fallback that silences the file utilities' notification is not
// reported.
TEST_F(TextureCacheTest, EachFailedImageIsLoggedOnceWithItsReason)
{
    // Clears the record of files already reported, so failures from earlier tests do not hide
    // these lines.
    LKLoadFailureLog::reset();
    const std::string png = fixtures::makeRgbaPng(1, 1, { 10, 20, 30, 255 });
    xxtea_long length = 0;
    // Enciphered under "otherkey" and prefixed with the two-byte sign set below, so the file
    // carries the sign yet fails to decipher under "cachekey".
    unsigned char* cipher = xxtea_encrypt(reinterpret_cast<const unsigned char*>(png.data()),
        static_cast<xxtea_long>(png.size()), reinterpret_cast<const unsigned char*>("otherkey"), 8, &length);
    ASSERT_NE(cipher, nullptr);
    const std::string secret
        = bundle.write("res/secret.png", "XT" + std::string(reinterpret_cast<char*>(cipher), length));
    delete[] cipher;
    const std::string broken = bundle.write("res/broken.png", "not a picture");
    const std::string empty = bundle.write("res/empty.png", "");
    // A folder named like an image, for the not-a-readable-file case.
    const std::string folder = bundle.makeFolder("res/folder.png");
    LKXXTEAState::setKeyAndSign("cachekey", 8, "XT", 2);

    const struct {
        const char* name;
        std::string line;
    } cases[] = {
        { "missing.png", "Lark: LKTextureCache: cannot load the image 'missing.png': no such file\n" },
        { "broken.png",
            "Lark: LKTextureCache: cannot load the image '" + broken
                + "': not an image it decodes (PNG, JPEG, TIFF or WebP), or damaged, or too large\n" },
        { "empty.png", "Lark: LKTextureCache: cannot load the image '" + empty + "': an empty file\n" },
        { "folder.png",
            "Lark: LKTextureCache: cannot load the image '" + folder + "': not a readable file\n" },
        { "secret.png",
            "Lark: LKTextureCache: cannot load the image '" + secret
                + "': it does not decipher under the script key\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStdout();
        // Three calls stand for three frames asking again; each returns null but only the first
        // prints.
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_EQ(cache->addImage(c.name), nullptr);
        // The missing file is named as asked; files that exist are named by their full path.
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.line);
    }
    // Clears the key so later tests read files unenciphered.
    LKXXTEAState::cleanupKeyAndSign();

    // With the file utilities' notification off, the missing quiet.png is not reported at all.
    LKFileUtils::sharedFileUtils()->setPopupNotify(false);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(cache->addImage("quiet.png"), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    LKFileUtils::sharedFileUtils()->setPopupNotify(true);
}

TEST_F(TextureCacheTest, UIImagesAreSharedOnlyUnderAKey)
{
    auto* image = new LKImage();
    std::vector<unsigned char> rgba = { 1, 2, 3, 4 };
    // A 1 x 1 raw pixel at 8 bits per component.
    ASSERT_TRUE(image->initWithImageData(rgba.data(), 4, kFmtRawData, 1, 1, 8));

    // Without a key each call builds a fresh texture that the caller owns: it is not autoreleased,
    // not cached, and released below.
    LKTexture2D* first = cache->addUIImage(image, nullptr);
    LKTexture2D* second = cache->addUIImage(image, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->autoreleaseCount(), 0u);
    EXPECT_EQ(cache->keyForTexture(first), nullptr);
    first->release();
    second->release();

    // Under a key the first texture is cached and later calls return it; the cache owns it, so
    // only the image is released.
    LKTexture2D* keyed = cache->addUIImage(image, "lk_fps_images");
    EXPECT_EQ(cache->addUIImage(image, "lk_fps_images"), keyed);
    EXPECT_EQ(cache->textureForKey("lk_fps_images"), keyed);
    image->release();
}

TEST_F(TextureCacheTest, RemovingTextures)
{
    writePng("res/a.png");
    writePng("res/b.png");
    writePng("res/c.png");
    cache->addImage("a.png");
    LKTexture2D* b = cache->addImage("b.png");
    cache->addImage("c.png");
    LKDictionary* snapshot = cache->snapshotTextures();
    EXPECT_EQ(snapshot->count(), 3u);
    // Snapshot entries are keyed by full path.
    EXPECT_EQ(snapshot->objectForKey(LKFileUtils::sharedFileUtils()->fullPathForFilename("b.png")), b);
    // Lets the autoreleased snapshot go, so its references do not make every texture look used to
    // removeUnusedTextures.
    LKPoolManager::sharedPoolManager()->getCurAutoreleasePool()->clear();

    // Kept by a sprite, so to speak.
    b->retain();
    // Drops each texture whose only reference is the cache's; b survives because of the extra
    // retain.
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->textureForKey("b.png"), b);
    EXPECT_EQ(cache->textureForKey("a.png"), nullptr);
    EXPECT_EQ(cache->textureForKey("c.png"), nullptr);
    b->release();

    LKTexture2D* c = cache->addImage("c.png");
    cache->addImage("a.png");
    // Removing by pointer and by key both drop the entry; null arguments are ignored.
    cache->removeTexture(c);
    EXPECT_EQ(cache->textureForKey("c.png"), nullptr);
    cache->removeTexture(nullptr);
    cache->removeTextureForKey("a.png");
    cache->removeTextureForKey(nullptr);
    EXPECT_EQ(cache->textureForKey("a.png"), nullptr);
    EXPECT_EQ(cache->textureForKey("b.png"), b);
    cache->removeAllTextures();
    EXPECT_EQ(cache->snapshotTextures()->count(), 0u);
    // Reloading and dumping an empty cache must simply return.
    cache->reloadAllTextures();
    cache->dumpCachedTextureInfo();
}

TEST_F(TextureCacheTest, CachedFileIsDeliveredAtOnce)
{
    writePng("res/a.png");
    LKTexture2D* texture = cache->addImage("a.png");

    // Already cached, so both requests are answered inside the call and nothing becomes pending.
    cache->addImageAsync("a.png", receiver, kLoaded);
    cache->addImageAsync("a.png", 7);

    ASSERT_EQ(receiver->textures.size(), 1u);
    EXPECT_EQ(receiver->textures[0], texture);
    // The script request with handler 7 produces one executeEvent naming "addImageAsync" with the
    // texture as its subject.
    ASSERT_EQ(script->count("executeEvent"), 1u);
    EXPECT_EQ(script->calls.back().a, 7);
    EXPECT_EQ(script->calls.back().text, "addImageAsync");
    EXPECT_EQ(script->calls.back().subject, texture);
    EXPECT_EQ(LKTextureCache::pendingAsyncRequests(), 0);
    // The target is not kept beyond delivery.
    EXPECT_EQ(receiver->retainCount(), 1u);
}

TEST_F(TextureCacheTest, AsynchronousLoadIsDeliveredOnTheMainThreadAndCached)
{
    const std::string full = writePng("res/a.png", { 200, 100, 50, 255 });
    const unsigned int cacheReferences = cache->retainCount();

    cache->addImageAsync("a.png", receiver, kLoaded);
    cache->addImageAsync("a.png", 9);
    // Each request is pending until delivered, and the targeted one holds a reference to the
    // receiver meanwhile (1 + 1).
    EXPECT_EQ(LKTextureCache::pendingAsyncRequests(), 2);
    EXPECT_EQ(receiver->retainCount(), 2u);
    EXPECT_TRUE(receiver->textures.empty());

    ASSERT_TRUE(deliverAll());
    ASSERT_EQ(receiver->textures.size(), 1u);
    ASSERT_EQ(script->count("executeEvent"), 1u);
    // Each request loads the file again; the later texture replaces the earlier one.
    LKTexture2D* byHandler = static_cast<LKTexture2D*>(const_cast<void*>(script->calls.back().subject));
    // Each request decodes the file on its own, so the two deliveries carry different textures and
    // the handler's later one is what the cache keeps.
    EXPECT_NE(receiver->textures[0], byHandler);
    EXPECT_EQ(cache->textureForKey("a.png"), byHandler);
    EXPECT_EQ(byHandler->getPixelsWide(), 1u);
    EXPECT_NE(byHandler->getName(), 0u);
    EXPECT_EQ(receiver->retainCount(), 1u);
    // Back to the baseline: the pickup was unscheduled and gave up its reference to the cache.
    EXPECT_EQ(cache->retainCount(), cacheReferences);

    // Drawing the delivered texture checks its pixel reached the GL texture.
    byHandler->drawAtPoint(LKPoint(2, 2));
    EXPECT_TRUE(pixelNear(pixelAt(2, 2), lark::testing::Pixel { { 200, 100, 50, 255 } }, 0));
}

TEST_F(TextureCacheTest, ResultsReadyTogetherAreDeliveredOnePerFrame)
{
    for (int i = 0; i < 10; ++i)
        writePng("res/n" + std::to_string(i) + ".png");
    const unsigned int cacheReferences = cache->retainCount();
    for (int i = 0; i < 10; ++i)
        cache->addImageAsync(("n" + std::to_string(i) + ".png").c_str(), receiver, kLoaded);
    // The pickup is scheduled once and keeps the cache while it is.
    EXPECT_EQ(cache->retainCount(), cacheReferences + 1);
    // A new timer's first frame only starts its clock.
    frame();
    EXPECT_TRUE(receiver->textures.empty());

    // Waits until the loader has finished all ten, so the one-per-frame pacing shows.
    ASSERT_TRUE(eventually([] { return LKTextureCache::asyncResultsWaiting() == 10; }));
    // After frame k exactly k textures are delivered and 10 - k requests remain, e.g. 3 and 7
    // after the third frame.
    for (size_t delivered = 1; delivered <= 10; ++delivered) {
        frame();
        EXPECT_EQ(receiver->textures.size(), delivered);
        EXPECT_EQ(LKTextureCache::pendingAsyncRequests(), static_cast<int>(10 - delivered));
    }
    // Deliveries arrive in request order, each matching the cached texture for its name.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(cache->textureForKey(("n" + std::to_string(i) + ".png").c_str()), receiver->textures[i])
            << i;
    EXPECT_EQ(cache->retainCount(), cacheReferences);
    EXPECT_EQ(receiver->retainCount(), 1u);
}

TEST_F(TextureCacheTest, LoaderDropsWhatItCannotNameOrDecodeWithoutACall)
{
    for (const char* name : { "b.jpg", "b.jpeg", "b.JPG", "b.JPEG" })
        writeJpeg(std::string("res/") + name);
    writePng("res/b.Png");
    bundle.write("res/broken.png", "not a picture");
    const unsigned int cacheReferences = cache->retainCount();

    // Unlike the synchronous path, the loader takes only these spellings; the rest are dropped.
    for (const char* name : { "b.jpg", "b.JPG", "b.jpeg", "b.JPEG", "b.Png", "broken.png", "missing.png" })
        cache->addImageAsync(name, receiver, kLoaded);
    cache->addImageAsync("b.Png", 3);
    // The receiver's own reference plus one for each of the seven targeted requests.
    EXPECT_EQ(receiver->retainCount(), 8u);

    ASSERT_TRUE(deliverAll());
    // Only the lower-case .jpg and .jpeg requests are delivered; the upper-case and mixed-case
    // names, the broken file and the missing one are not.
    ASSERT_EQ(receiver->textures.size(), 2u);
    EXPECT_EQ(receiver->textures[0], cache->textureForKey("b.jpg"));
    EXPECT_EQ(receiver->textures[1], cache->textureForKey("b.jpeg"));
    EXPECT_EQ(cache->textureForKey("b.JPG"), nullptr);
    // The script request for b.Png is dropped too, without any call.
    EXPECT_EQ(script->count("executeEvent"), 0u);
    // Targets of dropped requests are released, and the pickup has stopped.
    EXPECT_EQ(receiver->retainCount(), 1u);
    EXPECT_EQ(cache->retainCount(), cacheReferences);
}

TEST_F(TextureCacheTest, LoaderStartsAgainAfterTheCacheIsGone)
{
    writePng("res/a.png");
    writePng("res/b.png");
    cache->addImageAsync("a.png", receiver, kLoaded);
    cache->addImageAsync("b.png", receiver, kLoaded);
    // One own reference plus one per undelivered request.
    EXPECT_EQ(receiver->retainCount(), 3u);

    // The director's purge unschedules everything, then lets the cache go: the loader finishes,
    // and the undelivered results release their targets.
    LKDirector::sharedDirector()->getScheduler()->unscheduleAllForTarget(cache);
    LKTextureCache::purgeSharedTextureCache();
    EXPECT_EQ(receiver->retainCount(), 1u);
    // Purging leaves nothing pending and no result waiting.
    EXPECT_EQ(LKTextureCache::pendingAsyncRequests(), 0);
    EXPECT_EQ(LKTextureCache::asyncResultsWaiting(), 0u);
    EXPECT_TRUE(receiver->textures.empty());

    // A new singleton starts the loader again.
    cache = LKTextureCache::sharedTextureCache();
    cache->addImageAsync("a.png", receiver, kLoaded);
    ASSERT_TRUE(deliverAll());
    ASSERT_EQ(receiver->textures.size(), 1u);
    EXPECT_EQ(cache->textureForKey("a.png"), receiver->textures[0]);
}

TEST_F(TextureCacheTest, PurgedCacheStillDeliversWhatItWasAskedFor)
{
    writePng("res/a.png");
    LKTextureCache* purged = cache;
    cache->addImageAsync("a.png", receiver, kLoaded);
    // Purged without unscheduling, so the pickup keeps the old cache alive.
    LKTextureCache::purgeSharedTextureCache();
    cache = LKTextureCache::sharedTextureCache();
    EXPECT_NE(cache, purged);

    // The scheduled pickup keeps the old cache until its last request is in.
    ASSERT_TRUE(deliverAll());
    ASSERT_EQ(receiver->textures.size(), 1u);
    EXPECT_EQ(receiver->retainCount(), 1u);
    // The texture went into the purged cache, so the new one has no entry for it.
    EXPECT_EQ(cache->textureForKey("a.png"), nullptr);
}

} // namespace
