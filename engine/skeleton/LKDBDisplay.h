#pragma once
// The bridge from the skeleton runtime to engine nodes: node wrappers, the slot display bridge,
// atlases with one quad per sub-texture, and the node that draws one such quad.

#include "render/LKTextureProtocol.h"
#include "scene/LKNode.h"
#include "skeleton/Armature.h"

#include <map>
#include <string>

namespace lark {
class LKTextureAtlas;
}

namespace boneKit {

class TextureAtlasData;

class LKDBNode : public Object {
public:
    // Retains the node (may be null) while the wrapper lives.
    explicit LKDBNode(lark::LKNode* node);
    ~LKDBNode() override;
    lark::LKNode* getNode() const { return m_node; }

private:
    lark::LKNode* m_node;
};

class LKDBDisplayBridge : public IDisplayBridge {
public:
    bool getVisible() override { return true; }
    void setVisible(bool value) override;
    Object* getDisplay() override { return m_display; }
    void setDisplay(Object* display) override;
    void dispose() override {}
    void updateTransform(Matrix& matrix, DBTransform& transform) override;
    void updateColor(float aOffset, float rOffset, float gOffset, float bOffset, float aMultiplier, float rMultiplier,
        float gMultiplier, float bMultiplier) override;
    void updateBlendMode(const std::string&) override {}
    void addDisplay(Object* container, int index) override;
    void removeDisplay() override;

    // The drawing order the next display added with index -1 gets; each one gets one less.
    static int nextDisplayOrder();
    static void resetDisplayOrder(int value);

private:
    Object* m_display = nullptr;
    lark::LKNode* m_displayNode = nullptr;
};

class ITextureAtlas : public Object {
public:
    virtual std::string getName() = 0;
    virtual void dispose() = 0;
    virtual Rectangle getRegion(const std::string& name) = 0;
    virtual TextureAtlasData* getImagePath() = 0;
};

class LKDBTextureAtlas : public ITextureAtlas {
public:
    // Takes over the record and loads its image; without an image there is no engine atlas.
    explicit LKDBTextureAtlas(TextureAtlasData* data);
    ~LKDBTextureAtlas() override;

    std::string getName() override;
    void dispose() override;
    Rectangle getRegion(const std::string& name) override;
    TextureAtlasData* getImagePath() override { return m_data; }
    // 0 for a name the atlas does not know.
    unsigned getQuadIndex(const std::string& name) const;
    lark::LKTextureAtlas* getTextureAtlas() const { return m_textureAtlas; }

private:
    TextureAtlasData* m_data;
    std::map<std::string, unsigned> m_quadIndices;
    lark::LKTextureAtlas* m_textureAtlas = nullptr;
};

} // namespace boneKit

namespace lark {

class LKDBAtlasNode : public LKNode, public LKTextureProtocol, public boneKit::Object {
public:
    static LKDBAtlasNode* create(LKTextureAtlas* textureAtlas, unsigned int quadIndex, const LKRect& rect);

    LKDBAtlasNode();
    ~LKDBAtlasNode() override;
    bool initWithTextureAtlas(LKTextureAtlas* textureAtlas, unsigned int quadIndex, const LKRect& rect);

    void draw() override;
    const lkColor3B& getColor() override;
    void setColor(const lkColor3B& color) override;
    void setOpacity(unsigned char opacity) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() override { return m_opacityModifyRGB; }
    lkBlendFunc getBlendFunc() override { return m_blendFunc; }
    void setBlendFunc(lkBlendFunc blendFunc) override { m_blendFunc = blendFunc; }
    LKTexture2D* getTexture() override;
    void setTexture(LKTexture2D* texture) override;
    LKTextureAtlas* getTextureAtlas() const { return m_textureAtlas; }
    void setTextureAtlas(LKTextureAtlas* textureAtlas);
    unsigned int getQuadIndex() const { return m_quadIndex; }

private:
    void writeVertices(const LKRect& rect);

    lkColor3B m_requestedColor;
    LKTextureAtlas* m_textureAtlas = nullptr;
    bool m_opacityModifyRGB = false;
    lkBlendFunc m_blendFunc;
    int m_uniformColor = -1;
    unsigned int m_quadIndex = 0;
};

} // namespace lark
