/*
 * Builds a widget tree from a GUI export, either a parsed JSON document or a binary node tree read
 * through a StudioLoader. A JSON load loads the sprite sheets listed under "textures", records the
 * design size with GUIReader, recurses through "widgetTree" via the virtual
 * widgetFromJsonDictionary, then passes "animation" to ActionManager. Each node's class name picks
 * a widget from ObjectFactory and a reader named after that class. When no such reader exists, the
 * reader of the widget's own class is used, and a callback registered in GUIReader under that
 * class name gets the parsed "customProperty" JSON. m_strFilePath is set at the start of each load
 * and prefixes every sheet name.
 */
#include "ui/WidgetPropertiesReader.h"

#include "base/LKFileUtils.h"
#include "render/LKSpriteFrameCache.h"
#include "scene/LKDirector.h"
#include "studio/DictionaryHelper.h"
#include "studio/ObjectFactory.h"
#include "studio/StudioJson.h"
#include "studio/StudioLoader.h"
#include "ui/ActionManager.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/GUIReader.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LabelAtlas.h"
#include "ui/LabelBMFont.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/PageView.h"
#include "ui/ReaderSupport.h"
#include "ui/Slider.h"
#include "ui/TextField.h"
#include "ui/WidgetReader.h"

#include <cstdio>
#include <rapidjson/document.h>

