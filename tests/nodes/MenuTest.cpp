/*
 * Tests the menu's touch handling and layout against the fixture's 480 x 320 window. Touches go
 * through began, moved, ended and cancelled, or straight to lkTouchBegan, while LoggingItems write
 * their selection and activation into the shared log, so each test compares the exact sequence of
 * item calls. The menu tracks one touch at a time, moving from waiting to tracking and back. The
 * tests cover how it picks the item under a finger, when it takes or refuses a touch, how it sets
 * the node's swallow flag and how it behaves inside a scroll view. The layout tests check the
 * positions given by the column, row and grid arrangements.
 */
#include "../controls/TouchFixture.h"
#include "MenuTestSupport.h"

#include "base/LKArray.h"
#include "base/LKInteger.h"
#include "base/LKString.h"
#include "controls/LKScrollView.h"
#include "nodes/LKMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lark;
using lark::testing::LoggingItem;
using lark::testing::MenuLog;

namespace {

// A 480 x 320 window: the menu's origin is at (240, 160). Item A covers x 90-190 and B x 290-390,
// both y 140-180, in GL points.
class MenuTest : public lark::testing::TouchFixture {
protected:
    LKMenu* makeMenu(LKNode* parent = nullptr)
    {
        // A sits 100 left and B 100 right of the menu's origin; the menu goes on the given parent,
        // or else on the scene.
        a = LoggingItem::create("A", &log, -100, 0);
        b = LoggingItem::create("B", &log, 100, 0);
        LKMenu* menu = LKMenu::create(a, b, nullptr);
        (parent ? parent : scene)->addChild(menu);
        return menu;
    }

    // 240 - 100 and 240 + 100 are the window x of each item's centre, and 160 is the row's y.
    static constexpr float kOnA = 140;
    static constexpr float kOnB = 340;
    static constexpr float kRow = 160;

