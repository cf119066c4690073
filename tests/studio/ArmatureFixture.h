#pragma once
// Armatures in a headless view: sprite frames of coloured cells, exports given as XML text and
// registered as a file would be, and a listener that records movement and frame events.

#include "CellTexture.h"
#include "SceneRenderer.h"

#include "render/LKSpriteFrame.h"
#include "render/LKSpriteFrameCache.h"
#include "scene/LKDirector.h"
#include "scene/LKScene.h"
#include "studio/LKArmature.h"
#include "studio/LKArmatureAnimation.h"
#include "studio/LKArmatureDataManager.h"
#include "studio/LKBone.h"
#include "studio/LKDataReaderHelper.h"
#include "studio/LKDatas.h"

#include <string>
#include <vector>

namespace lark::testing {

using namespace lark::extension;

// Records "<kind> <detail>@<update number>" for each event.
class EventRecorder : public LKObject {
public:
    void onMovement(LKArmature*, MovementEventType type, const char* movementID)
    {
        events.push_back(std::to_string(type) + " " + movementID + "@" + std::to_string(updates));
        movementCalls.push_back(type);
    }
    void onFrame(LKBone* bone, const char* name, int origin, int current)
    {
        events.push_back(std::string("frame ") + bone->getName() + " " + name + " " + std::to_string(origin) + " "
                         + std::to_string(current) + "@" + std::to_string(updates));
        if (onFrameCall)
            onFrameCall(bone);
    }
    void listenTo(LKArmatureAnimation* animation)
    {
        animation->setMovementEventCallFunc(this, movementEvent_selector(EventRecorder::onMovement));
        animation->setFrameEventCallFunc(this, frameEvent_selector(EventRecorder::onFrame));
    }

    std::vector<std::string> events;
    std::vector<int> movementCalls;
    int updates = 0;
    void (*onFrameCall)(LKBone* bone) = nullptr;
};

class ArmatureFixture : public SceneRendererTest {
public:
    static std::string document(const std::string& armatures, const std::string& animations,
                                const std::string& textures = std::string(), const char* version = "1.0")
    {
        return std::string("<skeleton version=\"") + version + "\"><armatures>" + armatures
            + "</armatures><animations>" + animations + "</animations><TextureAtlas>" + textures
            + "</TextureAtlas></skeleton>";
    }

protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override
    {
        SceneRendererTest::SetUp();
        // Three 8 x 8 cells: "red.png", "green.png", "blue.png" (the cell colours of CellTexture.h).
        LKTexture2D* texture = makeCellTexture(3, 1, 8, 8);
        const char* names[] = { "red.png", "green.png", "blue.png" };
        for (int i = 0; i < 3; ++i) {
            LKSpriteFrame* frame = LKSpriteFrame::createWithTexture(texture, LKRect(8.0f * i, 0, 8, 8));
            LKSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(frame, names[i]);
        }
    }

    void TearDown() override
    {
        recorder->release();
        // The running scene leaves as it would at the end of a game: an armature in it is scheduled
        // and holds the scheduler, so releasing the director alone would leave the two in a cycle.
        if (LKScene* running = LKDirector::sharedDirector()->getRunningScene()) {
            running->onExit();
            running->cleanup();
        }
        LKArmatureDataManager::purge();
        LKSpriteFrameCache::purgeSharedSpriteFrameCache();
        SceneRendererTest::TearDown();
    }

    // Registers an XML export held in memory under the path, as loading that file would.
    static void loadXml(const std::string& xml, const char* path = "test.xml")
    {
        DataInfo info;
        info.filePath = path;
        LKDataReaderHelper::addDataFromCache(xml.data(), xml.size(), info);
        LKDataReaderHelper::registerDecoded(info);
    }

    // Steps the armature by whole frames of the fixed clock.
    void step(LKArmature* armature, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            ++recorder->updates;
            armature->update(kFrame);
        }
    }

    EventRecorder* recorder = new EventRecorder();
};

} // namespace lark::testing
