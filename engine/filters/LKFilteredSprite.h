#pragma once
// Sprites drawn through filters: a one-filter sprite draws itself with its filter's program every
// frame; a multi-filter sprite renders its source through a chain of filters once, when the chain
// is set, and shows the result with the ordinary sprite program.

#include "render/LKSprite.h"

#include <initializer_list>

namespace lark {
class LKArray;
class LKRenderTexture;
} // namespace lark

namespace lark::extension {

class LKFilter;

class LKFilteredSprite : public LKSprite {
public:
    LKFilteredSprite() = default;
    ~LKFilteredSprite() override;

    // Null without filters or past the last one.
    virtual LKFilter* getFilter(unsigned int index);
    virtual void setFilter(LKFilter* filter) = 0;
    virtual LKArray* getFilters();
    // Keeps the array (retained) and applies it; a null array changes nothing.
    virtual void setFilters(LKArray* filters);
    virtual void clearFilter() = 0;
    virtual void drawFilter() = 0;
    virtual bool updateFilters() = 0;

    // The quad with the sprite's program, the filters' uniforms set just before: one draw call.
    void draw() override;

    LKFilteredSprite(const LKFilteredSprite&) = delete;
    LKFilteredSprite& operator=(const LKFilteredSprite&) = delete;

protected:
    LKArray* m_pFilters = nullptr;
};

class LKFilteredSpriteWithOne : public LKFilteredSprite {
public:
    // Autoreleased; null when the sprite cannot be made.
    static LKFilteredSpriteWithOne* create();
    static LKFilteredSpriteWithOne* create(const char* file);
    static LKFilteredSpriteWithOne* create(const char* file, const LKRect& rect);
    static LKFilteredSpriteWithOne* createWithTexture(LKTexture2D* texture);
    static LKFilteredSpriteWithOne* createWithTexture(LKTexture2D* texture, const LKRect& rect);
    // A frame stored rotated is drawn upright into a texture of the sprite's own.
    static LKFilteredSpriteWithOne* createWithSpriteFrame(LKSpriteFrame* frame);
    static LKFilteredSpriteWithOne* createWithSpriteFrameName(const char* name);

    // The filter, whatever the index.
    LKFilter* getFilter(unsigned int index) override;
    // Makes the filter the only one; a null filter changes nothing.
    void setFilter(LKFilter* filter) override;
    // Does nothing: the filter is set with setFilter.
    void setFilters(LKArray* filters) override;
    // Back to the ordinary sprite program.
    void clearFilter() override;
    void drawFilter() override;
    bool updateFilters() override;
};

class LKFilteredSpriteWithMulti : public LKFilteredSprite {
public:
    // An empty sprite; the others keep their source and show nothing until setFilters or clearFilter.
    static LKFilteredSpriteWithMulti* create();
    // Null for a file that cannot be loaded.
    static LKFilteredSpriteWithMulti* create(const char* file);
    static LKFilteredSpriteWithMulti* create(const char* file, const LKRect& rect);
    static LKFilteredSpriteWithMulti* createWithTexture(LKTexture2D* texture);
    static LKFilteredSpriteWithMulti* createWithTexture(LKTexture2D* texture, const LKRect& rect);
    static LKFilteredSpriteWithMulti* createWithSpriteFrame(LKSpriteFrame* frame);
    static LKFilteredSpriteWithMulti* createWithSpriteFrameName(const char* name);
    ~LKFilteredSpriteWithMulti() override;

    LKTexture2D* getTSTexture() const { return m_pSourceTexture; }
    void setTSTexture(LKTexture2D* texture);
    LKSpriteFrame* getTSFrame() const { return m_pSourceFrame; }
    void setTSFrame(LKSpriteFrame* frame);
    const LKRect& getTSRect() const { return m_sourceRect; }
    void setTSRect(const LKRect& rect) { m_sourceRect = rect; }

    // Does nothing: the chain is set with setFilters.
    void setFilter(LKFilter* filter) override;
    // Shows the source again.
    void clearFilter() override;
    void drawFilter() override;
    // Renders the source through each filter in turn (the second filters the first's result) and
    // shows the last result; an empty chain shows the source. Without a source, or when a pass
    // cannot be made, the sprite stays as it was.
    bool updateFilters() override;

protected:
    // Shows the source unfiltered; false without one.
    bool showSource();

    LKTexture2D* m_pSourceTexture = nullptr;
    LKSpriteFrame* m_pSourceFrame = nullptr;
    LKRect m_sourceRect;
};

// A render texture of the size (truncated to whole points) to bake sprites into; null, with a log
// line, for an empty size or one that cannot be made.
LKRenderTexture* lkFilterBakeTarget(const LKSize& size);
// Clears the target, draws the sprites into it at the origin, anchored at their bottom left, and
// returns its pixels as a new autoreleased texture (null, with a log line, when they cannot be read).
LKTexture2D* lkFilterBake(LKRenderTexture* target, std::initializer_list<LKSprite*> sprites);
// Both at once.
LKTexture2D* lkBakeSprites(const LKSize& size, std::initializer_list<LKSprite*> sprites);

} // namespace lark::extension
