// Playing a document's timelines at a fixed frame time.
#include "BuilderFixture.h"

#include "actions/LKActionEase.h"
#include "actions/LKActionInstant.h"
#include "actions/LKActionInterval.h"
#include "builder/LKBActions.h"
#include "base/LKString.h"
#include "base/LKWeakRef.h"
#include "builder/LKBAnimationManager.h"
#include "builder/LKBProtocols.h"
#include "builder/LKBSequence.h"

#include <typeinfo>

using namespace lark;
using namespace lark::extension;
using namespace lark::testing;

namespace {

// Keeps the name of every completed sequence in the order reported, with repeats, so a test can
// compare the whole list at once.
class RecordingDelegate : public LKBAnimationManagerDelegate {
public:
    // Copying into std::string keeps each recorded name readable after the manager's own string
    // changes or goes away.
    void sequenceNamedCompleted(const char* name) override { names.push_back(name); }
    std::vector<std::string> names;
};

// A node that is also the selector resolver, so it can stand as an animation manager's owner; it
// counts how often its one resolvable handler runs.
class CallbackOwner : public LKNode, public LKBSelectorResolver {
public:
    SEL_MenuHandler resolveMenuItemSelector(LKObject*, const char*) override { return nullptr; }
    SEL_CallFuncN resolveCallFuncSelector(LKObject*, const char* name) override
    {
        // Only "onHit" resolves to a handler; any other name yields null, as the menu and control
        // lookups always do.
        return std::string(name) == "onHit" ? callfuncN_selector(CallbackOwner::onHit) : nullptr;
    }
    SEL_LKControlHandler resolveControlSelector(LKObject*, const char*) override { return nullptr; }
    void onHit(LKNode*) { ++hits; }
    int hits = 0;
};

// The reader and manager are replaced on every call to play, so in a loop they always belong to
// the latest document read.
class AnimationManagerTest : public BuilderFixture {
protected:
    // A root whose one child animates the given tracks in sequence 0 ("main", of the duration).
    LKNode* play(std::vector<LKBTrackSpec> tracks, float duration = 2, std::vector<LKBPropertySpec> properties = {})
    {
        // The child is given the test's properties, so these are its base values before any track
        // plays.
        LKBNodeSpec child = nodeOf("LKNode", std::move(properties));
        child.animated = {{0, std::move(tracks)}};
        // The root is a plain node whose only child is the animated one; play returns that child,
        // not the root.
        LKBDocumentSpec document = documentOf(nodeOf("LKNode", {}, {child}));
        LKBSequenceSpec sequence;
        sequence.name = "main";
        sequence.duration = duration;
        document.sequences = {sequence};
        reader = newReader();
        // The manager is taken from the reader only after the read, so it is the one holding this
        // document's sequences and animated nodes.
        LKNode* root = show(read(reader, LKBDocumentWriter::write(document)));
        manager = reader->getAnimationManager();
        return childOf(root);
    }

    // Easing defaults to 1, which the cases below show moving linearly; easing 0 jumps to the next
    // value at once.
    static LKBKeyframeSpec key(float time, std::vector<float> values, int easing = 1)
    {
        return LKBKeyframeSpec {time, easing, 0, lkb::floats(std::move(values))};
    }

    // Actions count time from their second step: a step of no time starts them.
    void startActions() { director->getScheduler()->update(0); }

