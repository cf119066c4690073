/*
 * Declares the base loader whose every stage is a virtual method, so each node kind's loader can
 * subclass it and replace only the stage it needs. Building runs through three layers. loadLKNode
 * and createLKNode produce the node. Each parsePropType method reads one kind of value from the
 * LKBReader and returns it or fills an out argument. The onHandlePropType method of the same kind
 * then receives the node, its parent, the property name and that value. The kinds are listed in
 * LKBPropertyType, and the two block kinds carry their handler and target in BlockData or
 * BlockLKControlData.
 */
#pragma once
// The base of the scene-builder class loaders: creates a node, reads its typed properties from
// the document and applies each through a handler chosen by property name. Names the base does not
// know are logged, or kept as custom properties (int, float, bool, string) for the owner's code.

#include "base/LKGeometry.h"
#include "base/LKObject.h"
#include "base/LKTypes.h"
#include "builder/LKBProtocols.h"
#include "render/LKTextureProtocol.h"

#include <string>

namespace lark {
class LKAnimation;
class LKDictionary;
class LKNode;
class LKSpriteFrame;
class LKTexture2D;
} // namespace lark

namespace lark::extension {

class LKBReader;

// The scale applied to positions, sizes and scales of the resolution-scaled kinds.
extern float lkbResolutionScale;

// The kinds take implicit consecutive values from 0, so inserting or moving an entry renumbers
// every kind after it. kLKBPropTypeCount equals the number of kinds above it, 28.
enum LKBPropertyType {
    kLKBPropTypePosition = 0,
    kLKBPropTypeSize,
    kLKBPropTypePoint,
    kLKBPropTypePointLock,
    kLKBPropTypeScaleLock,
    kLKBPropTypeDegrees,
    kLKBPropTypeInteger,
    kLKBPropTypeFloat,
    kLKBPropTypeFloatVar,
    kLKBPropTypeCheck,
    kLKBPropTypeSpriteFrame,
    kLKBPropTypeTexture,
    kLKBPropTypeByte,
    kLKBPropTypeColor3,
    kLKBPropTypeColor4FVar,
    kLKBPropTypeFlip,
    kLKBPropTypeBlendMode,
    kLKBPropTypeFntFile,
    kLKBPropTypeText,
    kLKBPropTypeFontTTF,
    kLKBPropTypeIntegerLabeled,
    kLKBPropTypeBlock,
    kLKBPropTypeAnimation,
    kLKBPropTypeLKBFile,
    kLKBPropTypeString,
    kLKBPropTypeBlockLKControl,
    kLKBPropTypeFloatScale,
    kLKBPropTypeFloatXY,
    kLKBPropTypeCount
};

// Filled through the out pointer of parsePropTypeBlock and handed by pointer to
// onHandlePropTypeBlock. Both members start null, so a record that nothing writes holds no handler
// and no target.
struct BlockData {
    SEL_MenuHandler mSELMenuHandler = nullptr;
    LKObject* mTarget = nullptr;
};

// The control form of BlockData, filled by parsePropTypeBlockLKControl and handed to
// onHandlePropTypeBlockLKControl. It adds mControlEvents, which starts at 0 alongside the two null
// members.
struct BlockLKControlData {
    SEL_LKControlHandler mSELLKControlHandler = nullptr;
    LKObject* mTarget = nullptr;
    unsigned int mControlEvents = 0;
};

LKPoint getAbsolutePosition(const LKPoint& point, int type, const LKSize& containerSize, const char* propertyName);
void setRelativeScale(LKNode* node, float scaleX, float scaleY, int type, const char* propertyName);

// Every one of the 28 parsePropType readers has an onHandlePropType partner for the same kind.
// Seven readers also take the property name. The multi-part kinds (scale lock, float var, float
// XY, color 4F var, flip) are written into a caller-supplied out argument, and their handler
// receives that same pointer. Text kinds come back as std::string but reach their handlers as
// const char*, so a handler that keeps the text should copy it, since the pointer lasts only as
// long as the string the caller holds.
class LKNodeLoader : public LKObject {
public:
    LKNodeLoader();
    ~LKNodeLoader() override;
    // Static factory. LKNodeLoaderLibrary::registerDefaultLKNodeLoaders registers one of these
    // under "LKNode", and the library retains each loader it registers.
    static LKNodeLoader* loader();

