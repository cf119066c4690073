#pragma once
// Sharpening: the centre texel against its four neighbours at a width and a height factor in texture
// units, given directly or as an integer amount of the sprite's size.

#include "filters/LKFilter.h"

namespace lark::extension {

class LKSharpenFilter : public LKFilter {
public:
    // These build the program when the filter is attached, once the factors are known.
    static LKSharpenFilter* create();
    static LKSharpenFilter* create(float sharpness, float widthFactor, float heightFactor);
    static LKSharpenFilter* create(float sharpness, int amount);
    void setParameter(float sharpness, float widthFactor, float heightFactor);
    void setParameter(float sharpness, int amount);

    float getSharpness() const { return m_sharpness; }
    float getWidthFactor() const { return m_widthFactor; }
    float getHeightFactor() const { return m_heightFactor; }
    int getAmount() const { return m_amount; }

    // A non-zero amount sets the factors from the sprite's content size (0 for an empty side).
    void initSprite(LKFilteredSprite* sprite) override;
    LKGLProgram* loadShader() override;
    void setAttributes(LKGLProgram* program) override;
    void setUniforms(LKGLProgram* program) override;

protected:
    LKSharpenFilter();
    float m_sharpness = 0;
    float m_widthFactor = 0;
    float m_heightFactor = 0;
    int m_amount = 0;
};

} // namespace lark::extension