    MenuLog log;
    LoggingItem* a = nullptr;
    LoggingItem* b = nullptr;
};

TEST_F(MenuTest, CreationPlacesTheMenuAtTheWindowCentre)
{
    LoggingItem* first = LoggingItem::create("A", &log, 0, 0);
    first->setTag(7);
    LoggingItem* second = LoggingItem::create("B", &log, 0, 0);
    LKArray* items = LKArray::create();
    items->addObject(first);
    items->addObject(LKString::create("not a node"));
    items->addObject(second);
    LKMenu* menu = LKMenu::createWithArray(items);
    ASSERT_NE(menu, nullptr);
    // The string is skipped, so only the two nodes become children.
    EXPECT_EQ(menu->getChildrenCount(), 2u);
    EXPECT_EQ(first->getZOrder(), 0);
    // Z-orders follow the items' places in the array.
    EXPECT_EQ(second->getZOrder(), 1);
    // A tag set before creation is kept.
    EXPECT_EQ(first->getTag(), 7);
    // Creation puts the menu at the window centre and gives it the window's size.
    EXPECT_EQ(menu->getPosition().x, 240);
    EXPECT_EQ(menu->getPosition().y, 160);
    EXPECT_EQ(menu->getContentSize().width, 480);
    // With the anchor ignored, the menu's position is its origin, the point the items are placed
    // from.
    EXPECT_TRUE(menu->isIgnoreAnchorPointForPosition());
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_TRUE(menu->getSwallowsTouches());
    EXPECT_TRUE(menu->isTouchEnabled());
    EXPECT_EQ(menu->getTouchMode(), kLKTouchesOneByOne);
    // The node's swallow flag starts off even though the menu swallows; a taken touch turns it on,
    // as SwallowingFollowsTheMenusSetting shows.
    EXPECT_FALSE(menu->isTouchSwallowEnabled());
    EXPECT_TRUE(menu->isCascadeColorEnabled());
    EXPECT_TRUE(menu->isCascadeOpacityEnabled());

    // The empty forms and a null array all still give menus.
    EXPECT_EQ(LKMenu::create()->getChildrenCount(), 0u);
    EXPECT_EQ(LKMenu::createWithItem(LoggingItem::create("C", &log, 0, 0))->getChildrenCount(), 1u);
    EXPECT_EQ(LKMenu::createWithArray(nullptr)->getChildrenCount(), 0u);
}

TEST_F(MenuTest, TouchActivatesTheItemUnderTheLiftedFinger)
{
    struct Case {
        bool touchMove;
        float endX;
        float endY;
        MenuLog expected;
    };
    const Case cases[] = {
        { true, kOnA, kRow, { "A selected", "A unselected", "A activated" } },
        { false, kOnA, kRow, { "A selected", "A unselected", "A activated" } },
        { true, kOnB, kRow, { "A selected", "A unselected", "B selected", "B unselected", "B activated" } },
        // Ending elsewhere than it began needs the director's touch-move switch.
        { false, kOnB, kRow, { "A selected", "A unselected", "B selected", "B unselected" } },
        // Leaving every item leaves nothing to activate.
        { true, 240, 300, { "A selected", "A unselected" } },
    };
    for (const Case& c : cases) {
        // Each case sets the director's touch-move switch before building its menu.
        director->setEnableTouchMove(c.touchMove);
        LKMenu* menu = makeMenu();
        // Cleared so that the log holds only this touch.
        log.clear();
        // One finger begins on A, moves to the case's end point and lifts there.
        LKTouch* touch = finger(0, kOnA, kRow);
        began(touch);
        moved(touch, c.endX, c.endY);
        ended(touch);
        EXPECT_EQ(log, c.expected) << c.touchMove << " " << c.endX;
        // Every case ends with the menu waiting again.
        EXPECT_EQ(menu->getState(), kLKMenuStateWaiting);
        menu->removeFromParent();
    }
    // The switch is director state, so it is turned back on after the cases.
    director->setEnableTouchMove(true);
}

TEST_F(MenuTest, DraggingAwayAndBackActivatesTheFirstItem)
{
    // With touch move off, activation needs the finger to lift on the item it began on.
    director->setEnableTouchMove(false);
    makeMenu();
    LKTouch* touch = finger(0, kOnA, kRow);
    began(touch);
    moved(touch, kOnB, kRow);
    // A second move within B keeps B selected without logging again.
    moved(touch, kOnB + 10, kRow);
    moved(touch, kOnA, kRow);
    ended(touch);
    EXPECT_EQ(log,
        (MenuLog { "A selected", "A unselected", "B selected", "B unselected", "A selected", "A unselected",
            "A activated" }));
    director->setEnableTouchMove(true);
}

TEST_F(MenuTest, FirstItemInChildrenOrderWins)
{
    LoggingItem* under = LoggingItem::create("under", &log, 0, 0);
    LoggingItem* over = LoggingItem::create("over", &log, 0, 0);
    // Both items sit at the centre under the same finger, and "under" comes first among the
    // children.
    LKMenu* menu = LKMenu::create(under, over, nullptr);
    scene->addChild(menu);
    LKTouch* touch = finger(0, 240, 160);
    began(touch);
    ended(touch);
    EXPECT_EQ(log, (MenuLog { "under selected", "under unselected", "under activated" }));

    // Hidden or disabled items are passed over; plain nodes are never hit.
    log.clear();
    under->setVisible(false);
    LKNode* plain = LKNode::create();
    plain->setContentSize(LKSize(480, 320));
    // The plain node covers the whole window at z -1.
    menu->addChild(plain, -1);
    LKTouch* again = finger(0, 240, 160);
    began(again);
    ended(again);
    EXPECT_EQ(log, (MenuLog { "over selected", "over unselected", "over activated" }));
}

TEST_F(MenuTest, RefusedTouchesTurnSwallowingOff)
{
    struct Case {
        const char* name;
        // Each case spoils one thing before the touch; the extra parent lets a hidden ancestor be
        // tested.
        void (*spoil)(LKMenu* menu, LKNode* parent, LoggingItem* item);
        float x;
    };
    const Case cases[] = {
        { "disabled menu", [](LKMenu* m, LKNode*, LoggingItem*) { m->setEnabled(false); }, kOnA },
        { "hidden menu", [](LKMenu* m, LKNode*, LoggingItem*) { m->setVisible(false); }, kOnA },
        { "hidden ancestor", [](LKMenu*, LKNode* p, LoggingItem*) { p->setVisible(false); }, kOnA },
        { "disabled item", [](LKMenu*, LKNode*, LoggingItem* i) { i->setEnabled(false); }, kOnA },
        { "hidden item", [](LKMenu*, LKNode*, LoggingItem* i) { i->setVisible(false); }, kOnA },
        { "no item", [](LKMenu*, LKNode*, LoggingItem*) {}, 240 },
    };
    for (const Case& c : cases) {
        LKNode* parent = LKNode::create();
        scene->addChild(parent);
        LKMenu* menu = makeMenu(parent);
        c.spoil(menu, parent, a);
        // The swallow flag is turned on first, so the test can see the refusal turn it off.
        menu->setTouchSwallowEnabled(true);
        EXPECT_FALSE(menu->lkTouchBegan(finger(0, c.x, kRow), event)) << c.name;
        EXPECT_FALSE(menu->isTouchSwallowEnabled()) << c.name;
        EXPECT_TRUE(log.empty()) << c.name;
        // Removing the parent takes the menu with it, so the next case starts anew.
        parent->removeFromParent();
    }

    // A second touch while one is tracked.
    LKMenu* menu = makeMenu();
    // The first touch is taken and tracked; the second, with a new id, is refused and swallowing
    // is turned off.
    EXPECT_TRUE(menu->lkTouchBegan(finger(0, kOnA, kRow), event));
    EXPECT_FALSE(menu->lkTouchBegan(finger(1, kOnB, kRow), event));
    EXPECT_FALSE(menu->isTouchSwallowEnabled());
}

TEST_F(MenuTest, SwallowingFollowsTheMenusSetting)
{
    struct Case {
        bool swallows;
        bool nodeSwallowBefore;
        bool nodeSwallowAfter;
    };
    // After a taken touch the flag is on if the menu swallows or if it was on already: a taken
    // touch can turn it on but never off.
    const Case cases[] = {
        { true, false, true },
        { false, false, false },
        { false, true, true },
    };
    for (const Case& c : cases) {
        LKMenu* menu = makeMenu();
        menu->setSwallowsTouches(c.swallows);
        menu->setTouchSwallowEnabled(c.nodeSwallowBefore);
        EXPECT_TRUE(menu->lkTouchBegan(finger(0, kOnA, kRow), event));
        EXPECT_EQ(menu->isTouchSwallowEnabled(), c.nodeSwallowAfter) << c.swallows << c.nodeSwallowBefore;
        // The tracked touch is cancelled before the menu is removed, leaving the menu waiting.
        menu->lkTouchCancelled(fingers.back(), event);
        menu->removeFromParent();
    }
}

TEST_F(MenuTest, SwallowedTouchesDoNotReachNodesBelow)
{
    for (bool swallows : { true, false }) {
        LKNode* below = LKNode::create();
        below->setContentSize(LKSize(480, 320));
        // A full-window node under the menu takes touches, does not swallow them and reports them
        // to the script engine.
        scene->addChild(below, 0);
        below->setTouchEnabled(true);
        below->setTouchSwallowEnabled(false);
        below->addScriptEventListener(NODE_TOUCH_EVENT, 1);
        LKMenu* menu = makeMenu();
        menu->setSwallowsTouches(swallows);
        scene->updateTransform();
        // Cleared so that only calls from the touches below are counted.
        engine->calls.clear();

        LKTouch* touch = finger(0, kOnA, kRow);
        began(touch);
        ended(touch);
        // The node below hears the touch only when the menu does not swallow it; either way A
        // activates.
        EXPECT_EQ(engine->count("executeNodeTouchEvent") > 0, !swallows) << swallows;
        EXPECT_EQ(log.back(), "A activated");

        // A touch the menu refuses always goes on.
        engine->calls.clear();
        // (240, 300) is on no item, so the menu refuses this touch.
        LKTouch* elsewhere = finger(0, 240, 300);
        began(elsewhere);
        ended(elsewhere);
        EXPECT_GT(engine->count("executeNodeTouchEvent"), 0u) << swallows;
        below->removeFromParent();
        menu->removeFromParent();
        log.clear();
    }
}

TEST_F(MenuTest, InsideAScrollViewOnlyTouchesWithinTheViewCount)
{
    // The view shows x 0-200 of the window; item A (x 90-190) is inside it, B (x 290-390) is not.
    extension::LKScrollView* view = extension::LKScrollView::create(LKSize(200, 320), nullptr);
    view->setContentSize(LKSize(480, 320));
    scene->addChild(view);
    LKMenu* menu = makeMenu();
    // The menu is made on the scene and then moved into the view.
    menu->removeFromParent();
    view->addChild(menu);
    // The scroll view anchors its children at their lower left; put the origin back at the centre.
    menu->ignoreAnchorPointForPosition(true);

    // B is inside the menu but outside the view's 200-wide area, so the menu refuses the touch.
    EXPECT_FALSE(menu->lkTouchBegan(finger(0, kOnB, kRow), event));
    EXPECT_TRUE(menu->lkTouchBegan(finger(0, kOnA, kRow), event));
    // Ending the taken touch activates A.
    menu->lkTouchEnded(fingers.back(), event);
    EXPECT_EQ(log, (MenuLog { "A selected", "A unselected", "A activated" }));
}

TEST_F(MenuTest, ATouchThatScrollsActivatesNothing)
{
    // The content is taller than the view, so the view can scroll vertically.
    extension::LKScrollView* view = extension::LKScrollView::create(LKSize(480, 320), nullptr);
    view->setContentSize(LKSize(480, 1000));
    view->setContentOffset(LKPoint(0, -300));
    scene->addChild(view);
    LKMenu* menu = LKMenu::create();
    view->addChild(menu);
    menu->ignoreAnchorPointForPosition(true);
    // Item A sits under the window point (140, 160).
    a = LoggingItem::create("A", &log, -100, 300);
    menu->addChild(a);
    // The scroll view below must see the touch too.
    menu->setSwallowsTouches(false);
    scene->updateTransform();

    LKTouch* touch = finger(0, kOnA, kRow);
    began(touch);
    // Moves of 10 and then 15 points make the view treat the touch as a scroll.
    moved(touch, kOnA, kRow + 10);
    moved(touch, kOnA, kRow + 15);
    ASSERT_TRUE(view->isTouchMoved());
    ended(touch);
    // At the end, A is unselected but not activated.
    EXPECT_EQ(log, (MenuLog { "A selected", "A unselected" }));

    // Once the fling is over, a plain tap on the item activates it.
    log.clear();
    // 100 frames, about 1.7 s.
    advance(1.0f / 60, 100);
    // The scroll may have moved A, so the tap goes to its centre as it is now: (50, 20) is the
    // middle of a 100 x 40 item.
    const LKPoint centre = a->convertToWorldSpace(LKPoint(50, 20));
    LKTouch* tap = finger(0, centre.x, centre.y);
    began(tap);
    ended(tap);
    EXPECT_EQ(log, (MenuLog { "A selected", "A unselected", "A activated" }));
}

TEST_F(MenuTest, RemovingTheSelectedItemDuringATouch)
{
    LKMenu* menu = makeMenu();
    LKTouch* touch = finger(0, kOnA, kRow);
    began(touch);
    // Retained so that the item outlives its removal until the test ends.
    a->retain();
    menu->removeChild(a, true);
    // The menu forgets the item but keeps tracking the touch.
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    EXPECT_EQ(menu->getState(), kLKMenuStateTrackingTouch);
    ended(touch);
    // Ending the touch neither unselects nor activates the removed item.
    EXPECT_EQ(log, (MenuLog { "A selected" }));
    EXPECT_EQ(menu->getState(), kLKMenuStateWaiting);
    a->release();

    // Taking every child out forgets the selection too.
    menu->removeFromParent();
    log.clear();
    LKMenu* other = makeMenu();
    LKTouch* second = finger(0, kOnB, kRow);
    began(second);
    other->removeAllChildren();
    EXPECT_EQ(other->getSelectedItem(), nullptr);
    moved(second, kOnB, kRow + 5);
    ended(second);
    // Once B has left the menu, it is never unselected or activated.
    EXPECT_EQ(log, (MenuLog { "B selected" }));
}

TEST_F(MenuTest, CancelAndExitUnselectWithoutActivating)
{
    LKMenu* menu = makeMenu();
    LKTouch* touch = finger(0, kOnA, kRow);
    began(touch);
    // Cancelling unselects A without activating it.
    cancelled(touch);
    EXPECT_EQ(log, (MenuLog { "A selected", "A unselected" }));
    EXPECT_EQ(menu->getState(), kLKMenuStateWaiting);

    log.clear();
    LKTouch* again = finger(0, kOnB, kRow);
    began(again);
    // Retained so that the menu survives leaving the scene for the checks below.
    menu->retain();
    menu->removeFromParent();
    // Leaving the stage unselects the item under the tracked touch.
    EXPECT_EQ(log, (MenuLog { "B selected", "B unselected" }));
    EXPECT_EQ(menu->getState(), kLKMenuStateWaiting);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    menu->release();
}

TEST_F(MenuTest, ColumnAndRowLayouts)
{
    LKMenu* menu = LKMenu::create();
    LoggingItem* items[3];
    for (int i = 0; i < 3; ++i) {
        // Three 60 x 40 items.
        items[i] = LoggingItem::create("I", &log, 0, 0, 60, 40);
        menu->addChild(items[i]);
    }
    // With the default 5-point padding the column is 40 + 5 + 40 + 5 + 40 = 130 tall, so the
    // centres run 45 apart, from 65 - 20 = 45 down to -45.
    menu->alignItemsVertically();
    EXPECT_EQ(items[0]->getPosition().y, 45);
    EXPECT_EQ(items[1]->getPosition().y, 0);
    EXPECT_EQ(items[2]->getPosition().y, -45);
    // Each layout resets the other coordinate to 0.
    EXPECT_EQ(items[0]->getPosition().x, 0);

    // The row is 3 x 60 + 2 x 10 = 200 wide, giving centres at -100 + 30 = -70, at 0 and at 70.
    menu->alignItemsHorizontallyWithPadding(10);
    EXPECT_EQ(items[0]->getPosition().x, -70);
    EXPECT_EQ(items[1]->getPosition().x, 0);
    EXPECT_EQ(items[2]->getPosition().x, 70);
    EXPECT_EQ(items[0]->getPosition().y, 0);

    // Scaled sizes count.
    items[1]->setScale(2);
    // Doubled, the middle item is 80 tall: 40 + 80 + 40 = 160, so the first centre is at 80 - 20 =
    // 60.
    menu->alignItemsVerticallyWithPadding(0);
    EXPECT_EQ(items[0]->getPosition().y, 60);
    EXPECT_EQ(items[1]->getPosition().y, 0);
    EXPECT_EQ(items[2]->getPosition().y, -60);
    // Widths of 60, 120 and 60 with 5-point padding make 250, so the outer centres sit at plus or
    // minus 125 - 30 = 95.
    menu->alignItemsHorizontally();
    EXPECT_EQ(items[0]->getPosition().x, -95);
    EXPECT_EQ(items[2]->getPosition().x, 95);
}

// Wraps each count in an LKInteger, the form the grid layouts read.
LKArray* counts(std::initializer_list<int> values)
{
    LKArray* array = LKArray::create();
    for (int v : values)
        array->addObject(LKInteger::create(v));
    return array;
}

TEST_F(MenuTest, GridLayouts)
{
    LKMenu* menu = LKMenu::create();
    LoggingItem* items[3];
    for (int i = 0; i < 3; ++i) {
        items[i] = LoggingItem::create("I", &log, 0, 0, 60, 40);
        menu->addChild(items[i]);
    }

    // Rows of 2 and 1 across the 480-wide window.
    menu->alignItemsInColumnsWithArray(counts({ 2, 1 }));
    // Each row is split into one more part than it has items: 480 / 3 = 160 puts a pair at -80 and
    // 80, and 480 / 2 = 240 puts a single item at 0. The rows take 40 + 5 + 40 = 85; half of that
    // in whole points is 42, so the first row sits at 42 - 20 = 22 and the second at 42 - 45 - 20
    // = -23.
    const LKPoint byRows[] = { LKPoint(-80, 22), LKPoint(80, 22), LKPoint(0, -23) };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i]->getPosition().x, byRows[i].x) << i;
        EXPECT_EQ(items[i]->getPosition().y, byRows[i].y) << i;
    }

    // Columns of 2 and 1 in the 320-high window.
    menu->alignItemsInRowsWithArray(counts({ 2, 1 }));
    // The two columns span -10 + 70 + 70 = 130, so x starts at -65, giving -65 + 30 = -35 for the
    // first column and 30 for the second, 65 further on. Each column starts at its own height less
    // half the window, 85 - 160 = -75 and 40 - 160 = -120, and the next item in a column sits 50
    // lower, at -125.
    const LKPoint byColumns[] = { LKPoint(-35, -75), LKPoint(-35, -125), LKPoint(30, -120) };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i]->getPosition().x, byColumns[i].x) << i;
        EXPECT_EQ(items[i]->getPosition().y, byColumns[i].y) << i;
    }
}

