#pragma once
// Applies a Layout container's options from a current GUI export: size or full-screen adaption,
// clipping, background colour (plain or gradient), background image with nine-slice insets and the
// layout type. The base of the scroll, list and page view readers.

#include "ui/WidgetReader.h"

namespace lark::extension {

class LayoutReader : public WidgetReader {
public:
    static LayoutReader* getInstance();
    static LKObject* createInstance();

    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options) override;
};

} // namespace lark::extension
