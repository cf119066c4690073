/*
 * Declares the readers that apply image view, loading bar and slider keys from current exports,
 * both JSON and binary. Each overrides the common widget reader's two setters and adds its own
 * getInstance and createInstance.
 */
#pragma once
// Readers of the image view's, loading bar's and slider's options in current GUI exports.

#include "ui/WidgetReader.h"

namespace lark::extension {

class ImageViewReader : public WidgetReader {
public:
    // Always the same instance; createInstance returns it instead of making a new reader.
    static ImageViewReader* getInstance();
    static LKObject* createInstance();

    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options) override;
};

class LoadingBarReader : public WidgetReader {
public:
    static LoadingBarReader* getInstance();
    static LKObject* createInstance();

    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options) override;
};

class SliderReader : public WidgetReader {
public:
    static SliderReader* getInstance();
    static LKObject* createInstance();

    void setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options) override;
};

} // namespace lark::extension
