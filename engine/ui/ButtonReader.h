/*
 * Both readers are created once and shared: getInstance builds the object on first use and
 * createInstance returns that same object. Each overrides one entry point for JSON dictionaries
 * and one for binary node trees.
 */
#pragma once
// Readers of the button's and the check box's options in current GUI exports.

#include "ui/WidgetReader.h"

namespace lark::extension {

class ButtonReader : public WidgetReader {
public:
    static ButtonReader* getInstance();
    static LKObject* createInstance();

    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options) override;
};

class CheckBoxReader : public WidgetReader {
public:
    static CheckBoxReader* getInstance();
    static LKObject* createInstance();

    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options) override;
};

} // namespace lark::extension
