// Export files through the data manager: synchronous and background loads of the fixtures, what a
// file brought and its removal, and armatures built and drawn from them.

#include "ArmatureFixture.h"

#include "StepUntil.h"
#include "StudioContainerWriter.h"
#include "TemporaryFolder.h"

#include "base/LKArray.h"
#include "base/LKDictionary.h"
#include "base/LKFileUtils.h"
#include "nodes/LKParticleSystemQuad.h"
#include "platform/LKFileUtilsLinux.h"
#include "scene/LKDirector.h"
#include "scene/LKScene.h"
#include "scene/LKScheduler.h"
#include "studio/LKDataReaderHelper.h"
#include "studio/LKDisplayManager.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace lark;
using namespace lark::testing;

namespace {

// The tests run in their source folder.
std::string fixturesFolder() { return std::filesystem::absolute("fixtures").string(); }

// Reads a fixture whole, in binary mode so the bytes reach the decoders unchanged.
std::string readFixture(const std::string& name)
{
    std::ifstream in(fixturesFolder() + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Records the progress values it is called with.
class ProgressRecorder : public LKObject {
public:
    // Appends each value it is called with. It is the selector target of the background loads
    // below, so each callback adds one entry.
    void onProgress(float progress) { values.push_back(progress); }
    std::vector<float> values;
};

class ArmatureFiles : public ArmatureFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first. The file paths are changed only after it.
        ArmatureFixture::SetUp();
        // The fixtures and files written by the test, the latter first.
        LKFileUtils::purgeFileUtils();
        LKFileUtilsLinux::setBundlePath(fixturesFolder());
        // The temporary folder is searched first. The empty path leaves lookups to the bundle
        // path, which is the fixtures folder.
        LKFileUtils::sharedFileUtils()->setSearchPaths({ folder.path() + "/", "" });
        manager = LKArmatureDataManager::sharedArmatureDataManager();
        // The binary form of the 1.1 export, made with the container writer.
        std::vector<unsigned char> bytes
            = lark::test::writeStudioContainer(readFixture("hero.ExportJson"), lark::test::StudioBlock::Compressed);
        // hero.csb exists only in the temporary folder, so it is found through the first search
        // path.
        folder.write("hero.csb", std::string(bytes.begin(), bytes.end()));
    }

    void TearDown() override
    {
        // progress starts with the single reference from new, and this release balances it. It
        // comes before the base teardown.
        progress->release();
        ArmatureFixture::TearDown();
        // The purge and the empty bundle path keep these paths from reaching later tests.
        LKFileUtils::purgeFileUtils();
        LKFileUtilsLinux::setBundlePath("");
    }

    // Advances the scheduler by one fixture frame. This is what lets background pickups and their
    // progress callbacks run.
    void stepScheduler() { LKDirector::sharedDirector()->getScheduler()->update(kFrame); }

    // The files asked for in the background are decoded on the loader's thread.
    static ::testing::AssertionResult decodedInTime()
    {
        // Waits until kEventWait from now. It fails with the timeout in seconds if decoding has
        // not finished by then.
        if (LKDataReaderHelper::sharedDataReaderHelper()->waitForBackgroundDecoding(
                std::chrono::steady_clock::now() + kEventWait))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
            << "the loader thread did not decode the files within " << kEventWait.count() << " s";
    }

    // Plays "wave" for 20 frames: whether it completed.
    bool playsWaveToItsEnd(LKArmature* armature)
    {
        // Old events are cleared first, so that only an entry beginning with "1 wave" from this
        // play can count.
        recorder->events.clear();
        recorder->listenTo(armature->getAnimation());
        armature->getAnimation()->play("wave");
        step(armature, 20);
        for (const std::string& e : recorder->events)
            if (e.rfind("1 wave", 0) == 0)
                return true;
        return false;
    }

    TemporaryFolder folder;
    LKArmatureDataManager* manager = nullptr;
    ProgressRecorder* progress = new ProgressRecorder();
};

TEST_F(ArmatureFiles, EveryEncodingOfTheFixtureBuildsTheSameHero)
{
    // Each file is loaded, checked, built into an armature, played and then removed. Each
    // iteration therefore starts from an empty registry, which the three null checks at its end
    // confirm.
    const char* files[] = { "hero.xml", "hero_0.2.json", "hero_0.3.json", "hero.ExportJson", "hero.csb" };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        manager->addArmatureFileInfo(file);
        LKArmatureData* data = manager->getArmatureData("hero");
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->bones->count(), 3u);
        ASSERT_NE(manager->getAnimationData("hero"), nullptr);
        EXPECT_EQ(manager->getAnimationData("hero")->movementOrder,
                  (std::vector<std::string> { "walk", "wave" }));
        ASSERT_NE(manager->getTextureData("arm"), nullptr);
        EXPECT_EQ(manager->getTextureData("arm")->contours->count(), 1u);

