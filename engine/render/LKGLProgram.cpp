/*
 * Compiles and links GLSL ES programs and sets their uniforms. Init creates or reuses the program
 * object, compiles each stage with a shared prefix and attaches it. addAttribute binds attribute
 * indices before link, and link detaches and deletes the shaders. updateUniforms then looks up the
 * built-in locations and must run before the built-ins are set. Each uniform setter goes through a
 * hash keyed by location that holds the last bytes sent, so a value equal to the stored one issues
 * no GL call; setUniformsForBuiltins fills the matrices and, when present, the time and random
 * vectors.
 */
#include "render/LKGLProgram.h"

#include "base/mxmath/mxGLMatrix.h"
#include "platform/LKCommon.h"
#include "render/lkGLStateCache.h"
#include "scene/LKDirector.h"

#include <uthash.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace lark {

const char* const kLKShader_PositionTextureColor = "ShaderPositionTextureColor";
const char* const kLKShader_PositionTextureGray = "ShaderPositionTextureGray";
const char* const kLKShader_PositionTextureColorAlphaTest = "ShaderPositionTextureColorAlphaTest";
const char* const kLKShader_PositionColor = "ShaderPositionColor";
const char* const kLKShader_PositionTexture = "ShaderPositionTexture";
const char* const kLKShader_PositionTexture_uColor = "ShaderPositionTexture_uColor";
const char* const kLKShader_PositionTextureA8Color = "ShaderPositionTextureA8Color";
const char* const kLKShader_Position_uColor = "ShaderPosition_uColor";
const char* const kLKShader_PositionLengthTextureColor = "ShaderPositionLengthTextureColor";
const char* const kLKShader_ControlSwitch = "Shader_ControlSwitch";
const char* const kLKShader_LabelOutline = "kShader_LabelOutline";

// updateUniforms looks up these names; all of them except the sampler are declared by the header
// placed before every shader.
const char* const kLKUniformPMatrix_s = "LK_PMatrix";
const char* const kLKUniformMVMatrix_s = "LK_MVMatrix";
const char* const kLKUniformMVPMatrix_s = "LK_MVPMatrix";
const char* const kLKUniformTime_s = "LK_Time";
const char* const kLKUniformSinTime_s = "LK_SinTime";
const char* const kLKUniformCosTime_s = "LK_CosTime";
const char* const kLKUniformRandom01_s = "LK_Random01";
const char* const kLKUniformSampler_s = "LK_Texture0";
const char* const kLKUniformAlphaTestValue = "LK_alpha_value";

const char* const kLKAttributeNameColor = "a_color";
const char* const kLKAttributeNamePosition = "a_position";
const char* const kLKAttributeNameTexCoord = "a_texCoord";

// One uniform location's last value.
struct lkUniformValueEntry {
    GLint location;
    // Size of the stored value, which changes with the array count for the vector and matrix
    // setters.
    size_t bytes;
    void* value;
    UT_hash_handle hh;
};

namespace {

const char* const kVertexPrecision = "precision highp float;\n";
const char* const kFragmentPrecision = "precision mediump float;\n";
// Placed between the precision line and the shader's own source, so shaders may use these uniforms
// without declaring them.
const char* const kBuiltinUniformHeader = "uniform mat4 LK_PMatrix;\n"
                                          "uniform mat4 LK_MVMatrix;\n"
                                          "uniform mat4 LK_MVPMatrix;\n"
                                          "uniform vec4 LK_Time;\n"
                                          "uniform vec4 LK_SinTime;\n"
                                          "uniform vec4 LK_CosTime;\n"
                                          "uniform vec4 LK_Random01;\n"
                                          "//LK INCLUDES END\n\n";

// The compiler's or linker's log, or an empty text.
std::vector<char> infoLog(GLuint object, bool isProgram)
{
    GLint length = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // One extra zeroed byte keeps the text terminated; with no log the result is a single
    // terminator, which is an empty text.
    std::vector<char> log(length > 0 ? length + 1 : 1, '\0');
    if (length > 0) {
        if (isProgram)
            glGetProgramInfoLog(object, length, nullptr, log.data());
        else
            glGetShaderInfoLog(object, length, nullptr, log.data());
    }
    return log;
}

} // namespace

