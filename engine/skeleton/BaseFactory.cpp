/*
 * Keeps named skeleton data and texture atlases and builds armatures from them, recursing into
 * slot displays that are themselves armatures. BaseFactory manages the two maps and the build, and
 * the LKDBFactory hooks supply the concrete container node, slot bridge and atlas-backed image
 * node. LKDBFactory also loads skeleton and atlas XML through the engine's file utilities. While a
 * build runs, its skeleton and atlas names sit in m_currentDataName and m_currentTextureAtlasName,
 * and the armature name stays on m_building. A nested build can then spot a cycle, and the outer
 * build restores the current names afterwards. Map entries belong to the factory: skeletons are
 * released and atlases deleted when they are replaced, removed, or disposed with disposeData true.
 */
#include "skeleton/BaseFactory.h"

#include "base/LKFileUtils.h"
#include "skeleton/Animation.h"
#include "skeleton/Armature.h"
#include "skeleton/LKDBDisplay.h"
#include "skeleton/SkeletonData.h"
#include "skeleton/XMLDataParser.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace boneKit {

namespace {

// Returns an empty vector if the file is missing or empty; the bytes from getFileData are copied
// out and the engine buffer is freed with delete[].
std::vector<char> readWholeFile(const std::string& path)
{
    lark::LKFileUtils* files = lark::LKFileUtils::sharedFileUtils();
    const std::string fullPath = files->fullPathForFilename(path.c_str());
    unsigned long size = 0;
    unsigned char* bytes = files->getFileData(fullPath.c_str(), "rb", &size);
    std::vector<char> data;
    if (bytes && size > 0)
        data.assign(reinterpret_cast<char*>(bytes), reinterpret_cast<char*>(bytes) + size);
    delete[] bytes;
    return data;
}

} // namespace

BaseFactory::~BaseFactory()
{
    // Qualified call; during destruction a derived override would not run anyway, so the base
    // version is named explicitly.
    BaseFactory::dispose(true);
}

// With disposeData false the maps are only emptied, nothing is released or deleted, and the
// entries are left to whoever else holds them.
void BaseFactory::dispose(bool disposeData)
{
    if (disposeData) {
        for (auto& entry : m_skeletons)
            entry.second->release();
        for (auto& entry : m_atlases)
            delete entry.second;
    }
    m_skeletons.clear();
    m_atlases.clear();
    m_currentDataName.clear();
    m_currentTextureAtlasName.clear();
}

SkeletonData* BaseFactory::getSkeletonData(const std::string& name) const
{
    auto found = m_skeletons.find(name);
    return found == m_skeletons.end() ? nullptr : found->second;
}

void BaseFactory::addSkeletonData(SkeletonData* data, const std::string& name)
{
    if (!data)
        throw std::invalid_argument("data is null");
    // An empty name falls back to data->name. For example, if A is added as hero and then B as
    // hero, A is released; adding B again keeps B and releases nothing.
    const std::string key = name.empty() ? data->name : name;
    if (key.empty())
        throw std::invalid_argument("Unnamed data!");
    SkeletonData*& entry = m_skeletons[key];
    if (entry && entry != data)
        entry->release();
    entry = data;
}

void BaseFactory::removeSkeletonData(const std::string& name)
{
    auto found = m_skeletons.find(name);
    if (found == m_skeletons.end())
        return;
    found->second->release();
    m_skeletons.erase(found);
}

void BaseFactory::addTextureAtlas(ITextureAtlas* textureAtlas, const std::string& name)
{
    if (!textureAtlas)
        throw std::invalid_argument("textureAtlas is null");
    // Same replacement rule as addSkeletonData, except a displaced atlas is deleted rather than
    // released.
    const std::string key = name.empty() ? textureAtlas->getName() : name;
    if (key.empty())
        throw std::invalid_argument("Unnamed data!");
    ITextureAtlas*& entry = m_atlases[key];
    if (entry && entry != textureAtlas)
        delete entry;
    entry = textureAtlas;
}

ITextureAtlas* BaseFactory::getTextureAtlas(const std::string& name) const
{
    auto found = m_atlases.find(name);
    return found == m_atlases.end() ? nullptr : found->second;
}

void BaseFactory::removeTextureAtlas(const std::string& name)
{
    auto found = m_atlases.find(name);
    if (found == m_atlases.end())
        return;
    delete found->second;
    m_atlases.erase(found);
}

