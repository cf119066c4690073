/*
 * Exercises the edit box and its Linux field through the touch fixture, whose fake script engine
 * records the events the box sends to its registered handler. makeBox places a 100 × 20 box at
 * (200, 160) with a handler id, and field reaches the platform side. type feeds text through the
 * IME dispatcher to the attached field, and events drains the recorded handler calls. The suite
 * first creates the render tests' surface so the shared GL view takes a real size.
 */
#include "SceneRenderer.h"
#include "TouchFixture.h"

#include "controls/LKEditBox.h"
#include "controls/LKEditBoxImplLinux.h"
#include "controls/LKScale9Sprite.h"
#include "nodes/LKLabelTTF.h"
#include "scene/LKIMEDispatcher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace lark;
using namespace lark::extension;

namespace {

// The render tests' one surface view, reached through their fixture.
struct SharedSurface : lark::testing::SceneRendererTest {
    using SceneRendererTest::SetUpTestSuite;
};

class EditBoxTest : public lark::testing::TouchFixture {
protected:
    // The edit box's field reads the shared GL view, which takes its size from the surface view when
    // it is first used: make the surface first, so that the view does not keep a size of 0 for the
    // render tests that share the process.
    static void SetUpTestSuite() { SharedSurface::SetUpTestSuite(); }

    LKEditBox* makeBox(int handler = 5)
    {
        LKEditBox* box = LKEditBox::create(LKSize(100, 20), LKScale9Sprite::create());
        box->setPosition(LKPoint(200, 160));
        scene->addChild(box);
        box->registerScriptEditBoxHandler(handler);
        return box;
    }

    static LKEditBoxImplLinux* field(LKEditBox* box)
    {
        return static_cast<LKEditBoxImplLinux*>(box->getImpl());
    }

    // What the box's handlers heard, as "handler:event".
    std::vector<std::string> events()
    {
        std::vector<std::string> out;
        for (const auto& call : engine->calls) {
            if (call.name == "executeEvent")
                out.push_back(std::to_string(call.a) + ":" + call.text);
        }
        engine->calls.clear();
        return out;
    }

    static void type(const char* text)
    {
        // The text goes in with its byte length.
        LKIMEDispatcher::sharedDispatcher()->dispatchInsertText(text, static_cast<int>(std::strlen(text)));
    }
};

TEST_F(EditBoxTest, DefaultsAndStoredSettings)
{
    LKEditBox* box = LKEditBox::create(LKSize(100, 20), nullptr);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getInputMode(), kEditBoxInputModeSingleLine);
    EXPECT_EQ(box->getInputFlag(), kEditBoxInputFlagInitialCapsAllCharacters);
    EXPECT_EQ(box->getReturnType(), kKeyboardReturnTypeDefault);
    EXPECT_EQ(box->getMaxLength(), 0);
    // The box reports 0 while the field stores −1 when no limit has been set.
    EXPECT_EQ(field(box)->getMaxLength(), -1);
    EXPECT_FALSE(box->getZoomOnTouchDown());
    EXPECT_EQ(box->getContentSize().width, 100);
    EXPECT_STREQ(box->getText(), "");

    box->setText("abc");
    // Null text and a null placeholder are ignored, keeping the earlier values.
    box->setText(nullptr);
    box->setPlaceHolder("name");
    box->setPlaceHolder(nullptr);
    EXPECT_STREQ(box->getText(), "abc");
    EXPECT_STREQ(box->getPlaceHolder(), "name");
    EXPECT_STREQ(field(box)->getPlaceholderLabel()->getString(), "name");

    box->setInputMode(kEditBoxInputModeNumeric);
    box->setReturnType(kKeyboardReturnTypeSearch);
    box->setMaxLength(12);
    // The numeric mode and the search return type reach the field as 2 and 3.
    EXPECT_EQ(field(box)->getInputMode(), 2);
    EXPECT_EQ(field(box)->getReturnType(), 3);
    EXPECT_EQ(box->getMaxLength(), 12);
    EXPECT_EQ(field(box)->getMaxLength(), 12);
}

