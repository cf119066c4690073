/*
 * Exercises the modifiers that move one value along a curve from a start to an end value as
 * modify() is called with a progress t, and the group that passes mute and enabled settings on to
 * its members. LSFloatInterpolator supplies the curve. Each fader, panner or bender writes its
 * result into its target's gain, pan, pitch or volume. With stopTargetWhenComplete set, a modifier
 * stops or pauses its target when t reaches 1. The tests also check reference counts, since
 * modifiers and groups retain their targets and release them when re-initialised, removed or
 * released.
 */
#include "LoopbackEngineTest.h"
#include "TemporaryFolder.h"

#include "audio/LSAudioData.h"
#include "audio/LSAudioInterruptTargetGroup.h"
#include "audio/LSLongAudioSource.h"
#include "audio/LSPropertyModifier.h"
#include "audio/LSSoundEngine.h"
#include "audio/LSSoundSource.h"
#include "audio/LSStreamingPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lark;
using namespace lark::testing;

namespace {

TEST(FloatInterpolator, FollowsItsCurve)
{
    // NaN progress is checked alongside ordinary values, and the table expects it to give the end
    // value.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each row traces one value. Linear from 1 to 0 at t = 0.25 gives 1 + 0.25·(0 − 1) = 0.75. A t
    // at 1 or beyond gives the end value, while t = −0.5 from 2 to 4 is not clamped and gives 2 −
    // 0.5·2 = 1. The S-curve rows fit 3t² − 2t³: at t = 0.25 that is 0.1875 − 0.03125 = 0.15625.
    // Type 3 is none of the named types, and it gives 0 until t reaches 1.
    const struct {
        int type;
        float start;
        float end;
        float t;
        float expected;
    } cases[] = {
        { kLSInterpolationLinear, 1.0f, 0.0f, 0.25f, 0.75f },
        { kLSInterpolationLinear, 1.0f, 0.0f, 1.0f, 0.0f },
        { kLSInterpolationLinear, 1.0f, 0.0f, 1.5f, 0.0f },
        { kLSInterpolationLinear, 1.0f, 0.0f, nan, 0.0f },
        { kLSInterpolationLinear, 2.0f, 4.0f, -0.5f, 1.0f },
        { kLSInterpolationSCurve, 0.0f, 1.0f, 0.5f, 0.5f },
        { kLSInterpolationSCurve, 0.0f, 1.0f, 0.25f, 0.15625f },
        { kLSInterpolationSCurve, 2.0f, 0.0f, 0.5f, 1.0f },
        { kLSInterpolationExponential, 0.0f, 1.0f, 0.0f, 0.0f },
        { kLSInterpolationExponential, 0.0f, 1.0f, 0.5f, 0.03025f },
        { kLSInterpolationExponential, 1.0f, 0.0f, 0.5f, 0.03125f },
        { kLSInterpolationExponential, 1.0f, 0.0f, 0.0f, 1.0f },
        { 3, 1.0f, 2.0f, 0.5f, 0.0f },
        { 3, 1.0f, 2.0f, 1.0f, 2.0f },
    };
    for (const auto& c : cases) {
        LSFloatInterpolator interpolator(c.type, c.start, c.end);
        // The failure message carries the row's type, ends and t, since the table rows have no
        // names.
        EXPECT_NEAR(c.expected, interpolator.interpolate(c.t), 1e-6f)
            << c.type << " from " << c.start << " to " << c.end << " at " << c.t;
    }
}

class PropertyModifierTest : public LoopbackEngineTest {
protected:
    void SetUp() override
    {
        LoopbackEngineTest::SetUp();
        // Sound 0 is a constant 1000-frame mono sound, loaded before each test so that
        // soundSourceForSound(0, 0) has something to hand out.
        ASSERT_TRUE(loadConstant(0, 1000));
    }
};

TEST_F(PropertyModifierTest, FadersWriteTheirPropertyAndStopTheTargetAtTheEnd)
{
    LSSoundSource* source = engine->soundSourceForSound(0, 0);
    ASSERT_NE(nullptr, source);
    // Looping keeps the source playing, so only the fader's completion can stop it.
    source->setLooping(true);
    source->play();
    auto* fader = new LSSoundSourceFader(source, kLSInterpolationLinear, 1.0f, 0.0f);
    // At t = 0.25 the linear curve gives 0.75. The stop flag is still off, so the source keeps
    // playing.
    fader->modify(0.25f);
    EXPECT_FLOAT_EQ(0.75f, source->gain());
    EXPECT_TRUE(source->isPlaying());
    // Stopping happens only once modify reaches t = 1 with this flag set.
    fader->setStopTargetWhenComplete(true);
    fader->modify(1.0f);
    EXPECT_FLOAT_EQ(0.0f, source->gain());
    EXPECT_FALSE(source->isPlaying());
    fader->release();

    // t = 0.5 lands midway, at pan 0 and pitch 1. t = 2 lies past the end and is held at the end
    // values, pan 1 and pitch 1.5.
    const struct {
        float t;
        float pan;
        float pitch;
    } steps[] = { { 0.0f, -1.0f, 0.5f }, { 0.5f, 0.0f, 1.0f }, { 2.0f, 1.0f, 1.5f } };
    auto* panner = new LSSoundSourcePanner(source, kLSInterpolationLinear, -1.0f, 1.0f);
    auto* bender = new LSSoundSourcePitchBender(source, kLSInterpolationLinear, 0.5f, 1.5f);
    for (const auto& step : steps) {
        panner->modify(step.t);
        bender->modify(step.t);
        EXPECT_FLOAT_EQ(step.pan, source->pan()) << step.t;
        EXPECT_FLOAT_EQ(step.pitch, source->pitch()) << step.t;
    }
    panner->release();
    bender->release();

    // This looping play gives the engine fader something to act on, but only the master gain it
    // writes is checked: 1 − 0.5·0.5 = 0.75 at t = 0.5.
    engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    auto* engineFader = new LSSoundEngineFader(engine, kLSInterpolationLinear, 1.0f, 0.5f);
    engineFader->modify(0.5f);
    EXPECT_FLOAT_EQ(0.75f, engine->masterGain());
    engineFader->setStopTargetWhenComplete(true);
    engineFader->modify(1.0f);
    EXPECT_FLOAT_EQ(0.5f, engine->masterGain());
    // allowableType reports the target class that each modifier accepts.
    EXPECT_EQ(typeid(LSSoundEngine), engineFader->allowableType());
    engineFader->release();
}

TEST_F(PropertyModifierTest, LongAudioSourceFaderPausesAtTheEnd)
{
    TemporaryFolder folder;
    // 3000 frames of constant 16-bit mono, written to a temporary file for the long audio source
    // to load.
    const std::string music = folder / "music.wav";
    ASSERT_TRUE(writeConstant(music, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 3000, 16384));
    auto* channel = new LSLongAudioSource();
    channel->load(music);
    // −1 loops forever, so only the fader's completion can end play.
    channel->setNumberOfLoops(-1);
    channel->play();
    auto* fader = new LSLongAudioSourceFader(channel, kLSInterpolationLinear, 1.0f, 0.0f);
    fader->setStopTargetWhenComplete(true);
    fader->modify(0.25f);
    EXPECT_FLOAT_EQ(0.75f, channel->volume());
    // The fader writes the volume to both the channel and its audio source player.
    EXPECT_FLOAT_EQ(0.75f, channel->audioSourcePlayer()->volume());
    fader->modify(1.0f);
    EXPECT_FLOAT_EQ(0.0f, channel->volume());
    // At completion with the stop flag set, a long audio source is paused rather than stopped.
    EXPECT_TRUE(channel->paused());
    EXPECT_FALSE(channel->isPlaying());
    // The fader holds the channel as long as it lives.
    channel->release();
    // After the test's own release the count is 1. The reference left is the fader's, which the
    // release below drops.
    EXPECT_EQ(1u, channel->retainCount());
    fader->release();
}

TEST_F(PropertyModifierTest, ValuesReadBackAndReinitialisingLetsTheTargetGo)
{
    auto* channel = new LSLongAudioSource();
    auto* fader = new LSLongAudioSourceFader(channel, kLSInterpolationSCurve, 0.0f, 1.0f);
    // Constructing the fader retains its target, so the count is the test's reference plus the
    // fader's.
    EXPECT_EQ(2u, channel->retainCount());
    fader->setStartValue(0.2f);
    fader->setEndValue(0.9f);
    EXPECT_FLOAT_EQ(0.2f, fader->startValue());
    EXPECT_FLOAT_EQ(0.9f, fader->endValue());
    EXPECT_EQ(kLSInterpolationSCurve, fader->interpolationType());
    fader->setInterpolationType(kLSInterpolationLinear);
    // After the setters the curve is linear from 0.2 to 0.9, which gives 0.2 + 0.5·0.7 = 0.55 at t
    // = 0.5.
    fader->modify(0.5f);
    EXPECT_FLOAT_EQ(0.55f, channel->volume());

    auto* other = new LSLongAudioSource();
    // Re-initialising releases the old target and retains the new one, as the counts below show.
    fader->init(other, kLSInterpolationExponential, 1.0f, 0.0f);
    EXPECT_EQ(1u, channel->retainCount());
    EXPECT_EQ(other, fader->target());
    EXPECT_FALSE(fader->stopTargetWhenComplete());
    fader->release();
    // Releasing the fader drops its hold on the new target, leaving only the test's reference.
    EXPECT_EQ(1u, other->retainCount());
    other->release();
    channel->release();

    // The base modifier writes nothing; without a target nothing happens at all.
    auto* plain = new LSPropertyModifier(nullptr, kLSInterpolationLinear, 0.0f, 1.0f);
    plain->setStopTargetWhenComplete(true);
    plain->modify(1.0f);
    // The base class accepts any LKObject.
    EXPECT_EQ(typeid(LKObject), plain->allowableType());
    plain->release();
}

// Records what a group passes on.
class RecordingTarget : public LKObject, public LSAudioInterruptProtocol {
public:
    bool mute() const override { return m_mute; }
    void setMute(bool mute) override
    {
        m_mute = mute;
        calls.push_back(mute ? "mute" : "unmute");
    }
    bool enabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override
    {
        m_enabled = enabled;
        calls.push_back(enabled ? "enable" : "disable");
    }