        LKArmature* hero = LKArmature::create("hero");
        ASSERT_NE(hero, nullptr);
        // The parent link read from each encoding must join arm to body.
        EXPECT_EQ(hero->getBone("arm")->getParentBone(), hero->getBone("body"));
        EXPECT_TRUE(playsWaveToItsEnd(hero));

        manager->removeArmatureFileInfo(file);
        EXPECT_EQ(manager->getArmatureData("hero"), nullptr);
        EXPECT_EQ(manager->getAnimationData("hero"), nullptr);
        EXPECT_EQ(manager->getTextureData("arm"), nullptr);
    }
}

TEST_F(ArmatureFiles, RemovingAFileForgetsItSoItIsReadAgain)
{
    // The second add of a file already loaded must return the same data pointer, not read the file
    // again.
    manager->addArmatureFileInfo("hero.xml");
    LKArmatureData* first = manager->getArmatureData("hero");
    ASSERT_NE(first, nullptr);
    manager->addArmatureFileInfo("hero.xml");
    EXPECT_EQ(manager->getArmatureData("hero"), first) << "a loaded file is not read twice";

    // Removing a name that was never loaded leaves the registry as it was.
    manager->removeArmatureFileInfo("never-loaded.xml");
    EXPECT_EQ(manager->getArmatureData("hero"), first);

    manager->removeArmatureFileInfo("hero.xml");
    EXPECT_EQ(manager->getArmatureData("hero"), nullptr);
    // After the real removal, the same name is read again and gives fresh data.
    manager->addArmatureFileInfo("hero.xml");
    EXPECT_NE(manager->getArmatureData("hero"), nullptr);
}

TEST_F(ArmatureFiles, ArmatureKeepsItsDataWhenTheRegistryEntryGoes)
{
    // This is the same content under another file name, so loading it registers "hero" again.
    folder.write("other.json", readFixture("hero_0.3.json"));
    enum class Drop { Removed, LoadedAgain, LoadedAgainInTheBackground };
    const std::pair<Drop, const char*> cases[] = {
        { Drop::Removed, "file removed" },
        { Drop::LoadedAgain, "name loaded again" },
        { Drop::LoadedAgainInTheBackground, "name loaded again in the background" },
    };
    for (const auto& [drop, name] : cases) {
        SCOPED_TRACE(name);
        manager->addArmatureFileInfo("hero.xml");
        LKArmature* hero = LKArmature::create("hero");
        ASSERT_NE(hero, nullptr);
        // The extra reference keeps the armature alive through the removal and replacement below.
        // The release at the end balances it.
        hero->retain();
        LKArmatureData* armatureData = hero->getArmatureData();
        LKAnimationData* animationData = hero->getAnimation()->getAnimationData();
        // The registry and the armature (its player for the animation) each hold one reference.
        ASSERT_EQ(armatureData->retainCount(), 2u);
        ASSERT_EQ(animationData->retainCount(), 2u);

        if (drop == Drop::Removed) {
            // The three cases take the data out of the registry in three ways: removing the file,
            // adding another file synchronously, or adding it in the background.
            manager->removeArmatureFileInfo("hero.xml");
        } else if (drop == Drop::LoadedAgain) {
            manager->addArmatureFileInfo("other.json");
        } else {
            manager->addArmatureFileInfoAsync(
                "other.json", progress, schedule_selector(ProgressRecorder::onProgress));
            ASSERT_TRUE(decodedInTime());
            // The first frame starts the pickup's clock, the second registers the file.
            stepScheduler();
            stepScheduler();
        }
        // The registry no longer holds this data. The armature's own reference is the only one
        // left, and the bones are still intact.
        EXPECT_NE(manager->getArmatureData("hero"), armatureData);
        EXPECT_EQ(armatureData->retainCount(), 1u);
        EXPECT_EQ(armatureData->bones->count(), 3u);

        // The tween reads the armature's data when a movement starts.
        EXPECT_TRUE(playsWaveToItsEnd(hero));
        hero->release();
        // Both names are removed, so the next case loads hero.xml into an empty registry.
        manager->removeArmatureFileInfo("other.json");
        manager->removeArmatureFileInfo("hero.xml");
    }
}

