// Named animations of UI editor exports: reading them as JSON and as binary containers into the
// shared manager, finding them by bare file name, playing, pausing, stopping and looping, and the
// GUI reader handing each export's animations over.

#include "TemporaryFolder.h"
#include "UIActionFixture.h"

#include "base/LKArray.h"
#include "base/LKFileUtils.h"
#include "ui/ActionNode.h"
#include "ui/GUIReader.h"
#include "ui/UIHelper.h"

#include <gtest/gtest.h>

#include <string>

using namespace lark;
using lark::extension::ActionManager;
using lark::extension::ActionNode;
using lark::extension::ActionObject;
using lark::extension::GUIReader;

namespace {

// Adds a switch between the JSON and binary readers, so each test can run the same JSON through
// both.
class ActionObjectTest : public lark::testing::UIActionFixture {
protected:
    void load(bool binary, const char* fileName, const std::string& json)
    {
        // Either way, the result is found through action() by bare file name, as the tests below
        // rely on.
        if (binary)
            loadBinary(fileName, json);
        else
            loadJson(fileName, json);
    }
};

TEST_F(ActionObjectTest, AnimationsAreKeptUnderTheBareFileNameInTheirOrder)
{
    // The same fixture is read both ways, so every expectation below holds for JSON and binary
    // alike.
    for (bool binary : { false, true }) {
        SCOPED_TRACE(binary ? "binary" : "JSON");
        load(binary, "ui/animated.json", readFixture("animated.json"));
        // It was loaded as ui/animated.json but is kept only under its last path part.
        EXPECT_EQ(action("ui/animated.json", "intro"), nullptr) << "not by its path";
        ActionObject* intro = action("animated.json", "intro");
        ASSERT_NE(intro, nullptr);
        EXPECT_FLOAT_EQ(intro->getUnitTime(), 0.1f) << "of two animations of one name, the first";
        EXPECT_FALSE(intro->getLoop());
        EXPECT_EQ(intro->getActionNodeList()->count(), 3u);
        EXPECT_EQ(action("animated.json", "missing"), nullptr);
        EXPECT_EQ(action("other.json", "intro"), nullptr);
        // A null file name or a null animation name finds nothing rather than failing.
        EXPECT_EQ(action(nullptr, "intro"), nullptr);
        EXPECT_EQ(action("animated.json", nullptr), nullptr);

        ActionObject* spin = action("animated.json", "spin");
        ASSERT_NE(spin, nullptr);
        EXPECT_TRUE(spin->getLoop());
        EXPECT_STREQ(spin->getName(), "spin");

        // Each node found its widget by its action tag.
        const ui::Widget* expected[] = { mover, spinner, fader };
        for (unsigned int i = 0; i < 3; ++i)
            EXPECT_EQ(static_cast<ActionNode*>(intro->getActionNodeList()->objectAtIndex(i))->getActionNode(),
                expected[i]);

        // Loading the file again replaces its list; releaseActions forgets every file.
        load(binary, "elsewhere/animated.json", R"({"animation": {"actionlist": [{"name": "only"}]}})");
        // Only the bare name counts, so a file of the same name from another folder replaces both
        // intro and spin.
        EXPECT_EQ(action("animated.json", "intro"), nullptr);
        EXPECT_NE(action("animated.json", "only"), nullptr);
        // Forgetting every file here also gives the binary pass an empty manager to start from.
        ActionManager::shareManager()->releaseActions();
        EXPECT_EQ(action("animated.json", "only"), nullptr);
    }
}

TEST_F(ActionObjectTest, JsonAndBinaryKeepTheirOwnDefaults)
{
    // JSON takes loop only as a boolean true and unittime only as a number, defaulting to 0.
    // Binary also takes 1 and "1" as looping, reads a string unittime, and defaults to 0.1.
    const struct {
        const char* record;
        bool jsonLoop;
        bool binaryLoop;
        float jsonUnitTime;
        float binaryUnitTime;
    } cases[] = {
        { R"({"name": "a", "loop": true, "unittime": 0.2})", true, true, 0.2f, 0.2f },
        { R"({"name": "a", "loop": "true"})", false, false, 0, 0.1f },
        { R"({"name": "a", "loop": 1})", false, true, 0, 0.1f },
        { R"({"name": "a", "loop": "1"})", false, true, 0, 0.1f },
        { R"({"name": "a", "loop": 2, "unittime": "0.5"})", false, false, 0, 0.5f },
        { R"({"name": "a", "loop": false, "unittime": 0})", false, false, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        // The record becomes the only entry of the actionlist, named a.
        const std::string json = std::string(R"({"animation": {"actionlist": [)") + c.record + "]}}";
        loadJson("j.json", json);
        loadBinary("b.json", json);
        ActionObject* fromJson = action("j.json", "a");
        ActionObject* fromBinary = action("b.json", "a");
        ASSERT_NE(fromJson, nullptr);
        ASSERT_NE(fromBinary, nullptr);
        EXPECT_EQ(fromJson->getLoop(), c.jsonLoop);
        EXPECT_EQ(fromBinary->getLoop(), c.binaryLoop);
        EXPECT_FLOAT_EQ(fromJson->getUnitTime(), c.jsonUnitTime);
        EXPECT_FLOAT_EQ(fromBinary->getUnitTime(), c.binaryUnitTime);
    }

    // Without "actionlist" a file gets an empty list.
    loadJson("none.json", R"({"animation": {}})");
    loadBinary("none.csb", R"({"animation": {"other": 1}})");
    // An empty list holds no animation to find, not even under the empty name.
    EXPECT_EQ(action("none.json", ""), nullptr);
    EXPECT_EQ(action("none.csb", ""), nullptr);
}

TEST_F(ActionObjectTest, PlayPosesAtZeroRunsEveryTrackAndStopHaltsIt)
{
    loadJson("animated.json", readFixture("animated.json"));
    ActionObject* intro = action("animated.json", "intro");
    ASSERT_NE(intro, nullptr);
    // The retain count shows whether the per-frame check holds the object. It is higher while
    // playing and returns to this value on stop or pause.
    const unsigned int idle = intro->retainCount();

    mover->setPosition(LKPoint(300, 300));
    intro->setCurrentTime(2);
    EXPECT_FLOAT_EQ(intro->getCurrentTime(), 2);
    EXPECT_FLOAT_EQ(mover->getPositionX(), 300) << "setting the time poses nothing";
    EXPECT_FALSE(intro->isPlaying());
    // playActionByName finds the animation by bare name, plays it and returns it, or returns null
    // for a missing name as at the end.
    ActionObject* played = ActionManager::shareManager()->playActionByName("animated.json", "intro");
    EXPECT_EQ(played, intro);
    EXPECT_TRUE(intro->isPlaying());
    EXPECT_FLOAT_EQ(intro->getCurrentTime(), 0);
    EXPECT_FLOAT_EQ(mover->getPositionX(), 0) << "posed at time 0 at once";
    const unsigned int playing = intro->retainCount();
    EXPECT_GT(playing, idle);

    frames(6); // 0.5 s on the actions' clocks
    EXPECT_NEAR(mover->getPositionX(), 50, 1e-3f);
    EXPECT_NEAR(mover->getPositionY(), 25, 1e-3f);
    EXPECT_NEAR(spinner->getRotation(), 45, 1e-3f);
    EXPECT_NEAR(fader->getOpacity(), 191, 1);

    // Playing again restarts from time 0 with the one check it had.
    intro->play();
    EXPECT_FLOAT_EQ(mover->getPositionX(), 0);
    // A second play does not add a second check.
    EXPECT_EQ(intro->retainCount(), playing);
    // 11 frames are 1.0 s once the clock has started.
    frames(11);
    EXPECT_NEAR(mover->getPositionX(), 100, 1e-3f);
    EXPECT_NEAR(mover->getPositionY(), 50, 1e-3f);

    intro->stop();
    EXPECT_FALSE(intro->isPlaying());
    EXPECT_EQ(intro->retainCount(), idle) << "stop unschedules the check";
    frames(5);
    EXPECT_NEAR(mover->getPositionY(), 50, 1e-3f) << "stopped where it was";

    // Run to the end: a finished animation stops playing but keeps its check until stop.
    intro->play();
    // 32 frames pass the end of every track. isPlaying turns false while the retain count stays at
    // its playing value.
    frames(32);
    EXPECT_NEAR(mover->getPositionY(), 250, 1e-3f);
    EXPECT_EQ(fader->getColor().r, 10);
    EXPECT_FALSE(intro->isPlaying());
    EXPECT_EQ(intro->retainCount(), playing);
    intro->stop();

    // updateToFrameByTime poses every widget without playing.
    intro->updateToFrameByTime(2.0f);
    // The time is stored as well as posed.
    EXPECT_FLOAT_EQ(intro->getCurrentTime(), 2.0f);
    EXPECT_NEAR(mover->getPositionY(), 150, 1e-3f);
    EXPECT_FLOAT_EQ(spinner->getRotation(), 90);
    EXPECT_EQ(ActionManager::shareManager()->playActionByName("animated.json", "missing"), nullptr);
}

TEST_F(ActionObjectTest, PauseHoldsTheWidgetsAndPlayStartsOver)
{
    loadJson("animated.json", readFixture("animated.json"));
    ActionObject* intro = action("animated.json", "intro");
    ASSERT_NE(intro, nullptr);
    const unsigned int idle = intro->retainCount();
    intro->play();
    frames(6);
    // Pause drops the check just as stop does, leaving each widget where it stood.
    intro->pause();
    EXPECT_FALSE(intro->isPlaying());
    EXPECT_EQ(intro->retainCount(), idle);
    const float x = mover->getPositionX();
    frames(5);
    EXPECT_FLOAT_EQ(mover->getPositionX(), x);
    // There is no resume: play starts over from time 0.
    intro->play();
    EXPECT_TRUE(intro->isPlaying());
    EXPECT_FLOAT_EQ(mover->getPositionX(), 0);
}

TEST_F(ActionObjectTest, LoopingAndUnitTimes)
{
    // A looping animation without frames is done at once and starts again every frame; one that does
    // not loop stays where it is.
    loadJson("empty.json", R"({"animation": {"actionlist": [
        {"name": "loops", "loop": true, "unittime": 0.1, "actionnodelist": [{"ActionTag": 11}]},
        {"name": "once", "unittime": 0.1, "actionnodelist": [{"ActionTag": 11}]},
        {"name": "bare", "loop": true}]}})");
    // loops has one node without frames, bare has no nodes at all, and once does not loop.
    for (const char* name : { "loops", "bare", "once" }) {
        SCOPED_TRACE(name);
        ActionObject* object = action("empty.json", name);
        ASSERT_NE(object, nullptr);
        object->play();
        frames(1); // a new timer starts its clock
        for (int i = 0; i < 3; ++i) {
            // A time past the end makes the next check find the animation finished. Looping ones
            // restart at 0 and keep playing, while the other keeps 5 and stops.
            object->setCurrentTime(5);
            frames(1);
            EXPECT_FLOAT_EQ(object->getCurrentTime(), object->getLoop() ? 0 : 5);
            EXPECT_EQ(object->isPlaying(), object->getLoop());
        }
        object->stop();
    }

    // A looping turn over 0.5 s comes round again.
    loadJson("animated.json", readFixture("animated.json"));
    ActionObject* spin = action("animated.json", "spin");
    ASSERT_NE(spin, nullptr);
    spin->play();
    // Six frames put the turn at 45. A few more carry it round to the start, so it reads below 45
    // while still playing.
    frames(6);
    EXPECT_NEAR(spinner->getRotation(), 45, 1e-3f);
    frames(1);
    EXPECT_TRUE(spin->isPlaying());
    frames(3);
    EXPECT_LT(spinner->getRotation(), 45) << "started over";
    spin->stop();

    // A shorter unit time makes every track shorter.
    ActionObject* intro = action("animated.json", "intro");
    ASSERT_NE(intro, nullptr);
    // The object's unit time is passed on to each of its nodes.
    intro->setUnitTime(0.05f);
    EXPECT_FLOAT_EQ(intro->getUnitTime(), 0.05f);
    for (unsigned int i = 0; i < intro->getActionNodeList()->count(); ++i)
        EXPECT_FLOAT_EQ(
            static_cast<ActionNode*>(intro->getActionNodeList()->objectAtIndex(i))->getUnitTime(), 0.05f);
    intro->play();
    // Six frames are 0.5 s, and with half the unit time that is where the first move ended, at 1.0
    // s, before.
    frames(6);
    EXPECT_NEAR(mover->getPositionX(), 100, 1e-3f) << "the first move now takes 0.5 s";
    EXPECT_NEAR(spinner->getRotation(), 90, 1e-3f);
}

