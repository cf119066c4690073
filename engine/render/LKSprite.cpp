/*
 * Draws one textured quad, either on its own with its own texture or as a quad inside a batch
 * node's texture atlas. Initialisation sets defaults and the shader, then calls setTexture,
 * setTextureRect and setBatchNode(nullptr) in that order. setTextureRect keeps the trimmed rect,
 * the untrimmed content size, texture coordinates normalised to the texture's pixel size and an
 * offset that centres the trimmed region. A sprite drawing itself gets local vertices at once. A
 * batched sprite is only marked dirty, and updateTransform later writes vertices in batch space
 * into its atlas slot. Transform setters mark batched sprites and their sprite children dirty;
 * colour setters rebuild the quad's vertex colours.
 */
#include "render/LKSprite.h"

#include "base/LKArray.h"
#include "platform/LKImage.h"
#include "render/LKAnimation.h"
#include "render/LKAnimationCache.h"
#include "render/LKGLProgram.h"
#include "render/LKShaderCache.h"
#include "render/LKSpriteBatchNode.h"
#include "render/LKSpriteFrame.h"
#include "render/LKSpriteFrameCache.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureAtlas.h"
#include "render/LKTextureCache.h"
#include "render/lkGLStateCache.h"
#include "scene/LKDirector.h"

#include <cstring>

namespace lark {

namespace {

// Key under which the generated 2 by 2 white texture is stored in the texture cache and found
// again by later sprites.
const char* const kWhiteTextureKey = "lk_2x2_white_image";

inline LKSprite* spriteAt(LKArray* array, unsigned int i)
{
    // Reads the child array's raw storage; a child that is not a sprite comes back null and
    // callers skip it.
    return dynamic_cast<LKSprite*>(array->data->arr[i]);
}

} // namespace

LKSprite* LKSprite::create()
{
    return lkCreateAutoreleased<LKSprite>([](LKSprite* s) { return s->init(); });
}

LKSprite* LKSprite::create(const char* file)
{
    return lkCreateAutoreleased<LKSprite>([file](LKSprite* s) { return s->initWithFile(file); });
}

LKSprite* LKSprite::create(const char* file, const LKRect& rect)
{
    return lkCreateAutoreleased<LKSprite>([file, &rect](LKSprite* s) { return s->initWithFile(file, rect); });
}

LKSprite* LKSprite::createWithTexture(LKTexture2D* texture)
{
    return lkCreateAutoreleased<LKSprite>([texture](LKSprite* s) { return s->initWithTexture(texture); });
}

LKSprite* LKSprite::createWithTexture(LKTexture2D* texture, const LKRect& rect)
{
    return lkCreateAutoreleased<LKSprite>([texture, &rect](LKSprite* s) { return s->initWithTexture(texture, rect); });
}

LKSprite* LKSprite::createWithSpriteFrame(LKSpriteFrame* spriteFrame)
{
    // A null frame gives a null sprite without building one.
    if (!spriteFrame)
        return nullptr;
    return lkCreateAutoreleased<LKSprite>([spriteFrame](LKSprite* s) { return s->initWithSpriteFrame(spriteFrame); });
}

LKSprite* LKSprite::createWithSpriteFrameName(const char* spriteFrameName)
{
    // A null name skips the cache lookup; whatever the lookup returns then goes through
    // createWithSpriteFrame's null check.
    LKSpriteFrame* frame = spriteFrameName
        ? LKSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(spriteFrameName)
        : nullptr;
    return createWithSpriteFrame(frame);
}

LKSprite::LKSprite()
    : m_pobTextureAtlas(nullptr)
    , m_uAtlasIndex(kLKSpriteIndexNotInitialized)
    , m_pobBatchNode(nullptr)
    , m_bDirty(false)
    , m_bRecursiveDirty(false)
    , m_bHasChildren(false)
    , m_bShouldBeHidden(false)
    , m_transformToBatch(LKAffineTransformIdentity)
    , m_sBlendFunc(kLKBlendFuncPremultiplied)
    , m_pobTexture(nullptr)
    , m_bRectRotated(false)
    , m_bFlipX(false)
    , m_bFlipY(false)
{
    // Zeroed so the quad's vertices, coordinates and colours are defined before any init runs.
    std::memset(&m_sQuad, 0, sizeof(m_sQuad));
}

LKSprite::~LKSprite()
{
    // Drops the single reference setTexture took.
    if (m_pobTexture)
        m_pobTexture->release();
}

bool LKSprite::init()
{
    return initWithTexture(nullptr, LKRectZero);
}

bool LKSprite::initWithTexture(LKTexture2D* texture)
{
    // A null texture becomes the white one in setTexture; its rect comes from there.
    LKRect rect;
    if (texture)
        rect.size = texture->getContentSize();
    return initWithTexture(texture, rect);
}

bool LKSprite::initWithTexture(LKTexture2D* texture, const LKRect& rect)
{
    return initWithTexture(texture, rect, false);
}

bool LKSprite::initWithTexture(LKTexture2D* texture, const LKRect& rect, bool rotated)
{
    if (!LKNode::init())
        return false;
    // Batch state is cleared first because setTexture returns early for a batched sprite and would
    // ignore the texture.
    m_pobBatchNode = nullptr;
    m_bRecursiveDirty = false;
    setDirty(false);

    m_bOpacityModifyRGB = true;
    m_sBlendFunc = kLKBlendFuncPremultiplied;
    m_bFlipX = m_bFlipY = false;

    setAnchorPoint(LKPoint(0.5f, 0.5f));
    m_obOffsetPosition = LKPointZero;
    m_bHasChildren = false;

    std::memset(&m_sQuad, 0, sizeof(m_sQuad));
    lkColor4B white = { 255, 255, 255, 255 };
    // Opaque white vertex colours show the texture unchanged until a colour or opacity is set.
    m_sQuad.bl.colors = m_sQuad.br.colors = m_sQuad.tl.colors = m_sQuad.tr.colors = white;

    setShaderProgram(LKShaderCache::sharedShaderCache()->programForKey(kLKShader_PositionTextureColor));

    // The texture must be set before the rect, because setTextureCoords divides by the texture's
    // pixel size and skips the coordinates when there is no texture. setBatchNode(nullptr) comes
    // last and builds the self-render vertices.
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    setBatchNode(nullptr);
    return true;
}

bool LKSprite::initWithFile(const char* file)
{
    // A null file, or an image the cache cannot load, makes init fail before any node state is
    // set.
    LKTexture2D* texture = file ? LKTextureCache::sharedTextureCache()->addImage(file) : nullptr;
    if (!texture)
        return false;
    return initWithTexture(texture);
}

bool LKSprite::initWithFile(const char* file, const LKRect& rect)
{
    LKTexture2D* texture = file ? LKTextureCache::sharedTextureCache()->addImage(file) : nullptr;
    if (!texture)
        return false;
    return initWithTexture(texture, rect);
}

bool LKSprite::initWithSpriteFrame(LKSpriteFrame* spriteFrame)
{
    if (!spriteFrame)
        return false;
    // The frame's texture and rect set up the sprite; setDisplayFrame then adds the frame's
    // offset, rotation and original size. The result of init is returned even though the frame is
    // applied either way.
    bool ok = initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect());
    setDisplayFrame(spriteFrame);
    return ok;
}

