/*
 * Cuts one rectangle of a texture into nine sprites held in a single batch node, and lays them out
 * so the corners keep their size while the edges and centre stretch to the content size. Every
 * initialiser or setter that brings a source goes through updateWithBatchNode, which computes the
 * nine regions, creates the sprites, keeps one reference to each and adds them to the batch node.
 * updatePositions then scales and places the parts from the current content size. setContentSize
 * lays out at once, while visit catches a layout left pending by initialisation. The four margin
 * setters become cap insets through updateCapInset and setCapInsets, which cut again but keep the
 * sizes asked for.
 */
#include "controls/LKScale9Sprite.h"

#include "base/LKAffineTransform.h"
#include "platform/LKCommon.h"
#include "render/LKSprite.h"
#include "render/LKSpriteBatchNode.h"
#include "render/LKSpriteFrame.h"
#include "render/LKSpriteFrameCache.h"
#include "render/LKTexture2D.h"

#include <algorithm>

namespace lark::extension {

namespace {

// Capacity for every batch node created here: one slot per cell of the 3 x 3 grid.
constexpr unsigned int kPartCapacity = 9;

// Part tags in the batch node, also their place in the cut.
enum {
    // The values run 0 to 8, so they serve both as batch node tags and as indices into the
    // nine-element arrays in updateWithBatchNode.
    kCentre = 0,
    kTop,
    kLeft,
    kRight,
    kBottom,
    kTopRight,
    kTopLeft,
    kBottomRight,
    kBottomLeft,
};

// Expects low <= high; with low above high it returns low. Example: clampTo(12, 0, 10) gives 10
// and clampTo(-3, 0, 10) gives 0.
float clampTo(float value, float low, float high)
{
    return std::max(low, std::min(value, high));
}

// A part of the source with one reference held by the nine-slice sprite.
LKSprite* makePart(LKTexture2D* texture, const LKRect& rect, bool rotated)
{
    // Made with new rather than an autoreleased create, so the reference it starts with is the one
    // releaseParts later gives back.
    LKSprite* part = new LKSprite();
    part->initWithTexture(texture, rect, rotated);
    return part;
}

// A batch node whose image could not be loaded counts as none.
LKSpriteBatchNode* loadedOrNull(LKSpriteBatchNode* batchNode)
{
    // Both a null node and one whose getTexture is null become nullptr, which initWithBatchNode
    // turns into an empty sprite.
    return batchNode && batchNode->getTexture() ? batchNode : nullptr;
}

} // namespace

// The batch node and all nine part pointers start null, so releaseParts and the destructor can
// test them before any cut has run.
LKScale9Sprite::LKScale9Sprite()
    : _insetLeft(0.0f)
    , _insetTop(0.0f)
    , _insetRight(0.0f)
    , _insetBottom(0.0f)
    , _spritesGenerated(false)
    , _spriteFrameRotated(false)
    , _positionsAreDirty(false)
    , _scale9Image(nullptr)
    , _topLeft(nullptr)
    , _top(nullptr)
    , _topRight(nullptr)
    , _left(nullptr)
    , _centre(nullptr)
    , _right(nullptr)
    , _bottomLeft(nullptr)
    , _bottom(nullptr)
    , _bottomRight(nullptr)
{
}

LKScale9Sprite::~LKScale9Sprite()
{
    // Parts first, then the batch node reference that updateWithBatchNode took.
    releaseParts();
    if (_scale9Image)
        _scale9Image->release();
}

void LKScale9Sprite::releaseParts()
{
    // Holds pointers to the members, not their values, so each part can be released and its member
    // nulled; a second call then finds nothing to release.
    LKSprite** parts[]
        = { &_topLeft, &_top, &_topRight, &_left, &_centre, &_right, &_bottomLeft, &_bottom, &_bottomRight };
    for (LKSprite** part : parts) {
        if (*part)
            (*part)->release();
        *part = nullptr;
    }
}

// Creation

LKScale9Sprite* LKScale9Sprite::create()
{
    // lkCreateAutoreleased runs the lambda on a new object; per the header the result is null when
    // the initialiser returns false.
    return lkCreateAutoreleased<LKScale9Sprite>([](LKScale9Sprite* s) { return s->init(); });
}

LKScale9Sprite* LKScale9Sprite::create(const char* file, const LKRect& rect, const LKRect& capInsets)
{
    // The lambda captures the arguments by reference; it runs inside this call, so they are still
    // alive.
    return lkCreateAutoreleased<LKScale9Sprite>(
        [&](LKScale9Sprite* s) { return s->initWithFile(file, rect, capInsets); });
}

LKScale9Sprite* LKScale9Sprite::create(const char* file, const LKRect& rect)
{
    return lkCreateAutoreleased<LKScale9Sprite>(
        [&](LKScale9Sprite* s) { return s->initWithFile(file, rect); });
}

// Insets first, file second: only the argument order tells this overload from create(file, rect).
LKScale9Sprite* LKScale9Sprite::create(const LKRect& capInsets, const char* file)
{
    return lkCreateAutoreleased<LKScale9Sprite>(
        [&](LKScale9Sprite* s) { return s->initWithFile(capInsets, file); });
}

LKScale9Sprite* LKScale9Sprite::create(const char* file)
{
    return lkCreateAutoreleased<LKScale9Sprite>([&](LKScale9Sprite* s) { return s->initWithFile(file); });
}

LKScale9Sprite* LKScale9Sprite::createWithSpriteFrame(LKSpriteFrame* spriteFrame, const LKRect& capInsets)
{
    return lkCreateAutoreleased<LKScale9Sprite>(
        [&](LKScale9Sprite* s) { return s->initWithSpriteFrame(spriteFrame, capInsets); });
}

LKScale9Sprite* LKScale9Sprite::createWithSpriteFrame(LKSpriteFrame* spriteFrame)
{
    return lkCreateAutoreleased<LKScale9Sprite>(
        [&](LKScale9Sprite* s) { return s->initWithSpriteFrame(spriteFrame); });
}

LKScale9Sprite* LKScale9Sprite::createWithSpriteFrameName(
    const char* spriteFrameName, const LKRect& capInsets)
{
    return lkCreateAutoreleased<LKScale9Sprite>(
        [&](LKScale9Sprite* s) { return s->initWithSpriteFrameName(spriteFrameName, capInsets); });
}

LKScale9Sprite* LKScale9Sprite::createWithSpriteFrameName(const char* spriteFrameName)
{
    LKScale9Sprite* sprite = lkCreateAutoreleased<LKScale9Sprite>(
        [&](LKScale9Sprite* s) { return s->initWithSpriteFrameName(spriteFrameName); });
    // Only this factory logs a failure; the others just return null.
    if (!sprite)
        LKLog("Could not allocate LKScale9Sprite()");
    return sprite;
}

// Initialisers

bool LKScale9Sprite::init()
{
    // No batch node, so all nine parts stay null; updatePositions returns early and nothing is
    // drawn until a source is set.
    return initWithBatchNode(nullptr, LKRectZero, LKRectZero);
}

bool LKScale9Sprite::initWithBatchNode(LKSpriteBatchNode* batchNode, LKRect rect, LKRect capInsets)
{
    // The source is taken as unrotated.
    return initWithBatchNode(batchNode, rect, false, capInsets);
}

bool LKScale9Sprite::initWithBatchNode(
    LKSpriteBatchNode* batchNode, LKRect rect, bool rotated, LKRect capInsets)
{
    // Set here as well so an empty sprite, which never reaches updateWithBatchNode, still
    // cascades.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    if (batchNode) {
        // Its result is ignored, so the initialiser returns true either way; the callers in this
        // file pass only nodes that loadedOrNull has checked.
        updateWithBatchNode(batchNode, rect, rotated, capInsets);
        // The anchor is centred only when there is a source; an empty sprite keeps the node's
        // default.
        setAnchorPoint(LKPoint(0.5f, 0.5f));
    }
    updatePositions();
    // Lays out now, then marks the layout dirty so the first visit runs updatePositions once more.
    _positionsAreDirty = true;
    return true;
}

