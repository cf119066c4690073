#pragma once
// Plain colour values shared by nodes, labels and sprites, and the GL server state flags.

namespace lark {

struct _lkColor3B {
    unsigned char r;
    unsigned char g;
    unsigned char b;
};
typedef _lkColor3B lkColor3B;

inline constexpr lkColor3B lkc3(unsigned char r, unsigned char g, unsigned char b)
{
    return lkColor3B { r, g, b };
}

struct _lkColor4B {
    unsigned char r;
    unsigned char g;
    unsigned char b;
    unsigned char a;
};
typedef _lkColor4B lkColor4B;

struct _lkColor4F {
    float r;
    float g;
    float b;
    float a;
};
typedef _lkColor4F lkColor4F;

inline constexpr lkColor3B lkWHITE { 255, 255, 255 };
inline constexpr lkColor3B lkBLACK { 0, 0, 0 };
inline constexpr lkColor3B lkGRAY { 166, 166, 166 };

// A vertex position in 3D.
struct _lkVertex3F {
    float x;
    float y;
    float z;
};
typedef _lkVertex3F lkVertex3F;

// Texture coordinates.
struct _lkTex2F {
    float u;
    float v;
};
typedef _lkTex2F lkTex2F;

// One vertex as the GL buffers hold it: 24 bytes, position at 0, colour at 12, coordinates at 16.
struct _lkV3F_C4B_T2F {
    lkVertex3F vertices;
    lkColor4B colors;
    lkTex2F texCoords;
};
typedef _lkV3F_C4B_T2F lkV3F_C4B_T2F;

// A textured quad of 96 bytes, its corners in this order.
struct _lkV3F_C4B_T2F_Quad {
    lkV3F_C4B_T2F tl;
    lkV3F_C4B_T2F bl;
    lkV3F_C4B_T2F tr;
    lkV3F_C4B_T2F br;
};
typedef _lkV3F_C4B_T2F_Quad lkV3F_C4B_T2F_Quad;

// A node's GL capabilities, as a bit mask handed to the GL state cache.
typedef int lkGLServerState;

} // namespace lark