bool LKSprite::initWithSpriteFrameName(const char* spriteFrameName)
{
    LKSpriteFrame* frame = spriteFrameName
        ? LKSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(spriteFrameName)
        : nullptr;
    return initWithSpriteFrame(frame);
}

// Display frames

void LKSprite::setDisplayFrame(LKSpriteFrame* frame)
{
    if (!frame)
        return;
    // Stored before setTextureRect, which reads it to compute the offset position.
    m_obUnflippedOffsetPositionFromCenter = frame->getOffset();
    LKTexture2D* texture = frame->getTexture();
    // setTexture is skipped when the frame shares the current texture, so the blend function is
    // left as it is.
    if (texture != m_pobTexture)
        setTexture(texture);
    m_bRectRotated = frame->isRotated();
    setTextureRect(frame->getRect(), m_bRectRotated, frame->getOriginalSize());
}

bool LKSprite::isFrameDisplayed(LKSpriteFrame* frame)
{
    if (!frame)
        return false;
    LKTexture2D* texture = frame->getTexture();
    // Compares rect, GL texture name and offset only; rotation and original size are not checked.
    return frame->getRect().equals(m_obRect) && texture && m_pobTexture
        && texture->getName() == m_pobTexture->getName()
        && frame->getOffset().equals(m_obUnflippedOffsetPositionFromCenter);
}

