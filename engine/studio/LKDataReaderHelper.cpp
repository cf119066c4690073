/*
 * Reads armature exports in XML, JSON or binary form into armature, animation and texture records
 * and hands them to the armature data manager. addDataFromFile picks the decoder by file extension
 * and reads into a DataInfo, whose decoded lists collect the new records. registerDecoded then
 * registers them under their names with the file path, and may load the sprite sheets the export
 * names. The XML decoders run armature to bone to display, then animation to movement to track to
 * frame, and armatures are decoded first so animations can look up bones. One shared instance is
 * created on demand and torn down by purge, and m_configFileList stops a file path from being
 * loaded twice.
 */
#include "studio/LKDataReaderHelper.h"

#include "base/LKArray.h"
#include "base/LKFileUtils.h"
#include "base/LKGeometry.h"
#include "platform/LKCommon.h"
#include "studio/LKArmatureDataManager.h"
#include "studio/LKDataReaderText.h"
#include "studio/LKDatas.h"
#include "studio/LKTransformHelp.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstring>

namespace lark::extension {

using tinyxml2::XMLElement;

namespace {

// Null until the first sharedDataReaderHelper call, and set back to null by purge so a later call
// builds a fresh instance.
LKDataReaderHelper* s_sharedDataReaderHelper = nullptr;

// Converts the exported angles in degrees to radians; kY uses its negative.
constexpr float kXmlRadiansPerDegree = 0.017453292f;
// Track lengths beyond this are clamped: sums of untrusted durations must not overflow.
constexpr long long kMaxTrackFrames = 0x3FFFFFFF;

// A missing attribute reaches parseFloat as a null pointer, and callers treat a false result as
// nothing read.
bool readFloatAttribute(XMLElement* element, const char* name, float& out)
{
    return readertext::parseFloat(element->Attribute(name), out);
}

bool readIntAttribute(XMLElement* element, const char* name, int& out)
{
    return readertext::parseInt(element->Attribute(name), out);
}

// A missing attribute leaves out as it was, so the field keeps its default.
void readStringAttribute(XMLElement* element, const char* name, std::string& out)
{
    if (const char* value = element->Attribute(name))
        out = value;
}

// "twE": "NaN" is linear, 2 reads as 3 (the editor's 2 is the sine in-out curve).
void readXmlEasing(XMLElement* element, LKTweenType& easing)
{
    // A missing twE keeps the current easing; text that is neither "NaN" nor a readable integer
    // also leaves it unchanged.
    const char* text = element->Attribute("twE");
    if (!text)
        return;
    if (std::strcmp(text, "NaN") == 0) {
        easing = Linear;
        return;
    }
    int value = 0;
    if (readertext::parseInt(text, value))
        easing = value == 2 ? Sine_EaseInOut : tweenTypeFromInt(value);
}

} // namespace

// Multiplies XML frame positions and binary sprite skin positions as they are read; 1 leaves them
// as exported.
float LKDataReaderHelper::s_PositionReadScale = 1.0f;

// The decoders push each record with the reference it got from new, and this drops that reference
// once per record.
DecodedExport::~DecodedExport()
{
    for (LKArmatureData* record : armatures)
        record->release();
    for (LKAnimationData* record : animations)
        record->release();
    for (LKTextureData* record : textures)
        record->release();
}

LKDataReaderHelper* LKDataReaderHelper::sharedDataReaderHelper()
{
    if (!s_sharedDataReaderHelper)
        s_sharedDataReaderHelper = new LKDataReaderHelper();
    return s_sharedDataReaderHelper;
}

// The pointer is cleared after release, so sharedDataReaderHelper creates a new helper next time.
void LKDataReaderHelper::purge()
{
    if (s_sharedDataReaderHelper) {
        // The scheduler may hold the reader too: the thread ends here, not with the last reference.
        s_sharedDataReaderHelper->stopLoader();
        s_sharedDataReaderHelper->m_configFileList.clear();
        s_sharedDataReaderHelper->release();
        s_sharedDataReaderHelper = nullptr;
    }
}

// Keeps everything up to and including the last slash, e.g. "anim/hero.xml" gives "anim/"; a path
// with no slash gives an empty base.
std::string LKDataReaderHelper::basePathOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The result includes the dot, e.g. "hero.ExportJson" gives ".ExportJson", matching the
// comparisons in addDataFromFile; no dot gives an empty string.
std::string LKDataReaderHelper::extensionOf(const std::string& path)
{
    size_t dot = path.find_last_of('.');
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

// Lets a path be loaded again by addDataFromFile. Null is ignored. addDataFromFile never adds a
// duplicate, so at most one entry matches and the backward search stops at it.
void LKDataReaderHelper::removeConfigFile(const char* filePath)
{
    if (!filePath)
        return;
    for (size_t i = m_configFileList.size(); i-- > 0;) {
        if (m_configFileList[i] == filePath) {
            m_configFileList.erase(m_configFileList.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

// The path is recorded before the file is read, so a file that fails to read still counts as
// loaded until removeConfigFile drops it. Only .csb is read in "rb" mode. An unknown extension
// decodes nothing, yet registerDecoded still runs on the empty lists.
void LKDataReaderHelper::addDataFromFile(const char* filePath)
{
    if (!filePath)
        return;
    const std::string path = filePath;
    if (std::find(m_configFileList.begin(), m_configFileList.end(), path) != m_configFileList.end())
        return;
    m_configFileList.push_back(path);

    const std::string extension = extensionOf(path);
    LKFileUtils* fileUtils = LKFileUtils::sharedFileUtils();
    const std::string fullPath = fileUtils->fullPathForFilename(path.c_str());
    unsigned long size = 0;
    unsigned char* bytes = fileUtils->getFileData(fullPath.c_str(), extension == ".csb" ? "rb" : "r", &size);

    DataInfo info;
    info.filePath = path;
    info.basePath = basePathOf(path);
    LKArmatureDataManager* manager = LKArmatureDataManager::sharedArmatureDataManager();
    info.autoLoadSheets = manager && manager->isAutoLoadSpriteFile();

    const char* text = reinterpret_cast<const char*>(bytes);
    // A failed read passes length 0, which each decoder treats as no input and returns early.
    const size_t length = bytes ? size : 0;
    if (!bytes)
        LKLog("LKDataReaderHelper: cannot read \"%s\"", path.c_str());
    if (extension == ".xml")
        addDataFromCache(text, length, info);
    else if (extension == ".json" || extension == ".ExportJson")
        addDataFromJsonCache(text, length, info);
    else if (extension == ".csb")
        addDataFromBinaryCache(text, length, info);
    // Freed after decoding; the decoders copy every string they keep into std::string fields.
    delete[] bytes;

    registerDecoded(info);
}

// Without a manager nothing is registered, and the records are released with info.decoded. Sheets
// are only loaded when auto-loading is on and no request is set. For example, base "anim/" and
// sheet "hero" load "anim/hero.plist" with "anim/hero.png".
void LKDataReaderHelper::registerDecoded(DataInfo& info)
{
    LKArmatureDataManager* manager = LKArmatureDataManager::sharedArmatureDataManager();
    if (!manager)
        return;
    const char* configPath = info.filePath.c_str();
    for (LKArmatureData* record : info.decoded.armatures)
        manager->addArmatureData(record->name.c_str(), record, configPath);
    for (LKAnimationData* record : info.decoded.animations)
        manager->addAnimationData(record->name.c_str(), record, configPath);
    for (LKTextureData* record : info.decoded.textures)
        manager->addTextureData(record->name.c_str(), record, configPath);
    if (info.autoLoadSheets && !info.request) {
        for (const std::string& sheet : info.decoded.sheets) {
            const std::string plist = info.basePath + sheet + ".plist";
            const std::string image = info.basePath + sheet + ".png";
            manager->addSpriteFrameFromFile(plist.c_str(), image.c_str(), configPath);
        }
    }
}

// XML encoding

void LKDataReaderHelper::addDataFromCache(const char* text, size_t length, DataInfo& info)
{
    // Sections are read in a fixed order (armatures, then animations, then the atlas) whatever
    // their order in the document, so decodeAnimation can find this file's armatures. Only the
    // first element of each section name is read.
    if (!text || length == 0)
        return;
    tinyxml2::XMLDocument document;
    if (document.Parse(text, length) != tinyxml2::XML_SUCCESS) {
        LKLog("LKDataReaderHelper: \"%s\" is not well-formed XML", info.filePath.c_str());
        return;
    }
    XMLElement* root = document.RootElement();
    if (!root)
        return;
    // Reset so a missing version attribute counts as 0, below the 2.0 that switches to prefixed
    // attribute names.
    info.xmlVersion = 0.0f;
    readFloatAttribute(root, "version", info.xmlVersion);

    if (XMLElement* armatures = root->FirstChildElement("armatures")) {
        for (XMLElement* e = armatures->FirstChildElement("armature"); e; e = e->NextSiblingElement("armature"))
            info.decoded.armatures.push_back(decodeArmature(e, info));
    }
    if (XMLElement* animations = root->FirstChildElement("animations")) {
        for (XMLElement* e = animations->FirstChildElement("animation"); e; e = e->NextSiblingElement("animation"))
            info.decoded.animations.push_back(decodeAnimation(e, info));
    }
    if (XMLElement* atlas = root->FirstChildElement("TextureAtlas")) {
        for (XMLElement* e = atlas->FirstChildElement("SubTexture"); e; e = e->NextSiblingElement("SubTexture"))
            info.decoded.textures.push_back(decodeTexture(e, info));
    }
}

LKArmatureData* LKDataReaderHelper::decodeArmature(XMLElement* element, DataInfo& info)
{
    auto* armatureData = new LKArmatureData();
    readStringAttribute(element, "name", armatureData->name);
    // Each "b" child becomes a bone; its reference from new is released once the armature holds
    // it.
    for (XMLElement* e = element->FirstChildElement("b"); e; e = e->NextSiblingElement("b")) {
        LKBoneData* boneData = decodeBone(e, info);
        armatureData->addBoneData(boneData);
        boneData->release();
    }
    return armatureData;
}

// Only name, parent and z are taken from a bone element; each "d" child adds one display.
LKBoneData* LKDataReaderHelper::decodeBone(XMLElement* element, DataInfo& info)
{
    auto* boneData = new LKBoneData();
    readStringAttribute(element, "name", boneData->name);
    readStringAttribute(element, "parent", boneData->parent);
    readIntAttribute(element, "z", boneData->zOrder);
    for (XMLElement* e = element->FirstChildElement("d"); e; e = e->NextSiblingElement("d")) {
        LKDisplayData* displayData = decodeBoneDisplay(e, info);
        boneData->addDisplayData(displayData);
        displayData->release();
    }
    return boneData;
}

// A nonzero isArmature gives an armature display; a missing or unreadable value gives a sprite
// display.
LKDisplayData* LKDataReaderHelper::decodeBoneDisplay(XMLElement* element, DataInfo&)
{
    int isArmature = 0;
    LKDisplayData* displayData = nullptr;
    if (readIntAttribute(element, "isArmature", isArmature) && isArmature != 0)
        displayData = new LKArmatureDisplayData();
    else
        displayData = new LKSpriteDisplayData();
    readStringAttribute(element, "name", displayData->name);
    return displayData;
}

LKAnimationData* LKDataReaderHelper::decodeAnimation(XMLElement* element, DataInfo& info)
{
    auto* animationData = new LKAnimationData();
    readStringAttribute(element, "name", animationData->name);

    // The armature of the same name: this file's own first, else one registered earlier.
    LKArmatureData* armatureData = nullptr;
    for (LKArmatureData* record : info.decoded.armatures) {
        // The last of a name is the one that registering the file keeps.
        if (record->name == animationData->name)
            armatureData = record;
    }
    // The local retain and the manager's copy are both dropped by the single release after the
    // movements are decoded.
    if (armatureData) {
        armatureData->retain();
    } else {
        if (LKArmatureDataManager* manager = LKArmatureDataManager::sharedArmatureDataManager())
            armatureData = manager->copyArmatureDataRetained(animationData->name.c_str());
    }

    for (XMLElement* e = element->FirstChildElement("mov"); e; e = e->NextSiblingElement("mov")) {
        LKMovementData* movementData = decodeMovement(e, armatureData, info);
        animationData->addMovement(movementData);
        movementData->release();
    }
    if (armatureData)
        armatureData->release();
    return animationData;
}

// Bones are matched by name. A repeated bone name keeps only the first track. When the armature
// knows the bone's parent, the sibling "b" element of that name is passed on so each frame can be
// placed relative to the parent's frames. Without armature data no parent is used.
LKMovementData* LKDataReaderHelper::decodeMovement(XMLElement* element, LKArmatureData* armatureData,
                                                   DataInfo& info)
{
    auto* movementData = new LKMovementData();
    readStringAttribute(element, "name", movementData->name);
    readIntAttribute(element, "dr", movementData->duration);
    readIntAttribute(element, "to", movementData->blendInFrames);
    readIntAttribute(element, "drTW", movementData->tweenFrames);
    int loop = 0;
    if (readIntAttribute(element, "lp", loop))
        movementData->loop = loop != 0;
    readXmlEasing(element, movementData->easing);

    for (XMLElement* e = element->FirstChildElement("b"); e; e = e->NextSiblingElement("b")) {
        const char* boneName = e->Attribute("name");
        if (!boneName)
            boneName = "";
        if (movementData->getMovementBoneData(boneName))
            continue;
        LKBoneData* boneData = armatureData ? armatureData->getBoneData(boneName) : nullptr;
        XMLElement* parentElement = nullptr;
        if (boneData && !boneData->parent.empty()) {
            for (XMLElement* p = element->FirstChildElement("b"); p; p = p->NextSiblingElement("b")) {
                const char* name = p->Attribute("name");
                if (name && boneData->parent == name) {
                    parentElement = p;
                    break;
                }
            }
        }
        LKMovementBoneData* track = decodeMovementBone(e, parentElement, boneData, info);
        movementData->addMovementBoneData(track);
        track->release();
    }
    return movementData;
}

// A positive delay loses one, e.g. 3 becomes 2 and 0.5 becomes -0.5; zero and negatives stay as
// read. Frame starts are the sum of earlier durations.
LKMovementBoneData* LKDataReaderHelper::decodeMovementBone(XMLElement* element, XMLElement* parentElement,
                                                           LKBoneData* boneData, DataInfo& info)
{
    auto* track = new LKMovementBoneData();
    readFloatAttribute(element, "sc", track->scale);
    float delay = 0.0f;
    if (readFloatAttribute(element, "dl", delay))
        track->delay = delay > 0.0f ? delay - 1.0f : delay;
    readStringAttribute(element, "name", track->name);

    XMLElement* parentFrame = parentElement ? parentElement->FirstChildElement("f") : nullptr;
    long long parentStart = 0;
    long long parentDuration = 0;
    XMLElement* chosenParent = nullptr;
    long long total = 0;

    for (XMLElement* e = element->FirstChildElement("f"); e; e = e->NextSiblingElement("f")) {
        if (parentElement) {
            // Moves through the parent's frames until the chosen one spans the child frame's
            // start. For example, parent lengths 4 and 4 with a child start of 5 pass [0,4) and
            // stop at [4,8). Once the parent frames run out, the last one chosen stays, and
            // zero-length parent frames are skipped.
            while (parentFrame
                   && !(chosenParent && parentStart <= total && total < parentStart + parentDuration)) {
                parentStart += parentDuration;
                chosenParent = parentFrame;
                int duration = 0;
                readIntAttribute(parentFrame, "dr", duration);
                parentDuration = duration > 0 ? duration : 0;
                parentFrame = parentFrame->NextSiblingElement("f");
            }
        }
        LKFrameData* frame = decodeFrame(e, chosenParent, boneData, info);
        frame->startFrame = static_cast<int>(total);
        // Negative durations add nothing, and the sum is capped so the int cast of total above
        // keeps its value.
        total = std::min(total + std::max(frame->duration, 0), kMaxTrackFrames);
        track->duration = static_cast<float>(total);
        track->addFrameData(frame);
        frame->release();
    }

    finishTrack(*track, true, true);
    return track;
}

// From version 2.0 positions use the "lark_" names. y and kY are negated and skews go from degrees
// to radians, e.g. kX 90 gives about 1.5708. A bd code maps to a blend pair, and any unlisted code
// takes the last pair.
LKFrameData* LKDataReaderHelper::decodeFrame(XMLElement* element, XMLElement* parentFrameElement, LKBoneData*,
                                             DataInfo& info)
{
    auto* frame = new LKFrameData();
    readStringAttribute(element, "mov", frame->movement);
    readStringAttribute(element, "evt", frame->event);
    readStringAttribute(element, "sd", frame->sound);
    readStringAttribute(element, "sdE", frame->soundEffect);
    bool tweened = true;
    if (element->QueryBoolAttribute("tweenFrame", &tweened) == tinyxml2::XML_SUCCESS)
        frame->tweened = tweened;

    const bool prefixed = info.xmlVersion >= 2.0f;
    const char* xName = prefixed ? "lark_x" : "x";
    const char* yName = prefixed ? "lark_y" : "y";
    float value = 0.0f;
    if (readFloatAttribute(element, xName, value))
        frame->x = value * s_PositionReadScale;
    if (readFloatAttribute(element, yName, value))
        frame->y = -(value * s_PositionReadScale);

    readFloatAttribute(element, "cX", frame->scaleX);
    readFloatAttribute(element, "cY", frame->scaleY);
    if (readFloatAttribute(element, "kX", value))
        frame->skewX = value * kXmlRadiansPerDegree;
    if (readFloatAttribute(element, "kY", value))
        frame->skewY = value * -kXmlRadiansPerDegree;
    readIntAttribute(element, "dr", frame->duration);
    frame->duration = std::max(frame->duration, 0);
    readIntAttribute(element, "dI", frame->displayIndex);
    readIntAttribute(element, "z", frame->zOrder);
    readFloatAttribute(element, "twR", frame->rotationTurns);

    int blend = 0;
    if (readIntAttribute(element, "bd", blend)) {
        switch (blend) {
        case 3:
            frame->blendFunc = { 774, 771 };
            break;
        case 5:
            frame->blendFunc = { 1, 769 };
            break;
        case 8:
            frame->blendFunc = { 770, 1 };
            break;
        default:
            frame->blendFunc = { 1, 771 };
            break;
        }
    }

    if (XMLElement* color = element->FirstChildElement("colorTransform")) {
        // Each channel is plain + 2.55 × multiplier, truncated; a missing plain is 100 and a
        // missing multiplier 0, so a="50" alone gives 50.
        auto channel = [color](const char* plainName, const char* multiplierName) {
            float plain = 100.0f;
            float multiplier = 0.0f;
            readFloatAttribute(color, plainName, plain);
            readFloatAttribute(color, multiplierName, multiplier);
            return readertext::truncate(2.55 * multiplier + plain);
        };
        frame->a = channel("a", "aM");
        frame->r = channel("r", "rM");
        frame->g = channel("g", "gM");
        frame->b = channel("b", "bM");
        frame->hasColor = true;
    }

    readXmlEasing(element, frame->easing);

    // The parent frame's position, read without s_PositionReadScale, and its skews go to
    // transformFromParent with this frame, which has already been scaled.
    if (parentFrameElement) {
        LKBaseData parent;
        if (readFloatAttribute(parentFrameElement, xName, value))
            parent.x = value;
        if (readFloatAttribute(parentFrameElement, yName, value))
            parent.y = -value;
        if (readFloatAttribute(parentFrameElement, "kX", value))
            parent.skewX = value * kXmlRadiansPerDegree;
        if (readFloatAttribute(parentFrameElement, "kY", value))
            parent.skewY = value * -kXmlRadiansPerDegree;
        LKTransformHelp::transformFromParent(*frame, parent);
    }
    return frame;
}

// Anchors come from the pivot as a fraction of size, with y flipped. For example, width 100 and pX
// 25 give anchorX 0.25, and height 40 and pY 10 give anchorY 0.75.
LKTextureData* LKDataReaderHelper::decodeTexture(XMLElement* element, DataInfo& info)
{
    auto* textureData = new LKTextureData();
    readStringAttribute(element, "name", textureData->name);
    const bool prefixed = info.xmlVersion >= 2.0f;
    float pivotX = 0.0f, pivotY = 0.0f, width = 0.0f, height = 0.0f;
    readFloatAttribute(element, prefixed ? "lark_pX" : "pX", pivotX);
    readFloatAttribute(element, prefixed ? "lark_pY" : "pY", pivotY);
    readFloatAttribute(element, "width", width);
    readFloatAttribute(element, "height", height);
    // A texture of no width or height keeps the centred anchor on that axis.
    if (width != 0.0f)
        textureData->anchorX = pivotX / width;
    if (height != 0.0f)
        textureData->anchorY = (height - pivotY) / height;

    for (XMLElement* e = element->FirstChildElement("con"); e; e = e->NextSiblingElement("con")) {
        LKContourData* contour = decodeContour(e, info);
        textureData->addContourData(contour);
        contour->release();
    }
    return textureData;
}

// Vertices are kept in file order with y negated, e.g. (3, 4) is stored as (3, -4); missing
// coordinates read as 0.
LKContourData* LKDataReaderHelper::decodeContour(XMLElement* element, DataInfo&)
{
    auto* contour = new LKContourData();
    for (XMLElement* e = element->FirstChildElement("con_vt"); e; e = e->NextSiblingElement("con_vt")) {
        float x = 0.0f, y = 0.0f;
        readFloatAttribute(e, "x", x);
        readFloatAttribute(e, "y", y);
        LKPoint vertex(x, -y);
        contour->addVertex(&vertex);
    }
    return contour;
}

} // namespace lark::extension
