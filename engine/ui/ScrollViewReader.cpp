/*
 * Reads a scroll view's or list view's properties from a JSON dictionary or a binary node and
 * applies them to a widget that was already created. Each setter first runs its base reader's
 * whole pass. It then stops quietly if the widget is not of the expected type, and otherwise
 * applies its own keys. The list view reader runs the scroll view pass before its own, so a list
 * view reads "direction" twice and keeps the second value. Each reader class hands out a single
 * shared instance.
 */
#include "ui/ScrollViewReader.h"

#include "studio/DictionaryHelper.h"
#include "ui/ListView.h"
#include "ui/ReaderSupport.h"
#include "ui/ScrollView.h"

#include <rapidjson/document.h>

namespace lark::extension {

using namespace readers;

namespace {

// The value is applied only when inRange accepts it; otherwise the view keeps the direction it
// already had.
void setScrollDirection(ui::ScrollView* view, int direction)
{
    if (inRange(direction, ui::SCROLLVIEW_DIR_NONE, ui::SCROLLVIEW_DIR_BOTH))
        view->setDirection(static_cast<ui::SCROLLVIEW_DIR>(direction));
}

void setListGravity(ui::ListView* list, int gravity)
{
    if (inRange(gravity, ui::LISTVIEW_GRAVITY_LEFT, ui::LISTVIEW_GRAVITY_CENTER_VERTICAL))
        list->setGravity(static_cast<ui::ListViewGravity>(gravity));
}

} // namespace

ScrollViewReader* ScrollViewReader::getInstance()
{
    // Built once on the first call and never deleted, so every caller shares this reader.
    static ScrollViewReader* instance = new ScrollViewReader();
    return instance;
}

LKObject* ScrollViewReader::createInstance()
{
    // A factory hook that returns the shared reader, not a new object.
    return getInstance();
}

void ScrollViewReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    LayoutReader::setPropsFromJsonDictionary(widget, options);
    // A widget that is not a scroll view still gets the layout properties from the line above.
    ui::ScrollView* view = dynamic_cast<ui::ScrollView*>(widget);
    if (!view)
        return;
    DictionaryHelper* h = DictionaryHelper::shareHelper();
    // Missing size keys default to 200 by 200. The view raises any smaller size to its own size.
    view->setInnerContainerSize(LKSize(h->getFloatValue_json(options, "innerWidth", 200.0f),
                                       h->getFloatValue_json(options, "innerHeight", 200.0f)));
    // A missing key gives 1, which is SCROLLVIEW_DIR_VERTICAL.
    setScrollDirection(view, clampToInt(h->getFloatValue_json(options, "direction", 1.0f)));
    view->setBounceEnabled(h->getBooleanValue_json(options, "bounceEnable"));
    setColorPropsFromJsonDictionary(widget, options);
}

void ScrollViewReader::setPropsFromBinary(ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options)
{
    LayoutReader::setPropsFromBinary(widget, loader, options);
    ui::ScrollView* view = dynamic_cast<ui::ScrollView*>(widget);
    if (!view)
        return;
    // Absent keys leave 0 here, which the view raises to its own size.
    float innerWidth = 0, innerHeight = 0;
    forEachAttribute(loader, options, [&](const stExpStudioNode*, const char* name, const char* value) {
        if (is(name, "innerWidth"))
            innerWidth = valueToFloat(value);
        else if (is(name, "innerHeight"))
            innerHeight = valueToFloat(value);
        else if (is(name, "direction"))
            setScrollDirection(view, valueToInt(value));
        else if (is(name, "bounceEnable"))
            view->setBounceEnabled(valueToBool(value));
    });
    // Applied after the loop so that both dimensions are known, whatever order the attributes
    // arrive in.
    view->setInnerContainerSize(LKSize(innerWidth, innerHeight));
}

ListViewReader* ListViewReader::getInstance()
{
    static ListViewReader* instance = new ListViewReader();
    return instance;
}

LKObject* ListViewReader::createInstance()
{
    return getInstance();
}

void ListViewReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    ScrollViewReader::setPropsFromJsonDictionary(widget, options);
    ui::ListView* list = dynamic_cast<ui::ListView*>(widget);
    if (!list)
        return;
    DictionaryHelper* h = DictionaryHelper::shareHelper();
    // The key is read again with a default of 2 (SCROLLVIEW_DIR_HORIZONTAL). A list view whose
    // JSON has no "direction" therefore ends horizontal, even though the scroll view pass made it
    // vertical.
    setScrollDirection(list, clampToInt(h->getFloatValue_json(options, "direction", 2.0f)));
    setListGravity(list, h->getIntValue_json(options, "gravity", 3));
    list->setItemsMargin(h->getFloatValue_json(options, "itemMargin"));
}

// The scroll view pass has already applied "direction"; the loop below applies the same value
// again.
void ListViewReader::setPropsFromBinary(ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options)
{
    ScrollViewReader::setPropsFromBinary(widget, loader, options);
    ui::ListView* list = dynamic_cast<ui::ListView*>(widget);
    if (!list)
        return;
    forEachAttribute(loader, options, [&](const stExpStudioNode*, const char* name, const char* value) {
        if (is(name, "direction"))
            setScrollDirection(list, valueToInt(value));
        else if (is(name, "gravity"))
            setListGravity(list, valueToInt(value));
        else if (is(name, "itemMargin"))
            list->setItemsMargin(valueToFloat(value));
    });
}

PageViewReader* PageViewReader::getInstance()
{
    static PageViewReader* instance = new PageViewReader();
    return instance;
}

LKObject* PageViewReader::createInstance()
{
    return getInstance();
}

} // namespace lark::extension
