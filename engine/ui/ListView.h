#pragma once
// A scroll view whose content is an ordered list of item widgets, one after another in the scroll
// direction with a fixed gap between them and a cross-axis gravity. Items are clones of a stored
// model or ready-made widgets. Pressing and releasing an item is reported with its index. The
// items are re-numbered and the content re-sized once per change, when the view is next drawn.

#include "ui/ScrollView.h"

namespace lark::ui {

enum ListViewGravity {
    LISTVIEW_GRAVITY_LEFT,
    LISTVIEW_GRAVITY_RIGHT,
    LISTVIEW_GRAVITY_CENTER_HORIZONTAL,
    LISTVIEW_GRAVITY_TOP,
    LISTVIEW_GRAVITY_BOTTOM,
    LISTVIEW_GRAVITY_CENTER_VERTICAL,
};

enum ListViewEventType {
    LISTVIEW_ONSELECTEDITEM_START,
    LISTVIEW_ONSELECTEDITEM_END,
};

typedef void (LKObject::*SEL_ListViewEvent)(LKObject*, ListViewEventType);
#define listvieweventselector(_SELECTOR) (lark::ui::SEL_ListViewEvent)(&_SELECTOR)

class ListView : public ScrollView {
public:
    ListView();
    ~ListView() override;

    // Autoreleased; null when init fails.
    static ListView* create();
    static LKObject* createInstance();

    // A vertical list laid out as a vertical line.
    bool init() override;

    // Retained; null is ignored. The model is not shown.
    void setItemModel(Widget* model);
    Widget* getItemModel() const { return _model; }
    // Clones of the model; nothing without one.
    void pushBackDefaultItem();
    // index from 0 to the item count; other indices are refused.
    void insertDefaultItem(int index);
    // A null widget, one already listed or one that cannot be added is refused.
    void pushBackCustomItem(Widget* item);
    void insertCustomItem(Widget* item, int index);
    // Out of range does nothing.
    void removeItem(int index);
    void removeLastItem();
    // Every child of the content goes, items or not.
    void removeAllItems();
    // Null out of range.
    Widget* getItem(unsigned int index);
    LKArray* getItems() const { return _items; }
    // All bits set for null or a widget that is not an item.
    unsigned int getIndex(Widget* item) const;

    void setGravity(ListViewGravity gravity);
    ListViewGravity getGravity() const { return _gravity; }
    void setItemsMargin(float margin);
    float getItemsMargin() const { return _itemsMargin; }
    // Only vertical and horizontal; others are ignored.
    void setDirection(SCROLLVIEW_DIR dir) override;

    // Sorts and lays out, then refreshes when something changed.
    void sortAllChildren() override;
    void requestRefreshView() { _refreshViewDirty = true; }
    // Numbers the items in list order, fixes their layout parameters and resizes the content.
    void refreshView();
    int getCurSelectedIndex() const { return _curSelectedIndex; }

    // The target is not retained; a later call replaces the pair.
    void addEventListenerListView(LKObject* target, SEL_ListViewEvent selector);

    // The scroll view's handling, then for a press or release inside an item, its selection event.
    void interceptTouchEvent(int handleState, Widget* sender, const LKPoint& touchPoint) override;
    std::string getDescription() const override;

protected:
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;

    // Gap before every item but the first on the main axis, gravity across it.
    void remedyLayoutParameter(Widget* item, unsigned int index);
    // Lists and adds the item at the index; false when it could not be added.
    bool addItem(Widget* item, unsigned int index);
    void selectedItemEvent(ListViewEventType type);

    Widget* _model;
    ListViewGravity _gravity;
    float _itemsMargin;
    LKObject* _listViewEventListener;
    SEL_ListViewEvent _listViewEventSelector;
    int _curSelectedIndex;
    bool _refreshViewDirty;
    LKArray* _items;
};

} // namespace lark::ui
