/*
 * Tests the menu item family on its own, without a menu: the plain item and the label, sprite,
 * image and toggle items. Items are put on the fixture's scene when their timers or actions must
 * run, and advance moves the clock in 1/60 s frames to drive the zoom actions and the half-second
 * activation lock. Activation is observed in two ways: the Receiver records each sender handed to
 * its selector, and the fixture's recording engine holds the script calls, which scriptClicks
 * counts per item. LoggingItem writes its selection and activation into the shared MenuLog.
 */
#include "../controls/TouchFixture.h"
#include "MenuTestSupport.h"

#include "base/LKArray.h"
#include "base/LKString.h"
#include "nodes/LKLabelProtocol.h"
#include "nodes/LKMenuItem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace lark;
using lark::testing::LoggingItem;
using lark::testing::MenuLog;
using lark::testing::Receiver;

namespace {

// One frame at 60 frames a second, so 30 frames make half a second.
constexpr float kFrame = 1.0f / 60;
// The tag under which a toggle keeps its shown sub-item among its children, as the toggle tests
// read it.
constexpr int kShownItemTag = static_cast<int>(0xC0C05001);

class MenuItemTest : public lark::testing::TouchFixture {
protected:
    void TearDown() override
    {
        // The receiver is made with new in its field initializer and is released here, before the
        // fixture's own teardown.
        receiver.release();
        TouchFixture::TearDown();
    }

    // On stage, so that its timers and actions run.
    template <typename T> T* staged(T* item)
    {
        // Adding the item to the fixture's scene puts it on stage; the scene keeps it from here.
        scene->addChild(item);
        return item;
    }

    size_t scriptClicks(LKMenuItem* item) const
    {
        size_t n = 0;
        // A recorded call adds 1 only when both its name and its subject match, since the bool
        // converts to 0 or 1.
        for (const auto& call : engine->calls)
            n += call.name == "executeMenuItemEvent" && call.subject == item;
        return n;
    }

    LKNode* image(float w = 30, float h = 20)
    {
        // Nodes of a given size serve as the sprite item's images, 30 x 20 unless stated.
        LKNode* node = LKNode::create();
        node->setContentSize(LKSize(w, h));
        return node;
    }

