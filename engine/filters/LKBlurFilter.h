#pragma once
// The blurs: horizontal and vertical (fifteen samples over a radius in texture units), their Gaussian
// kin (nine samples a radius / resolution apart), the zoom blur towards a centre and the motion blur
// along an angle.

#include "filters/LKFilter.h"

namespace lark::extension {

// A blur whose one parameter is its radius.
class LKBlurBaseFilter : public LKSingleFloatParamFilter {
public:
    float getRadius() const { return m_radius; }
    // Stores the radius and builds the program.
    void setParameter(float radius) override;

    LKGLProgram* loadShader() override;
    void setAttributes(LKGLProgram* program) override;
    void setUniforms(LKGLProgram* program) override;

protected:
    LKBlurBaseFilter(const char* name, const char* vertexSource, const char* fragmentSource);
    float m_radius = 0.1f;
    const char* m_vertexSource;
    const char* m_fragmentSource;
};

class LKHBlurFilter : public LKBlurBaseFilter {
public:
    static LKHBlurFilter* create();
    static LKHBlurFilter* create(float radius);

protected:
    LKHBlurFilter();
};

class LKVBlurFilter : public LKBlurBaseFilter {
public:
    static LKVBlurFilter* create();
    static LKVBlurFilter* create(float radius);

protected:
    LKVBlurFilter();
};

// Made with resolution 800; attached, it takes 1024.
class LKGaussianBlurFilter : public LKBlurBaseFilter {
public:
    float getResolution() const { return m_resolution; }
    void initSprite(LKFilteredSprite* sprite) override;
    void setUniforms(LKGLProgram* program) override;

protected:
    using LKBlurBaseFilter::LKBlurBaseFilter;
    float m_resolution = 800;
};

class LKGaussianHBlurFilter : public LKGaussianBlurFilter {
public:
    static LKGaussianHBlurFilter* create();
    static LKGaussianHBlurFilter* create(float radius);

protected:
    LKGaussianHBlurFilter();
};

class LKGaussianVBlurFilter : public LKGaussianBlurFilter {
public:
    static LKGaussianVBlurFilter* create();
    static LKGaussianVBlurFilter* create(float radius);

protected:
    LKGaussianVBlurFilter();
};

class LKZoomBlurFilter : public LKFilter {
public:
    static LKZoomBlurFilter* create();
    static LKZoomBlurFilter* create(float size, float centerX, float centerY);
    void setParameter(float size, float centerX, float centerY);
    float getBlurSize() const { return m_size; }

    LKGLProgram* loadShader() override;
    void setAttributes(LKGLProgram* program) override;
    void setUniforms(LKGLProgram* program) override;

protected:
    LKZoomBlurFilter();
    float m_size = 1;
    float m_center[2] = { 0.5f, 0.5f };
};

// The step along the angle is worked out when the filter is attached, from the sprite's width.
class LKMotionBlurFilter : public LKFilter {
public:
    static LKMotionBlurFilter* create();
    static LKMotionBlurFilter* create(float size, float angle);
    // A size below 0 (or NaN) becomes 0; the step changes when the filter is attached again.
    void setParameter(float size, float angle);
    float getBlurSize() const { return m_size; }
    float getAngle() const { return m_angle; }
    const float* getTexelStep() const { return m_step; }

    void initSprite(LKFilteredSprite* sprite) override;
    LKGLProgram* loadShader() override;
    void setAttributes(LKGLProgram* program) override;
    void setUniforms(LKGLProgram* program) override;

protected:
    LKMotionBlurFilter();
    float m_size = 1;
    float m_angle = 0;
    float m_step[2] = { 0, 0 };
};

} // namespace lark::extension