namespace lark::extension {

using namespace readers;

namespace {

// Linear search of the first column for an exact match, returning the paired second column; null
// when no row matches, including when count is 0. For example, "Panel" in the class table gives
// "Layout".
const char* classAliasOf(const std::string& name, const char* const (*aliases)[2], size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (name == aliases[i][0])
            return aliases[i][1];
    return nullptr;
}

// A PageView takes its children as pages, a ListView as items; other parents as plain children.
void attachChild(ui::Widget* parent, ui::Widget* child)
{
    // A PageView child that is not a Layout cannot be a page, so it falls through to the plain
    // addChild below.
    if (ui::PageView* pages = dynamic_cast<ui::PageView*>(parent)) {
        if (ui::Layout* page = dynamic_cast<ui::Layout*>(child)) {
            pages->addPage(page);
            return;
        }
    } else if (ui::ListView* list = dynamic_cast<ui::ListView*>(parent)) {
        list->pushBackCustomItem(child);
        return;
    }
    parent->addChild(child);
}

// Both sizes must be positive to be stored; otherwise the director's window size is stored for the
// file. The error is printed only when report is true, which the JSON path passes and the binary
// path does not.
void storeDesignSize(const char* fileName, float width, float height, bool report)
{
    if (width > 0 && height > 0) {
        GUIReader::shareReader()->storeFileDesignSize(fileName, LKSize(width, height));
        return;
    }
    if (report) {
        std::printf("Read design size error!\n");
        std::fflush(stdout);
    }
    GUIReader::shareReader()->storeFileDesignSize(fileName, LKDirector::sharedDirector()->getWinSize());
}

} // namespace

// Names not in the table come back unchanged, so "Button" stays "Button" and "Panel" becomes
// "Layout".
std::string WidgetPropertiesReader::getGUIClassName(const std::string& name)
{
    static const char* const kAliases[][2] = { { "Panel", "Layout" }, { "TextArea", "Label" }, { "TextButton", "Button" } };
    const char* alias = classAliasOf(name, kAliases, 3);
    return alias ? alias : name;
}

ui::Widget* WidgetPropertiesReader::createGUI(const std::string& className)
{
    // The name is translated first, so "Panel" asks the factory for a Layout. The result is null
    // when the factory gives null or an object that is not a Widget.
    return dynamic_cast<ui::Widget*>(ObjectFactory::getInstance()->createObject(getGUIClassName(className)));
}

std::string WidgetPropertiesReader::getWidgetReaderClassName(const std::string& className)
{
    static const char* const kAliases[][2] = {
        { "Panel", "LayoutReader" }, { "LabelArea", "LabelReader" }, { "TextButton", "ButtonReader" } };
    const char* alias = classAliasOf(className, kAliases, 3);
    // This table has its own keys, separate from getGUIClassName's. For example, "Slider" gives
    // "SliderReader" and "Panel" gives "LayoutReader".
    return alias ? alias : className + "Reader";
}

std::string WidgetPropertiesReader::getWidgetReaderClassName(ui::Widget* widget)
{
    // A null widget yields the empty name, which the factory lookup in createWidgetReaderProtocol
    // then receives.
    if (!widget)
        return std::string();
    // Most derived first: a ListView is also a ScrollView and a Layout.
    if (dynamic_cast<ui::Button*>(widget))
        return "ButtonReader";
    if (dynamic_cast<ui::CheckBox*>(widget))
        return "CheckBoxReader";
    if (dynamic_cast<ui::ImageView*>(widget))
        return "ImageViewReader";
    if (dynamic_cast<ui::LabelAtlas*>(widget))
        return "LabelAtlasReader";
    if (dynamic_cast<ui::LabelBMFont*>(widget))
        return "LabelBMFontReader";
    if (dynamic_cast<ui::Label*>(widget))
        return "LabelReader";
    if (dynamic_cast<ui::LoadingBar*>(widget))
        return "LoadingBarReader";
    if (dynamic_cast<ui::Slider*>(widget))
        return "SliderReader";
    if (dynamic_cast<ui::TextField*>(widget))
        return "TextFieldReader";
    if (dynamic_cast<ui::ListView*>(widget))
        return "ListViewReader";
    if (dynamic_cast<ui::PageView*>(widget))
        return "PageViewReader";
    if (dynamic_cast<ui::ScrollView*>(widget))
        return "ScrollViewReader";
    if (dynamic_cast<ui::Layout*>(widget))
        return "LayoutReader";
    // Any widget matching none of the classes above, such as a plain Widget, gets the base reader.
    return "WidgetReader";
}

WidgetReaderProtocol* WidgetPropertiesReader::createWidgetReaderProtocol(const std::string& className)
{
    // Null when the factory knows no class of that name or the object is not a
    // WidgetReaderProtocol; callers treat null as having no reader.
    return dynamic_cast<WidgetReaderProtocol*>(ObjectFactory::getInstance()->createObject(className));
}

ui::Widget* WidgetPropertiesReader::createWidgetFromRoot(const rapidjson::Value& root, const char* filePath,
                                                         const char* fileName)
{
    DictionaryHelper* h = DictionaryHelper::shareHelper();
    // A null path becomes empty, so sheet names are then used as given. Names are joined by plain
    // concatenation: "ui/" + "a.plist" gives "ui/a.plist", so the path must end with its
    // separator.
    m_strFilePath = filePath ? filePath : "";
    const int textures = h->getArrayCount_json(root, "textures");
    // Entries whose string lookup gives null are skipped; the rest are added to the shared sprite
    // frame cache before any widget loads its images.
    for (int i = 0; i < textures; ++i)
        if (const char* sheet = h->getStringValueFromArray_json(root, "textures", i))
            LKSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile((m_strFilePath + sheet).c_str());
    const float designWidth = h->getFloatValue_json(root, "designWidth");
    const float designHeight = h->getFloatValue_json(root, "designHeight");
    // A missing or non-positive design size is reported and replaced by the window size in
    // GUIReader, but the local values stay as read.
    storeDesignSize(fileName, designWidth, designHeight, true);
    // When the tree root cannot be built, nothing further happens: the root size is not set and
    // ActionManager is not initialised for this file.
    ui::Widget* widget = widgetFromJsonDictionary(h->getSubDictionary_json(root, "widgetTree"));
    if (!widget)
        return nullptr;
    // Only a root with zero content size is resized, and it takes the values read above, even when
    // they are zero, not the window size that storeDesignSize may have substituted.
    if (widget->getContentSize().equals(LKSizeZero))
        widget->setSize(LKSize(designWidth, designHeight));
    // Animation is set up last, keyed by fileName, because it needs the finished root widget.
    ActionManager::shareManager()->initWithDictionary(fileName, h->getSubDictionary_json(root, "animation"), widget);
    return widget;
}

ui::Widget* WidgetPropertiesReader0300::createWidget(const rapidjson::Value& root, const char* filePath,
                                                     const char* fileName)
{
    // Later JSON exports share the root steps with WidgetPropertiesReader0250; only the per-node
    // recursion differs.
    return createWidgetFromRoot(root, filePath, fileName);
}

ui::Widget* WidgetPropertiesReader0300::widgetFromJsonDictionary(const rapidjson::Value& node)
{
    DictionaryHelper* h = DictionaryHelper::shareHelper();
    // A node without "classname" yields null, and the caller then drops the whole subtree.
    const char* className = h->getStringValue_json(node, "classname");
    if (!className)
        return nullptr;
    // The raw class name goes to ObjectFactory's createGUI, not to this class's createGUI, so
    // getGUIClassName's alias table is not applied on this path.
    ui::Widget* widget = dynamic_cast<ui::Widget*>(ObjectFactory::getInstance()->createGUI(className));
    if (!widget)
        return nullptr;
    const rapidjson::Value& options = h->getSubDictionary_json(node, "options");
    // The reader is named after the export class. When none is registered, for example for a
    // custom class, the widget's own class reader sets the built-in options and the class's
    // registered callback gets the custom part.
    if (WidgetReaderProtocol* reader = createWidgetReaderProtocol(getWidgetReaderClassName(className))) {
        setPropsForAllWidgetFromJsonDictionary(reader, widget, options);
    } else {
        if (WidgetReaderProtocol* own = createWidgetReaderProtocol(getWidgetReaderClassName(widget)))
            setPropsForAllWidgetFromJsonDictionary(own, widget, options);
        // With no "customProperty" string, the Document stays empty but is still handed to the
        // callback.
        rapidjson::Document custom;
        if (const char* text = h->getStringValue_json(options, "customProperty"))
            parseStudioJson(custom, text, std::char_traits<char>::length(text));
        setPropsForAllCustomWidgetFromJsonDictionary(className, widget, custom);
    }
    // Children are built in array order, and a child that yields null is skipped without affecting
    // its siblings.
    const int count = h->getArrayCount_json(node, "children");
    for (int i = 0; i < count; ++i)
        if (ui::Widget* child = widgetFromJsonDictionary(h->getSubDictionary_json(node, "children", i)))
            attachChild(widget, child);
    return widget;
}

void WidgetPropertiesReader0300::setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader,
                                                                        ui::Widget* widget,
                                                                        const rapidjson::Value& options)
{
    reader->setPropsFromJsonDictionary(widget, options);
}

