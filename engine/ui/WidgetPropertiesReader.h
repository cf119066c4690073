#pragma once
// The versioned property readers of GUI exports. WidgetPropertiesReader0250 reads JSON exports
// before 0.2.5.0 with setters of its own; WidgetPropertiesReader0300 reads later JSON exports and
// every binary export through the per-widget readers.

#include "base/LKObject.h"

#include <rapidjson/fwd.h>
#include <string>

namespace lark::ui {
class Widget;
}

namespace lark::extension {

class StudioLoader;
class WidgetReaderProtocol;
struct stExpStudioNode;

class WidgetPropertiesReader : public LKObject {
public:
    virtual ui::Widget* createWidget(const rapidjson::Value& root, const char* filePath, const char* fileName) = 0;
    virtual ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& node) = 0;
    virtual void setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader, ui::Widget* widget,
                                                        const rapidjson::Value& options) = 0;
    virtual void setPropsForAllCustomWidgetFromJsonDictionary(const std::string& className, ui::Widget* widget,
                                                              const rapidjson::Value& customOptions) = 0;
    virtual ui::Widget* createWidgetFromBinary(StudioLoader* loader, const stExpStudioNode* root,
                                               const char* fileName) = 0;
    virtual ui::Widget* widgetFromBinary(StudioLoader* loader, const stExpStudioNode* node) = 0;
    virtual void setPropsForAllWidgetFromBinary(WidgetReaderProtocol* reader, ui::Widget* widget,
                                                StudioLoader* loader, const stExpStudioNode* options) = 0;

    // "Panel", "TextArea" and "TextButton" are Layout, Label and Button.
    static std::string getGUIClassName(const std::string& name);
    // A registered class that is a widget; else null.
    static ui::Widget* createGUI(const std::string& className);
    // "Panel", "LabelArea" and "TextButton" have the Layout, Label and Button readers; any other name
    // is followed by "Reader".
    static std::string getWidgetReaderClassName(const std::string& className);
    // The reader of the widget's most derived class; "WidgetReader" for others, "" for none.
    static std::string getWidgetReaderClassName(ui::Widget* widget);
    static WidgetReaderProtocol* createWidgetReaderProtocol(const std::string& className);

protected:
    // The steps both JSON readers share: sprite sheets, design size, tree, root size.
    ui::Widget* createWidgetFromRoot(const rapidjson::Value& root, const char* filePath, const char* fileName);

    std::string m_strFilePath;
};

class WidgetPropertiesReader0250 : public WidgetPropertiesReader {
public:
    ui::Widget* createWidget(const rapidjson::Value& root, const char* filePath, const char* fileName) override;
    ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& node) override;
    void setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader, ui::Widget* widget,
                                                const rapidjson::Value& options) override;
    void setPropsForAllCustomWidgetFromJsonDictionary(const std::string& className, ui::Widget* widget,
                                                      const rapidjson::Value& customOptions) override;
    ui::Widget* createWidgetFromBinary(StudioLoader* loader, const stExpStudioNode* root,
                                       const char* fileName) override;
    ui::Widget* widgetFromBinary(StudioLoader* loader, const stExpStudioNode* node) override;
    void setPropsForAllWidgetFromBinary(WidgetReaderProtocol* reader, ui::Widget* widget, StudioLoader* loader,
                                        const stExpStudioNode* options) override;

    virtual void setPropsForWidgetFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setColorPropsForWidgetFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForButtonFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForCheckBoxFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForImageViewFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelAtlasFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelBMFontFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLoadingBarFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForSliderFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForTextFieldFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLayoutFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForScrollViewFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);

private:
    // An image option: a sprite-sheet frame when the options say "useMergedTexture", else a file of
    // the export's folder; null for an empty name.
    const char* imageName(const rapidjson::Value& options, const char* key, std::string& storage, int& type) const;
};

class WidgetPropertiesReader0300 : public WidgetPropertiesReader {
public:
    ui::Widget* createWidget(const rapidjson::Value& root, const char* filePath, const char* fileName) override;
    ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& node) override;
    void setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader, ui::Widget* widget,
                                                const rapidjson::Value& options) override;
    void setPropsForAllCustomWidgetFromJsonDictionary(const std::string& className, ui::Widget* widget,
                                                      const rapidjson::Value& customOptions) override;
    ui::Widget* createWidgetFromBinary(StudioLoader* loader, const stExpStudioNode* root,
                                       const char* fileName) override;
    ui::Widget* widgetFromBinary(StudioLoader* loader, const stExpStudioNode* node) override;
    void setPropsForAllWidgetFromBinary(WidgetReaderProtocol* reader, ui::Widget* widget, StudioLoader* loader,
                                        const stExpStudioNode* options) override;

    // Each class's options straight from a JSON options object, apart from the tree build (which uses
    // the widget readers): the common setter first, the colour setter last; images from resource
    // objects, local files under this reader's file path.
    virtual void setPropsForWidgetFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setColorPropsForWidgetFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForButtonFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForCheckBoxFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForImageViewFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelAtlasFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelBMFontFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLoadingBarFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForSliderFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForTextFieldFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLayoutFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForPageViewFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForScrollViewFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForListViewFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options);
};

} // namespace lark::extension
