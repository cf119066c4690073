/*
 * Tests a text-input node built on a TTF label, which keeps the typed text apart from what the
 * label displays. The label shows a placeholder while the input is empty and masked text under
 * secure entry. Keystrokes reach a field through the shared IME dispatcher only after the field
 * attaches. An optional delegate is asked before attach, detach, insertion, deletion and drawing,
 * and it refuses any of them by returning true. RecordingDelegate logs those questions in order so
 * tests can compare the sequence. The fixture detaches whatever is still attached after each test,
 * because the dispatcher outlives the fields.
 */
#include "SceneRenderer.h"

#include "nodes/LKTextFieldTTF.h"
#include "scene/LKIMEDispatcher.h"
#include "scene/LKScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace lark;
using lark::testing::Framebuffer;
using lark::testing::RGBA;

namespace {

// Answers each question as set and records what it was asked.
class RecordingDelegate : public LKTextFieldDelegate {
public:
    // The veto flag is returned as it stands, so setting it to true makes attachWithIME fail, as
    // DelegateVetoes checks.
    bool onTextFieldAttachWithIME(LKTextFieldTTF*) override
    {
        calls.push_back("attach");
        return vetoAttach;
    }
    bool onTextFieldDetachWithIME(LKTextFieldTTF*) override
    {
        calls.push_back("detach");
        return vetoDetach;
    }
    // The bytes are copied by length because only len bytes belong to the insertion; a call can
    // pass "xyz" with len 2. A lone line feed is answered with vetoLineFeed, so a test can let
    // ordinary text through and still keep the field attached.
    bool onTextFieldInsertText(LKTextFieldTTF*, const char* text, int len) override
    {
        const std::string inserted(text, static_cast<size_t>(len));
        calls.push_back("insert " + inserted);
        return inserted == "\n" ? vetoLineFeed : vetoInsert;
    }
    // Logs the bytes the field means to remove, so a test can see what a backspace would take,
    // e.g. "delete c" after "abc".
    bool onTextFieldDeleteBackward(LKTextFieldTTF*, const char* text, int len) override
    {
        calls.push_back("delete " + std::string(text, static_cast<size_t>(len)));
        return vetoDelete;
    }
    // Returning true stops the field's own drawing, so PlaceholderDrawsInItsOwnColour then expects
    // an almost black frame.
    bool onDraw(LKTextFieldTTF*) override { return vetoDraw; }

    std::vector<std::string> calls;
    // Every veto starts false, so a delegate that is not configured lets each request through and
    // only records it.
    bool vetoAttach = false;
    bool vetoDetach = false;
    bool vetoInsert = false;
    bool vetoLineFeed = false;
    bool vetoDelete = false;
    bool vetoDraw = false;
};

class TextFieldTTFTest : public lark::testing::SceneRendererTest {
protected:
    // The dispatcher is a single shared instance, so a field left attached would still receive
    // input and still be reported as attached in the next test. Detaching here keeps the tests
    // independent.
    void TearDown() override
    {
        if (LKIMEDelegate* attached = ime->getAttachedDelegate())
            ime->detachDelegateWithIME(attached);
        SceneRendererTest::TearDown();
    }

    // What the label shows, as opposed to the input.
    static std::string shown(LKTextFieldTTF* field) { return field->LKLabelTTF::getString(); }

    // This points at the shared instance, and the fixture never releases it.
    LKIMEDispatcher* ime = LKIMEDispatcher::sharedDispatcher();
};

// Compares lkColor3B values channel by channel; it is used for both the placeholder colour and the
// node colour.
bool sameFieldColor(const lkColor3B& a, const lkColor3B& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Keeps the largest red, green or blue value over the whole frame, starting from 0. Against a dark
// background this measures how bright the drawn text is, whatever its hue.
int brightestInField(const Framebuffer& frame)
{
    int best = 0;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const RGBA p = frame.at(x, y);
            best = std::max({ best, p.r, p.g, p.b });
        }
    }
    return best;
}