LKSpriteFrame* LKSprite::displayFrame()
{
    // Builds a new frame from the current state each call, turning points into pixels: at scale 2
    // a rect (10, 0, 32, 32) becomes (20, 0, 64, 64).
    float scale = LKDirector::sharedDirector()->getContentScaleFactor();
    LKRect rect(m_obRect.origin.x * scale, m_obRect.origin.y * scale, m_obRect.size.width * scale,
        m_obRect.size.height * scale);
    LKPoint offset(
        m_obUnflippedOffsetPositionFromCenter.x * scale, m_obUnflippedOffsetPositionFromCenter.y * scale);
    LKSize size(m_obContentSize.width * scale, m_obContentSize.height * scale);
    return LKSpriteFrame::createWithTexture(m_pobTexture, rect, m_bRectRotated, offset, size);
}

void LKSprite::setDisplayFrameWithAnimationName(const char* animationName, int frameIndex)
{
    LKAnimation* animation
        = animationName ? LKAnimationCache::sharedAnimationCache()->animationByName(animationName) : nullptr;
    LKArray* frames = animation ? animation->getFrames() : nullptr;
    // An unknown animation or an index outside the range leaves the display unchanged: with four
    // frames, index 4 and -1 are both refused.
    if (!frames || frameIndex < 0 || static_cast<unsigned int>(frameIndex) >= frames->count())
        return;
    LKAnimationFrame* frame
        = dynamic_cast<LKAnimationFrame*>(frames->objectAtIndex(static_cast<unsigned int>(frameIndex)));
    if (frame)
        setDisplayFrame(frame->getSpriteFrame());
}

// Texture and blending

void LKSprite::setTexture(LKTexture2D* texture)
{
    // A batched sprite draws with its batch node's texture.
    if (m_pobBatchNode)
        return;
    // A null texture is replaced by the shared white one, built once from 16 bytes at 0xFF as a 2
    // by 2 image at 8 bits per component and then found by its key.
    if (!texture) {
        LKTextureCache* cache = LKTextureCache::sharedTextureCache();
        texture = cache->textureForKey(kWhiteTextureKey);
        if (!texture) {
            unsigned char pixels[16];
            std::memset(pixels, 0xFF, sizeof(pixels));
            LKImage* image = new LKImage();
            if (image->initWithImageData(pixels, sizeof(pixels), kFmtRawData, 2, 2, 8))
                texture = cache->addUIImage(image, kWhiteTextureKey);
            // The reference from new is dropped here whether or not the image data was accepted.
            image->release();
        }
    }
    if (texture == m_pobTexture)
        return;
    // The sprite holds exactly one reference to its current texture: the new one is retained and
    // the old one released.
    if (texture)
        texture->retain();
    if (m_pobTexture)
        m_pobTexture->release();
    m_pobTexture = texture;
    // A sprite without a rect yet takes the whole texture, for example 64 by 32 for a 64 by 32
    // texture.
    if (texture && m_obRect.equals(LKRectZero)) {
        LKRect rect;
        rect.size = texture->getContentSize();
        setTextureRect(rect);
    }
    // The blend mode is chosen again for every new texture.
    updateBlendFunc();
}

LKTexture2D* LKSprite::getTexture()
{
    return m_pobTexture;
}

void LKSprite::setBlendFunc(lkBlendFunc blendFunc)
{
    m_sBlendFunc = blendFunc;
}

lkBlendFunc LKSprite::getBlendFunc()
{
    return m_sBlendFunc;
}

void LKSprite::updateBlendFunc()
{
    // A premultiplied texture gets the premultiplied blend, and opacity then scales RGB. Any other
    // texture, or none, gets the straight blend with RGB left as it is.
    if (m_pobTexture && m_pobTexture->hasPremultipliedAlpha()) {
        m_sBlendFunc = kLKBlendFuncPremultiplied;
        setOpacityModifyRGB(true);
    } else {
        m_sBlendFunc = kLKBlendFuncStraight;
        setOpacityModifyRGB(false);
    }
}

// Texture rect and coordinates

void LKSprite::setTextureRect(const LKRect& rect)
{
    setTextureRect(rect, false, rect.size);
}