bool LKScale9Sprite::initWithFile(const char* file, LKRect rect, LKRect capInsets)
{
    // A null file name or an image that fails to load both give a null batch node, hence an empty
    // sprite, and the call still returns true.
    LKSpriteBatchNode* batchNode
        = file ? loadedOrNull(LKSpriteBatchNode::create(file, kPartCapacity)) : nullptr;
    return initWithBatchNode(batchNode, rect, capInsets);
}

bool LKScale9Sprite::initWithFile(const char* file, LKRect rect)
{
    return initWithFile(file, rect, LKRectZero);
}

bool LKScale9Sprite::initWithFile(LKRect capInsets, const char* file)
{
    // A zero rect is replaced by the whole texture in updateWithBatchNode.
    return initWithFile(file, LKRectZero, capInsets);
}

bool LKScale9Sprite::initWithFile(const char* file)
{
    return initWithFile(file, LKRectZero, LKRectZero);
}

bool LKScale9Sprite::initWithSpriteFrame(LKSpriteFrame* spriteFrame, LKRect capInsets)
{
    // A null frame is the only way this path fails.
    if (!spriteFrame)
        return false;
    // The batch node shares the frame's texture; the frame's rectangle and rotation pick the
    // source within it.
    LKSpriteBatchNode* batchNode
        = loadedOrNull(LKSpriteBatchNode::createWithTexture(spriteFrame->getTexture(), kPartCapacity));
    return initWithBatchNode(batchNode, spriteFrame->getRect(), spriteFrame->isRotated(), capInsets);
}

