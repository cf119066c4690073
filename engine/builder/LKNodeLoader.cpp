/*
 * Builds a plain node from a binary layout document and reads its property list, turning each
 * encoded value into a typed result and passing it to a per-type handler. parseProperties reads
 * two counts, then reads a type, a cached name and a platform byte for each property, and passes
 * control to parseProperty. Its switch always runs the matching parsePropType reader, so the
 * stream stays aligned, and calls the onHandle handler only when the property applies and the
 * reader has not failed. Some readers also change the node directly and record base values for
 * animated properties with the animation manager. Handlers set known node fields, store loose
 * values in the custom-property dictionary, or log the name as unexpected.
 */
#include "builder/LKNodeLoader.h"

#include "base/LKArray.h"
#include "base/LKDictionary.h"
#include "base/LKString.h"
#include "builder/LKBAnimationManager.h"
#include "builder/LKBReader.h"
#include "builder/LKBSequence.h"
#include "platform/LKCommon.h"
#include "render/LKAnimationCache.h"
#include "render/LKSpriteFrame.h"
#include "render/LKSpriteFrameCache.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureCache.h"
#include "scene/LKNode.h"

#include <cmath>

namespace lark::extension {

// Multiplier for values whose unit type asks for resolution scaling: position type 5, size type 5,
// and scale or float-scale type 1 are multiplied by it.
float lkbResolutionScale = 1.0f;

// Converts a stored point to node coordinates by its reference type. Type 0 is kept as is, and
// types 1 to 3 are measured from the top, top-right or right edge of the container. Type 4 is
// percentages truncated toward zero, type 5 is scaled by lkbResolutionScale, and anything else is
// the origin. With a 200 by 100 container, point (10, 20) of type 2 gives (190, 80), and (50, 25)
// of type 4 gives (100, 25). The name argument is not used.
LKPoint getAbsolutePosition(const LKPoint& point, int type, const LKSize& containerSize, const char*)
{
    const float w = containerSize.width;
    const float h = containerSize.height;
    switch (type) {
    case 0: return point;
    case 1: return LKPoint(point.x, h - point.y);
    case 2: return LKPoint(w - point.x, h - point.y);
    case 3: return LKPoint(w - point.x, point.y);
    case 4: return LKPoint(std::trunc(point.x * w / 100.0f), std::trunc(point.y * h / 100.0f));
    case 5: return LKPoint(point.x * lkbResolutionScale, point.y * lkbResolutionScale);
    default: return LKPoint(0, 0);
    }
}

// Sets both scale axes on the node, multiplying them by lkbResolutionScale only when type is 1; a
// null node is ignored. For example, scale 2 with type 1 and a resolution scale of 1.5 becomes 3.
void setRelativeScale(LKNode* node, float scaleX, float scaleY, int type, const char*)
{
    if (!node)
        return;
    if (type == 1) {
        scaleX *= lkbResolutionScale;
        scaleY *= lkbResolutionScale;
    }
    node->setScaleX(scaleX);
    node->setScaleY(scaleY);
}

namespace {

// Relative sizes and positions are measured against the parent's content size, or against the
// animation manager's root container size when there is no parent.
LKSize containerSizeOf(LKNode* parent, LKBReader* reader)
{
    return parent ? parent->getContentSize() : reader->getAnimationManager()->getRootContainerSize();
}

// True only when the reader has an animated-property set and it contains this name; a null set
// counts as not animated.
bool isAnimated(LKBReader* reader, const char* name)
{
    std::set<std::string>* animated = reader->getAnimatedProperties();
    return animated && animated->count(name);
}

} // namespace

// The loader owns this dictionary from construction and releases it in the destructor.
LKNodeLoader::LKNodeLoader()
    : m_pCustomProperties(new LKDictionary())
{
}

LKNodeLoader::~LKNodeLoader()
{
    m_pCustomProperties->release();
}

LKNodeLoader* LKNodeLoader::loader()
{
    // The new loader is marked for autorelease before it is returned, so a holder that keeps it
    // must retain it.
    LKNodeLoader* result = new LKNodeLoader();
    result->autorelease();
    return result;
}

LKNode* LKNodeLoader::createLKNode(LKNode*, LKBReader*)
{
    // Base factory producing a plain node; both arguments are ignored here.
    return LKNode::create();
}

LKNode* LKNodeLoader::loadLKNode(LKNode* parent, LKBReader* reader)
{
    // Creates the node, then empties the custom-property dictionary so values the handlers stored
    // for an earlier node do not carry over.
    LKNode* node = createLKNode(parent, reader);
    m_pCustomProperties->removeAllObjects();
    return node;
}

LKDictionary* LKNodeLoader::getCustomProperties()
{
    return m_pCustomProperties;
}

void LKNodeLoader::unexpectedProperty(const char* name)
{
    // Only logs; parsing carries on with the next property.
    LKLog("Unexpected property: '%s'!\n", name);
}

void LKNodeLoader::parseProperties(LKNode* node, LKNode* parent, LKBReader* reader)
{
    // Two counts are read: regular properties first, then extra ones.
    const unsigned int regularCount = reader->readCount();
    const unsigned int extraCount = reader->readCount();
    // Computed in unsigned long so the sum of the two counts is formed in that type rather than in
    // unsigned int.
    const unsigned long total = static_cast<unsigned long>(regularCount) + extraCount;
    LKNode* target = node;
    // The loop also stops as soon as the reader records a failure.
    for (unsigned long i = 0; i < total && !reader->hasFailed(); ++i) {
        // Indices at or past regularCount are extra; with 3 regular and 2 extra properties,
        // indices 3 and 4 are extra.
        const bool extra = i >= regularCount;
        const int type = reader->readInt(false);
        const std::string name = reader->readCachedString();
        const unsigned char platform = reader->readByte();
        // A failed header read ends parsing before any value is read, since the type and name
        // would be meaningless.
        if (reader->hasFailed())
            return;
        // An out-of-range type cannot be skipped because the length of its value is unknown, so
        // the reader is failed and parsing stops.
        if (type < 0 || type >= kLKBPropTypeCount) {
            LKLog("Unexpected property type: '%d'!\n", type);
            reader->fail("a property type outside the known ones");
            return;
        }
        // Only platform bytes 0 and 1 apply; values for other platforms are still read below to
        // keep the stream aligned, but are never handed to a handler.
        bool apply = platform == 0 || platform == 1;
        // target starts as node and, once switched to a nested root, stays switched for the
        // remaining properties of this call.
        auto* file = dynamic_cast<LKBFile*>(target);
        if (extra && file && file->getLKBFileNode()) {
            // An outer document may override only the extra properties the nested root declared.
            target = file->getLKBFileNode();
        }
        // When properties go to a nested root, an extra property applies only if its name is in
        // the string array that root keeps as its user object. For example, a declared list of
        // {"speed"} lets "speed" through and drops "color".
        if (extra && target != node) {
            auto* declared = dynamic_cast<LKArray*>(target->getUserObject());
            bool found = false;
            LKObject* object = nullptr;
            LKARRAY_FOREACH(declared, object)
            {
                auto* text = dynamic_cast<LKString*>(object);
                if (text && name == text->getCString()) {
                    found = true;
                    break;
                }
            }
            apply = apply && found;
        } else if (extra && node == reader->getAnimationManager()->getRootNode()) {
            auto* declared = dynamic_cast<LKArray*>(node->getUserObject());
            if (!declared) {
                declared = LKArray::create();
                node->setUserObject(declared);
            }
            declared->addObject(LKString::create(name));
        }
        // Called even when apply is false, so the value's bytes are always consumed.
        parseProperty(type, name, apply, target, parent, reader);
    }
}

// Each case first runs its parsePropType reader, which consumes the value and may change the node
// itself. It then calls the matching handler only when apply is true and the reader has not
// failed. Types outside the known range never get here because parseProperties rejects them first.
void LKNodeLoader::parseProperty(int type, const std::string& name, bool apply, LKNode* node, LKNode* parent,
    LKBReader* reader)
{
    // n points into name, which outlives every handler call made from this switch.
    const char* n = name.c_str();
    switch (type) {
    case kLKBPropTypePosition: {
        LKPoint value = parsePropTypePosition(node, parent, reader, n);
        if (apply && !reader->hasFailed())
            onHandlePropTypePosition(node, parent, n, value, reader);
        break;
    }
    case kLKBPropTypePoint: {
        LKPoint value = parsePropTypePoint(node, parent, reader);
        if (apply && !reader->hasFailed())
            onHandlePropTypePoint(node, parent, n, value, reader);
        break;
    }
    case kLKBPropTypePointLock: {
        LKPoint value = parsePropTypePointLock(node, parent, reader);
        if (apply && !reader->hasFailed())
            onHandlePropTypePointLock(node, parent, n, value, reader);
        break;
    }
    case kLKBPropTypeSize: {
        LKSize value = parsePropTypeSize(node, parent, reader);
        if (apply && !reader->hasFailed())
            onHandlePropTypeSize(node, parent, n, value, reader);
        break;
    }
    case kLKBPropTypeScaleLock: {
        // Array-valued results start zeroed and are filled through an out parameter, so a reader
        // that returns early on failure leaves defined values.
        float value[2] = {0, 0};
        parsePropTypeScaleLock(node, parent, reader, n, value);
        if (apply && !reader->hasFailed())
            onHandlePropTypeScaleLock(node, parent, n, value, reader);
        break;
    }
    case kLKBPropTypeFloat: {
        float value = parsePropTypeFloat(node, parent, reader);
        if (apply && !reader->hasFailed())
            onHandlePropTypeFloat(node, parent, n, value, reader);
        break;
    }
    case kLKBPropTypeDegrees: {
        float value = parsePropTypeDegrees(node, parent, reader, n);
        if (apply && !reader->hasFailed())
            onHandlePropTypeDegrees(node, parent, n, value, reader);
        break;
    }
    case kLKBPropTypeFloatScale: {
        float value = parsePropTypeFloatScale(node, parent, reader);
        if (apply && !reader->hasFailed())
            onHandlePropTypeFloatScale(node, parent, n, value, reader);
        break;
    }
    case kLKBPropTypeInteger: {
        int value = parsePropTypeInteger(node, parent, reader);
        if (apply && !reader->hasFailed())
            onHandlePropTypeInteger(node, parent, n, value, reader);
        break;
    }
    case kLKBPropTypeIntegerLabeled: {
        int value = parsePropTypeIntegerLabeled(node, parent, reader);
        if (apply && !reader->hasFailed())
            onHandlePropTypeIntegerLabeled(node, parent, n, value, reader);
        break;
    }
    case kLKBPropTypeFloatVar: {
        float value[2] = {0, 0};
        parsePropTypeFloatVar(node, parent, reader, value);
        if (apply && !reader->hasFailed())
            onHandlePropTypeFloatVar(node, parent, n, value, reader);
        break;
    }
    case kLKBPropTypeFloatXY: {
        float value[2] = {0, 0};
        parsePropTypeFloatXY(node, parent, reader, value);
        if (apply && !reader->hasFailed())
            onHandlePropTypeFloatXY(node, parent, n, value, reader);
        break;
    }
    case kLKBPropTypeCheck: {
        bool value = parsePropTypeCheck(node, parent, reader, n);
        if (apply && !reader->hasFailed())
            onHandlePropTypeCheck(node, parent, n, value, reader);
        break;
    }
    case kLKBPropTypeSpriteFrame: {
        LKSpriteFrame* value = parsePropTypeSpriteFrame(node, parent, reader, n);
        if (apply && !reader->hasFailed())
            onHandlePropTypeSpriteFrame(node, parent, n, value, reader);
        break;
    }
    case kLKBPropTypeAnimation: {
        LKAnimation* value = parsePropTypeAnimation(node, parent, reader);
        if (apply && !reader->hasFailed())
            onHandlePropTypeAnimation(node, parent, n, value, reader);
        break;
    }
    case kLKBPropTypeTexture: {
        LKTexture2D* value = parsePropTypeTexture(node, parent, reader);
        if (apply && !reader->hasFailed())
            onHandlePropTypeTexture(node, parent, n, value, reader);
        break;
    }
    case kLKBPropTypeByte: {
        unsigned char value = parsePropTypeByte(node, parent, reader, n);
        if (apply && !reader->hasFailed())
            onHandlePropTypeByte(node, parent, n, value, reader);
        break;
    }
    case kLKBPropTypeColor3: {
        lkColor3B value = parsePropTypeColor3(node, parent, reader, n);
        if (apply && !reader->hasFailed())
            onHandlePropTypeColor3(node, parent, n, value, reader);
        break;
    }
    case kLKBPropTypeColor4FVar: {
        lkColor4F value[2] = {};
        parsePropTypeColor4FVar(node, parent, reader, value);
        if (apply && !reader->hasFailed())
            onHandlePropTypeColor4FVar(node, parent, n, value, reader);
        break;
    }
    case kLKBPropTypeFlip: {
        bool value[2] = {false, false};
        parsePropTypeFlip(node, parent, reader, value);
        if (apply && !reader->hasFailed())
            onHandlePropTypeFlip(node, parent, n, value, reader);
        break;
    }
    case kLKBPropTypeBlendMode: {
        lkBlendFunc value = parsePropTypeBlendFunc(node, parent, reader);
        if (apply && !reader->hasFailed())
            onHandlePropTypeBlendFunc(node, parent, n, value, reader);
        break;
    }
    case kLKBPropTypeFntFile: {
        std::string value = parsePropTypeFntFile(node, parent, reader);
        if (apply && !reader->hasFailed())
            onHandlePropTypeFntFile(node, parent, n, (reader->getLKBRootPath() + value).c_str(), reader);
        break;
    }
    case kLKBPropTypeString: {
        std::string value = parsePropTypeString(node, parent, reader);
        if (apply && !reader->hasFailed())
            onHandlePropTypeString(node, parent, n, value.c_str(), reader);
        break;
    }
    case kLKBPropTypeText: {
        std::string value = parsePropTypeText(node, parent, reader);
        if (apply && !reader->hasFailed())
            onHandlePropTypeText(node, parent, n, value.c_str(), reader);
        break;
    }
    case kLKBPropTypeFontTTF: {
        std::string value = parsePropTypeFontTTF(node, parent, reader);
        if (apply && !reader->hasFailed())
            onHandlePropTypeFontTTF(node, parent, n, value.c_str(), reader);
        break;
    }
    case kLKBPropTypeBlock: {
        BlockData value;
        // Callback blocks reach the handler only when a selector was resolved; otherwise value is
        // left unfilled.
        bool made = parsePropTypeBlock(node, parent, reader, &value);
        if (apply && made && !reader->hasFailed())
            onHandlePropTypeBlock(node, parent, n, &value, reader);
        break;
    }
    case kLKBPropTypeBlockLKControl: {
        BlockLKControlData value;
        bool made = parsePropTypeBlockLKControl(node, parent, reader, &value);
        if (apply && made && !reader->hasFailed())
            onHandlePropTypeBlockLKControl(node, parent, n, &value, reader);
        break;
    }
    case kLKBPropTypeLKBFile: {
        // The nested document is read whether or not the property applies.
        LKNode* value = parsePropTypeLKBFile(node, parent, reader);
        if (apply && !reader->hasFailed())
            onHandlePropTypeLKBFile(node, parent, n, value, reader);
        break;
    }
    default: break;
    }
}

// Reads x, y and a reference type, converts them with getAbsolutePosition, and sets the node's
// position right away, whatever apply is. For animated positions, the raw x, y and type, not the
// converted point, become the animation manager's base value.
LKPoint LKNodeLoader::parsePropTypePosition(LKNode* node, LKNode* parent, LKBReader* reader, const char* propertyName)
{
    const float x = reader->readFloat();
    const float y = reader->readFloat();
    const int type = reader->readInt(false);
    const LKPoint position = getAbsolutePosition(LKPoint(x, y), type, containerSizeOf(parent, reader), propertyName);
    // On failure the computed point is returned, but the node and animation state are left
    // untouched.
    if (reader->hasFailed())
        return position;
    node->setPosition(position);
    if (isAnimated(reader, propertyName)) {
        LKArray* base = LKArray::create();
        base->addObject(LKBValue::create(x));
        base->addObject(LKBValue::create(y));
        base->addObject(LKBValue::create(type));
        reader->getAnimationManager()->setBaseValue(base, node, propertyName);
    }
    return position;
}

LKPoint LKNodeLoader::parsePropTypePoint(LKNode*, LKNode*, LKBReader* reader)
{
    const float x = reader->readFloat();
    const float y = reader->readFloat();
    return LKPoint(x, y);
}

LKPoint LKNodeLoader::parsePropTypePointLock(LKNode* node, LKNode* parent, LKBReader* reader)
{
    // Uses the same encoding as a plain point: two floats.
    return parsePropTypePoint(node, parent, reader);
}

// Reads width, height and a type. Type 0 is absolute, 1 makes both percent of the container, 2 is
// the container minus the values, 3 makes only the width a percent, 4 only the height, and 5
// scales by lkbResolutionScale; percentages truncate. With a 200 by 100 container, (50, 30) of
// type 1 gives (100, 30), and of type 2 gives (150, 70).
LKSize LKNodeLoader::parsePropTypeSize(LKNode*, LKNode* parent, LKBReader* reader)
{
    const float w = reader->readFloat();
    const float h = reader->readFloat();
    const int type = reader->readInt(false);
    const LKSize container = containerSizeOf(parent, reader);
    const float s = lkbResolutionScale;
    switch (type) {
    case 0: return LKSize(w, h);
    case 1: return LKSize(std::trunc(w * container.width / 100.0f), std::trunc(h * container.height / 100.0f));
    case 2: return LKSize(container.width - w, container.height - h);
    case 3: return LKSize(std::trunc(w * container.width / 100.0f), h);
    case 4: return LKSize(w, std::trunc(h * container.height / 100.0f));
    case 5: return LKSize(w * s, h * s);
    // Unknown types log and fall back to the raw values.
    default:
        LKLog("Unknown LKB type.");
        return LKSize(w, h);
    }
}

// Applies the scale to the node during parsing and records the raw values as the base value when
// animated. It writes the effective scale to out, so the scale handler sets the same numbers
// again.
void LKNodeLoader::parsePropTypeScaleLock(LKNode* node, LKNode*, LKBReader* reader, const char* propertyName, float* out)
{
    const float x = reader->readFloat();
    const float y = reader->readFloat();
    const int type = reader->readInt(false);
    // On failure out keeps what the caller put there and the node's scale is unchanged.
    if (reader->hasFailed())
        return;
    setRelativeScale(node, x, y, type, propertyName);
    if (isAnimated(reader, propertyName)) {
        LKArray* base = LKArray::create();
        base->addObject(LKBValue::create(x));
        base->addObject(LKBValue::create(y));
        base->addObject(LKBValue::create(type));
        reader->getAnimationManager()->setBaseValue(base, node, propertyName);
    }
    // Mirrors setRelativeScale: x of 2 with type 1 and resolution scale 1.5 gives 3, while any
    // other type keeps 2.
    out[0] = type == 1 ? x * lkbResolutionScale : x;
    out[1] = type == 1 ? y * lkbResolutionScale : y;
}

float LKNodeLoader::parsePropTypeFloat(LKNode*, LKNode*, LKBReader* reader)
{
    return reader->readFloat();
}

float LKNodeLoader::parsePropTypeDegrees(LKNode* node, LKNode*, LKBReader* reader, const char* propertyName)
{
    // The value passes through unconverted and is recorded as the base value only for animated
    // names.
    const float value = reader->readFloat();
    if (!reader->hasFailed() && isAnimated(reader, propertyName))
        reader->getAnimationManager()->setBaseValue(LKBValue::create(value), node, propertyName);
    return value;
}

// Reads a value and a type; type 1 scales, so 4 with a resolution scale of 0.5 gives 2.
float LKNodeLoader::parsePropTypeFloatScale(LKNode*, LKNode*, LKBReader* reader)
{
    const float value = reader->readFloat();
    const int type = reader->readInt(false);
    return type == 1 ? value * lkbResolutionScale : value;
}

int LKNodeLoader::parsePropTypeInteger(LKNode*, LKNode*, LKBReader* reader)
{
    return reader->readInt(true);
}

int LKNodeLoader::parsePropTypeIntegerLabeled(LKNode*, LKNode*, LKBReader* reader)
{
    return reader->readInt(true);
}

void LKNodeLoader::parsePropTypeFloatVar(LKNode*, LKNode*, LKBReader* reader, float* out)
{
    out[0] = reader->readFloat();
    out[1] = reader->readFloat();
}

bool LKNodeLoader::parsePropTypeCheck(LKNode* node, LKNode*, LKBReader* reader, const char* propertyName)
{
    const bool value = reader->readBool();
    if (!reader->hasFailed() && isAnimated(reader, propertyName))
        reader->getAnimationManager()->setBaseValue(LKBValue::create(value), node, propertyName);
    return value;
}

// Reads a sheet name and a frame file; an empty file or a failed read gives null. Without a sheet,
// the file is loaded as a whole texture and the frame covers all of it. With a sheet, the sheet is
// added to the shared frame cache once per reader, tracked in the loaded-sheet set, and the frame
// is looked up using the file string as its name.
LKSpriteFrame* LKNodeLoader::parsePropTypeSpriteFrame(LKNode* node, LKNode*, LKBReader* reader, const char* propertyName)
{
    const std::string sheet = reader->readCachedString();
    const std::string file = reader->readCachedString();
    if (reader->hasFailed() || file.empty())
        return nullptr;
    LKSpriteFrame* frame = nullptr;
    const std::string& root = reader->getLKBRootPath();
    if (sheet.empty()) {
        if (LKTexture2D* texture = LKTextureCache::sharedTextureCache()->addImage((root + file).c_str())) {
            const LKSize size = texture->getContentSize();
            frame = LKSpriteFrame::createWithTexture(texture, LKRect(0, 0, size.width, size.height));
        }
    } else {
        const std::string sheetPath = root + sheet;
        if (!reader->getLoadedSpriteSheet().count(sheetPath)) {
            LKSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(sheetPath.c_str());
            reader->getLoadedSpriteSheet().insert(sheetPath);
        }
        frame = LKSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(file.c_str());
    }
    // The base value is recorded only when a frame was found.
    if (frame && isAnimated(reader, propertyName))
        reader->getAnimationManager()->setBaseValue(frame, node, propertyName);
    return frame;
}

// Reads a file and an animation name, each passed through LKBReader::lastPathComponent, the file
// after joining it to the root path. An empty name gives null. Otherwise the file is added to the
// shared animation cache on every call and the named animation is looked up there.
LKAnimation* LKNodeLoader::parsePropTypeAnimation(LKNode*, LKNode*, LKBReader* reader)
{
    const std::string file = reader->readCachedString();
    const std::string name = reader->readCachedString();
    if (reader->hasFailed())
        return nullptr;
    const std::string animationFile = LKBReader::lastPathComponent(reader->getLKBRootPath() + file);
    const std::string animationName = LKBReader::lastPathComponent(name);
    if (animationName.empty())
        return nullptr;
    LKAnimationCache* cache = LKAnimationCache::sharedAnimationCache();
    cache->addAnimationsWithFile(animationFile.c_str());
    return cache->animationByName(animationName.c_str());
}

LKTexture2D* LKNodeLoader::parsePropTypeTexture(LKNode*, LKNode*, LKBReader* reader)
{
    const std::string file = reader->readCachedString();
    const std::string path = reader->getLKBRootPath() + file;
    // path is root plus file, so it is empty only when both are empty; the shared texture cache
    // then loads or returns the image.
    if (reader->hasFailed() || path.empty())
        return nullptr;
    return LKTextureCache::sharedTextureCache()->addImage(path.c_str());
}

unsigned char LKNodeLoader::parsePropTypeByte(LKNode* node, LKNode*, LKBReader* reader, const char* propertyName)
{
    const unsigned char value = reader->readByte();
    if (!reader->hasFailed() && isAnimated(reader, propertyName))
        reader->getAnimationManager()->setBaseValue(LKBValue::create(value), node, propertyName);
    return value;
}

lkColor3B LKNodeLoader::parsePropTypeColor3(LKNode* node, LKNode*, LKBReader* reader, const char* propertyName)
{
    // Channels are read in r, g, b order; animated colours are recorded in a wrapper object as the
    // base value.
    lkColor3B color;
    color.r = reader->readByte();
    color.g = reader->readByte();
    color.b = reader->readByte();
    if (!reader->hasFailed() && isAnimated(reader, propertyName))
        reader->getAnimationManager()->setBaseValue(lkColor3BWapper::create(color), node, propertyName);
    return color;
}

void LKNodeLoader::parsePropTypeColor4FVar(LKNode*, LKNode*, LKBReader* reader, lkColor4F* out)
{
    // Fills two colours, each read as r, g, b, a.
    for (int i = 0; i < 2; ++i) {
        out[i].r = reader->readFloat();
        out[i].g = reader->readFloat();
        out[i].b = reader->readFloat();
        out[i].a = reader->readFloat();
    }
}

void LKNodeLoader::parsePropTypeFlip(LKNode*, LKNode*, LKBReader* reader, bool* out)
{
    out[0] = reader->readBool();
    out[1] = reader->readBool();
}

lkBlendFunc LKNodeLoader::parsePropTypeBlendFunc(LKNode*, LKNode*, LKBReader* reader)
{
    lkBlendFunc blend;
    // src then dst are read as ints and converted to unsigned.
    blend.src = static_cast<unsigned int>(reader->readInt(false));
    blend.dst = static_cast<unsigned int>(reader->readInt(false));
    return blend;
}

std::string LKNodeLoader::parsePropTypeFntFile(LKNode*, LKNode*, LKBReader* reader)
{
    return reader->readCachedString();
}

std::string LKNodeLoader::parsePropTypeString(LKNode*, LKNode*, LKBReader* reader)
{
    return reader->readCachedString();
}

std::string LKNodeLoader::parsePropTypeText(LKNode*, LKNode*, LKBReader* reader)
{
    return reader->readCachedString();
}

std::string LKNodeLoader::parsePropTypeFontTTF(LKNode*, LKNode*, LKBReader* reader)
{
    return reader->readCachedString();
}

namespace {

// The object a callback of the given target number goes to, after recording it for scripts when the
// document is script-controlled (then null).
LKObject* blockTarget(LKNode* node, LKBReader* reader, const std::string& name, int target, unsigned int events)
{
    // Target 0 means the callback has no receiver.
    if (target == 0)
        return nullptr;
    // In script-controlled documents the callback is only recorded: target 1 goes into the
    // document lists and any other nonzero target into the owner lists. Null is returned, so no
    // native selector is resolved.
    if (reader->isJSControlled()) {
        if (target == 1) {
            reader->addDocumentCallbackNode(node);
            reader->addDocumentCallbackName(name);
            reader->addDocumentCallbackControlEvents(events);
        } else {
            reader->addOwnerCallbackNode(node);
            reader->addOwnerCallbackName(name);
            reader->addOwnerCallbackControlEvents(events);
        }
        return nullptr;
    }
    // Otherwise target 1 is the document's root node, 2 is the reader's owner and anything else is
    // null; an empty name also gives null.
    LKObject* object = target == 1 ? static_cast<LKObject*>(reader->getAnimationManager()->getRootNode())
        : target == 2              ? reader->getOwner()
                                   : nullptr;
    return name.empty() ? nullptr : object;
}

} // namespace

// Reads a callback name and target, passing event mask 1 to blockTarget. Returns true and fills
// out only when a menu selector is found. The target object is asked first if it is itself a
// resolver, then the reader's resolver is tried as a fallback.
bool LKNodeLoader::parsePropTypeBlock(LKNode* node, LKNode*, LKBReader* reader, BlockData* out)
{
    const std::string name = reader->readCachedString();
    const int target = reader->readInt(false);
    if (reader->hasFailed())
        return false;
    LKObject* object = blockTarget(node, reader, name, target, 1);
    if (!object)
        return false;
    SEL_MenuHandler selector = nullptr;
    if (auto* resolver = dynamic_cast<LKBSelectorResolver*>(object))
        selector = resolver->resolveMenuItemSelector(object, name.c_str());
    if (!selector && reader->getLKBSelectorResolver())
        selector = reader->getLKBSelectorResolver()->resolveMenuItemSelector(object, name.c_str());
    if (!selector)
        return false;
    out->mSELMenuHandler = selector;
    out->mTarget = object;
    return true;
}

// Follows parsePropTypeBlock, but resolves control selectors and uses an event mask from the
// stream, which blockTarget records and out stores.
bool LKNodeLoader::parsePropTypeBlockLKControl(LKNode* node, LKNode*, LKBReader* reader, BlockLKControlData* out)
{
    const std::string name = reader->readCachedString();
    const int target = reader->readInt(false);
    // The event mask is read before the failure check, so all three fields are always consumed.
    const unsigned int events = static_cast<unsigned int>(reader->readInt(false));
    if (reader->hasFailed())
        return false;
    LKObject* object = blockTarget(node, reader, name, target, events);
    if (!object)
        return false;
    SEL_LKControlHandler selector = nullptr;
    if (auto* resolver = dynamic_cast<LKBSelectorResolver*>(object))
        selector = resolver->resolveControlSelector(object, name.c_str());
    if (!selector && reader->getLKBSelectorResolver())
        selector = reader->getLKBSelectorResolver()->resolveControlSelector(object, name.c_str());
    if (!selector)
        return false;
    out->mSELLKControlHandler = selector;
    out->mTarget = object;
    out->mControlEvents = events;
    return true;
}

LKNode* LKNodeLoader::parsePropTypeLKBFile(LKNode*, LKNode* parent, LKBReader* reader)
{
    const std::string file = reader->readCachedString();
    if (reader->hasFailed())
        return nullptr;
    // The reader loads the named document under parent; a failed name read gives null.
    return reader->readNestedDocument(file, parent);
}

void LKNodeLoader::parsePropTypeFloatXY(LKNode*, LKNode*, LKBReader* reader, float* out)
{
    out[0] = reader->readFloat();
    out[1] = reader->readFloat();
}

void LKNodeLoader::onHandlePropTypePosition(LKNode* node, LKNode*, const char* name, LKPoint value, LKBReader*)
{
    // Accepts only "position"; the node was already positioned in parsePropTypePosition.
    if (std::string(name) == "position")
        node->setPosition(value);
    else
        unexpectedProperty(name);
}

void LKNodeLoader::onHandlePropTypePoint(LKNode* node, LKNode*, const char* name, LKPoint value, LKBReader*)
{
    // Accepts only "anchorPoint".
    if (std::string(name) == "anchorPoint")
        node->setAnchorPoint(value);
    else
        unexpectedProperty(name);
}

void LKNodeLoader::onHandlePropTypePointLock(LKNode*, LKNode*, const char* name, LKPoint, LKBReader*)
{
    // This base handler reports every name as unexpected, as do the other handlers below that only
    // call unexpectedProperty.
    unexpectedProperty(name);
}

void LKNodeLoader::onHandlePropTypeSize(LKNode* node, LKNode*, const char* name, LKSize value, LKBReader*)
{
    // Accepts only "contentSize", using the size already resolved against the container.
    if (std::string(name) == "contentSize")
        node->setContentSize(value);
    else
        unexpectedProperty(name);
}

void LKNodeLoader::onHandlePropTypeScaleLock(LKNode* node, LKNode*, const char* name, float* value, LKBReader*)
{
    // Accepts only "scale", setting both axes from the effective values parsePropTypeScaleLock
    // produced.
    if (std::string(name) == "scale") {
        node->setScaleX(value[0]);
        node->setScaleY(value[1]);
    } else {
        unexpectedProperty(name);
    }
}

void LKNodeLoader::onHandlePropTypeFloat(LKNode*, LKNode*, const char* name, float value, LKBReader*)
{
    // Every float property, whatever its name, is stored in the custom-property dictionary under
    // that name.
    m_pCustomProperties->setObject(LKBValue::create(value), name);
}

void LKNodeLoader::onHandlePropTypeDegrees(LKNode* node, LKNode*, const char* name, float value, LKBReader*)
{
    const std::string n = name;
    // Accepts "rotation", "rotationX" and "rotationY", in degrees as read.
    if (n == "rotation")
        node->setRotation(value);
    else if (n == "rotationX")
        node->setRotationX(value);
    else if (n == "rotationY")
        node->setRotationY(value);
    else
        unexpectedProperty(name);
}

void LKNodeLoader::onHandlePropTypeFloatScale(LKNode*, LKNode*, const char* name, float, LKBReader*)
{
    unexpectedProperty(name);
}

void LKNodeLoader::onHandlePropTypeInteger(LKNode* node, LKNode*, const char* name, int value, LKBReader*)
{
    // "tag" sets the node's tag; any other integer name is stored as a custom property.
    if (std::string(name) == "tag")
        node->setTag(value);
    else
        m_pCustomProperties->setObject(LKBValue::create(value), name);
}

void LKNodeLoader::onHandlePropTypeIntegerLabeled(LKNode*, LKNode*, const char* name, int, LKBReader*)
{
    unexpectedProperty(name);
}

void LKNodeLoader::onHandlePropTypeFloatVar(LKNode*, LKNode*, const char* name, float*, LKBReader*)
{
    unexpectedProperty(name);
}

void LKNodeLoader::onHandlePropTypeFloatXY(LKNode* node, LKNode*, const char* name, float* value, LKBReader*)
{
    // Accepts only "skew", the first value on X and the second on Y.
    if (std::string(name) == "skew") {
        node->setSkewX(value[0]);
        node->setSkewY(value[1]);
    } else {
        unexpectedProperty(name);
    }
}

void LKNodeLoader::onHandlePropTypeCheck(LKNode* node, LKNode*, const char* name, bool value, LKBReader*)
{
    const std::string n = name;
    // "visible" and "ignoreAnchorPointForPosition" set the node; any other boolean name is stored
    // as a custom property.
    if (n == "visible")
        node->setVisible(value);
    else if (n == "ignoreAnchorPointForPosition")
        node->ignoreAnchorPointForPosition(value);
    else
        m_pCustomProperties->setObject(LKBValue::create(value), name);
}

void LKNodeLoader::onHandlePropTypeSpriteFrame(LKNode*, LKNode*, const char* name, LKSpriteFrame*, LKBReader*)
{
    unexpectedProperty(name);
}

void LKNodeLoader::onHandlePropTypeAnimation(LKNode*, LKNode*, const char* name, LKAnimation*, LKBReader*)
{
    unexpectedProperty(name);
}

void LKNodeLoader::onHandlePropTypeTexture(LKNode*, LKNode*, const char* name, LKTexture2D*, LKBReader*)
{
    unexpectedProperty(name);
}

void LKNodeLoader::onHandlePropTypeByte(LKNode*, LKNode*, const char* name, unsigned char, LKBReader*)
{
    unexpectedProperty(name);
}

void LKNodeLoader::onHandlePropTypeColor3(LKNode*, LKNode*, const char* name, lkColor3B, LKBReader*)
{
    unexpectedProperty(name);
}

void LKNodeLoader::onHandlePropTypeColor4FVar(LKNode*, LKNode*, const char* name, lkColor4F*, LKBReader*)
{
    unexpectedProperty(name);
}

void LKNodeLoader::onHandlePropTypeFlip(LKNode*, LKNode*, const char* name, bool*, LKBReader*)
{
    unexpectedProperty(name);
}

void LKNodeLoader::onHandlePropTypeBlendFunc(LKNode*, LKNode*, const char* name, lkBlendFunc, LKBReader*)
{
    unexpectedProperty(name);
}

void LKNodeLoader::onHandlePropTypeFntFile(LKNode*, LKNode*, const char* name, const char*, LKBReader*)
{
    unexpectedProperty(name);
}

void LKNodeLoader::onHandlePropTypeString(LKNode*, LKNode*, const char* name, const char* value, LKBReader*)
{
    // Every string property is stored as a custom property under its name.
    m_pCustomProperties->setObject(LKBValue::create(value), name);
}

void LKNodeLoader::onHandlePropTypeText(LKNode*, LKNode*, const char* name, const char*, LKBReader*)
{
    unexpectedProperty(name);
}

void LKNodeLoader::onHandlePropTypeFontTTF(LKNode*, LKNode*, const char* name, const char*, LKBReader*)
{
    unexpectedProperty(name);
}

void LKNodeLoader::onHandlePropTypeBlock(LKNode*, LKNode*, const char* name, BlockData*, LKBReader*)
{
    unexpectedProperty(name);
}

void LKNodeLoader::onHandlePropTypeBlockLKControl(LKNode*, LKNode*, const char* name, BlockLKControlData*, LKBReader*)
{
    // Control callbacks resolved by parsePropTypeBlockLKControl are reported as unexpected by this
    // base handler.
    unexpectedProperty(name);
}

void LKNodeLoader::onHandlePropTypeLKBFile(LKNode*, LKNode*, const char* name, LKNode*, LKBReader*)
{
    // The nested node read by parsePropTypeLKBFile is not attached here; the name is only logged.
    unexpectedProperty(name);
}

} // namespace lark::extension
