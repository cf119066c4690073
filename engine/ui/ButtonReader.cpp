/*
 * Fills buttons and check boxes from exported GUI data, given either as a JSON dictionary or as a
 * binary node tree. Each reader first applies the common widget options, then casts to its own
 * widget type and reads its own options only when the cast succeeds. Image keys are dispatched
 * through member-function pointers to the widget's load methods, so an absent key leaves that
 * image unloaded.
 */
#include "ui/ButtonReader.h"

#include "studio/DictionaryHelper.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ReaderSupport.h"

#include <rapidjson/document.h>

namespace lark::extension {

using namespace readers;

namespace {

typedef void (ui::CheckBox::*CheckBoxLoad)(const char*, ui::TextureResType);

// Pairs each export key with the loader it feeds; the JSON path loads in this order, while the
// binary path only uses it to match attribute names.
const struct {
    const char* key;
    CheckBoxLoad load;
} kCheckBoxImages[] = {
    { "backGroundBoxData", &ui::CheckBox::loadTextureBackGround },
    { "backGroundBoxSelectedData", &ui::CheckBox::loadTextureBackGroundSelected },
    { "frontCrossData", &ui::CheckBox::loadTextureFrontCross },
    { "backGroundBoxDisabledData", &ui::CheckBox::loadTextureBackGroundDisabled },
    { "frontCrossDisabledData", &ui::CheckBox::loadTextureFrontCrossDisabled },
};

} // namespace

ButtonReader* ButtonReader::getInstance()
{
    static ButtonReader* instance = new ButtonReader();
    return instance;
}

LKObject* ButtonReader::createInstance()
{
    // Hands back the shared reader built on the first getInstance call, not a new object.
    return getInstance();
}

void ButtonReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    ui::Button* button = dynamic_cast<ui::Button*>(widget);
    if (button) {
        DictionaryHelper* h = DictionaryHelper::shareHelper();
        // Mode is set before any image is loaded, since switching it rebuilds the three images and
        // the loads below should go to the rebuilt ones.
        const bool scale9 = h->getBooleanValue_json(options, "scale9Enable");
        button->setScale9Enabled(scale9);
        typedef void (ui::Button::*Load)(const char*, ui::TextureResType);
        const std::pair<const char*, Load> images[] = {
            { "normalData", &ui::Button::loadTextureNormal },
            { "pressedData", &ui::Button::loadTexturePressed },
            { "disabledData", &ui::Button::loadTextureDisabled },
        };
        // An image loads only when jsonResource reports its key as usable; storage lives through
        // the call so that name may point into it.
        for (const auto& image : images) {
            std::string storage;
            const char* name = nullptr;
            ui::TextureResType type = ui::UI_TEX_TYPE_LOCAL;
            if (jsonResource(options, image.first, storage, name, type))
                (button->*image.second)(name, type);
        }
        // Cap insets and an explicit size count only in nine-slice mode, and the size is set only
        // when both width and height are present.
        if (scale9) {
            button->setCapInsets(jsonCapInsets(options));
            if (h->checkObjectExist_json(options, "scale9Width") && h->checkObjectExist_json(options, "scale9Height"))
                button->setSize(LKSize(h->getFloatValue_json(options, "scale9Width"),
                                       h->getFloatValue_json(options, "scale9Height")));
        }
        if (const char* text = h->getStringValue_json(options, "text"))
            button->setTitleText(text);
        // Each missing colour channel defaults to 255, so a file with no colour keys gives
        // lkc3(255, 255, 255).
        button->setTitleColor(lkc3(lowByte(h->getIntValue_json(options, "textColorR", 255)),
                                   lowByte(h->getIntValue_json(options, "textColorG", 255)),
                                   lowByte(h->getIntValue_json(options, "textColorB", 255))));
        button->setTitleFontSize(h->getFloatValue_json(options, "fontSize", 14.0f));
        button->setTitleFontName(h->getStringValue_json(options, "fontName", kDefaultFontName));
    }
    // Colour options are applied to every widget, button or not.
    setColorPropsFromJsonDictionary(widget, options);
}

