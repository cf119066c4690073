/*
 * Builds and holds one display node for a scene component. serialize picks a builder by resource
 * type. With type 0, the class name and file extension choose a sprite, tile map, particle system,
 * armature or GUI layout. With type 1, a sprite-sheet plist is loaded and a sprite is made from a
 * frame. The node is retained by setNode, added under the owner on onEnter, removed on onExit, and
 * released by the destructor. Armature files are first read to find the armature's name, from a
 * JSON or a binary export.
 */
#include "studio/LKComRender.h"

#include "base/LKFileUtils.h"
#include "nodes/LKParticleSystemQuad.h"
#include "nodes/LKTMXTiledMap.h"
#include "platform/LKCommon.h"
#include "render/LKSprite.h"
#include "render/LKSpriteFrameCache.h"
#include "scene/LKNode.h"
#include "studio/ComponentSerialData.h"
#include "studio/DictionaryHelper.h"
#include "studio/LKArmature.h"
#include "studio/LKArmatureAnimation.h"
#include "studio/LKArmatureDataManager.h"
#include "studio/StudioFileBytes.h"
#include "studio/StudioJson.h"
#include "studio/StudioLoader.h"
#include "ui/GUIReader.h"
#include "ui/TouchGroup.h"
#include "ui/Widget.h"

#include <cstring>
#include <rapidjson/document.h>