TEST_F(TextFieldTTFTest, CreationShowsThePlaceholder)
{
    LKTextFieldTTF* plain = LKTextFieldTTF::textFieldWithPlaceHolder("Name", "Arial", 20);
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain->getString(), "");
    EXPECT_STREQ(plain->getContentText(), "");
    EXPECT_STREQ(plain->getPlaceHolder(), "Name");
    EXPECT_EQ(shown(plain), "Name");
    EXPECT_EQ(plain->getCharCount(), 0);
    // The placeholder colour is kept apart from the node colour checked on the next line; the
    // factory sets both.
    EXPECT_TRUE(sameFieldColor(plain->getColorSpaceHolder(), lkc3(127, 127, 127)));
    EXPECT_TRUE(sameFieldColor(plain->getColor(), lkc3(249, 243, 215)));
    EXPECT_FALSE(plain->isSecureTextEntry());
    EXPECT_EQ(plain->getHorizontalAlignment(), kLKTextAlignmentLeft);
    // Creating the field is enough to register it with the dispatcher; attaching is a separate
    // step.
    EXPECT_TRUE(ime->hasDelegate(plain));

    // The sized overload fixes the label box and the horizontal alignment, and the vertical
    // alignment defaults to top.
    LKTextFieldTTF* boxed = LKTextFieldTTF::textFieldWithPlaceHolder(
        "Name", LKSize(60, 20), kLKTextAlignmentRight, "Arial", 14);
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(shown(boxed), "Name");
    EXPECT_EQ(boxed->getHorizontalAlignment(), kLKTextAlignmentRight);
    EXPECT_EQ(boxed->getVerticalAlignment(), kLKVerticalTextAlignmentTop);
    EXPECT_TRUE(boxed->getDimensions().equals(LKSize(60, 20)));

    // Initialising with a placeholder shows it without taking it as input.
    LKTextFieldTTF* direct = new LKTextFieldTTF();
    ASSERT_TRUE(direct->initWithPlaceHolder("Hint", LKSize(0, 0), kLKTextAlignmentCenter, "Arial", 14));
    EXPECT_STREQ(direct->getString(), "");
    EXPECT_EQ(shown(direct), "Hint");
    direct->release();

    // A null placeholder comes back as an empty string, so getPlaceHolder can still be used with
    // EXPECT_STREQ.
    LKTextFieldTTF* none = LKTextFieldTTF::textFieldWithPlaceHolder(nullptr, "Arial", 20);
    EXPECT_STREQ(none->getPlaceHolder(), "");

    // A field that goes leaves the dispatcher.
    LKTextFieldTTF* gone = new LKTextFieldTTF();
    gone->release();
    // After release drops the only reference taken by new, the pointer is only compared and is
    // never dereferenced.
    EXPECT_FALSE(ime->hasDelegate(gone));
}

TEST_F(TextFieldTTFTest, TypingAndBackspaceThroughTheDispatcher)
{
    LKTextFieldTTF* field = LKTextFieldTTF::textFieldWithPlaceHolder("Name", "Arial", 20);
    // Not attached: typing goes nowhere.
    ime->dispatchInsertText("x", 1);
    EXPECT_STREQ(field->getString(), "");

    // A successful attach returns true and makes this field the dispatcher's one target.
    ASSERT_TRUE(field->attachWithIME());
    EXPECT_EQ(ime->getAttachedDelegate(), field);
    ime->dispatchInsertText("ab", 2);
    EXPECT_STREQ(field->getString(), "ab");
    EXPECT_EQ(shown(field), "ab");
    EXPECT_EQ(field->getCharCount(), 2);

    // Each backspace removes one character from the end, and once the input is empty the label
    // falls back to the placeholder.
    ime->dispatchDeleteBackward();
    EXPECT_STREQ(field->getString(), "a");
    ime->dispatchDeleteBackward();
    EXPECT_EQ(shown(field), "Name");

    // A three-byte character goes with one backspace.
    ime->dispatchInsertText("\xE2\x82\xAC", 3);
    EXPECT_EQ(field->getCharCount(), 1);
    ime->dispatchDeleteBackward();
    EXPECT_STREQ(field->getString(), "");
    EXPECT_EQ(field->getCharCount(), 0);
    EXPECT_EQ(shown(field), "Name");
    // A backspace on empty input leaves the field as it is.
    ime->dispatchDeleteBackward();
    EXPECT_STREQ(field->getString(), "");

    // Only the first len bytes count.
    field->insertText("xyz", 2);
    EXPECT_STREQ(field->getString(), "xy");
    // A null pointer or a zero length inserts nothing, whatever the other argument holds.
    field->insertText(nullptr, 3);
    field->insertText("q", 0);
    EXPECT_STREQ(field->getString(), "xy");
}