TEST_F(ActionObjectTest, NodesAddedByHandAndADestroyedTree)
{
    // This object is made by hand, not read from an export, so it belongs to no file in the
    // manager.
    auto* object = kept(new ActionObject());
    object->release();
    EXPECT_STREQ(object->getName(), "");
    EXPECT_FALSE(object->getLoop());
    EXPECT_FLOAT_EQ(object->getUnitTime(), 0.1f);
    EXPECT_FLOAT_EQ(object->getCurrentTime(), 0);
    // Add and remove ignore null nodes, and a null name leaves the empty one.
    object->addActionNode(nullptr);
    object->removeActionNode(nullptr);
    EXPECT_EQ(object->getActionNodeList()->count(), 0u);
    object->setName(nullptr);
    EXPECT_STREQ(object->getName(), "");

    // The unit time is set before the node is added, and adding copies it onto the node. Frames 0
    // to 5 at 0.2 s make a 1.0 s move, so 0.5 s in, x is 50.
    object->setUnitTime(0.2f);
    auto* node = kept(new ActionNode());
    node->release();
    node->initWithDictionary(parse(R"({"ActionTag": 11, "actionframelist": [
        {"frameid": 0, "positionx": 0}, {"frameid": 5, "positionx": 100}]})"),
        root);
    object->addActionNode(node);
    EXPECT_FLOAT_EQ(node->getUnitTime(), 0.2f);
    object->play();
    frames(6);
    EXPECT_NEAR(mover->getPositionX(), 50, 1e-3f);
    // Removing the node while playing empties the list.
    object->removeActionNode(node);
    EXPECT_EQ(object->getActionNodeList()->count(), 0u);
    object->stop();

    // The tree goes while its animations play: nothing is touched, the check finds every node done.
    loadJson("animated.json", readFixture("animated.json"));
    ActionObject* intro = action("animated.json", "intro");
    ASSERT_NE(intro, nullptr);
    intro->play();
    frames(2);
    root->removeFromParent();
    // The fixture's pointers are cleared so nothing later can reach the removed widgets.
    root = mover = spinner = fader = nullptr;
    frames(3);
    EXPECT_FALSE(intro->isPlaying());
    // Playing, posing and stopping with no widgets left must all pass without touching any.
    intro->play();
    intro->updateToFrameByTime(1);
    frames(3);
    intro->stop();
}

