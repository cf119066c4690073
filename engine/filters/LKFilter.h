#pragma once
// A filter: a shader program and the values of its uniforms, drawn by filtered sprites. Programs
// are shared through the shader cache under the filter kind's key, so only the first filter of a
// kind compiles and links.

#include "base/LKObject.h"

#include <GLES2/gl2.h>

namespace lark {
class LKGLProgram;
}

namespace lark::extension {

class LKFilteredSprite;

class LKFilter : public LKObject {
public:
    LKFilter();
    ~LKFilter() override;

    // Null until initProgram has found or built one.
    LKGLProgram* getProgram() { return m_pProgram; }
    // Takes the cache's program for the kind, building and storing it first when there is none; a
    // filter that has a program keeps it. A program that cannot be built leaves none, with a log line.
    void initProgram();

    // Called when the filter is attached to a sprite.
    virtual void initSprite(LKFilteredSprite* sprite);
    // Called by the sprite just before its draw call, with the filter's program current.
    virtual void draw();
    // A new program of the kind's sources, not linked yet; null for a filter without a shader.
    virtual LKGLProgram* loadShader();
    virtual void setAttributes(LKGLProgram* program);
    virtual void setUniforms(LKGLProgram* program);

    // The kind's key in the shader cache ("lkFilterShader_..."); null without a shader.
    const char* shaderName;

    LKFilter(const LKFilter&) = delete;
    LKFilter& operator=(const LKFilter&) = delete;

protected:
    // A new program compiled from the sources, or null with a log line.
    static LKGLProgram* newProgram(const char* vertexSource, const char* fragmentSource);
    // Binds "a_position", "a_color" and "a_texCoord" at their fixed slots.
    static void bindAttributes(LKGLProgram* program, bool withColor);
    // The location of a uniform of the filter's program, looked up once per slot.
    GLint uniform(int slot, const char* name);

    LKGLProgram* m_pProgram;

private:
    static constexpr int kUniformSlots = 4;
    GLint m_aLocations[kUniformSlots];
};

// A filter with one float parameter.
class LKSingleFloatParamFilter : public LKFilter {
public:
    // Stores the value and builds the program.
    virtual void setParameter(float param);

protected:
    float m_param = 0;
};

// Two-sided limits: the lower bound first, then the upper one, so NaN ends at the upper bound.
float lkFilterClamp(float value, float lower, float upper);
// 1 / side, or 0 for a side that is not positive: an empty sprite gives no step.
float lkFilterInverse(float side);

} // namespace lark::extension
