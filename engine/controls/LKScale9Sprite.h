#pragma once
// One rectangle of a texture stretched to any size without distorting its borders: cap insets cut
// it into a 3 x 3 grid of sprites in one batch node; the corners keep their size, the edges stretch
// along one axis and the centre along both. Colour and opacity reach the parts through cascading.

#include "render/LKTextureProtocol.h"
#include "scene/LKNode.h"

namespace lark {

class LKSprite;
class LKSpriteBatchNode;
class LKSpriteFrame;

namespace extension {

class LKScale9Sprite : public LKNode {
public:
    LKScale9Sprite();
    ~LKScale9Sprite() override;

    // Autoreleased; null when the initialiser fails (only a sprite frame name that the cache does
    // not hold, or a null frame). A file that cannot be loaded gives an empty sprite.
    static LKScale9Sprite* create();
    static LKScale9Sprite* create(const char* file, const LKRect& rect, const LKRect& capInsets);
    static LKScale9Sprite* create(const char* file, const LKRect& rect);
    static LKScale9Sprite* create(const LKRect& capInsets, const char* file);
    static LKScale9Sprite* create(const char* file);
    static LKScale9Sprite* createWithSpriteFrame(LKSpriteFrame* spriteFrame, const LKRect& capInsets);
    static LKScale9Sprite* createWithSpriteFrame(LKSpriteFrame* spriteFrame);
    static LKScale9Sprite* createWithSpriteFrameName(const char* spriteFrameName, const LKRect& capInsets);
    static LKScale9Sprite* createWithSpriteFrameName(const char* spriteFrameName);

    // The size of the source rectangle at the last cut.
    virtual LKSize getOriginalSize();
    virtual LKSize getPreferredSize();
    virtual void setPreferredSize(LKSize size);
    // As given; a zero rectangle selects the middle third of the source in each direction.
    virtual LKRect getCapInsets();
    // Cuts the source again; the content size and the preferred size stay as they were.
    virtual void setCapInsets(LKRect capInsets);
    // The insets as four margins in points.
    virtual float getInsetLeft();
    virtual void setInsetLeft(float inset);
    virtual float getInsetTop();
    virtual void setInsetTop(float inset);
    virtual float getInsetRight();
    virtual void setInsetRight(float inset);
    virtual float getInsetBottom();
    virtual void setInsetBottom(float inset);

    bool init() override;
    // A null batch node leaves an empty sprite that draws nothing.
    virtual bool initWithBatchNode(LKSpriteBatchNode* batchNode, LKRect rect, bool rotated, LKRect capInsets);
    virtual bool initWithBatchNode(LKSpriteBatchNode* batchNode, LKRect rect, LKRect capInsets);
    virtual bool initWithFile(const char* file, LKRect rect, LKRect capInsets);
    virtual bool initWithFile(const char* file, LKRect rect);
    virtual bool initWithFile(LKRect capInsets, const char* file);
    virtual bool initWithFile(const char* file);
    virtual bool initWithSpriteFrame(LKSpriteFrame* spriteFrame, LKRect capInsets);
    virtual bool initWithSpriteFrame(LKSpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const char* spriteFrameName, LKRect capInsets);
    virtual bool initWithSpriteFrameName(const char* spriteFrameName);
    // Cuts the nine parts anew; the batch node must not be null.
    virtual bool updateWithBatchNode(
        LKSpriteBatchNode* batchNode, LKRect rect, bool rotated, LKRect capInsets);
    // The frame's rectangle with default insets; the margins go back to 0. A null frame does nothing.
    virtual void setSpriteFrame(LKSpriteFrame* spriteFrame);
    // Forwarded to the batch node; without one, the premultiplied blend is reported and nothing set.
    virtual void setBlendFunc(lkBlendFunc blendFunc);
    virtual lkBlendFunc getBlendFunc();

    // A new autoreleased sprite of the same source with other insets.
    LKScale9Sprite* resizableSpriteWithCapInsets(LKRect capInsets);

    // Lays the parts out for the new size at once.
    void setContentSize(const LKSize& size) override;
    void visit() override;

    LKScale9Sprite(const LKScale9Sprite&) = delete;
    LKScale9Sprite& operator=(const LKScale9Sprite&) = delete;

protected:
    // The cap insets from the four margins.
    void updateCapInset();
    void updatePositions();
    void releaseParts();

    LKSize _originalSize;
    LKSize _preferredSize;
    LKRect _capInsets;
    float _insetLeft;
    float _insetTop;
    float _insetRight;
    float _insetBottom;
    bool _spritesGenerated;
    LKRect _spriteRect;
    bool _spriteFrameRotated;
    LKRect _capInsetsInternal;
    bool _positionsAreDirty;
    LKSpriteBatchNode* _scale9Image;
    LKSprite* _topLeft;
    LKSprite* _top;
    LKSprite* _topRight;
    LKSprite* _left;
    LKSprite* _centre;
    LKSprite* _right;
    LKSprite* _bottomLeft;
    LKSprite* _bottom;
    LKSprite* _bottomRight;
};

} // namespace extension
} // namespace lark
