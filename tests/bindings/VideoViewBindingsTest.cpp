// VideoView.play from scripts on the host's engine over a headless view: the movie's frame, taps
// through the host's touch input on the frame clock, the listener's single call and its id given
// back, and the argument check.

#include "LuaSceneFixture.h"

#include "../script/TemporarySettings.h"
#include "platform/EAGLView.h"
#include "platform/LKMoviePlayer.h"

using namespace lark;
using namespace lark::testing;

namespace lark {
int lbind_videoview_extension_open(lua_State* L);
}

namespace {

class VideoViewBindingsTest : public LuaSceneTest {
protected:
    void SetUp() override
    {
        LuaSceneTest::SetUp();
        // The application delegate opens the class at start-up, after the stack's units.
        lbind_videoview_extension_open(L);
        bundle.write("res/intro.mp4", "not really a movie");
        settings.settings()->setDoubleForKey(LKMoviePlayer::kDurationKey, 3.0);
        ASSERT_EQ("", run("calls = 0 function done(...) calls = calls + 1 args = select('#', ...) end\n"
                          "function handlerCount() local n = 0 "
                          "  for _ in pairs(debug.getregistry().lbindfix_refid_function_mapping) do n = n + 1 end "
                          "  return n end"));
        // The first frame on the test's clock measures the time since the last real one.
        render(nullptr, 1);
    }

    void TearDown() override
    {
        // A movie a test left playing ends with it.
        for (LKMoviePlayer* player : LKMoviePlayer::playing())
            player->stop();
        render(nullptr, 2);
        LuaSceneTest::TearDown();
    }

    // A tap of the host's input, as a window would send it.
    static void tap()
    {
        const LKSurfaceTouch touch { 1, 10, 10 };
        surfaceView()->touchesBegan(&touch, 1);
        surfaceView()->touchesEnded(&touch, 1);
    }

    // Frames of one sixtieth of a second on the engine's clock.
    void frames(int count) { render(nullptr, count); }

    luatest::TemporarySettings settings;
};

TEST_F(VideoViewBindingsTest, TapAfterTheFirstSecondSkipsTheMovie)
{
    const std::string handlers = eval("return handlerCount()");
    // The listener never runs inside play.
    EXPECT_EQ("0", eval("VideoView:play('intro.mp4', done, false) return calls"));
    ASSERT_EQ(LKMoviePlayer::playing().size(), 1u);
    const LKMoviePlayer* player = LKMoviePlayer::playing()[0];
    // The movie covers the GL view's frame, in points, and plays without controls.
    EXPECT_EQ(player->viewBounds.origin.x, 0);
    EXPECT_EQ(player->viewBounds.origin.y, 0);
    EXPECT_EQ(player->viewBounds.size.width, kWidth);
    EXPECT_EQ(player->viewBounds.size.height, kHeight);
    EXPECT_EQ(player->viewCenter.x, kWidth * 0.5f);
    EXPECT_EQ(player->viewCenter.y, kHeight * 0.5f);
    EXPECT_TRUE(player->fullscreen);
    EXPECT_EQ(player->movieSourceType, 1);
    EXPECT_EQ(player->scalingMode, 2);
    EXPECT_EQ(player->controlStyle, 0);
    EXPECT_TRUE(player->viewOnWindow);

    frames(30);
    ASSERT_EQ(LKMoviePlayer::playing().size(), 1u);
    EXPECT_NEAR(LKMoviePlayer::playing()[0]->currentPlaybackTime(), 0.5, 0.02);
    tap();
    frames(2);
    EXPECT_EQ("0", eval("return calls"));
    ASSERT_EQ(LKMoviePlayer::playing().size(), 1u);

    frames(60);
    ASSERT_EQ(LKMoviePlayer::playing().size(), 1u);
    EXPECT_NEAR(LKMoviePlayer::playing()[0]->currentPlaybackTime(), 1.5, 0.05);
    tap();
    frames(1);
    EXPECT_EQ("1 0", eval("return calls, args"));
    EXPECT_TRUE(LKMoviePlayer::playing().empty());
    frames(200);
    EXPECT_EQ("1", eval("return calls"));
    // The listener's id is given back once it has run.
    EXPECT_EQ(handlers, eval("return handlerCount()"));
}

TEST_F(VideoViewBindingsTest, WithTouchDisabledTheMovieEndsByItself)
{
    EXPECT_EQ("", run("VideoView:play('intro.mp4', done, true)"));
    frames(100);
    tap();
    frames(2);
    EXPECT_EQ("0", eval("return calls"));
    // Three seconds of movie.
    frames(90);
    EXPECT_EQ("1", eval("return calls"));
    frames(10);
    EXPECT_EQ("1", eval("return calls"));
}

TEST_F(VideoViewBindingsTest, MissingFileFinishesOnTheNextFrame)
{
    EXPECT_EQ("0", eval("VideoView:play('missing.mp4', done, false) return calls"));
    frames(1);
    EXPECT_EQ("1", eval("return calls"));
    EXPECT_TRUE(LKMoviePlayer::playing().empty());
}

TEST_F(VideoViewBindingsTest, WrongArgumentsRaiseAndPlayNothing)
{
    const char* const scripts[] = {
        "VideoView:play('intro.mp4', 1, false)",
        "VideoView:play('intro.mp4', done)",
        "VideoView:play('intro.mp4', done, false, 1)",
        "VideoView.play(nil, 'intro.mp4', done, false)",
    };
    for (const char* script : scripts) {
        const std::string message = run(script);
        EXPECT_NE(message.find("error in function 'VideoView'"), std::string::npos) << script << "\n" << message;
    }
    EXPECT_TRUE(LKMoviePlayer::playing().empty());
    EXPECT_EQ("table function", eval("return type(VideoView), type(VideoView.retain)"));
}

} // namespace