bool LKScale9Sprite::initWithSpriteFrame(LKSpriteFrame* spriteFrame)
{
    return initWithSpriteFrame(spriteFrame, LKRectZero);
}

bool LKScale9Sprite::initWithSpriteFrameName(const char* spriteFrameName, LKRect capInsets)
{
    if (!spriteFrameName)
        return false;
    // Looked up in the shared cache; a name it does not hold fails the initialiser.
    LKSpriteFrame* frame = LKSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(spriteFrameName);
    if (!frame)
        return false;
    return initWithSpriteFrame(frame, capInsets);
}

bool LKScale9Sprite::initWithSpriteFrameName(const char* spriteFrameName)
{
    return initWithSpriteFrameName(spriteFrameName, LKRectZero);
}

LKScale9Sprite* LKScale9Sprite::resizableSpriteWithCapInsets(LKRect capInsets)
{
    return lkCreateAutoreleased<LKScale9Sprite>([&](LKScale9Sprite* s) {
        // Uses this sprite's batch node, source rectangle and rotation. That node already has this
        // sprite as parent, so the new sprite's cut builds a fresh batch node on the same texture;
        // an empty sprite yields an empty copy.
        return s->initWithBatchNode(_scale9Image, _spriteRect, _spriteFrameRotated, capInsets);
    });
}

// The cut

