// Scene exports as JSON and as their binary twin (made from the JSON by the test writer), with
// render, attribute, audio and controller components and triggers; the components on their own.

#include "AudioFixtures.h"
#include "RecordingScriptEngine.h"
#include "SceneRenderer.h"
#include "StudioContainerWriter.h"
#include "TemporaryFolder.h"

#include "audio/LSAudioManager.h"
#include "audio/LSLongAudioSource.h"
#include "audio/LSStreamingPlayer.h"
#include "audio/SimpleAudioEngine.h"
#include "audio/native/SimpleAudioEngine.h"
#include "base/LKArray.h"
#include "scene/LKScheduler.h"
#include <cstring>
#include "base/LKFileUtils.h"
#include "nodes/LKParticleSystemQuad.h"
#include "nodes/LKTMXTiledMap.h"
#include "render/LKSprite.h"
#include "render/LKSpriteFrameCache.h"
#include "scene/LKTouchDispatcher.h"
#include "studio/ComponentSerialData.h"
#include "studio/LKArmature.h"
#include "studio/LKArmatureAnimation.h"
#include "studio/LKArmatureDataManager.h"
#include "studio/LKComAttribute.h"
#include "studio/LKComAudio.h"
#include "studio/LKComController.h"
#include "studio/LKComRender.h"
#include "studio/ObjectFactory.h"
#include "studio/SceneReader.h"
#include "studio/StudioJson.h"
#include "studio/TriggerMng.h"
#include "studio/TriggerObj.h"
#include "ui/GUIReader.h"
#include "ui/TouchGroup.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sstream>

using namespace lark;
using namespace lark::extension;

namespace {

// Reads the whole file as raw bytes; if the file cannot be opened, nothing is copied and the
// result is an empty string.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Test parts of triggers: a condition answering from a table, an action counting its calls.
std::vector<bool> g_answers;
// g_detected counts detect calls across every TestCondition and is the index of the next answer;
// g_done counts done calls across every TestAction.
int g_detected = 0;
int g_done = 0;

// SetUp registers this class under its own name, so a trigger's "classname": "TestCondition" entry
// builds one.
class TestCondition : public BaseTriggerCondition {
public:
    // The instance is autoreleased, so whoever keeps it must retain it before the pool drains.
    static LKObject* createInstance()
    {
        auto* condition = new TestCondition();
        condition->autorelease();
        return condition;
    }
    bool detect() override
    {
        // Each call uses up one answer, and past the end of g_answers the answer is false. For
        // example, with answers {false, true}, the first call reads index 0 (false), the second
        // reads index 1 (true), and a third returns false.
        const size_t at = static_cast<size_t>(g_detected++);
        return at < g_answers.size() && g_answers[at];
    }
};

class TestAction : public BaseTriggerAction {
public:
    static LKObject* createInstance()
    {
        auto* action = new TestAction();
        action->autorelease();
        return action;
    }
    // Counts calls so a test can see whether a disabled trigger still runs its actions.
    void done() override { ++g_done; }
};

// A null node gives null, so chained lookups such as componentOf(root->getChildByTag(17), …) fail
// at an assertion instead of dereferencing null.
LKComponent* componentOf(LKNode* node, const char* name) { return node ? node->getComponent(name) : nullptr; }

// The handlers a dispatcher holds, standard and targeted.
struct DispatcherAccess : LKTouchDispatcher {
    static unsigned int handlers(LKTouchDispatcher* dispatcher)
    {
        // Members reached through pointers to members: the dispatcher is no DispatcherAccess.
        LKArray* LKTouchDispatcher::*standard = &DispatcherAccess::m_pStandardHandlers;
        LKArray* LKTouchDispatcher::*targeted = &DispatcherAccess::m_pTargetedHandlers;
        // Summing both lists lets a test see one registration whichever list the touch mode puts
        // it in; both arrays must exist on the dispatcher.
        return (dispatcher->*standard)->count() + (dispatcher->*targeted)->count();
    }
};

// Counts frame updates to prove the owner passes its scheduled update on to its components.
class CountingComponent : public LKComponent {
public:
    void update(float) override { ++updates; }
    int updates = 0;
};

class SceneReaderTest : public lark::testing::SceneRendererTest {
protected:
    // Registration repeats in every test, but the factory keeps a name's first registration, so
    // later calls change nothing. The counters are reset so each test reads only its own detect
    // and done calls.
    void SetUp() override
    {
        SceneRendererTest::SetUp();
        for (const char* name : { "TestCondition", "TestAction" }) {
            ObjectFactory::TInfo info;
            info._class = name;
            info._fun = std::string(name) == "TestCondition" ? &TestCondition::createInstance
                                                            : &TestAction::createInstance;
            ObjectFactory::getInstance()->registerType(info);
        }
        g_answers.clear();
        g_detected = g_done = 0;
        // The path is resolved against the working directory, so the tests must run where a
        // "fixtures" folder exists.
        const std::string fixtures = std::filesystem::absolute("fixtures").string();
        sceneJson = readText(fixtures + "/scene/scene.json");
        // Turns the fixture JSON into its binary container under the temporary folder, so every
        // test can load "scene.csb" next to "scene/scene.json".
        writeBinary("scene.csb", sceneJson);
        // Both folders go on the search path, so bare names resolve to files the tests write, and
        // "scene/…" names resolve to the fixtures.
        LKFileUtils::sharedFileUtils()->addSearchPath((folder.path() + "/").c_str());
        LKFileUtils::sharedFileUtils()->addSearchPath((fixtures + "/").c_str());
    }
    // The shared readers, armature data, frame cache and file utilities are purged so that the
    // next test loads everything fresh. Pending streaming audio events are delivered before the
    // base teardown runs.
    void TearDown() override
    {
        SceneReader::purge();
        GUIReader::purge();
        LKArmatureDataManager::purge();
        LKSpriteFrameCache::purgeSharedSpriteFrameCache();
        LSStreamingPlayer::deliverPendingEvents();
        LKFileUtils::purgeFileUtils();
        SceneRendererTest::TearDown();
    }
    // Wraps json in a container with the Stored block kind and writes the bytes under name in the
    // temporary folder.
    void writeBinary(const std::string& name, const std::string& json)
    {
        const std::vector<unsigned char> bytes = lark::test::writeStudioContainer(json, lark::test::StudioBlock::Stored);
        folder.write(name, std::string(bytes.begin(), bytes.end()));
    }
    // The scene, cleaned up at the end of the test: its particles and controller owners schedule
    // themselves when made.
    LKNode* load(const char* name, int attach = ATTACH_EMPTY_NODE)
    {
        // Null results pass straight through, which the bad-file test relies on.
        return offStage.keep(SceneReader::sharedSceneReader()->createNodeWithSceneFile(name, attach));
    }

