/*
 * Exercises the shared IME dispatcher through a test delegate that appends each callback it
 * receives, prefixed by its name, to a log the fixture owns. The tests attach and detach through
 * the delegate's own calls or the dispatcher's, then dispatch text and keyboard notifications.
 * After each step they compare the log gathered since the last take. The dispatcher is a
 * process-wide singleton, so each test detaches or destroys what it attached before it ends.
 */
#include "lark.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace lark;

namespace {

using Log = std::vector<std::string>;

// Test delegate whose attach and detach answers come from the two public flags. Every callback is
// logged as its name followed by a word, so the log shows which entry saw what and in which order.
class TextEntry : public LKIMEDelegate {
public:
    // The log pointer is borrowed, not owned, so the log must outlive every entry written to it.
    TextEntry(const char* name, Log* log)
        : m_name(name)
        , m_log(log)
    {
    }

    bool canAttach = true;
    bool canDetach = true;
    // Runs at most once, on the next willShow, so a test can create or destroy delegates while a
    // notification is being dispatched.
    std::function<void()> onShow;

    bool canAttachWithIME() override { return canAttach; }
    bool canDetachWithIME() override { return canDetach; }
    void didAttachWithIME() override { note("attached"); }
    void didDetachWithIME() override { note("detached"); }
    void insertText(const char* text, int len) override { note("insert " + std::string(text, len)); }
    void deleteBackward() override { note("delete"); }
    void keyboardWillShow(LKIMEKeyboardNotificationInfo& info) override
    {
        // The duration is logged in tenths and truncated: 0.3f times 10 gives 3, and the default
        // info used in the last test gives 0.
        note("willShow " + std::to_string(static_cast<int>(info.duration * 10)));
        if (onShow) {
            // Cleared before it runs, so a nested or later willShow cannot run the same callback
            // twice.
            auto run = onShow;
            onShow = nullptr;
            run();
        }
    }
    void keyboardDidHide(LKIMEKeyboardNotificationInfo&) override { note("didHide"); }

private:
    void note(const std::string& what) { m_log->push_back(m_name + " " + what); }

    std::string m_name;
    Log* m_log;
};

class IMEDispatcherTest : public ::testing::Test {
protected:
    // Swaps the log out, so each check sees only the entries since the previous take and the next
    // check starts from empty.
    Log take()
    {
        Log seen;
        seen.swap(log);
        return seen;
    }