bool LKScale9Sprite::updateWithBatchNode(
    LKSpriteBatchNode* batchNode, LKRect rect, bool rotated, LKRect capInsets)
{
    // Returns without touching any state when there is no node or no texture.
    if (!batchNode || !batchNode->getTexture())
        return false;
    // A batch node can have one parent only: a source drawn elsewhere (another nine-slice
    // sprite's, say) is cut again from a batch node of its own on the same texture.
    if (batchNode->getParent() && batchNode->getParent() != this)
        batchNode = LKSpriteBatchNode::createWithTexture(batchNode->getTexture(), kPartCapacity);
    LKTexture2D* texture = batchNode->getTexture();

    _spriteFrameRotated = rotated;
    // Colour and opacity are read before the old parts go, to be set again on the new parts at the
    // end.
    const unsigned char opacity = getOpacity();
    const lkColor3B color = getColor();

    // Also detaches the batch node from this node; it is added back at the end of the cut.
    LKNode::removeAllChildrenWithCleanup(true);
    releaseParts();
    // Retain before release: passing the same node again leaves its count alone, and a new node
    // gets the reference the destructor gives back.
    if (_scale9Image != batchNode) {
        batchNode->retain();
        if (_scale9Image)
            _scale9Image->release();
        _scale9Image = batchNode;
    }
    // Clears the old parts out of the batch node, whether it is reused or new.
    _scale9Image->removeAllChildrenWithCleanup(true);

    _capInsets = capInsets;
    // A zero rect means the whole texture: a 120 x 60 texture gives (0, 0, 120, 60).
    if (rect.equals(LKRectZero))
        rect = LKRect(0.0f, 0.0f, texture->getContentSize().width, texture->getContentSize().height);
    _spriteRect = rect;
    // Every cut resets both the original and the preferred size to the source size; setCapInsets
    // restores the preferred size afterwards.
    _originalSize = rect.size;
    _preferredSize = _originalSize;
    const float w = rect.size.width;
    const float h = rect.size.height;
    // Example: a 90 x 60 source with zero insets gives (30, 20, 30, 20), so each column is 30 wide
    // and each row 20 high.
    _capInsetsInternal = capInsets.equals(LKRectZero) ? LKRect(w / 3, h / 3, w / 3, h / 3) : capInsets;
    // Insets reaching outside the source would give parts of negative size.
    {
        // Example: with w = 90, insets (80, 10, 30, 10) become (80, 10, 10, 10), leaving the right
        // column 0 wide instead of -20.
        LKRect& in = _capInsetsInternal;
        in.origin.x = clampTo(in.origin.x, 0.0f, w);
        in.origin.y = clampTo(in.origin.y, 0.0f, h);
        in.size.width = clampTo(in.size.width, 0.0f, w - in.origin.x);
        in.size.height = clampTo(in.size.height, 0.0f, h - in.origin.y);
    }
    const float l = _capInsetsInternal.origin.x;
    const float t = _capInsetsInternal.origin.y;
    const float cw = _capInsetsInternal.size.width;
    const float ch = _capInsetsInternal.size.height;
    // The right column and bottom row take whatever the insets leave.
    const float rightWidth = w - (l + cw);
    const float bottomHeight = h - (t + ch);

    LKRect regions[9];
    // Regions are relative to the source's top-left corner with y running down, so the top row
    // starts at y 0 and is t high.
    regions[kCentre] = LKRect(l, t, cw, ch);
    regions[kTop] = LKRect(l, 0, cw, t);
    regions[kLeft] = LKRect(0, t, l, ch);
    regions[kRight] = LKRect(l + cw, t, rightWidth, ch);
    regions[kBottom] = LKRect(l, t + ch, cw, bottomHeight);
    regions[kTopRight] = LKRect(l + cw, 0, rightWidth, t);
    regions[kTopLeft] = LKRect(0, 0, l, t);
    regions[kBottomRight] = LKRect(l + cw, t + ch, rightWidth, bottomHeight);
    regions[kBottomLeft] = LKRect(0, t + ch, l, bottomHeight);

    // Every slot is filled by one of the two loops below.
    LKSprite* parts[9] = {};
    if (!rotated) {
        for (int i = 0; i < 9; ++i) {
            LKRect region = regions[i];
            // Shifts the region from source coordinates into texture coordinates by the source
            // origin.
            region.origin.x += rect.origin.x;
            region.origin.y += rect.origin.y;
            parts[i] = makePart(texture, region, false);
        }
    } else {
        // The source lies turned a quarter clockwise in the texture.
        LKAffineTransform turn = LKAffineTransformTranslate(
            LKAffineTransformIdentity, rect.origin.x + rect.size.height, rect.origin.y);
        // Translating to the source's right edge (origin x plus its height, as a quarter turn
        // swaps the sides) and then turning by a quarter maps a region's origin to where it lies
        // in the texture.
        turn = LKAffineTransformRotate(turn, 1.5707964f);
        for (int i = 0; i < 9; ++i) {
            const LKRect turned = LKRectApplyAffineTransform(regions[i], turn);
            // Only the transformed origin is used; the part keeps the region's own width and
            // height and is flagged as rotated.
            parts[i] = makePart(texture,
                LKRect(turned.origin.x, turned.origin.y, regions[i].size.width, regions[i].size.height),
                true);
        }
    }
    // The new references move into the members, where releaseParts finds them.
    _centre = parts[kCentre];
    _top = parts[kTop];
    _left = parts[kLeft];
    _right = parts[kRight];
    _bottom = parts[kBottom];
    _topRight = parts[kTopRight];
    _topLeft = parts[kTopLeft];
    _bottomRight = parts[kBottomRight];
    _bottomLeft = parts[kBottomLeft];

    // Z order 0 for the centre, 1 for the edges and 2 for the corners, so where parts overlap the
    // corners draw on top; tags are the enum values.
    _scale9Image->addChild(_centre, 0, kCentre);
    _scale9Image->addChild(_top, 1, kTop);
    _scale9Image->addChild(_bottom, 1, kBottom);
    _scale9Image->addChild(_left, 1, kLeft);
    _scale9Image->addChild(_right, 1, kRight);
    _scale9Image->addChild(_topLeft, 2, kTopLeft);
    _scale9Image->addChild(_topRight, 2, kTopRight);
    _scale9Image->addChild(_bottomLeft, 2, kBottomLeft);
    _scale9Image->addChild(_bottomRight, 2, kBottomRight);

    // This also runs updatePositions, laying the new parts out at the source size.
    setContentSize(rect.size);
    // The batch node is this node's only child.
    LKNode::addChild(_scale9Image);

    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    _scale9Image->setCascadeColorEnabled(true);
    _scale9Image->setCascadeOpacityEnabled(true);
    // On the first cut the node's colour and opacity are left as they are; on later cuts the
    // values read earlier are set again so they reach the new parts.
    if (_spritesGenerated) {
        setOpacity(opacity);
        setColor(color);
    }
    _spritesGenerated = true;
    return true;
}