    lark::testing::LoopbackAudio audio;
    // Holds the files the tests write; SetUp puts it on the search path.
    TemporaryFolder folder;
    // The fixture text, kept so tests can rewrite the same scene under other binary names.
    std::string sceneJson;
};

TEST_F(SceneReaderTest, BothFormsBuildTheFixtureScene)
{
    // Each check below runs once for the JSON export and once for its binary twin, so the two
    // readers must agree.
    for (const char* name : { "scene/scene.json", "scene.csb" }) {
        SCOPED_TRACE(name);
        LKNode* root = load(name);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getTag(), 10);
        // The root keeps its attribute component but never shows a render component.
        auto* rootStats = dynamic_cast<LKComAttribute*>(componentOf(root, "rootStats"));
        ASSERT_NE(rootStats, nullptr);
        EXPECT_EQ(rootStats->getInt("hp"), 12);
        EXPECT_EQ(componentOf(root, "backdrop"), nullptr);
        // The root keeps five children: the ones with tags 11, 13, 14, 15 and 17 that these tests
        // look up.
        EXPECT_EQ(root->getChildrenCount(), 5u) << "the object of another class is dropped";

        LKNode* pair = root->getChildByTag(11);
        ASSERT_NE(pair, nullptr);
        EXPECT_TRUE(pair->getPosition().equals(LKPoint(5, 6)));
        EXPECT_FLOAT_EQ(pair->getScaleX(), 2.0f);
        EXPECT_FLOAT_EQ(pair->getScaleY(), 3.0f);
        EXPECT_FLOAT_EQ(pair->getRotation(), 30.0f);
        EXPECT_EQ(pair->getZOrder(), 2);
        // Attach 0: only the second render component, a sheet frame named after its class.
        EXPECT_EQ(componentOf(pair, "first"), nullptr);
        auto* render = dynamic_cast<LKComRender*>(componentOf(pair, "LKSprite"));
        ASSERT_NE(render, nullptr);
        ASSERT_NE(render->getNode(), nullptr);
        EXPECT_EQ(render->getNode()->getParent(), pair);
        EXPECT_TRUE(render->getNode()->getContentSize().equals(LKSize(8, 8)));
        // Loading the sheet frame leaves btn_ok.png in the shared frame cache, which TearDown
        // purges.
        EXPECT_NE(LKSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("btn_ok.png"), nullptr);
        auto* stats = dynamic_cast<LKComAttribute*>(componentOf(pair, "stats"));
        ASSERT_NE(stats, nullptr);
        EXPECT_STREQ(stats->getCString("title"), "knight");

        LKNode* flame = pair->getChildByTag(12);
        ASSERT_NE(flame, nullptr);
        EXPECT_FALSE(flame->isVisible());
        auto* particleRender = dynamic_cast<LKComRender*>(componentOf(flame, "LKParticleSystemQuad"));
        ASSERT_NE(particleRender, nullptr);
        // The particle render node sits at its owner's origin instead of taking a position of its
        // own.
        EXPECT_TRUE(particleRender->getNode()->getPosition().equals(LKPoint(0, 0)));

        LKNode* land = root->getChildByTag(13);
        ASSERT_NE(land, nullptr);
        auto* map = dynamic_cast<LKComRender*>(componentOf(land, "LKTMXTiledMap"));
        ASSERT_NE(map, nullptr);
        EXPECT_NE(dynamic_cast<LKTMXTiledMap*>(map->getNode()), nullptr);
        EXPECT_NE(dynamic_cast<LKComController*>(componentOf(land, "LKComController")), nullptr);
        auto* music = dynamic_cast<LKComAudio*>(componentOf(land, "LKBackgroundAudio"));
        ASSERT_NE(music, nullptr);
        // The loop flag starts background music at load time, and the audio manager's loop count
        // for that music is negative.
        EXPECT_TRUE(music->isLoop());
        EXPECT_TRUE(LarkSound::SimpleAudioEngine::sharedEngine()->isBackgroundMusicPlaying());
        ASSERT_NE(lark::audio::SimpleAudioEngine::audioManager()->backgroundMusic(), nullptr);
        EXPECT_LT(lark::audio::SimpleAudioEngine::audioManager()->backgroundMusic()->numberOfLoops(), 0);

        LKNode* actors = root->getChildByTag(14);
        ASSERT_NE(actors, nullptr);
        auto* gui = dynamic_cast<LKComRender*>(componentOf(actors, "gui"));
        ASSERT_NE(gui, nullptr);
        auto* group = dynamic_cast<ui::TouchGroup*>(gui->getNode());
        ASSERT_NE(group, nullptr);
        EXPECT_NE(group->getWidgetByName("panel"), nullptr);

        // The ".jpg" sprite is dropped; the audio entry without file stays only in the binary form.
        LKNode* faulty = root->getChildByTag(15);
        ASSERT_NE(faulty, nullptr);
        EXPECT_EQ(componentOf(faulty, "photo"), nullptr);
        // Compares two booleans: the fileless audio component must exist exactly when the binary
        // form was read.
        EXPECT_EQ(componentOf(faulty, "silent") != nullptr, std::string(name) == "scene.csb");

        // Tag 12 belongs to a grandchild, so getNodeByTag must search below the root's direct
        // children of the last scene loaded.
        EXPECT_EQ(SceneReader::sharedSceneReader()->getNodeByTag(12), flame);
        // Stopping the music on every pass means the next load and the next test start with no
        // music playing.
        LarkSound::SimpleAudioEngine::sharedEngine()->stopBackgroundMusic();
    }
}