TEST_F(MenuTest, GridLayoutsRefuseCountsThatDoNotFit)
{
    LKMenu* menu = LKMenu::create();
    for (int i = 0; i < 3; ++i)
        menu->addChild(LoggingItem::create("I", &log, 7, 9, 60, 40));
    LKArray* notNumbers = LKArray::create();
    notNumbers->addObject(LKString::create("3"));
    // A null array, no counts, a zero, a zero between other counts, a negative, counts that add up
    // to fewer or more than three items, and a count that is not a number.
    LKArray* const bad[] = { nullptr, counts({}), counts({ 0, 3 }), counts({ 2, 0, 1 }), counts({ -1, 4 }),
        counts({ 2 }), counts({ 2, 2 }), notNumbers };
    for (LKArray* array : bad) {
        menu->alignItemsInColumnsWithArray(array);
        menu->alignItemsInRowsWithArray(array);
        // After each refused array, every item keeps its place at (7, 9).
        for (unsigned int i = 0; i < menu->getChildrenCount(); ++i) {
            LKNode* child = static_cast<LKNode*>(menu->getChildren()->objectAtIndex(i));
            EXPECT_EQ(child->getPosition().x, 7);
            EXPECT_EQ(child->getPosition().y, 9);
        }
    }
    // An empty menu has nothing to lay out.
    LKMenu* empty = LKMenu::create();
    empty->alignItemsVertically();
    empty->alignItemsInColumnsWithArray(counts({ 1 }));
}

} // namespace
