#pragma once
// The blend and texture protocols that every textured node implements.

#include <cstdint>

namespace lark {

class LKTexture2D;

// Two GL blend factors: source, then destination.
struct _lkBlendFunc {
    uint32_t src;
    uint32_t dst;
};
typedef _lkBlendFunc lkBlendFunc;

// Source GL_ONE and GL_ONE_MINUS_SRC_ALPHA: for textures whose colours carry their alpha.
inline constexpr lkBlendFunc kLKBlendFuncPremultiplied = { 1, 0x303 };
// GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA.
inline constexpr lkBlendFunc kLKBlendFuncStraight = { 0x302, 0x303 };

class LKBlendProtocol {
public:
    virtual ~LKBlendProtocol() = default;
    virtual void setBlendFunc(lkBlendFunc blendFunc) = 0;
    virtual lkBlendFunc getBlendFunc() = 0;
};

class LKTextureProtocol : public LKBlendProtocol {
public:
    virtual LKTexture2D* getTexture() = 0;
    virtual void setTexture(LKTexture2D* texture) = 0;
};

} // namespace lark
