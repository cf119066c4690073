/*
 * Checks LKActionTween through a node that is its own tween delegate and records each (key, value)
 * pair it is handed, in order. The fixture builds two such nodes with new and releases them in
 * TearDown. Each test runs tweens through the frame runner and compares the recorded pairs.
 */
#include "FrameRunner.h"
#include "lark.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

using namespace lark;

namespace {

using Updates = std::vector<std::pair<std::string, float>>;

class TweenedNode : public LKNode, public LKActionTweenDelegate {
public:
    void updateTweenAction(float value, const char* key) override { updates.emplace_back(key, value); }

    Updates updates;
};

class ActionTweenTest : public lark::testing::FrameRunnerTest {
protected:
    void SetUp() override
    {
        FrameRunnerTest::SetUp();
        tweened = new TweenedNode();
        other = new TweenedNode();
    }
    void TearDown() override
    {
        tweened->release();
        other->release();
        FrameRunnerTest::TearDown();
    }

    TweenedNode* tweened = nullptr;
    TweenedNode* other = nullptr;
};

TEST_F(ActionTweenTest, DrivesTheNamedPropertyFromStartToEnd)
{
    // Five frames give t = 0, 0.25, 0.5, 0.75 and 1, so the value 0 + 100 t runs 0, 25, 50, 75,
    // 100, and the finished tween no longer counts as running.
    run(LKActionTween::create(1, "zoom", 0, 100), tweened);
    frames(5);
    EXPECT_EQ(running(tweened), 0u);
    EXPECT_EQ(tweened->updates,
        (Updates { { "zoom", 0 }, { "zoom", 25 }, { "zoom", 50 }, { "zoom", 75 }, { "zoom", 100 } }));

    // The last value is exactly the end value, whatever the rounding on the way.
    tweened->updates.clear();
    run(LKActionTween::create(0.3f, "alpha", 0.1f, 0.7f), tweened);
    // Forty frames at 1/60 s cover the 0.3 s run, which takes about 18 frames, with room to spare.
    frames(40, 1.0f / 60);
    ASSERT_FALSE(tweened->updates.empty());
    EXPECT_NEAR(tweened->updates.front().second, 0.1f, 1e-6f);
    EXPECT_EQ(tweened->updates.back().second, 0.7f);
}

TEST_F(ActionTweenTest, ReverseExchangesTheValuesAndKeepsTheKey)
{
    LKFiniteTimeAction* reverse = LKActionTween::create(2, "zoom", 0, 100)->reverse();
    ASSERT_NE(reverse, nullptr);
    EXPECT_EQ(typeid(*reverse), typeid(LKActionTween));
    EXPECT_FLOAT_EQ(reverse->getDuration(), 2.0f);
    run(reverse, tweened);
    // Frames of 1 s over a 2 s reverse land at t = 0, 0.5 and 1, giving 100, 50 and 0.
    frames(3, 1);
    EXPECT_EQ(tweened->updates, (Updates { { "zoom", 100 }, { "zoom", 50 }, { "zoom", 0 } }));
}

TEST_F(ActionTweenTest, CopyDrivesTheSameKeyOnAnotherNodeAndOwnsItsKey)
{
    char key[] = "scroll";
    LKActionTween* tween = LKActionTween::create(1, key, 10, 20);
    // Overwriting the caller's buffer after create shows that the tween keeps its own copy of the
    // key.
    std::strcpy(key, "xxxxxx");
    tween->setTag(3);
    auto* copy = static_cast<LKActionTween*>(tween->copy());
    EXPECT_EQ(copy->getTag(), 3);
    run(tween, tweened);
    frames(5);
    run(copy, other);
    // Released straight after run, so only the run keeps the copy alive for the recorded pairs to
    // match.
    copy->release();
    frames(5);
    EXPECT_EQ(tweened->updates.back(), (std::pair<std::string, float>("scroll", 20)));
    EXPECT_EQ(other->updates, tweened->updates);
}

TEST_F(ActionTweenTest, EasedTweenAndOddInput)
{
    // An ease around a tween hands the delegate the eased values.
    run(LKEaseIn::create(LKActionTween::create(1, "zoom", 0, 100), 2), tweened);
    // Ease-in at rate 2 hands on t squared: t = 0.25 becomes 0.0625, so 6.25, and t = 0.75 becomes
    // 0.5625, so 56.25.
    frames(5);
    EXPECT_EQ(tweened->updates,
        (Updates { { "zoom", 0 }, { "zoom", 6.25f }, { "zoom", 25 }, { "zoom", 56.25f }, { "zoom", 100 } }));

    // A node that is no tween delegate is left alone; a null key is the empty key.
    run(LKActionTween::create(1, "zoom", 0, 100));
    frames(5);
    EXPECT_EQ(running(), 0u);
    tweened->updates.clear();
    // A zero duration still reports the start value and then the end value.
    run(LKActionTween::create(0, nullptr, 0, 1), tweened);
    frames(2);
    EXPECT_EQ(tweened->updates, (Updates { { "", 0 }, { "", 1 } }));
}

} // namespace