    Receiver& receiver = *new Receiver();
    MenuLog log;
};

TEST_F(MenuItemTest, ActivationCallsTheTargetThenTheScriptsThenLocks)
{
    LKMenuItem* item = staged(LKMenuItem::create(&receiver, menu_selector(Receiver::clicked)));
    item->addScriptEventListener(MENU_ITEM_CLICKED_EVENT, 5);
    // 99 cannot be a real count here, so a changed value shows that the target callback ran.
    size_t scriptCallsAtClick = 99;
    // The count is read at the moment the target is called; 0 at that point proves the script
    // listeners come after the target.
    receiver.onClick = [&](LKObject*) { scriptCallsAtClick = scriptClicks(item); };

    item->activate();
    EXPECT_EQ(receiver.senders, (std::vector<LKObject*> { item }));
    EXPECT_EQ(scriptCallsAtClick, 0u);
    EXPECT_EQ(scriptClicks(item), 1u);
    // After activation the item is locked against activating again for a while.
    EXPECT_TRUE(item->isActivationLocked());

    // Without listeners the script engine is not asked.
    LKMenuItem* quiet = staged(LKMenuItem::create(&receiver, menu_selector(Receiver::clicked)));
    quiet->activate();
    EXPECT_EQ(scriptClicks(quiet), 0u);
    // Both items share the receiver, so its senders now hold two entries.
    EXPECT_EQ(receiver.senders.size(), 2u);
}

TEST_F(MenuItemTest, RepeatedTapsWithinHalfASecondActivateOnce)
{
    struct Case {
        const char* name;
        LKObject* target;
        bool listener;
    };
    const Case cases[] = {
        { "target and listener", &receiver, true },
        // Nobody listens, and the item still locks.
        { "nobody", nullptr, false },
    };
    for (const Case& c : cases) {
        LKMenuItem* item
            = staged(LKMenuItem::create(c.target, c.target ? menu_selector(Receiver::clicked) : nullptr));
        if (c.listener)
            item->addScriptEventListener(MENU_ITEM_CLICKED_EVENT, 5);
        std::vector<int> activatedAt;
        for (int frame = 0; frame <= 40; ++frame) {
            // Taps at 0, 0.3 and 0.6 s.
            if (frame == 0 || frame == 18 || frame == 36) {
                // The lock state is read before activate, since activate itself sets it.
                const bool wasLocked = item->isActivationLocked();
                item->activate();
                if (!wasLocked)
                    activatedAt.push_back(frame);
            }
            advance(kFrame);
        }
        // The lock from frame 0 still holds at frame 18 (0.3 s) and has ended by frame 36 (0.6 s),
        // so two of the three taps go through.
        EXPECT_EQ(activatedAt, (std::vector<int> { 0, 36 })) << c.name;
        EXPECT_EQ(scriptClicks(item), c.listener ? 2u : 0u) << c.name;
        // Each case's item leaves the scene, so the next case starts with a fresh item.
        item->removeFromParent();
    }
    // Only the first case has a target, and it was called on that case's two activations.
    EXPECT_EQ(receiver.senders.size(), 2u);
}

TEST_F(MenuItemTest, DisabledItemsAreNotActivated)
{
    LKMenuItem* item = staged(LKMenuItem::create(&receiver, menu_selector(Receiver::clicked)));
    item->setEnabled(false);
    item->activate();
    EXPECT_TRUE(receiver.senders.empty());
    // A disabled item does not take the lock either.
    EXPECT_FALSE(item->isActivationLocked());
}

TEST_F(MenuItemTest, LeavingTheStageEndsTheLock)
{
    LKMenuItem* item = staged(LKMenuItem::create(&receiver, menu_selector(Receiver::clicked)));
    item->activate();
    // 20 frames are a third of a second, still inside the lock.
    advance(kFrame, 20);
    // Retained so that removal from the scene does not free the item before it is added back.
    item->retain();
    item->removeFromParent();
    // Leaving the stage clears the lock at once, rather than letting it run out.
    EXPECT_FALSE(item->isActivationLocked());
    scene->addChild(item);
    item->release();
    item->activate();
    // Back on stage, the item activates again straight away.
    EXPECT_EQ(receiver.senders.size(), 2u);
    // The new lock lasts its full half second.
    advance(kFrame, 20);
    EXPECT_TRUE(item->isActivationLocked());
    // After 20 frames the new lock still holds; 12 more make 32 frames, past half a second, and it
    // is gone.
    advance(kFrame, 12);
    EXPECT_FALSE(item->isActivationLocked());
}

TEST_F(MenuItemTest, ItemRectangleFollowsPositionAndAnchor)
{
    LKMenuItem* item = LKMenuItem::create();
    EXPECT_TRUE(item->isEnabled());
    EXPECT_FALSE(item->isSelected());
    item->setContentSize(LKSize(100, 40));
    item->setPosition(LKPoint(50, 60));
    // With the default centred anchor, the rectangle starts at the position less half the size:
    // (50 - 50, 60 - 20) = (0, 40).
    const LKRect centred = item->rect();
    EXPECT_EQ(centred.origin.x, 0);
    EXPECT_EQ(centred.origin.y, 40);
    EXPECT_EQ(centred.size.width, 100);
    // Anchor (0, 1) makes the position the top left corner: x stays 50 and y is 60 - 40 = 20.
    item->setAnchorPoint(LKPoint(0, 1));
    EXPECT_EQ(item->rect().origin.x, 50);
    EXPECT_EQ(item->rect().origin.y, 20);

    item->selected();
    EXPECT_TRUE(item->isSelected());
    item->unselected();
    EXPECT_FALSE(item->isSelected());
}

// A node that shows a text: its width is 10 per character.
class TextNode : public LKNode, public LKLabelProtocol {
public:
    static TextNode* create(const char* text)
    {
        auto* node = new TextNode();
        // setString also sets the size, so a new node is measured from the start.
        node->setString(text);
        node->autorelease();
        return node;
    }
    void setString(const char* text) override
    {
        m_text = text ? text : "";
        // A null text reads as empty; "Play" measures 40 x 20.
        setContentSize(LKSize(10.0f * m_text.size(), 20));
    }
    const char* getString() override { return m_text.c_str(); }

private:
    std::string m_text;
};

TEST_F(MenuItemTest, LabelItemTakesItsLabelsSizeAndText)
{
    TextNode* text = TextNode::create("Play");
    LKMenuItemLabel* item = LKMenuItemLabel::create(text, &receiver, menu_selector(Receiver::clicked));
    EXPECT_EQ(item->getLabel(), text);
    // The item makes the label its child and anchors it at its left edge.
    EXPECT_EQ(text->getParent(), item);
    EXPECT_EQ(text->getAnchorPoint().x, 0.0f);
    // "Play" at 10 per character.
    EXPECT_EQ(item->getContentSize().width, 40);
    EXPECT_TRUE(item->isCascadeColorEnabled());

    // The text goes to the label, and the item takes the label's new size: 7 characters, 70 wide.
    item->setString("Options");
    EXPECT_STREQ(text->getString(), "Options");
    EXPECT_EQ(item->getContentSize().width, 70);

    // The same label again keeps it; another replaces it; none removes it.
    item->setLabel(text);
    EXPECT_EQ(text->getParent(), item);
    TextNode* other = TextNode::create("Quit");
    item->setLabel(other);
    // The old label leaves the item, which keeps one child and the new label's width, 40 for
    // "Quit".
    EXPECT_EQ(text->getParent(), nullptr);
    EXPECT_EQ(item->getChildrenCount(), 1u);
    EXPECT_EQ(item->getContentSize().width, 40);
    item->setLabel(nullptr);
    EXPECT_EQ(item->getChildrenCount(), 0u);
    // With no label the text has nowhere to go; the call only needs to return.
    item->setString("nothing to show it");

    // A label that shows no text keeps its size.
    LKNode* plain = LKNode::create();
    plain->setContentSize(LKSize(5, 5));
    LKMenuItemLabel* boxed = LKMenuItemLabel::create(plain);
    boxed->setString("ignored");
    EXPECT_EQ(boxed->getContentSize().width, 5);
}

TEST_F(MenuItemTest, LabelItemZoomsFromItsRestScale)
{
    LKMenuItemLabel* item = staged(LKMenuItemLabel::create(TextNode::create("Play")));
    // 2.0 becomes the rest scale that the zoom starts from and returns to.
    item->setScale(2.0f);
    item->selected();
    EXPECT_TRUE(item->isSelected());
    advance(kFrame, 8);
    // After 8 frames the zoom has finished at the rest scale times 1.2.
    EXPECT_FLOAT_EQ(item->getScale(), 2.4f);
    item->unselected();
    advance(kFrame, 8);
    EXPECT_FLOAT_EQ(item->getScale(), 2.0f);

    // Selecting again while the zoom runs keeps 2.0 as the rest scale.
    item->selected();
    advance(kFrame, 3);
    // Partway through the zoom the scale is already above 2.0, and the second selected() must not
    // take it as the new rest scale.
    EXPECT_GT(item->getScale(), 2.0f);
    item->selected();
    advance(kFrame, 8);
    // Ending at 2.4, rather than 1.2 times the midway scale, shows that the rest scale stayed 2.0.
    EXPECT_FLOAT_EQ(item->getScale(), 2.4f);
    item->unselected();
    advance(kFrame, 8);
    EXPECT_FLOAT_EQ(item->getScale(), 2.0f);

    // Activation stops the zoom at the rest scale.
    item->selected();
    advance(kFrame, 3);
    item->activate();
    EXPECT_FLOAT_EQ(item->getScale(), 2.0f);
    // Activation stops the zoom action as well as resetting the scale.
    EXPECT_EQ(item->numberOfRunningActions(), 0u);

    // A disabled label item neither zooms nor activates.
    item->unselected();
    // 40 frames let both the unselect zoom and the lock from the activation above run out, so the
    // checks below see only the effect of disabling.
    advance(kFrame, 40);
    item->setEnabled(false);
    item->selected();
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(item->numberOfRunningActions(), 0u);
    item->activate();
    // While disabled, activation does not even take the lock.
    EXPECT_FALSE(item->isActivationLocked());
}

TEST_F(MenuItemTest, DisabledLabelItemIsGreyed)
{
    TextNode* text = TextNode::create("Play");
    text->setColor(lkc3(200, 10, 20));
    LKMenuItemLabel* item = LKMenuItemLabel::create(text);
    // The default disabled colour has red 126; disabling paints the label with it, 126 in all
    // three channels.
    EXPECT_EQ(item->getDisabledColor().r, 126);
    item->setEnabled(false);
    EXPECT_EQ(text->getColor().r, 126);
    EXPECT_EQ(text->getColor().g, 126);
    EXPECT_EQ(text->getColor().b, 126);
    // Disabling twice keeps the first colour to come back to.
    item->setEnabled(false);
    item->setEnabled(true);
    EXPECT_EQ(text->getColor().r, 200);
    EXPECT_EQ(text->getColor().g, 10);
    EXPECT_EQ(text->getColor().b, 20);

    // A new disabled colour takes effect on the next disable.
    item->setDisabledColor(lkc3(1, 2, 3));
    item->setEnabled(false);
    EXPECT_EQ(text->getColor().b, 3);
}

TEST_F(MenuItemTest, SpriteItemPlacesAndShowsItsImages)
{
    LKNode* normal = image();
    LKNode* pressed = image(40, 30);
    LKNode* disabled = image();
    LKMenuItemSprite* item = LKMenuItemSprite::create(normal, pressed, disabled);
    // The item takes its size from the normal image only; the larger pressed image does not change
    // it.
    EXPECT_EQ(item->getContentSize().width, 30);
    EXPECT_EQ(item->getContentSize().height, 20);
    // Tags 1, 2 and 3 hold the normal, selected and disabled images.
    EXPECT_EQ(item->getChildByTag(1), normal);
    EXPECT_EQ(item->getChildByTag(2), pressed);
    EXPECT_EQ(item->getChildByTag(3), disabled);
    // Each image is centred on the item at half of 30 x 20, which is (15, 10), and that holds for
    // the 40 x 30 pressed image too.
    EXPECT_EQ(normal->getPosition().x, 15);
    EXPECT_EQ(normal->getPosition().y, 10);
    EXPECT_EQ(pressed->getPosition().x, 15);
    EXPECT_EQ(normal->getAnchorPoint().x, 0.5f);
    EXPECT_TRUE(item->isCascadeColorEnabled());

    struct Step {
        const char* name;
        void (*act)(LKMenuItemSprite*);
        bool normal, pressed, disabled;
    };
    // The steps run in order on the same item, and all three visibilities are checked after each
    // one.
    const Step steps[] = {
        { "created", [](LKMenuItemSprite*) {}, true, false, false },
        { "selected", [](LKMenuItemSprite* i) { i->selected(); }, false, true, false },
        { "unselected", [](LKMenuItemSprite* i) { i->unselected(); }, true, false, false },
        { "disabled", [](LKMenuItemSprite* i) { i->setEnabled(false); }, false, false, true },
        // Unselecting shows the normal image even while disabled.
        { "unselected while disabled", [](LKMenuItemSprite* i) { i->unselected(); }, true, false, false },
        { "enabled", [](LKMenuItemSprite* i) { i->setEnabled(true); }, true, false, false },
    };
    for (const Step& s : steps) {
        s.act(item);
        EXPECT_EQ(normal->isVisible(), s.normal) << s.name;
        EXPECT_EQ(pressed->isVisible(), s.pressed) << s.name;
        EXPECT_EQ(disabled->isVisible(), s.disabled) << s.name;
    }

    // Setting an image again, or the normal image as another kind, changes nothing.
    item->setSelectedImage(pressed);
    item->setSelectedImage(normal);
    item->setDisabledImage(normal);
    EXPECT_EQ(item->getSelectedImage(), pressed);
    EXPECT_EQ(item->getDisabledImage(), disabled);
    EXPECT_EQ(item->getChildrenCount(), 3u);

    // A new normal image replaces the old one and gives its size.
    LKNode* bigger = image(50, 60);
    item->setNormalImage(bigger);
    EXPECT_EQ(normal->getParent(), nullptr);
    // The height comes from the new 50 x 60 normal image.
    EXPECT_EQ(item->getContentSize().height, 60);
    // The new image takes the old one's place, so there are still three children.
    EXPECT_EQ(item->getChildrenCount(), 3u);

    // Images taken out by hand do not leave the item dangling.
    item->removeAllChildren();
    item->selected();
    item->unselected();
    item->setEnabled(false);
}

TEST_F(MenuItemTest, SpriteItemWithoutSomeImages)
{
    // Without a normal image, selection only sets the flag.
    LKMenuItemSprite* empty = LKMenuItemSprite::create(nullptr, nullptr);
    empty->selected();
    EXPECT_TRUE(empty->isSelected());
    empty->unselected();

    // A selected image set before any normal image sits where a normal image of its size would.
    LKNode* pressed = image(40, 30);
    empty->setSelectedImage(pressed);
    // The position is half of its own 40 x 30.
    EXPECT_EQ(pressed->getPosition().x, 20);
    EXPECT_EQ(pressed->getPosition().y, 15);

    // Without a selected image the normal one stays shown and zooms.
    LKNode* normal = image();
    LKMenuItemSprite* item = staged(LKMenuItemSprite::create(normal, nullptr));
    item->selected();
    EXPECT_TRUE(normal->isVisible());
    advance(kFrame, 12);
    // 12 frames (0.2 s) let the zoom on the normal image finish at the zoom factor.
    EXPECT_FLOAT_EQ(normal->getScale(), 0.8f);
}

TEST_F(MenuItemTest, SpriteItemZoomsWithAnOvershoot)
{
    LKNode* normal = image();
    LKNode* pressed = image();
    LKMenuItemSprite* item = staged(LKMenuItemSprite::create(normal, pressed));
    EXPECT_TRUE(item->getIsScale());
    // Sprite items scale by default, shrinking the shown image to 0.8 of its size.
    EXPECT_FLOAT_EQ(item->getZoomFactor(), 0.8f);

    item->selected();
    // The pressed image starts its zoom from full size.
    EXPECT_EQ(pressed->getScale(), 1.0f);
    float smallest = 1.0f;
    for (int i = 0; i < 12; ++i) {
        advance(kFrame);
        smallest = std::min(smallest, pressed->getScale());
    }
    // On the way, the scale dips below 0.8 before settling on it.
    EXPECT_LT(smallest, 0.8f);
    EXPECT_FLOAT_EQ(pressed->getScale(), 0.8f);
    EXPECT_EQ(normal->getScale(), 1.0f);

    item->unselected();
    // Unselecting puts the pressed image back to full size and starts the normal image at 0.8,
    // from where it grows past 1 and then settles.
    EXPECT_EQ(pressed->getScale(), 1.0f);
    EXPECT_FLOAT_EQ(normal->getScale(), 0.8f);
    float largest = 0.0f;
    for (int i = 0; i < 12; ++i) {
        advance(kFrame);
        largest = std::max(largest, normal->getScale());
    }
    EXPECT_GT(largest, 1.0f);
    EXPECT_FLOAT_EQ(normal->getScale(), 1.0f);

    // With scaling off the images only swap.
    item->setIsScale(false);
    item->selected();
    advance(kFrame, 12);
    EXPECT_EQ(pressed->getScale(), 1.0f);
    item->unselected();
    advance(kFrame, 12);
    EXPECT_EQ(normal->getScale(), 1.0f);
    EXPECT_TRUE(normal->isVisible());
}

TEST_F(MenuItemTest, ImageItemWithoutFiles)
{
    // An item made with no files at all has no images and is still enabled.
    LKMenuItemImage* item = LKMenuItemImage::create();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getNormalImage(), nullptr);
    EXPECT_TRUE(item->isEnabled());

