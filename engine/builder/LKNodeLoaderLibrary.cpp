/*
 * Keeps an ordered list of class names paired with retained loaders and looks a loader up by exact
 * name. Registration retains each accepted loader, and purge(true), which the destructor also
 * runs, releases them. A library therefore holds one reference to every loader in its list.
 */
#include "builder/LKNodeLoaderLibrary.h"

#include "builder/LKClassLoaders.h"

#include <cstring>

namespace lark::extension {

LKNodeLoaderLibrary::~LKNodeLoaderLibrary()
{
    // Balances the retain that each accepted registration made.
    purge(true);
}

LKNodeLoaderLibrary* LKNodeLoaderLibrary::newDefaultLKNodeLoaderLibrary()
{
    LKNodeLoaderLibrary* library = new LKNodeLoaderLibrary();
    // Autoreleased before it is returned, so a caller that keeps the library past the current
    // autorelease pass must retain it.
    library->autorelease();
    library->registerDefaultLKNodeLoaders();
    return library;
}

LKNodeLoaderLibrary* LKNodeLoaderLibrary::sharedLKNodeLoaderLibrary()
{
    // A function-local static initializer runs once, and concurrent first calls wait for it to
    // finish. The library is not autoreleased here, unlike the one newDefaultLKNodeLoaderLibrary
    // makes.
    static LKNodeLoaderLibrary* shared = [] {
        LKNodeLoaderLibrary* library = new LKNodeLoaderLibrary();
        library->registerDefaultLKNodeLoaders();
        return library;
    }();
    return shared;
}

void LKNodeLoaderLibrary::registerDefaultLKNodeLoaders()
{
    // Since the first registration of a name wins, calling this on a library that already holds a
    // loader for one of these names keeps that earlier loader.
    registerLKNodeLoader("LKNode", LKNodeLoader::loader());
    registerLKNodeLoader("LKLayer", LKLayerLoader::loader());
    registerLKNodeLoader("LKLayerColor", LKLayerColorLoader::loader());
    registerLKNodeLoader("LKLayerGradient", LKLayerGradientLoader::loader());
    registerLKNodeLoader("LKSprite", LKSpriteLoader::loader());
    registerLKNodeLoader("LKLabelBMFont", LKLabelBMFontLoader::loader());
    registerLKNodeLoader("LKLabelTTF", LKLabelTTFLoader::loader());
    registerLKNodeLoader("LKScale9Sprite", LKScale9SpriteLoader::loader());
    registerLKNodeLoader("LKScrollView", LKScrollViewLoader::loader());
    registerLKNodeLoader("LKBFile", LKBFileLoader::loader());
    registerLKNodeLoader("LKMenu", LKMenuLoader::loader());
    registerLKNodeLoader("LKMenuItemImage", LKMenuItemImageLoader::loader());
    registerLKNodeLoader("LKControlButton", LKControlButtonLoader::loader());
    registerLKNodeLoader("LKParticleSystemQuad", LKParticleSystemQuadLoader::loader());
}

void LKNodeLoaderLibrary::registerLKNodeLoader(const char* className, LKNodeLoader* loader)
{
    // A null name or loader, or a name already present, is ignored without retaining the loader.
    if (!className || !loader || getLKNodeLoader(className))
        return;
    loader->retain();
    m_loaders.emplace_back(className, loader);
}

LKNodeLoader* LKNodeLoaderLibrary::getLKNodeLoader(const char* className) const
{
    if (!className)
        return nullptr;
    // Linear search in registration order. std::string compares with the C string by content, so
    // any equal text matches, not only the same pointer.
    for (const auto& entry : m_loaders) {
        if (entry.first == className)
            return entry.second;
    }
    return nullptr;
}

void LKNodeLoaderLibrary::purge(bool releaseNodeLoaders)
{
    if (releaseNodeLoaders) {
        // With false, entries are dropped without release, so the retains made at registration are
        // not undone here.
        for (auto& entry : m_loaders)
            entry.second->release();
    }
    m_loaders.clear();
}

} // namespace lark::extension