// Returns null when the skeleton, armature data or skin cannot be found, when armatureName is
// already being built further up the chain, or when generateArmature fails.
Armature* BaseFactory::buildArmature(const std::string& armatureName, const std::string& animationName,
    const std::string& skeletonName, const std::string& textureAtlasName, const std::string& skinName)
{
    SkeletonData* skeleton = skeletonName.empty() ? nullptr : getSkeletonData(skeletonName);
    ArmatureData* armatureData = skeleton ? skeleton->getArmatureData(armatureName) : nullptr;
    if (!armatureData)
        return nullptr;
    SkinData* skin = armatureData->getSkinData(skinName);
    if (!skin)
        return nullptr;
    // An armature among its own displays, directly or through others, would be built for ever.
    if (std::find(m_building.begin(), m_building.end(), armatureName) != m_building.end())
        return nullptr;
    // Local copies outlive the nested buildArmature calls below, which overwrite the two m_current
    // fields; the atlas name defaults to the skeleton name.
    const std::string dataName = skeletonName;
    const std::string atlasName = textureAtlasName.empty() ? skeletonName : textureAtlasName;
    m_currentDataName = dataName;
    m_currentTextureAtlasName = atlasName;

    // Owned here so that a throwing addBone cannot leak the armature; release() hands it to the
    // caller only at the end.
    std::unique_ptr<Armature> armature(generateArmature());
    if (!armature)
        return nullptr;
    armature->name = armatureName;
    armature->holdData(skeleton);
    m_building.push_back(armatureName);
    // The guard pops this name on every exit, throws included, so m_building holds just the chain
    // of builds in progress.
    struct Pop {
        std::vector<std::string>& list;
        ~Pop() { list.pop_back(); }
    } pop {m_building};

    for (BoneData* boneData : armatureData->boneDataList) {
        auto* bone = new Bone();
        bone->name = boneData->name;
        bone->fixedRotation = boneData->fixedRotation;
        bone->scaleMode = boneData->scaleMode;
        bone->origin = boneData->transform;
        // A parent name that does not match any bone data is treated as no parent, so that bone is
        // added as a root.
        const bool hasParent = !boneData->parent.empty() && armatureData->getBoneData(boneData->parent);
        try {
            armature->addBone(bone, hasParent ? boneData->parent : std::string());
        } catch (...) {
            // addBone threw before taking the bone, so it is freed here before rethrowing.
            delete bone;
            throw;
        }
    }

    // skeleton is non-null here because armatureData was found in it. When animationName names
    // another armature, that armature's skin found under an empty name supplies nested animation
    // names by slot name and display index.
    SkinData* animationSkin = nullptr;
    if (!animationName.empty() && animationName != armatureName)
        if (ArmatureData* source = skeleton->getArmatureData(animationName))
            animationSkin = source->getSkinData(std::string());

    armature->getAnimation()->setAnimationDataList(armatureData->animationDataList);

    for (SlotData* slotData : skin->slotDataList) {
        Bone* bone = armature->getBone(slotData->parent);
        // Slots whose parent bone is not in the armature, or whose slot cannot be generated, are
        // skipped without error.
        if (!bone)
            continue;
        Slot* slot = generateSlot();
        if (!slot)
            continue;
        slot->name = slotData->name;
        slot->setBlendMode(slotData->blendMode);
        slot->originZOrder = slotData->zOrder;
        slot->displayDataList = slotData->displayDataList;
        const auto& displays = slotData->displayDataList;
        std::vector<Object*> list(displays.size(), nullptr);
        const SlotData* sourceSlot = animationSkin ? animationSkin->getSlotData(slotData->name) : nullptr;
        // Fills list by index, so list[i] always matches displays[i]; this countdown form also
        // handles an empty display list.
        for (size_t i = displays.size(); i-- > 0;) {
            const DisplayData* display = displays[i];
            if (display->type == DisplayData::ARMATURE) {
                std::string nestedAnimation;
                if (sourceSlot && i < sourceSlot->displayDataList.size())
                    nestedAnimation = sourceSlot->displayDataList[i]->name;
                // For example, with displays [image, armature sword], list[1] becomes the sword
                // armature built from the same skeleton and atlas. It gets the animation name at
                // index 1 of the matching source slot, if there is one.
                list[i] = buildArmature(display->name, nestedAnimation, dataName, atlasName, std::string());
                // The nested build overwrote the current names, so the ones for this build are put
                // back before the next display.
                m_currentDataName = dataName;
                m_currentTextureAtlasName = atlasName;
            } else {
                // getTextureAtlas may return null, and LKDBFactory's generateDisplay then returns
                // null, leaving that slot entry empty.
                list[i] = generateDisplay(getTextureAtlas(atlasName), display->name, display->pivot.x, display->pivot.y);
            }
        }
        slot->setDisplayList(list);
        slot->changeDisplay(0);
        bone->addChild(slot);
    }

    // Every bone is updated, then every slot, and the slots are sorted by z order before ownership
    // passes to the caller.
    const auto& bones = armature->getBones();
    for (size_t i = bones.size(); i-- > 0;)
        bones[i]->update();
    const auto& slots = armature->getSlots();
    for (size_t i = slots.size(); i-- > 0;)
        slots[i]->update();
    armature->updateSlotsZOrder();
    return armature.release();
}

