/*
 * Turns a scene export into a node tree. createNodeWithSceneFile picks the JSON or the binary
 * reader by the file's extension. Each reader loads the whole file, builds the root, and recurses
 * through createObject over the game objects. For each object, components are created by class
 * name through the object factory, serialised from their record, and gathered in SceneComponents;
 * gameObjectFor then decides which node carries them, and setPropertyFromJsonDict sets the
 * transform. The trigger manager parses the same document after the tree is built, and the last
 * root is kept in a weak reference for getNodeByTag.
 */
#include "studio/SceneReader.h"

#include "audio/SimpleAudioEngine.h"
#include "base/LKArray.h"
#include "base/LKComponent.h"
#include "base/LKFileUtils.h"
#include "platform/LKCommon.h"
#include "scene/LKNode.h"
#include "studio/ComponentSerialData.h"
#include "studio/DictionaryHelper.h"
#include "studio/LKComAttribute.h"
#include "studio/LKComAudio.h"
#include "studio/LKComController.h"
#include "studio/LKComRender.h"
#include "studio/ObjectFactory.h"
#include "studio/StudioJson.h"
#include "studio/StudioLoader.h"
#include "studio/StudioNumbers.h"
#include "studio/TriggerMng.h"

#include <cctype>
#include <cstring>
#include <rapidjson/document.h>
#include <vector>

namespace lark::extension {

namespace {

// Created on first use by sharedSceneReader, and cleared by purge or by the destructor of that
// same instance.
SceneReader* s_sharedSceneReader = nullptr;

// Binary positions among a scene object's member records.
constexpr int kRootGameObjects = 11;
// Each position is checked with memberNamed before use, so a record whose member at that slot has
// another name is skipped. For example, a root whose member 15 is not named "components" gets no
// components.
constexpr int kRootComponents = 15;
constexpr int kClassName = 1;
constexpr int kChildGameObjects = 12;
constexpr int kComponents = 13;

// Holds a file's bytes for one reader and frees them when the reader returns, including on every
// early return.
struct SceneFileBytes {
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    SceneFileBytes(const std::string& path, const char* mode)
    {
        bytes = LKFileUtils::sharedFileUtils()->getFileData(path.c_str(), mode, &size);
        if (!bytes)
            size = 0;
    }
    ~SceneFileBytes() { delete[] bytes; }
    // A first byte of 0 counts as empty, so a file that starts with NUL is not parsed.
    bool empty() const { return !bytes || size == 0 || bytes[0] == 0; }
    SceneFileBytes(const SceneFileBytes&) = delete;
    SceneFileBytes& operator=(const SceneFileBytes&) = delete;
};

// True only when the list has an entry at position and that entry's key equals name. With count
// 12, a lookup at position 13 is false without touching members.
bool memberNamed(StudioLoader* loader, const stExpStudioNode* members, int count, int position, const char* name)
{
    return position < count && std::strcmp(members[position].GetName(loader), name) == 0;
}

// The components of a game object, serialised; the render component apart (a later one replaces an
// earlier one).
struct SceneComponents {
    std::vector<LKComponent*> list;
    LKComRender* render = nullptr;