void WidgetPropertiesReader0300::setPropsForAllCustomWidgetFromJsonDictionary(const std::string& className,
                                                                              ui::Widget* widget,
                                                                              const rapidjson::Value& customOptions)
{
    GUIReader* guiReader = GUIReader::shareReader();
    const GUIReader::ParseObjectMap objects = guiReader->getParseObjectMap();
    const GUIReader::ParseCallBackMap callbacks = guiReader->getParseCallBackMap();
    const auto object = objects.find(className);
    const auto callback = callbacks.find(className);
    // The callback runs only when both maps hold a non-null entry for exactly this class name;
    // otherwise the custom options are silently ignored.
    if (object != objects.end() && callback != callbacks.end() && object->second && callback->second)
        (object->second->*callback->second)(className, widget, customOptions);
}

ui::Widget* WidgetPropertiesReader0300::createWidgetFromBinary(StudioLoader* loader, const stExpStudioNode* root,
                                                               const char* fileName)
{
    // The folder is the full path up to and including the last '/': "res/ui/main.csb" gives
    // "res/ui/", and a path without a slash gives an empty prefix.
    const std::string fullPath = LKFileUtils::sharedFileUtils()->fullPathForFilename(fileName);
    const size_t slash = fullPath.rfind('/');
    m_strFilePath = slash == std::string::npos ? std::string() : fullPath.substr(0, slash + 1);
    float designWidth = 0, designHeight = 0;
    ui::Widget* widget = nullptr;
    // One pass in stored order means the width and height are captured when "widgetTree" is
    // reached. If they come after it, zero is seen, and the window size is stored and used
    // instead.
    forEachAttribute(loader, root, [&](const stExpStudioNode* child, const char* name, const char* value) {
        if (is(name, "textures")) {
            // Each attribute value of the "textures" node is a sheet name, loaded under the
            // export's folder.
            forEachAttribute(loader, child, [&](const stExpStudioNode*, const char*, const char* sheet) {
                LKSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile((m_strFilePath + sheet).c_str());
            });
        } else if (is(name, "designWidth")) {
            designWidth = WidgetReader::valueToFloat(value);
        } else if (is(name, "designHeight")) {
            designHeight = WidgetReader::valueToFloat(value);
        } else if (is(name, "widgetTree")) {
            storeDesignSize(fileName, designWidth, designHeight, false);
            // A "widgetTree" node of any other type leaves widget null, and the function then
            // returns null.
            if (child->GetType(loader) != 3)
                return;
            widget = widgetFromBinary(loader, child);
            // Unlike the JSON path, only a Layout root with zero content size takes the design
            // size.
            if (dynamic_cast<ui::Layout*>(widget) && widget->getContentSize().equals(LKSizeZero))
                widget->setSize(LKSize(designWidth, designHeight));
        }
    });
    // A second pass finds the first "animation" attribute; a later one is ignored.
    const stExpStudioNode* animation = nullptr;
    forEachAttribute(loader, root, [&](const stExpStudioNode* child, const char* name, const char*) {
        if (!animation && is(name, "animation"))
            animation = child;
    });
    if (animation)
        ActionManager::shareManager()->initWithBinary(fileName, widget, loader, animation);
    // Null when no usable "widgetTree" was found or its root could not be built.
    return widget;
}

