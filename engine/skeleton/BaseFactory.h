#pragma once
// Keeps loaded skeletons and atlases under names and builds armatures from them; the engine
// factory adds loading from files and engine displays.

#include <map>
#include <string>
#include <vector>

namespace boneKit {

class Armature;
class ITextureAtlas;
class Object;
class SkeletonData;
class Slot;
class TextureAtlasData;

class BaseFactory {
public:
    BaseFactory() = default;
    BaseFactory(const BaseFactory&) = delete;
    BaseFactory& operator=(const BaseFactory&) = delete;
    virtual ~BaseFactory();

    virtual void loadSkeletonFile(const std::string& path, const std::string& name) = 0;
    virtual void loadTextureAtlasFile(const std::string& path, const std::string& name) = 0;
    virtual void dispose(bool disposeData = true);
    virtual ITextureAtlas* generateTextureAtlas(Object*, TextureAtlasData*) { return nullptr; }
    virtual Armature* generateArmature() { return nullptr; }
    virtual Slot* generateSlot() { return nullptr; }
    virtual Object* generateDisplay(ITextureAtlas*, const std::string&, float, float) { return nullptr; }

    bool existSkeletonDataInDic(const std::string& name) const { return m_skeletons.count(name) != 0; }
    bool existTextureDataInDic(const std::string& name) const { return m_atlases.count(name) != 0; }
    SkeletonData* getSkeletonData(const std::string& name) const;
    // Takes over the data; a name already taken frees what it held.
    void addSkeletonData(SkeletonData* data, const std::string& name = std::string());
    // Data still used by armatures is freed with the last of them.
    void removeSkeletonData(const std::string& name);
    void addTextureAtlas(ITextureAtlas* textureAtlas, const std::string& name = std::string());
    ITextureAtlas* getTextureAtlas(const std::string& name) const;
    void removeTextureAtlas(const std::string& name);

    Armature* buildArmature(const std::string& armatureName, const std::string& animationName = std::string(),
        const std::string& skeletonName = std::string(), const std::string& textureAtlasName = std::string(),
        const std::string& skinName = std::string());
    Object* getTextureDisplay(
        const std::string& textureName, const std::string& textureAtlasName, float pivotX, float pivotY);

protected:
    std::map<std::string, SkeletonData*> m_skeletons;
    std::map<std::string, ITextureAtlas*> m_atlases;
    std::string m_currentDataName;
    std::string m_currentTextureAtlasName;

private:
    // The armatures being built, so that one naming itself among its displays stays empty.
    std::vector<std::string> m_building;
};

class LKDBFactory : public BaseFactory {
public:
    ~LKDBFactory() override;
    // Loads only when nothing is registered under the name; raises the parser's errors.
    void loadSkeletonFile(const std::string& path, const std::string& name) override;
    void loadTextureAtlasFile(const std::string& path, const std::string& name) override;
    // A new record (the caller owns it), the image path made relative to the file's folder; null
    // when the file cannot be read or holds no element.
    TextureAtlasData* parseTextureAtlasFile(const std::string& path);

    Armature* generateArmature() override;
    Slot* generateSlot() override;
    Object* generateDisplay(ITextureAtlas* textureAtlas, const std::string& textureName, float pivotX,
        float pivotY) override;
};

} // namespace boneKit