    // Anything the factory returns that is not a component, or whose serialize fails, is dropped
    // here. With two render components, the later one takes the render slot.
    void take(LKObject* created, const ComponentSerialData& data)
    {
        auto* component = dynamic_cast<LKComponent*>(created);
        if (!component || !component->serialize(const_cast<ComponentSerialData*>(&data)))
            return;
        if (auto* render = dynamic_cast<LKComRender*>(component))
            this->render = render;
        else
            list.push_back(component);
    }
    // Adds only the non-render components; the render component goes through gameObjectFor.
    void attachTo(LKNode* node)
    {
        for (LKComponent* component : list)
            node->addComponent(component);
    }
};

// Reads the "components" array of a JSON game object. Elements without a "classname" are skipped,
// and the rest go through the factory with the element itself as the serialisation source.
void readJsonComponents(const rapidjson::Value& dict, SceneComponents& components)
{
    DictionaryHelper* h = DictionaryHelper::shareHelper();
    const int count = h->getArrayCount_json(dict, "components");
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& element = h->getSubDictionary_json(dict, "components", i);
        // A null element ends the list.
        if (element.IsNull())
            break;
        const char* className = h->getStringValue_json(element, "classname");
        if (!className)
            continue;
        ComponentSerialData data;
        data._rData = &element;
        components.take(ObjectFactory::getInstance()->createComponent(className), data);
    }
}

// Each element of the binary components list is a record whose member at kClassName must be named
// "classname" and have a non-empty value. The element's whole member array and its count are
// handed to serialize.
void readBinaryComponents(StudioLoader* loader, const stExpStudioNode& list, SceneComponents& components)
{
    const stExpStudioNode* elements = list.GetChildArray(loader);
    for (int i = 0; elements && i < list.GetChildCount(); ++i) {
        const int count = elements[i].GetChildCount();
        const stExpStudioNode* members = elements[i].GetChildArray(loader);
        if (!members || count == 0)
            continue;
        if (!memberNamed(loader, members, count, kClassName, "classname"))
            continue;
        const char* className = members[kClassName].GetValue(loader);
        // GetValue never returns null, so an empty class name, or a string written as "null",
        // skips the element.
        if (!*className)
            continue;
        ComponentSerialData data;
        data._containerNode = members;
        data._containerLoader = loader;
        data._memberCount = count;
        components.take(ObjectFactory::getInstance()->createComponent(className), data);
    }
}

// The game object of a child: the render node itself, or a new node with the render component
// among its components.
LKNode* gameObjectFor(SceneComponents& components, LKNode* parent, int attachComponent)
{
    LKNode* gameObject = nullptr;
    // With ATTACH_RENDER_NODE and a render component, that component's node becomes the game
    // object and the component itself is not attached. Otherwise a fresh node carries the render
    // component as an ordinary component.
    if (components.render && attachComponent != ATTACH_EMPTY_NODE) {
        gameObject = components.render->getNode();
        // The parent takes it before the component lets go.
        parent->addChild(gameObject);
        components.render->setNode(nullptr);
        components.render = nullptr;
        return gameObject;
    }
    gameObject = LKNode::create();
    // The render component is appended here so that attachTo adds it along with the others.
    if (components.render)
        components.list.push_back(components.render);
    parent->addChild(gameObject);
    return gameObject;
}

} // namespace

// Registers the four component classes by name, so createComponent can build them from the class
// name in a scene record.
SceneReader::SceneReader()
{
    static const struct {
        const char* name;
        ObjectFactory::Instance create;
    } kComponents[] = {
        { "LKComAttribute", &LKComAttribute::createInstance },
        { "LKComRender", &LKComRender::createInstance },
        { "LKComAudio", &LKComAudio::createInstance },
        { "LKComController", &LKComController::createInstance },
    };
    for (const auto& entry : kComponents) {
        ObjectFactory::TInfo info;
        info._class = entry.name;
        info._fun = entry.create;
        ObjectFactory::getInstance()->registerType(info);
    }
}

SceneReader::~SceneReader()
{
    if (s_sharedSceneReader == this)
        s_sharedSceneReader = nullptr;
}

SceneReader* SceneReader::sharedSceneReader()
{
    // The reader is created on the first call; later calls return the same object until purge.
    if (!s_sharedSceneReader)
        s_sharedSceneReader = new SceneReader();
    return s_sharedSceneReader;
}

void SceneReader::purge()
{
    // The shared helpers are released before the reader is deleted; the destructor's own check
    // leaves the pointer null either way.
    DictionaryHelper::purgeDictionaryHelper();
    TriggerMng::destroyInstance();
    LarkSound::SimpleAudioEngine::end();
    delete s_sharedSceneReader;
    s_sharedSceneReader = nullptr;
}

const char* SceneReader::sceneReaderVersion() { return "1.2.0.0"; }

LKNode* SceneReader::createNodeWithSceneFile(const char* fileName, int attachComponent)
{
    if (!fileName)
        return nullptr;
    const std::string name = fileName;
    const size_t dot = name.rfind('.');
    // The extension is compared without regard to case: "Level.Json" and "level.JSON" both give
    // ".JSON". A name without a '.' gives an empty extension and is logged as an error.
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    for (char& c : extension)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    LKNode* root = nullptr;
    if (extension == ".JSON") {
        root = readJsonScene(name, attachComponent);
    } else if (extension == ".CSB") {
        root = readBinaryScene(name, attachComponent);
    } else {
        LKLog("read json file extension [%s] error!\n", fileName);
        return nullptr;
    }
    // A failed read leaves the previous scene in _node, so getNodeByTag still searches the last
    // scene that loaded.
    if (root)
        _node.reset(root);
    return root;
}