TEST_F(EditBoxTest, FontsReachThePlatformSideOnceNameAndSizeAreKnown)
{
    LKEditBox* box = makeBox();
    LKEditBoxImplLinux* platform = field(box);
    LKLabelTTF* label = platform->getTextLabel();
    EXPECT_EQ(label->getFontSize(), 13);

    box->setFontName("Serif");
    // A font name on its own is held back until a size is known.
    EXPECT_EQ(platform->getFieldFontName(), "");
    box->setFontSize(20);
    EXPECT_EQ(platform->getFieldFontName(), "Serif");
    EXPECT_EQ(label->getFontSize(), 20);

    // A null name is stored as the empty one and still passed on once a size is known.
    box->setFontName(nullptr);
    EXPECT_EQ(platform->getFieldFontName(), "");
    box->setFont("Mono", 16);
    EXPECT_EQ(platform->getFieldFontName(), "Mono");
    EXPECT_EQ(label->getFontSize(), 16);
    box->setPlaceholderFontName("Serif");
    box->setPlaceholderFontSize(12);
    box->setFontColor(lkc3(1, 2, 3));
    box->setPlaceholderFontColor(lkc3(4, 5, 6));
    EXPECT_EQ(label->getColor().b, 3);
    EXPECT_EQ(field(box)->getPlaceholderLabel()->getColor().b, 6);
}

TEST_F(EditBoxTest, EditingSendsItsEventsInOrder)
{
    const struct {
        KeyboardReturnType type;
        const char* event;
    } cases[] = {
        { kKeyboardReturnTypeDefault, "5:return" },
        { kKeyboardReturnTypeDone, "5:returnDone" },
        { kKeyboardReturnTypeSend, "5:returnSend" },
        { kKeyboardReturnTypeSearch, "5:returnSearch" },
        { kKeyboardReturnTypeGo, "5:returnGo" },
    };
    for (const auto& c : cases) {
        LKEditBox* box = makeBox();
        box->setReturnType(c.type);
        // A tap opens the field.
        LKTouch* touch = finger(static_cast<int>(fingers.size()), 200, 160);
        began(touch);
        ended(touch);
        EXPECT_TRUE(field(box)->isEditing());
        // The text goes from "ab" to "a" after the delete and then to "ac". The newline ends
        // editing instead of being added, giving three changed events and the return event for the
        // return type.
        type("ab");
        field(box)->deleteBackward();
        type("c\n");
        EXPECT_FALSE(field(box)->isEditing());
        EXPECT_STREQ(box->getText(), "ac");
        EXPECT_EQ(events(),
            (std::vector<std::string> {
                "5:began", "5:changed", "5:changed", "5:changed", c.event, "5:ended" }));
        // Each box is removed with cleanup so that the next case's tap reaches only a fresh box.
        box->removeFromParentAndCleanup(true);
    }
}

TEST_F(EditBoxTest, OneFieldEditsAtATime)
{
    LKEditBox* first = makeBox(5);
    LKEditBox* second = makeBox(6);
    first->getImpl()->openKeyboard();
    // Opening the second field closes the first, which sends return and ended before the second
    // one begins.
    second->getImpl()->openKeyboard();
    EXPECT_FALSE(first->getImpl()->isEditing());
    EXPECT_TRUE(second->getImpl()->isEditing());
    type("x");
    EXPECT_STREQ(first->getText(), "");
    EXPECT_STREQ(second->getText(), "x");
    // Leaving the scene closes the keyboard.
    second->onExit();
    EXPECT_FALSE(second->getImpl()->isEditing());
    EXPECT_EQ(events(),
        (std::vector<std::string> {
            "5:began", "5:return", "5:ended", "6:began", "6:changed", "6:return", "6:ended" }));
    second->onEnter();

    // Without a handler nothing is sent.
    first->unregisterScriptEditBoxHandler();
    first->getImpl()->openKeyboard();
    type("y\n");
    EXPECT_TRUE(events().empty());
}

