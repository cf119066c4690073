/*
 * Holds the GLSL source of each built-in program as a raw string, which the program class compiles
 * after its own precision line and uniform header. Vertex sources give every vertex its position
 * as LK_MVPMatrix times a_position; fragment sources combine the interpolated colour with one or
 * two textures.
 */
#include "render/lkShaders.h"

namespace lark {

// a_position is a vec4, so this program serves gathered quads too: a three-component array gets w
// = 1 from GL, while gathered vertices pass their clip-space w through an identity matrix
// unchanged.
const char* const lkPositionTextureColor_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

void main()
{
    gl_Position = LK_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

const char* const lkPositionTextureColor_frag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D LK_Texture0;

void main()
{
    gl_FragColor = v_fragmentColor * texture2D(LK_Texture0, v_texCoord);
}
)";

const char* const lkPositionTextureGray_frag = R"(
precision mediump float;

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;

void main()
{
    vec4 colour = texture2D(u_texture, v_texCoord);
    float grey = dot(colour.rgb, vec3(0.299, 0.587, 0.114));
    gl_FragColor = vec4(grey, grey, grey, colour.a);
}
)";

// Fragments whose texel alpha is at most LK_alpha_value are dropped, so with 0.5 a texel of alpha
// 0.5 is discarded and one of 0.51 is drawn.
const char* const lkPositionTextureColorAlphaTest_frag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D LK_Texture0;
uniform float LK_alpha_value;

void main()
{
    vec4 texColor = texture2D(LK_Texture0, v_texCoord);
    // GLES2 has no alpha test of its own.
    if (texColor.a <= LK_alpha_value)
        discard;
    gl_FragColor = texColor * v_fragmentColor;
}
)";

const char* const lkPositionColor_vert = R"(
attribute vec4 a_position;
attribute vec4 a_color;

varying lowp vec4 v_fragmentColor;

void main()
{
    gl_Position = LK_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

const char* const lkPositionColor_frag = R"(
precision lowp float;

varying vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

const char* const lkPositionTexture_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

varying mediump vec2 v_texCoord;

void main()
{
    gl_Position = LK_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

const char* const lkPositionTexture_frag = R"(
precision lowp float;

varying vec2 v_texCoord;
uniform sampler2D LK_Texture0;

void main()
{
    gl_FragColor = texture2D(LK_Texture0, v_texCoord);
}
)";

const char* const lkPositionTexture_uColor_frag = R"(
precision lowp float;

uniform vec4 u_color;
varying vec2 v_texCoord;
uniform sampler2D LK_Texture0;

void main()
{
    gl_FragColor = texture2D(LK_Texture0, v_texCoord) * u_color;
}
)";

const char* const lkPositionTextureA8Color_frag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D LK_Texture0;

void main()
{
    // An A8 texture holds only alpha: the colour comes from the vertices.
    gl_FragColor = vec4(v_fragmentColor.rgb, v_fragmentColor.a * texture2D(LK_Texture0, v_texCoord).a);
}
)";

// The point size takes effect only when points are drawn; every vertex gets the same uniform
// colour.
const char* const lkPosition_uColor_vert = R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;

varying lowp vec4 v_fragmentColor;

void main()
{
    gl_Position = LK_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

const char* const lkPosition_uColor_frag = R"(
precision lowp float;

varying vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// The colour leaves premultiplied by its alpha: (1, 0.5, 0, 0.5) becomes (0.5, 0.25, 0, 0.5).
const char* const lkPositionColorLengthTexture_vert = R"(
attribute mediump vec4 a_position;
attribute mediump vec2 a_texcoord;
attribute mediump vec4 a_color;

varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;

void main()
{
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_texcoord = a_texcoord;
    gl_Position = LK_MVPMatrix * a_position;
}
)";

// step gives 1 where the texture coordinates lie within length 1 of the origin and 0 outside:
// (0.6, 0.8) has length 1 and is drawn, (1, 1) has length about 1.41 and comes out fully
// transparent.
const char* const lkPositionColorLengthTexture_frag = R"(
varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;

void main()
{
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));
}
)";

// The colour comes from the texture, the alpha from both textures multiplied, all scaled by the
// vertex colour; both samplers read the same coordinates.
const char* const lkControlSwitch_frag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform sampler2D u_mask;

void main()
{
    vec4 texColor = texture2D(u_texture, v_texCoord);
    vec4 maskColor = texture2D(u_mask, v_texCoord);
    gl_FragColor = v_fragmentColor * vec4(texColor.rgb, maskColor.a * texColor.a);
}
)";

// Four diagonal samples at a fixed offset in texture coordinates, so the outline is wider in
// texels on larger textures. Their sum, scaled, can exceed 1 (four opaque neighbours give 7) and
// sets a grey from its alpha; the centre texel then covers it in proportion to its own alpha.
const char* const lkLabelOutline_frag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D LK_Texture0;

void main()
{
    vec4 centre = texture2D(LK_Texture0, v_texCoord);
    vec4 sum = texture2D(LK_Texture0, v_texCoord + vec2(-0.002, -0.002))
        + texture2D(LK_Texture0, v_texCoord + vec2(0.002, -0.002))
        + texture2D(LK_Texture0, v_texCoord + vec2(0.002, 0.002))
        + texture2D(LK_Texture0, v_texCoord + vec2(-0.002, 0.002));
    sum *= 1.75;
    sum.rgb = vec3(0.137 * sum.a);
    vec4 result = sum * (1.0 - centre.a) + centre * centre.a;
    gl_FragColor = v_fragmentColor * result;
}
)";

} // namespace lark
