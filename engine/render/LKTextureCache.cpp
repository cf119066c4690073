/*
 * Caches textures by full path and loads images either on the calling thread or through one
 * background loader that every cache shares. An asynchronous request goes into the loader's
 * request queue. The loader thread decodes it and pushes the result onto the image queue. A
 * per-frame pickup scheduled on the main thread takes those results, uploads at most one image a
 * frame, caches the texture and calls the requester. A main-thread pending count decides when the
 * pickup is scheduled and unscheduled. The loader ends through stopLoader, which lets it finish
 * its queue, or through the run's end, which drops the queue and waits until a deadline.
 */
#include "render/LKTextureCache.h"

#include "base/LKDictionary.h"
#include "base/LKFileUtils.h"
#include "platform/LKImage.h"
#include "platform/LKLoadFailureLog.h"
#include "platform/LKRunEnd.h"
#include "platform/LKThread.h"
#include "platform/LKWorkerThread.h"
#include "render/LKTexture2D.h"
#include "scene/LKDirector.h"
#include "scene/LKScheduler.h"
#include "scene/LKScriptSupport.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace lark {

namespace {

// Set lazily by sharedTextureCache and cleared by purgeSharedTextureCache or by that cache's own
// destructor, so a released shared cache is not handed out again.
LKTextureCache* s_sharedTextureCache = nullptr;

// The loader's state, shared by every cache. The request mutex guards the request queue, the
// quit flag, the running flag and the sleep; the image mutex guards the image queue. The two are
// never held together.
struct AsyncLoader {
    std::mutex requestMutex;
    std::condition_variable sleepCondition;
    std::deque<_AsyncStruct*> requests;
    bool needQuit = false;
    // Set by startLoader before the thread starts. Cleared by the thread when it leaves its loop,
    // or by startLoader when the start fails. startLoader reads it to tell a live loader from one
    // it must join and restart.
    bool running = false;

    std::mutex imageMutex;
    std::deque<_ImageInfo*> images;

