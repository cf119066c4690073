/*
 * Turns skeleton and texture-atlas XML into the record types of SkeletonData.h by walking the
 * element tree from the top down. A skeleton root holds armatures, and each armature holds bones,
 * skins (slots, then displays) and animations (main frames plus named transform timelines). Frame
 * counts are divided by the root's frame rate, so durations and positions come out in seconds.
 * Angles are converted from degrees to radians. Inside an armature, bones and skins are parsed,
 * checked, transformed and sorted before any animation is read, because each animation is fitted
 * against that finished armature.
 */
#include "skeleton/XMLDataParser.h"

#include "skeleton/SkeletonData.h"

#include <tinyxml2.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

using tinyxml2::XMLElement;

namespace boneKit {

// Element names are matched with FirstChildElement and NextSiblingElement, so each must equal the
// tag in the document exactly, case included.
const char* const ConstValues::BONE_KIT = "boneKit";
const char* const ConstValues::ARMATURE = "armature";
const char* const ConstValues::SKIN = "skin";
const char* const ConstValues::BONE = "bone";
const char* const ConstValues::SLOT = "slot";
const char* const ConstValues::DISPLAY = "display";
const char* const ConstValues::ANIMATION = "animation";
const char* const ConstValues::TIMELINE = "timeline";
const char* const ConstValues::FRAME = "frame";
const char* const ConstValues::TRANSFORM = "transform";
const char* const ConstValues::COLOR_TRANSFORM = "colorTransform";
const char* const ConstValues::TEXTURE_ATLAS = "TextureAtlas";
const char* const ConstValues::SUB_TEXTURE = "SubTexture";
// Multiplies degree values from the document: a skX of 90 becomes 90 × PI/180, a quarter turn in
// radians.
const float ConstValues::ANGLE_TO_RADIAN = TransformUtil::PI / 180.f;

namespace {

std::string text(const XMLElement* e, const char* name)
{
    // An absent attribute yields an empty string, so callers cannot tell a missing attribute from
    // an empty one.
    const char* value = e->Attribute(name);
    return value ? std::string(value) : std::string();
}

double number(const XMLElement* e, const char* name, double def = 0.0)
{
    // tinyxml2 leaves the value untouched when the attribute is absent or not a number, so def
    // comes back in both cases; integer below behaves the same way.
    double value = def;
    e->QueryDoubleAttribute(name, &value);
    return value;
}

int integer(const XMLElement* e, const char* name, int def = 0)
{
    int value = def;
    e->QueryIntAttribute(name, &value);
    return value;
}

// "NaN" gives no tween, a number its easing, nothing linear.
float easing(const XMLElement* e)
{
    const char* value = e->Attribute("tweenEasing");
    if (!value)
        return 0.f;
    // Only the exact, case-sensitive text NaN selects NaN. Any other present value is parsed as a
    // number, and one that fails to parse falls back to 0.
    if (std::strcmp(value, "NaN") == 0)
        return NaN;
    return static_cast<float>(number(e, "tweenEasing"));
}

void parseTransform(const XMLElement* element, DBTransform* transform, Point* pivot)
{
    // A missing transform child leaves both outputs as they were.
    if (!element)
        return;
    if (transform) {
        transform->x = static_cast<float>(number(element, "x"));
        transform->y = static_cast<float>(number(element, "y"));
        transform->skewX = static_cast<float>(number(element, "skX") * ConstValues::ANGLE_TO_RADIAN);
        transform->skewY = static_cast<float>(number(element, "skY") * ConstValues::ANGLE_TO_RADIAN);
        transform->scaleX = static_cast<float>(number(element, "scX"));
        transform->scaleY = static_cast<float>(number(element, "scY"));
    }
    if (pivot) {
        pivot->x = static_cast<float>(number(element, "pX"));
        pivot->y = static_cast<float>(number(element, "pY"));
    }
}

void parseFrame(const XMLElement* e, Frame* frame, unsigned frameRate)
{
    // Durations arrive as frame counts: 12 at a rate of 24 becomes 0.5 s, and a missing duration
    // gives 0.
    frame->duration = static_cast<float>(number(e, "duration") / frameRate);
    frame->action = text(e, "action");
    frame->event = text(e, "event");
    frame->sound = text(e, "sound");
}

Frame* parseMainFrame(const XMLElement* e, unsigned frameRate)
{
    auto* frame = new Frame();
    parseFrame(e, frame, frameRate);
    return frame;
}

Frame* parseTransformFrame(const XMLElement* e, unsigned frameRate)
{
    auto* frame = new TransformFrame();
    parseFrame(e, frame, frameRate);
    // Hidden only when hide is exactly 1; an absent attribute or any other number keeps the frame
    // visible.
    frame->visible = integer(e, "hide") != 1;
    frame->tweenEasing = easing(e);
    frame->tweenRotate = toInt(number(e, "tweenRotate"));
    frame->displayIndex = toInt(number(e, "displayIndex"));
    frame->zOrder = static_cast<float>(number(e, "z"));
    parseTransform(e->FirstChildElement(ConstValues::TRANSFORM), &frame->global, &frame->pivot);
    // Both start from the same parsed values; without this copy, transform would keep its
    // constructed defaults.
    frame->transform = frame->global;
    // A colour is allocated only when the child exists; frames without one keep whatever color the
    // constructor set.
    if (const XMLElement* c = e->FirstChildElement(ConstValues::COLOR_TRANSFORM)) {
        frame->color = new ColorTransform();
        ColorTransform& color = *frame->color;
        color.alphaOffset = static_cast<float>(number(c, "aO"));
        color.redOffset = static_cast<float>(number(c, "rO"));
        color.greenOffset = static_cast<float>(number(c, "gO"));
        color.blueOffset = static_cast<float>(number(c, "bO"));
        // Multipliers are stored as percentages: an aM of 50 becomes 0.5, and a missing one
        // becomes 0, not 1.
        color.alphaMultiplier = static_cast<float>(number(c, "aM") * 0.01);
        color.redMultiplier = static_cast<float>(number(c, "rM") * 0.01);
        color.greenMultiplier = static_cast<float>(number(c, "gM") * 0.01);
        color.blueMultiplier = static_cast<float>(number(c, "bM") * 0.01);
    }
    return frame;
}

void parseTimeline(const XMLElement* element, Timeline* timeline, Frame* (*reader)(const XMLElement*, unsigned),
    unsigned frameRate)
{
    // Positions are running sums of the preceding durations: frames of 0.25 s and 0.5 s start at 0
    // and 0.25.
    float position = 0.f;
    for (const XMLElement* e = element->FirstChildElement(ConstValues::FRAME); e;
         e = e->NextSiblingElement(ConstValues::FRAME)) {
        Frame* frame = reader(e, frameRate);
        frame->position = position;
        timeline->addFrame(frame);
        position += frame->duration;
    }
    // The last frame is stretched or shrunk to end exactly at the timeline's duration, which the
    // caller must set beforehand. With duration 1.0 and the last frame at 0.25, its duration
    // becomes 0.75. An empty timeline is left untouched.
    if (!timeline->frameList.empty()) {
        Frame* last = timeline->frameList.back();
        last->duration = timeline->duration - last->position;
    }
}

TransformTimeline* parseTransformTimeline(const XMLElement* e, float duration, unsigned frameRate)
{
    // Owned by unique_ptr until it is returned, so a throw while frames are parsed does not leak
    // it.
    std::unique_ptr<TransformTimeline> timeline(new TransformTimeline());
    // Set before parseTimeline, which reads it to size the last frame.
    timeline->duration = duration;
    parseTimeline(e, timeline.get(), parseTransformFrame, frameRate);
    timeline->scale = static_cast<float>(number(e, "scale"));
    timeline->offset = static_cast<float>(number(e, "offset"));
    return timeline.release();
}

AnimationData* parseAnimationData(const XMLElement* e, ArmatureData* armatureData, unsigned frameRate)
{
    std::unique_ptr<AnimationData> animation(new AnimationData());
    animation->name = text(e, "name");
    animation->frameRate = frameRate;
    animation->loop = integer(e, "loop");
    animation->setFadeInTime(static_cast<float>(number(e, "fadeInTime")));
    // Converted to seconds before parseTimeline runs; that call uses it for the last main frame,
    // and it is passed on to every transform timeline.
    animation->duration = static_cast<float>(number(e, "duration") / frameRate);
    animation->scale = static_cast<float>(number(e, "scale"));
    animation->tweenEasing = easing(e);
    parseTimeline(e, animation.get(), parseMainFrame, frameRate);
    for (const XMLElement* t = e->FirstChildElement(ConstValues::TIMELINE); t;
         t = t->NextSiblingElement(ConstValues::TIMELINE)) {
        TransformTimeline* timeline = parseTransformTimeline(t, animation->duration, frameRate);
        // Timelines are keyed by name. When a name repeats, the later timeline wins and the
        // earlier one is deleted, except the shared HIDE_TIMELINE object, which is never freed
        // here.
        TransformTimeline*& entry = animation->timelines[text(t, "name")];
        if (entry && entry != &TransformTimeline::HIDE_TIMELINE)
            delete entry;
        entry = timeline;
    }
    // Both helpers receive the armature, whose bones parseArmatureData has by then checked,
    // transformed and sorted.
    DBDataUtil::addHideTimeline(animation.get(), armatureData);
    DBDataUtil::transformAnimationData(animation.get(), armatureData);
    return animation.release();
}

BoneData* parseBoneData(const XMLElement* e)
{
    auto* bone = new BoneData();
    bone->name = text(e, "name");
    bone->parent = text(e, "parent");
    bone->length = static_cast<float>(number(e, "length"));
    // Read with strtol in base 10, and only when present. Text that starts with no digits gives 0,
    // text after the digits is ignored, and an absent attribute keeps the constructor's mode.
    if (const char* mode = e->Attribute("scaleMode"))
        bone->scaleMode = toInt(static_cast<double>(std::strtol(mode, nullptr, 10)));
    const char* fixed = e->Attribute("fixedRotation");
    // True for any non-empty value other than the exact strings 0, false and no. The comparison is
    // case-sensitive, so False and 2 both mean true.
    bone->fixedRotation = fixed && *fixed && std::strcmp(fixed, "0") != 0 && std::strcmp(fixed, "false") != 0
        && std::strcmp(fixed, "no") != 0;
    parseTransform(e->FirstChildElement(ConstValues::TRANSFORM), &bone->global, nullptr);
    bone->transform = bone->global;
    return bone;
}

DisplayData* parseDisplayData(const XMLElement* e, SkeletonData* skeleton)
{
    auto* display = new DisplayData();
    display->name = text(e, "name");
    display->type = text(e, "type");
    // Any type other than the armature type, including an empty or unknown one, is treated as an
    // image.
    if (display->type != DisplayData::ARMATURE)
        display->type = DisplayData::IMAGE;
    // The pivot first comes from the skeleton's lookup for this display name. A transform child
    // then overwrites it with pX and pY, which default to 0.
    display->pivot = skeleton->addSubTexturePivot(0.f, 0.f, display->name);
    parseTransform(e->FirstChildElement(ConstValues::TRANSFORM), &display->transform, &display->pivot);
    return display;
}

SlotData* parseSlotData(const XMLElement* e, SkeletonData* skeleton)
{
    auto* slot = new SlotData();
    slot->name = text(e, "name");
    slot->parent = text(e, "parent");
    slot->zOrder = static_cast<float>(number(e, "z"));
    if (const char* mode = e->Attribute("blendMode"))
        slot->blendMode = mode;
    for (const XMLElement* d = e->FirstChildElement(ConstValues::DISPLAY); d;
         d = d->NextSiblingElement(ConstValues::DISPLAY))
        slot->addDisplayData(parseDisplayData(d, skeleton));
    return slot;
}

SkinData* parseSkinData(const XMLElement* e, SkeletonData* skeleton)
{
    auto* skin = new SkinData();
    skin->name = text(e, "name");
    for (const XMLElement* s = e->FirstChildElement(ConstValues::SLOT); s; s = s->NextSiblingElement(ConstValues::SLOT))
        skin->addSlotData(parseSlotData(s, skeleton));
    return skin;
}

// A parent chain that comes back to a bone would make every walk up the tree endless.
void checkBoneChains(const ArmatureData* armature)
{
    // A chain with no loop has at most count parent steps, so one step more proves a cycle. For
    // bones A and B naming each other, with count 2, the walk from A counts 1, 2, then 3 and
    // throws. A lookup that yields null ends the walk.
    const size_t count = armature->boneDataList.size();
    for (const BoneData* bone : armature->boneDataList) {
        size_t steps = 0;
        for (const BoneData* walk = bone; walk && !walk->parent.empty(); walk = armature->getBoneData(walk->parent))
            if (++steps > count)
                throw std::invalid_argument("bone parent chain loops");
    }
}

ArmatureData* parseArmatureData(const XMLElement* e, SkeletonData* skeleton, unsigned frameRate)
{
    // The unique_ptr frees the armature if a later step throws, such as checkBoneChains on a
    // looping chain.
    std::unique_ptr<ArmatureData> armature(new ArmatureData());
    armature->name = text(e, "name");
    for (const XMLElement* b = e->FirstChildElement(ConstValues::BONE); b; b = b->NextSiblingElement(ConstValues::BONE))
        armature->addBoneData(parseBoneData(b));
    for (const XMLElement* s = e->FirstChildElement(ConstValues::SKIN); s; s = s->NextSiblingElement(ConstValues::SKIN))
        armature->addSkinData(parseSkinData(s, skeleton));
    // Checked before the armature is transformed and sorted, so those steps never see a looping
    // chain.
    checkBoneChains(armature.get());
    DBDataUtil::transformArmatureData(armature.get());
    armature->sortBoneDataList();
    // Animations come last, because parseAnimationData passes this finished armature to the
    // hide-timeline and transform helpers.
    for (const XMLElement* a = e->FirstChildElement(ConstValues::ANIMATION); a;
         a = a->NextSiblingElement(ConstValues::ANIMATION))
        armature->addAnimationData(parseAnimationData(a, armature.get(), frameRate));
    return armature.release();
}

tinyxml2::XMLDocument* newDocument()
{
    // Entities are processed, and whitespace in text is kept as written.
    return new tinyxml2::XMLDocument(true, tinyxml2::PRESERVE_WHITESPACE);
}

} // namespace

SkeletonData* XMLDataParser::parseSkeletonData(const XMLElement* root)
{
    const char* version = root->Attribute("version");
    // The version must match DATA_VERSION exactly; an absent or different version throws before
    // anything is allocated.
    if (!version || std::strcmp(version, BoneKit::DATA_VERSION) != 0)
        throw std::invalid_argument("Nonsupport version!");
    const int frameRate = integer(root, "frameRate");
    // Every frame count is divided by the rate: zero or less would make durations meaningless.
    if (frameRate <= 0)
        throw std::invalid_argument("invalid frame rate");
    // Held by unique_ptr so that an exception from any armature frees the skeleton.
    std::unique_ptr<SkeletonData> skeleton(new SkeletonData());
    skeleton->name = text(root, "name");
    for (const XMLElement* a = root->FirstChildElement(ConstValues::ARMATURE); a;
         a = a->NextSiblingElement(ConstValues::ARMATURE))
        skeleton->addArmatureData(parseArmatureData(a, skeleton.get(), static_cast<unsigned>(frameRate)));
    return skeleton.release();
}

TextureAtlasData* XMLDataParser::parseTextureAtlasData(const XMLElement* root, float scale)
{
    std::unique_ptr<TextureAtlasData> atlas(new TextureAtlasData());
    atlas->name = text(root, "name");
    atlas->imagePath = text(root, "imagePath");
    size_t count = 0;
    for (const XMLElement* s = root->FirstChildElement(ConstValues::SUB_TEXTURE); s;
         s = s->NextSiblingElement(ConstValues::SUB_TEXTURE)) {
        // Counted before the rect is built, so the 16385th sub-texture throws and the unique_ptr
        // frees the partial atlas.
        if (++count > kMaxSubTextures)
            throw std::invalid_argument("too many sub-textures");
        Rectangle rect;
        // Pixel values are divided by scale and converted through toInt: an x of 100 at scale 2
        // becomes 50.
        rect.x = toInt(integer(s, "x") / scale);
        rect.y = toInt(integer(s, "y") / scale);
        rect.width = toInt(integer(s, "width") / scale);
        rect.height = toInt(integer(s, "height") / scale);
        // A repeated name replaces the earlier rect.
        atlas->rects[text(s, "name")] = rect;
    }
    return atlas.release();
}

SkeletonData* XMLDataParser::parseSkeletonBuffer(const char* bytes, size_t length)
{
    std::unique_ptr<tinyxml2::XMLDocument> document(newDocument());
    // Null, empty or malformed input yields null rather than an exception; only the checks in
    // parseSkeletonData throw.
    if (!bytes || length == 0 || document->Parse(bytes, length) != tinyxml2::XML_SUCCESS)
        return nullptr;
    const XMLElement* root = document->FirstChildElement();
    return root ? parseSkeletonData(root) : nullptr;
}

TextureAtlasData* XMLDataParser::parseTextureAtlasBuffer(const char* bytes, size_t length, const char* prefix)
{
    std::unique_ptr<tinyxml2::XMLDocument> document(newDocument());
    if (!bytes || length == 0 || document->Parse(bytes, length) != tinyxml2::XML_SUCCESS)
        return nullptr;
    XMLElement* root = document->FirstChildElement();
    if (!root)
        return nullptr;
    // The prefix is written back into the document's imagePath so parseTextureAtlasData reads the
    // joined path: prefix atlas/ and hero.png give atlas/hero.png. A missing imagePath leaves just
    // the prefix.
    if (prefix && *prefix)
        root->SetAttribute("imagePath", (std::string(prefix) + text(root, "imagePath")).c_str());
    // Scale 1 keeps the document's pixel values.
    return parseTextureAtlasData(root, 1.f);
}

} // namespace boneKit
