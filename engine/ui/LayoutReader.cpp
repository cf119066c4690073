/*
 * Applies a Layout's exported options to a widget, from a JSON dictionary or from a binary studio
 * node. Both paths run the WidgetReader base first. Widgets that are not a Layout get only the
 * base properties and, in JSON, the colour properties. The JSON path reads each option with a
 * default, and its background colour defaults depend on the widget's class. The binary path
 * collects the attributes in a callback, whatever their order, and applies the colours only once
 * every attribute has been seen.
 */
#include "ui/LayoutReader.h"

#include "scene/LKDirector.h"
#include "studio/DictionaryHelper.h"
#include "studio/StudioLoader.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/ReaderSupport.h"
#include "ui/ScrollView.h"

#include <rapidjson/document.h>

namespace lark::extension {

using namespace readers;

namespace {

// Fallback background colours: the plain colour, then the gradient's start and end. They are used
// for any channel key absent from the JSON.
struct BackgroundDefaults {
    lkColor3B color;
    lkColor3B start;
    lkColor3B end;
};

// The first matching class decides.
BackgroundDefaults backgroundDefaultsFor(ui::Widget* widget)
{
    if (dynamic_cast<ui::PageView*>(widget))
        return { lkc3(150, 150, 100), lkc3(255, 255, 255), lkc3(255, 150, 100) };
    // ListView derives from ScrollView, so this test must come before the ScrollView one, or lists
    // would get the scroll view's colours.
    if (dynamic_cast<ui::ListView*>(widget))
        return { lkc3(150, 150, 255), lkc3(255, 255, 255), lkc3(150, 150, 255) };
    if (dynamic_cast<ui::ScrollView*>(widget))
        return { lkc3(255, 150, 100), lkc3(255, 255, 255), lkc3(255, 150, 100) };
    return { lkc3(150, 200, 255), lkc3(255, 255, 255), lkc3(150, 200, 255) };
}

// Each channel is read on its own, with the matching channel of def passed as the helper's
// default, then reduced with lowByte.
lkColor3B jsonColor(const rapidjson::Value& options, const char* r, const char* g, const char* b, lkColor3B def)
{
    DictionaryHelper* h = DictionaryHelper::shareHelper();
    return lkc3(lowByte(h->getIntValue_json(options, r, def.r)), lowByte(h->getIntValue_json(options, g, def.g)),
                lowByte(h->getIntValue_json(options, b, def.b)));
}

void setColorType(ui::Layout* layout, int type)
{
    // An exported value outside this range is never cast to the enum, so the layout keeps its
    // current colour type.
    if (inRange(type, ui::LAYOUT_COLOR_NONE, ui::LAYOUT_COLOR_GRADIENT))
        layout->setBackGroundColorType(static_cast<ui::LayoutBackGroundColorType>(type));
}

void setLayoutType(ui::Layout* layout, int type)
{
    // As with the colour type, an out-of-range layout type leaves the layout's type unchanged.
    if (inRange(type, ui::LAYOUT_ABSOLUTE, ui::LAYOUT_RELATIVE))
        layout->setLayoutType(static_cast<ui::LayoutType>(type));
}

} // namespace

LayoutReader* LayoutReader::getInstance()
{
    // Built on first use and never deleted. Every caller, including createInstance, shares this
    // one reader.
    static LayoutReader* instance = new LayoutReader();
    return instance;
}

LKObject* LayoutReader::createInstance()
{
    return getInstance();
}

void LayoutReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    ui::Layout* layout = dynamic_cast<ui::Layout*>(widget);
    // Not a Layout: only the base and colour properties apply.
    if (!layout) {
        setColorPropsFromJsonDictionary(widget, options);
        return;
    }
    DictionaryHelper* h = DictionaryHelper::shareHelper();
    // adaptScreen wins over any width and height in the options.
    if (h->getBooleanValue_json(options, "adaptScreen"))
        layout->setSize(LKDirector::sharedDirector()->getWinSize());
    else
        layout->setSize(LKSize(h->getFloatValue_json(options, "width"), h->getFloatValue_json(options, "height")));
    layout->setClippingEnabled(h->getBooleanValue_json(options, "clipAble"));
    // Kept so that the cap insets are read only when nine-slice is on.
    const bool scale9 = h->getBooleanValue_json(options, "backGroundScale9Enable");
    layout->setBackGroundImageScale9Enabled(scale9);

    const BackgroundDefaults defaults = backgroundDefaultsFor(widget);
    const lkColor3B color = jsonColor(options, "bgColorR", "bgColorG", "bgColorB", defaults.color);
    const lkColor3B start = jsonColor(options, "bgStartColorR", "bgStartColorG", "bgStartColorB", defaults.start);
    const lkColor3B end = jsonColor(options, "bgEndColorR", "bgEndColorG", "bgEndColorB", defaults.end);
    // vectorY defaults to -0.5 when absent. vectorX takes the helper's own default.
    layout->setBackGroundColorVector(
        LKPoint(h->getFloatValue_json(options, "vectorX"), h->getFloatValue_json(options, "vectorY", -0.5f)));
    // Colour type 1 is used when the key is absent. The gradient pair is then set before the plain
    // colour, as in the binary path.
    setColorType(layout, h->getIntValue_json(options, "colorType", 1));
    layout->setBackGroundColor(start, end);
    layout->setBackGroundColor(color);
    layout->setBackGroundColorOpacity(lowByte(h->getIntValue_json(options, "bgColorOpacity", 100)));

