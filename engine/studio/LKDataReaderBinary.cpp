// The binary container encoding of armature exports: the JSON tree's image, walked in place.

#include "studio/LKDataReaderHelper.h"

#include "base/LKGeometry.h"
#include "platform/LKCommon.h"
#include "studio/LKDataReaderText.h"
#include "studio/LKDatas.h"
#include "studio/StudioLoader.h"
#include "studio/StudioNumbers.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace lark::extension {

namespace {

// The type code GetType reports for an object node; isObject compares against it, so the root and
// colour members are only read when their node carries this code.
constexpr int kObjectType = 3;
// Ceiling for the running frame total of early-version tracks, so the sum stays within int range
// when it is cast back into startFrame.
constexpr long long kMaxBinaryTrackFrames = 0x3FFFFFFF;

// One node of a bound container with the loader it reads through.
struct BinaryNode {
    // Resolves the node's stored offsets into names, values and child arrays; every accessor
    // passes it along so children stay bound to the same container.
    const StudioLoader* loader;
    // Null marks an absent node; every accessor checks it and returns an empty result, so chains
    // like child(2).child(0) on a short node yield an empty node rather than reading out of range.
    const stExpStudioNode* node;

    int count() const { return node ? node->GetChildCount() : 0; }
    BinaryNode child(int index) const
    {
        // An index outside 0..count-1 gives a null node instead of pointer arithmetic past the
        // child array.
        if (!node || index < 0 || index >= node->GetChildCount())
            return { loader, nullptr };
        return { loader, node->GetChildArray(loader) + index };
    }
    // Both return "" for a null node, so strcmp and the text-to-number calls always get a valid
    // pointer.
    const char* name() const { return node ? node->GetName(loader) : ""; }
    const char* value() const { return node ? node->GetValue(loader) : ""; }
    // An empty value text counts as no value, which makes floatOf and intOf fall back to their
    // default.
    bool hasValue() const { return *value() != '\0'; }
    bool isObject() const { return node && node->GetType(loader) == kObjectType; }
    bool named(const char* text) const { return node && std::strcmp(name(), text) == 0; }
    // The first member of that name (null node when there is none).
    BinaryNode member(const char* text) const
    {
        // Linear scan over the children; the first match wins and later members of the same name
        // are ignored.
        for (int i = 0; i < count(); ++i) {
            if (child(i).named(text))
                return child(i);
        }
        return { loader, nullptr };
    }
    explicit operator bool() const { return node != nullptr; }
};

// A member's number when it has a value text, else the default.
float floatOf(const BinaryNode& node, float def) { return node.hasValue() ? studioTextToFloat(node.value()) : def; }
// An empty text takes the default, so "cY" with no value reads as scale 1 rather than 0.
int intOf(const BinaryNode& node, int def) { return node.hasValue() ? studioTextToInt(node.value()) : def; }
// True unless the member has a value other than "1".
bool flagOf(const BinaryNode& node) { return !node.hasValue() || std::strcmp(node.value(), "1") == 0; }

// Only an object of exactly four children is read, taken by position as alpha, red, green, blue;
// any other shape leaves the colour fields unchanged, though both callers have already set
// hasColor.
void readColourMembers(const BinaryNode& colour, LKBaseData& data)
{
    if (colour.isObject() && colour.count() == 4) {
        data.a = studioTextToInt(colour.child(0).value());
        data.r = studioTextToInt(colour.child(1).value());
        data.g = studioTextToInt(colour.child(2).value());
        data.b = studioTextToInt(colour.child(3).value());
    }
}

// Reads the node members among the object's members: a member of another name is left alone.
void readBinaryNodeMember(const BinaryNode& member, LKBaseData& data, const DataInfo& info)
{
    // Positions are multiplied by contentScale, so x "10" with a scale of 0.5 stores 5. Skews and
    // scales are stored as read. The colour member is only taken from version 1.1 on; older
    // colours come from readBinaryNodeColourBefore11.
    if (member.named("x"))
        data.x = floatOf(member, 0.0f) * info.contentScale;
    else if (member.named("y"))
        data.y = floatOf(member, 0.0f) * info.contentScale;
    else if (member.named("z"))
        data.zOrder = intOf(member, 0);
    else if (member.named("kX"))
        data.skewX = floatOf(member, 0.0f);
    else if (member.named("kY"))
        data.skewY = floatOf(member, 0.0f);
    else if (member.named("cX"))
        data.scaleX = floatOf(member, 1.0f);
    else if (member.named("cY"))
        data.scaleY = floatOf(member, 1.0f);
    else if (member.named("color") && info.exportVersion >= 1.1f - 1e-6f) {
        data.hasColor = true;
        readColourMembers(member, data);
    }
}

// Exports below 1.1 keep the colour in the node's first child. It returns at once from 1.1 on, so
// the colour is never read by both paths. For example, version 1.0 with a four-child first member
// reads a, r, g, b from it.
void readBinaryNodeColourBefore11(const BinaryNode& node, LKBaseData& data, const DataInfo& info)
{
    if (info.exportVersion >= 1.1f - 1e-6f || node.count() == 0)
        return;
    BinaryNode first = node.child(0);
    if (first.count() > 0) {
        data.hasColor = true;
        readColourMembers(first, data);
    }
}

// The display's name is its first child, its kind the second, and for sprites the skin object sits
// in the third. A null result means the node is skipped by the caller; any other result is a new
// object the caller must release.
LKDisplayData* decodeBinaryDisplay(const BinaryNode& node, const DataInfo& info)
{
    // The kind must come second; anything else is not a display this reader knows.
    if (node.count() < 2 || !node.child(1).named("displayType"))
        return nullptr;
    // A kind outside the three known ones still yields a sprite display, and that unknown number
    // is stored as its displayType.
    const int type = studioTextToInt(node.child(1).value());
    LKDisplayData* display = nullptr;
    switch (type) {
    case LK_DISPLAY_SPRITE: {
        auto* sprite = new LKSpriteDisplayData();
        sprite->name = node.child(0).value();
        // A missing third child or skin gives a null node with count 0, so the loop is skipped and
        // the skin keeps its defaults.
        BinaryNode skin = node.child(2).child(0);
        for (int i = 0; i < skin.count(); ++i) {
            BinaryNode member = skin.child(i);
            // Skin positions take both s_PositionReadScale and contentScale, e.g. 4 × 1 × 2 = 8,
            // whereas bone and frame positions only take contentScale.
            if (member.named("x"))
                sprite->skin.x = floatOf(member, 0.0f) * LKDataReaderHelper::s_PositionReadScale * info.contentScale;
            else if (member.named("y"))
                sprite->skin.y = floatOf(member, 0.0f) * LKDataReaderHelper::s_PositionReadScale * info.contentScale;
            else if (member.named("cX"))
                sprite->skin.scaleX = floatOf(member, 1.0f);
            else if (member.named("cY"))
                sprite->skin.scaleY = floatOf(member, 1.0f);
            else if (member.named("kX"))
                sprite->skin.skewX = floatOf(member, 0.0f);
            else if (member.named("kY"))
                sprite->skin.skewY = floatOf(member, 0.0f);
        }
        display = sprite;
        break;
    }
    case LK_DISPLAY_ARMATURE:
        display = new LKArmatureDisplayData();
        display->name = node.value();
        break;
    case LK_DISPLAY_PARTICLE:
        display = new LKParticleDisplayData();
        for (int i = 0; i < node.count(); ++i) {
            // The particle name is the base path joined to the plist text, e.g. "anim/" +
            // "fire.plist" gives "anim/fire.plist"; a later plist member with a value overwrites
            // an earlier one.
            if (node.child(i).named("plist") && node.child(i).hasValue())
                display->name = info.basePath + node.child(i).value();
        }
        break;
    default:
        display = new LKSpriteDisplayData();
        break;
    }
    display->displayType = type;
    return display;
}

// Transform members are read first and then the pre-1.1 colour, then name, parent and displays in
// a second pass. Displays that decode to null are dropped; each one added has its reference from
// new released once the bone holds it.
LKBoneData* decodeBinaryBone(const BinaryNode& node, const DataInfo& info)
{
    auto* bone = new LKBoneData();
    for (int i = 0; i < node.count(); ++i)
        readBinaryNodeMember(node.child(i), *bone, info);
    readBinaryNodeColourBefore11(node, *bone, info);
    for (int i = 0; i < node.count(); ++i) {
        BinaryNode member = node.child(i);
        if (member.named("name"))
            bone->name = member.value();
        else if (member.named("parent"))
            bone->parent = member.value();
        else if (member.named("display_data")) {
            for (int j = 0; j < member.count(); ++j) {
                if (LKDisplayData* display = decodeBinaryDisplay(member.child(j), info)) {
                    bone->addDisplayData(display);
                    display->release();
                }
            }
        }
    }
    return bone;
}

// Children are taken by position, and info.exportVersion is overwritten with this armature's
// version. The bones here and any animation members later in the root read that value, so with
// several armatures the last one read governs the animations that follow. A node of under two
// children leaves the default version, which is still copied into info.
LKArmatureData* decodeBinaryArmature(const BinaryNode& node, DataInfo& info)
{
    auto* armature = new LKArmatureData();
    // Taken by position: the version second, the name third, the bones fourth.
    if (node.count() >= 2)
        armature->version = studioTextToFloat(node.child(1).value());
    info.exportVersion = armature->version;
    if (node.count() >= 3)
        armature->name = node.child(2).value();
    // A missing fourth child is a null node with no children, giving an armature with no bones.
    BinaryNode bones = node.child(3);
    for (int i = 0; i < bones.count(); ++i) {
        LKBoneData* bone = decodeBinaryBone(bones.child(i), info);
        armature->addBoneData(bone);
        bone->release();
    }
    return armature;
}

LKFrameData* decodeBinaryFrame(const BinaryNode& node, const DataInfo& info)
{
    auto* frame = new LKFrameData();
    const bool early = info.exportVersion < 0.3f - 1e-6f;
    for (int i = 0; i < node.count(); ++i) {
        BinaryNode member = node.child(i);
        readBinaryNodeMember(member, *frame, info);
        if (member.named("twE"))
            frame->easing = tweenTypeFromInt(intOf(member, Linear));
        else if (member.named("dI"))
            frame->displayIndex = intOf(member, 0);
        else if (member.named("bd_src"))
            frame->blendFunc.src = static_cast<uint32_t>(intOf(member, 1));
        else if (member.named("bd_dst"))
            frame->blendFunc.dst = static_cast<uint32_t>(intOf(member, 771));
        else if (member.named("tweenFrame"))
            frame->tweened = flagOf(member);
        else if (member.named("evt"))
            frame->event = member.value();
        else if (member.named("dr") && early)
            frame->duration = std::max(intOf(member, 1), 0);
        else if (member.named("fi") && !early)
            frame->startFrame = intOf(member, 0);
        else if (member.named("twEP") && member.count() > 0) {
            // One float per child of the easing parameter member, with empty children read as 0,
            // passed on with the child count.
            std::vector<float> parameters(static_cast<size_t>(member.count()));
            for (int j = 0; j < member.count(); ++j)
                parameters[j] = floatOf(member.child(j), 0.0f);
            frame->setEasingParams(parameters.data(), member.count());
        }
    }
    // Runs after all members so that an old export's colour from the first child is applied last.
    readBinaryNodeColourBefore11(node, *frame, info);
    return frame;
}

// For versions below 0.3 the frames get consecutive start frames from summed durations. For
// example, durations 3 and 5 give starts 0 and 3 and a track duration of 8. finishTrack is told
// whether the export is below 1.0 and whether it is early.
LKMovementBoneData* decodeBinaryTrack(const BinaryNode& node, const DataInfo& info)
{
    auto* track = new LKMovementBoneData();
    const bool early = info.exportVersion < 0.3f - 1e-6f;
    long long total = 0;
    for (int i = 0; i < node.count(); ++i) {
        BinaryNode member = node.child(i);
        if (member.named("name")) {
            track->name = member.value();
        } else if (member.named("dl")) {
            track->delay = floatOf(member, 0.0f);
        } else if (member.named("frame_data")) {
            for (int j = 0; j < member.count(); ++j) {
                LKFrameData* frame = decodeBinaryFrame(member.child(j), info);
                if (early) {
                    // total never exceeds kMaxBinaryTrackFrames, so this cast keeps the value.
                    frame->startFrame = static_cast<int>(total);
                    total = std::min(total + frame->duration, kMaxBinaryTrackFrames);
                    track->duration = static_cast<float>(total);
                }
                track->addFrameData(frame);
                frame->release();
            }
        }
    }
    LKDataReaderHelper::finishTrack(*track, info.exportVersion < 1.0f - 1e-6f, early);
    return track;
}

// Members are matched by name in any order. lp uses flagOf, so a missing value or "1" loops and
// "0" does not.
LKMovementData* decodeBinaryMovement(const BinaryNode& node, const DataInfo& info)
{
    auto* movement = new LKMovementData();
    for (int i = 0; i < node.count(); ++i) {
        BinaryNode member = node.child(i);
        if (member.named("name"))
            movement->name = member.value();
        else if (member.named("lp"))
            movement->loop = flagOf(member);
        else if (member.named("drTW"))
            movement->tweenFrames = intOf(member, 0);
        else if (member.named("to"))
            movement->blendInFrames = intOf(member, 0);
        else if (member.named("dr"))
            movement->duration = intOf(member, 0);
        else if (member.named("sc"))
            movement->scale = floatOf(member, 1.0f);
        else if (member.named("twE"))
            movement->easing = tweenTypeFromInt(intOf(member, Linear));
        else if (member.named("mov_bone_data")) {
            for (int j = 0; j < member.count(); ++j) {
                LKMovementBoneData* track = decodeBinaryTrack(member.child(j), info);
                movement->addMovementBoneData(track);
                track->release();
            }
        }
    }
    return movement;
}

LKAnimationData* decodeBinaryAnimation(const BinaryNode& node, const DataInfo& info)
{
    auto* animation = new LKAnimationData();
    for (int i = 0; i < node.count(); ++i) {
        BinaryNode member = node.child(i);
        if (member.named("name")) {
            animation->name = member.value();
        } else if (member.named("mov_data")) {
            for (int j = 0; j < member.count(); ++j) {
                LKMovementData* movement = decodeBinaryMovement(member.child(j), info);
                animation->addMovement(movement);
                movement->release();
            }
        }
    }
    return animation;
}

// Width, height and anchors default to the record's current values, so an empty text keeps what
// the constructor set. Each contour's "vertex" children are walked from last to first, so the
// contour holds them in reverse file order. The first two children of a vertex are x and y, stored
// unnegated, unlike the XML contour reader.
LKTextureData* decodeBinaryTexture(const BinaryNode& node)
{
    auto* texture = new LKTextureData();
    for (int i = 0; i < node.count(); ++i) {
        BinaryNode member = node.child(i);
        if (member.named("name")) {
            texture->name = member.value();
        } else if (member.named("width")) {
            texture->width = floatOf(member, texture->width);
        } else if (member.named("height")) {
            texture->height = floatOf(member, texture->height);
        } else if (member.named("pX")) {
            texture->anchorX = floatOf(member, texture->anchorX);
        } else if (member.named("pY")) {
            texture->anchorY = floatOf(member, texture->anchorY);
        } else if (member.named("contour_data")) {
            for (int j = 0; j < member.count(); ++j) {
                auto* contour = new LKContourData();
                BinaryNode vertices = member.child(j).member("vertex");
                for (int k = vertices.count() - 1; k >= 0; --k) {
                    BinaryNode vertex = vertices.child(k);
                    LKPoint point(studioTextToFloat(vertex.child(0).value()), studioTextToFloat(vertex.child(1).value()));
                    contour->addVertex(&point);
                }
                texture->addContourData(contour);
                contour->release();
            }
        }
    }
    return texture;
}

} // namespace

