/*
 * Builds a node tree from a node-tree export through one lazily created shared reader. init fills
 * a dictionary that maps each class name to a NodeCreateCallFunc wrapping one of the reader's
 * loader methods. createNode sets the folder that relative paths resolve against. loadNodeWithFile
 * reads the file while guarding against self-nesting and deep nesting, and loadNodeWithContent
 * parses the text, preloads sprite sheets and walks "nodeTree". loadNode dispatches on
 * "classname", recurses into children and wraps widgets in touch groups. Each loader ends with
 * initNode, which applies the transform, colour, tag and action data.
 */
#include "studio/NodeReader.h"

#include "base/LKDictionary.h"
#include "base/LKFileUtils.h"
#include "nodes/LKParticleSystemQuad.h"
#include "platform/LKCommon.h"
#include "render/LKSprite.h"
#include "render/LKSpriteFrameCache.h"
#include "studio/ActionTimelineCache.h"
#include "studio/DictionaryHelper.h"
#include "studio/StudioJson.h"
#include "studio/TimelineActionData.h"
#include "ui/GUIReader.h"
#include "ui/TouchGroup.h"
#include "ui/Widget.h"
#include "ui/WidgetPropertiesReader.h"

#include <algorithm>
#include <rapidjson/document.h>

namespace studio::timeline {

using lark::LKNode;
using lark::extension::DictionaryHelper;

namespace {

// The lazily created reader; both destroyInstance and the destructor of this reader set it back to
// null.
NodeReader* s_sharedNodeReader = nullptr;

DictionaryHelper* nodeJson() { return DictionaryHelper::shareHelper(); }

// Class names routed to loadWidget; loadNode hands these the node's whole JSON object instead of
// its "options" object.
const char* const kUiWidgets[] = { "Button", "CheckBox", "ImageView", "LabelAtlas", "LabelBMFont",
                                   "LoadingBar", "TextField", "Slider", "Layout", "ScrollView",
                                   "ListView", "PageView", "Widget", "Panel", "Label" };

// For example, "ui/main.json" gives "ui/"; a name without a slash gives an empty folder.
std::string folderOf(const std::string& fileName)
{
    const size_t slash = fileName.rfind('/');
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

} // namespace

// The target stays retained until this entry's destructor releases it, so every table entry built
// by init keeps the reader alive.
NodeCreateCallFunc* NodeCreateCallFunc::create(lark::LKObject* target, SEL_NodeCreateFunc func)
{
    if (!target)
        return nullptr;
    auto* call = new NodeCreateCallFunc();
    call->_target = target;
    call->_func = func;
    target->retain();
    call->autorelease();
    return call;
}

NodeCreateCallFunc::~NodeCreateCallFunc()
{
    if (_target)
        _target->release();
}

// Calls the loader on the target through the member pointer; the target must be of the class the
// loader was cast from, which holds for init's entries, all built with this reader.
LKNode* NodeCreateCallFunc::excute(const rapidjson::Value& json, LKNode* parent)
{
    return (_target->*_func)(json, parent);
}

NodeReader* NodeReader::getInstance()
{
    // The first call builds the reader and fills its loader table.
    if (!s_sharedNodeReader) {
        s_sharedNodeReader = new NodeReader();
        s_sharedNodeReader->init();
    }
    return s_sharedNodeReader;
}

void NodeReader::destroyInstance()
{
    NodeReader* reader = s_sharedNodeReader;
    s_sharedNodeReader = nullptr;
    if (!reader)
        return;
    // The table's entries hold the reader: letting go of the table first ends the cycle.
    lark::LKDictionary* funcs = reader->_funcs;
    // _funcs is nulled before the release, so if that release ends the reader, the destructor
    // finds no table to release a second time.
    reader->_funcs = nullptr;
    if (funcs)
        funcs->release();
    reader->release();
}

NodeReader::NodeReader() = default;

NodeReader::~NodeReader()
{
    // The static is cleared only when it still points at this reader.
    if (s_sharedNodeReader == this)
        s_sharedNodeReader = nullptr;
    if (_funcs)
        _funcs->release();
}

void NodeReader::purge() { }

void NodeReader::init()
{
    // A second call keeps the existing table.
    if (_funcs)
        return;
    _funcs = new lark::LKDictionary();
    // Each entry retains this reader as its target.
    const auto add = [this](const char* name, SEL_NodeCreateFunc loader) {
        _funcs->setObject(NodeCreateCallFunc::create(this, loader), name);
    };
    add("Node", (SEL_NodeCreateFunc)&NodeReader::loadSimpleNode);
    add("Sprite", (SEL_NodeCreateFunc)&NodeReader::loadSprite);
    add("Particle", (SEL_NodeCreateFunc)&NodeReader::loadParticle);
    for (const char* name : kUiWidgets)
        add(name, (SEL_NodeCreateFunc)&NodeReader::loadWidget);
    // "Text" is registered separately and is not in kUiWidgets, so loadNode passes its "options"
    // object rather than the whole node.
    add("Text", (SEL_NodeCreateFunc)&NodeReader::loadWidget);
}

bool NodeReader::isUiWidget(const std::string& type) const
{
    return std::find(std::begin(kUiWidgets), std::end(kUiWidgets), type) != std::end(kUiWidgets);
}

LKNode* NodeReader::createNode(const std::string& fileName)
{
    // When recording, "ui/main.json" sets both paths to "ui/"; sprite sheets and sprite files are
    // then prefixed with that folder.
    _jsonPath = _recordJsonPath ? folderOf(fileName) : std::string();
    lark::extension::GUIReader::shareReader()->setFilePath(_jsonPath);
    return loadNodeWithFile(fileName);
}

LKNode* NodeReader::loadNodeWithFile(const std::string& fileName)
{
    // For example, if A nests B and B nests A again, the second A is already in _loading and gives
    // null. A chain already 16 files long also stops here.
    if (std::find(_loading.begin(), _loading.end(), fileName) != _loading.end()
        || _loading.size() >= static_cast<size_t>(kMaxNesting)) {
        lark::LKLog("node file [%s] nests itself or nests too deep; not loaded", fileName.c_str());
        return nullptr;
    }
    lark::LKFileUtils* files = lark::LKFileUtils::sharedFileUtils();
    const std::string fullPath = files->fullPathForFilename(fileName.c_str());
    unsigned long size = 0;
    // The buffer returned by getFileData is freed here once it has been copied into content. A
    // missing file gives empty content, which is handed unchanged to the parser and to the
    // animation cache.
    unsigned char* bytes = files->getFileData(fullPath.c_str(), "r", &size);
    const std::string content = bytes ? std::string(reinterpret_cast<const char*>(bytes), size) : std::string();
    delete[] bytes;
    // The file stays on the chain only while its own tree loads, so nested loads can see it; the
    // animation is cached after it is popped.
    _loading.push_back(fileName);
    LKNode* node = loadNodeWithContent(content);
    _loading.pop_back();
    ActionTimelineCache::getInstance()->loadAnimationActionWithContent(fileName, content);
    return node;
}

LKNode* NodeReader::loadNodeWithContent(const std::string& content)
{
    rapidjson::Document document;
    if (!lark::extension::parseStudioJson(document, content.data(), content.size()))
        return nullptr;
    const int textures = nodeJson()->getArrayCount_json(document, "textures");
    const int images = nodeJson()->getArrayCount_json(document, "texturesPng");
    // Entries are paired by index and only up to the shorter array: three plists and two images
    // load two sheets. A pair with a missing string is skipped.
    for (int i = 0; i < textures && i < images; ++i) {
        const char* sheet = nodeJson()->getStringValueFromArray_json(document, "textures", i);
        const char* image = nodeJson()->getStringValueFromArray_json(document, "texturesPng", i);
        if (!sheet || !image)
            continue;
        const std::string sheetPath = _jsonPath + sheet;
        const std::string imagePath = _jsonPath + image;
        lark::LKSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(sheetPath.c_str(),
                                                                                   imagePath.c_str());
    }
    // The tree's root has no parent, so a root widget comes back without a touch group.
    return loadNode(nodeJson()->getSubDictionary_json(document, "nodeTree"), nullptr);
}

LKNode* NodeReader::loadNode(const rapidjson::Value& json, LKNode* parent)
{
    const char* className = nodeJson()->getStringValue_json(json, "classname");
    // Null for a node without a class name, an unregistered name or a failed loader.
    if (!className || !_funcs)
        return nullptr;
    auto* func = static_cast<NodeCreateCallFunc*>(_funcs->objectForKey(className));
    if (!func)
        return nullptr;
    const bool widgetObject = isUiWidget(className);
    LKNode* node = func->excute(widgetObject ? json : nodeJson()->getSubDictionary_json(json, "options"), parent);
    if (!node) {
        if (std::string(className) == "Text")
            lark::LKLog("node class [Text] builds no widget; dropped");
        return nullptr;
    }
    // A widget's "children" are not walked here. With a parent, the widget goes into a new touch
    // group that takes its z order, and the group is added to the parent, so the widget comes back
    // already attached.
    if (auto* widget = dynamic_cast<lark::ui::Widget*>(node)) {
        if (parent) {
            lark::ui::TouchGroup* group = lark::ui::TouchGroup::create();
            group->setZOrder(widget->getZOrder());
            group->addWidget(widget);
            parent->addChild(group);
        }
        return widget;
    }
    const int count = nodeJson()->getArrayCount_json(json, "children");
    for (int i = 0; i < count; ++i) {
        LKNode* child = loadNode(nodeJson()->getSubDictionary_json(json, "children", i), node);
        // Children that already have a parent, such as widgets placed in a touch group above, are
        // not added a second time.
        if (child && !child->getParent())
            node->addChild(child);
    }
    return node;
}

LKNode* NodeReader::loadSimpleNode(const rapidjson::Value& json, LKNode*)
{
    LKNode* node = nullptr;
    // The nested file name is passed to createNode as given, without the _jsonPath prefix.
    // createNode changes both paths to the nested file's folder, so both are restored afterwards.
    if (const char* fileName = nodeJson()->getStringValue_json(json, "fileName")) {
        // The nested file's folder holds only while it loads: later siblings resolve against ours.
        const std::string jsonPath = _jsonPath;
        lark::extension::GUIReader* gui = lark::extension::GUIReader::shareReader();
        const std::string guiPath = gui->getFilePath();
        node = createNode(fileName);
        _jsonPath = jsonPath;
        gui->setFilePath(guiPath);
        if (!node)
            return nullptr;
    } else {
        node = LKNode::create();
    }
    initNode(node, json);
    return node;
}

LKNode* NodeReader::loadSprite(const rapidjson::Value& json, LKNode*)
{
    lark::LKSprite* sprite = nullptr;
    if (const char* fileName = nodeJson()->getStringValue_json(json, "fileName")) {
        // Frames preloaded from the file's sprite sheets take priority; otherwise the name is
        // loaded as an image under _jsonPath.
        if (lark::LKSpriteFrame* frame = lark::LKSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(fileName))
            sprite = lark::LKSprite::createWithSpriteFrame(frame);
        else
            sprite = lark::LKSprite::create((_jsonPath + fileName).c_str());
    } else {
        sprite = lark::LKSprite::create();
    }
    if (!sprite)
        return nullptr;
    initNode(sprite, json);
    // Flips are only ever turned on here, never off.
    if (nodeJson()->getBooleanValue_json(json, "flipX"))
        sprite->setFlipX(true);
    if (nodeJson()->getBooleanValue_json(json, "flipY"))
        sprite->setFlipY(true);
    return sprite;
}

LKNode* NodeReader::loadParticle(const rapidjson::Value& json, LKNode*)
{
    const char* plist = nodeJson()->getStringValue_json(json, "plistFile");
    if (!plist)
        return nullptr;
    // The plist name is used as given, without the _jsonPath prefix.
    lark::LKParticleSystemQuad* particle = lark::LKParticleSystemQuad::create(plist);
    if (!particle)
        return nullptr;
    initNode(particle, json);
    return particle;
}

LKNode* NodeReader::loadWidget(const rapidjson::Value& json, LKNode*)
{
    // A fresh reader is built for each widget and released once the widget has been read.
    auto* reader = new lark::extension::WidgetPropertiesReader0300();
    lark::ui::Widget* widget = reader->widgetFromJsonDictionary(json);
    reader->release();
    if (!widget)
        return nullptr;
    initNode(widget, json);
    return widget;
}

void NodeReader::initNode(LKNode* node, const rapidjson::Value& json)
{
    // Each setter below is called only when the value differs from the default passed in, so a
    // node keeps its own defaults for keys that are missing or left at those values.
    DictionaryHelper* h = nodeJson();
    const float x = h->getFloatValue_json(json, "x");
    const float y = h->getFloatValue_json(json, "y");
    const float scaleX = h->getFloatValue_json(json, "scaleX", 1.0f);
    const float scaleY = h->getFloatValue_json(json, "scaleY", 1.0f);
    const float rotation = h->getFloatValue_json(json, "rotation");
    const float rotationSkewX = h->getFloatValue_json(json, "rotationSkewX");
    const float rotationSkewY = h->getFloatValue_json(json, "rotationSkewY");
    const float skewX = h->getFloatValue_json(json, "skewX");
    const float skewY = h->getFloatValue_json(json, "skewY");
    const float anchorX = h->getFloatValue_json(json, "anchorPointX", 0.5f);
    const float anchorY = h->getFloatValue_json(json, "anchorPointY", 0.5f);
    const int zOrder = h->getIntValue_json(json, "ZOrder");
    const bool visible = h->getBooleanValue_json(json, "visible");
    // Masking keeps each value in a byte: an opacity of 300 becomes 300 & 255 = 44, and -1 becomes
    // 255, which then leaves opacity unchanged.
    const int opacity = h->getIntValue_json(json, "opacity", 255) & 0xff;
    const int red = h->getIntValue_json(json, "colorR", 255) & 0xff;
    const int green = h->getIntValue_json(json, "colorG", 255) & 0xff;
    const int blue = h->getIntValue_json(json, "colorB", 255) & 0xff;
    const int tag = h->getIntValue_json(json, "tag");
    const int actionTag = h->getIntValue_json(json, "actionTag");

    if (x != 0.0f || y != 0.0f)
        node->setPosition(lark::LKPoint(x, y));
    if (scaleX != 1.0f)
        node->setScaleX(scaleX);
    if (scaleY != 1.0f)
        node->setScaleY(scaleY);
    if (rotation != 0.0f)
        node->setRotation(rotation);
    if (rotationSkewX != 0.0f)
        node->setRotationX(rotationSkewX);
    if (rotationSkewY != 0.0f)
        node->setRotationY(rotationSkewY);
    if (skewX != 0.0f)
        node->setSkewX(skewX);
    if (skewY != 0.0f)
        node->setSkewY(skewY);
    if (anchorX != 0.5f || anchorY != 0.5f)
        node->setAnchorPoint(lark::LKPoint(anchorX, anchorY));
    if (zOrder != 0)
        node->setZOrder(zOrder);
    if (!visible)
        node->setVisible(false);
    if (opacity != 255)
        node->setOpacity(static_cast<unsigned char>(opacity));
    if (red != 255 || green != 255 || blue != 255)
        node->setColor(lark::lkc3(static_cast<unsigned char>(red), static_cast<unsigned char>(green),
                                  static_cast<unsigned char>(blue)));
    // Tag and action data are set on every node, whatever their values.
    node->setTag(tag);
    node->setUserObject(TimelineActionData::create(actionTag));
}

} // namespace studio::timeline
