#pragma once
// A running scene, a recording script engine and helpers that write scene-builder documents and
// read them back. Time moves only when a test steps the scheduler by fixed frames.

#include "LKBDocumentWriter.h"
#include "OffStageTrees.h"
#include "RecordingScriptEngine.h"
#include "TemporaryFolder.h"

#include "base/LKArray.h"
#include "base/LKAutoreleasePool.h"
#include "builder/LKBReader.h"
#include "builder/LKData.h"
#include "builder/LKNodeLoaderLibrary.h"
#include "scene/LKDirector.h"
#include "scene/LKScene.h"
#include "scene/LKScheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lark::testing {

class BuilderFixture : public ::testing::Test {
protected:
    static constexpr float kWidth = 480;
    static constexpr float kHeight = 320;
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override
    {
        LKPoolManager::sharedPoolManager()->push();
        engine = RecordingScriptEngine::install();
        director = LKDirector::sharedDirector();
        director->setWinSize(LKSize(kWidth, kHeight));
        scene = LKScene::create();
        scene->retain();
        scene->onEnter();
        library = extension::LKNodeLoaderLibrary::newDefaultLKNodeLoaderLibrary();
        library->retain();
        extension::LKBReader::setResolutionScale(1.0f);
    }

    void TearDown() override
    {
        releaseRoots();
        extension::LKBReader::setResolutionScale(1.0f);
        library->release();
        if (scene->isRunning())
            scene->onExit();
        scene->cleanup();
        scene->release();
        director->release();
        LKPoolManager::purgePoolManager();
        LKScriptEngineManager::purgeSharedManager();
    }

    // Lets the roots read go; those that never joined the scene still hold actions and schedules.
    void releaseRoots() { roots.cleanUp(); }

    // A new reader over this test's library; kept alive by the pool.
    extension::LKBReader* newReader(extension::LKBMemberVariableAssigner* assigner = nullptr,
        extension::LKBSelectorResolver* resolver = nullptr, extension::LKNodeLoaderListener* listener = nullptr)
    {
        auto* reader = new extension::LKBReader(library, assigner, resolver, listener);
        reader->autorelease();
        return reader;
    }

    static extension::LKData* dataOf(const std::vector<uint8_t>& bytes)
    {
        auto* data = new extension::LKData(bytes.data(), bytes.size());
        data->autorelease();
        return data;
    }

    LKNode* read(extension::LKBReader* reader, const std::vector<uint8_t>& bytes, LKObject* owner = nullptr,
        LKSize parent = LKSize(kWidth, kHeight))
    {
        LKNode* root = reader->readNodeGraphFromData(dataOf(bytes), owner, parent);
        return roots.keep(root);
    }

    LKNode* read(const LKBDocumentSpec& document, LKObject* owner = nullptr)
    {
        return read(newReader(), LKBDocumentWriter::write(document), owner);
    }

    // Writes a document to the scratch folder; its absolute path.
    std::string save(const std::string& name, const LKBDocumentSpec& document)
    {
        const std::vector<uint8_t> bytes = LKBDocumentWriter::write(document);
        return folder.write(name, std::string(bytes.begin(), bytes.end()));
    }

    // Steps the scheduler by whole frames covering the given seconds.
    void advance(float seconds)
    {
        const int frames = static_cast<int>(seconds / kFrame + 0.5f);
        for (int i = 0; i < frames; ++i)
            director->getScheduler()->update(kFrame);
    }

    // Adds the node to the running scene, so its actions run.
    LKNode* show(LKNode* node)
    {
        if (node)
            scene->addChild(node);
        return node;
    }

    RecordingScriptEngine* engine = nullptr;
    LKDirector* director = nullptr;
    LKScene* scene = nullptr;
    extension::LKNodeLoaderLibrary* library = nullptr;
    TemporaryFolder folder;
    OffStageTrees roots;
};

// One plain property of the given type.
inline LKBPropertySpec prop(int type, const std::string& name, LKBValueWriter value, int platform = 0)
{
    LKBPropertySpec property;
    property.type = type;
    property.name = name;
    property.value = std::move(value);
    property.platform = platform;
    return property;
}

inline LKBNodeSpec nodeOf(const std::string& className, std::vector<LKBPropertySpec> properties = {},
    std::vector<LKBNodeSpec> children = {})
{
    LKBNodeSpec node;
    node.className = className;
    node.properties = std::move(properties);
    node.children = std::move(children);
    return node;
}

// The first child of a node, or null.
inline LKNode* childOf(LKNode* root)
{
    return root && root->getChildrenCount() > 0 ? static_cast<LKNode*>(root->getChildren()->objectAtIndex(0)) : nullptr;
}

inline LKBDocumentSpec documentOf(LKBNodeSpec root)
{
    LKBDocumentSpec document;
    document.root = std::move(root);
    return document;
}

} // namespace lark::testing