namespace lark::extension {

namespace {

// The armature name of a JSON export: "name" of element 0 of "armature_data".
bool armatureNameFromJson(const std::string& path, std::string& name)
{
    StudioFileBytes file(path, "r");
    rapidjson::Document document;
    // An unreadable file and a document that fails to parse are both logged and end the lookup.
    if (file.empty() || !parseStudioJson(document, reinterpret_cast<const char*>(file.bytes), file.size)) {
        LKLog("read json file[%s] error!\n", path.c_str());
        return false;
    }
    DictionaryHelper* h = DictionaryHelper::shareHelper();
    const rapidjson::Value& first = h->getSubDictionary_json(document, "armature_data", 0);
    const char* text = h->getStringValue_json(first, "name");
    if (!text)
        return false;
    // Copied, because the text belongs to the document, which is destroyed on return.
    name = text;
    return true;
}

// The armature name of a binary export: in the root's "armature_data", the first element's "name".
bool armatureNameFromBinary(const std::string& path, std::string& name)
{
    StudioFileBytes file(path, "rb");
    if (file.empty())
        return false;
    StudioLoader loader;
    if (!loader.ReadStudioBinBuff(file.bytes, file.size))
        return false;
    const stExpStudioNode* root = loader.GetRootNode();
    // Only a readable root of node type 3 is searched.
    if (!root || root->GetType(&loader) != 3)
        return false;
    const stExpStudioNode* members = root->GetChildArray(&loader);
    for (int i = 0; members && i < root->GetChildCount(); ++i) {
        if (std::strcmp(members[i].GetName(&loader), "armature_data") != 0)
            continue;
        // Element 0 is read only when the array has one.
        if (members[i].GetChildCount() < 1)
            return false;
        const stExpStudioNode& first = members[i].GetChildArray(&loader)[0];
        const stExpStudioNode* fields = first.GetChildArray(&loader);
        for (int j = 0; fields && j < first.GetChildCount(); ++j) {
            const char* value = fields[j].GetValue(&loader);
            // A "name" field with an empty value is skipped, and the search goes on through the
            // remaining fields.
            if (std::strcmp(fields[j].GetName(&loader), "name") == 0 && *value) {
                name = value;
                return true;
            }
        }
        // Only the first "armature_data" member is examined; later ones with the same name are
        // never reached.
        return false;
    }
    return false;
}

LKNode* createArmature(const std::string& path, const ComponentEntry& entry)
{
    // Matched against upper-case forms, so the accepted extensions are ".JSON", ".EXPORTJSON" and
    // ".CSB"; anything else yields no node.
    const std::string extension = upperCaseExtension(path);
    std::string name;
    if (extension == ".JSON" || extension == ".EXPORTJSON") {
        if (!armatureNameFromJson(path, name))
            return nullptr;
    } else if (extension == ".CSB") {
        if (!armatureNameFromBinary(path, name))
            return nullptr;
    } else {
        return nullptr;
    }
    // The export is registered before the armature is created, since LKArmature::create looks the
    // armature up by the name just read.
    LKArmatureDataManager::sharedArmatureDataManager()->addArmatureFileInfo(path.c_str());
    LKArmature* armature = LKArmature::create(name.c_str());
    // The entry's action plays only when the entry has one and the armature has an animation.
    if (armature && entry.hasAction && armature->getAnimation())
        armature->getAnimation()->play(entry.action.c_str());
    return armature;
}

LKNode* createGuiComponent(const std::string& path)
{
    const std::string extension = upperCaseExtension(path);
    ui::Widget* widget = nullptr;
    if (extension == ".JSON" || extension == ".EXPORTJSON")
        widget = GUIReader::shareReader()->widgetFromJsonFile(path.c_str());
    else if (extension == ".CSB")
        widget = GUIReader::shareReader()->widgetFromBinaryFile(path.c_str());
    else
        return nullptr;
    // An export that gives no widget fails: a touch group without content would hide the fault.
    if (!widget)
        return nullptr;
    ui::TouchGroup* group = ui::TouchGroup::create();
    if (group)
        group->addWidget(widget);
    // The touch group is what becomes the component's node; the widget sits inside it.
    return group;
}

LKNode* createFromFile(const std::string& className, const std::string& path, const ComponentEntry& entry)
{
    if (className == "LKSprite") {
        // A substring test, not a suffix test: for example, "a.png.bak" also passes.
        if (path.find(".png") != std::string::npos || path.find(".pvr.lkz") != std::string::npos)
            return LKSprite::create(path.c_str());
    } else if (className == "LKTMXTiledMap") {
        if (path.find(".tmx") != std::string::npos)
            return LKTMXTiledMap::create(path.c_str());
    } else if (className == "LKParticleSystemQuad") {
        if (path.find(".plist") != std::string::npos) {
            LKParticleSystemQuad* particle = LKParticleSystemQuad::create(path.c_str());
            // The particle system is placed at the owner's origin.
            if (particle)
                particle->setPosition(LKPoint(0, 0));
            return particle;
        }
    } else if (className == "LKArmature") {
        return createArmature(path, entry);
    } else if (className == "GUIComponent") {
        return createGuiComponent(path);
    }
    return nullptr;
}

LKNode* createFromSheet(const std::string& className, const std::string& path, const std::string& plist)
{
    if (className != "LKSprite")
        return nullptr;
    const size_t at = plist.find(".plist");
    if (at == std::string::npos)
        return nullptr;
    // Takes the image name from the first ".plist": for example, "ui/sheet.plist" gives
    // "ui/sheet.png".
    const std::string image = plist.substr(0, at) + ".png";
    LKSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(plist.c_str(), image.c_str());
    return LKSprite::createWithSpriteFrameName(path.c_str());
}

} // namespace

LKComRender::LKComRender() { m_strName = "LKComRender"; }

LKComRender::~LKComRender()
{
    if (m_pRender)
        m_pRender->release();
}

LKComRender* LKComRender::create()
{
    auto* component = new LKComRender();
    // Unlike the other components' create, this one runs no init and never returns null.
    component->autorelease();
    return component;
}

LKComRender* LKComRender::create(LKNode* node, const char* comName)
{
    LKComRender* component = create();
    component->setNode(node);
    component->setName(comName);
    return component;
}

LKObject* LKComRender::createInstance() { return create(); }

void LKComRender::onEnter()
{
    // Adds the node under the owner on every enter, and onExit removes it with cleanup.
    if (m_pOwner && m_pRender)
        m_pOwner->addChild(m_pRender);
}

void LKComRender::onExit()
{
    if (m_pOwner && m_pRender)
        m_pOwner->removeChild(m_pRender, true);
}

LKNode* LKComRender::getNode() { return m_pRender; }

void LKComRender::setNode(LKNode* node)
{
    // Retaining before releasing keeps the node alive when the same node is set again.
    if (node)
        node->retain();
    if (m_pRender)
        m_pRender->release();
    m_pRender = node;
}

bool LKComRender::serialize(void* r)
{
    ComponentEntry entry;
    if (!entry.read(static_cast<const ComponentSerialData*>(r), 4))
        return false;
    // Needs a path or a plist; which of the two is used depends on the resource type.
    if (!entry.hasClassName || !entry.hasFileData || (!entry.hasPath && !entry.hasPlist))
        return false;
    setName(entry.hasName ? entry.name.c_str() : entry.className.c_str());
    LKFileUtils* files = LKFileUtils::sharedFileUtils();
    const std::string path = entry.hasPath ? files->fullPathForFilename(entry.path.c_str()) : std::string();
    const std::string plist = entry.hasPlist ? files->fullPathForFilename(entry.plist.c_str()) : std::string();
    LKNode* node = nullptr;
    // Any resource type other than 0 or 1 leaves the node null, and the entry fails.
    if (entry.resourceType == 0)
        node = createFromFile(entry.className, path, entry);
    else if (entry.resourceType == 1)
        node = createFromSheet(entry.className, path, plist);
    // On failure, the earlier node is kept, but the name has already been changed.
    if (!node)
        return false;
    setNode(node);
    return true;
}

} // namespace lark::extension
