// The current property reader's own per-class JSON setters. The tree build never calls them (it goes
// through the widget readers); they reuse the common widget reader's keys and the early reader's
// per-class steps, with images taken from resource objects.

#include "scene/LKDirector.h"
#include "studio/DictionaryHelper.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/EarlyReaderSteps.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LabelAtlas.h"
#include "ui/LabelBMFont.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/PageView.h"
#include "ui/ReaderSupport.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/TextField.h"
#include "ui/WidgetPropertiesReader.h"
#include "ui/WidgetReader.h"

#include <rapidjson/document.h>

namespace lark::extension {

using namespace readers;

namespace {

// Calls load(name, type) with the image a resource object names; nothing for an unknown type.
template <typename Load>
void loadResource(const rapidjson::Value& options, const char* key, const std::string& folder, Load&& load)
{
    // storage owns the folder-plus-path string of a local image, and name points into it. The load
    // callback must use the name before this function returns and must not keep the pointer.
    std::string storage;
    const char* name = nullptr;
    ui::TextureResType type = ui::UI_TEX_TYPE_LOCAL;
    // jsonResource returns false for any resourceType other than local or plist, so load is
    // skipped. A local record with an empty or missing path still calls load, with a null name.
    if (WidgetReader::jsonResource(options, key, folder, storage, name, type))
        load(name, type);
}

// Used where an absent key must leave the widget's current value alone instead of applying
// whatever the helper returns for a missing key.
bool present(const rapidjson::Value& options, const char* key)
{
    return jsonHelper().checkObjectExist_json(options, key);
}

float floatOf(const rapidjson::Value& options, const char* key)
{
    return jsonHelper().getFloatValue_json(options, key);
}

} // namespace

// Passes whole=false, so the common reader skips width, height and the timeline user object, and
// sets scale and rotation only when their keys exist. The per-class setters below size the widget
// themselves.
void WidgetPropertiesReader0300::setPropsForWidgetFromJsonDictionary(ui::Widget* widget,
                                                                     const rapidjson::Value& options)
{
    WidgetReader::setCommonPropsFromJsonDictionary(widget, options, false);
}

// Colour, opacity and the other colour-step keys come from the early reader's step, not from
// WidgetReader::setColorPropsFromJsonDictionary. Each class setter below reaches it after its own
// keys, and the scroll and list setters reach it twice: once through the layout setter and once
// more at their end.
void WidgetPropertiesReader0300::setColorPropsForWidgetFromJsonDictionary(ui::Widget* widget,
                                                                          const rapidjson::Value& options)
{
    setEarlyColorProps(widget, options);
}

void WidgetPropertiesReader0300::setPropsForButtonFromJsonDictionary(ui::Widget* widget,
                                                                     const rapidjson::Value& options)
{
    // Common keys go first and the colour step last. A widget that is not a Button still gets both
    // of them, and only the button-specific part is skipped.
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (ui::Button* button = dynamic_cast<ui::Button*>(widget)) {
        // The scale9 mode is switched before the three textures load, so the images are loaded
        // with the mode already chosen.
        const bool scale9 = jsonHelper().getBooleanValue_json(options, "scale9Enable");
        button->setScale9Enabled(scale9);
        loadResource(options, "normalData", m_strFilePath,
                     [&](const char* name, ui::TextureResType type) { button->loadTextureNormal(name, type); });
        loadResource(options, "pressedData", m_strFilePath,
                     [&](const char* name, ui::TextureResType type) { button->loadTexturePressed(name, type); });
        loadResource(options, "disabledData", m_strFilePath,
                     [&](const char* name, ui::TextureResType type) { button->loadTextureDisabled(name, type); });
        if (scale9) {
            // Cap insets and the explicit scale9 size apply only in scale9 mode. The size needs
            // both keys: if one dimension is missing, the whole current size is kept.
            button->setCapInsets(jsonCapInsets(options));
            if (present(options, "scale9Width") && present(options, "scale9Height"))
                button->setSize(LKSize(floatOf(options, "scale9Width"), floatOf(options, "scale9Height")));
        }
        // The title text and font come from the early reader's step, after the images and size.
        setEarlyButtonTitle(button, options);
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0300::setPropsForCheckBoxFromJsonDictionary(ui::Widget* widget,
                                                                       const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (ui::CheckBox* box = dynamic_cast<ui::CheckBox*>(widget)) {
        // Loader is a pointer to a CheckBox member that takes an image name and type. Each table
        // entry pairs a JSON key with its loader, so all five images share one loop.
        typedef void (ui::CheckBox::*Loader)(const char*, ui::TextureResType);
        const std::pair<const char*, Loader> images[] = {
            { "backGroundBoxData", &ui::CheckBox::loadTextureBackGround },
            { "backGroundBoxSelectedData", &ui::CheckBox::loadTextureBackGroundSelected },
            { "frontCrossData", &ui::CheckBox::loadTextureFrontCross },
            { "backGroundBoxDisabledData", &ui::CheckBox::loadTextureBackGroundDisabled },
            { "frontCrossDisabledData", &ui::CheckBox::loadTextureFrontCrossDisabled },
        };
        // Images load in table order. A record with an unrecognised resource type is skipped on
        // its own, and the other images still load.
        for (const auto& image : images)
            loadResource(options, image.first, m_strFilePath,
                         [&](const char* name, ui::TextureResType type) { (box->*image.second)(name, type); });
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0300::setPropsForImageViewFromJsonDictionary(ui::Widget* widget,
                                                                        const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (ui::ImageView* image = dynamic_cast<ui::ImageView*>(widget)) {
        // The texture is loaded before the scale9 mode is chosen, the reverse of the button's
        // order.
        loadResource(options, "fileNameData", m_strFilePath,
                     [&](const char* name, ui::TextureResType type) { image->loadTexture(name, type); });
        // Unlike the button, an absent scale9Enable key explicitly turns scale9 off.
        const bool scale9 = present(options, "scale9Enable") &&
                            jsonHelper().getBooleanValue_json(options, "scale9Enable");
        image->setScale9Enabled(scale9);
        if (scale9) {
            // Here the size is set before the cap insets, the reverse of the button's order. Both
            // size keys are needed, or the current size is kept.
            if (present(options, "scale9Width") && present(options, "scale9Height"))
                image->setSize(LKSize(floatOf(options, "scale9Width"), floatOf(options, "scale9Height")));
            image->setCapInsets(jsonCapInsets(options));
        }
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0300::setPropsForLabelFromJsonDictionary(ui::Widget* widget,
                                                                    const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    // Text, font and the remaining label keys come from the early reader's step.
    if (ui::Label* label = dynamic_cast<ui::Label*>(widget))
        setEarlyLabelProps(label, options);
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0300::setPropsForLabelAtlasFromJsonDictionary(ui::Widget* widget,
                                                                         const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    // Every value is read even when the widget is not a LabelAtlas. The null atlas only fails the
    // check below.
    DictionaryHelper& h = jsonHelper();
    ui::LabelAtlas* atlas = dynamic_cast<ui::LabelAtlas*>(widget);
    // The map's path and resource type come from charMapFileData, while the presence check uses
    // the separate key charMapFile. Only a local map is accepted, so a plist record also leaves
    // the atlas as it is. The path is joined to m_strFilePath.
    const rapidjson::Value& charMap = h.getSubDictionary_json(options, "charMapFileData");
    const char* path = h.getStringValue_json(charMap, "path");
    const char* stringValue = h.getStringValue_json(options, "stringValue");
    const char* start = h.getStringValue_json(options, "startCharMap");
    // A missing itemWidth or itemHeight reads as a number that fails the presence check anyway. A
    // present value of 0 or less fails the positivity test.
    const int width = h.getIntValue_json(options, "itemWidth");
    const int height = h.getIntValue_json(options, "itemHeight");
    // Without a map file, a first character or a positive item size the atlas keeps what it has.
    if (atlas && stringValue && start && present(options, "charMapFile") && present(options, "itemWidth") &&
        present(options, "itemHeight") && h.getIntValue_json(charMap, "resourceType") == ui::UI_TEX_TYPE_LOCAL &&
        path && path[0] && width > 0 && height > 0)
        atlas->setProperty(stringValue, m_strFilePath + path, width, height, start);
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0300::setPropsForLabelBMFontFromJsonDictionary(ui::Widget* widget,
                                                                          const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (ui::LabelBMFont* label = dynamic_cast<ui::LabelBMFont*>(widget)) {
        DictionaryHelper& h = jsonHelper();
        const rapidjson::Value& font = h.getSubDictionary_json(options, "fileNameData");
        const char* path = h.getStringValue_json(font, "path");
        // The font file is set only for a local record with a non-empty path. A plist record is
        // ignored, and the path is prefixed with m_strFilePath.
        if (h.getIntValue_json(font, "resourceType") == ui::UI_TEX_TYPE_LOCAL && path && path[0])
            label->setFntFile((m_strFilePath + path).c_str());
        // The text is set independently of the font. A missing text key leaves the label's text
        // unchanged.
        if (const char* value = h.getStringValue_json(options, "text"))
            label->setText(value);
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0300::setPropsForLoadingBarFromJsonDictionary(ui::Widget* widget,
                                                                         const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (ui::LoadingBar* bar = dynamic_cast<ui::LoadingBar*>(widget)) {
        DictionaryHelper& h = jsonHelper();
        loadResource(options, "textureData", m_strFilePath,
                     [&](const char* name, ui::TextureResType type) { bar->loadTexture(name, type); });
        // As with the image view, the scale9 mode is switched after the texture loads.
        const bool scale9 = h.getBooleanValue_json(options, "scale9Enable");
        bar->setScale9Enabled(scale9);
        if (scale9) {
            bar->setCapInsets(jsonCapInsets(options));
            // The scale9 size reads width and height without a presence check, so missing keys
            // give whatever the helper returns for them.
            bar->setSize(LKSize(floatOf(options, "width"), floatOf(options, "height")));
        }
        const int direction = h.getIntValue_json(options, "direction");
        // Only a direction inside the range bounded by LoadingBarTypeLeft and LoadingBarTypeRight
        // is cast and applied. Other values keep the current direction.
        if (inRange(direction, ui::LoadingBarTypeLeft, ui::LoadingBarTypeRight))
            bar->setDirection(static_cast<ui::LoadingBarType>(direction));
        // The percent is always set, as an integer from the helper.
        bar->setPercent(h.getIntValue_json(options, "percent"));
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0300::setPropsForSliderFromJsonDictionary(ui::Widget* widget,
                                                                     const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (ui::Slider* slider = dynamic_cast<ui::Slider*>(widget)) {
        DictionaryHelper& h = jsonHelper();
        // The scale9 flag comes from barTextureScale9Enable and is set before the bar texture
        // loads.
        const bool scale9 = h.getBooleanValue_json(options, "barTextureScale9Enable");
        slider->setScale9Enabled(scale9);
        // The bar texture and the length are applied only when barFileName exists, but the image
        // record itself is read from barFileNameData.
        if (present(options, "barFileName")) {
            loadResource(options, "barFileNameData", m_strFilePath,
                         [&](const char* name, ui::TextureResType type) { slider->loadBarTexture(name, type); });
            // length replaces only the width. The height is taken from the content size after the
            // bar texture has loaded, so this must follow the load.
            if (scale9)
                slider->setSize(LKSize(floatOf(options, "length"), slider->getContentSize().height));
        }
        loadResource(options, "ballNormalData", m_strFilePath, [&](const char* name, ui::TextureResType type) {
            slider->loadSlidBallTextureNormal(name, type);
        });
        loadResource(options, "ballPressedData", m_strFilePath, [&](const char* name, ui::TextureResType type) {
            slider->loadSlidBallTexturePressed(name, type);
        });
        loadResource(options, "ballDisabledData", m_strFilePath, [&](const char* name, ui::TextureResType type) {
            slider->loadSlidBallTextureDisabled(name, type);
        });
        // The percent is set after the ball textures and before the progress bar texture loads.
        slider->setPercent(h.getIntValue_json(options, "percent"));
        loadResource(options, "progressBarData", m_strFilePath, [&](const char* name, ui::TextureResType type) {
            slider->loadProgressBarTexture(name, type);
        });
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0300::setPropsForTextFieldFromJsonDictionary(ui::Widget* widget,
                                                                        const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    // All text field keys come from the early reader's step.
    if (ui::TextField* field = dynamic_cast<ui::TextField*>(widget))
        setEarlyTextFieldProps(field, options);
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0300::setPropsForLayoutFromJsonDictionary(ui::Widget* widget,
                                                                     const rapidjson::Value& options)
{
    // The layout is sized before the common keys. With whole=false, the common step never touches
    // the size, so this value stays.
    DictionaryHelper& h = jsonHelper();
    ui::Layout* layout = dynamic_cast<ui::Layout*>(widget);
    if (layout) {
        // adaptScreen replaces the width and height keys with the director's window size.
        if (h.getBooleanValue_json(options, "adaptScreen"))
            layout->setSize(LKDirector::sharedDirector()->getWinSize());
        else
            layout->setSize(LKSize(floatOf(options, "width"), floatOf(options, "height")));
    }
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (layout) {
        // These capture what the resource callback saw. load becomes true once the type is local
        // or plist, and named is false for a local record with an empty path. image copies the
        // name because it points into storage that dies when loadResource returns.
        bool load = false;
        bool named = false;
        std::string image;
        ui::TextureResType type = ui::UI_TEX_TYPE_LOCAL;
        loadResource(options, "backGroundImageData", m_strFilePath, [&](const char* name, ui::TextureResType t) {
            load = true;
            named = name != nullptr;
            image = named ? name : "";
            type = t;
        });
        // When the record's type is unrecognised, load stays false and the name is null. When the
        // local path is empty, load is true and the name is null.
        setEarlyLayoutProps(layout, options, load, named ? image.c_str() : nullptr, type);
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
    // The layout type is applied last, after the colour step. Values outside the range bounded by
    // LAYOUT_ABSOLUTE and LAYOUT_RELATIVE are ignored.
    const int layoutType = h.getIntValue_json(options, "layoutType");
    if (layout && inRange(layoutType, ui::LAYOUT_ABSOLUTE, ui::LAYOUT_RELATIVE))
        layout->setLayoutType(static_cast<ui::LayoutType>(layoutType));
}

void WidgetPropertiesReader0300::setPropsForPageViewFromJsonDictionary(ui::Widget* widget,
                                                                       const rapidjson::Value& options)
{
    // A page view has no keys of its own and takes only the layout's steps.
    setPropsForLayoutFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0300::setPropsForScrollViewFromJsonDictionary(ui::Widget* widget,
                                                                         const rapidjson::Value& options)
{
    // Layout keys first, then the scroll keys through the early step, then the colour step a
    // second time.
    setPropsForLayoutFromJsonDictionary(widget, options);
    if (ui::ScrollView* view = dynamic_cast<ui::ScrollView*>(widget))
        setEarlyScrollViewProps(view, options);
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0300::setPropsForListViewFromJsonDictionary(ui::Widget* widget,
                                                                       const rapidjson::Value& options)
{
    setPropsForLayoutFromJsonDictionary(widget, options);
    if (ui::ListView* list = dynamic_cast<ui::ListView*>(widget)) {
        DictionaryHelper& h = jsonHelper();
        // The inner container size is set unconditionally from innerWidth and innerHeight.
        list->setInnerContainerSize(LKSize(floatOf(options, "innerWidth"), floatOf(options, "innerHeight")));
        // The direction is read as a float and converted through clampToInt before the range
        // check. Values outside the range keep the current direction.
        const int direction = clampToInt(floatOf(options, "direction"));
        if (inRange(direction, ui::SCROLLVIEW_DIR_NONE, ui::SCROLLVIEW_DIR_BOTH))
            list->setDirection(static_cast<ui::SCROLLVIEW_DIR>(direction));
        const int gravity = h.getIntValue_json(options, "gravity");
        // A gravity outside the range bounded by LISTVIEW_GRAVITY_LEFT and
        // LISTVIEW_GRAVITY_CENTER_VERTICAL is ignored.
        if (inRange(gravity, ui::LISTVIEW_GRAVITY_LEFT, ui::LISTVIEW_GRAVITY_CENTER_VERTICAL))
            list->setGravity(static_cast<ui::ListViewGravity>(gravity));
        list->setItemsMargin(h.getFloatValue_json(options, "itemMargin"));
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

} // namespace lark::extension
