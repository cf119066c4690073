#pragma once
// The process-wide registry of loaded armature data (armatures, animations, texture layouts by
// name), with the list of what each export file brought so that the file can be unloaded whole.

#include "base/LKObject.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace lark {
class LKDictionary;
}

namespace lark::extension {

class LKArmatureData;
class LKAnimationData;
class LKTextureData;

struct LKRelativeData {
    std::vector<std::string> plistFiles;
    std::vector<std::string> armatures;
    std::vector<std::string> animations;
    std::vector<std::string> textures;
};

// Hands sprite sheets to the engine's sprite-frame cache.
class LKSpriteFrameCacheHelper {
public:
    static LKSpriteFrameCacheHelper* sharedSpriteFrameCacheHelper();
    static void purge();
    void addSpriteFrameFromFile(const char* plistPath, const char* imagePath);
};

class LKArmatureDataManager : public LKObject {
public:
    static LKArmatureDataManager* sharedArmatureDataManager();
    static void purge();

    LKArmatureDataManager();
    ~LKArmatureDataManager() override;
    virtual bool init();
    virtual void removeArmatureFileInfo(const char* configFilePath);

    void addArmatureFileInfo(const char* configFilePath);
    void addArmatureFileInfo(const char* imagePath, const char* plistPath, const char* configFilePath);
    // The selector is called on the main thread with the progress of all pending loads.
    void addArmatureFileInfoAsync(const char* configFilePath, LKObject* target, SEL_SCHEDULE selector);
    void addArmatureFileInfoAsync(const char* imagePath, const char* plistPath, const char* configFilePath,
                                  LKObject* target, SEL_SCHEDULE selector);
    void addSpriteFrameFromFile(const char* plistPath, const char* imagePath, const char* configFilePath = "");

    void addArmatureData(const char* id, LKArmatureData* armatureData, const char* configFilePath = "");
    LKArmatureData* getArmatureData(const char* id);
    void removeArmatureData(const char* id);
    void addAnimationData(const char* id, LKAnimationData* animationData, const char* configFilePath = "");
    LKAnimationData* getAnimationData(const char* id);
    void removeAnimationData(const char* id);
    void addTextureData(const char* id, LKTextureData* textureData, const char* configFilePath = "");
    LKTextureData* getTextureData(const char* id);
    void removeTextureData(const char* id);

    void addRelativeData(const char* configFilePath);
    LKRelativeData* getRelativeData(const char* configFilePath);

    bool isAutoLoadSpriteFile() const { return m_autoLoadSpriteFile; }

    LKDictionary* getArmatureDatas() const { return m_armatureDatas; }
    LKDictionary* getAnimationDatas() const { return m_animationDatas; }
    LKDictionary* getTextureDatas() const { return m_textureDatas; }

    // Guards every change and lookup of the three dictionaries: the loader thread looks armatures up.
    std::mutex& registryMutex() { return m_registryMutex; }
    // A lookup from the loader thread: the record comes back retained (the caller releases it).
    LKArmatureData* copyArmatureDataRetained(const char* id);

private:
    LKDictionary* m_armatureDatas = nullptr;
    LKDictionary* m_animationDatas = nullptr;
    LKDictionary* m_textureDatas = nullptr;
    bool m_autoLoadSpriteFile = false;
    std::map<std::string, LKRelativeData> m_relativeDatas;
    std::mutex m_registryMutex;
};

} // namespace lark::extension
