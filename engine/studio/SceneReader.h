#pragma once
// Builds a node tree from a scene export (".json", or the binary container ".csb"): game objects
// with their components and transforms, then hands the scene's triggers to the trigger manager.

#include "base/LKWeakRef.h"

#include <rapidjson/fwd.h>
#include <string>

namespace lark {
class LKNode;
}

namespace lark::extension {

class StudioLoader;
struct stExpStudioNode;

// The attach argument of createNodeWithSceneFile.
enum AttachComponentType {
    // A render component joins a new empty node as one component among others.
    ATTACH_EMPTY_NODE = 0,
    // The render component's own node becomes the game object.
    ATTACH_RENDER_NODE = 1,
    DEFAULT = 0,
};

class SceneReader {
public:
    // Game objects nested deeper than this are dropped.
    static constexpr int kMaxGameObjectDepth = 128;

    // Registers the scene component classes with the class registry.
    SceneReader();
    virtual ~SceneReader();

    static SceneReader* sharedSceneReader();
    // Releases the shared helpers of scene loading (JSON getters, trigger manager, sound engine),
    // then deletes the shared reader.
    static void purge();
    static const char* sceneReaderVersion();

    // The scene's root node (autoreleased), or null.
    LKNode* createNodeWithSceneFile(const char* fileName, int attachComponent = ATTACH_EMPTY_NODE);
    // The root of the last scene when it has the tag, else its first descendant with it, depth
    // first; null once that scene is gone.
    LKNode* getNodeByTag(int nTag);

    SceneReader(const SceneReader&) = delete;
    SceneReader& operator=(const SceneReader&) = delete;

private:
    LKNode* readJsonScene(const std::string& fileName, int attachComponent);
    LKNode* readBinaryScene(const std::string& fileName, int attachComponent);
    LKNode* createObject(const rapidjson::Value& dict, LKNode* parent, int attachComponent, int depth);
    LKNode* createObject(StudioLoader* loader, const stExpStudioNode* object, LKNode* parent, int attachComponent,
                         int depth);
    void setPropertyFromJsonDict(const rapidjson::Value& dict, LKNode* node);
    void setPropertyFromJsonDict(StudioLoader* loader, const stExpStudioNode* object, LKNode* node);

    LKWeakRef<LKNode> _node;
};

} // namespace lark::extension