TEST_F(EditBoxTest, MaxLengthCountsUTF16Units)
{
    LKEditBox* box = makeBox();
    box->setMaxLength(5);
    box->getImpl()->openKeyboard();
    type("abcd");
    // With four of the five units used, one more character fits and two do not, so the typed "fg"
    // is dropped whole.
    EXPECT_TRUE(field(box)->shouldChangeCharacters(1, "x"));
    EXPECT_FALSE(field(box)->shouldChangeCharacters(0, "fg"));
    type("fg");
    EXPECT_STREQ(box->getText(), "abcd");
    type("e");
    EXPECT_STREQ(box->getText(), "abcde");
    // A character beyond the basic plane counts twice.
    field(box)->deleteBackward();
    field(box)->deleteBackward();
    // Two deletes leave "abc", which is 3 units. The four-byte character counts as 2 units,
    // bringing the total to 5, and a single deleteBackward removes it whole.
    type("\xF0\x9F\x98\x80");
    EXPECT_STREQ(box->getText(), "abc\xF0\x9F\x98\x80");
    field(box)->deleteBackward();
    EXPECT_STREQ(box->getText(), "abc");
}

TEST_F(EditBoxTest, PasswordsShowOneBulletPerByte)
{
    LKEditBox* box = makeBox();
    box->setInputFlag(kEditBoxInputFlagPassword);
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        { "abc", "\xe2\x97\x8f\xe2\x97\x8f\xe2\x97\x8f" },
        { "\xc3\xa9", "\xe2\x97\x8f\xe2\x97\x8f" },
        { "", "" },
    };
    for (const auto& c : cases) {
        box->setText(c.text);
        EXPECT_STREQ(field(box)->getTextLabel()->getString(), c.shown);
        // The text label shows only for non-empty text and the placeholder only for empty text.
        EXPECT_EQ(field(box)->getTextLabel()->isVisible(), *c.text != 0);
        EXPECT_EQ(field(box)->getPlaceholderLabel()->isVisible(), *c.text == 0);
    }
}

TEST_F(EditBoxTest, KeyboardCoveringTheBoxMovesTheViewByTheOverlap)
{
    LKEditBox* box = makeBox();
    // The box's bottom edge sits 3 points above the keyboard's top.
    box->setPosition(LKPoint(200, 113));
    LKIMEKeyboardNotificationInfo info;
    info.end = LKRect(0, 0, 480, 100);
    box->keyboardWillShow(info);
    // The keyboard's top is at 100; the box's bottom, 103, less the 4-point margin is 99, so the
    // view moves by 1.
    EXPECT_FLOAT_EQ(box->getAdjustHeight(), 1);
    box->setPosition(LKPoint(200, 115));
    box->keyboardWillShow(info);
    // At 115 the bottom less the margin is 101, above the keyboard, and the stored adjustment is
    // expected to stay at 1.
    EXPECT_FLOAT_EQ(box->getAdjustHeight(), 1);
}

TEST_F(EditBoxTest, HandlersAreReleasedFromTheScriptEngine)
{
    LKEditBox* box = new LKEditBox();
    ASSERT_TRUE(box->initWithSizeAndBackgroundSprite(LKSize(100, 20), LKScale9Sprite::create()));
    box->registerScriptEditBoxHandler(5);
    box->registerScriptEditBoxHandler(6);
    // Registering a second handler releases the first in the engine, and releasing the box
    // releases the second.
    EXPECT_EQ(engine->removedHandlers, std::vector<int> { 5 });
    box->release();
    EXPECT_EQ(engine->removedHandlers, (std::vector<int> { 5, 6 }));
}

} // namespace
