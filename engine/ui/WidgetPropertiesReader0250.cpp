// The property reader of JSON exports before 0.2.5.0: plain image names, no percentages or layout
// parameters, and one setter per widget class instead of the widget readers.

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
#include "ui/ReaderSupport.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/TextField.h"
#include "ui/WidgetPropertiesReader.h"

#include <rapidjson/document.h>

namespace lark::extension {

using namespace readers;

namespace {

// Tests whether the key exists, so optional options are applied only when present rather than
// overwritten with a default.
bool has(const rapidjson::Value& options, const char* key)
{
    return jsonHelper().checkObjectExist_json(options, key);
}

// The def value is the fallback passed to the shared JSON helper when the key is absent.
float number(const rapidjson::Value& options, const char* key, float def = 0.0f)
{
    return jsonHelper().getFloatValue_json(options, key, def);
}

int integer(const rapidjson::Value& options, const char* key, int def = 0)
{
    return jsonHelper().getIntValue_json(options, key, def);
}

bool flag(const rapidjson::Value& options, const char* key)
{
    return jsonHelper().getBooleanValue_json(options, key);
}

// Defaults to null so callers can test the result and skip unset text keys; some callers pass ""
// instead so a value is always set.
const char* text(const rapidjson::Value& options, const char* key, const char* def = nullptr)
{
    return jsonHelper().getStringValue_json(options, key, def);
}

// Each channel uses the same default and goes through lowByte; the Button title and widget colour
// use 255, layout backgrounds 0.
lkColor3B color(const rapidjson::Value& options, const char* r, const char* g, const char* b, int def)
{
    return lkc3(lowByte(integer(options, r, def)), lowByte(integer(options, g, def)), lowByte(integer(options, b, def)));
}

// Each alignment is applied only when its key exists and inRange accepts the value against 0 and
// 2; otherwise the label keeps its current alignment.
template <typename Text> void setAlignments(Text* widget, const rapidjson::Value& options)
{
    if (has(options, "hAlignment") && inRange(integer(options, "hAlignment"), 0, 2))
        widget->setTextHorizontalAlignment(static_cast<LKTextAlignment>(integer(options, "hAlignment")));
    if (has(options, "vAlignment") && inRange(integer(options, "vAlignment"), 0, 2))
        widget->setTextVerticalAlignment(static_cast<LKVerticalTextAlignment>(integer(options, "vAlignment")));
}

// Signature shared by every per-class setter, so the table below can dispatch by member pointer.
typedef void (WidgetPropertiesReader0250::*Setter)(ui::Widget*, const rapidjson::Value&);

// Maps an export class name to the class created through createGUI and the setter that reads its
// options. Several names share one widget class: "TextButton" is a Button, "TextArea" a Label,
// "DragPanel" a ScrollView. Any name missing here, such as ListView, builds no widget.
const struct {
    const char* className;
    const char* widgetClass;
    Setter setter;
} kEarlyClasses[] = {
    { "Button", "Button", &WidgetPropertiesReader0250::setPropsForButtonFromJsonDictionary },
    { "TextButton", "Button", &WidgetPropertiesReader0250::setPropsForButtonFromJsonDictionary },
    { "CheckBox", "CheckBox", &WidgetPropertiesReader0250::setPropsForCheckBoxFromJsonDictionary },
    { "Label", "Label", &WidgetPropertiesReader0250::setPropsForLabelFromJsonDictionary },
    { "TextArea", "Label", &WidgetPropertiesReader0250::setPropsForLabelFromJsonDictionary },
    { "LabelAtlas", "LabelAtlas", &WidgetPropertiesReader0250::setPropsForLabelAtlasFromJsonDictionary },
    { "LabelBMFont", "LabelBMFont", &WidgetPropertiesReader0250::setPropsForLabelBMFontFromJsonDictionary },
    { "LoadingBar", "LoadingBar", &WidgetPropertiesReader0250::setPropsForLoadingBarFromJsonDictionary },
    { "Slider", "Slider", &WidgetPropertiesReader0250::setPropsForSliderFromJsonDictionary },
    { "TextField", "TextField", &WidgetPropertiesReader0250::setPropsForTextFieldFromJsonDictionary },
    { "ImageView", "ImageView", &WidgetPropertiesReader0250::setPropsForImageViewFromJsonDictionary },
    { "Panel", "Layout", &WidgetPropertiesReader0250::setPropsForLayoutFromJsonDictionary },
    { "ScrollView", "ScrollView", &WidgetPropertiesReader0250::setPropsForScrollViewFromJsonDictionary },
    { "DragPanel", "ScrollView", &WidgetPropertiesReader0250::setPropsForScrollViewFromJsonDictionary },
};

} // namespace

// createWidgetFromRoot calls back this class's widgetFromJsonDictionary, so early exports still
// get sprite sheets, design size and animation.
ui::Widget* WidgetPropertiesReader0250::createWidget(const rapidjson::Value& root, const char* filePath,
                                                     const char* fileName)
{
    return createWidgetFromRoot(root, filePath, fileName);
}

ui::Widget* WidgetPropertiesReader0250::widgetFromJsonDictionary(const rapidjson::Value& node)
{
    // Without "classname" the node and all its children are dropped.
    const char* className = text(node, "classname");
    if (!className)
        return nullptr;
    ui::Widget* widget = nullptr;
    // The first row whose name matches exactly wins.
    for (const auto& entry : kEarlyClasses) {
        if (!is(className, entry.className))
            continue;
        // createGUI also applies getGUIClassName, so "Layout" rows still resolve. The setter runs
        // only on a created widget.
        widget = createGUI(entry.widgetClass);
        if (widget)
            (this->*entry.setter)(widget, jsonHelper().getSubDictionary_json(node, "options"));
        // The loop stops at the first match even when creation failed, so null is returned and no
        // later row is tried.
        break;
    }
    if (!widget)
        return nullptr;
    // Children are always added with addChild, whatever the parent's class, and a child that
    // yields null is dropped.
    const int count = jsonHelper().getArrayCount_json(node, "children");
    for (int i = 0; i < count; ++i)
        if (ui::Widget* child = widgetFromJsonDictionary(jsonHelper().getSubDictionary_json(node, "children", i)))
            widget->addChild(child);
    return widget;
}

// Early exports have no widget readers; the setter chosen from kEarlyClasses does all the work, so
// this hook does nothing.
void WidgetPropertiesReader0250::setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol*, ui::Widget*,
                                                                        const rapidjson::Value&)
{
}

