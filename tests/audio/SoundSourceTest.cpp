/*
 * Checks how the sound engine hands out, rotates and takes back pooled sources, how a retained
 * source behaves, and how asynchronous buffer batches report progress and completion. Each fixture
 * starts from the loopback engine with two constant sounds loaded, 0 with 4410 frames and 1 with
 * 1000. A source from soundSourceForSound stays out of the playSound rotation for as long as it is
 * retained, and goes back into it only after release and a drain of the pool. Completion
 * notifications can arrive off the test thread, so the batch fixture counts them under a mutex.
 */
#include "LoopbackEngineTest.h"
#include "StepUntil.h"
#include "TemporaryFolder.h"

#include "audio/LSAsynchBufferLoader.h"
#include "audio/LSAudioData.h"
#include "audio/LSSoundEngine.h"
#include "audio/LSSoundSource.h"
#include "platform/LKNativeNotificationCenter.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>

using namespace lark;
using namespace lark::testing;

namespace {

constexpr unsigned int kNoSource = LSSoundEngine::kNoSourceResult;
constexpr float kExact = 1e-6f;

// Fixture whose engine already holds sounds 0 and 1, so each test can ask for sources bound to a
// valid sound.
class SoundSourceTest : public LoopbackEngineTest {
protected:
    void SetUp() override
    {
        LoopbackEngineTest::SetUp();
        ASSERT_TRUE(loadConstant(0, 4410));
        ASSERT_TRUE(loadConstant(1, 1000));
    }

    // Takes a source from the engine and retains it, so it stays out of the play rotation until
    // the test releases it; returns null, unretained, when the engine refuses.
    LSSoundSource* retainedSource(int soundId, int group = 0)
    {
        LSSoundSource* source = engine->soundSourceForSound(soundId, group);
        if (source)
            source->retain();
        return source;
    }
};

TEST_F(SoundSourceTest, TakenSourcesLeaveTheRotationUntilTheyGo)
{
    // Group 0 gets four sources and group 1 the other 28.
    const int sizes[] = { 4, 28 };
    engine->defineSourceGroups(sizes, 2);
    LSSoundSource* first = retainedSource(0);
    LSSoundSource* second = retainedSource(0);
    ASSERT_TRUE(first && second);
    std::set<unsigned int> played;
    for (int i = 0; i < 6; ++i)
        played.insert(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false));
    // With two of group 0's four sources taken, six plays rotate over only the two that remain.
    EXPECT_EQ(2u, played.size());
    EXPECT_EQ(0u, played.count(first->sourceName()));
    EXPECT_EQ(0u, played.count(second->sourceName()));

    // Taking them all leaves the group nothing to play on.
    LSSoundSource* third = retainedSource(0);
    LSSoundSource* fourth = retainedSource(0);
    EXPECT_EQ(nullptr, engine->soundSourceForSound(0, 0));
    EXPECT_EQ(kNoSource, engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false));

    // The name is read before release, since the source may be gone after the drain.
    const unsigned int freed = second->sourceName();
    second->release();
    // Release alone is not enough; the freed source rejoins the rotation only once the pool is
    // drained.
    drainPool();
    EXPECT_EQ(freed, engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false));
    first->release();
    third->release();
    fourth->release();
    drainPool();
    played.clear();
    for (int i = 0; i < 8; ++i)
        played.insert(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false));
    // All four are back in rotation, so eight plays land on four distinct sources.
    EXPECT_EQ(4u, played.size());
}

TEST_F(SoundSourceTest, StartsAtUnitySettingsAndPlaysItsSound)
{
    LSSoundSource* source = retainedSource(0);
    ASSERT_NE(nullptr, source);
    EXPECT_EQ(0, source->soundId());
    EXPECT_FLOAT_EQ(1.0f, source->pitch());
    EXPECT_FLOAT_EQ(1.0f, source->gain());
    EXPECT_FLOAT_EQ(0.0f, source->pan());
    EXPECT_FALSE(source->looping());
    // The 4410-frame sound lasts 0.1 s, which puts its rate at 44100 frames per second.
    EXPECT_FLOAT_EQ(0.1f, source->durationInSeconds());

    source->setPan(-1.0f);
    source->setGain(0.5f);
    source->setLooping(true);
    EXPECT_FLOAT_EQ(-1.0f, source->pan());
    EXPECT_TRUE(source->looping());
    EXPECT_TRUE(source->play());
    EXPECT_TRUE(source->isPlaying());
    // Output is interleaved stereo, so out[0] is the left channel and out[1] the right.
    std::vector<float> out = render(engine->audioDevice(), 64);
    // Panned hard left, the left sample comes out at half the gain: 0.5 gives 0.25 here, and 0.3
    // gives 0.15 in the mute test.
    EXPECT_NEAR(0.25f, out[0], kExact);
    EXPECT_NEAR(0.0f, out[1], kExact);
    EXPECT_TRUE(source->pause());
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(source->rewind());
    EXPECT_TRUE(source->stop());

    // Binding it to another sound, or to one that is not there.
    EXPECT_TRUE(source->setSoundId(1));
    EXPECT_EQ(1, source->soundId());
    // Sound 64 is not loaded, so the bind fails and the source stays on sound 1.
    EXPECT_FALSE(source->setSoundId(64));
    EXPECT_EQ(1, source->soundId());
    // A rejected bind leaves no error code behind.
    EXPECT_EQ(0, source->lastError());
    source->release();
}

