#pragma once
// A layer of menu items that follows one touch: it highlights the item under the finger and
// activates it when the finger lifts. Inside a scroll view it takes only touches within the view,
// and a touch that scrolls the view activates nothing.

#include "scene/LKLayer.h"

#include <cstdarg>
#include <vector>

namespace lark {

class LKArray;
class LKMenuItem;

enum tLKMenuState {
    kLKMenuStateWaiting = 0,
    kLKMenuStateTrackingTouch = 1,
};

class LKMenu : public LKLayer {
public:
    LKMenu();
    ~LKMenu() override;

    static LKMenu* create();
    // The items up to a null pointer.
    static LKMenu* create(LKMenuItem* item, ...);
    static LKMenu* createWithItem(LKMenuItem* item);
    static LKMenu* createWithItems(LKMenuItem* firstItem, va_list args);
    static LKMenu* createWithArray(LKArray* arrayOfItems);

    bool init() override;
    // Window-sized, its origin at the window's centre; the items become children in array order.
    bool initWithArray(LKArray* arrayOfItems);

    void addChild(LKNode* child) override;
    void addChild(LKNode* child, int zOrder) override;
    void addChild(LKNode* child, int zOrder, int tag) override;
    void removeChild(LKNode* child, bool cleanup) override;
    using LKNode::removeChild;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void onExit() override;

    bool lkTouchBegan(LKTouch* touch, LKEvent* event) override;
    void lkTouchMoved(LKTouch* touch, LKEvent* event) override;
    void lkTouchEnded(LKTouch* touch, LKEvent* event) override;
    void lkTouchCancelled(LKTouch* touch, LKEvent* event) override;

    virtual bool isEnabled() { return m_bEnabled; }
    virtual void setEnabled(bool enabled) { m_bEnabled = enabled; }
    virtual bool getSwallowsTouches() const { return m_bSwallowsTouches; }
    virtual void setSwallowsTouches(bool swallows) { m_bSwallowsTouches = swallows; }

    // A column centred on the origin, 5 apart.
    void alignItemsVertically();
    void alignItemsVerticallyWithPadding(float padding);
    // A row centred on the origin, 5 apart.
    void alignItemsHorizontally();
    void alignItemsHorizontallyWithPadding(float padding);
    // Entry r of the array (LKInteger) is the number of items in row r, top row first. Counts
    // that are not positive or do not add up to the number of children change nothing.
    void alignItemsInColumnsWithArray(LKArray* rows);
    // Entry c is the number of items in column c, left column first; the same checks.
    void alignItemsInRowsWithArray(LKArray* columns);

    LKMenuItem* getSelectedItem() { return m_pSelectedItem; }
    int getState() const { return m_eState; }

protected:
    // The first visible, enabled item in children order under the touch.
    LKMenuItem* itemForTouch(LKTouch* touch);
    // The counts of the array when they are all positive and add up to the children; else empty.
    std::vector<unsigned int> readCounts(LKArray* counts);

    bool m_bEnabled;
    tLKMenuState m_eState;
    // Neither is retained: the selected item is a child; the other is only compared.
    LKMenuItem* m_pSelectedItem;
    LKMenuItem* m_pTouchBeganItem;
    bool m_bTouchCancelledByScroll;
    bool m_bSwallowsTouches;
};

} // namespace lark