LKGLProgram::LKGLProgram()
    : m_uProgram(0)
    , m_uVertShader(0)
    , m_uFragShader(0)
    , m_pHashForUniforms(nullptr)
    , m_bUsesTime(false)
    , m_bGathersQuads(false)
{
    // -1 marks every built-in as absent until updateUniforms looks it up; updateUniformLocation
    // refuses -1, so the setters do nothing with it.
    for (GLint& location : m_uUniforms)
        location = -1;
}

LKGLProgram::~LKGLProgram()
{
    // Quads gathered with this program go before it does.
    lkGLFlushQuads();
    // Shaders are still held only when init or link did not finish.
    if (m_uVertShader)
        glDeleteShader(m_uVertShader);
    if (m_uFragShader)
        glDeleteShader(m_uFragShader);
    if (m_uProgram)
        lkGLDeleteProgram(m_uProgram);
    clearUniformCache();
}

void LKGLProgram::clearUniformCache()
{
    lkUniformValueEntry* entry = nullptr;
    lkUniformValueEntry* next = nullptr;
    // HASH_ITER keeps the next entry aside, so deleting and freeing the current entry inside the
    // loop is allowed.
    HASH_ITER(hh, m_pHashForUniforms, entry, next)
    {
        HASH_DEL(m_pHashForUniforms, entry);
        std::free(entry->value);
        std::free(entry);
    }
    m_pHashForUniforms = nullptr;
}

bool LKGLProgram::initWithVertexShaderByteArray(
    const GLchar* vShaderByteArray, const GLchar* fShaderByteArray)
{
    // An existing program object is reused, so a second init attaches its new shaders to the same
    // program.
    if (!m_uProgram)
        m_uProgram = glCreateProgram();
    if (!m_uProgram) {
        LKLog("LKGLProgram: no GL program can be made");
        return false;
    }
    m_uVertShader = m_uFragShader = 0;

    // A null source skips that stage instead of failing.
    if (vShaderByteArray && !compileShader(&m_uVertShader, GL_VERTEX_SHADER, vShaderByteArray)) {
        LKLog("LKGLProgram: the vertex shader does not compile");
        return false;
    }
    if (fShaderByteArray && !compileShader(&m_uFragShader, GL_FRAGMENT_SHADER, fShaderByteArray)) {
        LKLog("LKGLProgram: the fragment shader does not compile");
        // Nothing is attached after a failure, so the vertex shader goes too.
        if (m_uVertShader) {
            glDeleteShader(m_uVertShader);
            m_uVertShader = 0;
        }
        return false;
    }

    if (m_uVertShader)
        glAttachShader(m_uProgram, m_uVertShader);
    if (m_uFragShader)
        glAttachShader(m_uProgram, m_uFragShader);
    // A fresh link resets GL's uniform values, so stale cached values must not make a later set
    // look redundant.
    clearUniformCache();
    return true;
}

bool LKGLProgram::compileShader(GLuint* shader, GLenum type, const GLchar* source)
{
    // Three pieces compiled as one text: the precision line for the stage, the built-in uniform
    // header, then the caller's source.
    const GLchar* sources[] = {
        type == GL_VERTEX_SHADER ? kVertexPrecision : kFragmentPrecision,
        kBuiltinUniformHeader,
        source,
    };
    *shader = glCreateShader(type);
    if (!*shader)
        return false;
    glShaderSource(*shader, 3, sources, nullptr);
    glCompileShader(*shader);

    GLint status = GL_FALSE;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
        return true;
    LKLog("LKGLProgram: %s", infoLog(*shader, false).data());
    glDeleteShader(*shader);
    *shader = 0;
    return false;
}

// Takes effect only at the next link, so it must be called between init and link.
void LKGLProgram::addAttribute(const char* attributeName, GLuint index)
{
    if (m_uProgram && attributeName)
        glBindAttribLocation(m_uProgram, index, attributeName);
}