// No custom-class callbacks are run for early exports.
void WidgetPropertiesReader0250::setPropsForAllCustomWidgetFromJsonDictionary(const std::string&, ui::Widget*,
                                                                              const rapidjson::Value&)
{
}

// This version reads no binary exports and always returns null.
ui::Widget* WidgetPropertiesReader0250::createWidgetFromBinary(StudioLoader*, const stExpStudioNode*, const char*)
{
    return nullptr;
}

// Always null, as there is no binary tree to read here.
ui::Widget* WidgetPropertiesReader0250::widgetFromBinary(StudioLoader*, const stExpStudioNode*)
{
    return nullptr;
}

// No-op, like the JSON reader hook.
void WidgetPropertiesReader0250::setPropsForAllWidgetFromBinary(WidgetReaderProtocol*, ui::Widget*, StudioLoader*,
                                                                const stExpStudioNode*)
{
}

// Also reports the texture type through type. With "useMergedTexture", the name is returned
// unchanged as a frame name, even when null or empty. Otherwise it is prefixed with the export's
// folder into storage: "ui/" and "a.png" give "ui/a.png". The caller must keep storage alive while
// it uses the pointer. The flag comes from the same options on each call, so all images of one
// widget share one type.
const char* WidgetPropertiesReader0250::imageName(const rapidjson::Value& options, const char* key,
                                                  std::string& storage, int& type) const
{
    const char* name = text(options, key);
    if (flag(options, "useMergedTexture")) {
        type = ui::UI_TEX_TYPE_PLIST;
        return name;
    }
    type = ui::UI_TEX_TYPE_LOCAL;
    // An empty or missing local name yields null while still setting the local type.
    if (!name || !name[0])
        return nullptr;
    storage = m_strFilePath + name;
    return storage.c_str();
}

