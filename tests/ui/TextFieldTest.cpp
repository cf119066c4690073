// The text field: keyboard steps typed through the GL view, reported at the next frame; limits,
// password masks, touch areas and the cut of text to whole characters.

#include "LeafWidgetFixture.h"

#include "platform/EAGLView.h"
#include "scene/LKIMEDispatcher.h"
#include "ui/TextField.h"
#include "ui/UTF8Cut.h"

#include <cstring>

using namespace lark;
using namespace lark::ui;
using namespace lark::testing;

namespace {

class TextFieldTest : public LeafWidgetTest {
protected:
    // Detaches whatever delegate the shared dispatcher still holds before the base teardown, so a
    // field that one test left with the keyboard open is not still attached when the next test
    // starts.
    void TearDown() override
    {
        LKIMEDispatcher* ime = LKIMEDispatcher::sharedDispatcher();
        if (LKIMEDelegate* attached = ime->getAttachedDelegate())
            ime->detachDelegateWithIME(attached);
        LeafWidgetTest::TearDown();
    }

    // A field in the scene at (32, 32), listened to, with the keyboard open.
    TextField* typingField()
    {
        TextField* field = TextField::create();
        field->setPosition(LKPoint(32, 32));
        scene->addChild(field);
        log->listenTo(field);
        field->attachWithIME();
        return field;
    }

