/*
 * Builds nodes for a scene-builder document and applies the properties the reader decodes for
 * them. The reader asks a loader's createLKNode for a fresh node of its class, then passes each
 * property to the handler for that property's type, with the node, its parent, the property name
 * and the decoded value. A handler compares the name with the names its class owns. On a match it
 * casts the node to that class and calls a setter; otherwise it forwards the call unchanged to its
 * base loader, ending in LKNodeLoader. A few names are taken and dropped, neither applied nor
 * forwarded. Control-button names keyed by state carry a "|N" suffix that stateSuffix decodes.
 */
#include "builder/LKClassLoaders.h"

#include "base/LKString.h"
#include "builder/LKBReader.h"
#include "controls/LKControlButton.h"
#include "controls/LKScale9Sprite.h"
#include "controls/LKScrollView.h"
#include "nodes/LKLabelBMFont.h"
#include "nodes/LKLabelTTF.h"
#include "nodes/LKMenu.h"
#include "nodes/LKMenuItem.h"
#include "nodes/LKParticleSystemQuad.h"
#include "render/LKSprite.h"
#include "scene/LKLayer.h"

#include <cstring>
#include <string>

namespace lark::extension {

namespace {

// Both strings must be non-null. The match is exact and case-sensitive, so a name differing only
// by case or spelling falls through every branch to the base loader.
bool is(const char* name, const char* expected)
{
    return std::strcmp(name, expected) == 0;
}

// The control state of a "name|N" property: N = 1, 2, 3 select normal, highlighted, disabled.
bool stateSuffix(const char* name, const char* base, LKControlState* state)
{
    const size_t length = std::strlen(base);
    // The name must be exactly the base, a bar and one character. strncmp fails first on a name
    // shorter than the base. The bar test rejects longer names that share the prefix: with base
    // "title", "titleTTF|1" fails because name[5] is 'T', so it is left for the titleTTF handler.
    // "title|12" fails because name[7] is not the terminator.
    if (std::strncmp(name, base, length) != 0 || name[length] != '|' || name[length + 2] != '\0')
        return false;
    // The digit maps to the values 1, 2 and 4, so "title|3" yields 4, not 3. Any other character,
    // such as in "title|0" or "title|4", returns false and leaves *state unwritten, which is why
    // every caller starts state at 0.
    switch (name[length + 1]) {
    case '1': *state = 1; return true;
    case '2': *state = 2; return true;
    case '3': *state = 4; return true;
    default: return false;
    }
}

} // namespace

// LKLayerLoader

LKNode* LKLayerLoader::createLKNode(LKNode*, LKBReader*)
{
    // Both parameters are ignored; the layer is created bare, and every property is applied
    // afterwards by the handlers.
    return LKLayer::create();
}

void LKLayerLoader::onHandlePropTypeCheck(LKNode* node, LKNode* parent, const char* name, bool value, LKBReader* reader)
{
    // static_cast does no check, so this relies on node being an LKLayer or a class derived from
    // it.
    auto* layer = static_cast<LKLayer*>(node);
    // isMouseEnabled and isKeyboardEnabled are consumed here with no effect and are not forwarded,
    // so LKNodeLoader never sees them. Checkbox names other than these four go to LKNodeLoader.
    if (is(name, "isTouchEnabled"))
        layer->setTouchEnabled(value);
    else if (is(name, "isAccelerometerEnabled"))
        layer->setAccelerometerEnabled(value);
    else if (is(name, "isMouseEnabled") || is(name, "isKeyboardEnabled"))
        return;
    else
        LKNodeLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
}

// LKLayerColorLoader

LKNode* LKLayerColorLoader::createLKNode(LKNode*, LKBReader*)
{
    return LKLayerColor::create();
}

void LKLayerColorLoader::onHandlePropTypeColor3(LKNode* node, LKNode* parent, const char* name, lkColor3B value, LKBReader* reader)
{
    // LKLayerLoader overrides only createLKNode and the checkbox handler, so this forward, like
    // the other non-checkbox forwards to LKLayerLoader in this file, resolves to LKNodeLoader's
    // handler.
    if (is(name, "color"))
        static_cast<LKLayerColor*>(node)->setColor(value);
    else
        LKLayerLoader::onHandlePropTypeColor3(node, parent, name, value, reader);
}

void LKLayerColorLoader::onHandlePropTypeByte(LKNode* node, LKNode* parent, const char* name, unsigned char value, LKBReader* reader)
{
    // The value is an unsigned char, so the opacity reaching the layer always lies in 0 to 255.
    if (is(name, "opacity"))
        static_cast<LKLayerColor*>(node)->setOpacity(value);
    else
        LKLayerLoader::onHandlePropTypeByte(node, parent, name, value, reader);
}

void LKLayerColorLoader::onHandlePropTypeBlendFunc(LKNode* node, LKNode* parent, const char* name, lkBlendFunc value, LKBReader* reader)
{
    if (is(name, "blendFunc"))
        static_cast<LKLayerColor*>(node)->setBlendFunc(value);
    else
        LKLayerLoader::onHandlePropTypeBlendFunc(node, parent, name, value, reader);
}

// LKLayerGradientLoader

LKNode* LKLayerGradientLoader::createLKNode(LKNode*, LKBReader*)
{
    return LKLayerGradient::create();
}

void LKLayerGradientLoader::onHandlePropTypeColor3(LKNode* node, LKNode* parent, const char* name, lkColor3B value, LKBReader* reader)
{
    auto* layer = static_cast<LKLayerGradient*>(node);
    // The gradient loader derives from LKLayerLoader, not from LKLayerColorLoader, so a plain
    // "color" is not matched here and goes on to the node loader rather than to any setColor.
    if (is(name, "startColor"))
        layer->setStartColor(value);
    else if (is(name, "endColor"))
        layer->setEndColor(value);
    else
        LKLayerLoader::onHandlePropTypeColor3(node, parent, name, value, reader);
}

void LKLayerGradientLoader::onHandlePropTypeByte(LKNode* node, LKNode* parent, const char* name, unsigned char value, LKBReader* reader)
{
    auto* layer = static_cast<LKLayerGradient*>(node);
    // Only the start and end opacities are matched; a plain "opacity" byte falls through to the
    // base loader.
    if (is(name, "startOpacity"))
        layer->setStartOpacity(value);
    else if (is(name, "endOpacity"))
        layer->setEndOpacity(value);
    else
        LKLayerLoader::onHandlePropTypeByte(node, parent, name, value, reader);
}

void LKLayerGradientLoader::onHandlePropTypeBlendFunc(LKNode* node, LKNode* parent, const char* name, lkBlendFunc value, LKBReader* reader)
{
    if (is(name, "blendFunc"))
        static_cast<LKLayerGradient*>(node)->setBlendFunc(value);
    else
        LKLayerLoader::onHandlePropTypeBlendFunc(node, parent, name, value, reader);
}

void LKLayerGradientLoader::onHandlePropTypePoint(LKNode* node, LKNode* parent, const char* name, LKPoint value, LKBReader* reader)
{
    // The point arrives decoded by the reader and is passed to setVector unchanged.
    if (is(name, "vector"))
        static_cast<LKLayerGradient*>(node)->setVector(value);
    else
        LKLayerLoader::onHandlePropTypePoint(node, parent, name, value, reader);
}

// LKSpriteLoader

LKNode* LKSpriteLoader::createLKNode(LKNode*, LKBReader*)
{
    return LKSprite::create();
}

void LKSpriteLoader::onHandlePropTypeSpriteFrame(LKNode* node, LKNode* parent, const char* name, LKSpriteFrame* value, LKBReader* reader)
{
    // A null frame is dropped: it is neither applied nor forwarded, so the sprite keeps whatever
    // frame it already has.
    if (is(name, "displayFrame")) {
        if (value)
            static_cast<LKSprite*>(node)->setDisplayFrame(value);
    } else {
        LKNodeLoader::onHandlePropTypeSpriteFrame(node, parent, name, value, reader);
    }
}

void LKSpriteLoader::onHandlePropTypeFlip(LKNode* node, LKNode* parent, const char* name, bool* value, LKBReader* reader)
{
    if (is(name, "flip")) {
        // value points to two bools, [0] for the horizontal flip and [1] for the vertical one;
        // {true, false} flips only X.
        static_cast<LKSprite*>(node)->setFlipX(value[0]);
        static_cast<LKSprite*>(node)->setFlipY(value[1]);
    } else {
        LKNodeLoader::onHandlePropTypeFlip(node, parent, name, value, reader);
    }
}

void LKSpriteLoader::onHandlePropTypeColor3(LKNode* node, LKNode* parent, const char* name, lkColor3B value, LKBReader* reader)
{
    // The colour, opacity and blend handlers below follow one pattern: one owned name, applied
    // through the matching LKSprite setter, every other name forwarded to LKNodeLoader.
    if (is(name, "color"))
        static_cast<LKSprite*>(node)->setColor(value);
    else
        LKNodeLoader::onHandlePropTypeColor3(node, parent, name, value, reader);
}

void LKSpriteLoader::onHandlePropTypeByte(LKNode* node, LKNode* parent, const char* name, unsigned char value, LKBReader* reader)
{
    if (is(name, "opacity"))
        static_cast<LKSprite*>(node)->setOpacity(value);
    else
        LKNodeLoader::onHandlePropTypeByte(node, parent, name, value, reader);
}

void LKSpriteLoader::onHandlePropTypeBlendFunc(LKNode* node, LKNode* parent, const char* name, lkBlendFunc value, LKBReader* reader)
{
    if (is(name, "blendFunc"))
        static_cast<LKSprite*>(node)->setBlendFunc(value);
    else
        LKNodeLoader::onHandlePropTypeBlendFunc(node, parent, name, value, reader);
}

// LKLabelBMFontLoader

LKNode* LKLabelBMFontLoader::createLKNode(LKNode*, LKBReader*)
{
    return LKLabelBMFont::create();
}

void LKLabelBMFontLoader::onHandlePropTypeColor3(LKNode* node, LKNode* parent, const char* name, lkColor3B value, LKBReader* reader)
{
    // The BMFont label owns the same colour, opacity and blend names as the sprite loader, plus
    // the font file and the text.
    if (is(name, "color"))
        static_cast<LKLabelBMFont*>(node)->setColor(value);
    else
        LKNodeLoader::onHandlePropTypeColor3(node, parent, name, value, reader);
}

void LKLabelBMFontLoader::onHandlePropTypeByte(LKNode* node, LKNode* parent, const char* name, unsigned char value, LKBReader* reader)
{
    if (is(name, "opacity"))
        static_cast<LKLabelBMFont*>(node)->setOpacity(value);
    else
        LKNodeLoader::onHandlePropTypeByte(node, parent, name, value, reader);
}

void LKLabelBMFontLoader::onHandlePropTypeBlendFunc(LKNode* node, LKNode* parent, const char* name, lkBlendFunc value, LKBReader* reader)
{
    if (is(name, "blendFunc"))
        static_cast<LKLabelBMFont*>(node)->setBlendFunc(value);
    else
        LKNodeLoader::onHandlePropTypeBlendFunc(node, parent, name, value, reader);
}

void LKLabelBMFontLoader::onHandlePropTypeFntFile(LKNode* node, LKNode* parent, const char* name, const char* value, LKBReader* reader)
{
    // The font file name is passed to setFntFile as the reader decoded it.
    if (is(name, "fntFile"))
        static_cast<LKLabelBMFont*>(node)->setFntFile(value);
    else
        LKNodeLoader::onHandlePropTypeFntFile(node, parent, name, value, reader);
}

void LKLabelBMFontLoader::onHandlePropTypeText(LKNode* node, LKNode* parent, const char* name, const char* value, LKBReader* reader)
{
    // The label text arrives under the name "string" through the text handler; other text names
    // reach the node loader.
    if (is(name, "string"))
        static_cast<LKLabelBMFont*>(node)->setString(value);
    else
        LKNodeLoader::onHandlePropTypeText(node, parent, name, value, reader);
}

// LKLabelTTFLoader

LKNode* LKLabelTTFLoader::createLKNode(LKNode*, LKBReader*)
{
    return LKLabelTTF::create();
}

void LKLabelTTFLoader::onHandlePropTypeColor3(LKNode* node, LKNode* parent, const char* name, lkColor3B value, LKBReader* reader)
{
    // The TTF label loader repeats the colour, opacity and blend pattern, then adds font, size,
    // alignment and dimensions.
    if (is(name, "color"))
        static_cast<LKLabelTTF*>(node)->setColor(value);
    else
        LKNodeLoader::onHandlePropTypeColor3(node, parent, name, value, reader);
}

void LKLabelTTFLoader::onHandlePropTypeByte(LKNode* node, LKNode* parent, const char* name, unsigned char value, LKBReader* reader)
{
    if (is(name, "opacity"))
        static_cast<LKLabelTTF*>(node)->setOpacity(value);
    else
        LKNodeLoader::onHandlePropTypeByte(node, parent, name, value, reader);
}

void LKLabelTTFLoader::onHandlePropTypeBlendFunc(LKNode* node, LKNode* parent, const char* name, lkBlendFunc value, LKBReader* reader)
{
    if (is(name, "blendFunc"))
        static_cast<LKLabelTTF*>(node)->setBlendFunc(value);
    else
        LKNodeLoader::onHandlePropTypeBlendFunc(node, parent, name, value, reader);
}

void LKLabelTTFLoader::onHandlePropTypeFontTTF(LKNode* node, LKNode* parent, const char* name, const char* value, LKBReader* reader)
{
    // fontName comes through the TTF-font type and is handed to setFontName unchanged.
    if (is(name, "fontName"))
        static_cast<LKLabelTTF*>(node)->setFontName(value);
    else
        LKNodeLoader::onHandlePropTypeFontTTF(node, parent, name, value, reader);
}

void LKLabelTTFLoader::onHandlePropTypeText(LKNode* node, LKNode* parent, const char* name, const char* value, LKBReader* reader)
{
    if (is(name, "string"))
        static_cast<LKLabelTTF*>(node)->setString(value);
    else
        LKNodeLoader::onHandlePropTypeText(node, parent, name, value, reader);
}

void LKLabelTTFLoader::onHandlePropTypeFloatScale(LKNode* node, LKNode* parent, const char* name, float value, LKBReader* reader)
{
    // fontSize arrives through the scaled-float type, so the label gets the value as the reader
    // produced it, with no further scaling here.
    if (is(name, "fontSize"))
        static_cast<LKLabelTTF*>(node)->setFontSize(value);
    else
        LKNodeLoader::onHandlePropTypeFloatScale(node, parent, name, value, reader);
}

void LKLabelTTFLoader::onHandlePropTypeIntegerLabeled(LKNode* node, LKNode* parent, const char* name, int value, LKBReader* reader)
{
    auto* label = static_cast<LKLabelTTF*>(node);
    // Both alignments are cast straight from the integer with no range check, so the document's
    // number becomes the enumerator with that value; for example, 1 selects the enumerator whose
    // value is 1.
    if (is(name, "horizontalAlignment"))
        label->setHorizontalAlignment(static_cast<LKTextAlignment>(value));
    else if (is(name, "verticalAlignment"))
        label->setVerticalAlignment(static_cast<LKVerticalTextAlignment>(value));
    else
        LKNodeLoader::onHandlePropTypeIntegerLabeled(node, parent, name, value, reader);
}

void LKLabelTTFLoader::onHandlePropTypeSize(LKNode* node, LKNode* parent, const char* name, LKSize value, LKBReader* reader)
{
    // Only "dimensions" is taken; every other size name, contentSize included, goes to the node
    // loader.
    if (is(name, "dimensions"))
        static_cast<LKLabelTTF*>(node)->setDimensions(value);
    else
        LKNodeLoader::onHandlePropTypeSize(node, parent, name, value, reader);
}

// LKScale9SpriteLoader

LKNode* LKScale9SpriteLoader::createLKNode(LKNode*, LKBReader*)
{
    return LKScale9Sprite::create();
}

void LKScale9SpriteLoader::onHandlePropTypeSpriteFrame(LKNode* node, LKNode* parent, const char* name, LKSpriteFrame* value, LKBReader* reader)
{
    // As with sprites, a null frame is dropped rather than applied or forwarded.
    if (is(name, "spriteFrame")) {
        if (value)
            static_cast<LKScale9Sprite*>(node)->setSpriteFrame(value);
    } else {
        LKNodeLoader::onHandlePropTypeSpriteFrame(node, parent, name, value, reader);
    }
}

void LKScale9SpriteLoader::onHandlePropTypeColor3(LKNode* node, LKNode* parent, const char* name, lkColor3B value, LKBReader* reader)
{
    if (is(name, "color"))
        static_cast<LKScale9Sprite*>(node)->setColor(value);
    else
        LKNodeLoader::onHandlePropTypeColor3(node, parent, name, value, reader);
}

void LKScale9SpriteLoader::onHandlePropTypeByte(LKNode* node, LKNode* parent, const char* name, unsigned char value, LKBReader* reader)
{
    if (is(name, "opacity"))
        static_cast<LKScale9Sprite*>(node)->setOpacity(value);
    else
        LKNodeLoader::onHandlePropTypeByte(node, parent, name, value, reader);
}

void LKScale9SpriteLoader::onHandlePropTypeBlendFunc(LKNode* node, LKNode* parent, const char* name, lkBlendFunc value, LKBReader* reader)
{
    // "blendFunc" is consumed and discarded: it is not set on the sprite and not forwarded. Only
    // other blend names reach the node loader.
    if (!is(name, "blendFunc"))
        LKNodeLoader::onHandlePropTypeBlendFunc(node, parent, name, value, reader);
}

void LKScale9SpriteLoader::onHandlePropTypeSize(LKNode* node, LKNode* parent, const char* name, LKSize value, LKBReader* reader)
{
    // contentSize returns before any other test, so the node loader never sets this node's content
    // size. The sprite's size comes only from "preferedSize", spelled as the document spells it,
    // through setPreferredSize.
    if (is(name, "contentSize"))
        return;
    if (is(name, "preferedSize"))
        static_cast<LKScale9Sprite*>(node)->setPreferredSize(value);
    else
        LKNodeLoader::onHandlePropTypeSize(node, parent, name, value, reader);
}

void LKScale9SpriteLoader::onHandlePropTypeFloat(LKNode* node, LKNode* parent, const char* name, float value, LKBReader* reader)
{
    auto* sprite = static_cast<LKScale9Sprite*>(node);
    // The four insets arrive as separate float properties, each set on its own; other float names
    // go to the node loader.
    if (is(name, "insetLeft"))
        sprite->setInsetLeft(value);
    else if (is(name, "insetTop"))
        sprite->setInsetTop(value);
    else if (is(name, "insetRight"))
        sprite->setInsetRight(value);
    else if (is(name, "insetBottom"))
        sprite->setInsetBottom(value);
    else
        LKNodeLoader::onHandlePropTypeFloat(node, parent, name, value, reader);
}

// LKScrollViewLoader

LKNode* LKScrollViewLoader::createLKNode(LKNode*, LKBReader*)
{
    return LKScrollView::create();
}

void LKScrollViewLoader::onHandlePropTypeSize(LKNode* node, LKNode* parent, const char* name, LKSize value, LKBReader* reader)
{
    // For a scroll view, contentSize is routed to setViewSize instead of the node loader's
    // content-size handling, so the designed size becomes the visible view size.
    if (is(name, "contentSize"))
        static_cast<LKScrollView*>(node)->setViewSize(value);
    else
        LKNodeLoader::onHandlePropTypeSize(node, parent, name, value, reader);
}

void LKScrollViewLoader::onHandlePropTypeLKBFile(LKNode* node, LKNode* parent, const char* name, LKNode* value, LKBReader* reader)
{
    // value is the node loaded for the container property. setContainer runs first, so updateInset
    // then works against the container that was just set.
    if (is(name, "container")) {
        auto* view = static_cast<LKScrollView*>(node);
        view->setContainer(value);
        view->updateInset();
    } else {
        LKNodeLoader::onHandlePropTypeLKBFile(node, parent, name, value, reader);
    }
}

void LKScrollViewLoader::onHandlePropTypeCheck(LKNode* node, LKNode* parent, const char* name, bool value, LKBReader* reader)
{
    auto* view = static_cast<LKScrollView*>(node);
    // Clipping and bouncing map to their own setters; other checkbox names go to the node loader.
    if (is(name, "clipsToBounds"))
        view->setClippingToBounds(value);
    else if (is(name, "bounces"))
        view->setBounceable(value);
    else
        LKNodeLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
}

void LKScrollViewLoader::onHandlePropTypeFloat(LKNode* node, LKNode* parent, const char* name, float value, LKBReader* reader)
{
    // "scale" is applied as one uniform value through the plain node's setScale, with no cast, and
    // is not forwarded.
    if (is(name, "scale"))
        node->setScale(value);
    else
        LKNodeLoader::onHandlePropTypeFloat(node, parent, name, value, reader);
}

void LKScrollViewLoader::onHandlePropTypeIntegerLabeled(LKNode* node, LKNode* parent, const char* name, int value, LKBReader* reader)
{
    // The direction integer is cast straight to the direction enum, with the same numbering rule
    // as the label alignments.
    if (is(name, "direction"))
        static_cast<LKScrollView*>(node)->setDirection(static_cast<LKScrollViewDirection>(value));
    else
        LKNodeLoader::onHandlePropTypeIntegerLabeled(node, parent, name, value, reader);
}

// LKBFileLoader

LKNode* LKBFileLoader::createLKNode(LKNode*, LKBReader*)
{
    return LKBFile::create();
}

void LKBFileLoader::onHandlePropTypeLKBFile(LKNode* node, LKNode* parent, const char* name, LKNode* value, LKBReader* reader)
{
    // The node loaded for "lkbFile" is attached through setLKBFileNode; other file-node names go
    // to the node loader.
    if (is(name, "lkbFile"))
        static_cast<LKBFile*>(node)->setLKBFileNode(value);
    else
        LKNodeLoader::onHandlePropTypeLKBFile(node, parent, name, value, reader);
}

// LKMenuLoader

LKNode* LKMenuLoader::createLKNode(LKNode*, LKBReader*)
{
    return LKMenu::create();
}

// LKMenuItemLoader

void LKMenuItemLoader::onHandlePropTypeBlock(LKNode* node, LKNode* parent, const char* name, BlockData* value, LKBReader* reader)
{
    // A null block is dropped. Otherwise the target and the menu handler selector from the block
    // are installed together in one setTarget call.
    if (is(name, "block")) {
        if (value)
            static_cast<LKMenuItem*>(node)->setTarget(value->mTarget, value->mSELMenuHandler);
    } else {
        LKNodeLoader::onHandlePropTypeBlock(node, parent, name, value, reader);
    }
}

void LKMenuItemLoader::onHandlePropTypeCheck(LKNode* node, LKNode* parent, const char* name, bool value, LKBReader* reader)
{
    // dynamic_cast yields null for items that are not LKMenuItemSprite. For those items,
    // zoomOnTouchDown fails its branch and is forwarded to the node loader, while isEnabled still
    // applies to any menu item through the unchecked cast.
    auto* sprite = dynamic_cast<LKMenuItemSprite*>(node);
    if (is(name, "isEnabled"))
        static_cast<LKMenuItem*>(node)->setEnabled(value);
    else if (is(name, "zoomOnTouchDown") && sprite)
        sprite->setIsScale(value);
    else
        LKNodeLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
}

void LKMenuItemLoader::onHandlePropTypeFloat(LKNode* node, LKNode* parent, const char* name, float value, LKBReader* reader)
{
    auto* sprite = dynamic_cast<LKMenuItemSprite*>(node);
    // scaleFactor is applied only to sprite menu items; on any other item it is forwarded like an
    // unknown name.
    if (is(name, "scaleFactor") && sprite)
        sprite->setZoomFactor(value);
    else
        LKNodeLoader::onHandlePropTypeFloat(node, parent, name, value, reader);
}

// LKMenuItemImageLoader

LKNode* LKMenuItemImageLoader::createLKNode(LKNode*, LKBReader*)
{
    return LKMenuItemImage::create();
}

void LKMenuItemImageLoader::onHandlePropTypeSpriteFrame(LKNode* node, LKNode* parent, const char* name, LKSpriteFrame* value, LKBReader* reader)
{
    auto* item = static_cast<LKMenuItemImage*>(node);
    // Each of the three frames is dropped when null, not forwarded. Unmatched names go to
    // LKMenuItemLoader, which has no frame handler of its own, so they reach LKNodeLoader.
    if (is(name, "normalSpriteFrame")) {
        if (value)
            item->setNormalSpriteFrame(value);
    } else if (is(name, "selectedSpriteFrame")) {
        if (value)
            item->setSelectedSpriteFrame(value);
    } else if (is(name, "disabledSpriteFrame")) {
        if (value)
            item->setDisabledSpriteFrame(value);
    } else {
        LKMenuItemLoader::onHandlePropTypeSpriteFrame(node, parent, name, value, reader);
    }
}

// LKControlLoader

void LKControlLoader::onHandlePropTypeCheck(LKNode* node, LKNode* parent, const char* name, bool value, LKBReader* reader)
{
    auto* control = static_cast<LKControl*>(node);
    // enabled and selected apply to every control; other checkbox names go to the node loader.
    if (is(name, "enabled"))
        control->setEnabled(value);
    else if (is(name, "selected"))
        control->setSelected(value);
    else
        LKNodeLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
}

void LKControlLoader::onHandlePropTypeBlockLKControl(LKNode* node, LKNode* parent, const char* name, BlockLKControlData* value, LKBReader* reader)
{
    if (is(name, "lkControl")) {
        // A null value is dropped. Otherwise the target, the selector and the control events from
        // the block are registered in one addTargetWithActionForControlEvents call.
        if (value)
            static_cast<LKControl*>(node)->addTargetWithActionForControlEvents(
                value->mTarget, value->mSELLKControlHandler, value->mControlEvents);
    } else {
        LKNodeLoader::onHandlePropTypeBlockLKControl(node, parent, name, value, reader);
    }
}

// LKControlButtonLoader

LKNode* LKControlButtonLoader::createLKNode(LKNode*, LKBReader*)
{
    return LKControlButton::create();
}

void LKControlButtonLoader::onHandlePropTypeCheck(LKNode* node, LKNode* parent, const char* name, bool value, LKBReader* reader)
{
    // Unmatched checkbox names go to LKControlLoader, so enabled and selected still reach the
    // button.
    if (is(name, "zoomOnTouchDown"))
        static_cast<LKControlButton*>(node)->setZoomOnTouchDown(value);
    else
        LKControlLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
}

void LKControlButtonLoader::onHandlePropTypeString(LKNode* node, LKNode* parent, const char* name, const char* value, LKBReader* reader)
{
    LKControlState state = 0;
    // "title|2" wraps the text in a new LKString and sets it for state 2. A bare "title" fails
    // stateSuffix and is forwarded.
    if (stateSuffix(name, "title", &state))
        static_cast<LKControlButton*>(node)->setTitleForState(LKString::create(value), state);
    else
        LKControlLoader::onHandlePropTypeString(node, parent, name, value, reader);
}

void LKControlButtonLoader::onHandlePropTypeFontTTF(LKNode* node, LKNode* parent, const char* name, const char* value, LKBReader* reader)
{
    LKControlState state = 0;
    // The base "titleTTF" rejects "titleTTFSize|1" because name[8] is 'S'. That name comes through
    // the scaled-float handler in any case.
    if (stateSuffix(name, "titleTTF", &state))
        static_cast<LKControlButton*>(node)->setTitleTTFForState(value, state);
    else
        LKControlLoader::onHandlePropTypeFontTTF(node, parent, name, value, reader);
}

void LKControlButtonLoader::onHandlePropTypeFloatScale(LKNode* node, LKNode* parent, const char* name, float value, LKBReader* reader)
{
    LKControlState state = 0;
    // "titleTTFSize|3" sets the font size for state 4, following the suffix mapping.
    if (stateSuffix(name, "titleTTFSize", &state))
        static_cast<LKControlButton*>(node)->setTitleTTFSizeForState(value, state);
    else
        LKControlLoader::onHandlePropTypeFloatScale(node, parent, name, value, reader);
}

void LKControlButtonLoader::onHandlePropTypePoint(LKNode* node, LKNode* parent, const char* name, LKPoint value, LKBReader* reader)
{
    if (is(name, "labelAnchorPoint"))
        static_cast<LKControlButton*>(node)->setLabelAnchorPoint(value);
    else
        LKControlLoader::onHandlePropTypePoint(node, parent, name, value, reader);
}

void LKControlButtonLoader::onHandlePropTypeSize(LKNode* node, LKNode* parent, const char* name, LKSize value, LKBReader* reader)
{
    // "preferedSize" is matched with the document's spelling and applied through setPreferredSize.
    if (is(name, "preferedSize"))
        static_cast<LKControlButton*>(node)->setPreferredSize(value);
    else
        LKControlLoader::onHandlePropTypeSize(node, parent, name, value, reader);
}

void LKControlButtonLoader::onHandlePropTypeSpriteFrame(LKNode* node, LKNode* parent, const char* name, LKSpriteFrame* value, LKBReader* reader)
{
    LKControlState state = 0;
    // A null frame with a valid suffix is consumed and dropped, not forwarded; only a name that
    // fails the suffix check reaches LKControlLoader.
    if (stateSuffix(name, "backgroundSpriteFrame", &state)) {
        if (value)
            static_cast<LKControlButton*>(node)->setBackgroundSpriteFrameForState(value, state);
    } else {
        LKControlLoader::onHandlePropTypeSpriteFrame(node, parent, name, value, reader);
    }
}

void LKControlButtonLoader::onHandlePropTypeColor3(LKNode* node, LKNode* parent, const char* name, lkColor3B value, LKBReader* reader)
{
    LKControlState state = 0;
    // Each "titleColor|N" sets the title colour for one state; a bare "titleColor" is forwarded.
    if (stateSuffix(name, "titleColor", &state))
        static_cast<LKControlButton*>(node)->setTitleColorForState(value, state);
    else
        LKControlLoader::onHandlePropTypeColor3(node, parent, name, value, reader);
}

// LKParticleSystemQuadLoader

LKNode* LKParticleSystemQuadLoader::createLKNode(LKNode*, LKBReader*)
{
    return LKParticleSystemQuad::create();
}

void LKParticleSystemQuadLoader::onHandlePropTypeIntegerLabeled(LKNode* node, LKNode* parent, const char* name, int value, LKBReader* reader)
{
    // The emitter mode integer is passed to setEmitterMode as it stands.
    if (is(name, "emitterMode"))
        static_cast<LKParticleSystemQuad*>(node)->setEmitterMode(value);
    else
        LKNodeLoader::onHandlePropTypeIntegerLabeled(node, parent, name, value, reader);
}

void LKParticleSystemQuadLoader::onHandlePropTypePoint(LKNode* node, LKNode* parent, const char* name, LKPoint value, LKBReader* reader)
{
    auto* particles = static_cast<LKParticleSystemQuad*>(node);
    // posVar and gravity each take the decoded point unchanged.
    if (is(name, "posVar"))
        particles->setPosVar(value);
    else if (is(name, "gravity"))
        particles->setGravity(value);
    else
        LKNodeLoader::onHandlePropTypePoint(node, parent, name, value, reader);
}

void LKParticleSystemQuadLoader::onHandlePropTypeFloat(LKNode* node, LKNode* parent, const char* name, float value, LKBReader* reader)
{
    auto* particles = static_cast<LKParticleSystemQuad*>(node);
    if (is(name, "emissionRate"))
        particles->setEmissionRate(value);
    else if (is(name, "duration"))
        particles->setDuration(value);
    else
        LKNodeLoader::onHandlePropTypeFloat(node, parent, name, value, reader);
}

void LKParticleSystemQuadLoader::onHandlePropTypeInteger(LKNode* node, LKNode* parent, const char* name, int value, LKBReader* reader)
{
    // A negative count is clamped to 0 before the unsigned conversion, so -5 becomes 0 rather than
    // a huge unsigned value, and 300 stays 300.
    if (is(name, "totalParticles"))
        static_cast<LKParticleSystemQuad*>(node)->setTotalParticles(value < 0 ? 0u : static_cast<unsigned int>(value));
    else
        LKNodeLoader::onHandlePropTypeInteger(node, parent, name, value, reader);
}

void LKParticleSystemQuadLoader::onHandlePropTypeFloatVar(LKNode* node, LKNode* parent, const char* name, float* value, LKBReader* reader)
{
    auto* p = static_cast<LKParticleSystemQuad*>(node);
    // value points to a pair, [0] the base and [1] its variance, and both are read before any name
    // test. Any call, even one that is forwarded, therefore needs two readable floats.
    const float v = value[0];
    const float var = value[1];
    // Each of the twelve names sets its base and its variance from the pair; for example, "life"
    // with {2.0, 0.5} calls setLife(2.0) and setLifeVar(0.5).
    if (is(name, "life")) { p->setLife(v); p->setLifeVar(var); }
    else if (is(name, "startSize")) { p->setStartSize(v); p->setStartSizeVar(var); }
    else if (is(name, "endSize")) { p->setEndSize(v); p->setEndSizeVar(var); }
    else if (is(name, "startSpin")) { p->setStartSpin(v); p->setStartSpinVar(var); }
    else if (is(name, "endSpin")) { p->setEndSpin(v); p->setEndSpinVar(var); }
    else if (is(name, "angle")) { p->setAngle(v); p->setAngleVar(var); }
    else if (is(name, "speed")) { p->setSpeed(v); p->setSpeedVar(var); }
    else if (is(name, "tangentialAccel")) { p->setTangentialAccel(v); p->setTangentialAccelVar(var); }
    else if (is(name, "radialAccel")) { p->setRadialAccel(v); p->setRadialAccelVar(var); }
    else if (is(name, "startRadius")) { p->setStartRadius(v); p->setStartRadiusVar(var); }
    else if (is(name, "endRadius")) { p->setEndRadius(v); p->setEndRadiusVar(var); }
    else if (is(name, "rotatePerSecond")) { p->setRotatePerSecond(v); p->setRotatePerSecondVar(var); }
    else LKNodeLoader::onHandlePropTypeFloatVar(node, parent, name, value, reader);
}

void LKParticleSystemQuadLoader::onHandlePropTypeColor4FVar(LKNode* node, LKNode* parent, const char* name, lkColor4F* value, LKBReader* reader)
{
    auto* particles = static_cast<LKParticleSystemQuad*>(node);
    // value[0] is the colour and value[1] its variance, set as a pair for the start and the end
    // colours.
    if (is(name, "startColor")) {
        particles->setStartColor(value[0]);
        particles->setStartColorVar(value[1]);
    } else if (is(name, "endColor")) {
        particles->setEndColor(value[0]);
        particles->setEndColorVar(value[1]);
    } else {
        LKNodeLoader::onHandlePropTypeColor4FVar(node, parent, name, value, reader);
    }
}

void LKParticleSystemQuadLoader::onHandlePropTypeBlendFunc(LKNode* node, LKNode* parent, const char* name, lkBlendFunc value, LKBReader* reader)
{
    if (is(name, "blendFunc"))
        static_cast<LKParticleSystemQuad*>(node)->setBlendFunc(value);
    else
        LKNodeLoader::onHandlePropTypeBlendFunc(node, parent, name, value, reader);
}

void LKParticleSystemQuadLoader::onHandlePropTypeTexture(LKNode* node, LKNode* parent, const char* name, LKTexture2D* value, LKBReader* reader)
{
    // Unlike the frame handlers in this file, there is no null test here; the texture goes to
    // setTexture as it arrives.
    if (is(name, "texture"))
        static_cast<LKParticleSystemQuad*>(node)->setTexture(value);
    else
        LKNodeLoader::onHandlePropTypeTexture(node, parent, name, value, reader);
}

} // namespace lark::extension