TEST_F(ArmatureFiles, SheetsOfASynchronousLoadLeaveWithTheirFile)
{
    // A synchronous load adds the sheet's sprite frames, and removing the file takes them out
    // again.
    manager->addArmatureFileInfo("hero.ExportJson");
    LKSpriteFrameCache* frames = LKSpriteFrameCache::sharedSpriteFrameCache();
    EXPECT_NE(frames->spriteFrameByName("arm.png"), nullptr);
    manager->removeArmatureFileInfo("hero.ExportJson");
    EXPECT_EQ(frames->spriteFrameByName("arm.png"), nullptr);
}

TEST_F(ArmatureFiles, ParticleDisplayAndNestedArmatureAreBuilt)
{
    manager->addArmatureFileInfo("hero.ExportJson");
    LKArmature* hero = LKArmature::create("hero");
    ASSERT_NE(hero, nullptr);
    // Display 0 of spark is read as a particle system, and display 1 of arm as a nested armature.
    LKDecorativeDisplay* spark = hero->getBone("spark")->getDisplayManager()->getDecorativeDisplayByIndex(0);
    ASSERT_NE(spark, nullptr);
    EXPECT_NE(dynamic_cast<LKParticleSystemQuad*>(spark->getDisplay()), nullptr);
    LKDecorativeDisplay* gem = hero->getBone("arm")->getDisplayManager()->getDecorativeDisplayByIndex(1);
    ASSERT_NE(gem, nullptr);
    EXPECT_NE(dynamic_cast<LKArmature*>(gem->getDisplay()), nullptr);

    // The armature updates its particle displays, read or added: the scheduler holds none of them.
    LKParticleSystemQuad* added = LKParticleSystemQuad::create("fire.plist");
    ASSERT_NE(added, nullptr);
    // A particle system made at run time is added as display 1 of spark.
    hero->getBone("spark")->addDisplay(added, 1);
    LKScheduler* scheduler = LKDirector::sharedDirector()->getScheduler();
    LKObject* const systems[] = { spark->getDisplay(), added };
    for (LKObject* system : systems) {
        // If the scheduler held a reference for an update entry, unscheduling would drop it and
        // lower the count. An unchanged count shows it held none.
        const unsigned int held = system->retainCount();
        scheduler->unscheduleUpdateForTarget(system);
        EXPECT_EQ(system->retainCount(), held);
    }

    // The displays are chosen by index here. The render types checked after "walk" plays show that
    // these choices are what gets drawn.
    hero->getBone("spark")->setIgnoreMovementBoneData(true);
    hero->getBone("spark")->changeDisplayWithIndex(0, true);
    hero->getBone("arm")->changeDisplayWithIndex(1, true);
    LKScene* scene = LKScene::create();
    hero->setPosition(LKPoint(32, 32));
    scene->addChild(hero);
    hero->getAnimation()->play("walk");
    // The scene is rendered for five frames with the hero at (32, 32).
    render(scene, 5);
    EXPECT_EQ(hero->getBone("arm")->getDisplayRenderNodeType(), LK_DISPLAY_ARMATURE);
    EXPECT_EQ(hero->getBone("spark")->getDisplayRenderNodeType(), LK_DISPLAY_PARTICLE);
}

