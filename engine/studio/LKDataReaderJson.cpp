// The JSON encoding of armature exports, read through the editors' JSON getters.

#include "studio/LKDataReaderHelper.h"

#include "base/LKArray.h"
#include "base/LKGeometry.h"
#include "platform/LKCommon.h"
#include "studio/DictionaryHelper.h"
#include "studio/LKDataReaderText.h"
#include "studio/LKDatas.h"
#include "studio/StudioJson.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <vector>

namespace lark::extension {

namespace {

using rapidjson::Value;

// Half a turn in radians; finishTrack moves a skew by two of these when it differs from its
// neighbour's by more than this.
constexpr double kJsonPi = 3.14159265358979323846;
// Caps the running total of frame durations in early exports so that casting the total to int for
// startFrame stays in range.
constexpr long long kMaxJsonTrackFrames = 0x3FFFFFFF;

// Every JSON read in this file goes through the one shared DictionaryHelper.
DictionaryHelper& armatureJson() { return *DictionaryHelper::shareHelper(); }

// Gives an empty string when the getter yields null for a missing key.
std::string stringOf(const Value& root, const char* key)
{
    const char* text = armatureJson().getStringValue_json(root, key);
    return text ? text : "";
}

// Fills the transform shared by bones and frames. Positions are scaled by the file's content
// scale, but skews and scales are not, and scales default to 1. When the node carries no colour,
// the colour is left as it was and hasColor is not set.
void readJsonNode(const Value& node, LKBaseData& data, const DataInfo& info)
{
    DictionaryHelper& h = armatureJson();
    data.x = h.getFloatValue_json(node, "x") * info.contentScale;
    data.y = h.getFloatValue_json(node, "y") * info.contentScale;
    data.zOrder = h.getIntValue_json(node, "z");
    data.skewX = h.getFloatValue_json(node, "kX");
    data.skewY = h.getFloatValue_json(node, "kY");
    data.scaleX = h.getFloatValue_json(node, "cX", 1.0f);
    data.scaleY = h.getFloatValue_json(node, "cY", 1.0f);

    const Value* colour = nullptr;
    // The epsilon lets a float version of 1.1 still count. From that version the colour is a
    // "color" object; before it, the node itself is an array whose first element holds the colour.
    if (info.exportVersion >= 1.1f - 1e-6f) {
        if (h.checkObjectExist_json(node, "color"))
            colour = &h.getSubDictionary_json(node, "color");
    } else if (node.IsArray() && node.Size() > 0) {
        colour = &h.getSubDictionary_json(node, 0);
    }
    if (colour) {
        // Channels missing from the colour object default to 255.
        data.a = h.getIntValue_json(*colour, "a", 255);
        data.r = h.getIntValue_json(*colour, "r", 255);
        data.g = h.getIntValue_json(*colour, "g", 255);
        data.b = h.getIntValue_json(*colour, "b", 255);
        data.hasColor = true;
    }
}

LKDisplayData* decodeJsonDisplay(const Value& node, const DataInfo& info)
{
    DictionaryHelper& h = armatureJson();
    // A missing displayType means a sprite. An unknown type also yields an unnamed sprite record,
    // but that record keeps the unknown number as its displayType.
    const int type = h.getIntValue_json(node, "displayType", LK_DISPLAY_SPRITE);
    LKDisplayData* display = nullptr;
    switch (type) {
    case LK_DISPLAY_SPRITE: {
        auto* sprite = new LKSpriteDisplayData();
        sprite->name = stringOf(node, "name");
        // Reads the first element of skin_data; when there is none, the skin keeps its default
        // transform. Skin positions take both the process-wide read scale and the content scale.
        const Value& skin = h.getSubDictionary_json(node, "skin_data", 0);
        if (!skin.IsNull()) {
            sprite->skin.x = h.getFloatValue_json(skin, "x") * LKDataReaderHelper::s_PositionReadScale
                * info.contentScale;
            sprite->skin.y = h.getFloatValue_json(skin, "y") * LKDataReaderHelper::s_PositionReadScale
                * info.contentScale;
            sprite->skin.scaleX = h.getFloatValue_json(skin, "cX", 1.0f);
            sprite->skin.scaleY = h.getFloatValue_json(skin, "cY", 1.0f);
            sprite->skin.skewX = h.getFloatValue_json(skin, "kX");
            sprite->skin.skewY = h.getFloatValue_json(skin, "kY");
        }
        display = sprite;
        break;
    }
    case LK_DISPLAY_ARMATURE:
        display = new LKArmatureDisplayData();
        display->name = stringOf(node, "name");
        break;
    case LK_DISPLAY_PARTICLE:
        display = new LKParticleDisplayData();
        // Particle names become paths under the export's folder.
        display->name = info.basePath + stringOf(node, "plist");
        break;
    default:
        display = new LKSpriteDisplayData();
        break;
    }
    display->displayType = type;
    return display;
}

LKFrameData* decodeJsonFrame(const Value& node, const DataInfo& info)
{
    DictionaryHelper& h = armatureJson();
    auto* frame = new LKFrameData();
    readJsonNode(node, *frame, info);
    frame->easing = tweenTypeFromInt(h.getIntValue_json(node, "twE", Linear));
    // Easing parameters are copied only when the array is non-empty; an unreadable entry reads as
    // 0.
    const int parameterCount = h.getArrayCount_json(node, "twEP");
    if (parameterCount > 0) {
        std::vector<float> parameters(static_cast<size_t>(parameterCount));
        for (int i = 0; i < parameterCount; ++i)
            parameters[i] = h.getFloatValueFromArray_json(node, "twEP", i, 0.0f);
        frame->setEasingParams(parameters.data(), parameterCount);
    }
    frame->displayIndex = h.getIntValue_json(node, "dI");
    frame->blendFunc.src = static_cast<uint32_t>(h.getIntValue_json(node, "bd_src", 1));
    frame->blendFunc.dst = static_cast<uint32_t>(h.getIntValue_json(node, "bd_dst", 771));
    frame->tweened = h.getBooleanValue_json(node, "tweenFrame", true);
    frame->event = stringOf(node, "evt");
    // Exports before 0.3 give each frame a duration (default 1, negatives clamped to 0) and leave
    // startFrame for decodeJsonTrack to fill in. Later exports give the start frame directly.
    if (info.exportVersion < 0.3f - 1e-6f)
        frame->duration = std::max(h.getIntValue_json(node, "dr", 1), 0);
    else
        frame->startFrame = h.getIntValue_json(node, "fi");
    return frame;
}

LKMovementBoneData* decodeJsonTrack(const Value& node, const DataInfo& info)
{
    DictionaryHelper& h = armatureJson();
    auto* track = new LKMovementBoneData();
    track->name = stringOf(node, "name");
    track->delay = h.getFloatValue_json(node, "dl");
    // Before 0.3, start frames are the running sum of durations. For example, durations 2, 3 and 4
    // give starts 0, 2 and 5 and a track duration of 9.
    const bool early = info.exportVersion < 0.3f - 1e-6f;
    long long total = 0;
    const int count = h.getArrayCount_json(node, "frame_data");
    for (int i = 0; i < count; ++i) {
        LKFrameData* frame = decodeJsonFrame(h.getSubDictionary_json(node, "frame_data", i), info);
        if (early) {
            frame->startFrame = static_cast<int>(total);
            total = std::min(total + frame->duration, kMaxJsonTrackFrames);
            track->duration = static_cast<float>(total);
        }
        track->addFrameData(frame);
        // Drops the reference from new, leaving the one held by the track's frame array.
        frame->release();
    }
    // Skews are normalised for exports before 1.0. Only early exports get a closing frame, because
    // only they set the track's duration.
    LKDataReaderHelper::finishTrack(*track, info.exportVersion < 1.0f - 1e-6f, early);
    return track;
}

LKMovementData* decodeJsonMovement(const Value& node, const DataInfo& info)
{
    DictionaryHelper& h = armatureJson();
    auto* movement = new LKMovementData();
    movement->name = stringOf(node, "name");
    movement->duration = h.getIntValue_json(node, "dr");
    movement->blendInFrames = h.getIntValue_json(node, "to");
    movement->tweenFrames = h.getIntValue_json(node, "drTW");
    movement->loop = h.getBooleanValue_json(node, "lp", true);
    // sc is read only when the movement has a dr field; otherwise the scale is 1.
    movement->scale = h.checkObjectExist_json(node, "dr") ? h.getFloatValue_json(node, "sc", 1.0f) : 1.0f;
    movement->easing = tweenTypeFromInt(h.getIntValue_json(node, "twE", Linear));
    const int count = h.getArrayCount_json(node, "mov_bone_data");
    for (int i = 0; i < count; ++i) {
        LKMovementBoneData* track = decodeJsonTrack(h.getSubDictionary_json(node, "mov_bone_data", i), info);
        // Tracks are keyed by bone name, so a second track for the same bone replaces the first.
        movement->addMovementBoneData(track);
        track->release();
    }
    return movement;
}

LKArmatureData* decodeJsonArmature(const Value& node, DataInfo& info)
{
    DictionaryHelper& h = armatureJson();
    auto* armature = new LKArmatureData();
    armature->name = stringOf(node, "name");
    armature->version = h.getFloatValue_json(node, "version", 0.1f);
    // Every later decode of this file reads info.exportVersion, so an armature's version governs
    // the animations decoded after it. With several armatures, the last armature's version applies
    // to every animation.
    info.exportVersion = armature->version;
    const int count = h.getArrayCount_json(node, "bone_data");
    for (int i = 0; i < count; ++i) {
        const Value& boneNode = h.getSubDictionary_json(node, "bone_data", i);
        auto* bone = new LKBoneData();
        readJsonNode(boneNode, *bone, info);
        bone->name = stringOf(boneNode, "name");
        bone->parent = stringOf(boneNode, "parent");
        const int displays = h.getArrayCount_json(boneNode, "display_data");
        for (int j = 0; j < displays; ++j) {
            LKDisplayData* display = decodeJsonDisplay(h.getSubDictionary_json(boneNode, "display_data", j), info);
            bone->addDisplayData(display);
            display->release();
        }
        // Bones are keyed by name, so a duplicate name replaces the earlier bone.
        armature->addBoneData(bone);
        bone->release();
    }
    return armature;
}

LKAnimationData* decodeJsonAnimation(const Value& node, const DataInfo& info)
{
    DictionaryHelper& h = armatureJson();
    auto* animation = new LKAnimationData();
    animation->name = stringOf(node, "name");
    const int count = h.getArrayCount_json(node, "mov_data");
    for (int i = 0; i < count; ++i) {
        LKMovementData* movement = decodeJsonMovement(h.getSubDictionary_json(node, "mov_data", i), info);
        animation->addMovement(movement);
        movement->release();
    }
    return animation;
}

LKTextureData* decodeJsonTexture(const Value& node)
{
    DictionaryHelper& h = armatureJson();
    auto* texture = new LKTextureData();
    texture->name = stringOf(node, "name");
    texture->width = h.getFloatValue_json(node, "width");
    texture->height = h.getFloatValue_json(node, "height");
    texture->anchorX = h.getFloatValue_json(node, "pX");
    texture->anchorY = h.getFloatValue_json(node, "pY");
    const int count = h.getArrayCount_json(node, "contour_data");
    for (int i = 0; i < count; ++i) {
        const Value& contourNode = h.getSubDictionary_json(node, "contour_data", i);
        auto* contour = new LKContourData();
        // The file lists the vertices the other way round.
        for (int j = h.getArrayCount_json(contourNode, "vertex") - 1; j >= 0; --j) {
            // Reading from the last index down stores file vertices A, B, C as C, B, A.
            const Value& vertexNode = h.getSubDictionary_json(contourNode, "vertex", j);
            LKPoint vertex(h.getFloatValue_json(vertexNode, "x"), h.getFloatValue_json(vertexNode, "y"));
            // addVertex copies the coordinates, so this stack point need not outlive the call.
            contour->addVertex(&vertex);
        }
        texture->addContourData(contour);
        contour->release();
    }
    return texture;
}

} // namespace

// Works on the track's frames in place; both steps do nothing for an empty track.
void LKDataReaderHelper::finishTrack(LKMovementBoneData& track, bool normaliseSkews, bool closeTrack)
{
    LKArray* frames = track.frames;
    if (normaliseSkews) {
        // Skews move by whole turns so that neighbouring key frames take the shorter way.
        for (int i = static_cast<int>(frames->count()) - 1; i > 0; --i) {
            auto* frame = static_cast<LKFrameData*>(frames->objectAtIndex(i));
            auto* previous = static_cast<LKFrameData*>(frames->objectAtIndex(i - 1));
            // Walking back from the end, each frame's predecessor is moved by one turn when the
            // two differ by more than half a turn. The moved value is then compared with its own
            // predecessor on the next step. For example, a predecessor of 3.0 before a frame of
            // -3.0 differs by -6.0, so it becomes about -3.28, now 0.28 from the frame.
            const double differenceX = static_cast<double>(frame->skewX) - previous->skewX;
            const double differenceY = static_cast<double>(frame->skewY) - previous->skewY;
            if (differenceX < -kJsonPi || differenceX > kJsonPi)
                previous->skewX = static_cast<float>(differenceX < 0 ? previous->skewX - 2 * kJsonPi
                                                                     : previous->skewX + 2 * kJsonPi);
            if (differenceY < -kJsonPi || differenceY > kJsonPi)
                previous->skewY = static_cast<float>(differenceY < 0 ? previous->skewY - 2 * kJsonPi
                                                                     : previous->skewY + 2 * kJsonPi);
        }
    }
    if (closeTrack && frames->count() > 0) {
        auto* closing = new LKFrameData();
        // copy takes the last frame's transform, duration, easing, blend and tween flag, but not
        // its start frame or event. The start frame becomes the track duration, truncated to int.
        closing->copy(static_cast<LKFrameData*>(frames->lastObject()));
        closing->startFrame = readertext::truncate(track.duration);
        track.addFrameData(closing);
        closing->release();
    }
}

void LKDataReaderHelper::addDataFromJsonCache(const char* text, size_t length, DataInfo& info)
{
    // Null or empty text leaves info.decoded untouched.
    if (!text || length == 0)
        return;
    rapidjson::Document document;
    // A parse failure or a root that is not an object logs a message and decodes nothing.
    if (!parseStudioJson(document, text, length) || !document.IsObject()) {
        LKLog("LKDataReaderHelper: \"%s\" is not a JSON export", info.filePath.c_str());
        return;
    }
    DictionaryHelper& h = armatureJson();
    // The file's content scale replaces whatever the caller set. It is read before any record, so
    // every position uses it.
    info.contentScale = h.getFloatValue_json(document, "content_scale", 1.0f);

    // Armatures are decoded first because decoding them sets info.exportVersion, which the
    // animations are then decoded with.
    for (int i = 0, n = h.getArrayCount_json(document, "armature_data"); i < n; ++i)
        info.decoded.armatures.push_back(decodeJsonArmature(h.getSubDictionary_json(document, "armature_data", i), info));
    for (int i = 0, n = h.getArrayCount_json(document, "animation_data"); i < n; ++i)
        info.decoded.animations.push_back(
            decodeJsonAnimation(h.getSubDictionary_json(document, "animation_data", i), info));
    for (int i = 0, n = h.getArrayCount_json(document, "texture_data"); i < n; ++i)
        info.decoded.textures.push_back(decodeJsonTexture(h.getSubDictionary_json(document, "texture_data", i)));

    for (int i = 0, n = h.getArrayCount_json(document, "config_file_path"); i < n; ++i) {
        // The first entry that is not a string ends the list, and any later entries are dropped.
        const char* path = h.getStringValueFromArray_json(document, "config_file_path", i);
        if (!path)
            break;
        std::string sheet = path;
        // Everything from the last dot on is dropped, so "sheets/hero.png" becomes "sheets/hero".
        const size_t dot = sheet.find_last_of('.');
        if (dot != std::string::npos)
            sheet.erase(dot);
        info.decoded.sheets.push_back(sheet);
    }
}

} // namespace lark::extension