    // A file that does not load gives no image; creation still succeeds.
    LKMenuItemImage* missing = LKMenuItemImage::create(
        "no-such-image.png", nullptr, nullptr, &receiver, menu_selector(Receiver::clicked));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getNormalImage(), nullptr);
    // Null frames give no image either.
    missing->setNormalSpriteFrame(nullptr);
    missing->setSelectedSpriteFrame(nullptr);
    EXPECT_EQ(missing->getNormalImage(), nullptr);
    // Activation still reaches the target even without an image.
    staged(missing)->activate();
    EXPECT_EQ(receiver.senders.size(), 1u);
}

TEST_F(MenuItemTest, ToggleCyclesAndReportsTheNewSelection)
{
    // "off" is 30 x 20 and "on" is 50 x 40.
    LoggingItem* off = LoggingItem::create("off", &log, 0, 0, 30, 20);
    LoggingItem* on = LoggingItem::create("on", &log, 0, 0, 50, 40);
    LKMenuItemToggle* toggle = staged(LKMenuItemToggle::create(off));
    toggle->addSubItem(on);
    // The null sub-item is not kept: the cycle below goes from index 1 straight back to 0.
    toggle->addSubItem(nullptr);
    toggle->setTarget(&receiver, menu_selector(Receiver::clicked));
    toggle->addScriptEventListener(MENU_ITEM_CLICKED_EVENT, 9);
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(toggle->getChildByTag(kShownItemTag), off);
    EXPECT_EQ(toggle->getContentSize().width, 30);
    // The shown sub-item is centred in the toggle, at half of 30.
    EXPECT_EQ(off->getPosition().x, 15);

    unsigned int indexSeen = 99;
    // Read inside the target callback: the index has already moved by the time the target is
    // called.
    receiver.onClick = [&](LKObject*) { indexSeen = toggle->getSelectedIndex(); };
    toggle->activate();
    EXPECT_EQ(indexSeen, 1u);
    EXPECT_EQ(toggle->selectedItem(), on);
    EXPECT_EQ(toggle->getChildByTag(kShownItemTag), on);
    // The old sub-item is taken out, so only the shown one is a child of the toggle.
    EXPECT_EQ(off->getParent(), nullptr);
    // The toggle takes the new sub-item's size and centres it at half its height, 20.
    EXPECT_EQ(toggle->getContentSize().width, 50);
    EXPECT_EQ(on->getPosition().y, 20);
    EXPECT_EQ(scriptClicks(toggle), 1u);

    // While locked the toggle neither cycles nor reports.
    toggle->activate();
    EXPECT_EQ(toggle->getSelectedIndex(), 1u);
    EXPECT_EQ(receiver.senders.size(), 1u);

    // 32 frames pass half a second, so the lock from the first activation has ended.
    advance(kFrame, 32);
    toggle->activate();
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(toggle->getChildByTag(kShownItemTag), off);
    // Past the last sub-item the index wraps to 0, with still only one child shown.
    EXPECT_EQ(toggle->getChildrenCount(), 1u);
}

