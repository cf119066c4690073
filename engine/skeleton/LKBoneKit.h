/*
 * Declares four ways to obtain the node: from an armature, by registered names, from a directory,
 * or from a pair of files. It also declares the forwarding and script-handler calls. The factory
 * functions differ only in what they load before building.
 */
#pragma once
// The scene-graph node that shows one armature, advances it every frame and hands its events to
// Lua handlers registered per event type.

#include "scene/LKNode.h"
#include "skeleton/SkeletonData.h"

#include <map>
#include <string>

namespace lark {
class LKArray;
}

namespace boneKit {

class Animation;
class AnimationState;
class Armature;
class Event;

class LKBoneKit : public lark::LKNode {
public:
    // Takes over the armature; autoreleased; null for a null armature.
    static LKBoneKit* create(Armature* armature);
    // Builds through the shared manager's factory; null when no armature results.
    static LKBoneKit* createByName(const std::string& armatureName, const std::string& animationName = std::string(),
        const std::string& skeletonName = std::string(), const std::string& textureAtlasName = std::string(),
        const std::string& skinName = std::string());
    // Resolves the skeleton and texture paths from the directory, loads them, then builds as
    // createByName does.
    static LKBoneKit* createByDir(const std::string& dir, const std::string& armatureName,
        const std::string& animationName = std::string(), const std::string& skeletonName = std::string(),
        const std::string& textureAtlasName = std::string(), const std::string& skinName = std::string());
    static LKBoneKit* createByFiles(const std::string& skeletonFile, const std::string& textureFile,
        const std::string& armatureName, const std::string& animationName = std::string(),
        const std::string& skeletonName = std::string(), const std::string& textureAtlasName = std::string(),
        const std::string& skinName = std::string());

    LKBoneKit() = default;
    ~LKBoneKit() override;

    void update(float dt) override;
    void onEnter() override;
    void onExit() override;

    lark::LKNode* getDisplayNode();
    Armature* getArmature() const { return m_armature; }
    Animation* getAnimation();
    // Null when there is no armature or animation; the arguments go unchanged to
    // Animation::gotoAndPlay.
    AnimationState* gotoAndPlay(const std::string& animationName, float fadeInTime = -1.f, float duration = -1.f,
        float loop = NaN, unsigned layer = 0, const std::string& group = std::string(),
        const std::string& fadeOutMode = "sameLayerAndGroup", bool displayControl = true, bool pauseFadeOut = true,
        bool pauseFadeIn = true);
    // Replaces the named bone's display with a texture display from the factory; null names count
    // as empty.
    void setBoneTexture(const char* boneName, const char* textureName, const char* textureAtlasName);
    // A new autoreleased array of LKString, one per animation name.
    lark::LKArray* getAnimationList();

    void setColor(const lark::lkColor3B& color) override;
    const lark::lkColor3B& getColor() override;
    void setOpacity(unsigned char opacity) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() override;

    // Replaces any handler already registered for the type.
    void registerScriptHandler(int handler, const std::string& type);
    void unregisterScriptHandler(const std::string& type);
    void unregisterAllScriptHandler();
    bool hasScriptHandler(const std::string& type) const;
    int getScriptHandler(const std::string& type) const;

private:
    bool initWithArmature(Armature* armature);
    void larkEventBridge(Event* event);

    // Owned: deleted with the node.
    Armature* m_armature = nullptr;
    // Lua handler id per event type, kept alongside the armature listener registered for it.
    std::map<std::string, int> m_scriptHandlers;
    // Set by initialisation and cleared on the first onEnter, which schedules the update.
    bool m_updateOnEnter = false;
};

} // namespace boneKit
