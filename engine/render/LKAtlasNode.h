#pragma once
// The base of nodes that draw equal tiles of one texture: subclasses write the quads of its atlas,
// and it draws the first so many in one call, coloured through the program's "u_color" uniform.

#include "base/LKTypes.h"
#include "render/LKTextureProtocol.h"
#include "scene/LKNode.h"

namespace lark {

class LKTexture2D;
class LKTextureAtlas;

class LKAtlasNode : public LKNode, public LKTextureProtocol {
public:
    // Autoreleased; null when initialisation fails.
    static LKAtlasNode* create(
        const char* tile, unsigned int tileWidth, unsigned int tileHeight, unsigned int itemsToRender);

    LKAtlasNode();
    ~LKAtlasNode() override;

    bool initWithTileFile(
        const char* tile, unsigned int tileWidth, unsigned int tileHeight, unsigned int itemsToRender);
    // False for a null texture, a zero tile size, or more items than an atlas addresses.
    bool initWithTexture(
        LKTexture2D* texture, unsigned int tileWidth, unsigned int tileHeight, unsigned int itemsToRender);

    void draw() override;
    void setColor(const lkColor3B& color) override;
    const lkColor3B& getColor() override;
    void setOpacity(unsigned char opacity) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() override;

    virtual LKTextureAtlas* getTextureAtlas();
    virtual void setTextureAtlas(LKTextureAtlas* textureAtlas);
    lkBlendFunc getBlendFunc() override;
    void setBlendFunc(lkBlendFunc blendFunc) override;
    virtual unsigned int getQuadsToDraw();
    virtual void setQuadsToDraw(unsigned int quadsToDraw);
    // Subclasses write their quads here.
    virtual void updateAtlasValues();
    LKTexture2D* getTexture() override;
    void setTexture(LKTexture2D* texture) override;

    void setIgnoreContentScaleFactor(bool ignore) { m_bIgnoreContentScaleFactor = ignore; }
    unsigned int getItemsPerRow() const { return m_uItemsPerRow; }
    unsigned int getItemsPerColumn() const { return m_uItemsPerColumn; }

protected:
    void calculateMaxItems();

    unsigned int m_uItemsPerRow;
    unsigned int m_uItemsPerColumn;
    unsigned int m_uItemWidth;
    unsigned int m_uItemHeight;
    lkColor3B m_tColorUnmodified;
    LKTextureAtlas* m_pTextureAtlas;
    bool m_bIsOpacityModifyRGB;
    lkBlendFunc m_tBlendFunc;
    unsigned int m_uQuadsToDraw;
    int m_nUniformColor;
    bool m_bIgnoreContentScaleFactor;
};

} // namespace lark