LKNode* SceneReader::readJsonScene(const std::string& fileName, int attachComponent)
{
    const std::string fullPath = LKFileUtils::sharedFileUtils()->fullPathForFilename(fileName.c_str());
    SceneFileBytes file(fullPath, "r");
    if (file.empty())
        return nullptr;
    rapidjson::Document document;
    // The depth-limited parser keeps the recursion in createObject within kStudioJsonMaxDepth.
    if (!parseStudioJson(document, reinterpret_cast<const char*>(file.bytes), file.size))
        return nullptr;
    // Depth 0 and no parent, so createObject makes the root a plain node.
    LKNode* root = createObject(document, nullptr, attachComponent, 0);
    // Triggers are parsed from the same document even when the root record is not an LKNode and
    // root is null.
    TriggerMng::getInstance()->parse(document);
    return root;
}

LKNode* SceneReader::readBinaryScene(const std::string& fileName, int attachComponent)
{
    const std::string fullPath = LKFileUtils::sharedFileUtils()->fullPathForFilename(fileName.c_str());
    SceneFileBytes file(fullPath, "rb");
    if (file.empty())
        return nullptr;
    // The loader reads the file's bytes in place. Both go out of scope together at return, after
    // TriggerMng has read the records.
    StudioLoader loader;
    if (!loader.ReadStudioBinBuff(file.bytes, file.size))
        return nullptr;
    const stExpStudioNode* rootRecord = loader.GetRootNode();
    // The root record must be an object (type 3) with at least one member.
    if (!rootRecord || rootRecord->GetType(&loader) != 3 || rootRecord->GetChildCount() < 1)
        return nullptr;
    const int count = rootRecord->GetChildCount();
    const stExpStudioNode* members = rootRecord->GetChildArray(&loader);
    LKNode* root = LKNode::create();
    SceneComponents components;
    if (memberNamed(&loader, members, count, kRootComponents, "components"))
        readBinaryComponents(&loader, members[kRootComponents], components);
    // The root never shows a render component.
    components.render = nullptr;
    // Properties are applied before the components attach, as on the JSON path.
    setPropertyFromJsonDict(&loader, rootRecord, root);
    components.attachTo(root);
    // Children start at depth 1. A root with at most 11 members has no game objects.
    if (kRootGameObjects < count) {
        const stExpStudioNode& children = members[kRootGameObjects];
        const stExpStudioNode* elements = children.GetChildArray(&loader);
        for (int i = 0; elements && i < children.GetChildCount(); ++i)
            createObject(&loader, &elements[i], root, attachComponent, 1);
    }
    // Triggers read the root's members while the loader and the file bytes are still alive.
    TriggerMng::getInstance()->parse(&loader, members, count);
    return root;
}

// Returns null for a record whose classname is not exactly "LKNode", or one that nests deeper than
// kMaxGameObjectDepth; nothing is created for it or its subtree.
LKNode* SceneReader::createObject(const rapidjson::Value& dict, LKNode* parent, int attachComponent, int depth)
{
    DictionaryHelper* h = DictionaryHelper::shareHelper();
    const char* className = h->getStringValue_json(dict, "classname");
    if (!className || std::strcmp(className, "LKNode") != 0)
        return nullptr;
    // Because the root is at depth 0, objects at depths 0 through 128 are built.
    if (depth > kMaxGameObjectDepth) {
        LKLog("scene game objects nest deeper than %d; dropped", kMaxGameObjectDepth);
        return nullptr;
    }
    SceneComponents components;
    readJsonComponents(dict, components);
    LKNode* gameObject = nullptr;
    // Only the root has no parent. Its render component, if any, is neither used as the node nor
    // attached.
    if (parent) {
        gameObject = gameObjectFor(components, parent, attachComponent);
    } else {
        gameObject = LKNode::create();
        components.render = nullptr;
    }
    setPropertyFromJsonDict(dict, gameObject);
    components.attachTo(gameObject);
    const int count = h->getArrayCount_json(dict, "gameobjects");
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& child = h->getSubDictionary_json(dict, "gameobjects", i);
        // A null child ends the loop. The parser leaves containers past its depth limit as null,
        // so a cut subtree stops here.
        if (child.IsNull())
            break;
        createObject(child, gameObject, attachComponent, depth + 1);
    }
    return gameObject;
}