    // Types through the GL view as a keyboard would, passing the strlen byte length, so a
    // multi-byte character arrives as several bytes and the field must do its own cut to whole
    // characters.
    static void type(const char* text) { surfaceView()->insertText(text, static_cast<int>(std::strlen(text))); }
    static void backspace() { surfaceView()->deleteBackward(); }
    // What the renderer shows, as opposed to the input.
    static std::string shown(TextField* field)
    {
        // The qualified call runs LKLabelTTF::getString and skips any override in UILKTextField,
        // so the result is the label's displayed text, masked or not, rather than the typed input.
        return static_cast<UILKTextField*>(field->getVirtualRenderer())->LKLabelTTF::getString();
    }
};

TEST_F(TextFieldTest, Defaults)
{
    TextField* field = TextField::create();
    EXPECT_TRUE(field->isTouchEnabled());
    EXPECT_STREQ(field->getPlaceHolder(), "input words here");
    EXPECT_EQ(field->getFontSize(), 20);
    EXPECT_STREQ(field->getFontName(), "Thonburi");
    EXPECT_FALSE(field->isMaxLengthEnabled());
    EXPECT_FALSE(field->isPasswordEnabled());
    EXPECT_STREQ(field->getTextFieldRenderer()->getPasswordStyleText(), "*");
    EXPECT_TRUE(field->getSize().equals(field->getVirtualRenderer()->getContentSize()));
    EXPECT_EQ(field->getDescription(), "TextField");
}

TEST_F(TextFieldTest, StepsArriveAtTheNextFrameInOrder)
{
    TextField* field = typingField();
    type("ab");
    backspace();
    type("\n");
    // Typing reports nothing by itself; each step waits as a pending flag until a frame runs.
    EXPECT_EQ(log->take(), "");
    render(nullptr);
    // One frame reports the four codes in numeric order, one per kind of step, whatever order the
    // steps happened in; typing two letters still gives a single code.
    EXPECT_EQ(log->take(), "field 0, field 1, field 2, field 3");
    EXPECT_STREQ(field->getStringValue(), "a");
    render(nullptr);
    // The first frame cleared the flags, so a second frame has nothing to report.
    EXPECT_EQ(log->take(), "");

    // Return alone records no insertion and closes the keyboard.
    field->attachWithIME();
    render(nullptr);
    // Drains the code for reopening the keyboard, so that only the Return's effect is checked.
    log->take();
    type("\n");
    render(nullptr);
    EXPECT_EQ(log->take(), "field 1");
    EXPECT_FALSE(field->getInsertText());
}

TEST_F(TextFieldTest, MaxLengthCutsToWholeCharacters)
{
    TextField* field = typingField();
    field->setMaxLengthEnabled(true);
    field->setMaxLength(5);
    type("abcd");
    render(nullptr);
    log->take();
    // With "abcd" under a limit of 5 there is room for one more character, so only "x" of "xy" is
    // kept, and the cut happens at once, before any frame.
    type("xy");
    EXPECT_STREQ(field->getStringValue(), "abcdx");
    render(nullptr);
    // The partial insertion is still reported once.
    EXPECT_EQ(log->take(), "field 2");
    type("z");
    render(nullptr);
    // "z" fits nowhere, so nothing was inserted and nothing is reported.
    EXPECT_EQ(log->take(), "");
    EXPECT_STREQ(field->getStringValue(), "abcdx");

    // Two, three and four-byte characters are never split.
    struct Case {
        int limit;
        const char* typed;
        const char* kept;
    };
    // Each case goes through both typing and setText, and both paths must keep the same prefix.
    for (const Case& c : {
             // A limit counts characters, not bytes: limit 2 on a three-byte character followed by
             // "ab" keeps that character and "a", four bytes in all.
             Case { 2, "\xE4\xBD\xA0" "ab", "\xE4\xBD\xA0" "a" },
             Case { 2, "\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9" },
             Case { 1, "\xF0\x9F\x98\x80z", "\xF0\x9F\x98\x80" },
             Case { 3, "a\xC3\xA9" "b\xE4\xBD\xA0", "a\xC3\xA9" "b" },
         }) {
        // Clears the previous case's text so that each limit applies to this case alone.
        field->setText("");
        field->setMaxLength(c.limit);
        type(c.typed);
        EXPECT_STREQ(field->getStringValue(), c.kept) << c.typed;
        field->setText(c.typed);
        EXPECT_STREQ(field->getStringValue(), c.kept) << c.typed;
    }
    // A new limit cuts the text at once.
    field->setMaxLength(10);
    field->setText("abcdef");
    // Lowering the limit from 10 to 3 trims the six letters at once, with no typing.
    field->setMaxLength(3);
    EXPECT_STREQ(field->getStringValue(), "abc");
}

TEST_F(TextFieldTest, PasswordMasksAndStyles)
{
    TextField* field = typingField();
    // Masking is on before typing, so each typed letter shows as a mask character while
    // getStringValue keeps the input.
    field->setPasswordEnabled(true);
    type("abcd");
    EXPECT_EQ(shown(field), "****");
    EXPECT_STREQ(field->getStringValue(), "abcd");
    backspace();
    EXPECT_EQ(shown(field), "***");

    struct Case {
        const char* given;
        const char* mask;
    };
    // Only one-character values such as "#" and "~" replace the renderer's mask; longer text, a
    // space, the empty string, a two-byte character and the byte 0x7F leave "#" in place, and null
    // leaves "~". The field's own getter returns what was given, or "" for null.
    for (const Case& c : { Case { "#", "#" }, Case { "ab", "#" }, Case { " ", "#" }, Case { "", "#" },
             Case { "\xC3\xA9", "#" }, Case { "\x7F", "#" }, Case { "~", "~" }, Case { nullptr, "~" } }) {
        field->setPasswordStyleText(c.given);
        EXPECT_STREQ(field->getPasswordStyleText(), c.given ? c.given : "");
        EXPECT_STREQ(field->getTextFieldRenderer()->getPasswordStyleText(), c.mask);
        // The three characters left after the backspace are redrawn with the current mask after
        // each change.
        EXPECT_EQ(shown(field), std::string(3, c.mask[0]));
    }
}

TEST_F(TextFieldTest, SetTextReportsOnlyInPasswordMode)
{
    TextField* field = typingField();
    render(nullptr);
    log->take();
    // Outside password mode setText records no insertion, so the next frame reports nothing.
    field->setText("plain");
    render(nullptr);
    EXPECT_EQ(log->take(), "");
    EXPECT_STREQ(field->getStringValue(), "plain");
    // Turning password mode on is reported as code 2, the same code that typed insertions give.
    field->setPasswordEnabled(true);
    render(nullptr);
    EXPECT_EQ(log->take(), "field 2");
    field->setText("secret");
    // In password mode setText masks all six characters at once and reports again at the next
    // frame.
    EXPECT_EQ(shown(field), "******");
    render(nullptr);
    EXPECT_EQ(log->take(), "field 2");

    // Flags set by hand are reported like real steps, once.
    field->setInsertText(true);
    // Runs the frame step by hand: the first call reports the flag and clears it, so the second
    // call finds nothing.
    field->update(0);
    field->update(0);
    EXPECT_EQ(log->take(), "field 2");
    EXPECT_FALSE(field->getInsertText());
}

TEST_F(TextFieldTest, TouchAreaAndTheKeyboard)
{
    TextField* field = TextField::create();
    field->ignoreContentAdaptWithSize(false);
    field->setSize(LKSize(100, 20));
    field->setPosition(LKPoint(0, 32));
    scene->addChild(field);
    log->listenTo(field);
    const LKPoint far(140, 32);
    // Without a touch area only the 100x20 box is tested, and x 140 misses it.
    EXPECT_FALSE(field->hitTest(far));
    field->setTouchSize(LKSize(300, 60));
    field->setTouchAreaEnabled(true);
    EXPECT_TRUE(field->getTouchSize().equals(LKSize(300, 60)));
    EXPECT_TRUE(field->hitTest(far));
    // As these checks show, the 300x60 area reaches x 150 and y 62 with its edges counted, while x
    // 151 falls outside.
    EXPECT_TRUE(field->hitTest(LKPoint(150, 62)));
    EXPECT_FALSE(field->hitTest(LKPoint(151, 32)));

    // A touch opens the keyboard; didNotSelectSelf closes it.
    EXPECT_TRUE(field->onTouchBegan(finger(100, 32), event));
    EXPECT_EQ(LKIMEDispatcher::sharedDispatcher()->getAttachedDelegate(), field->getTextFieldRenderer());
    field->didNotSelectSelf();
    render(nullptr);
    // Opening and closing reach the listener only at the next frame, as codes 0 and 1.
    EXPECT_EQ(log->take(), "field 0, field 1");
}

TEST_F(TextFieldTest, CloneCopiesTheSettings)
{
    TextField* field = TextField::create();
    field->setMaxLengthEnabled(true);
    field->setMaxLength(4);
    field->setPasswordEnabled(true);
    field->setPasswordStyleText("ab");
    // The limit of 4 is already set, so "abcdef" is stored as "abcd" before the clone.
    field->setText("abcdef");
    field->setFontName("Helvetica");
    EXPECT_STREQ(field->getFontName(), "Helvetica");
    auto* copy = dynamic_cast<TextField*>(field->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getStringValue(), "abcd");
    EXPECT_TRUE(copy->isPasswordEnabled());
    EXPECT_EQ(copy->getMaxLength(), 4);
    // The field's style text is copied as given, even though "ab" is too long to become the
    // renderer's mask.
    EXPECT_STREQ(copy->getPasswordStyleText(), "ab");
    EXPECT_STREQ(copy->getFontName(), "Helvetica");
}

// The cut every limit shares.
TEST(UTF8CutTest, PrefixesEndBetweenCharacters)
{
    struct Case {
        const char* text;
        int limit;
        size_t bytes;
    };
    // utf8PrefixBytes gives the byte length of the first limit characters. A limit of zero or less
    // gives 0, and a limit past the end gives the whole text. It stops before an incomplete
    // character, as in the cut four-byte lead. Stray continuation bytes are kept without being
    // counted: "\x80\x80a" with limit 1 gives 3. A lead byte followed by a non-continuation byte
    // counts as one character.
    for (const Case& c : {
             Case { "abc", 2, 2 },
             Case { "abc", 0, 0 },
             Case { "abc", -1, 0 },
             Case { "abc", 9, 3 },
             Case { "\xE4\xBD\xA0" "a", 1, 3 },
             Case { "\xF0\x9F\x98\x80", 1, 4 },
             Case { "\xF0\x9F\x98", 1, 0 },
             Case { "a\xE4\xBD", 2, 1 },
             Case { "\x80\x80" "a", 1, 3 },
             Case { "\xC3" "a", 1, 1 },
             Case { "\x80\xE4", 1, 1 },
         }) {
        EXPECT_EQ(utf8PrefixBytes(c.text, std::strlen(c.text), c.limit), c.bytes) << c.text << " " << c.limit;
    }
    // Three characters in six bytes.
    EXPECT_EQ(utf8CharCount("\xE4\xBD\xA0\xC3\xA9z", 6), 3);
    // A null text gives 0 whatever length it is given.
    EXPECT_EQ(utf8PrefixBytes(nullptr, 4, 2), 0u);
}

} // namespace
