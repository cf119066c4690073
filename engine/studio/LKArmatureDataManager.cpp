/*
 * Keeps a lazily created, process-wide registry of armature, animation and texture records keyed
 * by id, and a helper that passes sprite sheets to the engine's sprite-frame cache. Each add call
 * that names a config file also records the id or plist under that file's LKRelativeData entry.
 * That record is what lets removeArmatureFileInfo later drop every record, sprite sheet and reader
 * entry of the file in one call. Every dictionary read and write takes m_registryMutex. purge
 * tears down the sprite helper and the reader helper before releasing the manager.
 */
#include "studio/LKArmatureDataManager.h"

#include "base/LKDictionary.h"
#include "render/LKSpriteFrameCache.h"
#include "studio/LKDataReaderHelper.h"
#include "studio/LKDatas.h"

namespace lark::extension {

namespace {

// Null until first use and again after purge; the static accessors create and clear it.
LKArmatureDataManager* s_sharedArmatureDataManager = nullptr;
LKSpriteFrameCacheHelper* s_sharedSpriteFrameCacheHelper = nullptr;

// Maps a null C string to an empty one, so a null config path and an empty one share the same
// LKRelativeData entry.
const char* orEmpty(const char* text) { return text ? text : ""; }

} // namespace

// LKSpriteFrameCacheHelper

LKSpriteFrameCacheHelper* LKSpriteFrameCacheHelper::sharedSpriteFrameCacheHelper()
{
    // Created on first request; after purge the next call makes a fresh one.
    if (!s_sharedSpriteFrameCacheHelper)
        s_sharedSpriteFrameCacheHelper = new LKSpriteFrameCacheHelper();
    return s_sharedSpriteFrameCacheHelper;
}

void LKSpriteFrameCacheHelper::purge()
{
    // Plain delete, because this helper is not an LKObject and has no reference count.
    delete s_sharedSpriteFrameCacheHelper;
    s_sharedSpriteFrameCacheHelper = nullptr;
}

void LKSpriteFrameCacheHelper::addSpriteFrameFromFile(const char* plistPath, const char* imagePath)
{
    // A null or empty plist path loads nothing; the image path is passed on as given, even when it
    // is null.
    if (!plistPath || !*plistPath)
        return;
    LKSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(plistPath, imagePath);
}

// LKArmatureDataManager

LKArmatureDataManager* LKArmatureDataManager::sharedArmatureDataManager()
{
    if (!s_sharedArmatureDataManager) {
        s_sharedArmatureDataManager = new LKArmatureDataManager();
        // If init fails, the half-built manager is deleted and null is returned, so the next call
        // tries again.
        if (!s_sharedArmatureDataManager->init()) {
            delete s_sharedArmatureDataManager;
            s_sharedArmatureDataManager = nullptr;
        }
    }
    return s_sharedArmatureDataManager;
}

void LKArmatureDataManager::purge()
{
    LKSpriteFrameCacheHelper::purge();
    LKDataReaderHelper::purge();
    if (s_sharedArmatureDataManager) {
        // Released rather than deleted, matching the reference count the manager carries as an
        // LKObject.
        s_sharedArmatureDataManager->release();
        s_sharedArmatureDataManager = nullptr;
    }
}

LKArmatureDataManager::LKArmatureDataManager() = default;

LKArmatureDataManager::~LKArmatureDataManager()
{
    // Each dictionary is emptied before its release, so the stored records lose this reference
    // even if another holder keeps the dictionary alive.
    for (LKDictionary* dictionary : { m_armatureDatas, m_animationDatas, m_textureDatas }) {
        if (dictionary) {
            dictionary->removeAllObjects();
            dictionary->release();
        }
    }
    m_relativeDatas.clear();
}

bool LKArmatureDataManager::init()
{
    // Each dictionary keeps the reference that new gives it, and the destructor releases it.
    m_armatureDatas = new LKDictionary();
    m_animationDatas = new LKDictionary();
    m_textureDatas = new LKDictionary();
    return true;
}

void LKArmatureDataManager::addArmatureFileInfo(const char* configFilePath)
{
    // Registers the file first, so its entry exists even when loading adds nothing to it.
    addRelativeData(configFilePath);
    // The flag is shared by all loads, so whichever add call ran last decides what
    // isAutoLoadSpriteFile reports.
    m_autoLoadSpriteFile = true;
    LKDataReaderHelper::sharedDataReaderHelper()->addDataFromFile(orEmpty(configFilePath));
}

void LKArmatureDataManager::addArmatureFileInfo(const char* imagePath, const char* plistPath,
                                                const char* configFilePath)
{
    addRelativeData(configFilePath);
    m_autoLoadSpriteFile = false;
    LKDataReaderHelper::sharedDataReaderHelper()->addDataFromFile(orEmpty(configFilePath));
    // The explicit sheet is loaded after the data and recorded under the config path, so
    // removeArmatureFileInfo also drops its frames.
    addSpriteFrameFromFile(plistPath, imagePath, configFilePath);
}

void LKArmatureDataManager::addArmatureFileInfoAsync(const char* configFilePath, LKObject* target,
                                                     SEL_SCHEDULE selector)
{
    addRelativeData(configFilePath);
    m_autoLoadSpriteFile = true;
    // With no explicit sheet, the reader gets empty image and plist paths.
    LKDataReaderHelper::sharedDataReaderHelper()->addDataFromFileAsync("", "", orEmpty(configFilePath), target,
                                                                       selector);
}

void LKArmatureDataManager::addArmatureFileInfoAsync(const char* imagePath, const char* plistPath,
                                                     const char* configFilePath, LKObject* target,
                                                     SEL_SCHEDULE selector)
{
    addRelativeData(configFilePath);
    m_autoLoadSpriteFile = false;
    // Unlike the synchronous overload, nothing is loaded into the sprite cache here; the paths all
    // go to the reader.
    LKDataReaderHelper::sharedDataReaderHelper()->addDataFromFileAsync(
        orEmpty(imagePath), orEmpty(plistPath), orEmpty(configFilePath), target, selector);
}

void LKArmatureDataManager::addSpriteFrameFromFile(const char* plistPath, const char* imagePath,
                                                   const char* configFilePath)
{
    // Recorded before loading, as an empty string if it is null.
    getRelativeData(configFilePath)->plistFiles.push_back(orEmpty(plistPath));
    LKSpriteFrameCacheHelper::sharedSpriteFrameCacheHelper()->addSpriteFrameFromFile(plistPath, imagePath);
}

void LKArmatureDataManager::removeArmatureFileInfo(const char* configFilePath)
{
    // For an unknown path this creates an empty entry, which the erase below removes again, so the
    // call is then a no-op.
    LKRelativeData* data = getRelativeData(configFilePath);
    for (const std::string& name : data->armatures)
        removeArmatureData(name.c_str());
    for (const std::string& name : data->animations)
        removeAnimationData(name.c_str());
    for (const std::string& name : data->textures)
        removeTextureData(name.c_str());
    for (const std::string& plist : data->plistFiles)
        LKSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFramesFromFile(plist.c_str());
    // Erased only after the loops, because they iterate this entry's vectors.
    m_relativeDatas.erase(orEmpty(configFilePath));
    LKDataReaderHelper::sharedDataReaderHelper()->removeConfigFile(orEmpty(configFilePath));
}

void LKArmatureDataManager::addArmatureData(const char* id, LKArmatureData* armatureData,
                                            const char* configFilePath)
{
    // A null id or record is ignored and nothing is filed for the config path.
    if (!m_armatureDatas || !id || !armatureData)
        return;
    // The id goes into the file's list before the dictionary write; a second add under the same id
    // replaces the record but lists the id twice, and the second removal of that id finds nothing.
    getRelativeData(configFilePath)->armatures.push_back(id);
    std::lock_guard<std::mutex> lock(m_registryMutex);
    // Locked for the write, since the loader thread reads these dictionaries.
    m_armatureDatas->setObject(armatureData, id);
}

LKArmatureData* LKArmatureDataManager::getArmatureData(const char* id)
{
    if (!m_armatureDatas || !id)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_registryMutex);
    // Returned without a retain once the lock is dropped; copyArmatureDataRetained takes its
    // retain while still holding the lock.
    return static_cast<LKArmatureData*>(m_armatureDatas->objectForKey(id));
}

