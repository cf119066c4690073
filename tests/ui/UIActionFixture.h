#pragma once
// A running scene with a small widget tree whose widgets carry action tags, UI editor animations
// read from JSON or from its binary container twin, and frames of a fixed time.

#include "../controls/TouchFixture.h"
#include "StudioContainerWriter.h"

#include "scene/LKScheduler.h"
#include "studio/StudioJson.h"
#include "studio/StudioLoader.h"
#include "ui/ActionManager.h"
#include "ui/ActionObject.h"
#include "ui/Layout.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <rapidjson/document.h>
#include <sstream>
#include <string>
#include <vector>

namespace lark::testing {

class UIActionFixture : public TouchFixture {
protected:
    void SetUp() override
    {
        TouchFixture::SetUp();
        root = makeWidget("root", 1);
        mover = makeWidget("mover", 11);
        spinner = makeWidget("spinner", 12);
        fader = makeWidget("fader", 13);
        root->addChild(mover);
        root->addChild(spinner);
        root->addChild(fader);
        scene->addChild(root);
    }

    void TearDown() override
    {
        // Playing animations are held by the scheduler's timers.
        director->getScheduler()->unscheduleAllWithMinPriority(kLKPrioritySystem + 1);
        for (LKObject* object : held)
            object->release();
        extension::ActionManager::purge();
        loaders.clear();
        TouchFixture::TearDown();
    }

    static ui::Layout* makeWidget(const char* name, int actionTag)
    {
        ui::Layout* widget = ui::Layout::create();
        widget->setName(name);
        widget->setActionTag(actionTag);
        return widget;
    }

    // Frames of the director's scheduler (and so of its action manager), then the frame's
    // autoreleased objects go.
    void frames(int count, float dt = 0.1f)
    {
        for (int i = 0; i < count; ++i) {
            director->getScheduler()->update(dt);
            LKPoolManager::sharedPoolManager()->getCurAutoreleasePool()->clear();
        }
    }

    static std::string readFixture(const char* name)
    {
        std::ifstream in(std::string("fixtures/ui/") + name, std::ios::binary);
        EXPECT_TRUE(in) << "no fixture fixtures/ui/" << name;
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The JSON document stays alive with the fixture.
    const rapidjson::Value& parse(const std::string& json)
    {
        documents.push_back(std::make_unique<rapidjson::Document>());
        EXPECT_TRUE(extension::parseStudioJson(*documents.back(), json.data(), json.size())) << json;
        return *documents.back();
    }

    // An export's "animation" member, read as JSON into the shared manager under fileName.
    void loadJson(const char* fileName, const std::string& json, LKObject* under = nullptr)
    {
        const rapidjson::Value& document = parse(json);
        const rapidjson::Value& animation
            = document.HasMember("animation") ? document["animation"] : document;
        extension::ActionManager::shareManager()->initWithDictionary(
            fileName, animation, under ? under : root);
        LKPoolManager::sharedPoolManager()->getCurAutoreleasePool()->clear();
    }

    // The same JSON as a binary container: its "animation" member through initWithBinary.
    void loadBinary(const char* fileName, const std::string& json, LKObject* under = nullptr)
    {
        bytes.push_back(lark::test::writeStudioContainer(json, lark::test::StudioBlock::Stored));
        loaders.push_back(std::make_unique<extension::StudioLoader>());
        extension::StudioLoader* loader = loaders.back().get();
        ASSERT_TRUE(loader->ReadStudioBinBuff(bytes.back().data(), bytes.back().size()));
        const extension::stExpStudioNode* top = loader->GetRootNode();
        const extension::stExpStudioNode* animation = nullptr;
        const extension::stExpStudioNode* children = top->GetChildArray(loader);
        for (int i = 0; i < top->GetChildCount(); ++i)
            if (std::strcmp(children[i].GetName(loader), "animation") == 0)
                animation = &children[i];
        ASSERT_NE(animation, nullptr);
        extension::ActionManager::shareManager()->initWithBinary(
            fileName, under ? under : root, loader, animation);
        LKPoolManager::sharedPoolManager()->getCurAutoreleasePool()->clear();
    }

    // Kept until the fixture ends: frames drain the autorelease pool.
    template <class T> T* kept(T* object)
    {
        object->retain();
        held.push_back(object);
        return object;
    }

    static extension::ActionObject* action(const char* fileName, const char* name)
    {
        return extension::ActionManager::shareManager()->getActionByName(fileName, name);
    }

    ui::Layout* root = nullptr;
    ui::Layout* mover = nullptr;
    ui::Layout* spinner = nullptr;
    ui::Layout* fader = nullptr;
    std::vector<LKObject*> held;
    std::vector<std::unique_ptr<rapidjson::Document>> documents;
    std::vector<std::vector<unsigned char>> bytes;
    std::vector<std::unique_ptr<extension::StudioLoader>> loaders;
};

} // namespace lark::testing