bool LKGLProgram::link()
{
    if (!m_uProgram)
        return false;
    glLinkProgram(m_uProgram);

    // Detached as well, so that GL frees them now rather than with the program.
    for (GLuint shader : { m_uVertShader, m_uFragShader }) {
        if (shader) {
            glDetachShader(m_uProgram, shader);
            glDeleteShader(shader);
        }
    }
    m_uVertShader = m_uFragShader = 0;

    // The shaders are gone whether or not linking worked; after a failed link the program object
    // stays, and the destructor deletes it.
    GLint status = GL_FALSE;
    glGetProgramiv(m_uProgram, GL_LINK_STATUS, &status);
    if (status == GL_TRUE)
        return true;
    LKLog("LKGLProgram: the program does not link: %s", infoLog(m_uProgram, true).data());
    return false;
}

// Must follow a successful link, since uniform locations exist only after one.
void LKGLProgram::updateUniforms()
{
    static const char* const names[kLKUniform_MAX] = {
        kLKUniformPMatrix_s,
        kLKUniformMVMatrix_s,
        kLKUniformMVPMatrix_s,
        kLKUniformTime_s,
        kLKUniformSinTime_s,
        kLKUniformCosTime_s,
        kLKUniformRandom01_s,
        kLKUniformSampler_s,
    };
    for (int i = 0; i < kLKUniform_MAX; ++i)
        m_uUniforms[i] = getUniformLocationForName(names[i]);

    // The time uniforms are computed per draw only when the program declares at least one of them.
    m_bUsesTime = m_uUniforms[kLKUniformTime] != -1 || m_uUniforms[kLKUniformSinTime] != -1
        || m_uUniforms[kLKUniformCosTime] != -1;

    // use comes before the sampler is set because glUniform acts on the program in use; the
    // sampler reads texture unit 0.
    use();
    setUniformLocationWith1i(m_uUniforms[kLKUniformSampler], 0);
}

void LKGLProgram::use()
{
    lkGLUseProgram(m_uProgram);
}

GLint LKGLProgram::getUniformLocationForName(const char* name) const
{
    if (!name || !m_uProgram)
        return -1;
    return glGetUniformLocation(m_uProgram, name);
}

GLint LKGLProgram::getBuiltinUniformLocation(int uniform) const
{
    // Indices outside the built-in table give -1, the same as an absent uniform.
    return uniform >= 0 && uniform < kLKUniform_MAX ? m_uUniforms[uniform] : -1;
}

bool LKGLProgram::updateUniformLocation(GLint location, const void* data, size_t bytes)
{
    // Returns true only when the caller must issue the GL call: a -1 location or an unchanged
    // value gives false.
    if (location < 0)
        return false;

    lkUniformValueEntry* entry = nullptr;
    HASH_FIND_INT(m_pHashForUniforms, &location, entry);
    if (entry) {
        // Example: a 4fv set of two vectors stores 32 bytes; a later set of one vector (16 bytes)
        // differs in size, so the value is reallocated and sent.
        if (entry->bytes == bytes && std::memcmp(entry->value, data, bytes) == 0)
            return false;
        // A value of another size (another count of vectors) needs room of its own.
        if (entry->bytes != bytes) {
            void* value = std::realloc(entry->value, bytes);
            if (!value)
                uthash_fatal("out of memory");
            entry->value = value;
            entry->bytes = bytes;
        }
        std::memcpy(entry->value, data, bytes);
        return true;
    }

    entry = static_cast<lkUniformValueEntry*>(std::malloc(sizeof(*entry)));
    void* value = std::malloc(bytes);
    if (!entry || !value)
        uthash_fatal("out of memory");
    // Zeroed so that uthash starts from a blank handle.
    std::memset(entry, 0, sizeof(*entry));
    entry->location = location;
    entry->bytes = bytes;
    entry->value = value;
    std::memcpy(value, data, bytes);
    // Keyed by the location field, the int that HASH_FIND_INT searches for.
    HASH_ADD_INT(m_pHashForUniforms, location, entry);
    return true;
}

