/*
 * Finds widgets in a tree. Tag, name and action-tag searches share one recursive pre-order walk
 * that tests a widget before descending into its getChildren list in order. The relative-name
 * search scans only the root's direct children. Every search returns the first match, so with
 * duplicate tags or names the earliest widget in that order wins.
 */
#include "ui/UIHelper.h"

#include "base/LKArray.h"
#include "ui/Widget.h"

#include <cstring>

namespace lark::ui {

namespace {

// Pre-order, depth first through getChildren (the inner content of scrolling views).
template <class Match> Widget* seek(Widget* root, const Match& matches)
{
    if (!root)
        return nullptr;
    if (matches(root))
        return root;
    LKObject* child = nullptr;
    LKARRAY_FOREACH(root->getChildren(), child)
    {
        // The first hit anywhere in a child's subtree ends the whole search, so later siblings are
        // never visited.
        if (Widget* found = seek(static_cast<Widget*>(child), matches))
            return found;
    }
    return nullptr;
}

} // namespace

Widget* UIHelper::seekWidgetByTag(Widget* root, int tag)
{
    return seek(root, [tag](Widget* w) { return w->getTag() == tag; });
}

Widget* UIHelper::seekWidgetByName(Widget* root, const char* name)
{
    if (!name)
        return nullptr;
    // getName cannot be null, because setName stores null as an empty string.
    return seek(root, [name](Widget* w) { return std::strcmp(w->getName(), name) == 0; });
}

Widget* UIHelper::seekWidgetByRelativeName(Widget* root, const char* name)
{
    if (!root || !name)
        return nullptr;
    LKObject* child = nullptr;
    LKARRAY_FOREACH(root->getChildren(), child)
    {
        Widget* widget = static_cast<Widget*>(child);
        auto* parameter
            = dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter(LAYOUT_PARAMETER_RELATIVE));
        if (parameter && std::strcmp(parameter->getRelativeName(), name) == 0)
            return widget;
    }
    return nullptr;
}

Widget* UIHelper::seekActionWidgetByActionTag(Widget* root, int tag)
{
    return seek(root, [tag](Widget* w) { return w->getActionTag() == tag; });
}

} // namespace lark::ui