TEST_F(SceneReaderTest, ArmatureComponentPlaysItsSelectedAction)
{
    LKNode* root = load("scene/scene.json");
    ASSERT_NE(root, nullptr);
    // The armature is the export's first, and plays the selected movement at once.
    auto* render = dynamic_cast<LKComRender*>(componentOf(root->getChildByTag(17), "LKArmature"));
    ASSERT_NE(render, nullptr);
    auto* armature = dynamic_cast<LKArmature*>(render->getNode());
    ASSERT_NE(armature, nullptr);
    EXPECT_STREQ(armature->getName().c_str(), "gem");
    // getCurrentMovementID is compared as a string, so "glow" must be the movement already
    // selected after loading.
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "glow");
}

TEST_F(SceneReaderTest, AttachRenderNodeMakesTheRenderNodeTheGameObject)
{
    for (const char* name : { "scene/scene.json", "scene.csb" }) {
        SCOPED_TRACE(name);
        // With ATTACH_RENDER_NODE the render node stands in for the game object. So the child with
        // tag 11 is the sprite itself, it carries no LKSprite component, its other components move
        // onto it, and its particle child with tag 12 becomes the sprite's own child.
        LKNode* root = load(name, ATTACH_RENDER_NODE);
        ASSERT_NE(root, nullptr);
        auto* pair = dynamic_cast<LKSprite*>(root->getChildByTag(11));
        ASSERT_NE(pair, nullptr) << "the second sprite's node is the game object";
        EXPECT_TRUE(pair->getContentSize().equals(LKSize(8, 8)));
        EXPECT_EQ(componentOf(pair, "LKSprite"), nullptr);
        EXPECT_NE(componentOf(pair, "stats"), nullptr);
        EXPECT_NE(dynamic_cast<LKParticleSystemQuad*>(pair->getChildByTag(12)), nullptr);
        LarkSound::SimpleAudioEngine::sharedEngine()->stopBackgroundMusic();
    }
}

