// The keyboard side of the GL surface view: typed text reaches the attached text-input delegate,
// and keyboard show and hide reach every delegate as frames in design points.

#include "platform/EAGLView.h"
#include "platform/LKEGLView.h"
#include "platform/LKGLSurface.h"
#include "platform/LKTouchSink.h"
#include "scene/LKIMEDelegate.h"
#include "scene/LKIMEDispatcher.h"

#include "GLTestSetup.h"
#include "SharedEngineState.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace lark;

namespace {

class RecordingIMEDelegate : public LKIMEDelegate {
public:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* text, int len) override
    {
        log.push_back("insert '" + std::string(text, len) + "'");
    }
    void deleteBackward() override { log.push_back("delete"); }
    void keyboardWillShow(LKIMEKeyboardNotificationInfo& info) override { note("will show", info); }
    void keyboardDidShow(LKIMEKeyboardNotificationInfo& info) override { note("did show", info); }
    void keyboardWillHide(LKIMEKeyboardNotificationInfo& info) override { note("will hide", info); }
    void keyboardDidHide(LKIMEKeyboardNotificationInfo& info) override { note("did hide", info); }

    std::vector<std::string> log;

private:
    void note(const char* what, const LKIMEKeyboardNotificationInfo& info)
    {
        char line[160];
        snprintf(line, sizeof line, "%s (%g, %g, %g, %g) -> (%g, %g, %g, %g) %g", what, info.begin.origin.x,
            info.begin.origin.y, info.begin.size.width, info.begin.size.height, info.end.origin.x,
            info.end.origin.y, info.end.size.width, info.end.size.height, info.duration);
        log.push_back(line);
    }
};

class CountingTouchSink : public LKTouchSink {
public:
    void handleTouchesBegin(int, int[], float[], float[]) override { log.push_back("begin"); }
    void handleTouchesMove(int, int[], float[], float[]) override { log.push_back("move"); }
    void handleTouchesEnd(int, int[], float[], float[]) override { log.push_back("end"); }
    void handleTouchesCancel(int, int[], float[], float[]) override { log.push_back("cancel"); }
    std::vector<std::string> log;
};

// A 320 x 480 point view at content scale 2, as a phone's; the GL view is made from it once per
// process and keeps design points equal to pixels unless a test sets a design resolution.
class EAGLViewKeyboardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { lark::testing::requireGLES2(); }

    void SetUp() override
    {
        view = EAGLView::viewWithSurface(
            LKGLSurface::create(LKGLSurface::kHeadless, 320, 480, nullptr), kEAGLColorFormatRGBA8);
        ASSERT_NE(view, nullptr);
        view->setContentScaleFactor(2.0f);
        // The GL view may have been made from another suite's view and keep a test's design size.
        lark::testing::resetGLView();
        glView = LKEGLView::sharedOpenGLView();
        attached.attachWithIME();
    }

    void TearDown() override
    {
        attached.detachWithIME();
        lark::testing::releaseSharedEngine();
    }

    std::unique_ptr<EAGLView> view;
    LKEGLView* glView = nullptr;
    RecordingIMEDelegate attached;
    RecordingIMEDelegate bystander;
};

TEST_F(EAGLViewKeyboardTest, TypedTextReachesTheAttachedDelegateOnlyWhileTheViewHoldsTheKeyboard)
{
    // Before the engine's text input asks for the keyboard, keys type nothing.
    view->characterTyped('a');
    view->keyPressed(LKSurfaceKey::kBackspace);
    EXPECT_TRUE(attached.log.empty());
    EXPECT_FALSE(view->canBecomeFirstResponder());

    glView->setIMEKeyboardState(true);
    EXPECT_TRUE(view->isFirstResponder());
    EXPECT_FALSE(view->isUseUITextField());
    attached.log.clear();
    bystander.log.clear();

    const struct {
        unsigned int codepoint;
        const char* text;
    } characters[] = {
        { 'a', "a" },
        { 0xE9, "\xC3\xA9" },
        { 0x4E2D, "\xE4\xB8\xAD" },
        { 0x1F600, "\xF0\x9F\x98\x80" },
    };
    std::vector<std::string> expected;
    for (const auto& c : characters) {
        view->characterTyped(c.codepoint);
        expected.push_back(std::string("insert '") + c.text + "'");
    }
    // Not characters: a lone surrogate and a code point past Unicode's end.
    view->characterTyped(0xD800);
    view->characterTyped(0x110000);
    view->keyPressed(LKSurfaceKey::kBackspace);
    view->keyPressed(LKSurfaceKey::kEnter);
    expected.push_back("delete");
    expected.push_back("insert '\n'");
    EXPECT_EQ(attached.log, expected);
    // Typing is for the attached delegate alone.
    EXPECT_TRUE(bystander.log.empty());

    glView->setIMEKeyboardState(false);
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_TRUE(view->isUseUITextField());
    attached.log.clear();
    view->characterTyped('b');
    EXPECT_TRUE(attached.log.empty());
}

TEST_F(EAGLViewKeyboardTest, MarkedTextIsSentOnceWhenCommitted)
{
    glView->setIMEKeyboardState(true);
    attached.log.clear();

    view->setMarkedText("n");
    view->setMarkedText("ni");
    EXPECT_TRUE(attached.log.empty());
    EXPECT_EQ(view->markedText(), "ni");
    view->unmarkText();
    EXPECT_EQ(attached.log, std::vector<std::string> { "insert 'ni'" });
    // Nothing left to commit.
    view->unmarkText();
    EXPECT_EQ(attached.log.size(), 1u);

    // Typing or deleting drops the composition without sending it.
    for (bool typing : { true, false }) {
        attached.log.clear();
        view->setMarkedText("\xE4\xBD\xA0");
        if (typing)
            view->insertText("x", 1);
        else
            view->deleteBackward();
        EXPECT_FALSE(view->hasMarkedText());
        view->unmarkText();
        EXPECT_EQ(attached.log, std::vector<std::string> { typing ? "insert 'x'" : "delete" });
    }
}