void WidgetPropertiesReader0250::setPropsForWidgetFromJsonDictionary(ui::Widget* widget,
                                                                     const rapidjson::Value& options)
{
    // Applied before setSize so the size is set under the widget's final ignoreSize setting.
    if (has(options, "ignoreSize"))
        widget->ignoreContentAdaptWithSize(flag(options, "ignoreSize"));
    // Missing width or height become 0.
    widget->setSize(LKSize(number(options, "width"), number(options, "height")));
    widget->setTag(integer(options, "tag"));
    widget->setActionTag(integer(options, "actiontag"));
    widget->setTouchEnabled(flag(options, "touchAble"));
    // Unnamed widgets are named "default".
    widget->setName(text(options, "name", "default"));
    widget->setPosition(LKPoint(number(options, "x"), number(options, "y")));
    // Scale, rotation and visibility keep the widget's own values when their keys are absent.
    if (has(options, "scaleX"))
        widget->setScaleX(number(options, "scaleX"));
    if (has(options, "scaleY"))
        widget->setScaleY(number(options, "scaleY"));
    if (has(options, "rotation"))
        widget->setRotation(number(options, "rotation"));
    if (has(options, "visible"))
        widget->setVisible(flag(options, "visible"));
    // A missing ZOrder sets 0.
    widget->setZOrder(integer(options, "ZOrder"));
}

void WidgetPropertiesReader0250::setColorPropsForWidgetFromJsonDictionary(ui::Widget* widget,
                                                                          const rapidjson::Value& options)
{
    // Delegates to the shared helper so other early readers apply the same colour rules.
    setEarlyColorProps(widget, options);
}

// Opacity is set only when present, while colour and flips always are. A missing colour channel
// becomes 255, and missing flips become false.
void readers::setEarlyColorProps(ui::Widget* widget, const rapidjson::Value& options)
{
    if (has(options, "opacity"))
        widget->setOpacity(lowByte(integer(options, "opacity")));
    widget->setColor(color(options, "colorR", "colorG", "colorB", 255));
    // The default anchor depends on widget type: a WidgetTypeWidget without anchor keys gets (0.5,
    // 0.5), any other type gets (0, 0).
    const float anchor = widget->getWidgetType() == ui::WidgetTypeWidget ? 0.5f : 0.0f;
    widget->setAnchorPoint(LKPoint(number(options, "anchorPointX", anchor), number(options, "anchorPointY", anchor)));
    widget->setFlipX(flag(options, "flipX"));
    widget->setFlipY(flag(options, "flipY"));
}

