// Sprite-sheet and animation property lists: the same bytes read as a sheet of frames and as an
// animation file. Sheets named by an animation file are dropped first: loading them needs textures.

#include "base/LKAutoreleasePool.h"
#include "base/LKDictionary.h"
#include "platform/LKPropertyList.h"
#include "render/LKAnimationCache.h"
#include "render/LKSpriteFrameCache.h"

#include <cstdint>

using namespace lark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LKDictionary* dictionary = lkCreateDictionaryFromPlistData(data, size);
    if (dictionary) {
        LKSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithDictionary(dictionary, nullptr);
        if (auto* properties = dynamic_cast<LKDictionary*>(dictionary->objectForKey("properties")))
            properties->removeObjectForKey("spritesheets");
        LKAnimationCache::sharedAnimationCache()->addAnimationsWithDictionary(dictionary);
        LKSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFramesFromDictionary(dictionary);
        dictionary->release();
    }
    LKAnimationCache::purgeSharedAnimationCache();
    LKSpriteFrameCache::purgeSharedSpriteFrameCache();
    if (LKAutoreleasePool* pool = LKPoolManager::sharedPoolManager()->getCurAutoreleasePool())
        pool->clear();
    return 0;
}