// Null or empty input returns without touching info. Every BinaryNode here points into the local
// loader and is used only during this call; names and values are copied into std::string fields,
// so the records outlive it.
void LKDataReaderHelper::addDataFromBinaryCache(const char* bytes, size_t length, DataInfo& info)
{
    if (!bytes || length == 0)
        return;
    StudioLoader loader;
    if (!loader.ReadStudioBinBuff(reinterpret_cast<const unsigned char*>(bytes), length)) {
        LKLog("LKDataReaderHelper: \"%s\" is not a readable binary export", info.filePath.c_str());
        return;
    }
    BinaryNode root { &loader, loader.GetRootNode() };
    if (!root.isObject())
        return;
    // Reset before the members are walked, so content_scale only affects members that come after
    // it in the root; armatures listed before it are read at scale 1.
    info.contentScale = 1.0f;
    for (int i = 0; i < root.count(); ++i) {
        BinaryNode member = root.child(i);
        if (member.named("content_scale")) {
            info.contentScale = studioTextToFloat(member.value());
        } else if (member.named("armature_data")) {
            for (int j = 0; j < member.count(); ++j)
                info.decoded.armatures.push_back(decodeBinaryArmature(member.child(j), info));
        } else if (member.named("animation_data")) {
            for (int j = 0; j < member.count(); ++j)
                info.decoded.animations.push_back(decodeBinaryAnimation(member.child(j), info));
        } else if (member.named("texture_data")) {
            for (int j = 0; j < member.count(); ++j)
                info.decoded.textures.push_back(decodeBinaryTexture(member.child(j)));
        } else if (member.named("config_file_path")) {
            // Each sheet name is the child's value with its last extension cut off, e.g.
            // "hero.plist" becomes "hero". The first empty value ends the list. registerDecoded
            // turns these names into plist and png paths.
            for (int j = 0; j < member.count(); ++j) {
                if (!member.child(j).hasValue())
                    break;
                std::string sheet = member.child(j).value();
                const size_t dot = sheet.find_last_of('.');
                if (dot != std::string::npos)
                    sheet.erase(dot);
                info.decoded.sheets.push_back(sheet);
            }
        }
    }
}

} // namespace lark::extension