void LKGLProgram::setUniformLocationWith1i(GLint location, GLint i1)
{
    // The GL call runs only when the cache took a new value, so repeated equal sets cost nothing.
    if (updateUniformLocation(location, &i1, sizeof(i1)))
        glUniform1i(location, i1);
}

void LKGLProgram::setUniformLocationWith1f(GLint location, GLfloat f1)
{
    if (updateUniformLocation(location, &f1, sizeof(f1)))
        glUniform1f(location, f1);
}

void LKGLProgram::setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2)
{
    const GLfloat floats[2] = { f1, f2 };
    if (updateUniformLocation(location, floats, sizeof(floats)))
        glUniform2f(location, f1, f2);
}

void LKGLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4)
{
    const GLfloat floats[4] = { f1, f2, f3, f4 };
    if (updateUniformLocation(location, floats, sizeof(floats)))
        glUniform4f(location, f1, f2, f3, f4);
}

void LKGLProgram::setUniformLocationWith4fv(
    GLint location, const GLfloat* floats, unsigned int numberOfArrays)
{
    // Null data or a zero count sends nothing and leaves the cache unchanged.
    if (!floats || numberOfArrays == 0)
        return;
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 4 * numberOfArrays))
        glUniform4fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

void LKGLProgram::setUniformLocationWithMatrix4fv(
    GLint location, const GLfloat* matrixArray, unsigned int numberOfMatrices)
{
    if (!matrixArray || numberOfMatrices == 0)
        return;
    if (updateUniformLocation(location, matrixArray, sizeof(GLfloat) * 16 * numberOfMatrices))
        glUniformMatrix4fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
}

void LKGLProgram::setUniformsForBuiltins()
{
    mxMat4 projection;
    mxMat4 modelView;
    // Fetches the current projection and model-view matrices through the mxGL matrix functions,
    // then takes the explicit-matrix path.
    mxGLGetMatrix(GL_PROJECTION, &projection);
    mxGLGetMatrix(GL_MODELVIEW, &modelView);
    setUniformsForBuiltins(projection, modelView);
}

void LKGLProgram::setUniformsForBuiltins(const mxMat4& projection, const mxMat4& modelView)
{
    mxMat4 modelViewProjection;
    // Projection is the left factor and model-view the right.
    mxMat4Multiply(&modelViewProjection, &projection, &modelView);

    setUniformLocationWithMatrix4fv(m_uUniforms[kLKUniformPMatrix], projection.mat, 1);
    setUniformLocationWithMatrix4fv(m_uUniforms[kLKUniformMVMatrix], modelView.mat, 1);
    setUniformLocationWithMatrix4fv(m_uUniforms[kLKUniformMVPMatrix], modelViewProjection.mat, 1);

    if (m_bUsesTime) {
        LKDirector* director = LKDirector::sharedDirector();
        // Seconds come from frame count times interval: 120 frames at 1/60 s give 2, so LK_Time
        // becomes (0.2, 2, 4, 8) and LK_SinTime becomes (0.25, 0.5, 1, sin 2).
        float time = static_cast<float>(director->getTotalFrames() * director->getAnimationInterval());
        setUniformLocationWith4f(m_uUniforms[kLKUniformTime], time / 10.0f, time, time * 2, time * 4);
        setUniformLocationWith4f(
            m_uUniforms[kLKUniformSinTime], time / 8.0f, time / 4.0f, time / 2.0f, std::sin(time));
        setUniformLocationWith4f(
            m_uUniforms[kLKUniformCosTime], time / 8.0f, time / 4.0f, time / 2.0f, std::cos(time));
    }

    // rand() / RAND_MAX lies between 0 and 1; new values on each call mean the cache seldom skips
    // this upload.
    if (m_uUniforms[kLKUniformRandom01] != -1) {
        float r1 = static_cast<float>(std::rand()) / RAND_MAX;
        float r2 = static_cast<float>(std::rand()) / RAND_MAX;
        float r3 = static_cast<float>(std::rand()) / RAND_MAX;
        float r4 = static_cast<float>(std::rand()) / RAND_MAX;
        setUniformLocationWith4f(m_uUniforms[kLKUniformRandom01], r1, r2, r3, r4);
    }
}

} // namespace lark