    LKWorkerThread thread;
    // Main thread only.
    int pendingCount = 0;
    // The run's end knows the running loader by this; 0 when it does not.
    unsigned long runEndToken = 0;
};

// Never destroyed: a loader may still be running when the process ends.
AsyncLoader& asyncLoader()
{
    static AsyncLoader* loader = new AsyncLoader();
    return *loader;
}

std::string lowerCased(const std::string& text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The checks run in this order and match anywhere in the name, so "a.png.jpg" counts as PNG, and
// the ".tif" test also catches ".tiff".
EImageFormat formatForLowerCasedName(const std::string& lower)
{
    if (contains(lower, ".png"))
        return kFmtPng;
    if (contains(lower, ".jpg") || contains(lower, ".jpeg"))
        return kFmtJpg;
    if (contains(lower, ".tif") || contains(lower, ".tiff"))
        return kFmtTiff;
    if (contains(lower, ".webp"))
        return kFmtWebp;
    return kFmtUnKnown;
}

// The loader knows only these spellings.
EImageFormat formatForLoader(const std::string& path)
{
    // Matching is case-sensitive and by substring: "a.JPG" and "a.tif" both give kFmtUnKnown. Such
    // a request goes back without an image, and its requester gets no call.
    if (contains(path, ".jpg") || contains(path, ".jpeg"))
        return kFmtJpg;
    if (contains(path, ".png") || contains(path, ".PNG"))
        return kFmtPng;
    if (contains(path, ".tiff") || contains(path, ".TIFF"))
        return kFmtTiff;
    if (contains(path, ".webp") || contains(path, ".WEBP"))
        return kFmtWebp;
    return kFmtUnKnown;
}

// Runs on the loader thread. It takes one request at a time under the request mutex, decodes it
// with no lock held, and pushes the result under the image mutex. It leaves only when the queue is
// empty and needQuit is set, so requests already queued when stopLoader asks it to quit are still
// decoded.
void loadImages(AsyncLoader* loader)
{
    for (;;) {
        LKThread thread;
        thread.createAutoreleasePool();

        _AsyncStruct* request = nullptr;
        {
            std::unique_lock<std::mutex> lock(loader->requestMutex);
            if (loader->requests.empty()) {
                if (loader->needQuit) {
                    loader->running = false;
                    return;
                }
                // Tested and slept under the same lock, so a request pushed in between is not lost.
                loader->sleepCondition.wait(lock);
                // Goes back to the top rather than popping, so a spurious wake, or a wake for
                // quitting, is tested again against the queue and the flag.
                continue;
            }
            request = loader->requests.front();
            loader->requests.pop_front();
        }

        // The format comes from the name alone. With kFmtUnKnown no decode is tried and image
        // stays null.
        const EImageFormat format = formatForLoader(request->filename);
        LKImage* image = nullptr;
        if (format != kFmtUnKnown) {
            image = new LKImage();
            if (!image->initWithImageFileThreadSafe(request->filename.c_str(), format)) {
                image->release();
                image = nullptr;
            }
        }
        // A dropped request still goes back, without an image: the main thread releases its
        // target and settles its share of the pending count.
        auto* imageInfo = new _ImageInfo { request, image, format };
        std::lock_guard<std::mutex> lock(loader->imageMutex);
        loader->images.push_back(imageInfo);
    }
}

void quitLoaderSoon(AsyncLoader& loader);
bool endLoaderBy(AsyncLoader& loader, LKRunEnd::Clock::time_point deadline);
void dropLoaderResults(AsyncLoader& loader);

// Called for every asynchronous request. A running loader is left alone. Otherwise the old thread
// is joined, the needQuit left by a stop is cleared, and a new thread starts.
void startLoader(AsyncLoader& loader)
{
    {
        std::lock_guard<std::mutex> lock(loader.requestMutex);
        if (loader.running)
            return;
    }
    // A loader that stopped has left its loop; it only has to end.
    loader.thread.join();
    {
        std::lock_guard<std::mutex> lock(loader.requestMutex);
        loader.needQuit = false;
        loader.running = true;
    }
    // When the thread does not start, running is put back so the next request tries again. The
    // request being made still goes into the queue and waits there.
    if (!loader.thread.start([&loader] { loadImages(&loader); })) {
        std::lock_guard<std::mutex> lock(loader.requestMutex);
        loader.running = false;
        return;
    }
    // Registered once per start. The token stays set until stopLoader removes it or quitLoaderSoon
    // clears it, and only then does a later start register again.
    if (!loader.runEndToken) {
        loader.runEndToken = LKRunEnd::add({ [&loader] { quitLoaderSoon(loader); },
            [&loader](LKRunEnd::Clock::time_point deadline) { return endLoaderBy(loader, deadline); } });
    }
}

// The run's end does not wait for the queue: what is not loaded yet is dropped, and the loader ends
// after the image it decodes.
void quitLoaderSoon(AsyncLoader& loader)
{
    // Cleared first so stopLoader does not remove the registration now being carried out, and the
    // next startLoader registers anew.
    loader.runEndToken = 0;
    std::deque<_AsyncStruct*> dropped;
    {
        std::lock_guard<std::mutex> lock(loader.requestMutex);
        // Swapping under the lock empties the queue in one step. The loader then sees an empty
        // queue with needQuit set and leaves after any image it is decoding.
        dropped.swap(loader.requests);
        loader.needQuit = true;
    }
    loader.sleepCondition.notify_one();
    // Dropped requests are freed here, outside the lock. Their share of the pending count is not
    // taken off; dropLoaderResults zeroes the count once the loader has ended.
    for (_AsyncStruct* request : dropped) {
        if (request->target)
            request->target->release();
        delete request;
    }
}

bool endLoaderBy(AsyncLoader& loader, LKRunEnd::Clock::time_point deadline)
{
    // False when the thread is still running at the deadline; its results are then left in the
    // image queue.
    if (!loader.thread.joinUntil(deadline))
        return false;
    dropLoaderResults(loader);
    return true;
}

// Lets the loader finish what it holds and end, then drops the results nobody will pick up.
void stopLoader(AsyncLoader& loader)
{
    if (loader.runEndToken) {
        LKRunEnd::remove(loader.runEndToken);
        loader.runEndToken = 0;
    }
    if (!loader.thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(loader.requestMutex);
        // Only needQuit is set and the queue is kept, so the loader decodes every request still
        // queued before it leaves, and join waits for all of them.
        loader.needQuit = true;
    }
    loader.sleepCondition.notify_one();
    loader.thread.join();
    // Every result, decoded or not, is discarded here, so those requesters get no call even when
    // their image did load.
    dropLoaderResults(loader);
}

void dropLoaderResults(AsyncLoader& loader)
{
    std::deque<_ImageInfo*> images;
    {
        std::lock_guard<std::mutex> lock(loader.imageMutex);
        images.swap(loader.images);
    }
    for (_ImageInfo* imageInfo : images) {
        if (imageInfo->image)
            imageInfo->image->release();
        if (imageInfo->asyncStruct->target)
            imageInfo->asyncStruct->target->release();
        delete imageInfo->asyncStruct;
        delete imageInfo;
    }
    // Zeroed rather than counted down, because requests dropped by quitLoaderSoon never reach the
    // image queue and so would never be subtracted.
    loader.pendingCount = 0;
}

_ImageInfo* takeResult(AsyncLoader& loader)
{
    std::lock_guard<std::mutex> lock(loader.imageMutex);
    if (loader.images.empty())
        return nullptr;
    _ImageInfo* imageInfo = loader.images.front();
    loader.images.pop_front();
    return imageInfo;
}

void notifyScript(int handler, LKTexture2D* texture)
{
    if (handler == 0)
        return;
    LKScriptEngineProtocol* engine = LKScriptEngineManager::sharedManager()->getScriptEngine();
    if (engine)
        engine->executeEvent(handler, "addImageAsync", texture, "LKTexture2D");
}

std::string fullPathFor(const char* path)
{
    return LKFileUtils::sharedFileUtils()->fullPathForFilename(path);
}

// Logs why the image did not load, once per file. A loader that has a way round a missing image
// (a particle description's embedded one) turns the file utilities' notification off meanwhile.
void reportFailedImage(const std::string& path, const std::function<std::string()>& reason)
{
    if (LKFileUtils::sharedFileUtils()->isPopupNotify())
        LKLoadFailureLog::report("LKTextureCache", "image", path, reason);
}

std::string undecodedImageProblem(const std::string& path)
{
    std::string problem = LKLoadFailureLog::resourceProblem(path);
    // Falls back to a general reason when the failure log has nothing specific about the resource.
    return problem.empty() ? "not an image it decodes (PNG, JPEG, TIFF or WebP), or damaged, or too large"
                           : problem;
}

} // namespace

LKTextureCache* LKTextureCache::sharedTextureCache()
{
    // Created on first use. The creation reference is the shared one, which
    // purgeSharedTextureCache releases.
    if (!s_sharedTextureCache)
        s_sharedTextureCache = new LKTextureCache();
    return s_sharedTextureCache;
}

void LKTextureCache::purgeSharedTextureCache()
{
    // The pointer is cleared before release, so the destructor and any sharedTextureCache call
    // made during it do not see the cache being destroyed.
    LKTextureCache* cache = s_sharedTextureCache;
    s_sharedTextureCache = nullptr;
    if (cache)
        cache->release();
}

LKTextureCache::LKTextureCache()
    : m_pTextures(new LKDictionary())
{
}

LKTextureCache::~LKTextureCache()
{
    // The loader is shared, so destroying any cache stops it for all of them. stopLoader waits for
    // every queued request to decode, then discards the results.
    stopLoader(asyncLoader());
    m_pTextures->release();
    if (s_sharedTextureCache == this)
        s_sharedTextureCache = nullptr;
}

LKTexture2D* LKTextureCache::addImage(const char* path)
{
    if (!path)
        return nullptr;
    // Keys are full paths, so two spellings of one file share one entry. An empty result loads
    // nothing.
    const std::string key = fullPathFor(path);
    if (key.empty())
        return nullptr;
    if (auto* cached = static_cast<LKTexture2D*>(m_pTextures->objectForKey(key)))
        return cached;

    const std::string lower = lowerCased(key);
    const size_t png = lower.find(".png");
    LKTexture2D* texture = nullptr;
    // A ".png" name first tries a PVR sibling: "hero.png" becomes "hero.pvr.lkz", because replace
    // clamps the count of 8 to the four characters left. A ".pvr" name is tried as given, and a
    // miss falls through to decoding.
    if (png != std::string::npos || contains(lower, ".pvr")) {
        std::string candidate = key;
        if (png != std::string::npos)
            candidate.replace(png, 8, ".pvr.lkz");
        // addPVRImage caches under the candidate path, not under key. A later addImage of the same
        // ".png" therefore misses key and then finds the texture through addPVRImage's own lookup.
        texture = addPVRImage(candidate.c_str());
    } else if (contains(lower, ".pkm")) {
        texture = addETCImage(key.c_str());
    }
    if (texture)
        return texture;

    auto* image = new LKImage();
    // The format is taken from the extension in the lower-cased name. The reason text is built
    // only when the log takes it.
    if (!image->initWithImageFile(key.c_str(), formatForLowerCasedName(lower))) {
        image->release();
        reportFailedImage(key, [&key] { return undecodedImageProblem(key); });
        return nullptr;
    }
    texture = new LKTexture2D();
    if (texture->initWithImage(image)) {
        // After this release the dictionary's reference keeps the texture alive. The caller gets a
        // pointer that the cache owns, valid while the texture stays cached.
        m_pTextures->setObject(texture, key);
        texture->release();
    } else {
        texture->release();
        texture = nullptr;
        reportFailedImage(key, [image] {
            return std::to_string(image->getWidth()) + " x " + std::to_string(image->getHeight())
                + " pixels is more than the GL driver's textures hold";
        });
    }
    image->release();
    return texture;
}

LKTexture2D* LKTextureCache::addPVRImage(const char* path)
{
    if (!path)
        return nullptr;
    if (auto* cached = static_cast<LKTexture2D*>(m_pTextures->objectForKey(path)))
        return cached;
    auto* texture = new LKTexture2D();
    if (!texture->initWithPVRFile(fullPathFor(path).c_str())) {
        texture->release();
        return nullptr;
    }
    m_pTextures->setObject(texture, path);
    // Autoreleased after the dictionary took its reference, so the cache keeps the returned
    // texture and the caller need not release it.
    texture->autorelease();
    return texture;
}

LKTexture2D* LKTextureCache::addETCImage(const char* path)
{
    if (!path)
        return nullptr;
    if (auto* cached = static_cast<LKTexture2D*>(m_pTextures->objectForKey(path)))
        return cached;
    auto* texture = new LKTexture2D();
    if (!texture->initWithETCFile(fullPathFor(path).c_str())) {
        texture->release();
        return nullptr;
    }
    m_pTextures->setObject(texture, path);
    texture->autorelease();
    return texture;
}

LKTexture2D* LKTextureCache::addUIImage(LKImage* image, const char* key)
{
    std::string fullPath;
    if (key) {
        fullPath = fullPathFor(key);
        if (auto* cached = static_cast<LKTexture2D*>(m_pTextures->objectForKey(fullPath)))
            return cached;
    }
    auto* texture = new LKTexture2D();
    texture->initWithImage(image);
    if (key) {
        m_pTextures->setObject(texture, fullPath);
        texture->autorelease();
    }
    return texture;
}

void LKTextureCache::addImageAsync(const char* path, LKObject* target, SEL_CallFuncO selector)
{
    addImageAsyncImpl(path, target, selector, 0);
}

void LKTextureCache::addImageAsync(const char* path, int handler)
{
    addImageAsyncImpl(path, nullptr, nullptr, handler);
}

void LKTextureCache::addImageAsyncImpl(
    const char* path, LKObject* target, SEL_CallFuncO selector, int handler)
{
    if (!path)
        return;
    std::string fullPath = fullPathFor(path);
    // A cached texture is handed over at once, before this call returns, with no loader or
    // scheduling involved. A target without a selector gets nothing.
    if (auto* cached = static_cast<LKTexture2D*>(m_pTextures->objectForKey(fullPath))) {
        if (target && selector)
            (target->*selector)(cached);
        notifyScript(handler, cached);
        return;
    }

    AsyncLoader& loader = asyncLoader();
    startLoader(loader);
    // The pickup is scheduled only when the process-wide count is 0. settleRequest or the pickup
    // itself unschedules it when the count returns to 0.
    if (loader.pendingCount == 0) {
        LKDirector::sharedDirector()->getScheduler()->scheduleSelector(
            schedule_selector(LKTextureCache::addImageAsyncCallBack), this, 0, false);
    }
    ++loader.pendingCount;

    // Retained so the target outlives the request; deliver, the pickup or a drop releases it.
    if (target)
        target->retain();
    // The request owns its full path and is freed by whichever of deliver, the pickup,
    // quitLoaderSoon or dropLoaderResults takes it last.
    auto* request = new _AsyncStruct { std::move(fullPath), target, selector, handler };
    {
        std::lock_guard<std::mutex> lock(loader.requestMutex);
        loader.requests.push_back(request);
    }
    // Notified after the lock is released. The loader tests the queue under the same mutex, so the
    // push is not missed even if the loader was not yet asleep.
    loader.sleepCondition.notify_one();
}

void LKTextureCache::addImageAsyncCallBack(float dt)
{
    (void)dt;
    AsyncLoader& loader = asyncLoader();
    // Dropped requests are settled as they come; only an upload uses up the frame.
    while (_ImageInfo* imageInfo = takeResult(loader)) {
        if (imageInfo->image) {
            deliver(imageInfo);
            settleRequest();
            return;
        }
        if (imageInfo->asyncStruct->target)
            imageInfo->asyncStruct->target->release();
        delete imageInfo->asyncStruct;
        delete imageInfo;
        settleRequest();
    }
    // Results another cache dropped on its way out leave nothing to wait for.
    if (loader.pendingCount <= 0) {
        loader.pendingCount = 0;
        LKDirector::sharedDirector()->getScheduler()->unscheduleSelector(
            schedule_selector(LKTextureCache::addImageAsyncCallBack), this);
    }
}

void LKTextureCache::deliver(_ImageInfo* imageInfo)
{
    _AsyncStruct* request = imageInfo->asyncStruct;
    auto* texture = new LKTexture2D();
    // Built and cached on the main thread under the full path the request carries, so a later
    // addImage for the same file finds it.
    texture->initWithImage(imageInfo->image);
    m_pTextures->setObject(texture, request->filename);
    texture->autorelease();

    // The selector runs before the retain taken by addImageAsyncImpl is released, so the target is
    // alive for the call. A target without a selector is only released.
    if (request->target) {
        if (request->selector)
            (request->target->*request->selector)(texture);
        request->target->release();
    }
    notifyScript(request->handler, texture);

    imageInfo->image->release();
    delete request;
    delete imageInfo;
}

void LKTextureCache::settleRequest()
{
    AsyncLoader& loader = asyncLoader();
    if (--loader.pendingCount <= 0) {
        loader.pendingCount = 0;
        LKDirector::sharedDirector()->getScheduler()->unscheduleSelector(
            schedule_selector(LKTextureCache::addImageAsyncCallBack), this);
    }
}

LKTexture2D* LKTextureCache::textureForKey(const char* key)
{
    if (!key)
        return nullptr;
    // Looks up by full path. It finds addImage and asynchronous entries, but a PVR or ETC entry
    // only when that entry was added under its full path.
    return static_cast<LKTexture2D*>(m_pTextures->objectForKey(fullPathFor(key)));
}

const char* LKTextureCache::keyForTexture(LKTexture2D* texture)
{
    if (!texture)
        return nullptr;
    LKDictElement* element = nullptr;
    // A linear scan over every entry. When one texture sits under several keys, the first in the
    // dictionary's iteration order is returned.
    LKDICT_FOREACH(m_pTextures, element)
    {
        if (element->getObject() == texture)
            return element->getStrKey();
    }
    return nullptr;
}

void LKTextureCache::removeTexture(LKTexture2D* texture)
{
    if (!texture)
        return;
    LKDictElement* element = nullptr;
    LKDICT_FOREACH(m_pTextures, element)
    {
        if (element->getObject() == texture)
            m_pTextures->removeObjectForElememt(element);
    }
}

void LKTextureCache::removeTextureForKey(const char* textureKeyName)
{
    if (!textureKeyName)
        return;
    m_pTextures->removeObjectForKey(fullPathFor(textureKeyName));
}

void LKTextureCache::removeAllTextures()
{
    m_pTextures->removeAllObjects();
}

void LKTextureCache::removeUnusedTextures()
{
    // Candidates are gathered first and removed after the walk, so the dictionary is not changed
    // while it is being iterated. A retain count of 1 means only the dictionary holds the texture.
    std::vector<LKDictElement*> unused;
    LKDictElement* element = nullptr;
    LKDICT_FOREACH(m_pTextures, element)
    {
        if (element->getObject()->retainCount() == 1)
            unused.push_back(element);
    }
    for (LKDictElement* candidate : unused)
        m_pTextures->removeObjectForElememt(candidate);
}

LKDictionary* LKTextureCache::snapshotTextures()
{
    auto* snapshot = new LKDictionary();
    LKDictElement* element = nullptr;
    LKDICT_FOREACH(m_pTextures, element)
    {
        // Shares the same texture objects under the same keys; no texture is copied.
        snapshot->setObjectUnSafe(element->getObject(), element->getStrKey());
    }
    snapshot->autorelease();
    return snapshot;
}

void LKTextureCache::reloadAllTextures() { }

void LKTextureCache::dumpCachedTextureInfo()
{
    unsigned int count = 0;
    unsigned long long totalBytes = 0;
    LKDictElement* element = nullptr;
    LKDICT_FOREACH(m_pTextures, element)
    {
        auto* texture = static_cast<LKTexture2D*>(element->getObject());
        // Bytes are width × height × bits per pixel ÷ 8, in 64-bit arithmetic: 1024 × 1024 at 32
        // bits gives 4194304.
        totalBytes += static_cast<unsigned long long>(texture->getPixelsWide()) * texture->getPixelsHigh()
            * texture->bitsPerPixelForFormat() / 8;
        ++count;
    }
    (void)count;
    (void)totalBytes;
}

int LKTextureCache::pendingAsyncRequests()
{
    // A plain read of the main-thread count, taken with no lock.
    return asyncLoader().pendingCount;
}

size_t LKTextureCache::asyncResultsWaiting()
{
    AsyncLoader& loader = asyncLoader();
    // Locked because the loader thread pushes to this queue at the same time.
    std::lock_guard<std::mutex> lock(loader.imageMutex);
    return loader.images.size();
}

} // namespace lark