void LKSprite::setTextureRect(const LKRect& rect, bool rotated, const LKSize& untrimmedSize)
{
    m_bRectRotated = rotated;
    // The content size is the untrimmed size, while m_obRect is the trimmed region actually drawn.
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    LKPoint relativeOffset = m_obUnflippedOffsetPositionFromCenter;
    if (m_bFlipX)
        relativeOffset.x = -relativeOffset.x;
    if (m_bFlipY)
        relativeOffset.y = -relativeOffset.y;
    // The trimmed region is centred in the content, then moved by the frame offset. With content
    // 100 by 80, rect 60 by 40 and offset (5, -3) the result is (25, 17); with flipX it is (15,
    // 17).
    m_obOffsetPosition.x = relativeOffset.x + (m_obContentSize.width - m_obRect.size.width) / 2;
    m_obOffsetPosition.y = relativeOffset.y + (m_obContentSize.height - m_obRect.size.height) / 2;

    // Batched sprites wait for updateTransform to write their atlas quad; a sprite drawing itself
    // gets local vertices now.
    if (m_pobBatchNode)
        setDirty(true);
    else
        setSelfRenderVertices();
}

void LKSprite::setSelfRenderVertices()
{
    // The local quad starts at the offset position and spans the trimmed rect.
    float x1 = m_obOffsetPosition.x;
    float y1 = m_obOffsetPosition.y;
    float x2 = x1 + m_obRect.size.width;
    float y2 = y1 + m_obRect.size.height;
    m_sQuad.bl.vertices = { x1, y1, 0 };
    m_sQuad.br.vertices = { x2, y1, 0 };
    m_sQuad.tl.vertices = { x1, y2, 0 };
    m_sQuad.tr.vertices = { x2, y2, 0 };
}

void LKSprite::setVertexRect(const LKRect& rect)
{
    m_obRect = rect;
}

void LKSprite::setTextureCoords(LKRect rect)
{
    // The rect is turned into pixels, then divided by the texture's pixel size. At scale 1 a rect
    // (32, 0, 64, 32) in a 256 by 128 texture gives left 0.125, right 0.375, top 0 and bottom
    // 0.25.
    float scale = LKDirector::sharedDirector()->getContentScaleFactor();
    rect.origin.x *= scale;
    rect.origin.y *= scale;
    rect.size.width *= scale;
    rect.size.height *= scale;

    // Batched sprites take their coordinates from the atlas texture; with no texture the old
    // coordinates stay.
    LKTexture2D* texture
        = m_pobBatchNode ? (m_pobTextureAtlas ? m_pobTextureAtlas->getTexture() : nullptr) : m_pobTexture;
    if (!texture)
        return;
    float atlasWidth = static_cast<float>(texture->getPixelsWide());
    float atlasHeight = static_cast<float>(texture->getPixelsHigh());
    // An empty texture has no coordinates to give.
    if (atlasWidth <= 0 || atlasHeight <= 0)
        return;

    float left, right, top, bottom;
    // A rotated region lies turned in the texture, so its width runs along v and its height along
    // u, and each flip swaps the other axis.
    if (m_bRectRotated) {
        left = rect.origin.x / atlasWidth;
        right = (rect.origin.x + rect.size.height) / atlasWidth;
        top = rect.origin.y / atlasHeight;
        bottom = (rect.origin.y + rect.size.width) / atlasHeight;
        if (m_bFlipX)
            std::swap(top, bottom);
        if (m_bFlipY)
            std::swap(left, right);
        m_sQuad.bl.texCoords = { left, top };
        m_sQuad.br.texCoords = { left, bottom };
        m_sQuad.tl.texCoords = { right, top };
        m_sQuad.tr.texCoords = { right, bottom };
    } else {
        left = rect.origin.x / atlasWidth;
        right = (rect.origin.x + rect.size.width) / atlasWidth;
        top = rect.origin.y / atlasHeight;
        bottom = (rect.origin.y + rect.size.height) / atlasHeight;
        if (m_bFlipX)
            std::swap(left, right);
        if (m_bFlipY)
            std::swap(top, bottom);
        // v grows downward from origin.y, so the quad's lower corners take the larger v.
        m_sQuad.bl.texCoords = { left, bottom };
        m_sQuad.br.texCoords = { right, bottom };
        m_sQuad.tl.texCoords = { left, top };
        m_sQuad.tr.texCoords = { right, top };
    }
}

void LKSprite::setFlipX(bool flipX)
{
    // Setting the same value does nothing; otherwise the rect is applied again to rebuild the
    // mirrored coordinates and offset.
    if (m_bFlipX == flipX)
        return;
    m_bFlipX = flipX;
    setTextureRect(m_obRect, m_bRectRotated, m_obContentSize);
}