    // A singleton shared by every test, not owned by the fixture.
    LKIMEDispatcher* ime = LKIMEDispatcher::sharedDispatcher();
    Log log;
};

TEST_F(IMEDispatcherTest, DelegatesAreKnownForTheirLifetime)
{
    // Construction alone registers the entry. The explicit add of the same entry and the null add
    // and remove must not disturb that registration.
    TextEntry* entry = new TextEntry("a", &log);
    EXPECT_TRUE(ime->hasDelegate(entry));
    ime->addDelegate(entry);
    ime->addDelegate(nullptr);
    ime->removeDelegate(nullptr);
    EXPECT_TRUE(entry->attachWithIME());
    // Deleting the attached entry unregisters it and clears the attachment without a detach
    // callback, so only the attach is logged.
    delete entry;
    EXPECT_FALSE(ime->hasDelegate(entry));
    // The attached one gone, typed text is dropped.
    EXPECT_EQ(ime->getAttachedDelegate(), nullptr);
    ime->dispatchInsertText("x", 1);
    ime->dispatchDeleteBackward();
    EXPECT_EQ(take(), (Log { "a attached" }));
}

TEST_F(IMEDispatcherTest, AttachAndDetachFollowBothDelegatesChecks)
{
    TextEntry a("a", &log);
    TextEntry b("b", &log);
    a.canAttach = false;
    // The entry's own canAttach answer refuses the attach and nothing is logged. Detaching an
    // entry that is not attached also fails.
    EXPECT_FALSE(a.attachWithIME());
    EXPECT_FALSE(a.detachWithIME());
    a.canAttach = true;
    EXPECT_TRUE(a.attachWithIME());
    EXPECT_EQ(take(), (Log { "a attached" }));

    // The attached one refuses to let go.
    a.canDetach = false;
    // While a refuses to detach, b cannot take over and a cannot re-attach. b's detach fails
    // because b is not attached, and the log stays empty.
    EXPECT_FALSE(b.attachWithIME());
    EXPECT_FALSE(a.attachWithIME());
    EXPECT_FALSE(a.detachWithIME());
    EXPECT_FALSE(b.detachWithIME());
    EXPECT_TRUE(take().empty());

    a.canDetach = true;
    // Attaching the entry that is already attached detaches it first, so both steps are logged in
    // that order.
    EXPECT_TRUE(a.attachWithIME()); // re-attached
    EXPECT_EQ(take(), (Log { "a detached", "a attached" }));
    EXPECT_TRUE(b.attachWithIME());
    EXPECT_EQ(take(), (Log { "a detached", "b attached" }));
    EXPECT_EQ(ime->getAttachedDelegate(), &b);
    EXPECT_TRUE(b.detachWithIME());
    EXPECT_EQ(take(), (Log { "b detached" }));
    EXPECT_EQ(ime->getAttachedDelegate(), nullptr);
    // A null delegate can never be attached.
    EXPECT_FALSE(ime->attachDelegateWithIME(nullptr));
}

TEST_F(IMEDispatcherTest, TextGoesOnlyToTheAttachedDelegate)
{
    TextEntry a("a", &log);
    TextEntry b("b", &log);
    // With nothing attached, text and deletes are dropped.
    ime->dispatchInsertText("lost", 4);
    ime->dispatchDeleteBackward();
    EXPECT_TRUE(take().empty());

    b.attachWithIME();
    take();
    // The length counts bytes, so 3 delivers h and the two escaped bytes. A zero or negative
    // length and a null text are dropped before they reach the delegate.
    ime->dispatchInsertText("h\xC3\xA9llo", 3);
    ime->dispatchInsertText("ignored", 0);
    ime->dispatchInsertText("ignored", -1);
    ime->dispatchInsertText(nullptr, 4);
    ime->dispatchDeleteBackward();
    EXPECT_EQ(take(), (Log { "b insert h\xC3\xA9", "b delete" }));
    b.detachWithIME();
}

TEST_F(IMEDispatcherTest, KeyboardNotificationsReachEveryDelegateNewestFirst)
{
    TextEntry a("a", &log);
    TextEntry b("b", &log);
    // b is attached, but keyboard notifications go to every registered delegate regardless.
    b.attachWithIME();
    take();
    LKIMEKeyboardNotificationInfo info;
    info.duration = 0.3f;
    ime->dispatchKeyboardWillShow(info);
    ime->dispatchKeyboardDidHide(info);
    // b registered last and is notified first, which shows newest-first order.
    EXPECT_EQ(take(), (Log { "b willShow 3", "a willShow 3", "b didHide", "a didHide" }));

    // Delegates made or destroyed during a notification: the new one waits, the gone one is not called.
    std::unique_ptr<TextEntry> made;
    // c is created inside b's willShow; it must not receive the dispatch that is already running.
    b.onShow = [&] { made.reset(new TextEntry("c", &log)); };
    ime->dispatchKeyboardWillShow(info);
    EXPECT_EQ(take(), (Log { "b willShow 3", "a willShow 3" }));

    // d is the newest and is notified first, then destroys c, which registered after the previous
    // dispatch. c must not be called, so the log goes straight from d to b.
    auto* doomed = new TextEntry("d", &log);
    doomed->onShow = [&] { made.reset(); };
    ime->dispatchKeyboardWillShow(info);
    EXPECT_EQ(take(), (Log { "d willShow 3", "b willShow 3", "a willShow 3" }));
    delete doomed;
    b.detachWithIME();
}

TEST_F(IMEDispatcherTest, DelegateDestroyedDuringANotificationIsSkipped)
{
    TextEntry* first = new TextEntry("first", &log);
    TextEntry* second = new TextEntry("second", &log);
    // second is newer, so it runs first and deletes first before first's turn. The dispatcher must
    // skip the destroyed entry rather than call it.
    second->onShow = [&] { delete first; };
    LKIMEKeyboardNotificationInfo info;
    ime->dispatchKeyboardWillShow(info);
    EXPECT_EQ(take(), (Log { "second willShow 0" }));
    delete second;
}

} // namespace