    const rapidjson::Value& image = h->getSubDictionary_json(options, "backGroundImageData");
    const int imageType = h->getIntValue_json(image, "resourceType");
    // A plist image is passed with its path as is. A local path is prefixed with
    // guiReaderFilePath(), and an empty or null path becomes nullptr. Any other resource type sets
    // no image.
    const char* imagePath = h->getStringValue_json(image, "path");
    if (imageType == ui::UI_TEX_TYPE_PLIST) {
        layout->setBackGroundImage(imagePath, ui::UI_TEX_TYPE_PLIST);
    } else if (imageType == ui::UI_TEX_TYPE_LOCAL) {
        const std::string file = imagePath && imagePath[0] ? guiReaderFilePath() + imagePath : std::string();
        layout->setBackGroundImage(file.empty() ? nullptr : file.c_str(), ui::UI_TEX_TYPE_LOCAL);
    }
    layout->setBackGroundImageColor(jsonColor(options, "colorR", "colorG", "colorB", lkc3(255, 255, 255)));
    layout->setBackGroundImageOpacity(lowByte(h->getIntValue_json(options, "opacity", 255)));
    if (scale9)
        layout->setBackGroundImageCapInsets(jsonCapInsets(options, 1.0f));
    setLayoutType(layout, h->getIntValue_json(options, "layoutType"));
    setColorPropsFromJsonDictionary(widget, options);
}

void LayoutReader::setPropsFromBinary(ui::Widget* widget, StudioLoader* loader, const stExpStudioNode* options)
{
    WidgetReader::setPropsFromBinary(widget, loader, options);
    ui::Layout* layout = dynamic_cast<ui::Layout*>(widget);
    beginSetBasicProperties(widget);
    // All of these start at zero, so attributes missing from the node give 0 rather than the JSON
    // defaults. For example, a missing bgColorOpacity means opacity 0, not 100.
    int bgColor[3] = {}, bgStart[3] = {}, bgEnd[3] = {};
    int colorOpacity = 0, colorType = 0, layoutType = 0;
    float vectorX = 0, vectorY = 0;
    BinaryCapInsets caps;
    forEachAttribute(loader, options, [&](const stExpStudioNode* child, const char* name, const char* value) {
        // Basic properties and cap insets are consumed first. For a widget that is not a Layout,
        // nothing past the basic properties is read.
        if (setBasicProperty(widget, loader, child, name, value) || !layout || caps.read(name, value))
            return;
        // Parallel to channels below: kColorNames[i] fills channels[i]. For example,
        // "bgStartColorG" at index 4 goes to bgStart[1], so the two orders must stay matched.
        static const char* const kColorNames[9] = { "bgColorR",      "bgColorG",      "bgColorB",
                                                    "bgStartColorR", "bgStartColorG", "bgStartColorB",
                                                    "bgEndColorR",   "bgEndColorG",   "bgEndColorB" };
        int* const channels[9] = { &bgColor[0], &bgColor[1], &bgColor[2], &bgStart[0], &bgStart[1],
                                   &bgStart[2], &bgEnd[0],   &bgEnd[1],   &bgEnd[2] };
        if (is(name, "clipAble")) {
            layout->setClippingEnabled(valueToBool(value));
        } else if (is(name, "backGroundScale9Enable")) {
            layout->setBackGroundImageScale9Enabled(valueToBool(value));
        } else if (is(name, "bgColorOpacity")) {
            colorOpacity = valueToInt(value);
        } else if (is(name, "colorType")) {
            colorType = valueToInt(value);
        } else if (is(name, "layoutType")) {
            layoutType = valueToInt(value);
        } else if (is(name, "vectorX")) {
            vectorX = valueToFloat(value);
        } else if (is(name, "vectorY")) {
            vectorY = valueToFloat(value);
        } else if (is(name, "backGroundImageData")) {
            ui::TextureResType type = ui::UI_TEX_TYPE_LOCAL;
            const std::string file = binaryResource(loader, child, type);
            layout->setBackGroundImage(file.c_str(), type);
        } else {
            for (int i = 0; i < 9; ++i)
                if (is(name, kColorNames[i])) {
                    *channels[i] = valueToInt(value);
                    break;
                }
        }
    });
    // Applied only after the loop, so the colour type, the vector and the channels can arrive in
    // any order.
    if (layout) {
        layout->setBackGroundColorVector(LKPoint(vectorX, vectorY));
        setColorType(layout, colorType);
        layout->setBackGroundColor(lkc3(lowByte(bgStart[0]), lowByte(bgStart[1]), lowByte(bgStart[2])),
                                   lkc3(lowByte(bgEnd[0]), lowByte(bgEnd[1]), lowByte(bgEnd[2])));
        layout->setBackGroundColor(lkc3(lowByte(bgColor[0]), lowByte(bgColor[1]), lowByte(bgColor[2])));
        layout->setBackGroundColorOpacity(lowByte(colorOpacity));
        // The image's tint and opacity come from the reader's m_color and m_opacity members, not
        // from this node's own attributes.
        layout->setBackGroundImageColor(m_color);
        layout->setBackGroundImageOpacity(lowByte(m_opacity));
        // The layout's flag is checked here because backGroundScale9Enable was set on the layout
        // during the loop.
        if (layout->isBackGroundImageScale9Enabled())
            layout->setBackGroundImageCapInsets(caps.rect());
    }
    endSetBasicProperties(widget);
    // Set only after endSetBasicProperties, and only for a Layout.
    if (layout)
        setLayoutType(layout, layoutType);
}

} // namespace lark::extension