void LKSprite::setFlipY(bool flipY)
{
    if (m_bFlipY == flipY)
        return;
    m_bFlipY = flipY;
    setTextureRect(m_obRect, m_bRectRotated, m_obContentSize);
}

// Batch transform

void LKSprite::updateTransform()
{
    // Only dirty sprites recompute their quad; the base update still runs every time.
    if (m_bDirty) {
        // Only a direct parent that is a sprite, other than the batch node itself, adds its
        // transform; a child of the batch node uses its own transform alone.
        LKSprite* parentSprite = m_pParent && m_pParent != static_cast<LKNode*>(m_pobBatchNode)
            ? dynamic_cast<LKSprite*>(m_pParent)
            : nullptr;
        // A hidden sprite, or the child of a sprite flagged hidden, collapses its quad to a point
        // so the atlas draws nothing, and sets the flag its own children read.
        if (!m_bVisible || (parentSprite && parentSprite->m_bShouldBeHidden)) {
            m_sQuad.br.vertices = m_sQuad.tl.vertices = m_sQuad.tr.vertices = m_sQuad.bl.vertices
                = { 0, 0, 0 };
            m_bShouldBeHidden = true;
        } else {
            m_bShouldBeHidden = false;
            if (!parentSprite)
                m_transformToBatch = nodeToParentTransform();
            else
                m_transformToBatch
                    = LKAffineTransformConcat(nodeToParentTransform(), parentSprite->m_transformToBatch);

            const LKAffineTransform& t = m_transformToBatch;
            float x1 = m_obOffsetPosition.x;
            float y1 = m_obOffsetPosition.y;
            float x2 = x1 + m_obRect.size.width;
            float y2 = y1 + m_obRect.size.height;
            float z = m_fVertexZ;
            // Each corner is mapped by the affine transform: x' = a·x + c·y + tx, y' = b·x + d·y +
            // ty. With identity and tx = 10, corner (0, 0) goes to (10, 0).
            m_sQuad.bl.vertices = { t.a * x1 + t.c * y1 + t.tx, t.b * x1 + t.d * y1 + t.ty, z };
            m_sQuad.br.vertices = { t.a * x2 + t.c * y1 + t.tx, t.b * x2 + t.d * y1 + t.ty, z };
            m_sQuad.tl.vertices = { t.a * x1 + t.c * y2 + t.tx, t.b * x1 + t.d * y2 + t.ty, z };
            m_sQuad.tr.vertices = { t.a * x2 + t.c * y2 + t.tx, t.b * x2 + t.d * y2 + t.ty, z };
        }
        // Writes the quad into the atlas slot at this sprite's index.
        if (m_pobTextureAtlas)
            m_pobTextureAtlas->updateQuad(&m_sQuad, m_uAtlasIndex);
        m_bRecursiveDirty = false;
        // Clearing both flags lets the next transform change mark the sprite again.
        setDirty(false);
    }
    LKNode::updateTransform();
}

// Dirty propagation

bool LKSprite::isDirty()
{
    return m_bDirty;
}

void LKSprite::setDirty(bool dirty)
{
    m_bDirty = dirty;
}

void LKSprite::setDirtyAfterTransformChange()
{
    // Only batched sprites are tracked. m_bRecursiveDirty stops repeated setters from walking the
    // children again until updateTransform clears it.
    if (m_pobBatchNode && !m_bRecursiveDirty) {
        m_bRecursiveDirty = true;
        setDirty(true);
        if (m_bHasChildren)
            setDirtyRecursively(true);
    }
}

void LKSprite::setDirtyRecursively(bool value)
{
    m_bRecursiveDirty = value;
    setDirty(value);
    if (m_bHasChildren && m_pChildren) {
        // Children that are not sprites are skipped.
        for (unsigned int i = 0; i < m_pChildren->data->num; ++i) {
            if (LKSprite* child = spriteAt(m_pChildren, i))
                child->setDirtyRecursively(true);
        }
    }
}

void LKSprite::setPosition(const LKPoint& position)
{
    LKNode::setPosition(position);
    setDirtyAfterTransformChange();
}

void LKSprite::setRotation(float rotation)
{
    LKNode::setRotation(rotation);
    setDirtyAfterTransformChange();
}

void LKSprite::setRotationX(float rotationX)
{
    LKNode::setRotationX(rotationX);
    setDirtyAfterTransformChange();
}