void ButtonReader::setPropsFromBinary(ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options)
{
    WidgetReader::setPropsFromBinary(widget, loader, options);
    ui::Button* button = dynamic_cast<ui::Button*>(widget);
    // The begin/end pair brackets the walk, and both calls run even for a widget that is not a
    // button.
    beginSetBasicProperties(widget);
    BinaryCapInsets caps;
    // Size and colour are gathered during the walk and applied afterwards; a dimension or channel
    // absent from the node keeps the value set here.
    float scale9Width = 0, scale9Height = 0;
    int red = 255, green = 255, blue = 255;
    forEachAttribute(loader, options, [&](const stExpStudioNode* child, const char* name, const char* value) {
        // Common attributes are handled first; for a non-button nothing else is read, and
        // cap-inset attributes go into caps instead of being applied at once.
        if (setBasicProperty(widget, loader, child, name, value) || !button || caps.read(name, value))
            return;
        typedef void (ui::Button::*Load)(const char*, ui::TextureResType);
        Load load = nullptr;
        if (is(name, "scale9Enable"))
            button->setScale9Enabled(valueToBool(value));
        else if (is(name, "normalData"))
            load = &ui::Button::loadTextureNormal;
        else if (is(name, "pressedData"))
            load = &ui::Button::loadTexturePressed;
        else if (is(name, "disabledData"))
            load = &ui::Button::loadTextureDisabled;
        else if (is(name, "text"))
            button->setTitleText(value);
        else if (is(name, "scale9Width"))
            scale9Width = valueToFloat(value);
        else if (is(name, "scale9Height"))
            scale9Height = valueToFloat(value);
        else if (is(name, "textColorR"))
            red = valueToInt(value);
        else if (is(name, "textColorG"))
            green = valueToInt(value);
        else if (is(name, "textColorB"))
            blue = valueToInt(value);
        else if (is(name, "fontSize"))
            button->setTitleFontSize(valueToFloat(value));
        else if (is(name, "fontName"))
            button->setTitleFontName(value);
        // Image attributes take their file and texture type from the child node, then call the
        // chosen loader.
        if (load) {
            ui::TextureResType type = ui::UI_TEX_TYPE_LOCAL;
            const std::string file = binaryResource(loader, child, type);
            (button->*load)(file.c_str(), type);
        }
    });
    endSetBasicProperties(widget);
    if (!button)
        return;
    // Insets and the gathered size are applied only if nine-slice mode ended up on; with only
    // scale9Width 120 present, the size set is 120 by 0.
    if (button->isScale9Enabled()) {
        button->setCapInsets(caps.rect());
        button->setSize(LKSize(scale9Width, scale9Height));
    }
    // The title colour is always set, 255 per channel unless the node gave a value.
    button->setTitleColor(lkc3(lowByte(red), lowByte(green), lowByte(blue)));
}

CheckBoxReader* CheckBoxReader::getInstance()
{
    static CheckBoxReader* instance = new CheckBoxReader();
    return instance;
}

LKObject* CheckBoxReader::createInstance()
{
    return getInstance();
}

void CheckBoxReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    if (ui::CheckBox* box = dynamic_cast<ui::CheckBox*>(widget)) {
        // Loads the five images in table order; a key that jsonResource rejects leaves its image
        // untouched.
        for (const auto& image : kCheckBoxImages) {
            std::string storage;
            const char* name = nullptr;
            ui::TextureResType type = ui::UI_TEX_TYPE_LOCAL;
            if (jsonResource(options, image.key, storage, name, type))
                (box->*image.load)(name, type);
        }
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void CheckBoxReader::setPropsFromBinary(ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options)
{
    ui::CheckBox* box = dynamic_cast<ui::CheckBox*>(widget);
    beginSetBasicProperties(widget);
    // Unlike the button path, nothing is applied after the walk; each attribute takes effect as it
    // arrives.
    forEachAttribute(loader, options, [&](const stExpStudioNode* child, const char* name, const char* value) {
        if (setBasicProperty(widget, loader, child, name, value) || !box)
            return;
        // Matches the attribute against the table and stops at the first hit; a name in no entry
        // is ignored.
        for (const auto& image : kCheckBoxImages)
            if (is(name, image.key)) {
                ui::TextureResType type = ui::UI_TEX_TYPE_LOCAL;
                const std::string file = binaryResource(loader, child, type);
                (box->*image.load)(file.c_str(), type);
                break;
            }
    });
    endSetBasicProperties(widget);
}

} // namespace lark::extension