TEST_F(EAGLViewKeyboardTest, ShowAndHideGoToEveryDelegateInDesignPoints)
{
    // A keyboard covering the bottom 216 points of the 480-point view.
    view->setKeyboardHeight(216);
    glView->setIMEKeyboardState(true);
    EXPECT_TRUE(view->isKeyboardShown());
    const std::vector<std::string> shown = {
        "will show (0, -432, 640, 432) -> (0, 0, 640, 432) 0",
        "did show (0, -432, 640, 432) -> (0, 0, 640, 432) 0",
    };
    EXPECT_EQ(attached.log, shown);
    EXPECT_EQ(bystander.log, shown);
    // The caret sits a small system font above the keyboard.
    LKRect caret = view->caretRectForPosition();
    EXPECT_FLOAT_EQ(caret.origin.y, 480 - (432 + 12));
    EXPECT_FLOAT_EQ(caret.size.height, 0);

    attached.log.clear();
    glView->setIMEKeyboardState(false);
    EXPECT_FALSE(view->isKeyboardShown());
    EXPECT_EQ(attached.log,
        (std::vector<std::string> { "will hide (0, 0, 640, 432) -> (0, -432, 640, 432) 0",
            "did hide (0, 0, 640, 432) -> (0, -432, 640, 432) 0" }));
    caret = view->caretRectForPosition();
    EXPECT_TRUE(caret.equals(LKRect(0, 0, 0, 0)));
}

TEST_F(EAGLViewKeyboardTest, KeyboardFramesFollowTheDesignResolution)
{
    // The 640 x 960 pixel screen.
    const struct {
        const char* name;
        LKSize design;
        ResolutionPolicy policy;
        const char* didShow;
    } cases[] = {
        { "pixels", LKSize(640, 960), kResolutionExactFit,
            "did show (0, 480, 640, 480) -> (0, 0, 640, 432) 0.25" },
        { "half", LKSize(320, 480), kResolutionShowAll,
            "did show (0, 240, 320, 240) -> (0, 0, 320, 216) 0.25" },
        // Cut at top and bottom: the hidden part below the screen is added to the frames.
        { "no border", LKSize(200, 480), kResolutionNoBorder,
            "did show (0, 60, 200, 240) -> (0, 0, 200, 225) 0.25" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        glView->setDesignResolutionSize(c.design.width, c.design.height, c.policy);
        attached.log.clear();
        view->onKeyboardNotification(
            EAGLView::kKeyboardDidShow, LKRect(0, 0, 320, 240), LKRect(0, 264, 320, 216), 0.25f);
        EXPECT_EQ(attached.log, std::vector<std::string> { c.didShow });
    }
}

TEST_F(EAGLViewKeyboardTest, TapsWhileTheKeyboardIsShownPutItAway)
{
    CountingTouchSink sink;
    view->setTouchSink(&sink);
    int resigned = 0;
    view->setTextFieldResignHandler([&] {
        ++resigned;
        return true;
    });
    LKSurfaceTouch touch = { 1, 10, 10 };

    view->onKeyboardNotification(
        EAGLView::kKeyboardDidShow, LKRect(0, 480, 320, 216), LKRect(0, 264, 320, 216), 0);
    view->touchesBegan(&touch, 1);
    view->touchesMoved(&touch, 1);
    view->touchesEnded(&touch, 1);
    EXPECT_EQ(resigned, 1);
    // Only the end gets through: it frees a slot a finger may still hold.
    EXPECT_EQ(sink.log, std::vector<std::string> { "end" });

    view->onKeyboardNotification(
        EAGLView::kKeyboardDidHide, LKRect(0, 264, 320, 216), LKRect(0, 480, 320, 216), 0);
    sink.log.clear();
    view->touchesBegan(&touch, 1);
    view->touchesMoved(&touch, 1);
    EXPECT_EQ(sink.log, (std::vector<std::string> { "begin", "move" }));
    EXPECT_EQ(resigned, 1);
    view->setTouchSink(nullptr);
}

TEST_F(EAGLViewKeyboardTest, EditBoxMovesTheViewAndBackAndRepostsTheKeyboard)
{
    const LKRect original = view->originalRect();
    EXPECT_TRUE(original.equals(LKRect(0, 0, 320, 480)));
    const struct {
        float distance;
        float y;
    } moves[] = {
        // Design points are pixels here: 100 of them are 50 view points.
        { 100, -50 },
        { 0, 0 },
        { -30, 0 },
    };
    for (const auto& move : moves) {
        view->doAnimationWhenKeyboardMoveWithDuration(0.3f, move.distance);
        EXPECT_TRUE(view->frame().equals(LKRect(0, move.y, 320, 480))) << move.distance;
    }

    // Nothing stored yet: nothing is sent.
    view->doAnimationWhenAnotherEditBeClicked();
    EXPECT_TRUE(attached.log.empty());
    view->onKeyboardNotification(
        EAGLView::kKeyboardWillShow, LKRect(0, 480, 320, 216), LKRect(0, 264, 320, 216), 0.25f);
    attached.log.clear();
    view->doAnimationWhenAnotherEditBeClicked();
    EXPECT_EQ(
        attached.log, std::vector<std::string> { "will show (0, -432, 640, 432) -> (0, 0, 640, 432) 0.25" });
}

} // namespace