TEST_F(ActionObjectTest, APurgedManagerIsReplacedByANewEmptyOne)
{
    loadJson("animated.json", readFixture("animated.json"));
    ActionManager* first = ActionManager::shareManager();
    EXPECT_EQ(ActionManager::shareManager(), first);
    EXPECT_NE(action("animated.json", "intro"), nullptr);
    ActionManager::purge();
    // A second purge with no manager left must pass too, and action() then reaches a new manager
    // that holds none of the earlier files.
    ActionManager::purge();
    EXPECT_EQ(action("animated.json", "intro"), nullptr);
}

// Writes the fixture export both as JSON and as a compressed binary container into a temporary
// folder on the search path, so the GUI reader can load either one by relative path.
class ActionReaderHandOffTest : public ActionObjectTest {
protected:
    void SetUp() override
    {
        ActionObjectTest::SetUp();
        const std::string json = readFixture("animated.json");
        const std::vector<unsigned char> container
            = lark::test::writeStudioContainer(json, lark::test::StudioBlock::Compressed);
        folder.write("ui/animated.json", json);
        folder.write("ui/animated.csb", std::string(container.begin(), container.end()));
        LKFileUtils::sharedFileUtils()->addSearchPath((folder.path() + "/").c_str());
    }

    void TearDown() override
    {
        // The reader goes first, then the file utils, both before the fixture's own teardown: the
        // reverse of the setup order.
        GUIReader::purge();
        LKFileUtils::purgeFileUtils();
        ActionObjectTest::TearDown();
    }

