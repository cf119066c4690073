#pragma once
// The colour filters: weighted grey, per-channel gains, hue, brightness, contrast, exposure, gamma,
// saturation, haze, and the vignette-and-sepia tone named drop shadow.

#include "filters/LKFilter.h"

namespace lark::extension {

// Grey = the texel's red, green, blue and alpha weighted, times the sprite's colour.
class LKGrayFilter : public LKFilter {
public:
    static LKGrayFilter* create();
    static LKGrayFilter* create(float r, float g, float b, float a);
    void setParameter(float r, float g, float b, float a);
    const float* getWeights() const { return m_weights; }

    LKGLProgram* loadShader() override;
    void setAttributes(LKGLProgram* program) override;
    void setUniforms(LKGLProgram* program) override;

protected:
    LKGrayFilter();
    float m_weights[4];
};

class LKRGBFilter : public LKFilter {
public:
    static LKRGBFilter* create();
    static LKRGBFilter* create(float red, float green, float blue);
    void setParameter(float red, float green, float blue);
    const float* getGains() const { return m_gains; }

    LKGLProgram* loadShader() override;
    void setAttributes(LKGLProgram* program) override;
    void setUniforms(LKGLProgram* program) override;

protected:
    LKRGBFilter();
    float m_gains[3];
};

// What the one-float colour filters share: one uniform, a fragment source, limits.
class LKAdjustmentFilter : public LKSingleFloatParamFilter {
public:
    float getParameter() const { return m_param; }
    // Clamped to the kind's limits.
    void setParameter(float param) override;

    LKGLProgram* loadShader() override;
    void setAttributes(LKGLProgram* program) override;
    void setUniforms(LKGLProgram* program) override;

protected:
    LKAdjustmentFilter(const char* name, const char* uniformName, const char* fragmentSource, float initial,
        float lower, float upper);
    const char* m_uniformName;
    const char* m_fragmentSource;
    float m_lower;
    float m_upper;
};

// Turns the hue by minus the angle (degrees, kept as radians below one turn).
class LKHueFilter : public LKAdjustmentFilter {
public:
    static LKHueFilter* create();
    static LKHueFilter* create(float degrees);
    void setParameter(float degrees) override;

protected:
    LKHueFilter();
};

// rgb + brightness, brightness in -1 .. 1.
class LKBrightnessFilter : public LKAdjustmentFilter {
public:
    static LKBrightnessFilter* create();
    static LKBrightnessFilter* create(float brightness);

protected:
    LKBrightnessFilter();
};

// (rgb - 0.5) x contrast + 0.5, contrast in 0 .. 4.
class LKContrastFilter : public LKAdjustmentFilter {
public:
    static LKContrastFilter* create();
    static LKContrastFilter* create(float contrast);

protected:
    LKContrastFilter();
};

// rgb x 2^exposure, exposure in -10 .. 10.
class LKExposureFilter : public LKAdjustmentFilter {
public:
    static LKExposureFilter* create();
    static LKExposureFilter* create(float exposure);

protected:
    LKExposureFilter();
};

// rgb to the power gamma, gamma in 0 .. 3.
class LKGammaFilter : public LKAdjustmentFilter {
public:
    static LKGammaFilter* create();
    static LKGammaFilter* create(float gamma);

protected:
    LKGammaFilter();
};

// Between the luminance (0) and the colour (1) and beyond, saturation in 0 .. 2.
class LKSaturationFilter : public LKAdjustmentFilter {
public:
    static LKSaturationFilter* create();
    static LKSaturationFilter* create(float saturation);

protected:
    LKSaturationFilter();
};

// Lifts a haze that grows with the texture's y: distance and slope each in -0.5 .. 0.5.
class LKHazeFilter : public LKFilter {
public:
    static LKHazeFilter* create();
    static LKHazeFilter* create(float distance, float slope);
    void setParameter(float distance, float slope);
    float getDistance() const { return m_distance; }
    float getSlope() const { return m_slope; }

    LKGLProgram* loadShader() override;
    void setAttributes(LKGLProgram* program) override;
    void setUniforms(LKGLProgram* program) override;

protected:
    LKHazeFilter();
    float m_distance = 0;
    float m_slope = 0;
};

// A vignette over a 480 x 320 window, then a sepia tone; always opaque.
class LKDropShadowFilter : public LKFilter {
public:
    static LKDropShadowFilter* create();
    // The value is not used.
    static LKDropShadowFilter* create(float unused);
    void setParameter(float unused);

    void initSprite(LKFilteredSprite* sprite) override;
    LKGLProgram* loadShader() override;
    void setAttributes(LKGLProgram* program) override;
    void setUniforms(LKGLProgram* program) override;

protected:
    LKDropShadowFilter();
    float m_resolution[2] = { 0, 0 };
};

} // namespace lark::extension