TEST_F(SceneReaderTest, FileNamesAndBadFilesGiveNullAndKeepTheLastScene)
{
    LKNode* first = load("scene/scene.json");
    ASSERT_NE(first, nullptr);
    // Kept alive on purpose while later loads replace the reader's current scene; it is released
    // at the end.
    first->retain();
    // The extension matches without regard to case here ("UPPER.JSON", and "scene.CsB" below).
    folder.write("UPPER.JSON", R"({"classname": "LKNode", "x": 1})");
    folder.write("broken.json", R"({"classname": )");
    folder.write("empty.json", "");
    folder.write("array.csb", "");
    writeBinary("scene.CsB", sceneJson);
    // A well-formed container around "{}" still fails, since there is no class to build.
    writeBinary("bare.csb", "{}");
    folder.write("junk.csb", "not a container at all");
    EXPECT_NE(load("UPPER.JSON"), nullptr);
    EXPECT_NE(load("scene.CsB"), nullptr);
    for (const char* bad : { "broken.json", "empty.json", "array.csb", "bare.csb", "junk.csb",
                             "missing.json", "scene.XML", "noextension", static_cast<const char*>(nullptr) }) {
        SCOPED_TRACE(bad ? bad : "null");
        EXPECT_EQ(load(bad), nullptr);
    }
    LKNode* last = load("scene/scene.json");
    for (const char* bad : { "broken.json", "bare.csb" })
        load(bad);
    // Failed loads after a good one leave getNodeByTag answering from the last scene that loaded.
    EXPECT_EQ(SceneReader::sharedSceneReader()->getNodeByTag(10), last);
    first->release();
    LarkSound::SimpleAudioEngine::sharedEngine()->stopBackgroundMusic();
}

TEST_F(SceneReaderTest, JsonDefaultsNullElementsAndTagSearch)
{
    // Components "a" and "b" sit around a null entry, child 7 carries three unnamed attributes,
    // and a null game object comes before tag 8.
    folder.write("small.json", R"({"classname": "LKNode", "objecttag": 5,
        "components": [{"classname": "LKComAttribute", "name": "a",
                        "fileData": {"path": "scene/attributes.json", "resourceType": 0}},
                       null,
                       {"classname": "LKComAttribute", "name": "b",
                        "fileData": {"path": "scene/attributes.json", "resourceType": 0}}],
        "gameobjects": [{"classname": "LKNode", "objecttag": 7,
                         "gameobjects": [{"classname": "LKNode", "objecttag": 5}],
                         "components": [
                           {"classname": "LKComAttribute", "fileData": {"path": "scene/attributes.json", "resourceType": 0}},
                           {"classname": "LKComAttribute", "fileData": {"path": "scene/attributes.json", "resourceType": 0}},
                           {"classname": "LKComAttribute", "fileData": {"path": "scene/attributes.json", "resourceType": 1}}]},
                        {"classname": "LKNode"}, null, {"classname": "LKNode", "objecttag": 8}]})");
    LKNode* root = load("small.json");
    ASSERT_NE(root, nullptr);
    EXPECT_NE(componentOf(root, "a"), nullptr);
    EXPECT_EQ(componentOf(root, "b"), nullptr) << "a null element ends the list";
    EXPECT_EQ(root->getChildrenCount(), 2u) << "a null game object ends the list";
    LKNode* seven = root->getChildByTag(7);
    ASSERT_NE(seven, nullptr);
    // The first two unnamed attributes both take the default name "LKComAttribute", so only the
    // first is added; the third uses resourceType 1.
    EXPECT_NE(componentOf(seven, "LKComAttribute"), nullptr) << "the second of one name is refused";
    LKNode* plain = static_cast<LKNode*>(root->getChildren()->objectAtIndex(1));
    // Without "objecttag" the tag is -1, and without a visibility entry the node stays visible.
    EXPECT_EQ(plain->getTag(), -1);
    EXPECT_TRUE(plain->isVisible());
    // The root first, then depth first.
    SceneReader* reader = SceneReader::sharedSceneReader();
    // Both the root and the grandchild under 7 carry tag 5; the root is checked first, so it wins.
    // The order is root 5, node 7, its child 5, then plain -1, so -1 finds plain.
    EXPECT_EQ(reader->getNodeByTag(5), root);
    EXPECT_EQ(reader->getNodeByTag(-1), plain);
    EXPECT_EQ(reader->getNodeByTag(99), nullptr);
    // The version string is a fixed value that the tests pin.
    EXPECT_STREQ(SceneReader::sceneReaderVersion(), "1.2.0.0");
}