    // Every setter call in order, so a forwarded change can be told apart from a skipped one.
    std::vector<std::string> calls;

private:
    bool m_mute = false;
    bool m_enabled = true;
};

TEST(AudioInterruptTargetGroup, PassesChangedSettingsToEveryChild)
{
    auto* group = new LSAudioInterruptTargetGroup();
    auto* first = new RecordingTarget();
    auto* second = new RecordingTarget();
    // Adding a target sends it the group's current settings, mute first and then enabled, and
    // retains it.
    group->addAudioInterruptTarget(first);
    EXPECT_EQ((std::vector<std::string> { "unmute", "enable" }), first->calls);
    EXPECT_EQ(2u, first->retainCount());
    group->setMute(true);
    // A target added while the group is muted starts with "mute".
    group->addAudioInterruptTarget(second);
    EXPECT_TRUE(second->mute());
    // Repeating the current mute setting forwards nothing, so neither list gains a second "mute".
    group->setMute(true);
    group->setMute(false);
    group->setEnabled(false);
    EXPECT_EQ((std::vector<std::string> { "unmute", "enable", "mute", "unmute", "disable" }), first->calls);
    EXPECT_EQ((std::vector<std::string> { "mute", "enable", "unmute", "disable" }), second->calls);

    // Removal releases the group's reference and stops forwarding: the later setEnabled(true)
    // leaves first disabled.
    group->removeAudioInterruptTarget(first);
    EXPECT_EQ(1u, first->retainCount());
    EXPECT_EQ(1u, group->count());
    group->setEnabled(true);
    EXPECT_FALSE(first->enabled());
    EXPECT_TRUE(second->enabled());
    // Removing an absent target and adding null both leave the group's count unchanged.
    group->removeAudioInterruptTarget(first);
    group->addAudioInterruptTarget(nullptr);
    EXPECT_EQ(1u, group->count());
    // Releasing the group releases its remaining member.
    group->release();
    EXPECT_EQ(1u, second->retainCount());
    first->release();
    second->release();
}

} // namespace