    LKBReader* reader = nullptr;
    LKBAnimationManager* manager = nullptr;
};

// A single keyframe needs no action: its value is set when the sequence starts, even though the
// keyframe sits at 0.5 s.
TEST_F(AnimationManagerTest, OneKeyframeSetsTheValueAndRunsNothing)
{
    LKNode* node = play({{"rotation", kTDegrees, {key(0.5f, {40})}}});
    ASSERT_NE(node, nullptr);
    manager->runAnimationsForSequenceNamed("main");
    EXPECT_FLOAT_EQ(node->getRotation(), 40);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

// Each case reads a fresh document, runs "main", steps to its time and compares one probed number
// within 1.0 of the expected one.
TEST_F(AnimationManagerTest, SegmentsFollowTheirKeyframes)
{
    struct Case {
        const char* what;
        LKBTrackSpec track;
        float at;
        float (*probe)(LKNode*);
        float expected;
    } cases[] = {
        {"easing 0 jumps at the segment's start", {"rotation", kTDegrees, {key(0, {0}, 0), key(1, {100})}}, 1.0f / 60,
            [](LKNode* n) { return n->getRotation(); }, 100},
        {"linear halfway", {"rotation", kTDegrees, {key(0, {0}), key(1, {100})}}, 0.5f,
            [](LKNode* n) { return n->getRotation(); }, 50},
        {"rotations take the long way", {"rotation", kTDegrees, {key(0, {350}), key(1, {10})}}, 0.5f,
            [](LKNode* n) { return n->getRotation(); }, 180},
        {"position in points", {"position", kTPosition, {key(0, {0, 0}), key(1, {100, 40})}}, 0.5f,
            [](LKNode* n) { return n->getPosition().x; }, 50},
        {"skew", {"skew", kTFloatXY, {key(0, {0, 0}), key(1, {20, 40})}}, 1.0f,
            [](LKNode* n) { return n->getSkewY(); }, 40},
        {"opacity", {"opacity", kTByte, {{0, 1, 0, lkb::byte(0)}, {1, 1, 0, lkb::byte(200)}}}, 1.0f,
            [](LKNode* n) { return float(n->getOpacity()); }, 200},
        {"visible flips 1.5 s into its segment, not before", {"visible", kTCheck, {{0.5f, 1, 0, lkb::check(true)}, {2, 1, 0, lkb::check(false)}}},
            1.9f, [](LKNode* n) { return float(n->isVisible()); }, 1},
        {"visible flips 1.5 s into its segment", {"visible", kTCheck, {{0.5f, 1, 0, lkb::check(true)}, {2, 1, 0, lkb::check(false)}}},
            2.1f, [](LKNode* n) { return float(n->isVisible()); }, 0},
    };
    // Worked case: rotation from 350 to 10 is interpolated as plain numbers, 350 + (10 − 350) ×
    // 0.5 = 180, not through 0. For visible, keys at 0.5 s and 2 s flip it only at 2 s, so 1.9 s
    // still shows 1 and 2.1 s shows 0.
    for (const Case& c : cases) {
        // The sequence lasts 3 s, longer than every probe time (at most 2.1 s), so no case sees
        // the sequence end; position starts at 0,0 so the position case moves from a known base.
        LKNode* node = play({c.track}, 3, {prop(kTPosition, "position", lkb::position(0, 0))});
        ASSERT_NE(node, nullptr) << c.what;
        manager->runAnimationsForSequenceNamed("main");
        startActions();
        advance(c.at);
        EXPECT_NEAR(c.probe(node), c.expected, 1.0f) << c.what;
        // Clearing the scene with cleanup drops the node and its actions, so the next case starts
        // with no leftover animation.
        scene->removeAllChildrenWithCleanup(true);
    }
}

// The tween moves the node from 60 to the first keyframe's 0 over 0.3 s, and every track and the
// completion are pushed back by that 0.3 s.
TEST_F(AnimationManagerTest, TweenDelaysTracksAndCompletion)
{
    LKNode* node = play({{"rotation", kTDegrees, {key(0, {0}), key(1, {90})}}}, 1);
    ASSERT_NE(node, nullptr);
    RecordingDelegate delegate;
    manager->setDelegate(&delegate);
    node->setRotation(60);
    manager->runAnimationsForSequenceIdTweenDuration(0, 0.3f);
    startActions();
    // At 0.3 s the tween has reached the first keyframe, 0.
    advance(0.3f);
    EXPECT_NEAR(node->getRotation(), 0, 1);
    // Total 0.8 s is 0.5 s into the 1 s track, so rotation is halfway from 0 to 90: 45.
    advance(0.5f);
    EXPECT_NEAR(node->getRotation(), 45, 1.5f);
    // Total 1.25 s is before the end at 1 + 0.3 = 1.3 s, so nothing has completed yet; the next
    // step to 1.35 s crosses it.
    advance(0.45f);
    EXPECT_TRUE(delegate.names.empty());
    advance(0.1f);
    EXPECT_EQ(delegate.names, (std::vector<std::string> {"main"}));
    // The delegate is a local, so it is detached before it goes out of scope.
    manager->setDelegate(nullptr);
}

// "first" names "second" as its chain by id 1; "second" chains nowhere, so playback stops after
// it.
TEST_F(AnimationManagerTest, ChainedSequencesStartWhenTheFirstCompletes)
{
    LKBDocumentSpec document = documentOf(nodeOf("LKNode"));
    LKBSequenceSpec first;
    first.name = "first";
    first.id = 0;
    first.duration = 0.5f;
    first.chained = 1;
    LKBSequenceSpec second;
    second.name = "second";
    second.id = 1;
    second.duration = 1;
    document.sequences = {first, second};
    LKBReader* r = newReader();
    show(read(r, LKBDocumentWriter::write(document)));
    LKBAnimationManager* m = r->getAnimationManager();
    RecordingDelegate delegate;
    m->setDelegate(&delegate);
    // Before any run there is no running name (null) while the last completed name is an empty
    // string, not null.
    EXPECT_EQ(m->getRunningSequenceName(), nullptr);
    EXPECT_STREQ(m->getLastCompletedSequenceName(), "");
    m->runAnimationsForSequenceNamed("first");
    // 0.6 s passes the 0.5 s end of "first": it is reported, recorded as last completed, and
    // "second" takes over.
    advance(0.6f);
    EXPECT_EQ(delegate.names, (std::vector<std::string> {"first"}));
    EXPECT_STREQ(m->getRunningSequenceName(), "second");
    EXPECT_STREQ(m->getLastCompletedSequenceName(), "first");
    // Total 1.6 s passes the end of "second" at 0.5 + 1 = 1.5 s, so both are reported and nothing
    // runs.
    advance(1.0f);
    EXPECT_EQ(delegate.names, (std::vector<std::string> {"first", "second"}));
    EXPECT_EQ(m->getRunningSequenceName(), nullptr);
    m->setDelegate(nullptr);
}

TEST_F(AnimationManagerTest, CallbackKeyframesReachTheOwnerOnly)
{
    // Builds a callback channel of one keyframe whose value is the selector name and the target
    // number written as a string.
    auto channelOf = [](int target, float time) {
        LKBSequenceProperty* channel = new LKBSequenceProperty();
        channel->autorelease();
        LKBKeyframe* keyframe = new LKBKeyframe();
        keyframe->autorelease();
        keyframe->setTime(time);
        LKArray* value = LKArray::create();
        value->addObject(LKString::create("onHit"));
        value->addObject(LKString::createWithFormat("%d", target));
        keyframe->setValue(value);
        channel->getKeyframes()->addObject(keyframe);
        return channel;
    };
    LKBAnimationManager* m = newReader()->getAnimationManager();
    // Target 2 without owner adds nothing; target 1 without root neither.
    EXPECT_EQ(m->actionForCallbackChannel(channelOf(2, 0)), nullptr);
    EXPECT_EQ(m->actionForCallbackChannel(channelOf(1, 0)), nullptr);
    CallbackOwner* owner = new CallbackOwner();
    owner->autorelease();
    m->setOwner(owner);
    // With an owner set, target 2 resolves "onHit" on it and the keyframe at 0.25 s becomes a
    // runnable action.
    auto* action = dynamic_cast<LKAction*>(m->actionForCallbackChannel(channelOf(2, 0.25f)));
    ASSERT_NE(action, nullptr);
    LKNode* runner = show(LKNode::create());
    runner->runAction(action);
    // 0.3 s passes the keyframe at 0.25 s, so the handler runs exactly once.
    advance(0.3f);
    EXPECT_EQ(owner->hits, 1);
}

TEST_F(AnimationManagerTest, EasingNumbers)
{
    LKBAnimationManager* m = newReader()->getAnimationManager();
    // The one inner action is passed to every call; what comes back is either it or an easing
    // wrapper around it.
    auto* inner = LKDelayTime::create(1);
    const std::type_info* expected[] = {&typeid(LKBEaseInstant), &typeid(LKDelayTime), &typeid(LKEaseIn),
        &typeid(LKEaseOut), &typeid(LKEaseInOut), &typeid(LKEaseElasticIn), &typeid(LKEaseElasticOut),
        &typeid(LKEaseElasticInOut), &typeid(LKEaseBounceIn), &typeid(LKEaseBounceOut), &typeid(LKEaseBounceInOut),
        &typeid(LKEaseBackIn), &typeid(LKEaseBackOut), &typeid(LKEaseBackInOut)};
    // Type 1 expects LKDelayTime, the inner action's own type, so that type hands the action back
    // unwrapped; types 2 to 13 wrap it in the listed easing.
    for (int type = 0; type < 14; ++type)
        EXPECT_EQ(typeid(*m->getEaseAction(inner, type, 2)), *expected[type]) << type;
    ::testing::internal::CaptureStdout();
    // A type past 13 is logged and the inner action is returned as it is.
    EXPECT_EQ(m->getEaseAction(inner, 14, 0), inner);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("LKBReader: Unkown easing type 14"), std::string::npos) << log;
    LKSequence* sequence = LKSequence::createWithTwoActions(LKDelayTime::create(1), LKDelayTime::create(1));
    // A sequence is returned unwrapped even for type 3, which wraps a plain action in LKEaseOut.
    EXPECT_EQ(m->getEaseAction(sequence, 3, 2), sequence);
}

TEST_F(AnimationManagerTest, UnknownNamesAndMissingSequences)
{
    // The rotation property of 25 is the node's base value, which the missing-sequence check below
    // expects to come back.
    LKNode* node = play({{"rotation", kTDegrees, {key(0, {10}), key(1, {90})}}}, 1,
        {prop(kTDegrees, "rotation", lkb::floats({25}))});
    ASSERT_NE(node, nullptr);
    ::testing::internal::CaptureStdout();
    // An unknown property name is logged and ignored rather than failing; getAction likewise gives
    // null for it and logs both lines checked below.
    manager->setAnimatedProperty("glow", node, LKBValue::create(1.0f), 0);
    LKBKeyframe* keyframe = new LKBKeyframe();
    keyframe->autorelease();
    keyframe->setValue(LKBValue::create(1.0f));
    EXPECT_EQ(manager->getAction(nullptr, keyframe, "glow", node), nullptr);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("unsupported property name is glow"), std::string::npos) << log;
    EXPECT_NE(log.find("LKBReader: Failed to create animation for property: glow"), std::string::npos) << log;