ui::Widget* WidgetPropertiesReader0300::widgetFromBinary(StudioLoader* loader, const stExpStudioNode* node)
{
    std::string className;
    ui::Widget* widget = nullptr;
    const stExpStudioNode* options = nullptr;
    const stExpStudioNode* children = nullptr;
    // Unlike the JSON path, creation goes through this class's aliasing createGUI, so "Panel"
    // yields a Layout. An empty classname leaves widget null.
    forEachAttribute(loader, node, [&](const stExpStudioNode* child, const char* name, const char* value) {
        if (is(name, "classname")) {
            if (value[0]) {
                className = value;
                widget = createGUI(className);
            }
        } else if (is(name, "children")) {
            children = child;
        } else if (is(name, "options")) {
            options = child;
        }
    });
    if (!widget)
        return nullptr;
    // Without an "options" node, no reader and no custom callback run, so the widget keeps its
    // defaults.
    if (options) {
        // The reader is chosen from the export's class name first, mirroring
        // widgetFromJsonDictionary.
        if (WidgetReaderProtocol* reader = createWidgetReaderProtocol(getWidgetReaderClassName(className))) {
            setPropsForAllWidgetFromBinary(reader, widget, loader, options);
        } else {
            if (WidgetReaderProtocol* own = createWidgetReaderProtocol(getWidgetReaderClassName(widget)))
                setPropsForAllWidgetFromBinary(own, widget, loader, options);
            const char* text = nullptr;
            // Only the first "customProperty" is kept.
            forEachAttribute(loader, options, [&](const stExpStudioNode*, const char* name, const char* value) {
                if (!text && is(name, "customProperty"))
                    text = value;
            });
            rapidjson::Document custom;
            if (text)
                parseStudioJson(custom, text, std::char_traits<char>::length(text));
            setPropsForAllCustomWidgetFromJsonDictionary(className, widget, custom);
        }
    }
    // Children are read only from a node of this type, and each child of the widget node type is
    // built and attached in order; others are skipped.
    if (children && children->GetType(loader) == 4)
        forEachAttribute(loader, children, [&](const stExpStudioNode* child, const char*, const char*) {
            if (child->GetType(loader) != 3)
                return;
            if (ui::Widget* built = widgetFromBinary(loader, child))
                attachChild(widget, built);
        });
    return widget;
}

void WidgetPropertiesReader0300::setPropsForAllWidgetFromBinary(WidgetReaderProtocol* reader, ui::Widget* widget,
                                                                StudioLoader* loader, const stExpStudioNode* options)
{
    reader->setPropsFromBinary(widget, loader, options);
}

} // namespace lark::extension
