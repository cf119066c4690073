#pragma once
// The process-wide owner of the skeleton factory: loads skeleton and atlas files by path or
// folder, also with the atlas image loaded in the background, and unloads them.

#include "base/LKObject.h"
#include "skeleton/BaseFactory.h"

#include <map>
#include <string>
#include <vector>

namespace lark {
class LKTexture2D;
}

namespace boneKit {

class LKDBManager : public lark::LKObject {
public:
    struct AsyncStruct {
        TextureAtlasData* textureAtlasData = nullptr;
        lark::LKObject* target = nullptr;
        lark::SEL_CallFuncO selector = nullptr;
        int scriptHandler = 0;
    };

    static LKDBManager* getInstance();
    static void destroyInstance();
    // Folder "anim\hero" gives "anim/hero/skeleton.xml" and "anim/hero/texture.xml".
    static void parseXMLByDir(const std::string& dir, std::string& skeletonPath, std::string& texturePath);

    ~LKDBManager() override;
    LKDBFactory* getFactory() { return &m_factory; }
    void loadData(const std::string& skeletonFile, const std::string& textureFile, const std::string& skeletonName,
        const std::string& textureName);
    void loadDataByDir(const std::string& dir, const std::string& skeletonName, const std::string& textureName);
    void loadDataAsyncImpl(const std::string& skeletonFile, const std::string& textureFile,
        const std::string& skeletonName, const std::string& textureName, lark::LKObject* target,
        lark::SEL_CallFuncO selector, int scriptHandler);
    void loadDataByDirAsync(
        const std::string& dir, const std::string& skeletonName, const std::string& textureName, int scriptHandler);
    void unloadData(const std::string& skeletonName, const std::string& textureName = std::string());
    void loadTextureCallback(lark::LKObject* texture);
    size_t pendingLoads() const { return m_pending.size(); }

private:
    LKDBManager() = default;
    void doAsyncCallBack(const AsyncStruct& record);

    // Every waiter of one image gets its completion when the image arrives.
    std::map<std::string, std::vector<AsyncStruct>> m_pending;
    LKDBFactory m_factory;
};

} // namespace boneKit