    manager->runAnimationsForSequenceNamed("main");
    advance(0.5f);
    // A sequence that does not exist puts the node back on its base value and plays nothing.
    manager->runAnimationsForSequenceNamed("missing");
    EXPECT_FLOAT_EQ(node->getRotation(), 25);
    EXPECT_EQ(manager->getRunningSequenceName(), nullptr);
    advance(2);
    EXPECT_FLOAT_EQ(node->getRotation(), 25);
}

TEST_F(AnimationManagerTest, CompletionHandlerRunsAtEveryCompletionAndIsReleasedOnce)
{
    // An empty track list is enough: completion fires at the end of the 0.5 s sequence whether or
    // not anything animates.
    LKNode* node = play({}, 0.5f);
    ASSERT_NE(node, nullptr);
    // The test's own retain keeps the manager alive after its reader and roots are released, so
    // its destruction can be watched at the end.
    manager->retain();
    manager->setAnimationCompletedCallback(7);
    // Two runs of 0.6 s each pass the 0.5 s end, so handler 7 must be called twice.
    for (int run = 0; run < 2; ++run) {
        manager->runAnimationsForSequenceNamed("main");
        advance(0.6f);
    }
    std::vector<int> called;
    for (const auto& call : engine->calls)
        if (call.name == "executeCallFuncActionEvent")
            called.push_back(call.a);
    EXPECT_EQ(called, (std::vector<int> {7, 7}));
    EXPECT_TRUE(engine->removedHandlers.empty());
    // Setting a new handler unregisters the old one (7) at once; clearing and then setting 9
    // accounts for 8, and 9 goes only when the manager is destroyed.
    manager->setAnimationCompletedCallback(8);
    EXPECT_EQ(engine->removedHandlers, (std::vector<int> {7}));
    manager->clearAnimationCompletedCallback();
    manager->setAnimationCompletedCallback(9);
    scene->removeAllChildrenWithCleanup(true);
    releaseRoots();
    // Draining the pool and pushing a fresh one lets autoreleased references drop, while later
    // autoreleases still find a pool.
    LKPoolManager::sharedPoolManager()->pop();
    LKPoolManager::sharedPoolManager()->push();
    // A count of 1 means only the test's retain is left, so the release below destroys the manager
    // and unregisters 9.
    EXPECT_EQ(manager->retainCount(), 1u);
    manager->release();
    EXPECT_EQ(engine->removedHandlers, (std::vector<int> {7, 8, 9}));
}

