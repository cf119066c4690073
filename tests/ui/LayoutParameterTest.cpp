/*
 * Checks the layout parameter classes: the type each one reports, their starting fields, what
 * clone and copyProperties carry over, and how a widget keeps at most one parameter of each type.
 * Each test runs inside an autorelease pool pushed in SetUp and purged in TearDown, so objects
 * from create() need no manual release.
 */
#include "ui/LayoutParameter.h"
#include "ui/Widget.h"

#include "base/LKAutoreleasePool.h"

#include <gtest/gtest.h>

#include <memory>

using namespace lark;
using namespace lark::ui;

namespace {

class LayoutParameterTest : public ::testing::Test {
protected:
    // Gives the objects from create() a pool to be autoreleased into for the length of the test.
    void SetUp() override { LKPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { LKPoolManager::purgePoolManager(); }
};

TEST_F(LayoutParameterTest, NewParameters)
{
    LayoutParameter* plain = LayoutParameter::create();
    LinearLayoutParameter* linear = LinearLayoutParameter::create();
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    EXPECT_EQ(plain->getLayoutType(), LAYOUT_PARAMETER_NONE);
    EXPECT_EQ(linear->getLayoutType(), LAYOUT_PARAMETER_LINEAR);
    EXPECT_EQ(relative->getLayoutType(), LAYOUT_PARAMETER_RELATIVE);
    // The left, top and right margins all start at zero.
    EXPECT_EQ(plain->getMargin().left + plain->getMargin().top + plain->getMargin().right, 0);
    EXPECT_EQ(linear->getGravity(), LINEAR_GRAVITY_NONE);
    EXPECT_EQ(relative->getAlign(), RELATIVE_ALIGN_NONE);
    EXPECT_STREQ(relative->getRelativeName(), "");
    EXPECT_STREQ(relative->getRelativeToWidgetName(), "");
    EXPECT_FALSE(relative->isPut());
    // A null name reads back as an empty string, not as null.
    relative->setRelativeName(nullptr);
    EXPECT_STREQ(relative->getRelativeName(), "");
}

TEST_F(LayoutParameterTest, ClonesKeepTheirClassAndFields)
{
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    relative->setAlign(RELATIVE_LOCATION_BELOW_CENTER);
    relative->setRelativeName("me");
    relative->setRelativeToWidgetName("other");
    relative->setMargin(Margin(1, 2, 3, 4));
    relative->setPut(true);
    // The dynamic_cast checks that the clone has the original's own class, not just the base
    // class.
    auto* copy = dynamic_cast<RelativeLayoutParameter*>(relative->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getAlign(), RELATIVE_LOCATION_BELOW_CENTER);
    EXPECT_STREQ(copy->getRelativeName(), "me");
    EXPECT_STREQ(copy->getRelativeToWidgetName(), "other");
    EXPECT_EQ(copy->getMargin().right, 3);
    // Every other field is copied, but the placed flag is not.
    EXPECT_FALSE(copy->isPut()) << "a clone starts not placed";

    LinearLayoutParameter* linear = LinearLayoutParameter::create();
    linear->setGravity(LINEAR_GRAVITY_BOTTOM);
    auto* linearCopy = dynamic_cast<LinearLayoutParameter*>(linear->clone());
    ASSERT_NE(linearCopy, nullptr);
    EXPECT_EQ(linearCopy->getGravity(), LINEAR_GRAVITY_BOTTOM);
}

TEST_F(LayoutParameterTest, CopyingFromAnotherClassTakesOnlyTheMargin)
{
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    relative->setAlign(RELATIVE_CENTER_IN_PARENT);
    relative->setMargin(Margin(5, 6, 7, 8));
    LinearLayoutParameter* linear = LinearLayoutParameter::create();
    linear->setGravity(LINEAR_GRAVITY_TOP);
    linear->setMargin(Margin(9, 9, 9, 9));

    LinearLayoutParameter* toLinear = LinearLayoutParameter::create();
    toLinear->setGravity(LINEAR_GRAVITY_RIGHT);
    // Margin takes left, top, right and bottom in that order, so the 8 is the bottom; the target's
    // own gravity stays.
    toLinear->copyProperties(relative);
    EXPECT_EQ(toLinear->getMargin().bottom, 8);
    EXPECT_EQ(toLinear->getGravity(), LINEAR_GRAVITY_RIGHT);

    RelativeLayoutParameter* toRelative = RelativeLayoutParameter::create();
    // Copying from a linear parameter brings only its margin of 9; the alignment stays at none.
    toRelative->copyProperties(linear);
    EXPECT_EQ(toRelative->getMargin().left, 9);
    EXPECT_EQ(toRelative->getAlign(), RELATIVE_ALIGN_NONE);
}

TEST_F(LayoutParameterTest, WidgetsKeepOneParameterPerKind)
{
    Widget* widget = Widget::create();
    LinearLayoutParameter* first = LinearLayoutParameter::create();
    LinearLayoutParameter* second = LinearLayoutParameter::create();
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    widget->setLayoutParameter(first);
    // A relative parameter fills its own slot and leaves the linear one in place.
    widget->setLayoutParameter(relative);
    // A null parameter changes neither slot.
    widget->setLayoutParameter(nullptr);
    EXPECT_EQ(widget->getLayoutParameter(LAYOUT_PARAMETER_LINEAR), first);
    EXPECT_EQ(widget->getLayoutParameter(LAYOUT_PARAMETER_RELATIVE), relative);
    // No parameter was set with the none type, so that lookup finds nothing.
    EXPECT_EQ(widget->getLayoutParameter(LAYOUT_PARAMETER_NONE), nullptr);
    const unsigned int held = first->retainCount();
    // A second parameter of the same type replaces the first in its slot.
    widget->setLayoutParameter(second);
    EXPECT_EQ(widget->getLayoutParameter(LAYOUT_PARAMETER_LINEAR), second);
    // The replaced parameter loses exactly the one reference the widget held.
    EXPECT_EQ(first->retainCount(), held - 1);
}

} // namespace