    TemporaryFolder folder;
};

TEST_F(ActionReaderHandOffTest, EveryExportReadHandsItsAnimationsOver)
{
    const struct {
        const char* file;
        const char* key;
    } cases[] = { { "ui/animated.json", "animated.json" }, { "ui/animated.csb", "animated.csb" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The extension decides which reader is used.
        const bool binary = std::string(c.file).find(".csb") != std::string::npos;
        ui::Widget* tree = binary ? GUIReader::shareReader()->widgetFromBinaryFile(c.file)
                                  : GUIReader::shareReader()->widgetFromJsonFile(c.file);
        ASSERT_NE(tree, nullptr);
        scene->addChild(tree);
        ui::Widget* widget = ui::UIHelper::seekWidgetByName(tree, "mover");
        ASSERT_NE(widget, nullptr);
        // The reader registers the animations under the bare name, not under the path it was
        // given.
        EXPECT_EQ(action(c.file, "intro"), nullptr);
        ActionObject* intro = ActionManager::shareManager()->playActionByName(c.key, "intro");
        ASSERT_NE(intro, nullptr);
        EXPECT_NE(action(c.key, "spin"), nullptr);
        frames(6);
        EXPECT_NEAR(widget->getPositionX(), 50, 1e-3f);
        EXPECT_NEAR(mover->getPositionX(), 0, 1e-3f) << "the fixture's own tree is not the export's";
        intro->stop();
        // Each pass removes its tree, so the scene holds one export at a time.
        tree->removeFromParent();
    }
}

} // namespace