void LKScale9Sprite::updatePositions()
{
    // Without the corners and the centre there is nothing to lay out, as for an empty sprite.
    if (!(_topLeft && _topRight && _bottomRight && _bottomLeft && _centre))
        return;
    const LKSize& size = m_obContentSize;
    const LKSize& centreSize = _centre->getContentSize();
    // The stretchable span is the content size less the fixed corners. Example: content 200 x 100
    // with 30 x 20 corners and a 30 x 20 centre gives 140 x 60, so the scales are 140/30 across
    // and 3 up.
    const float sizableWidth
        = size.width - _topLeft->getContentSize().width - _topRight->getContentSize().width;
    const float sizableHeight
        = size.height - _topLeft->getContentSize().height - _bottomRight->getContentSize().height;
    // A centre cell without area cannot stretch: it shows nothing rather than dividing by zero.
    const float horizontalScale = centreSize.width > 0.0f ? sizableWidth / centreSize.width : 0.0f;
    const float verticalScale = centreSize.height > 0.0f ? sizableHeight / centreSize.height : 0.0f;
    _centre->setScaleX(horizontalScale);
    _centre->setScaleY(verticalScale);

    // Equal to the stretchable span unless the centre has no area, then 0.
    const float rescaledWidth = centreSize.width * horizontalScale;
    const float rescaledHeight = centreSize.height * verticalScale;
    // The left column's width and the bottom row's height are read from the bottom-left corner.
    const float leftWidth = _bottomLeft->getContentSize().width;
    const float bottomHeight = _bottomLeft->getContentSize().height;

    LKSprite* parts[]
        = { _topLeft, _top, _topRight, _left, _centre, _right, _bottomLeft, _bottom, _bottomRight };
    // Lower-left anchors make each position below the part's lower-left corner.
    for (LKSprite* part : parts) {
        if (part)
            part->setAnchorPoint(LKPointZero);
    }
    _bottomLeft->setPosition(LKPoint(0, 0));
    // Continuing the example: the right column starts at 30 + 140 = 170 and the top row at 20 + 60
    // = 80.
    _bottomRight->setPosition(LKPoint(leftWidth + rescaledWidth, 0));
    _topLeft->setPosition(LKPoint(0, bottomHeight + rescaledHeight));
    _topRight->setPosition(LKPoint(leftWidth + rescaledWidth, bottomHeight + rescaledHeight));
    if (_left) {
        _left->setPosition(LKPoint(0, bottomHeight));
        _left->setScaleY(verticalScale);
    }
    if (_right) {
        _right->setPosition(LKPoint(leftWidth + rescaledWidth, bottomHeight));
        _right->setScaleY(verticalScale);
    }
    if (_bottom) {
        _bottom->setPosition(LKPoint(leftWidth, 0));
        _bottom->setScaleX(horizontalScale);
    }
    if (_top) {
        _top->setPosition(LKPoint(leftWidth, bottomHeight + rescaledHeight));
        _top->setScaleX(horizontalScale);
    }
    _centre->setPosition(LKPoint(leftWidth, bottomHeight));
    // Cleared so visit skips layout until initialisation marks it dirty again.
    _positionsAreDirty = false;
}

void LKScale9Sprite::setContentSize(const LKSize& size)
{
    LKNode::setContentSize(size);
    updatePositions();
}

