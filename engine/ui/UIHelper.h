#pragma once
// Searches of a widget tree: by tag, name or action tag, the root first and then depth first
// through the child widgets in order; by relative name among the root's direct children only.

namespace lark::ui {

class Widget;

class UIHelper {
public:
    // Each returns null for a null root or when nothing matches.
    static Widget* seekWidgetByTag(Widget* root, int tag);
    // A null name matches nothing.
    static Widget* seekWidgetByName(Widget* root, const char* name);
    // Direct children whose relative layout parameter carries the relative name.
    static Widget* seekWidgetByRelativeName(Widget* root, const char* name);
    static Widget* seekActionWidgetByActionTag(Widget* root, int tag);
};

} // namespace lark::ui