    // The parent is also passed to every read and handle method, so a kind can place or size its
    // node against the node it sits under.
    virtual LKNode* loadLKNode(LKNode* parent, LKBReader* reader);
    virtual void parseProperties(LKNode* node, LKNode* parent, LKBReader* reader);
    virtual LKDictionary* getCustomProperties();

protected:
    // Virtual so a subclass can choose which node object is made without overriding any reader or
    // handler.
    virtual LKNode* createLKNode(LKNode* parent, LKBReader* reader);

    // The position, scale lock, degrees, check, sprite frame, byte and color readers take the
    // property name as well, the same pairing of name and kind that getAbsolutePosition and
    // setRelativeScale have.
    virtual LKPoint parsePropTypePosition(LKNode* node, LKNode* parent, LKBReader* reader, const char* propertyName);
    virtual LKPoint parsePropTypePoint(LKNode* node, LKNode* parent, LKBReader* reader);
    virtual LKPoint parsePropTypePointLock(LKNode* node, LKNode* parent, LKBReader* reader);
    virtual LKSize parsePropTypeSize(LKNode* node, LKNode* parent, LKBReader* reader);
    virtual void parsePropTypeScaleLock(LKNode* node, LKNode* parent, LKBReader* reader, const char* propertyName, float* out);
    virtual float parsePropTypeFloat(LKNode* node, LKNode* parent, LKBReader* reader);
    virtual float parsePropTypeDegrees(LKNode* node, LKNode* parent, LKBReader* reader, const char* propertyName);
    virtual float parsePropTypeFloatScale(LKNode* node, LKNode* parent, LKBReader* reader);
    virtual int parsePropTypeInteger(LKNode* node, LKNode* parent, LKBReader* reader);
    virtual int parsePropTypeIntegerLabeled(LKNode* node, LKNode* parent, LKBReader* reader);
    virtual void parsePropTypeFloatVar(LKNode* node, LKNode* parent, LKBReader* reader, float* out);
    virtual bool parsePropTypeCheck(LKNode* node, LKNode* parent, LKBReader* reader, const char* propertyName);
    virtual LKSpriteFrame* parsePropTypeSpriteFrame(LKNode* node, LKNode* parent, LKBReader* reader, const char* propertyName);
    virtual LKAnimation* parsePropTypeAnimation(LKNode* node, LKNode* parent, LKBReader* reader);
    virtual LKTexture2D* parsePropTypeTexture(LKNode* node, LKNode* parent, LKBReader* reader);
    virtual unsigned char parsePropTypeByte(LKNode* node, LKNode* parent, LKBReader* reader, const char* propertyName);
    virtual lkColor3B parsePropTypeColor3(LKNode* node, LKNode* parent, LKBReader* reader, const char* propertyName);
    virtual void parsePropTypeColor4FVar(LKNode* node, LKNode* parent, LKBReader* reader, lkColor4F* out);
    virtual void parsePropTypeFlip(LKNode* node, LKNode* parent, LKBReader* reader, bool* out);
    virtual lkBlendFunc parsePropTypeBlendFunc(LKNode* node, LKNode* parent, LKBReader* reader);
    virtual std::string parsePropTypeFntFile(LKNode* node, LKNode* parent, LKBReader* reader);
    virtual std::string parsePropTypeString(LKNode* node, LKNode* parent, LKBReader* reader);
    virtual std::string parsePropTypeText(LKNode* node, LKNode* parent, LKBReader* reader);
    virtual std::string parsePropTypeFontTTF(LKNode* node, LKNode* parent, LKBReader* reader);
    // The two block readers return a bool in addition to filling their out record; the other
    // out-pointer readers return nothing.
    virtual bool parsePropTypeBlock(LKNode* node, LKNode* parent, LKBReader* reader, BlockData* out);
    virtual bool parsePropTypeBlockLKControl(LKNode* node, LKNode* parent, LKBReader* reader, BlockLKControlData* out);
    virtual LKNode* parsePropTypeLKBFile(LKNode* node, LKNode* parent, LKBReader* reader);
    virtual void parsePropTypeFloatXY(LKNode* node, LKNode* parent, LKBReader* reader, float* out);

