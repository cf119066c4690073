/*
 * Applies exported GUI options to the four text widgets, read from either a JSON object or a
 * binary node tree. Each reader is a process-wide singleton. Every setProps method first lets the
 * base WidgetReader apply the common widget options, then sets its own keys only when the widget
 * has the matching type, so a widget of another type gets only the common options. JSON readers
 * fetch each key with a default. Binary readers act on attributes in the order forEachAttribute
 * meets them, between beginSetBasicProperties and endSetBasicProperties.
 */
#include "ui/LabelReader.h"

#include "studio/DictionaryHelper.h"
#include "ui/Label.h"
#include "ui/LabelAtlas.h"
#include "ui/LabelBMFont.h"
#include "ui/ReaderSupport.h"
#include "ui/TextField.h"

#include <cctype>
#include <rapidjson/document.h>

namespace lark::extension {

using namespace readers;

namespace {

// A ".ttf" font (any case) is a file of the export's folder; any other name is a system font.
std::string jsonFontName(const char* fontName)
{
    const std::string name = fontName;
    const size_t dot = name.rfind('.');
    // The extension is taken from the last dot and upper-cased: "fonts/Arial.ttf" gives ".TTF",
    // while "Arial" has none and stays a system font name.
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    for (char& c : extension)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Only ".TTF" gets the folder prefix; "Arial.otf" is returned as given.
    return extension == ".TTF" ? guiReaderFilePath() + name : name;
}

// Text widgets share the text-area and alignment keys of the JSON form.
template <typename Text> void setJsonTextArea(Text* text, const rapidjson::Value& options)
{
    DictionaryHelper& h = jsonHelper();
    // The area is set only when both keys exist, so a width without a height leaves the area
    // untouched.
    if (h.checkObjectExist_json(options, "areaWidth") && h.checkObjectExist_json(options, "areaHeight"))
        text->setTextAreaSize(
            LKSize(h.getFloatValue_json(options, "areaWidth"), h.getFloatValue_json(options, "areaHeight")));
    if (h.checkObjectExist_json(options, "hAlignment")) {
        const int alignment = h.getIntValue_json(options, "hAlignment");
        // Values outside the Left to Right range are dropped instead of being cast, and the widget
        // keeps its current alignment.
        if (inRange(alignment, kLKTextAlignmentLeft, kLKTextAlignmentRight))
            text->setTextHorizontalAlignment(static_cast<LKTextAlignment>(alignment));
    }
    if (h.checkObjectExist_json(options, "vAlignment")) {
        const int alignment = h.getIntValue_json(options, "vAlignment");
        if (inRange(alignment, kLKVerticalTextAlignmentTop, kLKVerticalTextAlignmentBottom))
            text->setTextVerticalAlignment(static_cast<LKVerticalTextAlignment>(alignment));
    }
}

void setAtlas(ui::LabelAtlas* atlas, const std::string& value, const std::string& file, int width, int height,
              const std::string& start)
{
    // Example: a binary export without itemWidth keeps the reader's starting 0, so the atlas keeps
    // its earlier state.
    if (file.empty() || width <= 0 || height <= 0)
        return;
    atlas->setProperty(value, file, width, height, start);
}

} // namespace

LabelReader* LabelReader::getInstance()
{
    // Created on the first call and not deleted; a function-local static is initialised once, even
    // with concurrent first calls.
    static LabelReader* instance = new LabelReader();
    return instance;
}

LKObject* LabelReader::createInstance()
{
    // Returns the shared instance, not a new object.
    return getInstance();
}

void LabelReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    // Common options are applied even when the cast below fails.
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    if (ui::Label* label = dynamic_cast<ui::Label*>(widget)) {
        DictionaryHelper& h = jsonHelper();
        label->setTouchScaleChangeEnabled(h.getBooleanValue_json(options, "touchScaleEnable"));
        // Defaults when keys are missing: text "Text Label" and font size 20.
        label->setText(h.getStringValue_json(options, "text", "Text Label"));
        label->setFontSize(h.getIntValue_json(options, "fontSize", 20));
        // fontName defaults to kDefaultFontName and goes through jsonFontName, so only .ttf names
        // become export-relative paths.
        label->setFontName(jsonFontName(h.getStringValue_json(options, "fontName", kDefaultFontName)));
        setJsonTextArea(label, options);
    }
    // Runs for every widget, label or not.
    setColorPropsFromJsonDictionary(widget, options);
}

