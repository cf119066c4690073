/*
 * Tests the UIHelper searches on a small widget tree built in SetUp. Searches by tag, by name and
 * by action tag check the start widget first, then go depth first through each child's subtree in
 * child order, returning the first match. They return null when nothing matches and when the start
 * is null. The search by relative name works differently: it looks only at the start's direct
 * children and matches the name held in their relative layout parameter, never the widget name.
 */
#include "ui/UIHelper.h"
#include "ui/Widget.h"

#include "base/LKAutoreleasePool.h"

#include <gtest/gtest.h>

using namespace lark;
using namespace lark::ui;

namespace {

class UIHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Widgets made with create go into this pushed pool, which TearDown purges.
        LKPoolManager::sharedPoolManager()->push();
        // root (tag 1) -> a (tag 2) -> a1 (tag 3); root -> b (tag 3, relative name "rb") -> b1
        root = make("root", 1, 0);
        a = make("a", 2, 5);
        a1 = make("a1", 3, 6);
        // Tag 1 (root and b1), tag 3 (a1 and b) and action tag 6 (a1 and b) each appear twice on
        // purpose; these duplicates decide which match each search returns.
        b = make("b", 3, 6);
        b1 = make("b1", 1, 7);
        root->addChild(a);
        a->addChild(a1);
        root->addChild(b);
        b->addChild(b1);
        RelativeLayoutParameter* parameter = RelativeLayoutParameter::create();
        parameter->setRelativeName("rb");
        b->setLayoutParameter(parameter);
        RelativeLayoutParameter* grand = RelativeLayoutParameter::create();
        grand->setRelativeName("deep");
        a1->setLayoutParameter(grand);
    }
    void TearDown() override { LKPoolManager::purgePoolManager(); }

    static Widget* make(const char* name, int tag, int actionTag)
    {
        Widget* widget = Widget::create();
        widget->setName(name);
        widget->setTag(tag);
        widget->setActionTag(actionTag);
        return widget;
    }

    Widget *root, *a, *a1, *b, *b1;
};

TEST_F(UIHelperTest, SearchesTheRootFirstThenDepthFirst)
{
    EXPECT_EQ(UIHelper::seekWidgetByTag(root, 1), root) << "the root wins over b1";
    // Tag 3 is on a1, a grandchild, and on b, a direct child. a1 wins because a's whole subtree is
    // searched before root's next child, which rules out a breadth-first order.
    EXPECT_EQ(UIHelper::seekWidgetByTag(root, 3), a1) << "a's subtree comes before b";
    EXPECT_EQ(UIHelper::seekWidgetByTag(b, 1), b1);
    EXPECT_EQ(UIHelper::seekWidgetByTag(root, 9), nullptr);
    EXPECT_EQ(UIHelper::seekWidgetByName(root, "b1"), b1);
    // Name comparison is case-sensitive.
    EXPECT_EQ(UIHelper::seekWidgetByName(root, "B1"), nullptr);
    EXPECT_EQ(UIHelper::seekWidgetByName(root, nullptr), nullptr);
    // Action tag 6 is on both a1 and b, and the same depth-first order picks a1.
    EXPECT_EQ(UIHelper::seekActionWidgetByActionTag(root, 6), a1);
    EXPECT_EQ(UIHelper::seekActionWidgetByActionTag(root, 7), b1);
    EXPECT_EQ(UIHelper::seekWidgetByTag(nullptr, 1), nullptr);
    EXPECT_EQ(UIHelper::seekWidgetByName(nullptr, "a"), nullptr);
    EXPECT_EQ(UIHelper::seekActionWidgetByActionTag(nullptr, 5), nullptr);
}

TEST_F(UIHelperTest, RelativeNamesAreLookedUpAmongDirectChildren)
{
    EXPECT_EQ(UIHelper::seekWidgetByRelativeName(root, "rb"), b);
    EXPECT_EQ(UIHelper::seekWidgetByRelativeName(root, "b"), nullptr) << "the widget name does not count";
    EXPECT_EQ(UIHelper::seekWidgetByRelativeName(root, "deep"), nullptr) << "a grandchild is not found";
    EXPECT_EQ(UIHelper::seekWidgetByRelativeName(root, "root"), nullptr) << "nor the root";
    EXPECT_EQ(UIHelper::seekWidgetByRelativeName(nullptr, "rb"), nullptr);

    // A relative parameter without a name answers the empty name.
    a->setLayoutParameter(RelativeLayoutParameter::create());
    EXPECT_EQ(UIHelper::seekWidgetByRelativeName(root, ""), a);
}

} // namespace