TEST_F(SoundSourceTest, MuteKeepsTheGainSetMeanwhile)
{
    LSSoundSource* source = retainedSource(0);
    ASSERT_NE(nullptr, source);
    source->setMute(true);
    // Muting does not change the reported gain.
    EXPECT_FLOAT_EQ(1.0f, source->gain());
    source->setGain(0.3f);
    // A gain set while muted is stored and reported, yet the output stays silent until unmuted.
    EXPECT_FLOAT_EQ(0.3f, source->gain());
    source->setPan(-1.0f);
    source->play();
    EXPECT_NEAR(0.0f, peak(render(engine->audioDevice(), 64), 0), kExact);
    source->setMute(false);
    EXPECT_FLOAT_EQ(0.3f, source->gain());
    source->stop();
    source->play();
    // Once unmuted, the stored 0.3 applies: half of it, 0.15, reaches the left channel.
    EXPECT_NEAR(0.15f, render(engine->audioDevice(), 64)[0], kExact);

    // Disabling stops the source and makes play fail until it is enabled again.
    source->setEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FALSE(source->play());
    source->setEnabled(true);
    EXPECT_TRUE(source->play());
    source->release();
}

TEST_F(SoundSourceTest, SourcesAreNotHandedOutForWhatCannotBind)
{
    // Sound 64 is not loaded and group 3 is not defined, so neither lookup yields a source.
    EXPECT_EQ(nullptr, engine->soundSourceForSound(64, 0));
    EXPECT_EQ(nullptr, engine->soundSourceForSound(0, 3));
    drainPool();
    // The failed attempt gave its source back.
    std::set<unsigned int> played;
    for (int i = 0; i < 40; ++i)
        played.insert(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false));
    // With the default groups, 40 plays land on 32 distinct sources; none was kept by the failed
    // lookups.
    EXPECT_EQ(32u, played.size());
}

TEST_F(SoundSourceTest, AFailedPlayWithoutAContextIsAnnounced)
{
    LSSoundSource* source = retainedSource(0);
    int posts = 0;
    LKNativeNotificationCenter::defaultCenter()->addObserver(
        kLSN_BadAlContext, this, [&](const LKNativeNotification&) { ++posts; });
    // With no current context the play must fail, and the failure posts kLSN_BadAlContext.
    alcMakeContextCurrent(nullptr);
    EXPECT_FALSE(source->play());
    // The context is restored before the assertions, so the rest of the test and the teardown run
    // against a working engine.
    alcMakeContextCurrent(engine->openALContext());
    LKNativeNotificationCenter::defaultCenter()->removeObservers(this);
    EXPECT_EQ(1, posts);
    source->release();
}

TEST_F(SoundSourceTest, ASourceOutlivingItsEngineFailsQuietly)
{
    LSSoundSource* source = retainedSource(0);
    ASSERT_NE(nullptr, source);
    // The source is still retained, so it outlives the engine; every call then reports failure,
    // and duration reports -1.
    engine->release();
    engine = nullptr;
    EXPECT_FALSE(source->play());
    EXPECT_FALSE(source->stop());
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FALSE(source->setSoundId(0));
    EXPECT_FLOAT_EQ(-1.0f, source->durationInSeconds());
    source->release();
}

// Records the engine's progress as each request starts.
class RecordingLoader : public LSAsynchBufferLoader {
public:
    using LSAsynchBufferLoader::LSAsynchBufferLoader;
    // Engine progress as read just before each request starts, in request order.
    std::vector<float> progress;

protected:
    void loadRequest(const LSBufferLoadRequest& request) override
    {
        // m_engine comes from the base loader.
        progress.push_back(m_engine->asynchLoadProgress());
        LSAsynchBufferLoader::loadRequest(request);
    }
};