void LKScale9Sprite::visit()
{
    // Only initWithBatchNode sets the flag; size changes lay out directly in setContentSize.
    if (_positionsAreDirty)
        updatePositions();
    LKNode::visit();
}

// Sizes and insets

LKSize LKScale9Sprite::getOriginalSize()
{
    return _originalSize;
}

LKSize LKScale9Sprite::getPreferredSize()
{
    return _preferredSize;
}

void LKScale9Sprite::setPreferredSize(LKSize size)
{
    // The content size follows the preferred size at once.
    setContentSize(size);
    _preferredSize = size;
}

LKRect LKScale9Sprite::getCapInsets()
{
    return _capInsets;
}

void LKScale9Sprite::setCapInsets(LKRect capInsets)
{
    // An empty sprite has no source to cut, so its insets are neither applied nor stored.
    if (!_scale9Image)
        return;
    // The cut resets the preferred size to the source's; new insets change neither size asked for, so
    // a widget's nine-slice renderer keeps the widget's size.
    const LKSize size = m_obContentSize;
    const LKSize preferred = _preferredSize;
    updateWithBatchNode(_scale9Image, _spriteRect, _spriteFrameRotated, capInsets);
    // Restores the content size, which also lays the new parts out for it.
    setContentSize(size);
    _preferredSize = preferred;
}

void LKScale9Sprite::updateCapInset()
{
    LKRect insets;
    const float w = _spriteRect.size.width;
    const float h = _spriteRect.size.height;
    // All four margins at 0 give a zero rect, the default middle-third cut.
    if (_insetLeft == 0 && _insetTop == 0 && _insetRight == 0 && _insetBottom == 0) {
        insets = LKRectZero;
    } else if (_spriteFrameRotated) {
        // For a rotated source the origin takes the bottom margin as x and the left margin as y.
        insets = LKRect(_insetBottom, _insetLeft, w - _insetRight - _insetLeft, h - _insetTop - _insetBottom);
    } else {
        // Example: a 100 x 50 source with margins left 10, top 5, right 20, bottom 15 gives (10,
        // 5, 70, 30).
        insets = LKRect(_insetLeft, _insetTop, w - _insetLeft - _insetRight, h - _insetTop - _insetBottom);
    }
    setCapInsets(insets);
}

float LKScale9Sprite::getInsetLeft()
{
    return _insetLeft;
}

void LKScale9Sprite::setInsetLeft(float inset)
{
    // Each margin setter cuts the source again at once.
    _insetLeft = inset;
    updateCapInset();
}

float LKScale9Sprite::getInsetTop()
{
    return _insetTop;
}

void LKScale9Sprite::setInsetTop(float inset)
{
    _insetTop = inset;
    updateCapInset();
}

float LKScale9Sprite::getInsetRight()
{
    return _insetRight;
}

void LKScale9Sprite::setInsetRight(float inset)
{
    _insetRight = inset;
    updateCapInset();
}

float LKScale9Sprite::getInsetBottom()
{
    return _insetBottom;
}

void LKScale9Sprite::setInsetBottom(float inset)
{
    _insetBottom = inset;
    updateCapInset();
}

void LKScale9Sprite::setSpriteFrame(LKSpriteFrame* spriteFrame)
{
    if (!spriteFrame)
        return;
    // A fresh, parentless node, so updateWithBatchNode uses it as given and releases the old one.
    LKSpriteBatchNode* batchNode
        = LKSpriteBatchNode::createWithTexture(spriteFrame->getTexture(), kPartCapacity);
    // Cut with default insets; the margins are zeroed afterwards without a second cut.
    updateWithBatchNode(batchNode, spriteFrame->getRect(), spriteFrame->isRotated(), LKRectZero);
    _insetLeft = 0;
    _insetTop = 0;
    _insetRight = 0;
    _insetBottom = 0;
}

void LKScale9Sprite::setBlendFunc(lkBlendFunc blendFunc)
{
    if (_scale9Image)
        _scale9Image->setBlendFunc(blendFunc);
}

lkBlendFunc LKScale9Sprite::getBlendFunc()
{
    return _scale9Image ? _scale9Image->getBlendFunc() : kLKBlendFuncPremultiplied;
}

} // namespace lark::extension