void LKSprite::setRotationY(float rotationY)
{
    LKNode::setRotationY(rotationY);
    setDirtyAfterTransformChange();
}

void LKSprite::setSkewX(float skewX)
{
    LKNode::setSkewX(skewX);
    setDirtyAfterTransformChange();
}

void LKSprite::setSkewY(float skewY)
{
    LKNode::setSkewY(skewY);
    setDirtyAfterTransformChange();
}

void LKSprite::setScaleX(float scaleX)
{
    LKNode::setScaleX(scaleX);
    setDirtyAfterTransformChange();
}

void LKSprite::setScaleY(float scaleY)
{
    LKNode::setScaleY(scaleY);
    setDirtyAfterTransformChange();
}

void LKSprite::setScale(float scale)
{
    LKNode::setScale(scale);
    setDirtyAfterTransformChange();
}

void LKSprite::setScale(float scaleX, float scaleY)
{
    LKNode::setScale(scaleX, scaleY);
    setDirtyAfterTransformChange();
}

void LKSprite::setVertexZ(float vertexZ)
{
    LKNode::setVertexZ(vertexZ);
    setDirtyAfterTransformChange();
}

void LKSprite::setAnchorPoint(const LKPoint& anchorPoint)
{
    LKNode::setAnchorPoint(anchorPoint);
    setDirtyAfterTransformChange();
}

void LKSprite::setVisible(bool visible)
{
    LKNode::setVisible(visible);
    setDirtyAfterTransformChange();
}

void LKSprite::ignoreAnchorPointForPosition(bool ignore)
{
    LKNode::ignoreAnchorPointForPosition(ignore);
}

// Children

void LKSprite::addChild(LKNode* child)
{
    LKNode::addChild(child);
}

void LKSprite::addChild(LKNode* child, int zOrder)
{
    LKNode::addChild(child, zOrder);
}

void LKSprite::addChild(LKNode* child, int zOrder, int tag)
{
    // Refuses null, a child that already has a parent, and any node that would make a cycle.
    if (!child || child->getParent() || isAncestorOrSelf(child))
        return;
    if (m_pobBatchNode) {
        // A batched sprite's children are quads of the same atlas: only sprites on its texture fit.
        LKSprite* sprite = dynamic_cast<LKSprite*>(child);
        if (!sprite || !m_pobTextureAtlas || sprite->getTexture() != m_pobTextureAtlas->getTexture())
            return;
        // A child that fails these checks is dropped without an error.
        LKNode::addChild(child, zOrder, tag);
        // The base add comes first, then the batch gets the sprite's quad, and the change in order
        // is flagged up the sprite chain.
        m_pobBatchNode->appendChild(sprite);
        if (!m_bReorderChildDirty)
            setReorderChildDirtyRecursively();
    } else {
        LKNode::addChild(child, zOrder, tag);
    }
    m_bHasChildren = true;
}

void LKSprite::reorderChild(LKNode* child, int zOrder)
{
    // Ignores children of other parents and a z order that is already set.
    if (!child || child->getParent() != this || zOrder == child->getZOrder())
        return;
    if (m_pobBatchNode && !m_bReorderChildDirty) {
        setReorderChildDirtyRecursively();
        m_pobBatchNode->reorderBatch(true);
    }
    LKNode::reorderChild(child, zOrder);
}

void LKSprite::removeChild(LKNode* child, bool cleanup)
{
    if (!child || child->getParent() != this)
        return;
    if (m_pobBatchNode) {
        // The quad leaves the atlas before the node leaves the tree.
        if (LKSprite* sprite = dynamic_cast<LKSprite*>(child))
            m_pobBatchNode->removeSpriteFromAtlas(sprite);
    }
    LKNode::removeChild(child, cleanup);
}

void LKSprite::removeAllChildrenWithCleanup(bool cleanup)
{
    if (m_pobBatchNode && m_pChildren) {
        for (unsigned int i = 0; i < m_pChildren->data->num; ++i) {
            if (LKSprite* sprite = spriteAt(m_pChildren, i))
                m_pobBatchNode->removeSpriteFromAtlas(sprite);
        }
    }
    LKNode::removeAllChildrenWithCleanup(cleanup);
    // The flag is cleared only here; removeChild leaves it set even when the last child goes.
    m_bHasChildren = false;
}

