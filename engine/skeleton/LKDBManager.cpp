/*
 * Keeps one lazily created manager that owns the skeleton factory and loads skeleton and atlas
 * files either at once or with the atlas image fetched by the texture cache in the background. An
 * asynchronous load parses the skeleton and atlas records straight away. It then parks the atlas
 * record, with the caller's target, selector and script handler, under the image's full path, and
 * asks the texture cache for the image with loadTextureCallback as the completion. When the image
 * arrives, each record waiting on that path is handed to the factory as an engine atlas, unless
 * the factory already has that name, and then its completion runs.
 */
#include "skeleton/LKDBManager.h"

#include "base/LKFileUtils.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureCache.h"
#include "scene/LKScriptSupport.h"
#include "skeleton/LKDBDisplay.h"
#include "skeleton/SkeletonData.h"

#include <algorithm>

namespace boneKit {

namespace {

// Created on the first getInstance and cleared by destroyInstance or by the destructor of the
// instance it points to.
LKDBManager* s_manager = nullptr;

} // namespace

LKDBManager* LKDBManager::getInstance()
{
    if (!s_manager)
        s_manager = new LKDBManager();
    return s_manager;
}

void LKDBManager::destroyInstance()
{
    // The pointer is cleared before release, so a later getInstance builds a new manager instead
    // of returning the one being released.
    LKDBManager* manager = s_manager;
    s_manager = nullptr;
    if (manager)
        manager->release();
}

LKDBManager::~LKDBManager()
{
    // Records still waiting for an image own their parsed atlas record and hold a retain on their
    // target; neither their selector nor their script handler runs.
    for (auto& entry : m_pending)
        for (AsyncStruct& record : entry.second) {
            delete record.textureAtlasData;
            if (record.target)
                record.target->release();
        }
    m_pending.clear();
    m_factory.dispose(true);
    // Keeps the static from pointing at a deleted manager when the last release happens without
    // destroyInstance.
    if (s_manager == this)
        s_manager = nullptr;
}

void LKDBManager::parseXMLByDir(const std::string& dir, std::string& skeletonPath, std::string& texturePath)
{
    // Backslashes become slashes and one trailing slash is ensured; an empty folder gives
    // "/skeleton.xml". The results are appended to whatever the output strings already hold, so
    // callers pass empty ones.
    std::string folder = dir;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    skeletonPath += folder + "skeleton.xml";
    texturePath += folder + "texture.xml";
}

void LKDBManager::loadData(const std::string& skeletonFile, const std::string& textureFile,
    const std::string& skeletonName, const std::string& textureName)
{
    // An empty path skips that file, so either half can be loaded alone.
    if (!skeletonFile.empty())
        m_factory.loadSkeletonFile(skeletonFile, skeletonName);
    if (!textureFile.empty())
        m_factory.loadTextureAtlasFile(textureFile, textureName);
}

void LKDBManager::loadDataByDir(const std::string& dir, const std::string& skeletonName, const std::string& textureName)
{
    std::string skeletonPath;
    std::string texturePath;
    parseXMLByDir(dir, skeletonPath, texturePath);
    loadData(skeletonPath, texturePath, skeletonName, textureName);
}

void LKDBManager::loadDataByDirAsync(
    const std::string& dir, const std::string& skeletonName, const std::string& textureName, int scriptHandler)
{
    std::string skeletonPath;
    std::string texturePath;
    parseXMLByDir(dir, skeletonPath, texturePath);
    loadDataAsyncImpl(skeletonPath, texturePath, skeletonName, textureName, nullptr, nullptr, scriptHandler);
}

void LKDBManager::loadDataAsyncImpl(const std::string& skeletonFile, const std::string& textureFile,
    const std::string& skeletonName, const std::string& textureName, lark::LKObject* target,
    lark::SEL_CallFuncO selector, int scriptHandler)
{
    // The target's retain is dropped by doAsyncCallBack, by the catch below if loading throws
    // first, or by the destructor if the image never arrives.
    AsyncStruct record;
    record.target = target;
    record.selector = selector;
    record.scriptHandler = scriptHandler;
    if (target)
        target->retain();
    try {
        if (!skeletonFile.empty())
            m_factory.loadSkeletonFile(skeletonFile, skeletonName);
        // When the factory already has texture data under the skeleton's name, the atlas file goes
        // through the normal loader and the completion runs before this call returns.
        if (m_factory.existTextureDataInDic(skeletonName)) {
            if (!textureFile.empty())
                m_factory.loadTextureAtlasFile(textureFile, textureName);
            doAsyncCallBack(record);
            return;
        }
        record.textureAtlasData = m_factory.parseTextureAtlasFile(textureFile);
    } catch (...) {
        if (target)
            target->release();
        throw;
    }
    if (!record.textureAtlasData) {
        // Nothing to wait for: the caller still hears that the load is over.
        doAsyncCallBack(record);
        return;
    }
    // Waiters are grouped under the image's full path; loadTextureCallback looks them up by the
    // key the texture cache gives the arrived texture, so the two must agree for a parked
    // completion to run.
    const std::string key = lark::LKFileUtils::sharedFileUtils()->fullPathForFilename(record.textureAtlasData->imagePath);
    m_pending[key].push_back(record);
    lark::LKTextureCache::sharedTextureCache()->addImageAsync(
        record.textureAtlasData->imagePath.c_str(), this, callfuncO_selector(LKDBManager::loadTextureCallback));
}

void LKDBManager::loadTextureCallback(lark::LKObject* object)
{
    // Anything but a texture, a texture the cache has no key for, or one nobody waits on is
    // ignored.
    auto* texture = dynamic_cast<lark::LKTexture2D*>(object);
    if (!texture)
        return;
    const char* key = lark::LKTextureCache::sharedTextureCache()->keyForTexture(texture);
    if (!key)
        return;
    auto found = m_pending.find(key);
    if (found == m_pending.end())
        return;
    // The waiters are moved out and the entry erased before any completion runs, so a completion
    // that starts a new load of the same image gets a fresh entry instead of changing the list
    // being walked.
    std::vector<AsyncStruct> waiters;
    waiters.swap(found->second);
    m_pending.erase(found);
    // The extra retain keeps the manager alive while completions run, even if one of them releases
    // it.
    retain();
    for (AsyncStruct& record : waiters) {
        // Ownership of the record passes to the new atlas, hence the pointer is nulled; an atlas
        // with an empty name is deleted rather than registered, and a record whose name the
        // factory already has is freed below.
        if (record.textureAtlasData && !m_factory.existTextureDataInDic(record.textureAtlasData->name)) {
            auto* atlas = new LKDBTextureAtlas(record.textureAtlasData);
            record.textureAtlasData = nullptr;
            if (atlas->getName().empty())
                delete atlas;
            else
                m_factory.addTextureAtlas(atlas, std::string());
        }
        delete record.textureAtlasData;
        record.textureAtlasData = nullptr;
        doAsyncCallBack(record);
    }
    release();
}

// A target without a selector is only released; the script handler, when nonzero, gets a
// "loadDataFilesAsync" event only if a script engine is present.
void LKDBManager::doAsyncCallBack(const AsyncStruct& record)
{
    if (record.target) {
        if (record.selector)
            (record.target->*record.selector)(record.target);
        record.target->release();
    }
    if (record.scriptHandler != 0)
        if (lark::LKScriptEngineProtocol* engine = lark::LKScriptEngineManager::sharedManager()->getScriptEngine())
            engine->executeEvent(record.scriptHandler, "loadDataFilesAsync", nullptr);
}

void LKDBManager::unloadData(const std::string& skeletonName, const std::string& textureName)
{
    // The atlas is looked up by textureName, or by skeletonName when that is empty, and its image
    // is evicted from the texture cache before the atlas itself is removed.
    m_factory.removeSkeletonData(skeletonName);
    const std::string key = textureName.empty() ? skeletonName : textureName;
    if (ITextureAtlas* atlas = m_factory.getTextureAtlas(key)) {
        if (TextureAtlasData* data = atlas->getImagePath())
            lark::LKTextureCache::sharedTextureCache()->removeTextureForKey(data->imagePath.c_str());
        m_factory.removeTextureAtlas(key);
    }
}

} // namespace boneKit
