#pragma once
// Shows part of a sprite by a percentage: a pie slice swept clockwise from twelve o'clock around a
// midpoint (radial), or a rectangle growing from the midpoint along chosen axes (bar). The sprite is
// held for its texture, coordinates, colour and blend function, never drawn itself.

#include "base/LKTypes.h"
#include "base/LKVertex.h"
#include "scene/LKNode.h"

namespace lark {

class LKSprite;

enum LKProgressTimerType : int {
    kLKProgressTimerTypeRadial,
    kLKProgressTimerTypeBar,
};

class LKProgressTimer : public LKNode {
public:
    // 20 bytes: position at 0, colour at 8, texture coordinates at 12.
    struct Vertex {
        lkVertex2F vertices;
        lkColor4B colors;
        lkTex2F texCoords;
    };

    LKProgressTimer();
    ~LKProgressTimer() override;

    // Autoreleased; never null. A timer without a sprite draws nothing.
    static LKProgressTimer* create(LKSprite* sprite);
    bool initWithSprite(LKSprite* sprite);

    LKProgressTimerType getType() const { return m_eType; }
    void setType(LKProgressTimerType type);
    float getPercentage() const { return m_fPercentage; }
    // Clamped to 0..100; the geometry is rebuilt only when the value changes.
    void setPercentage(float percentage);
    LKSprite* getSprite() const { return m_pSprite; }
    // Takes the sprite's content size; null leaves the timer empty.
    void setSprite(LKSprite* sprite);
    bool isReverseDirection() const { return m_bReverseDirection; }
    void setReverseProgress(bool reverse);
    void setReverseDirection(bool value) { setReverseProgress(value); }

    void draw() override;
    void setColor(const lkColor3B& color) override;
    void setOpacity(unsigned char opacity) override;
    const lkColor3B& getColor() override;
    unsigned char getOpacity() override;

    // Both take effect at the next change of the percentage.
    virtual LKPoint getMidpoint();
    // Each coordinate clamped to 0..1.
    virtual void setMidpoint(const LKPoint& midpoint);
    virtual LKPoint getBarChangeRate();
    virtual void setBarChangeRate(const LKPoint& barChangeRate);

protected:
    void updateProgress();
    void updateRadial();
    void updateBar();
    void updateColor();
    void dropVertexData();
    // (Re)allocates count vertices unless the data already has that many; true when it did.
    bool ensureVertexData(int count);
    void fillVertex(Vertex& vertex, const LKPoint& alpha) const;
    lkTex2F textureCoordFromAlphaPoint(LKPoint alpha) const;
    lkVertex2F vertexFromAlphaPoint(const LKPoint& alpha) const;
    LKPoint boundaryTexCoord(int index) const;

    LKProgressTimerType m_eType;
    float m_fPercentage;
    LKSprite* m_pSprite;
    int m_nVertexDataCount;
    Vertex* m_pVertexData;
    LKPoint m_tMidpoint;
    LKPoint m_tBarChangeRate;
    bool m_bReverseDirection;
};

} // namespace lark
