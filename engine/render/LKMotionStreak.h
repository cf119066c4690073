#pragma once
// A fading textured ribbon behind a moving point. The node stays at its parent's origin; the
// positions it is given are recorded once per frame, each fades out over the fade time, and the
// live ones are drawn as one triangle strip of the stroke width.

#include "base/LKVertex.h"
#include "render/LKTextureProtocol.h"
#include "scene/LKNode.h"

namespace lark {

class LKMotionStreak : public LKNode, public LKTextureProtocol {
public:
    // Never null. A fade time that is not above 0 lets each point live until the next update.
    static LKMotionStreak* create(
        float fade, float minSeg, float stroke, const lkColor3B& color, const char* path);
    static LKMotionStreak* create(
        float fade, float minSeg, float stroke, const lkColor3B& color, LKTexture2D* texture);

    LKMotionStreak();
    ~LKMotionStreak() override;

    // A minimum segment of -1 takes a fifth of the stroke.
    bool initWithFade(float fade, float minSeg, float stroke, const lkColor3B& color, const char* path);
    bool initWithFade(float fade, float minSeg, float stroke, const lkColor3B& color, LKTexture2D* texture);

    // Recolours the live ribbon; alphas stay.
    void tintWithColor(const lkColor3B& colors);
    // Drops every recorded point.
    void reset();

    void update(float delta) override;
    // Sets the head of the ribbon, not the node's own position.
    using LKNode::setPosition;
    void setPosition(const LKPoint& position) override;
    void draw() override;

    // The ribbon's alpha comes from its fading alone.
    unsigned char getOpacity() override;
    void setOpacity(unsigned char opacity) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() override;

    LKTexture2D* getTexture() override;
    void setTexture(LKTexture2D* texture) override;
    void setBlendFunc(lkBlendFunc blendFunc) override;
    lkBlendFunc getBlendFunc() override;

    bool isFastMode() const { return m_bFastMode; }
    void setFastMode(bool fastMode) { m_bFastMode = fastMode; }
    bool isStartingPositionInitialized() const { return m_bStartingPositionInitialized; }
    void setStartingPositionInitialized(bool initialized) { m_bStartingPositionInitialized = initialized; }

    LKMotionStreak(const LKMotionStreak&) = delete;
    LKMotionStreak& operator=(const LKMotionStreak&) = delete;

protected:
    void freeBuffers();

    bool m_bFastMode;
    bool m_bStartingPositionInitialized;
    LKTexture2D* m_pTexture;
    lkBlendFunc m_tBlendFunc;
    LKPoint m_tPositionR;
    float m_fStroke;
    float m_fFadeDelta;
    float m_fMinSeg;
    unsigned int m_uMaxPoints;
    unsigned int m_uNuPoints;
    unsigned int m_uPreviousNuPoints;
    LKPoint* m_pPointVertexes;
    float* m_pPointState;
    lkVertex2F* m_pVertices;
    unsigned char* m_pColorPointer;
    lkTex2F* m_pTexCoords;
};

} // namespace lark
