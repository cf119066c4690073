/*
 * Holds the property readers for image views, loading bars and sliders. Each reader is a single
 * instance returned by getInstance; createInstance hands out that same object. The JSON setters
 * run the common setter first, then their class's keys, then the colour setter. The binary setters
 * wrap an attribute loop in beginSetBasicProperties and endSetBasicProperties. In that loop,
 * setBasicProperty takes the common keys first. Values that depend on other attributes, such as
 * cap insets, percent and slider length, are gathered during the loop and applied after it, so
 * attribute order in the file does not matter.
 */
#include "ui/ImageViewReader.h"

#include "studio/DictionaryHelper.h"
#include "ui/ImageView.h"
#include "ui/LoadingBar.h"
#include "ui/ReaderSupport.h"
#include "ui/Slider.h"

#include <rapidjson/document.h>

namespace lark::extension {

using namespace readers;

ImageViewReader* ImageViewReader::getInstance()
{
    // Made on first call and never freed; every call returns the same pointer.
    static ImageViewReader* instance = new ImageViewReader();
    return instance;
}

LKObject* ImageViewReader::createInstance()
{
    return getInstance();
}

void ImageViewReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    if (ui::ImageView* image = dynamic_cast<ui::ImageView*>(widget)) {
        DictionaryHelper* h = DictionaryHelper::shareHelper();
        std::string storage;
        const char* name = nullptr;
        ui::TextureResType type = ui::UI_TEX_TYPE_LOCAL;
        // Loads only when a resource was found and either a name came out or the type is plist.
        if (jsonResource(options, "fileNameData", storage, name, type) && (name || type == ui::UI_TEX_TYPE_PLIST))
            image->loadTexture(name, type);
        const bool scale9 = h->getBooleanValue_json(options, "scale9Enable");
        // Set before the size and insets, because switching modes rebuilds the image renderer.
        // Width and height default to 80 when missing.
        image->setScale9Enabled(scale9);
        if (scale9) {
            image->setSize(LKSize(h->getFloatValue_json(options, "scale9Width", 80.0f),
                                  h->getFloatValue_json(options, "scale9Height", 80.0f)));
            image->setCapInsets(jsonCapInsets(options, 1.0f));
        }
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void ImageViewReader::setPropsFromBinary(ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options)
{
    WidgetReader::setPropsFromBinary(widget, loader, options);
    ui::ImageView* image = dynamic_cast<ui::ImageView*>(widget);
    beginSetBasicProperties(widget);
    BinaryCapInsets caps;
    forEachAttribute(loader, options, [&](const stExpStudioNode* child, const char* name, const char* value) {
        // Common keys are consumed first. For a widget that is not an ImageView, every other key
        // is skipped.
        if (setBasicProperty(widget, loader, child, name, value) || !image)
            return;
        if (is(name, "scale9Enable")) {
            image->setScale9Enabled(valueToBool(value));
        } else if (is(name, "fileNameData")) {
            ui::TextureResType type = ui::UI_TEX_TYPE_LOCAL;
            const std::string file = binaryResource(loader, child, type);
            image->loadTexture(file.c_str(), type);
        } else if (is(name, "scale9Width")) {
            // Each dimension keeps the other one as it is, so the two keys may come in either
            // order.
            image->setSize(LKSize(valueToFloat(value), image->getSize().height));
        } else if (is(name, "scale9Height")) {
            image->setSize(LKSize(image->getSize().width, valueToFloat(value)));
        } else {
            // Any other key is offered to the cap-inset collector, which is applied after the
            // loop.
            caps.read(name, value);
        }
    });
    // Insets are applied only if nine-slice is on once all attributes are read, wherever
    // scale9Enable appeared.
    if (image && image->isScale9Enabled())
        image->setCapInsets(caps.rect());
    endSetBasicProperties(widget);
}

LoadingBarReader* LoadingBarReader::getInstance()
{
    static LoadingBarReader* instance = new LoadingBarReader();
    return instance;
}

LKObject* LoadingBarReader::createInstance()
{
    return getInstance();
}

void LoadingBarReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    if (ui::LoadingBar* bar = dynamic_cast<ui::LoadingBar*>(widget)) {
        DictionaryHelper* h = DictionaryHelper::shareHelper();
        std::string storage;
        const char* name = nullptr;
        ui::TextureResType type = ui::UI_TEX_TYPE_LOCAL;
        if (jsonResource(options, "textureData", storage, name, type) && (name || type == ui::UI_TEX_TYPE_PLIST))
            bar->loadTexture(name, type);
        const bool scale9 = h->getBooleanValue_json(options, "scale9Enable");
        bar->setScale9Enabled(scale9);
        if (scale9) {
            bar->setCapInsets(jsonCapInsets(options, 1.0f));
            // Width and height have no defaults here, unlike the image view's 80.
            bar->setSize(LKSize(h->getFloatValue_json(options, "width"), h->getFloatValue_json(options, "height")));
        }
        const int direction = h->getIntValue_json(options, "direction");
        // A direction outside LoadingBarTypeLeft..LoadingBarTypeRight is ignored, and the bar
        // keeps its current one.
        if (inRange(direction, ui::LoadingBarTypeLeft, ui::LoadingBarTypeRight))
            bar->setDirection(static_cast<ui::LoadingBarType>(direction));
        // JSON defaults to 100 percent. The binary path defaults to 0 when "percent" is absent.
        bar->setPercent(h->getIntValue_json(options, "percent", 100));
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void LoadingBarReader::setPropsFromBinary(ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options)
{
    WidgetReader::setPropsFromBinary(widget, loader, options);
    ui::LoadingBar* bar = dynamic_cast<ui::LoadingBar*>(widget);
    beginSetBasicProperties(widget);
    BinaryCapInsets caps;
    // Gathered in the loop and set after it, once the texture and mode are final.
    int percent = 0;
    forEachAttribute(loader, options, [&](const stExpStudioNode* child, const char* name, const char* value) {
        if (setBasicProperty(widget, loader, child, name, value) || !bar)
            return;
        if (is(name, "scale9Enable")) {
            bar->setScale9Enabled(valueToBool(value));
        } else if (is(name, "textureData")) {
            ui::TextureResType type = ui::UI_TEX_TYPE_LOCAL;
            const std::string file = binaryResource(loader, child, type);
            bar->loadTexture(file.c_str(), type);
        } else if (is(name, "direction")) {
            const int direction = valueToInt(value);
            if (inRange(direction, ui::LoadingBarTypeLeft, ui::LoadingBarTypeRight))
                bar->setDirection(static_cast<ui::LoadingBarType>(direction));
        } else if (is(name, "percent")) {
            percent = valueToInt(value);
        } else {
            caps.read(name, value);
        }
    });
    endSetBasicProperties(widget);
    if (!bar)
        return;
    bar->setPercent(percent);
    if (bar->isScale9Enabled())
        bar->setCapInsets(caps.rect());
}

SliderReader* SliderReader::getInstance()
{
    static SliderReader* instance = new SliderReader();
    return instance;
}

LKObject* SliderReader::createInstance()
{
    return getInstance();
}

void SliderReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    if (ui::Slider* slider = dynamic_cast<ui::Slider*>(widget)) {
        DictionaryHelper* h = DictionaryHelper::shareHelper();
        const bool scale9 = h->getBooleanValue_json(options, "scale9Enable");
        slider->setScale9Enabled(scale9);
        // Defaults to 290 when "length" is missing. It is used only in nine-slice mode.
        const float length = h->getFloatValue_json(options, "length", 290.0f);
        typedef void (ui::Slider::*Load)(const char*, ui::TextureResType);
        // Order matters. The bar texture comes first so the resize right after it reads the loaded
        // bar's height. Percent is set just before the progress texture loads.
        const std::pair<const char*, Load> images[] = {
            { "barFileNameData", &ui::Slider::loadBarTexture },
            { "ballNormalData", &ui::Slider::loadSlidBallTextureNormal },
            { "ballPressedData", &ui::Slider::loadSlidBallTexturePressed },
            { "ballDisabledData", &ui::Slider::loadSlidBallTextureDisabled },
            { "progressBarData", &ui::Slider::loadProgressBarTexture },
        };
        for (const auto& image : images) {
            if (image.second == &ui::Slider::loadProgressBarTexture)
                slider->setPercent(h->getIntValue_json(options, "percent"));
            std::string storage;
            const char* name = nullptr;
            ui::TextureResType type = ui::UI_TEX_TYPE_LOCAL;
            // Calls the loader whenever a resource is reported, even if no name came out of it.
            if (jsonResource(options, image.first, storage, name, type))
                (slider->*image.second)(name, type);
            // Width comes from length and height from the bar texture just loaded. For example,
            // length 290 over a 20-high bar gives 290x20.
            if (image.second == &ui::Slider::loadBarTexture && scale9)
                slider->setSize(LKSize(length, slider->getContentSize().height));
        }
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void SliderReader::setPropsFromBinary(ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options)
{
    ui::Slider* slider = dynamic_cast<ui::Slider*>(widget);
    beginSetBasicProperties(widget);
    int percent = 0;
    // Stays 0 without a "length" attribute, so a nine-slice slider then gets width 0.
    float length = 0;
    forEachAttribute(loader, options, [&](const stExpStudioNode* child, const char* name, const char* value) {
        if (setBasicProperty(widget, loader, child, name, value) || !slider)
            return;
        typedef void (ui::Slider::*Load)(const char*, ui::TextureResType);
        // Stays null for keys that are not textures, so those keys load nothing. The slider
        // collects no cap insets.
        Load load = nullptr;
        if (is(name, "scale9Enable"))
            slider->setScale9Enabled(valueToBool(value));
        else if (is(name, "percent"))
            percent = valueToInt(value);
        else if (is(name, "length"))
            length = valueToFloat(value);
        else if (is(name, "barFileNameData"))
            load = &ui::Slider::loadBarTexture;
        else if (is(name, "ballNormalData"))
            load = &ui::Slider::loadSlidBallTextureNormal;
        else if (is(name, "ballPressedData"))
            load = &ui::Slider::loadSlidBallTexturePressed;
        else if (is(name, "ballDisabledData"))
            load = &ui::Slider::loadSlidBallTextureDisabled;
        else if (is(name, "progressBarData"))
            load = &ui::Slider::loadProgressBarTexture;
        if (load) {
            ui::TextureResType type = ui::UI_TEX_TYPE_LOCAL;
            const std::string file = binaryResource(loader, child, type);
            (slider->*load)(file.c_str(), type);
        }
    });
    endSetBasicProperties(widget);
    if (!slider)
        return;
    slider->setPercent(percent);
    // Done after the loop, so the bar texture is loaded before its height is read, in any key
    // order.
    if (slider->isScale9Enabled())
        slider->setSize(LKSize(length, slider->getContentSize().height));
}

} // namespace lark::extension
