#pragma once
// Loads image files into textures and shares them, one texture per full path. Images may also load
// in the background: one loader thread reads and decodes them, and the main thread uploads one
// decoded image per frame and tells the requester.

#include "base/LKObject.h"

#include <cstddef>
#include <string>

namespace lark {

class LKDictionary;
class LKImage;
class LKTexture2D;

// One asynchronous request: the full path and who to tell.
struct _AsyncStruct {
    std::string filename;
    // Retained while the request is pending; may be null.
    LKObject* target;
    SEL_CallFuncO selector;
    int handler;
};

// One result of the loader: the request and the decoded image, null when the loader dropped it.
struct _ImageInfo {
    _AsyncStruct* asyncStruct;
    LKImage* image;
    int imageType;
};

class LKTextureCache : public LKObject {
public:
    static LKTextureCache* sharedTextureCache();
    static void purgeSharedTextureCache();

    LKTextureCache();
    // Stops the loader after the requests it holds, then lets the textures go.
    ~LKTextureCache() override;

    // The texture cached under the path's full path, or the file loaded and cached there (a ".png"
    // name first tries its ".pvr.lkz" sibling); null when it does not load.
    LKTexture2D* addImage(const char* path);
    // Cached under the path exactly as given.
    LKTexture2D* addPVRImage(const char* path);
    LKTexture2D* addETCImage(const char* path);
    // With a key, the texture cached under its full path or a new one cached there; without a key, a
    // new texture the caller owns.
    LKTexture2D* addUIImage(LKImage* image, const char* key);

    // The selector or the handler (when not 0) gets the texture on the main thread: at once when it
    // is cached, else from the frame that uploads it. A file the loader cannot decode gets no call.
    void addImageAsync(const char* path, LKObject* target, SEL_CallFuncO selector);
    void addImageAsync(const char* path, int handler);
    // The per-frame pickup of decoded images, scheduled while requests are pending.
    void addImageAsyncCallBack(float dt);

    LKTexture2D* textureForKey(const char* key);
    // The first key the texture is cached under, valid while it stays cached; null when none.
    const char* keyForTexture(LKTexture2D* texture);

    void removeTexture(LKTexture2D* texture);
    void removeTextureForKey(const char* textureKeyName);
    void removeAllTextures();
    // Removes every texture that only the cache holds.
    void removeUnusedTextures();

    // A new autoreleased dictionary of the same keys and textures.
    LKDictionary* snapshotTextures();

    // Textures survive on this platform: nothing to reload.
    void reloadAllTextures();
    void dumpCachedTextureInfo();

    // Requests queued and not yet delivered or settled, process-wide.
    static int pendingAsyncRequests();
    // Loader results waiting for the main thread; tests wait on it.
    static size_t asyncResultsWaiting();

    LKTextureCache(const LKTextureCache&) = delete;
    LKTextureCache& operator=(const LKTextureCache&) = delete;

private:
    void addImageAsyncImpl(const char* path, LKObject* target, SEL_CallFuncO selector, int handler);
    void deliver(_ImageInfo* imageInfo);
    // Takes one request off the pending count; the pickup stops with the last.
    void settleRequest();

    LKDictionary* m_pTextures;
};

} // namespace lark