TEST_F(SceneReaderTest, TheReaderForgetsASceneThatIsGone)
{
    // This test builds the scene directly with its own pool instead of through load, so nothing
    // else holds a reference to the root.
    LKPoolManager::sharedPoolManager()->push();
    LKNode* root = SceneReader::sharedSceneReader()->createNodeWithSceneFile("scene.csb");
    ASSERT_NE(root, nullptr);
    EXPECT_NE(SceneReader::sharedSceneReader()->getNodeByTag(10), nullptr);
    // Dropped as a game drops a tree: cleaned up, then let go.
    root->cleanup();
    LKPoolManager::sharedPoolManager()->pop();
    // Once the pool pop has let the root go, the reader answers null instead of returning the gone
    // node.
    EXPECT_EQ(SceneReader::sharedSceneReader()->getNodeByTag(10), nullptr);
}

TEST_F(SceneReaderTest, BinaryMembersOutOfPlaceAreSkipped)
{
    // Position 15 not named "components": no root components, game objects still built. Objects
    // too short for their positions read what they have.
    writeBinary("short.csb", R"({"classname": "LKNode", "a": 1, "b": 2, "c": 3, "d": 4, "e": 5, "f": 6,
        "g": 7, "h": 8, "i": 9, "j": 10,
        "gameobjects": [{"n": "x", "classname": "LKNode", "objecttag": 4},
                        {"classname": "LKNode"},
                        {"n": "x", "classname": "LKSprite", "objecttag": 6}],
        "k": 0, "Triggers": [], "l": 0,
        "notcomponents": [{"t": 0, "classname": "LKComAttribute", "n": "",
                           "fileData": {"path": "scene/attributes.json", "plistFile": "", "resourceType": 0}}]})");
    // Of the three game objects, only the first, tag 4, becomes a child.
    LKNode* root = load("short.csb");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(componentOf(root, "LKComAttribute"), nullptr);
    ASSERT_EQ(root->getChildrenCount(), 1u);
    EXPECT_EQ(static_cast<LKNode*>(root->getChildren()->objectAtIndex(0))->getTag(), 4);
    // A binary object with only a class name builds a node with no children.
    writeBinary("tiny.csb", R"({"classname": "LKNode"})");
    LKNode* tiny = load("tiny.csb");
    ASSERT_NE(tiny, nullptr);
    EXPECT_EQ(tiny->getChildrenCount(), 0u);
}

TEST_F(SceneReaderTest, NativeTriggersIndexEventsOnceAndDetectInOrder)
{
    for (const char* name : { "scene/scene.json", "scene.csb" }) {
        SCOPED_TRACE(name);
        // Resetting the manager keeps the JSON pass's triggers from being counted in the binary
        // pass.
        TriggerMng::destroyInstance();
        ASSERT_NE(load(name), nullptr);
        LKArray* woken = TriggerMng::getInstance()->get(3);
        ASSERT_NE(woken, nullptr);
        ASSERT_EQ(woken->count(), 1u);
        auto* trigger = static_cast<TriggerObj*>(woken->objectAtIndex(0));
        // The fixture lists events 3, -1, 3: the -1 is dropped, and the duplicate 3 stays in the
        // event list. The trigger is still indexed under 3 only once, so the list read above holds
        // one entry.
        EXPECT_EQ(trigger->getEvents(), (std::vector<int> { 3, 3 }));
        EXPECT_EQ(TriggerMng::getInstance()->getTriggerObj(1), trigger);
        EXPECT_EQ(trigger->getConditions()->count(), 1u);
        EXPECT_EQ(trigger->getActions()->count(), 1u);
        LarkSound::SimpleAudioEngine::sharedEngine()->stopBackgroundMusic();
    }
}

