#pragma once
// One linked GL program built from a vertex and a fragment source. The engine's built-in uniforms
// are looked up once; the last value sent to each uniform location is kept, so that an unchanged
// value is not sent again.

#include "base/LKObject.h"

#include <GLES2/gl2.h>

#include <cstddef>

struct mxMat4;

namespace lark {

// Keys of the built-in programs in the shader cache.
extern const char* const kLKShader_PositionTextureColor;
extern const char* const kLKShader_PositionTextureGray;
extern const char* const kLKShader_PositionTextureColorAlphaTest;
extern const char* const kLKShader_PositionColor;
extern const char* const kLKShader_PositionTexture;
extern const char* const kLKShader_PositionTexture_uColor;
extern const char* const kLKShader_PositionTextureA8Color;
extern const char* const kLKShader_Position_uColor;
extern const char* const kLKShader_PositionLengthTextureColor;
extern const char* const kLKShader_ControlSwitch;
extern const char* const kLKShader_LabelOutline;

// The built-in uniforms, in the order their locations are kept.
enum {
    kLKUniformPMatrix,
    kLKUniformMVMatrix,
    kLKUniformMVPMatrix,
    kLKUniformTime,
    kLKUniformSinTime,
    kLKUniformCosTime,
    kLKUniformRandom01,
    kLKUniformSampler,
    kLKUniform_MAX,
};

extern const char* const kLKUniformPMatrix_s;
extern const char* const kLKUniformMVMatrix_s;
extern const char* const kLKUniformMVPMatrix_s;
extern const char* const kLKUniformTime_s;
extern const char* const kLKUniformSinTime_s;
extern const char* const kLKUniformCosTime_s;
extern const char* const kLKUniformRandom01_s;
extern const char* const kLKUniformSampler_s;
// The threshold of the alpha-test program.
extern const char* const kLKUniformAlphaTestValue;

// Attribute names of the built-in programs.
extern const char* const kLKAttributeNameColor;
extern const char* const kLKAttributeNamePosition;
extern const char* const kLKAttributeNameTexCoord;

struct lkUniformValueEntry;

class LKGLProgram : public LKObject {
public:
    LKGLProgram();
    ~LKGLProgram() override;

    // Compiles each given source (a null one leaves that shader out) and attaches it. False, with
    // the compiler's log, when a shader does not compile; nothing is attached then.
    bool initWithVertexShaderByteArray(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray);

    // Effective at the next link.
    void addAttribute(const char* attributeName, GLuint index);
    // Links and lets the shader objects go. False, with the linker's log, when linking fails.
    bool link();
    // Looks up the built-in uniforms, makes the program current and points "LK_Texture0" at unit 0.
    void updateUniforms();
    // Makes the program current through the state cache.
    void use();

    // -1 for a name the program does not use, or a null name.
    GLint getUniformLocationForName(const char* name) const;

    // Each sends the value only when it differs from the last one sent to the location; location -1
    // sends nothing. Values go to the current program.
    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWith1f(GLint location, GLfloat f1);
    void setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2);
    void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWithMatrix4fv(
        GLint location, const GLfloat* matrixArray, unsigned int numberOfMatrices);

    // Sends the projection, model-view and their product from the matrix stacks, then the time and
    // random uniforms the program uses.
    void setUniformsForBuiltins();
    // The same with the given matrices.
    void setUniformsForBuiltins(const mxMat4& projection, const mxMat4& modelView);

    // Whether the state cache may gather this program's quads: true only for a program whose vertices
    // depend on the model-view through "LK_MVPMatrix" x position alone (set by the shader cache for
    // the built-in programs of that kind).
    bool gathersQuads() const { return m_bGathersQuads; }
    void setGathersQuads(bool gathers) { m_bGathersQuads = gathers; }

    GLuint getProgram() const { return m_uProgram; }
    // -1 where the program lacks the uniform.
    GLint getBuiltinUniformLocation(int uniform) const;

protected:
    // Whether the value must be sent; keeps a copy of it when so.
    bool updateUniformLocation(GLint location, const void* data, size_t bytes);
    bool compileShader(GLuint* shader, GLenum type, const GLchar* source);
    void clearUniformCache();

    GLuint m_uProgram;
    GLuint m_uVertShader;
    GLuint m_uFragShader;
    GLint m_uUniforms[kLKUniform_MAX];
    lkUniformValueEntry* m_pHashForUniforms;
    bool m_bUsesTime;
    bool m_bGathersQuads;
};

} // namespace lark