TEST_F(MenuItemTest, ToggleForwardsSelectionAndEnabling)
{
    LoggingItem* off = LoggingItem::create("off", &log, 0, 0);
    LoggingItem* on = LoggingItem::create("on", &log, 0, 0);
    LKMenuItemToggle* toggle = LKMenuItemToggle::create(off);
    toggle->addSubItem(on);
    toggle->selected();
    toggle->unselected();
    // Selection goes only to the shown sub-item "off"; "on" receives nothing.
    EXPECT_EQ(log, (MenuLog { "off selected", "off unselected" }));

    toggle->setEnabled(false);
    // Disabling the toggle disables every sub-item.
    EXPECT_FALSE(off->isEnabled());
    EXPECT_FALSE(on->isEnabled());
    toggle->activate();
    // A disabled toggle does not cycle.
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    toggle->setEnabled(true);
    // Enabling also reaches every sub-item.
    EXPECT_TRUE(on->isEnabled());

    // An index past the sub-items is refused.
    toggle->setSelectedIndex(2);
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    toggle->setSelectedIndex(1);
    EXPECT_EQ(toggle->selectedItem(), on);
}

TEST_F(MenuItemTest, ToggleWithoutUsableSubItems)
{
    // A toggle with no sub-items has nothing to select or show, and these calls change nothing.
    LKMenuItemToggle* empty = staged(LKMenuItemToggle::create());
    EXPECT_EQ(empty->selectedItem(), nullptr);
    empty->selected();
    empty->activate();
    EXPECT_EQ(empty->getChildrenCount(), 0u);

    // The first sub-item shows on the next activation.
    advance(kFrame, 40);
    LoggingItem* first = LoggingItem::create("first", &log, 0, 0);
    empty->addSubItem(first);
    // The activation makes the newly added sub-item the shown one.
    empty->activate();
    EXPECT_EQ(empty->selectedItem(), first);

    // Arrays set from scripts may hold anything.
    LKArray* odd = LKArray::create();
    odd->addObject(LKString::create("not an item"));
    empty->setSubItems(odd);
    // A null array is refused, and the old array is kept.
    empty->setSubItems(nullptr);
    EXPECT_EQ(empty->getSubItems(), odd);
    empty->setSelectedIndex(0);
    // The string in the array is not an item, so nothing counts as selected.
    EXPECT_EQ(empty->selectedItem(), nullptr);
    empty->selected();
    empty->setEnabled(false);
    // Waiting past any lock lets the final activation run against the odd array; the calls around
    // it only need to return.
    advance(kFrame, 40);
    empty->setEnabled(true);
    empty->activate();
}

} // namespace