TEST_F(AnimationManagerTest, NodesThatAreGoneAreLeftOut)
{
    // Objects autoreleased during the read go into this pool, so popping it later really frees the
    // removed child.
    LKPoolManager::sharedPoolManager()->push();
    LKWeakRef<LKNode> child(play({{"rotation", kTDegrees, {key(0, {0}), key(1, {90})}}}));
    EXPECT_NE(child.get(), nullptr);
    manager->retain();
    // A script takes the animated child out and lets it go; the manager does not keep it.
    if (child.get())
        child.get()->removeFromParentAndCleanup(true);
    LKPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(child.get(), nullptr);
    // The sequence still starts with its animated node gone: the node is skipped rather than the
    // run refused.
    manager->runAnimationsForSequenceNamed("main");
    EXPECT_STREQ(manager->getRunningSequenceName(), "main");
    // Then the root goes: the manager has no root and plays nothing.
    scene->removeAllChildrenWithCleanup(true);
    releaseRoots();
    EXPECT_EQ(manager->getRootNode(), nullptr);
    // Without a root the run is refused and no sequence is recorded as running.
    manager->runAnimationsForSequenceNamed("main");
    EXPECT_EQ(manager->getRunningSequenceName(), nullptr);
    manager->release();
}

TEST_F(AnimationManagerTest, SoundKeyframesBecomeSoundEffects)
{
    LKBAnimationManager* m = newReader()->getAnimationManager();
    LKBSequenceProperty* channel = new LKBSequenceProperty();
    channel->autorelease();
    LKBKeyframe* keyframe = new LKBKeyframe();
    keyframe->autorelease();
    LKArray* value = LKArray::create();
    // The four strings are the sound file and three numbers, matching the four arguments given to
    // actionWithSoundFile below.
    for (const char* text : {"pop.wav", "1.000000", "0.000000", "1.000000"})
        value->addObject(LKString::create(text));
    keyframe->setValue(value);
    channel->getKeyframes()->addObject(keyframe);
    auto* sequence = dynamic_cast<LKSequence*>(m->actionForSoundChannel(channel));
    ASSERT_NE(sequence, nullptr);
    // Built directly to check the file name is kept as given, apart from the channel's action.
    LKBSoundEffect* effect = LKBSoundEffect::actionWithSoundFile("pop.wav", 1, 0, 1);
    EXPECT_EQ(effect->getSoundFile(), "pop.wav");
    LKNode* runner = show(LKNode::create());
    runner->runAction(sequence);
    // The keyframe sits at time 0, so by 0.1 s the whole sequence has finished and nothing is left
    // running.
    advance(0.1f);
    EXPECT_EQ(runner->numberOfRunningActions(), 0u);
}

} // namespace
