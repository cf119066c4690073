/*
 * Declares the loader classes, and the hierarchy sets each forwarding chain. LKLayerColorLoader,
 * LKLayerGradientLoader and LKMenuLoader derive from LKLayerLoader; LKMenuItemImageLoader derives
 * from LKMenuItemLoader; LKControlButtonLoader derives from LKControlLoader; the rest derive
 * straight from LKNodeLoader. A class overrides only the property types for which it owns a name,
 * so any other type resolves to the nearest base that handles it. The two intermediate classes
 * have no factory and no createLKNode, so they serve only as bases.
 */
#pragma once
// The class loaders of the scene-builder reader: one per node class a document may name. Each
// applies the properties of its class and hands every other name to its base loader.

#include "builder/LKNodeLoader.h"

namespace lark::extension {

// Gives a concrete loader a static loader() that allocates with new and calls autorelease before
// returning. The #undef at the end keeps the macro out of every file that includes this header.
#define LKB_LOADER_CREATE(Loader)                                                                                  \
    static Loader* loader()                                                                                        \
    {                                                                                                              \
        Loader* result = new Loader();                                                                             \
        result->autorelease();                                                                                     \
        return result;                                                                                             \
    }

// Handles the layer checkbox names, and through inheritance gives the colour, gradient and menu
// loaders the same checkbox handling.
class LKLayerLoader : public LKNodeLoader {
public:
    LKB_LOADER_CREATE(LKLayerLoader)

protected:
    // In every loader here, createLKNode ignores both arguments and returns a new node of its
    // class.
    LKNode* createLKNode(LKNode* parent, LKBReader* reader) override;
    void onHandlePropTypeCheck(LKNode* node, LKNode* parent, const char* name, bool value, LKBReader* reader) override;
};

// Owns color, opacity and blendFunc; the checkbox names still reach the inherited LKLayerLoader
// handler.
class LKLayerColorLoader : public LKLayerLoader {
public:
    LKB_LOADER_CREATE(LKLayerColorLoader)

protected:
    LKNode* createLKNode(LKNode* parent, LKBReader* reader) override;
    void onHandlePropTypeColor3(LKNode* node, LKNode* parent, const char* name, lkColor3B value, LKBReader* reader) override;
    void onHandlePropTypeByte(LKNode* node, LKNode* parent, const char* name, unsigned char value, LKBReader* reader) override;
    void onHandlePropTypeBlendFunc(LKNode* node, LKNode* parent, const char* name, lkBlendFunc value, LKBReader* reader) override;
};

// Owns the start and end colours and opacities, the blend and the vector. It does not match plain
// color or opacity.
class LKLayerGradientLoader : public LKLayerLoader {
public:
    LKB_LOADER_CREATE(LKLayerGradientLoader)

protected:
    LKNode* createLKNode(LKNode* parent, LKBReader* reader) override;
    void onHandlePropTypeColor3(LKNode* node, LKNode* parent, const char* name, lkColor3B value, LKBReader* reader) override;
    void onHandlePropTypeByte(LKNode* node, LKNode* parent, const char* name, unsigned char value, LKBReader* reader) override;
    void onHandlePropTypeBlendFunc(LKNode* node, LKNode* parent, const char* name, lkBlendFunc value, LKBReader* reader) override;
    void onHandlePropTypePoint(LKNode* node, LKNode* parent, const char* name, LKPoint value, LKBReader* reader) override;
};

// Owns the display frame, flip, colour, opacity and blend of a sprite.
class LKSpriteLoader : public LKNodeLoader {
public:
    LKB_LOADER_CREATE(LKSpriteLoader)

protected:
    LKNode* createLKNode(LKNode* parent, LKBReader* reader) override;
    void onHandlePropTypeSpriteFrame(LKNode* node, LKNode* parent, const char* name, LKSpriteFrame* value, LKBReader* reader) override;
    void onHandlePropTypeFlip(LKNode* node, LKNode* parent, const char* name, bool* value, LKBReader* reader) override;
    void onHandlePropTypeColor3(LKNode* node, LKNode* parent, const char* name, lkColor3B value, LKBReader* reader) override;
    void onHandlePropTypeByte(LKNode* node, LKNode* parent, const char* name, unsigned char value, LKBReader* reader) override;
    void onHandlePropTypeBlendFunc(LKNode* node, LKNode* parent, const char* name, lkBlendFunc value, LKBReader* reader) override;
};

// Owns colour, opacity and blend, plus the font file and the text under "string".
class LKLabelBMFontLoader : public LKNodeLoader {
public:
    LKB_LOADER_CREATE(LKLabelBMFontLoader)

protected:
    LKNode* createLKNode(LKNode* parent, LKBReader* reader) override;
    void onHandlePropTypeColor3(LKNode* node, LKNode* parent, const char* name, lkColor3B value, LKBReader* reader) override;
    void onHandlePropTypeByte(LKNode* node, LKNode* parent, const char* name, unsigned char value, LKBReader* reader) override;
    void onHandlePropTypeBlendFunc(LKNode* node, LKNode* parent, const char* name, lkBlendFunc value, LKBReader* reader) override;
    void onHandlePropTypeFntFile(LKNode* node, LKNode* parent, const char* name, const char* value, LKBReader* reader) override;
    void onHandlePropTypeText(LKNode* node, LKNode* parent, const char* name, const char* value, LKBReader* reader) override;
};

// Has the widest set of overrides of the label loaders: nine type handlers including createLKNode,
// covering font, size, alignment and dimensions.
class LKLabelTTFLoader : public LKNodeLoader {
public:
    LKB_LOADER_CREATE(LKLabelTTFLoader)

protected:
    LKNode* createLKNode(LKNode* parent, LKBReader* reader) override;
    void onHandlePropTypeColor3(LKNode* node, LKNode* parent, const char* name, lkColor3B value, LKBReader* reader) override;
    void onHandlePropTypeByte(LKNode* node, LKNode* parent, const char* name, unsigned char value, LKBReader* reader) override;
    void onHandlePropTypeBlendFunc(LKNode* node, LKNode* parent, const char* name, lkBlendFunc value, LKBReader* reader) override;
    void onHandlePropTypeFontTTF(LKNode* node, LKNode* parent, const char* name, const char* value, LKBReader* reader) override;
    void onHandlePropTypeText(LKNode* node, LKNode* parent, const char* name, const char* value, LKBReader* reader) override;
    void onHandlePropTypeFloatScale(LKNode* node, LKNode* parent, const char* name, float value, LKBReader* reader) override;
    void onHandlePropTypeIntegerLabeled(LKNode* node, LKNode* parent, const char* name, int value, LKBReader* reader) override;
    void onHandlePropTypeSize(LKNode* node, LKNode* parent, const char* name, LKSize value, LKBReader* reader) override;
};

// Besides applying frame, colour, opacity, insets and preferred size, this loader drops
// contentSize and blendFunc without forwarding them.
class LKScale9SpriteLoader : public LKNodeLoader {
public:
    LKB_LOADER_CREATE(LKScale9SpriteLoader)

protected:
    LKNode* createLKNode(LKNode* parent, LKBReader* reader) override;
    void onHandlePropTypeSpriteFrame(LKNode* node, LKNode* parent, const char* name, LKSpriteFrame* value, LKBReader* reader) override;
    void onHandlePropTypeColor3(LKNode* node, LKNode* parent, const char* name, lkColor3B value, LKBReader* reader) override;
    void onHandlePropTypeByte(LKNode* node, LKNode* parent, const char* name, unsigned char value, LKBReader* reader) override;
    void onHandlePropTypeBlendFunc(LKNode* node, LKNode* parent, const char* name, lkBlendFunc value, LKBReader* reader) override;
    void onHandlePropTypeSize(LKNode* node, LKNode* parent, const char* name, LKSize value, LKBReader* reader) override;
    void onHandlePropTypeFloat(LKNode* node, LKNode* parent, const char* name, float value, LKBReader* reader) override;
};

// Routes contentSize to the view size and installs a loaded container, plus clipping, bounce,
// scale and direction.
class LKScrollViewLoader : public LKNodeLoader {
public:
    LKB_LOADER_CREATE(LKScrollViewLoader)

protected:
    LKNode* createLKNode(LKNode* parent, LKBReader* reader) override;
    void onHandlePropTypeSize(LKNode* node, LKNode* parent, const char* name, LKSize value, LKBReader* reader) override;
    void onHandlePropTypeLKBFile(LKNode* node, LKNode* parent, const char* name, LKNode* value, LKBReader* reader) override;
    void onHandlePropTypeCheck(LKNode* node, LKNode* parent, const char* name, bool value, LKBReader* reader) override;
    void onHandlePropTypeFloat(LKNode* node, LKNode* parent, const char* name, float value, LKBReader* reader) override;
    void onHandlePropTypeIntegerLabeled(LKNode* node, LKNode* parent, const char* name, int value, LKBReader* reader) override;
};

// Holds a node loaded from another document through its single "lkbFile" property.
class LKBFileLoader : public LKNodeLoader {
public:
    LKB_LOADER_CREATE(LKBFileLoader)

protected:
    LKNode* createLKNode(LKNode* parent, LKBReader* reader) override;
    void onHandlePropTypeLKBFile(LKNode* node, LKNode* parent, const char* name, LKNode* value, LKBReader* reader) override;
};

// Only creates the menu; every property goes through the inherited layer handling.
class LKMenuLoader : public LKLayerLoader {
public:
    LKB_LOADER_CREATE(LKMenuLoader)

protected:
    LKNode* createLKNode(LKNode* parent, LKBReader* reader) override;
};

// Intermediate: the properties every menu item has.
class LKMenuItemLoader : public LKNodeLoader {
protected:
    // Installs the target and selector of a menu block.
    void onHandlePropTypeBlock(LKNode* node, LKNode* parent, const char* name, BlockData* value, LKBReader* reader) override;
    // zoomOnTouchDown applies only when the node is an LKMenuItemSprite.
    void onHandlePropTypeCheck(LKNode* node, LKNode* parent, const char* name, bool value, LKBReader* reader) override;
    // scaleFactor applies only when the node is an LKMenuItemSprite.
    void onHandlePropTypeFloat(LKNode* node, LKNode* parent, const char* name, float value, LKBReader* reader) override;
};

// Adds the normal, selected and disabled frames, each dropped when null.
class LKMenuItemImageLoader : public LKMenuItemLoader {
public:
    LKB_LOADER_CREATE(LKMenuItemImageLoader)

protected:
    LKNode* createLKNode(LKNode* parent, LKBReader* reader) override;
    void onHandlePropTypeSpriteFrame(LKNode* node, LKNode* parent, const char* name, LKSpriteFrame* value, LKBReader* reader) override;
};

// Intermediate: the properties every control has.
class LKControlLoader : public LKNodeLoader {
protected:
    // Covers enabled and selected for every control.
    void onHandlePropTypeCheck(LKNode* node, LKNode* parent, const char* name, bool value, LKBReader* reader) override;
    // Registers a control's target, selector and events.
    void onHandlePropTypeBlockLKControl(LKNode* node, LKNode* parent, const char* name, BlockLKControlData* value, LKBReader* reader) override;
};

// Most names here carry a "|N" state suffix and are applied per state; checkbox and other
// unmatched names pass through LKControlLoader.
class LKControlButtonLoader : public LKControlLoader {
public:
    LKB_LOADER_CREATE(LKControlButtonLoader)

protected:
    LKNode* createLKNode(LKNode* parent, LKBReader* reader) override;
    void onHandlePropTypeCheck(LKNode* node, LKNode* parent, const char* name, bool value, LKBReader* reader) override;
    void onHandlePropTypeString(LKNode* node, LKNode* parent, const char* name, const char* value, LKBReader* reader) override;
    void onHandlePropTypeFontTTF(LKNode* node, LKNode* parent, const char* name, const char* value, LKBReader* reader) override;
    void onHandlePropTypeFloatScale(LKNode* node, LKNode* parent, const char* name, float value, LKBReader* reader) override;
    void onHandlePropTypePoint(LKNode* node, LKNode* parent, const char* name, LKPoint value, LKBReader* reader) override;
    void onHandlePropTypeSize(LKNode* node, LKNode* parent, const char* name, LKSize value, LKBReader* reader) override;
    void onHandlePropTypeSpriteFrame(LKNode* node, LKNode* parent, const char* name, LKSpriteFrame* value, LKBReader* reader) override;
    void onHandlePropTypeColor3(LKNode* node, LKNode* parent, const char* name, lkColor3B value, LKBReader* reader) override;
};

// Owns the particle properties. Paired values arrive as two-element arrays of base and variance.
class LKParticleSystemQuadLoader : public LKNodeLoader {
public:
    LKB_LOADER_CREATE(LKParticleSystemQuadLoader)

protected:
    LKNode* createLKNode(LKNode* parent, LKBReader* reader) override;
    void onHandlePropTypeIntegerLabeled(LKNode* node, LKNode* parent, const char* name, int value, LKBReader* reader) override;
    void onHandlePropTypePoint(LKNode* node, LKNode* parent, const char* name, LKPoint value, LKBReader* reader) override;
    void onHandlePropTypeFloat(LKNode* node, LKNode* parent, const char* name, float value, LKBReader* reader) override;
    void onHandlePropTypeInteger(LKNode* node, LKNode* parent, const char* name, int value, LKBReader* reader) override;
    void onHandlePropTypeFloatVar(LKNode* node, LKNode* parent, const char* name, float* value, LKBReader* reader) override;
    void onHandlePropTypeColor4FVar(LKNode* node, LKNode* parent, const char* name, lkColor4F* value, LKBReader* reader) override;
    void onHandlePropTypeBlendFunc(LKNode* node, LKNode* parent, const char* name, lkBlendFunc value, LKBReader* reader) override;
    void onHandlePropTypeTexture(LKNode* node, LKNode* parent, const char* name, LKTexture2D* value, LKBReader* reader) override;
};

#undef LKB_LOADER_CREATE

} // namespace lark::extension