// The binary counterpart of the JSON createObject. Here parent is not null, because
// readBinaryScene builds the root itself and passes it to the first level.
LKNode* SceneReader::createObject(StudioLoader* loader, const stExpStudioNode* object, LKNode* parent,
                                  int attachComponent, int depth)
{
    const int count = object->GetChildCount();
    const stExpStudioNode* members = object->GetChildArray(loader);
    // The record must have a member at kClassName named "classname" whose value is "LKNode".
    if (!members || !memberNamed(loader, members, count, kClassName, "classname")
        || std::strcmp(members[kClassName].GetValue(loader), "LKNode") != 0)
        return nullptr;
    if (depth > kMaxGameObjectDepth) {
        LKLog("scene game objects nest deeper than %d; dropped", kMaxGameObjectDepth);
        return nullptr;
    }
    SceneComponents components;
    if (memberNamed(loader, members, count, kComponents, "components"))
        readBinaryComponents(loader, members[kComponents], components);
    LKNode* gameObject = gameObjectFor(components, parent, attachComponent);
    setPropertyFromJsonDict(loader, object, gameObject);
    components.attachTo(gameObject);
    // Child game objects sit at kChildGameObjects, the slot just before the components at
    // kComponents.
    if (kChildGameObjects < count) {
        const stExpStudioNode& children = members[kChildGameObjects];
        const stExpStudioNode* elements = children.GetChildArray(loader);
        for (int i = 0; elements && i < children.GetChildCount(); ++i)
            createObject(loader, &elements[i], gameObject, attachComponent, depth + 1);
    }
    return gameObject;
}

// Missing keys fall back to the defaults given here: visible 1, tag -1 and scale 1.0. Position,
// z-order and rotation take the helper's own default.
void SceneReader::setPropertyFromJsonDict(const rapidjson::Value& dict, LKNode* node)
{
    DictionaryHelper* h = DictionaryHelper::shareHelper();
    node->setPosition(LKPoint(h->getFloatValue_json(dict, "x"), h->getFloatValue_json(dict, "y")));
    node->setVisible(h->getIntValue_json(dict, "visible", 1) != 0);
    node->setTag(h->getIntValue_json(dict, "objecttag", -1));
    node->setZOrder(h->getIntValue_json(dict, "zorder"));
    node->setScaleX(h->getFloatValue_json(dict, "scalex", 1.0f));
    node->setScaleY(h->getFloatValue_json(dict, "scaley", 1.0f));
    node->setRotation(h->getFloatValue_json(dict, "rotation"));
}

// Scans members by name rather than by position, so their order does not matter. A repeated name
// sets the property again, so the last one wins, and unknown names are ignored. Unlike the JSON
// form, absent members leave the node's current values.
void SceneReader::setPropertyFromJsonDict(StudioLoader* loader, const stExpStudioNode* object, LKNode* node)
{
    const stExpStudioNode* members = object->GetChildArray(loader);
    for (int i = 0; members && i < object->GetChildCount(); ++i) {
        const char* name = members[i].GetName(loader);
        const char* value = members[i].GetValue(loader);
        if (std::strcmp(name, "x") == 0)
            node->setPositionX(studioTextToFloat(value));
        else if (std::strcmp(name, "y") == 0)
            node->setPositionY(studioTextToFloat(value));
        else if (std::strcmp(name, "scalex") == 0)
            node->setScaleX(studioTextToFloat(value));
        else if (std::strcmp(name, "scaley") == 0)
            node->setScaleY(studioTextToFloat(value));
        else if (std::strcmp(name, "rotation") == 0)
            node->setRotation(studioTextToFloat(value));
        else if (std::strcmp(name, "visible") == 0)
            node->setVisible(studioTextToInt(value) != 0);
        else if (std::strcmp(name, "objecttag") == 0)
            node->setTag(studioTextToInt(value));
        else if (std::strcmp(name, "zorder") == 0)
            node->setZOrder(studioTextToInt(value));
    }
}

// Searches only the last scene stored by createNodeWithSceneFile. Each stack entry holds a node
// and the index of its next child, so nodes are tested in preorder. For example, with root
// children A and B, and C a child of A, the order is A, C, B.
LKNode* SceneReader::getNodeByTag(int nTag)
{
    LKNode* root = _node.get();
    if (!root)
        return nullptr;
    if (root->getTag() == nTag)
        return root;
    // Depth first, a child before its descendants, without recursion.
    std::vector<std::pair<LKNode*, unsigned int>> stack { { root, 0u } };
    while (!stack.empty()) {
        LKNode* node = stack.back().first;
        LKArray* children = node->getChildren();
        const unsigned int next = stack.back().second;
        // A node with no children array, or with none left to visit, is popped, and its parent
        // resumes at its next child.
        if (!children || next >= children->count()) {
            stack.pop_back();
            continue;
        }
        // The parent's index is advanced before the push, because after push_back stack.back() is
        // the child.
        ++stack.back().second;
        auto* child = static_cast<LKNode*>(children->objectAtIndex(next));
        if (child->getTag() == nTag)
            return child;
        stack.push_back({ child, 0u });
    }
    return nullptr;
}

} // namespace lark::extension
