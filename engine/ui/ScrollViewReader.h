#pragma once
// Readers of the scrolling containers: each runs the layout reader's whole pass first, then its own
// keys. The list view reader builds on the scroll view reader; the page view has no keys of its own.

#include "ui/LayoutReader.h"

namespace lark::extension {

class ScrollViewReader : public LayoutReader {
public:
    static ScrollViewReader* getInstance();
    static LKObject* createInstance();

    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options) override;
};

class ListViewReader : public ScrollViewReader {
public:
    static ListViewReader* getInstance();
    static LKObject* createInstance();

    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options) override;
};

class PageViewReader : public LayoutReader {
public:
    static PageViewReader* getInstance();
    static LKObject* createInstance();
};

} // namespace lark::extension
