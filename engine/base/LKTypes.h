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

// A node's GL capabilities, as a bit mask handed to the GL state cache.
typedef int lkGLServerState;

} // namespace lark