    // A handler gets the value its reader produced, so overriding one handler changes how that
    // kind is applied to the node without changing how it is read.
    virtual void onHandlePropTypePosition(LKNode* node, LKNode* parent, const char* name, LKPoint value, LKBReader* reader);
    virtual void onHandlePropTypePoint(LKNode* node, LKNode* parent, const char* name, LKPoint value, LKBReader* reader);
    virtual void onHandlePropTypePointLock(LKNode* node, LKNode* parent, const char* name, LKPoint value, LKBReader* reader);
    virtual void onHandlePropTypeSize(LKNode* node, LKNode* parent, const char* name, LKSize value, LKBReader* reader);
    virtual void onHandlePropTypeScaleLock(LKNode* node, LKNode* parent, const char* name, float* value, LKBReader* reader);
    virtual void onHandlePropTypeFloat(LKNode* node, LKNode* parent, const char* name, float value, LKBReader* reader);
    virtual void onHandlePropTypeDegrees(LKNode* node, LKNode* parent, const char* name, float value, LKBReader* reader);
    virtual void onHandlePropTypeFloatScale(LKNode* node, LKNode* parent, const char* name, float value, LKBReader* reader);
    virtual void onHandlePropTypeInteger(LKNode* node, LKNode* parent, const char* name, int value, LKBReader* reader);
    virtual void onHandlePropTypeIntegerLabeled(LKNode* node, LKNode* parent, const char* name, int value, LKBReader* reader);
    virtual void onHandlePropTypeFloatVar(LKNode* node, LKNode* parent, const char* name, float* value, LKBReader* reader);
    virtual void onHandlePropTypeFloatXY(LKNode* node, LKNode* parent, const char* name, float* value, LKBReader* reader);
    virtual void onHandlePropTypeCheck(LKNode* node, LKNode* parent, const char* name, bool value, LKBReader* reader);
    virtual void onHandlePropTypeSpriteFrame(LKNode* node, LKNode* parent, const char* name, LKSpriteFrame* value, LKBReader* reader);
    virtual void onHandlePropTypeAnimation(LKNode* node, LKNode* parent, const char* name, LKAnimation* value, LKBReader* reader);
    virtual void onHandlePropTypeTexture(LKNode* node, LKNode* parent, const char* name, LKTexture2D* value, LKBReader* reader);
    virtual void onHandlePropTypeByte(LKNode* node, LKNode* parent, const char* name, unsigned char value, LKBReader* reader);
    virtual void onHandlePropTypeColor3(LKNode* node, LKNode* parent, const char* name, lkColor3B value, LKBReader* reader);
    virtual void onHandlePropTypeColor4FVar(LKNode* node, LKNode* parent, const char* name, lkColor4F* value, LKBReader* reader);
    virtual void onHandlePropTypeFlip(LKNode* node, LKNode* parent, const char* name, bool* value, LKBReader* reader);
    virtual void onHandlePropTypeBlendFunc(LKNode* node, LKNode* parent, const char* name, lkBlendFunc value, LKBReader* reader);
    virtual void onHandlePropTypeFntFile(LKNode* node, LKNode* parent, const char* name, const char* value, LKBReader* reader);
    virtual void onHandlePropTypeString(LKNode* node, LKNode* parent, const char* name, const char* value, LKBReader* reader);
    virtual void onHandlePropTypeText(LKNode* node, LKNode* parent, const char* name, const char* value, LKBReader* reader);
    virtual void onHandlePropTypeFontTTF(LKNode* node, LKNode* parent, const char* name, const char* value, LKBReader* reader);
    virtual void onHandlePropTypeBlock(LKNode* node, LKNode* parent, const char* name, BlockData* value, LKBReader* reader);
    virtual void onHandlePropTypeBlockLKControl(LKNode* node, LKNode* parent, const char* name, BlockLKControlData* value, LKBReader* reader);
    virtual void onHandlePropTypeLKBFile(LKNode* node, LKNode* parent, const char* name, LKNode* value, LKBReader* reader);

    // Logs the name as a property this loader does not know.
    static void unexpectedProperty(const char* name);

private:
    // Reads one property's value and, when apply is set, hands it to its handler.
    void parseProperty(int type, const std::string& name, bool apply, LKNode* node, LKNode* parent, LKBReader* reader);

    LKDictionary* m_pCustomProperties;
};

} // namespace lark::extension