class AsynchLoadTest : public SoundSourceTest {
protected:
    void SetUp() override
    {
        SoundSourceTest::SetUp();
        tone = folder / "tone.wav";
        // A one-channel tone of 2000 frames, used as the file for every request.
        ASSERT_TRUE(writeTone(tone, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 2000));
        LKNativeNotificationCenter::defaultCenter()->addObserver(kLSN_AsynchLoadComplete, this,
            [this](const LKNativeNotification&) {
                // Completions may be posted from the loader's thread, so the count and thread ids
                // are guarded.
                std::lock_guard<std::mutex> lock(mutex);
                ++completions;
                completionThreads.push_back(std::this_thread::get_id());
            });
    }

    void TearDown() override
    {
        // The observer captures this, so it is removed before the fixture goes away.
        LKNativeNotificationCenter::defaultCenter()->removeObservers(this);
        SoundSourceTest::TearDown();
    }

    TemporaryFolder folder;
    std::string tone;
    std::mutex mutex;
    int completions = 0;
    std::vector<std::thread::id> completionThreads;
};

TEST_F(AsynchLoadTest, ProgressMovesInEqualSharesAndCompletesOnce)
{
    // Four requests, one of them for a missing file, so progress should step by a quarter.
    RecordingLoader loader({ { 10, tone }, { 11, folder / "missing.wav" }, { 12, tone }, { 80, tone } }, engine);
    // A stale progress value, which the batch must reset to 0 when it starts.
    engine->setAsynchLoadProgress(0.7f);
    loader.main();
    // Progress before each request is its index over the request count: 0, 1/4, 2/4 and 3/4.
    EXPECT_EQ((std::vector<float> { 0.0f, 0.25f, 0.5f, 0.75f }), loader.progress);
    EXPECT_FLOAT_EQ(1.0f, engine->asynchLoadProgress());
    EXPECT_EQ(1, completions);
    EXPECT_TRUE(engine->validateBufferId(10));
    // The missing file marks its own id as failed, and the batch still loads the rest and
    // completes.
    EXPECT_EQ(LSSoundEngine::kBufferFailed, engine->bufferState(11));
    EXPECT_TRUE(engine->validateBufferId(80));

    RecordingLoader empty({}, engine);
    engine->setAsynchLoadProgress(0.2f);
    // An empty batch still reaches 1.0 and posts its one completion.
    empty.main();
    EXPECT_FLOAT_EQ(1.0f, engine->asynchLoadProgress());
    EXPECT_EQ(2, completions);
}

TEST_F(AsynchLoadTest, BatchesLoadOnAThreadOfTheirOwnWhilePlaysGoOn)
{
    std::vector<LSBufferLoadRequest> requests;
    // Ids past the table make the batch grow it while the main thread plays from it.
    for (int id = 60; id < 200; ++id)
        requests.emplace_back(id, tone);
    // 140 requests, for ids 60 through 199.
    engine->loadBuffersAsynchronously(requests);
    for (int i = 0; i < 2000; ++i) {
        // Plays and duration queries over ids 0 to 199 hit buffers the batch is still creating.
        engine->playSound(i % 200, 0, 1.0f, 0.0f, 1.0f, false);
        engine->bufferDurationInSeconds(i % 200);
    }
    // The engine waits for its batches as it goes; its replacement sees the notification count.
    engine->release();
    engine = nullptr;
    // Once the engine is released, its batch has completed, so the count is final.
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(1, completions);
    ASSERT_EQ(1u, completionThreads.size());
    // The completion was posted from the batch's thread, not the test's.
    EXPECT_NE(std::this_thread::get_id(), completionThreads[0]);
}

TEST_F(AsynchLoadTest, BatchResultsArePlayable)
{
    std::promise<void> done;
    LKNativeNotificationCenter::defaultCenter()->addObserver(
        kLSN_AsynchLoadComplete, &done, [&](const LKNativeNotification&) { done.set_value(); });
    engine->loadBuffersAsynchronously({ { 2, tone }, { 70, tone } });
    const bool completed = done.get_future().wait_for(kEventWait) == std::future_status::ready;
    // Removed before the assertions, which may return early, since the callback refers to this
    // stack's promise.
    LKNativeNotificationCenter::defaultCenter()->removeObservers(&done);
    ASSERT_TRUE(completed) << "the batch did not complete within " << kEventWait.count() << " s";
    EXPECT_FLOAT_EQ(1.0f, engine->asynchLoadProgress());
    // Loading id 70 grows the buffer table to 80 entries.
    EXPECT_EQ(80, engine->bufferTotal());
    EXPECT_NE(LSSoundEngine::kMutedResult, engine->playSound(70, 0, 1.0f, 0.0f, 1.0f, false));
    // Buffer 2 holds the 2000-frame tone at kToneRate.
    EXPECT_FLOAT_EQ(2000.0f / kToneRate, engine->bufferDurationInSeconds(2));
}

} // namespace
