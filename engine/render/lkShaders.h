#pragma once
// Sources of the built-in programs. Each is compiled after a precision line and the built-in
// uniform header (see LKGLProgram), which declare LK_MVPMatrix and its companions.

namespace lark {

// Position, texture coordinates and colour in; colour and texture coordinates out.
extern const char* const lkPositionTextureColor_vert;
extern const char* const lkPositionTextureColor_frag;
extern const char* const lkPositionTextureGray_frag;
extern const char* const lkPositionTextureColorAlphaTest_frag;
// Alpha from the texture, colour from the vertices; shares the vertex source above.
extern const char* const lkPositionTextureA8Color_frag;

// Position and colour.
extern const char* const lkPositionColor_vert;
extern const char* const lkPositionColor_frag;

// Position and texture coordinates; the textured uniform-colour program shares this vertex source.
extern const char* const lkPositionTexture_vert;
extern const char* const lkPositionTexture_frag;
extern const char* const lkPositionTexture_uColor_frag;

// Position only, coloured and sized by uniforms.
extern const char* const lkPosition_uColor_vert;
extern const char* const lkPosition_uColor_frag;

// Colour inside the unit circle of the texture coordinates.
extern const char* const lkPositionColorLengthTexture_vert;
extern const char* const lkPositionColorLengthTexture_frag;

// Texture alpha masked by a second texture.
extern const char* const lkControlSwitch_frag;

// Text with a dark outline around its glyphs.
extern const char* const lkLabelOutline_frag;

} // namespace lark