LKArmatureData* LKArmatureDataManager::copyArmatureDataRetained(const char* id)
{
    if (!m_armatureDatas || !id)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_registryMutex);
    auto* data = static_cast<LKArmatureData*>(m_armatureDatas->objectForKey(id));
    // Retained under the lock, so a concurrent removeArmatureData cannot drop the record between
    // lookup and retain; the caller owns this reference.
    if (data)
        data->retain();
    return data;
}

void LKArmatureDataManager::removeArmatureData(const char* id)
{
    if (!m_armatureDatas || !id)
        return;
    std::lock_guard<std::mutex> lock(m_registryMutex);
    m_armatureDatas->removeObjectForKey(id);
}

void LKArmatureDataManager::addAnimationData(const char* id, LKAnimationData* animationData,
                                             const char* configFilePath)
{
    if (!m_animationDatas || !id || !animationData)
        return;
    getRelativeData(configFilePath)->animations.push_back(id);
    std::lock_guard<std::mutex> lock(m_registryMutex);
    m_animationDatas->setObject(animationData, id);
}

LKAnimationData* LKArmatureDataManager::getAnimationData(const char* id)
{
    if (!m_animationDatas || !id)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_registryMutex);
    return static_cast<LKAnimationData*>(m_animationDatas->objectForKey(id));
}

void LKArmatureDataManager::removeAnimationData(const char* id)
{
    if (!m_animationDatas || !id)
        return;
    std::lock_guard<std::mutex> lock(m_registryMutex);
    m_animationDatas->removeObjectForKey(id);
}

void LKArmatureDataManager::addTextureData(const char* id, LKTextureData* textureData, const char* configFilePath)
{
    if (!m_textureDatas || !id || !textureData)
        return;
    getRelativeData(configFilePath)->textures.push_back(id);
    std::lock_guard<std::mutex> lock(m_registryMutex);
    m_textureDatas->setObject(textureData, id);
}

LKTextureData* LKArmatureDataManager::getTextureData(const char* id)
{
    if (!m_textureDatas || !id)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_registryMutex);
    return static_cast<LKTextureData*>(m_textureDatas->objectForKey(id));
}

void LKArmatureDataManager::removeTextureData(const char* id)
{
    if (!m_textureDatas || !id)
        return;
    std::lock_guard<std::mutex> lock(m_registryMutex);
    m_textureDatas->removeObjectForKey(id);
}

// Called only for its side effect of creating the entry.
void LKArmatureDataManager::addRelativeData(const char* configFilePath) { getRelativeData(configFilePath); }

LKRelativeData* LKArmatureDataManager::getRelativeData(const char* configFilePath)
{
    // operator[] inserts an empty LKRelativeData for an unknown path, so this never returns null.
    // The pointer stays valid until the entry is erased, since std::map does not move its nodes on
    // insert.
    return &m_relativeDatas[orEmpty(configFilePath)];
}

} // namespace lark::extension