TEST_F(SceneReaderTest, TriggerDetectStopsAtTheFirstTrueCondition)
{
    TriggerObj* trigger = TriggerObj::create();
    rapidjson::Document document;
    const std::string text = R"({"id": 5, "conditions": [{"classname": "TestCondition"}, {"classname": "TestCondition"},
        {"classname": "TestCondition"}, {"classname": "TestAction"}, {"classname": "Nothing"}, {}],
        "actions": [{"classname": "TestAction"}, {"classname": "TestCondition"}], "events": [{"id": 2}]})";
    ASSERT_TRUE(parseStudioJson(document, text.data(), text.size()));
    // Only entries whose class is a condition are kept as conditions, which gives 3. The
    // TestAction entry, the unknown "Nothing" and the empty object are dropped. Actions keep only
    // the TestAction.
    trigger->serialize(document);
    EXPECT_EQ(trigger->getId(), 5u);
    EXPECT_EQ(trigger->getConditions()->count(), 3u);
    EXPECT_EQ(trigger->getActions()->count(), 1u);
    g_answers = { false, true, false };
    // Answers false then true: detect stops after the second condition, so the third answer is
    // never read and g_detected is 2.
    EXPECT_TRUE(trigger->detect());
    EXPECT_EQ(g_detected, 2);
    trigger->done();
    EXPECT_EQ(g_done, 1);
    trigger->setEnabled(false);
    // A disabled trigger reports true without asking any condition, and done runs no action; both
    // counters stay unchanged.
    EXPECT_TRUE(trigger->detect());
    trigger->done();
    EXPECT_EQ(g_done, 1);
    EXPECT_EQ(g_detected, 2);
    // Two triggers of one id: both indexed, the later kept by id.
    TriggerObj* other = TriggerObj::create();
    // Serialized from the same document, other also has id 5, so it becomes the trigger kept under
    // that id.
    other->serialize(document);
    TriggerMng* manager = TriggerMng::getInstance();
    EXPECT_TRUE(manager->add(2, trigger));
    EXPECT_TRUE(manager->add(2, other));
    // Adding the same trigger again under one event still returns true, but the list keeps one
    // entry for it, so the count is 2.
    EXPECT_TRUE(manager->add(2, other));
    EXPECT_EQ(manager->get(2)->count(), 2u);
    manager->removeAll();
    EXPECT_EQ(manager->get(2), nullptr);
    // removeAll drops the event index and also empties the trigger's conditions.
    EXPECT_EQ(trigger->getConditions()->count(), 0u);
}

TEST_F(SceneReaderTest, WithAScriptEngineTheListGoesToTheConfigurationHook)
{
    auto* engine = lark::testing::RecordingScriptEngine::install();
    ASSERT_NE(load("scene.csb"), nullptr);
    ASSERT_NE(load("scene/scene.json"), nullptr);
    folder.write("plain.json", R"({"classname": "LKNode"})");
    ASSERT_NE(load("plain.json"), nullptr);
    // Two scenes with "Triggers" give two calls; plain.json has no such list, so it adds no call.
    ASSERT_EQ(engine->count("parseConfig"), 2u) << "no \"Triggers\", no call";
    std::vector<std::string> texts;
    for (const auto& call : engine->calls) {
        if (call.name == "parseConfig") {
            // Each configuration call carries 1 as its number argument.
            EXPECT_EQ(call.a, 1);
            texts.push_back(call.text);
        }
    }
    // The trigger list is passed to the script engine as compact JSON with the data items in
    // document order. Both export forms produce the same text.
    EXPECT_EQ(texts[0], R"([{"id":1,"conditions":[{"classname":"TestCondition","dataitems":[{"key":"count","value":3},)"
                        R"({"key":"ratio","value":2.5},{"key":"name","value":"door"}]}],)"
                        R"("actions":[{"classname":"TestAction","dataitems":[]}],"events":[{"id":3},{"id":-1},{"id":3}]}])");
    EXPECT_EQ(texts[1], texts[0]);
    EXPECT_EQ(TriggerMng::getInstance()->get(3), nullptr) << "the scripts own the triggers";
    LarkSound::SimpleAudioEngine::sharedEngine()->stopBackgroundMusic();
}

// Same setup as SceneReaderTest, under its own name for the tests of single components.
class ComponentTest : public SceneReaderTest { };

