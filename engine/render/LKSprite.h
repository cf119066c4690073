#pragma once
// One rectangle of a texture as a textured quad. Drawn by itself, or, inside a sprite batch node,
// kept as one quad of the batch node's atlas and drawn with all the others in one call.

#include "base/LKAffineTransform.h"
#include "base/LKTypes.h"
#include "render/LKTextureProtocol.h"
#include "scene/LKNode.h"

namespace lark {

class LKSpriteBatchNode;
class LKSpriteFrame;
class LKTexture2D;
class LKTextureAtlas;

// The atlas index of a sprite without a place in an atlas.
inline constexpr unsigned int kLKSpriteIndexNotInitialized = 0xFFFFFFFF;

class LKSprite : public LKNode, public LKTextureProtocol {
public:
    // Autoreleased; null when initialisation fails.
    static LKSprite* create();
    static LKSprite* create(const char* file);
    static LKSprite* create(const char* file, const LKRect& rect);
    static LKSprite* createWithTexture(LKTexture2D* texture);
    static LKSprite* createWithTexture(LKTexture2D* texture, const LKRect& rect);
    // Null for a null frame or a name the sprite-frame cache does not hold.
    static LKSprite* createWithSpriteFrame(LKSpriteFrame* spriteFrame);
    static LKSprite* createWithSpriteFrameName(const char* spriteFrameName);

    LKSprite();
    ~LKSprite() override;

    bool init() override;
    void setVertexZ(float vertexZ) override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setPosition(const LKPoint& position) override;
    using LKNode::setPosition;
    void setSkewX(float skewX) override;
    void setSkewY(float skewY) override;
    void setAnchorPoint(const LKPoint& anchorPoint) override;
    void setVisible(bool visible) override;
    void setRotation(float rotation) override;
    void setRotationX(float rotationX) override;
    void setRotationY(float rotationY) override;
    void ignoreAnchorPointForPosition(bool ignore) override;
    void addChild(LKNode* child) override;
    void addChild(LKNode* child, int zOrder) override;
    void addChild(LKNode* child, int zOrder, int tag) override;
    using LKNode::removeChild;
    void removeChild(LKNode* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(LKNode* child, int zOrder) override;
    void sortAllChildren() override;
    void draw() override;
    void updateTransform() override;
    void setColor(const lkColor3B& color) override;
    void setOpacity(unsigned char opacity) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() override;
    void updateDisplayedColor(const lkColor3B& parentColor) override;
    void updateDisplayedOpacity(unsigned char parentOpacity) override;

    virtual bool initWithTexture(LKTexture2D* texture);
    virtual bool initWithTexture(LKTexture2D* texture, const LKRect& rect);
    virtual bool initWithTexture(LKTexture2D* texture, const LKRect& rect, bool rotated);
    // False for a null frame, or a name the sprite-frame cache does not hold.
    virtual bool initWithSpriteFrame(LKSpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const char* spriteFrameName);
    // False when the texture cache cannot load the file.
    virtual bool initWithFile(const char* file);
    virtual bool initWithFile(const char* file, const LKRect& rect);
    void setTexture(LKTexture2D* texture) override;
    LKTexture2D* getTexture() override;
    void setBlendFunc(lkBlendFunc blendFunc) override;
    lkBlendFunc getBlendFunc() override;
    virtual LKSpriteBatchNode* getBatchNode();
    virtual void setBatchNode(LKSpriteBatchNode* batchNode);
    virtual void setTextureRect(const LKRect& rect);
    virtual void setTextureRect(const LKRect& rect, bool rotated, const LKSize& untrimmedSize);
    virtual void setVertexRect(const LKRect& rect);
    virtual void setDisplayFrame(LKSpriteFrame* frame);
    virtual bool isFrameDisplayed(LKSpriteFrame* frame);
    // Autoreleased.
    virtual LKSpriteFrame* displayFrame();
    // Nothing changes for an animation the cache does not hold or an index outside its frames.
    virtual void setDisplayFrameWithAnimationName(const char* animationName, int frameIndex);
    virtual bool isDirty();
    virtual void setDirty(bool dirty);
    virtual void setTextureCoords(LKRect rect);
    virtual void updateBlendFunc();
    virtual void setReorderChildDirtyRecursively();
    virtual void setDirtyRecursively(bool value);

    const LKRect& getTextureRect() const { return m_obRect; }
    bool isTextureRectRotated() const { return m_bRectRotated; }
    unsigned int getAtlasIndex() const { return m_uAtlasIndex; }
    void setAtlasIndex(unsigned int atlasIndex) { m_uAtlasIndex = atlasIndex; }
    const LKPoint& getOffsetPosition() const { return m_obOffsetPosition; }
    bool isFlipX() const { return m_bFlipX; }
    void setFlipX(bool flipX);
    bool isFlipY() const { return m_bFlipY; }
    void setFlipY(bool flipY);
    LKTextureAtlas* getTextureAtlas() const { return m_pobTextureAtlas; }
    void setTextureAtlas(LKTextureAtlas* atlas) { m_pobTextureAtlas = atlas; }
    const lkV3F_C4B_T2F_Quad& getQuad() const { return m_sQuad; }

protected:
    void updateColor();
    // The self-render corners of the texture rect at its offset, z 0.
    void setSelfRenderVertices();
    // Marks the sprite and, once per change, its sprite descendants dirty.
    void setDirtyAfterTransformChange();

    LKTextureAtlas* m_pobTextureAtlas;
    unsigned int m_uAtlasIndex;
    LKSpriteBatchNode* m_pobBatchNode;
    bool m_bDirty;
    bool m_bRecursiveDirty;
    bool m_bHasChildren;
    bool m_bShouldBeHidden;
    LKAffineTransform m_transformToBatch;
    lkBlendFunc m_sBlendFunc;
    LKTexture2D* m_pobTexture;
    LKRect m_obRect;
    bool m_bRectRotated;
    LKPoint m_obOffsetPosition;
    LKPoint m_obUnflippedOffsetPositionFromCenter;
    lkV3F_C4B_T2F_Quad m_sQuad;
    bool m_bFlipX;
    bool m_bFlipY;
};

} // namespace lark