TEST_F(TextFieldTTFTest, BackspaceRemovesWholeCharacters)
{
    struct Case {
        const char* input;
        const char* after;
        int countAfter;
    };
    // Each input loses its last UTF-8 character: two bytes in the second case, three in the third
    // and four in the fourth. One character remains in every case except the last, which has no
    // lead byte to stop at.
    const Case cases[] = {
        { "ab", "a", 1 },
        { "a\xC3\xA9", "a", 1 },
        { "\xE2\x82\xAC\xE2\x82\xAC", "\xE2\x82\xAC", 1 },
        { "a\xF0\x9F\x98\x80", "a", 1 },
        // Not UTF-8: the count back stops at the start.
        { "\x80\x80", "", 0 },
    };
    for (const Case& c : cases) {
        LKTextFieldTTF* field = LKTextFieldTTF::textFieldWithPlaceHolder("Name", "Arial", 20);
        // setString bypasses the dispatcher, so no attach is needed before deleteBackward is
        // called directly.
        field->setString(c.input);
        field->deleteBackward();
        EXPECT_STREQ(field->getString(), c.after) << c.input;
        EXPECT_EQ(field->getCharCount(), c.countAfter) << c.input;
    }
}

TEST_F(TextFieldTTFTest, SecureEntryShowsABulletPerByte)
{
    LKTextFieldTTF* field = LKTextFieldTTF::textFieldWithPlaceHolder("Password", "Arial", 20);
    // Three characters in four bytes: two single-byte characters and one two-byte sequence.
    field->setString("ab\xC3\xA9");
    field->setSecureTextEntry(true);
    EXPECT_TRUE(field->isSecureTextEntry());
    // Four bullets appear, one per byte rather than one per character, while getCharCount still
    // reports 3 and getString still returns the real input.
    EXPECT_EQ(shown(field), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
    EXPECT_EQ(field->getCharCount(), 3);
    EXPECT_STREQ(field->getString(), "ab\xC3\xA9");
    // Secure entry does not mask the placeholder, so an empty input shows it plainly.
    field->setString("");
    EXPECT_EQ(shown(field), "Password");
    field->setString("cd");
    field->setSecureTextEntry(false);
    EXPECT_EQ(shown(field), "cd");
}

TEST_F(TextFieldTTFTest, PlaceholderChangesShowOnlyWhileEmpty)
{
    LKTextFieldTTF* field = LKTextFieldTTF::textFieldWithPlaceHolder("Name", "Arial", 20);
    field->setPlaceHolder("Nickname");
    EXPECT_EQ(shown(field), "Nickname");
    // Once the field holds input, a new placeholder is stored but is not shown until the input is
    // cleared.
    field->setString("Bo");
    field->setPlaceHolder("Alias");
    EXPECT_EQ(shown(field), "Bo");
    // A null string clears the input just as an empty one does, and the latest placeholder
    // reappears.
    field->setString(nullptr);
    EXPECT_EQ(shown(field), "Alias");
    field->setPlaceHolder(nullptr);
    EXPECT_STREQ(field->getPlaceHolder(), "");
}

TEST_F(TextFieldTTFTest, LineFeedEndsTheInput)
{
    struct Case {
        const char* name;
        bool delegate;
        bool vetoInsert;
        bool vetoLineFeed;
        const char* input;
        bool attached;
        std::vector<std::string> calls;
    };
    // With "ab\ncd" the field offers "ab", then the line feed on its own, and never offers "cd".
    // When there is no delegate, or the delegate lets the line feed through, the field detaches,
    // and a delegate sees that as a detach question.
    const Case cases[] = {
        { "no delegate", false, false, false, "ab", false, {} },
        { "delegate lets it go", true, false, false, "ab", false, { "insert ab", "insert \n", "detach" } },
        { "delegate keeps the field", true, false, true, "ab", true, { "insert ab", "insert \n" } },
        // A vetoed insertion takes the line feed with it.
        { "insertion vetoed", true, true, false, "", true, { "insert ab" } },
    };
    for (const Case& c : cases) {
        LKTextFieldTTF* field = LKTextFieldTTF::textFieldWithPlaceHolder("Name", "Arial", 20);
        RecordingDelegate delegate;
        delegate.vetoInsert = c.vetoInsert;
        delegate.vetoLineFeed = c.vetoLineFeed;
        if (c.delegate)
            field->setDelegate(&delegate);
        ASSERT_TRUE(field->attachWithIME()) << c.name;
        // Clears the attach question logged by the line above, so each case compares only what the
        // dispatched text caused.
        delegate.calls.clear();
        ime->dispatchInsertText("ab\ncd", 5);
        EXPECT_STREQ(field->getString(), c.input) << c.name;
        EXPECT_EQ(ime->getAttachedDelegate() == field, c.attached) << c.name;
        EXPECT_EQ(delegate.calls, c.calls) << c.name;
        // Detaching and clearing the delegate here matters because the local delegate goes out of
        // scope at the end of the iteration. The field would otherwise still point at it.
        field->detachWithIME();
        field->setDelegate(nullptr);
    }
}

TEST_F(TextFieldTTFTest, DelegateVetoes)
{
    LKTextFieldTTF* field = LKTextFieldTTF::textFieldWithPlaceHolder("Name", "Arial", 20);
    LKTextFieldTTF* other = LKTextFieldTTF::textFieldWithPlaceHolder("Other", "Arial", 20);
    RecordingDelegate delegate;
    field->setDelegate(&delegate);
    EXPECT_EQ(field->getDelegate(), &delegate);

    delegate.vetoAttach = true;
    // A refused attach leaves the dispatcher with no target at all.
    EXPECT_FALSE(field->attachWithIME());
    EXPECT_EQ(ime->getAttachedDelegate(), nullptr);
    delegate.vetoAttach = false;
    ASSERT_TRUE(field->attachWithIME());

    // Held on to: neither a detach nor another field's attach takes the keyboard away.
    delegate.vetoDetach = true;
    EXPECT_FALSE(field->detachWithIME());
    // other has no delegate, so its attach fails only because field keeps the keyboard.
    EXPECT_FALSE(other->attachWithIME());
    EXPECT_EQ(ime->getAttachedDelegate(), field);
    delegate.vetoDetach = false;

    field->insertText("abc", 3);
    delegate.vetoInsert = true;
    // With vetoInsert set, the insertion is still offered to the delegate but is not applied.
    field->insertText("d", 1);
    EXPECT_STREQ(field->getString(), "abc");
    delegate.vetoDelete = true;
    field->deleteBackward();
    EXPECT_STREQ(field->getString(), "abc");
    // The delegate was shown the last character "c", even though it then refused the deletion.
    EXPECT_EQ(delegate.calls.back(), "delete c");

    // Another field takes the keyboard once this one lets it go.
    EXPECT_TRUE(other->attachWithIME());
    EXPECT_EQ(ime->getAttachedDelegate(), other);
}

TEST_F(TextFieldTTFTest, PlaceholderDrawsInItsOwnColour)
{
    LKScene* scene = LKScene::create();
    LKTextFieldTTF* field = LKTextFieldTTF::textFieldWithPlaceHolder("HI", "Arial", 24);
    field->setPosition(LKPoint(32, 32));
    scene->addChild(field);

    // The brightest channel should sit near the placeholder grey of 127 from the creation test;
    // the range is 124 to 129.
    const int placeholder = brightestInField(render(scene));
    EXPECT_GE(placeholder, 124);
    EXPECT_LE(placeholder, 129);
    // The node's own colour is back after the placeholder was drawn.
    EXPECT_TRUE(sameFieldColor(field->getColor(), lkc3(249, 243, 215)));

    // Typed text draws in the node colour, whose brightest channel is 249.
    field->setString("HI");
    const int typed = brightestInField(render(scene));
    EXPECT_GE(typed, 246);

    // A delegate can draw the field itself.
    RecordingDelegate delegate;
    delegate.vetoDraw = true;
    field->setDelegate(&delegate);
    // With drawing refused the frame stays dark; the limit of 5 allows a small margin.
    EXPECT_LE(brightestInField(render(scene)), 5);
    field->setDelegate(nullptr);
}

} // namespace
