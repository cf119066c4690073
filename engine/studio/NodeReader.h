#pragma once
// Builds a node tree (plain nodes, sprites, particle systems, GUI widgets and nested node-tree files)
// from a node-tree export, stamps every node with its action tag and caches the file's animation.

#include "base/LKObject.h"

#include <rapidjson/fwd.h>
#include <string>
#include <vector>

namespace lark {
class LKDictionary;
class LKNode;
} // namespace lark

namespace studio::timeline {

typedef lark::LKNode* (lark::LKObject::*SEL_NodeCreateFunc)(const rapidjson::Value& json, lark::LKNode* parent);

// One entry of the node loader table: a retained target and its loader.
class NodeCreateCallFunc : public lark::LKObject {
public:
    // Null for a null target.
    static NodeCreateCallFunc* create(lark::LKObject* target, SEL_NodeCreateFunc func);
    ~NodeCreateCallFunc() override;
    lark::LKNode* excute(const rapidjson::Value& json, lark::LKNode* parent);

private:
    lark::LKObject* _target = nullptr;
    SEL_NodeCreateFunc _func = nullptr;
};

class NodeReader : public lark::LKObject {
public:
    // Nested node-tree files deeper than this give no node.
    static constexpr int kMaxNesting = 16;

    static NodeReader* getInstance();
    static void destroyInstance();

    NodeReader();
    ~NodeReader() override;

    // Does nothing.
    void purge();
    void init();

    // Sets the JSON path (and the GUI reader's file path) to the file's folder when recording, else
    // clears both; then loads the file.
    lark::LKNode* createNode(const std::string& fileName);
    lark::LKNode* loadNodeWithFile(const std::string& fileName);
    lark::LKNode* loadNodeWithContent(const std::string& content);

    void setRecordJsonPath(bool record) { _recordJsonPath = record; }
    bool isRecordJsonPath() const { return _recordJsonPath; }
    void setJsonPath(const std::string& path) { _jsonPath = path; }
    const std::string& getJsonPath() const { return _jsonPath; }

    lark::LKNode* loadNode(const rapidjson::Value& json, lark::LKNode* parent);
    lark::LKNode* loadSimpleNode(const rapidjson::Value& json, lark::LKNode* parent);
    lark::LKNode* loadSprite(const rapidjson::Value& json, lark::LKNode* parent);
    lark::LKNode* loadParticle(const rapidjson::Value& json, lark::LKNode* parent);
    lark::LKNode* loadWidget(const rapidjson::Value& json, lark::LKNode* parent);
    void initNode(lark::LKNode* node, const rapidjson::Value& json);
    bool isUiWidget(const std::string& type) const;

    NodeReader(const NodeReader&) = delete;
    NodeReader& operator=(const NodeReader&) = delete;

    // Read and written directly by the scripts' bindings.
    bool _recordJsonPath = true;
    std::string _jsonPath;

private:
    lark::LKDictionary* _funcs = nullptr;
    // The files being loaded, outermost first: a file met again in its own chain is not loaded.
    std::vector<std::string> _loading;
};

} // namespace studio::timeline