void LKSprite::sortAllChildren()
{
    // Sorting happens only when flagged, and the flag is cleared at the end.
    if (!m_bReorderChildDirty)
        return;
    LKNode::sortAllChildren();
    if (m_pobBatchNode && m_pChildren) {
        // Batched sprites also sort their children's children in the same pass.
        for (unsigned int i = 0; i < m_pChildren->data->num; ++i)
            static_cast<LKNode*>(m_pChildren->data->arr[i])->sortAllChildren();
    }
    m_bReorderChildDirty = false;
}

void LKSprite::setReorderChildDirtyRecursively()
{
    // Returns when already flagged, so each sprite is marked at most once; the climb stops at the
    // batch node or at the first ancestor that is not a sprite.
    if (m_bReorderChildDirty)
        return;
    m_bReorderChildDirty = true;
    LKNode* node = m_pParent;
    while (node && node != static_cast<LKNode*>(m_pobBatchNode)) {
        LKSprite* sprite = dynamic_cast<LKSprite*>(node);
        if (!sprite)
            break;
        sprite->setReorderChildDirtyRecursively();
        node = node->getParent();
    }
}

// Batch membership

LKSpriteBatchNode* LKSprite::getBatchNode()
{
    return m_pobBatchNode;
}

void LKSprite::setBatchNode(LKSpriteBatchNode* batchNode)
{
    // Leaving a batch resets the atlas index and builds local vertices for self-rendering. Joining
    // one clears the batch transform and takes the batch node's atlas; the atlas index is not set
    // here.
    m_pobBatchNode = batchNode;
    if (!batchNode) {
        m_uAtlasIndex = kLKSpriteIndexNotInitialized;
        m_pobTextureAtlas = nullptr;
        m_bRecursiveDirty = false;
        setDirty(false);
        setSelfRenderVertices();
    } else {
        m_transformToBatch = LKAffineTransformIdentity;
        m_pobTextureAtlas = batchNode->getTextureAtlas();
    }
}

// Drawing

void LKSprite::draw()
{
    // Without a shader or texture nothing is drawn.
    if (!m_pShaderProgram || !m_pobTexture)
        return;
    lkGLDrawQuad(m_pShaderProgram, m_sBlendFunc.src, m_sBlendFunc.dst, m_pobTexture->getName(), m_sQuad);
}

// Colour

void LKSprite::updateColor()
{
    lkColor4B color = { m_displayedColor.r, m_displayedColor.g, m_displayedColor.b, m_displayedOpacity };
    if (m_bOpacityModifyRGB) {
        // With premultiplied opacity, red 255 at opacity 128 becomes 255 × 128/255 = 128.
        double factor = m_displayedOpacity / 255.0;
        color.r = static_cast<GLubyte>(color.r * factor);
        color.g = static_cast<GLubyte>(color.g * factor);
        color.b = static_cast<GLubyte>(color.b * factor);
    }
    m_sQuad.bl.colors = m_sQuad.br.colors = m_sQuad.tl.colors = m_sQuad.tr.colors = color;
    if (m_pobBatchNode) {
        // A batched sprite with an atlas slot writes its colours straight into the atlas; without
        // one it is marked dirty so updateTransform writes them later.
        if (m_uAtlasIndex != kLKSpriteIndexNotInitialized && m_pobTextureAtlas)
            m_pobTextureAtlas->updateQuad(&m_sQuad, m_uAtlasIndex);
        else
            setDirty(true);
    }
}

void LKSprite::setColor(const lkColor3B& color)
{
    LKNode::setColor(color);
    updateColor();
}

void LKSprite::setOpacity(unsigned char opacity)
{
    LKNode::setOpacity(opacity);
    updateColor();
}

void LKSprite::updateDisplayedColor(const lkColor3B& parentColor)
{
    LKNode::updateDisplayedColor(parentColor);
    updateColor();
}

void LKSprite::updateDisplayedOpacity(unsigned char parentOpacity)
{
    LKNode::updateDisplayedOpacity(parentOpacity);
    updateColor();
}

void LKSprite::setOpacityModifyRGB(bool value)
{
    // Setting the same value does nothing; a change rebuilds the vertex colours.
    if (m_bOpacityModifyRGB == value)
        return;
    m_bOpacityModifyRGB = value;
    updateColor();
}

bool LKSprite::isOpacityModifyRGB()
{
    return m_bOpacityModifyRGB;
}

} // namespace lark