TEST_F(ArmatureFiles, BackgroundLoadsReportOneFilePerFrame)
{
    // The copies give three distinct file names that all define "hero".
    folder.write("a.xml", readFixture("hero.xml"));
    folder.write("b.json", readFixture("hero_0.3.json"));
    LKDataReaderHelper* reader = LKDataReaderHelper::sharedDataReaderHelper();
    // The scheduler holds the reader while its pickup is scheduled.
    const unsigned int unscheduled = reader->retainCount();
    const char* files[] = { "a.xml", "b.json", "hero.csb" };
    for (const char* file : files)
        manager->addArmatureFileInfoAsync(file, progress, schedule_selector(ProgressRecorder::onProgress));
    ASSERT_TRUE(decodedInTime());
    // While the pickup is scheduled, the scheduler holds the reader, so the count is above the
    // baseline.
    EXPECT_GT(reader->retainCount(), unscheduled);
    // A newly scheduled pickup starts its clock on the first frame and runs from the next.
    stepScheduler();
    EXPECT_TRUE(progress->values.empty());
    // One file is picked up per frame, so the progress values are 1/3, 2/3 and 1.
    const float expected[] = { 1.0f / 3.0f, 2.0f / 3.0f, 1.0f };
    for (int frame = 0; frame < 3; ++frame) {
        stepScheduler();
        ASSERT_EQ(progress->values.size(), static_cast<size_t>(frame + 1));
        EXPECT_FLOAT_EQ(progress->values[frame], expected[frame]);
    }
    // After the third file the pickup is unscheduled, and the reader's count returns to the
    // baseline.
    EXPECT_EQ(reader->retainCount(), unscheduled);
    EXPECT_NE(manager->getArmatureData("hero"), nullptr);

    // Sheets of background loads are recorded under the empty path: removing the file keeps them.
    EXPECT_NE(LKSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("arm.png"), nullptr);
    manager->removeArmatureFileInfo("hero.csb");
    EXPECT_NE(LKSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("arm.png"), nullptr);

    // A file already loaded calls back at once.
    manager->addArmatureFileInfoAsync("a.xml", progress, schedule_selector(ProgressRecorder::onProgress));
    ASSERT_EQ(progress->values.size(), 4u);
    EXPECT_FLOAT_EQ(progress->values[3], 1.0f);
}

TEST_F(ArmatureFiles, PurgeWithPendingLoadsDropsThemWithoutCalling)
{
    manager->addArmatureFileInfoAsync("hero.xml", progress, schedule_selector(ProgressRecorder::onProgress));
    // One file exists and one does not. Both requests are decoded before the purge.
    manager->addArmatureFileInfoAsync("missing.json", progress, schedule_selector(ProgressRecorder::onProgress));
    ASSERT_TRUE(decodedInTime());
    // The count includes one reference held by each of the two pending requests. The purge drops
    // both without calling back.
    const unsigned int references = progress->retainCount();
    LKArmatureDataManager::purge();
    EXPECT_TRUE(progress->values.empty());
    EXPECT_EQ(progress->retainCount(), references - 2);
    // The purge replaced the shared manager, so a new one is fetched and found empty.
    manager = LKArmatureDataManager::sharedArmatureDataManager();
    EXPECT_EQ(manager->getArmatureData("hero"), nullptr);
    // A frame stepped after the purge calls nothing either, so no pickup survived the purge.
    stepScheduler();
    EXPECT_TRUE(progress->values.empty());
}

} // namespace