TEST_F(ComponentTest, AttributesPreferValuesSetInCodeOfTheirOwnType)
{
    LKComAttribute* attribute = LKComAttribute::create();
    ASSERT_TRUE(attribute->parse(LKFileUtils::sharedFileUtils()->fullPathForFilename("scene/attributes.json")));
    EXPECT_EQ(attribute->getInt("hp"), 12);
    EXPECT_FLOAT_EQ(attribute->getFloat("speed"), 1.5f);
    EXPECT_TRUE(attribute->getBool("alive"));
    attribute->setInt("hp", 3);
    EXPECT_EQ(attribute->getInt("hp"), 3);
    attribute->setFloat("f", 2.5f);
    // A typed getter returns the given default when the key holds another type: "f" holds a float,
    // so getInt gives 9. After setBool, getFloat gives its default.
    EXPECT_EQ(attribute->getInt("f", 9), 9);
    EXPECT_FLOAT_EQ(attribute->getFloat("f"), 2.5f);
    attribute->setBool("f", true);
    EXPECT_FLOAT_EQ(attribute->getFloat("f", -1.0f), -1.0f);
    attribute->setCString("s", "text");
    EXPECT_STREQ(attribute->getCString("s"), "text");
    // A missing string key gives null, or the default when one is passed.
    EXPECT_EQ(attribute->getCString("missing"), nullptr);
    EXPECT_STREQ(attribute->getCString("missing", "x"), "x");
    folder.write("bad.json", "{");
    // A failed parse, whether the JSON is broken or the file does not exist, returns false. Values
    // set in code remain (hp stays 3), but the parsed file's values are gone (speed falls back to
    // 4).
    EXPECT_FALSE(attribute->parse(folder / "bad.json"));
    EXPECT_FALSE(attribute->parse(folder / "none.json"));
    EXPECT_EQ(attribute->getInt("hp"), 3);
    EXPECT_EQ(attribute->getInt("speed", 4), 4) << "the old document is gone";
}