// Like every early setter, it applies common options first and colour options last. A widget of
// another class still gets both, skipping only the button part.
void WidgetPropertiesReader0250::setPropsForButtonFromJsonDictionary(ui::Widget* widget,
                                                                     const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (ui::Button* button = dynamic_cast<ui::Button*>(widget)) {
        const bool scale9 = flag(options, "scale9Enable");
        // Scale9 is switched before loadTextures, so textures are loaded in that mode.
        button->setScale9Enabled(scale9);
        std::string normalFile, pressedFile, disabledFile;
        int type = 0;
        // The three names share one type, and each is kept in its own string so all pointers stay
        // valid until loadTextures.
        const char* normal = imageName(options, "normal", normalFile, type);
        const char* pressed = imageName(options, "pressed", pressedFile, type);
        const char* disabled = imageName(options, "disabled", disabledFile, type);
        button->loadTextures(normal, pressed, disabled, static_cast<ui::TextureResType>(type));
        // Cap insets and the scale9 size apply only in scale9 mode; the size needs both keys and
        // replaces the one set by the common options.
        if (scale9) {
            button->setCapInsets(jsonCapInsets(options));
            if (has(options, "scale9Width") && has(options, "scale9Height"))
                button->setSize(LKSize(number(options, "scale9Width"), number(options, "scale9Height")));
        }
        setEarlyButtonTitle(button, options);
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// Title text and font are applied only when present. The title colour always is, defaulting to 255
// per channel, and the integer font size is converted to float.
void readers::setEarlyButtonTitle(ui::Button* button, const rapidjson::Value& options)
{
    if (const char* title = text(options, "text"))
        button->setTitleText(title);
    button->setTitleColor(color(options, "textColorR", "textColorG", "textColorB", 255));
    if (has(options, "fontSize"))
        button->setTitleFontSize(static_cast<float>(integer(options, "fontSize")));
    if (const char* font = text(options, "fontName"))
        button->setTitleFontName(font);
}

// Five image keys are read in the order loadTextures expects: background, selected background,
// cross, disabled background, disabled cross.
void WidgetPropertiesReader0250::setPropsForCheckBoxFromJsonDictionary(ui::Widget* widget,
                                                                       const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (ui::CheckBox* box = dynamic_cast<ui::CheckBox*>(widget)) {
        std::string files[5];
        int type = 0;
        const char* keys[5] = { "backGroundBox", "backGroundBoxSelected", "frontCross", "backGroundBoxDisabled",
                                "frontCrossDisabled" };
        const char* names[5];
        for (int i = 0; i < 5; ++i)
            names[i] = imageName(options, keys[i], files[i], type);
        box->loadTextures(names[0], names[1], names[2], names[3], names[4], static_cast<ui::TextureResType>(type));
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForImageViewFromJsonDictionary(ui::Widget* widget,
                                                                        const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (ui::ImageView* image = dynamic_cast<ui::ImageView*>(widget)) {
        std::string file;
        int type = 0;
        const char* name = imageName(options, "fileName", file, type);
        const bool scale9 = flag(options, "scale9Enable");
        // Scale9 is set before the texture loads; in scale9 mode the size is set before the cap
        // insets.
        image->setScale9Enabled(scale9);
        image->loadTexture(name, static_cast<ui::TextureResType>(type));
        if (scale9) {
            if (has(options, "scale9Width") && has(options, "scale9Height"))
                image->setSize(LKSize(number(options, "scale9Width"), number(options, "scale9Height")));
            image->setCapInsets(jsonCapInsets(options));
        }
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForLabelFromJsonDictionary(ui::Widget* widget,
                                                                    const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (ui::Label* label = dynamic_cast<ui::Label*>(widget))
        setEarlyLabelProps(label, options);
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// The text defaults to "", so an early label without "text" is cleared; font size, font name, area
// size and alignments apply only when present.
void readers::setEarlyLabelProps(ui::Label* label, const rapidjson::Value& options)
{
    label->setTouchScaleChangeEnabled(flag(options, "touchScaleEnable"));
    label->setText(text(options, "text", ""));
    if (has(options, "fontSize"))
        label->setFontSize(integer(options, "fontSize"));
    if (const char* font = text(options, "fontName"))
        label->setFontName(font);
    if (has(options, "areaWidth") && has(options, "areaHeight"))
        label->setTextAreaSize(LKSize(number(options, "areaWidth"), number(options, "areaHeight")));
    setAlignments(label, options);
}

void WidgetPropertiesReader0250::setPropsForLabelAtlasFromJsonDictionary(ui::Widget* widget,
                                                                         const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    // Nothing label-specific is set unless the widget is a LabelAtlas and the string, a non-empty
    // char map, the start char and both item sizes are present.
    ui::LabelAtlas* atlas = dynamic_cast<ui::LabelAtlas*>(widget);
    const char* stringValue = text(options, "stringValue");
    const char* charMap = text(options, "charMapFile");
    const char* start = text(options, "startCharMap");
    if (atlas && stringValue && charMap && charMap[0] && start && has(options, "itemWidth") &&
        has(options, "itemHeight")) {
        // Item sizes are divided by the content scale factor, with a non-positive factor treated
        // as 1. Item width 32 at factor 2 gives 16, and a result of 0 or less skips setProperty.
        const float scale = LKDirector::sharedDirector()->getContentScaleFactor();
        const int width = clampToInt(integer(options, "itemWidth") / (scale > 0 ? scale : 1.0f));
        const int height = clampToInt(integer(options, "itemHeight") / (scale > 0 ? scale : 1.0f));
        if (width > 0 && height > 0)
            atlas->setProperty(stringValue, m_strFilePath + charMap, width, height, start);
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForLabelBMFontFromJsonDictionary(ui::Widget* widget,
                                                                          const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (ui::LabelBMFont* label = dynamic_cast<ui::LabelBMFont*>(widget)) {
        // The font file name is joined to the export's folder without an empty-name check.
        if (const char* file = text(options, "fileName"))
            label->setFntFile((m_strFilePath + file).c_str());
        if (const char* value = text(options, "text"))
            label->setText(value);
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForLoadingBarFromJsonDictionary(ui::Widget* widget,
                                                                         const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (ui::LoadingBar* bar = dynamic_cast<ui::LoadingBar*>(widget)) {
        std::string file;
        int type = 0;
        // The bar texture follows the same merged-or-local rule. The direction is applied only
        // when inRange accepts it between the left and right types, and percent is read as an
        // integer.
        const char* name = imageName(options, "texture", file, type);
        bar->loadTexture(name, static_cast<ui::TextureResType>(type));
        if (inRange(integer(options, "direction"), ui::LoadingBarTypeLeft, ui::LoadingBarTypeRight))
            bar->setDirection(static_cast<ui::LoadingBarType>(integer(options, "direction")));
        bar->setPercent(integer(options, "percent"));
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForSliderFromJsonDictionary(ui::Widget* widget,
                                                                     const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (ui::Slider* slider = dynamic_cast<ui::Slider*>(widget)) {
        // The bar image is loaded only when "barFileName" exists. In scale9 mode the width then
        // becomes "length" while the loaded height is kept.
        const bool scale9 = flag(options, "barTextureScale9Enable");
        slider->setScale9Enabled(scale9);
        int type = 0;
        if (has(options, "barFileName")) {
            std::string file;
            const char* name = imageName(options, "barFileName", file, type);
            slider->loadBarTexture(name, static_cast<ui::TextureResType>(type));
            if (scale9)
                slider->setSize(LKSize(number(options, "length"), slider->getContentSize().height));
        }
        // The ball images reuse the same type variable, which is consistent because every call
        // reads the same "useMergedTexture".
        std::string normalFile, pressedFile, disabledFile;
        const char* normal = imageName(options, "ballNormal", normalFile, type);
        const char* pressed = imageName(options, "ballPressed", pressedFile, type);
        const char* disabled = imageName(options, "ballDisabled", disabledFile, type);
        slider->loadSlidBallTextures(normal, pressed, disabled, static_cast<ui::TextureResType>(type));
        // Percent is set before the progress texture loads; the progress image is loaded whether
        // or not its key exists, so a missing name passes null.
        slider->setPercent(integer(options, "percent"));
        std::string progressFile;
        const char* progress = imageName(options, "progressBarFileName", progressFile, type);
        slider->loadProgressBarTexture(progress, static_cast<ui::TextureResType>(type));
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0250::setPropsForTextFieldFromJsonDictionary(ui::Widget* widget,
                                                                        const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (ui::TextField* field = dynamic_cast<ui::TextField*>(widget))
        setEarlyTextFieldProps(field, options);
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// The text defaults to "", so it is always set. Max length applies only when enabled, and the
// password style only when enabled and present.
void readers::setEarlyTextFieldProps(ui::TextField* field, const rapidjson::Value& options)
{
    if (const char* placeHolder = text(options, "placeHolder"))
        field->setPlaceHolder(placeHolder);
    field->setText(text(options, "text", ""));
    if (has(options, "fontSize"))
        field->setFontSize(integer(options, "fontSize"));
    if (const char* font = text(options, "fontName"))
        field->setFontName(font);
    if (has(options, "touchSizeWidth") && has(options, "touchSizeHeight"))
        field->setTouchSize(LKSize(number(options, "touchSizeWidth"), number(options, "touchSizeHeight")));
    const bool maxLength = flag(options, "maxLengthEnable");
    field->setMaxLengthEnabled(maxLength);
    if (maxLength)
        field->setMaxLength(integer(options, "maxLength"));
    const bool password = flag(options, "passwordEnable");
    field->setPasswordEnabled(password);
    if (password)
        if (const char* style = text(options, "passwordStyleText"))
            field->setPasswordStyleText(style);
}

// The background image is resolved here so the shared layout helper receives a name that already
// carries the folder or frame type.
void WidgetPropertiesReader0250::setPropsForLayoutFromJsonDictionary(ui::Widget* widget,
                                                                     const rapidjson::Value& options)
{
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (ui::Layout* layout = dynamic_cast<ui::Layout*>(widget)) {
        std::string file;
        int type = 0;
        const char* image = imageName(options, "backGroundImage", file, type);
        setEarlyLayoutProps(layout, options, true, image, type);
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// ScrollView and its subclasses skip "clipAble", leaving clipping to their own class. Colours
// default to 0 per channel. Both the gradient and the plain colour are always set, while colorType
// changes only when inRange accepts it between none and gradient.
void readers::setEarlyLayoutProps(ui::Layout* layout, const rapidjson::Value& options, bool loadImage,
                                  const char* image, int imageType)
{
    if (!dynamic_cast<ui::ScrollView*>(layout))
        layout->setClippingEnabled(flag(options, "clipAble"));
    const bool scale9 = flag(options, "backGroundScale9Enable");
    layout->setBackGroundImageScale9Enabled(scale9);
    const lkColor3B plain = color(options, "bgColorR", "bgColorG", "bgColorB", 0);
    const lkColor3B start = color(options, "bgStartColorR", "bgStartColorG", "bgStartColorB", 0);
    const lkColor3B end = color(options, "bgEndColorR", "bgEndColorG", "bgEndColorB", 0);
    layout->setBackGroundColorVector(LKPoint(number(options, "vectorX"), number(options, "vectorY")));
    const int opacity = integer(options, "bgColorOpacity");
    const int colorType = integer(options, "colorType");
    if (inRange(colorType, ui::LAYOUT_COLOR_NONE, ui::LAYOUT_COLOR_GRADIENT))
        layout->setBackGroundColorType(static_cast<ui::LayoutBackGroundColorType>(colorType));
    layout->setBackGroundColor(start, end);
    layout->setBackGroundColor(plain);
    // A missing opacity gives 0. The image loads only when loadImage is true, and cap insets apply
    // only in scale9 mode.
    layout->setBackGroundColorOpacity(lowByte(opacity));
    if (loadImage)
        layout->setBackGroundImage(image, static_cast<ui::TextureResType>(imageType));
    if (scale9)
        layout->setBackGroundImageCapInsets(jsonCapInsets(options));
}

// Reuses the layout setter, which already runs the common and colour options. The colour options
// therefore run a second time after the scroll options, with the same values.
void WidgetPropertiesReader0250::setPropsForScrollViewFromJsonDictionary(ui::Widget* widget,
                                                                         const rapidjson::Value& options)
{
    setPropsForLayoutFromJsonDictionary(widget, options);
    if (ui::ScrollView* view = dynamic_cast<ui::ScrollView*>(widget))
        setEarlyScrollViewProps(view, options);
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void readers::setEarlyScrollViewProps(ui::ScrollView* view, const rapidjson::Value& options)
{
    // Missing inner sizes become 0.
    view->setInnerContainerSize(LKSize(number(options, "innerWidth"), number(options, "innerHeight")));
    // The direction is read as a float and converted with clampToInt; values that inRange rejects
    // between none and both leave the direction unchanged.
    const int direction = clampToInt(number(options, "direction"));
    if (inRange(direction, ui::SCROLLVIEW_DIR_NONE, ui::SCROLLVIEW_DIR_BOTH))
        view->setDirection(static_cast<ui::SCROLLVIEW_DIR>(direction));
    // Bounce is always set, false when the key is absent.
    view->setBounceEnabled(flag(options, "bounceEnable"));
}

} // namespace lark::extension