void LabelReader::setPropsFromBinary(ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options)
{
    // May be null; the lambda then stops after trying each attribute as a basic property.
    ui::Label* label = dynamic_cast<ui::Label*>(widget);
    beginSetBasicProperties(widget);
    forEachAttribute(loader, options, [&](const stExpStudioNode* child, const char* name, const char* value) {
        // Each attribute is first tried as a basic property; a non-label widget goes no further.
        if (setBasicProperty(widget, loader, child, name, value) || !label)
            return;
        if (is(name, "touchScaleEnable")) {
            label->setTouchScaleChangeEnabled(valueToBool(value));
        } else if (is(name, "text")) {
            label->setText(value);
        } else if (is(name, "fontSize")) {
            label->setFontSize(valueToInt(value));
        } else if (is(name, "fontName")) {
            // Unlike the JSON reader, the binary font name is always prefixed, whatever its
            // extension.
            label->setFontName(guiReaderFilePath() + value);
        } else if (is(name, "areaWidth")) {
            // The two area attributes arrive separately, so each keeps the other's current value:
            // areaWidth 120 and areaHeight 40 give 120x40 in either order.
            label->setTextAreaSize(LKSize(valueToFloat(value), label->getTextAreaSize().height));
        } else if (is(name, "areaHeight")) {
            label->setTextAreaSize(LKSize(label->getTextAreaSize().width, valueToFloat(value)));
        } else if (is(name, "hAlignment")) {
            const int alignment = valueToInt(value);
            if (inRange(alignment, kLKTextAlignmentLeft, kLKTextAlignmentRight))
                label->setTextHorizontalAlignment(static_cast<LKTextAlignment>(alignment));
        } else if (is(name, "vAlignment")) {
            const int alignment = valueToInt(value);
            if (inRange(alignment, kLKVerticalTextAlignmentTop, kLKVerticalTextAlignmentBottom))
                label->setTextVerticalAlignment(static_cast<LKVerticalTextAlignment>(alignment));
        }
    });
    endSetBasicProperties(widget);
}

LabelAtlasReader* LabelAtlasReader::getInstance()
{
    static LabelAtlasReader* instance = new LabelAtlasReader();
    return instance;
}

LKObject* LabelAtlasReader::createInstance()
{
    return getInstance();
}

void LabelAtlasReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    ui::LabelAtlas* atlas = dynamic_cast<ui::LabelAtlas*>(widget);
    DictionaryHelper& h = jsonHelper();
    // The sub-dictionary is read even when the widget is not an atlas.
    const rapidjson::Value& record = h.getSubDictionary_json(options, "charMapFileData");
    // Only a local-file char map is applied; any other resource type leaves the atlas unset.
    if (atlas && h.getIntValue_json(record, "resourceType") == ui::UI_TEX_TYPE_LOCAL) {
        const char* path = h.getStringValue_json(record, "path");
        // A missing or empty path stays empty instead of becoming the bare folder prefix, so
        // setAtlas rejects it.
        const std::string file = path && path[0] ? guiReaderFilePath() + path : std::string();
        // Defaults: "0123456789", 24x32 cells and an empty start, which LabelAtlas::setProperty
        // turns into start character 0.
        setAtlas(atlas, h.getStringValue_json(options, "stringValue", "0123456789"), file,
                 h.getIntValue_json(options, "itemWidth", 24), h.getIntValue_json(options, "itemHeight", 32),
                 h.getStringValue_json(options, "startCharMap", ""));
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void LabelAtlasReader::setPropsFromBinary(ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options)
{
    ui::LabelAtlas* atlas = dynamic_cast<ui::LabelAtlas*>(widget);
    beginSetBasicProperties(widget);
    // Collected across all attributes and applied once at the end, since setProperty needs them
    // together.
    std::string stringValue, charMapFile, startCharMap;
    ui::TextureResType charMapType = ui::UI_TEX_TYPE_LOCAL;
    // 0 until the attribute is seen, so an absent item size makes setAtlas skip the atlas.
    float itemWidth = 0, itemHeight = 0;
    forEachAttribute(loader, options, [&](const stExpStudioNode* child, const char* name, const char* value) {
        if (setBasicProperty(widget, loader, child, name, value))
            return;
        if (is(name, "stringValue"))
            stringValue = value;
        else if (is(name, "charMapFileData"))
            charMapFile = binaryResource(loader, child, charMapType);
        else if (is(name, "itemWidth"))
            itemWidth = valueToFloat(value);
        else if (is(name, "itemHeight"))
            itemHeight = valueToFloat(value);
        else if (is(name, "startCharMap"))
            startCharMap = value;
    });
    // Applied after the loop, so the order of the attributes in the export doesn't matter.
    if (atlas && charMapType == ui::UI_TEX_TYPE_LOCAL)
        setAtlas(
            atlas, stringValue, charMapFile, clampToInt(itemWidth), clampToInt(itemHeight), startCharMap);
    endSetBasicProperties(widget);
}

LabelBMFontReader* LabelBMFontReader::getInstance()
{
    static LabelBMFontReader* instance = new LabelBMFontReader();
    return instance;
}

LKObject* LabelBMFontReader::createInstance()
{
    return getInstance();
}

void LabelBMFontReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    if (ui::LabelBMFont* label = dynamic_cast<ui::LabelBMFont*>(widget)) {
        DictionaryHelper& h = jsonHelper();
        const rapidjson::Value& record = h.getSubDictionary_json(options, "fileNameData");
        const char* path = h.getStringValue_json(record, "path");
        // The font is set before the text, so the text shows at once; without a local font the
        // text is only stored by the label.
        if (h.getIntValue_json(record, "resourceType") == ui::UI_TEX_TYPE_LOCAL && path && path[0])
            label->setFntFile((guiReaderFilePath() + path).c_str());
        label->setText(h.getStringValue_json(options, "text", "Text Label"));
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void LabelBMFontReader::setPropsFromBinary(ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options)
{
    ui::LabelBMFont* label = dynamic_cast<ui::LabelBMFont*>(widget);
    beginSetBasicProperties(widget);
    forEachAttribute(loader, options, [&](const stExpStudioNode* child, const char* name, const char* value) {
        if (setBasicProperty(widget, loader, child, name, value) || !label)
            return;
        if (is(name, "fileNameData")) {
            ui::TextureResType type = ui::UI_TEX_TYPE_LOCAL;
            const std::string file = binaryResource(loader, child, type);
            // Only a local font file is applied; other resource types leave the font unchanged.
            if (resourceTypeOf(loader, child) == ui::UI_TEX_TYPE_LOCAL)
                label->setFntFile(file.c_str());
        } else if (is(name, "text")) {
            // Text may come before or after fileNameData; LabelBMFont keeps it until a font exists
            // and then shows it.
            label->setText(value);
        }
    });
    endSetBasicProperties(widget);
}

TextFieldReader* TextFieldReader::getInstance()
{
    static TextFieldReader* instance = new TextFieldReader();
    return instance;
}

LKObject* TextFieldReader::createInstance()
{
    return getInstance();
}

void TextFieldReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    if (ui::TextField* field = dynamic_cast<ui::TextField*>(widget)) {
        DictionaryHelper& h = jsonHelper();
        // Defaults: placeholder "inputs words here", text "Text Field" and font size 20.
        field->setPlaceHolder(h.getStringValue_json(options, "placeHolder", "inputs words here"));
        field->setText(h.getStringValue_json(options, "text", "Text Field"));
        field->setFontSize(h.getIntValue_json(options, "fontSize", 20));
        // Unlike the label reader, the font name is used as given, with no path prefix.
        field->setFontName(h.getStringValue_json(options, "fontName", kDefaultFontName));
        // The touch size is set only when both keys exist.
        if (h.checkObjectExist_json(options, "touchSizeWidth") && h.checkObjectExist_json(options, "touchSizeHeight"))
            field->setTouchSize(LKSize(h.getFloatValue_json(options, "touchSizeWidth"),
                                       h.getFloatValue_json(options, "touchSizeHeight")));
        const bool maxLengthEnabled = h.getBooleanValue_json(options, "maxLengthEnable");
        // The flag is set from the key every time; maxLength is read only when it is on, and
        // defaults to 10.
        field->setMaxLengthEnabled(maxLengthEnabled);
        if (maxLengthEnabled)
            field->setMaxLength(h.getIntValue_json(options, "maxLength", 10));
        const bool passwordEnabled = h.getBooleanValue_json(options, "passwordEnable");
        // Same pattern for the password style: read only when enabled, defaulting to "*".
        field->setPasswordEnabled(passwordEnabled);
        if (passwordEnabled)
            field->setPasswordStyleText(h.getStringValue_json(options, "passwordStyleText", "*"));
        // Shares the area and alignment keys with the label reader.
        setJsonTextArea(field, options);
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void TextFieldReader::setPropsFromBinary(ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options)
{
    ui::TextField* field = dynamic_cast<ui::TextField*>(widget);
    beginSetBasicProperties(widget);
    forEachAttribute(loader, options, [&](const stExpStudioNode* child, const char* name, const char* value) {
        if (setBasicProperty(widget, loader, child, name, value) || !field)
            return;
        if (is(name, "placeHolder"))
            field->setPlaceHolder(value);
        else if (is(name, "text"))
            field->setText(value);
        else if (is(name, "fontSize"))
            field->setFontSize(valueToInt(value));
        else if (is(name, "fontName"))
            field->setFontName(value);
        else if (is(name, "touchSizeWidth"))
            field->setTouchSize(LKSize(valueToFloat(value), field->getTouchSize().height));
        else if (is(name, "touchSizeHeight"))
            field->setTouchSize(LKSize(field->getTouchSize().width, valueToFloat(value)));
        else if (is(name, "maxLengthEnable"))
            field->setMaxLengthEnabled(valueToBool(value));
        else if (is(name, "maxLength"))
            field->setMaxLength(valueToInt(value));
        else if (is(name, "passwordEnable"))
            field->setPasswordEnabled(valueToBool(value));
        else if (is(name, "passwordStyleText"))
            field->setPasswordStyleText(value);
    });
    endSetBasicProperties(widget);
}

} // namespace lark::extension
