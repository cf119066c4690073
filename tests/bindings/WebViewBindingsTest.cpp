// LKWebView from scripts: its functions, its objects pushed as engine objects (a destroyed one
// reads as a nil self) and its argument checks.

#include "LuaBindingFixture.h"

#include "platform/LKWebPageView.h"
#include "scene/LKDirector.h"
#include "scene/LKScheduler.h"

using namespace lark;
using namespace lark::testing;

namespace {

// Each test gets the shared director and a script state, and the fixture counts the game view's
// subviews so that teardown removes only pages a test added.
class WebViewBindingsTest : public LuaBindingTest {
protected:
    void SetUp() override
    {
        LKDirector::sharedDirector();
        LuaBindingTest::SetUp();
        before = LKWebPageView::gameViewSubviews().size();
    }

    void TearDown() override
    {
        // Collecting twice lets the global view's finalizer run before the leftover pages are
        // removed.
        run("view = nil collectgarbage() collectgarbage()");
        // A test that fails before removeWebView leaves its page on the game view. Pages beyond
        // the count taken in SetUp are removed from the newest one back.
        while (LKWebPageView::gameViewSubviews().size() > before)
            LKWebPageView::gameViewSubviews().back()->removeFromSuperview();
        LuaBindingTest::TearDown();
    }

    size_t before = 0;
};

TEST_F(WebViewBindingsTest, ScriptsShowLoadAndRemoveAPage)
{
    // getActivityName gives empty text here, and init answers true for both create and new.
    const ScriptCase cases[] = {
        { "return LKWebView:create('x'):getActivityName()", "" },
        { "return LKWebView:create():init()", "true" },
        { "local v = LKWebView:new('x') local ok = v:init() v:delete() return ok", "true" },
        { "return type(LKWebView.retain), type(LKWebView.new_local)", "function function" },
    };
    for (const ScriptCase& c : cases)
        EXPECT_EQ(c.expected, eval(c.script)) << c;

    // new_local gives a view that is not autoreleased, so it outlives the drained pool. The four
    // numbers are x, y, width and height.
    EXPECT_EQ("", run("view = LKWebView:new_local() view:showWebView('https://example.org/', 1, 2, 300, 40)"));
    ASSERT_EQ(LKWebPageView::gameViewSubviews().size(), before + 1);
    LKWebPageView* page = LKWebPageView::gameViewSubviews().back();
    EXPECT_EQ(page->frame().size.width, 300);
    ASSERT_EQ(page->requests().size(), 1u);
    EXPECT_EQ(page->requests()[0].url, "https://example.org/");
    // The page's script comes only after a scheduler frame. It carries the width printed with six
    // decimals.
    LKDirector::sharedDirector()->getScheduler()->update(1.0f / 60);
    ASSERT_EQ(page->scripts().size(), 1u);
    EXPECT_NE(page->scripts()[0].find("width=300.000000,"), std::string::npos);
    // A nil URL does nothing.
    EXPECT_EQ("", run("view:updateURL(nil) view:updateURL('https://example.org/2')"));
    // Two requests, not three, because updateURL(nil) sent none.
    EXPECT_EQ(page->requests().size(), 2u);
    EXPECT_EQ("", run("view:removeWebView()"));
    EXPECT_EQ(LKWebPageView::gameViewSubviews().size(), before);
}

TEST_F(WebViewBindingsTest, AnObjectPastItsFrameReadsAsANilSelf)
{
    EXPECT_EQ("", run("view = LKWebView:create()"));
    // Draining the pool destroys the autoreleased view, so the script's reference then reads as a
    // nil self and showWebView adds no page.
    drainPool();
    const std::string message = run("view:showWebView('https://example.org/', 0, 0, 1, 1)");
    EXPECT_NE(message.find("invalid 'self'"), std::string::npos) << message;
    EXPECT_EQ(LKWebPageView::gameViewSubviews().size(), before);
    // Retained, it stays.
    EXPECT_EQ("", run("view = LKWebView:create() view:retain()"));
    // The retain keeps the view through the drain, and release balances it.
    drainPool();
    EXPECT_EQ("", run("view:updateURL('https://example.org/') view:release()"));
}

TEST_F(WebViewBindingsTest, WrongArgumentsRaiseTheirErrors)
{
    // Each call has one wrong argument type or count, and its error names the bound function.
    const ScriptCase errors[] = {
        { "LKWebView:create(1, 2)", "error in function 'create'" },
        { "LKWebView:new({})", "error in function 'new'" },
        { "LKWebView:create():showWebView('u', 'x', 0, 0, 0)", "error in function 'showWebView'" },
        { "LKWebView:create():updateURL({})", "error in function 'updateURL'" },
        { "LKWebView:create():removeWebView(1)", "error in function 'removeWebView'" },
    };
    for (const ScriptCase& c : errors) {
        const std::string message = run(c.script);
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.script << "\n" << message;
    }
}

} // namespace
