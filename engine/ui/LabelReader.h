#pragma once
// Readers of the text widgets' options in current GUI exports: label, atlas label, bitmap-font label
// and text field.

#include "ui/WidgetReader.h"

namespace lark::extension {

class LabelReader : public WidgetReader {
public:
    static LabelReader* getInstance();
    static LKObject* createInstance();

    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options) override;
};

class LabelAtlasReader : public WidgetReader {
public:
    static LabelAtlasReader* getInstance();
    static LKObject* createInstance();

    // An atlas without a char-map file, or with item sizes of 0 or less, is left unset.
    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options) override;
};

class LabelBMFontReader : public WidgetReader {
public:
    static LabelBMFontReader* getInstance();
    static LKObject* createInstance();

    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options) override;
};

class TextFieldReader : public WidgetReader {
public:
    static TextFieldReader* getInstance();
    static LKObject* createInstance();

    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options) override;
};

} // namespace lark::extension