Object* BaseFactory::getTextureDisplay(
    const std::string& textureName, const std::string& textureAtlasName, float pivotX, float pivotY)
{
    if (textureAtlasName.empty())
        return nullptr;
    ITextureAtlas* atlas = getTextureAtlas(textureAtlasName);
    if (!atlas)
        return nullptr;
    // A NaN pivot means unset. If skeleton data shares the atlas name and has a pivot for this
    // texture, both coordinates are replaced, even when only one was NaN. Otherwise the NaNs go on
    // to generateDisplay.
    if (isNaN(pivotX) || isNaN(pivotY)) {
        if (SkeletonData* skeleton = getSkeletonData(textureAtlasName)) {
            auto found = skeleton->subTexturePivots.find(textureName);
            if (found != skeleton->subTexturePivots.end()) {
                pivotX = found->second.x;
                pivotY = found->second.y;
            }
        }
    }
    return generateDisplay(atlas, textureName, pivotX, pivotY);
}

LKDBFactory::~LKDBFactory()
{
    dispose(true);
}

void LKDBFactory::loadSkeletonFile(const std::string& path, const std::string& name)
{
    // Returns silently if the name is already known, the file is unreadable or empty, or parsing
    // fails; the parsed data is released if registration throws.
    if (existSkeletonDataInDic(name))
        return;
    const std::vector<char> bytes = readWholeFile(path);
    if (bytes.empty())
        return;
    SkeletonData* data = XMLDataParser::parseSkeletonBuffer(bytes.data(), bytes.size());
    if (!data)
        return;
    try {
        addSkeletonData(data, name);
    } catch (...) {
        data->release();
        throw;
    }
}

TextureAtlasData* LKDBFactory::parseTextureAtlasFile(const std::string& path)
{
    const std::vector<char> bytes = readWholeFile(path);
    if (bytes.empty())
        return nullptr;
    // For example, ui/hero/atlas.xml gives the prefix ui/hero/, and a bare atlas.xml gives an
    // empty prefix; the parser receives it with the buffer.
    const size_t slash = path.rfind('/');
    const std::string prefix = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return XMLDataParser::parseTextureAtlasBuffer(bytes.data(), bytes.size(), prefix.c_str());
}

void LKDBFactory::loadTextureAtlasFile(const std::string& path, const std::string& name)
{
    if (existTextureDataInDic(name))
        return;
    TextureAtlasData* data = parseTextureAtlasFile(path);
    if (!data)
        return;
    auto* atlas = new LKDBTextureAtlas(data);
    try {
        // The empty name makes addTextureAtlas use the atlas's own name, so the name argument only
        // affects the existence check above.
        addTextureAtlas(atlas, std::string());
    } catch (...) {
        delete atlas;
        throw;
    }
}

Armature* LKDBFactory::generateArmature()
{
    // A new engine node, wrapped in LKDBNode, becomes the armature's display container.
    lark::LKNode* node = lark::LKNode::create();
    node->setCascadeOpacityEnabled(true);
    return new Armature(new LKDBNode(node));
}

Slot* LKDBFactory::generateSlot()
{
    return new Slot(new LKDBDisplayBridge());
}

Object* LKDBFactory::generateDisplay(
    ITextureAtlas* textureAtlas, const std::string& textureName, float pivotX, float pivotY)
{
    auto* atlas = dynamic_cast<LKDBTextureAtlas*>(textureAtlas);
    // Atlases of any other ITextureAtlas type produce no display.
    if (!atlas)
        return nullptr;
    const Rectangle region = atlas->getRegion(textureName);
    // Unset pivots that getTextureDisplay could not resolve become 0 here.
    if (isNaN(pivotX))
        pivotX = 0.f;
    if (isNaN(pivotY))
        pivotY = 0.f;
    const float width = static_cast<float>(region.width);
    const float height = static_cast<float>(region.height);
    lark::LKDBAtlasNode* node = lark::LKDBAtlasNode::create(
        atlas->getTextureAtlas(), atlas->getQuadIndex(textureName), lark::LKRect(0.f, 0.f, width, height));
    if (!node)
        return nullptr;
    node->setCascadeOpacityEnabled(true);
    // The file measures the pivot from the top-left, the engine its anchor from the bottom-left.
    node->setAnchorPoint(
        lark::LKPoint(width != 0.f ? pivotX / width : 0.f, height != 0.f ? (height - pivotY) / height : 0.f));
    node->setContentSize(lark::LKSize(width, height));
    return new LKDBNode(node);
}

} // namespace boneKit