TEST_F(ComponentTest, SerializeRejectsMissingItems)
{
    // Each row gives one component entry and the serialize results expected from the attribute,
    // audio and render components.
    const struct {
        const char* json;
        bool attribute, audio, render;
    } cases[] = {
        { R"({"fileData": {"path": "scene/attributes.json", "resourceType": 0}})", false, false, false },
        { R"({"classname": "LKComAttribute"})", false, false, false },
        { R"({"classname": "LKComAttribute", "fileData": {"resourceType": 0}})", false, false, false },
        { R"({"classname": "LKComAttribute", "fileData": {"path": "scene/attributes.json"}})", false, false, false },
        { R"({"classname": "LKComAttribute", "fileData": {"path": "scene/attributes.json", "resourceType": 0}})", true,
          false, false },
        { R"({"classname": "LKComAudio", "fileData": {"path": "scene/music.wav", "resourceType": 0}})", false, true,
          false },
        { R"({"classname": "Other", "fileData": {"path": "scene/music.wav", "resourceType": 0}})", false, false, false },
        { R"({"classname": "LKSprite", "fileData": {"path": "scene/cells.png", "resourceType": 0}})", false, false,
          true },
        { R"({"classname": "LKSprite", "fileData": {"path": "scene/cells.jpg", "resourceType": 0}})", false, false,
          false },
        { R"({"classname": "LKSprite", "fileData": {"path": "scene/x.pvr.lkz", "resourceType": 0}})", false, false,
          false },
        { R"({"classname": "LKSprite", "fileData": {"path": "btn_ok.png", "plistFile": "scene/cells.txt", "resourceType": 1}})",
          false, false, false },
        { R"({"classname": "LKTMXTiledMap", "fileData": {"path": "btn_ok.png", "plistFile": "scene/cells.plist", "resourceType": 1}})",
          false, false, false },
        { R"({"classname": "LKArmature", "fileData": {"path": "hero.xml", "resourceType": 0}})", false, false, false },
        { R"({"classname": "GUIComponent", "fileData": {"path": "scene/none.json", "resourceType": 0}})", false, false,
          false },
        { R"({"classname": "LKSprite", "fileData": {"path": "scene/cells.png", "resourceType": 2}})", false, false,
          false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        rapidjson::Document document;
        ASSERT_TRUE(parseStudioJson(document, c.json, std::strlen(c.json)));
        ComponentSerialData data;
        data._rData = &document;
        EXPECT_EQ(LKComAttribute::create()->serialize(&data), c.attribute);
        EXPECT_EQ(LKComAudio::create()->serialize(&data), c.audio);
        EXPECT_EQ(LKComRender::create()->serialize(&data), c.render);
    }
    // Data without a document, and null data, both make serialize return false.
    ComponentSerialData none;
    EXPECT_FALSE(LKComRender::create()->serialize(&none));
    EXPECT_FALSE(LKComAudio::create()->serialize(nullptr));
    EXPECT_FALSE(LKComAttribute::create()->serialize(nullptr));
}

TEST_F(ComponentTest, SerializingAnEffectPreloadsItWithoutLoop)
{
    const char* json = R"({"classname": "LKComAudio", "name": "fx", "fileData": {"path": "scene/music.wav", "resourceType": 0}, "loop": 1})";
    rapidjson::Document document;
    ASSERT_TRUE(parseStudioJson(document, json, std::strlen(json)));
    ComponentSerialData data;
    data._rData = &document;
    LKComAudio* audioComponent = LKComAudio::create();
    audioComponent->setLoop(true);
    // Serializing an effect keeps the JSON name "fx". The loop flag ends up false even though both
    // the JSON and setLoop asked for a loop, and no background music starts.
    ASSERT_TRUE(audioComponent->serialize(&data));
    EXPECT_STREQ(audioComponent->getName(), "fx");
    EXPECT_FALSE(audioComponent->isLoop());
    // getFile holds a resolved path, so the test checks only that it contains the relative one.
    EXPECT_NE(std::string(audioComponent->getFile()).find("scene/music.wav"), std::string::npos);
    EXPECT_FALSE(LarkSound::SimpleAudioEngine::sharedEngine()->isBackgroundMusicPlaying());
}

TEST_F(ComponentTest, RenderComponentsAddTheirNodeToTheOwner)
{
    LKNode* owner = LKNode::create();
    LKComRender* empty = LKComRender::create();
    EXPECT_STREQ(empty->getName(), "LKComRender");
    EXPECT_TRUE(owner->addComponent(empty));
    // A render component with no node adds no child to its owner.
    EXPECT_EQ(owner->getChildrenCount(), 0u);
    LKNode* shown = LKNode::create();
    LKComRender* render = LKComRender::create(shown, "view");
    EXPECT_TRUE(owner->addComponent(render));
    EXPECT_EQ(shown->getParent(), owner);
    // Removing the component by name detaches its node, and setNode(nullptr) then leaves it
    // without one.
    owner->removeComponent("view");
    EXPECT_EQ(shown->getParent(), nullptr);
    render->setNode(nullptr);
    EXPECT_EQ(render->getNode(), nullptr);
}

TEST_F(ComponentTest, ControllersScheduleTheirOwnerAndRegisterTouchOnce)
{
    LKNode* owner = LKNode::create();
    LKScene* scene = LKScene::create();
    scene->addChild(owner);
    // Rendering the scene once before adding the controller, so the owner is already in a running
    // scene when it gets its controller.
    render(scene);
    LKComController* controller = LKComController::create();
    EXPECT_STREQ(controller->getName(), "LKComController");
    EXPECT_TRUE(owner->addComponent(controller));
    auto* counter = new CountingComponent();
    counter->autorelease();
    counter->setName("counter");
    owner->addComponent(counter);
    // One scheduler tick gives one update: adding the controller scheduled the owner, and the
    // owner passes the tick to its components.
    director->getScheduler()->update(1.0f / 60.0f);
    EXPECT_EQ(counter->updates, 1) << "the owner's update runs every frame";
    LKTouchDispatcher* touches = director->getTouchDispatcher();
    const unsigned int before = DispatcherAccess::handlers(touches);
    controller->setTouchEnabled(true);
    // Enabling touch twice still registers one handler.
    controller->setTouchEnabled(true);
    EXPECT_EQ(DispatcherAccess::handlers(touches), before + 1);
    controller->setTouchMode(1);
    controller->setTouchPriority(5);
    // Changing mode and priority while touch is enabled re-registers the handler without adding a
    // second one.
    EXPECT_EQ(DispatcherAccess::handlers(touches), before + 1);
    EXPECT_EQ(controller->getTouchPriority(), 5);
    controller->setTouchEnabled(false);
    // Disabling touch removes the handler, so the count returns to its earlier value.
    EXPECT_EQ(DispatcherAccess::handlers(touches), before);
    controller->setKeypadEnabled(true);
    EXPECT_TRUE(controller->isKeypadEnabled());
    controller->setKeypadEnabled(false);
    controller->setAccelerometerEnabled(true);
    controller->setAccelerometerEnabled(false);
    // Accelerometer and keypad flags follow their setters, and turning them off leaves them
    // reported off.
    EXPECT_FALSE(controller->isAccelerometerEnabled());
}

} // namespace
