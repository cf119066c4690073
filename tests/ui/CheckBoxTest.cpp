// The check box: its state, what a tap sends and in which order, looks and fitting.

#include "LeafWidgetFixture.h"

#include "render/LKSprite.h"
#include "ui/CheckBox.h"
#include "ui/Layout.h"

using namespace lark;
using namespace lark::ui;
using namespace lark::testing;

namespace {

// A layout that records the reports of its children into the same log.
class ReportingLayout : public Layout {
public:
    // Appends "parent" and the handle state to the shared log, then hands the report on to Layout,
    // so the log shows where the parent's reports fall among the box's own events.
    void checkChildInfo(int handleState, Widget* sender, const LKPoint& touchPoint) override
    {
        // The log stays null until placedBox sets it; reports before then are passed on without
        // being recorded.
        if (log)
            log->events.push_back("parent " + std::to_string(handleState));
        Layout::checkChildInfo(handleState, sender, touchPoint);
    }
    EventLog* log = nullptr;
};

class CheckBoxTest : public LeafWidgetTest {
protected:
    void SetUp() override
    {
        LeafWidgetTest::SetUp();
        image("box.png", 30, 30);
        image("cross.png", 20, 10);
    }

    // A 30 x 30 box centred at (32, 32), in a layout that reports to the log.
    CheckBox* placedBox()
    {
        // The layout is made with new, init and autorelease because the subclass has no create
        // function of its own.
        auto* parent = new ReportingLayout();
        parent->init();
        parent->autorelease();
        parent->setSize(LKSize(64, 64));
        scene->addChild(parent);
        CheckBox* box = CheckBox::create();
        box->loadTextures("box.png", "box.png", "cross.png", "box.png", "cross.png");
        box->setPosition(LKPoint(32, 32));
        parent->addChild(box);
        // The log is attached only after the box is added, so nothing from the set-up reaches it.
        parent->log = log;
        log->listenTo(box);
        return box;
    }
};

TEST_F(CheckBoxTest, NewBoxesAreUnselectedAndSetSelectedStateSendsNothing)
{
    CheckBox* box = CheckBox::create();
    EXPECT_FALSE(box->getSelectedState());
    EXPECT_FALSE(box->getFrontCrossRenderer()->isVisible());
    EXPECT_TRUE(box->isTouchEnabled());
    log->listenTo(box);
    // Setting the same state twice sends no event; only taps report.
    box->setSelectedState(true);
    box->setSelectedState(true);
    EXPECT_TRUE(box->getSelectedState());
    EXPECT_TRUE(box->getFrontCrossRenderer()->isVisible());
    EXPECT_EQ(log->take(), "");
    EXPECT_EQ(box->getDescription(), "CheckBox");
}

TEST_F(CheckBoxTest, ReleaseInsideTogglesAndReportsInOrder)
{
    CheckBox* box = placedBox();
    // Press at (32, 32) and release at (33, 33), both inside the box's span of 17 to 47 on each
    // axis.
    tap(box, 32, 32, 33, 33);
    EXPECT_TRUE(box->getSelectedState());
    // Each parent report comes just before the box's touch event of the same number, except on
    // release, where the box's touch and check events come first and "parent 2" last.
    EXPECT_EQ(log->take(), "parent 0, touch 0, parent 1, touch 1, touch 2, check 0, parent 2");
    tap(box, 32, 32, 32, 32);
    EXPECT_FALSE(box->getSelectedState());
    EXPECT_EQ(log->take(), "parent 0, touch 0, parent 1, touch 1, touch 2, check 1, parent 2");
}

TEST_F(CheckBoxTest, ReleaseOutsideSendsNothingAndKeepsTheState)
{
    CheckBox* box = placedBox();
    // The release at (60, 60) lies past 47, outside the box, so no check event is sent, the state
    // stays and focus is dropped.
    tap(box, 32, 32, 60, 60);
    EXPECT_FALSE(box->getSelectedState());
    EXPECT_EQ(log->take(), "parent 0, touch 0, parent 1, touch 1, parent 2");
    EXPECT_FALSE(box->isFocused());
}

TEST_F(CheckBoxTest, DisabledLookHidesTheCrossUntilTheStateIsSetAgain)
{
    CheckBox* box = CheckBox::create();
    box->setSelectedState(true);
    box->setBright(false);
    EXPECT_TRUE(box->getBackGroundDisabledRenderer()->isVisible());
    EXPECT_TRUE(box->getFrontCrossDisabledRenderer()->isVisible());
    EXPECT_FALSE(box->getFrontCrossRenderer()->isVisible());
    // With brightness back on, the normal background shows but the cross does not, although the
    // box is still selected.
    box->setBright(true);
    EXPECT_TRUE(box->getBackGroundRenderer()->isVisible());
    EXPECT_FALSE(box->getFrontCrossDisabledRenderer()->isVisible());
    EXPECT_FALSE(box->getFrontCrossRenderer()->isVisible());
}

TEST_F(CheckBoxTest, ImagesFitTheCustomSizeAndOnlyTheBoxSizesTheWidget)
{
    CheckBox* box = CheckBox::create();
    box->loadTextureFrontCross("cross.png");
    // The cross image alone leaves the size at zero; the background image is what sizes the
    // widget.
    EXPECT_TRUE(box->getSize().equals(LKSizeZero));
    box->loadTextureBackGround("box.png");
    EXPECT_TRUE(box->getSize().equals(LKSize(30, 30)));

    box->ignoreContentAdaptWithSize(false);
    box->setSize(LKSize(60, 60));
    // At 60 x 60 the 30 x 30 box scales by 2, while the 20 x 10 cross scales by 3 across and 6
    // down, each axis on its own.
    EXPECT_FLOAT_EQ(box->getBackGroundRenderer()->getScaleX(), 2);
    EXPECT_FLOAT_EQ(box->getFrontCrossRenderer()->getScaleX(), 3);
    EXPECT_FLOAT_EQ(box->getFrontCrossRenderer()->getScaleY(), 6);
    // Images never loaded have no size: scale 1.
    EXPECT_FLOAT_EQ(box->getBackGroundSelectedRenderer()->getScaleX(), 1);

    box->setFlipX(true);
    EXPECT_TRUE(box->getFrontCrossRenderer()->isFlipX());
    auto* copy = dynamic_cast<CheckBox*>(box->clone());
    ASSERT_NE(copy, nullptr);
    // The copy's content size comes from the 30 x 30 background image.
    EXPECT_TRUE(copy->getContentSize().equals(LKSize(30, 30)));
}

} // namespace
