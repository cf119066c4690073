#pragma once
// The early property reader's per-class JSON steps, which the current property reader's own
// per-class setters reuse: each applies the keys of its class, between the common setter and the
// colour setter.

#include <rapidjson/fwd.h>

namespace lark::ui {
class Button;
class Label;
class Layout;
class ScrollView;
class TextField;
class Widget;
}

namespace lark::extension::readers {

void setEarlyColorProps(ui::Widget* widget, const rapidjson::Value& options);
void setEarlyButtonTitle(ui::Button* button, const rapidjson::Value& options);
void setEarlyLabelProps(ui::Label* label, const rapidjson::Value& options);
void setEarlyTextFieldProps(ui::TextField* field, const rapidjson::Value& options);
// Clipping, background colours and nine-slice insets; the background image only when loadImage.
void setEarlyLayoutProps(ui::Layout* layout, const rapidjson::Value& options, bool loadImage, const char* image,
                         int imageType);
void setEarlyScrollViewProps(ui::ScrollView* view, const rapidjson::Value& options);

} // namespace lark::extension::readers
