#pragma once
// Textures made from pixels for the sprite tests, with the premultiplied flag chosen by the test.

#include "platform/LKImage.h"
#include "render/LKTexture2D.h"

#include <cstdint>
#include <vector>

namespace lark::testing {

// Raw RGBA pixels that say whether their colours are premultiplied.
struct TestImage : LKImage {
    void setPremultiplied(bool premultiplied) { m_bPreMulti = premultiplied; }
};

struct TestTexture {
    // Autoreleased; texels are sampled without filtering. A content size other than the pixel size
    // gives a texture without premultiplied alpha.
    static LKTexture2D* make(const std::vector<uint8_t>& rgba, unsigned int w, unsigned int h,
        bool premultiplied, LKSize contentSize = LKSize())
    {
        LKTexture2D* texture = new LKTexture2D();
        if (contentSize.width == 0) {
            TestImage* image = new TestImage();
            image->initWithImageData(const_cast<uint8_t*>(rgba.data()), static_cast<int>(rgba.size()),
                kFmtRawData, static_cast<int>(w), static_cast<int>(h), 8);
            image->setPremultiplied(premultiplied);
            texture->initWithImage(image);
            image->release();
        } else {
            texture->initWithData(
                rgba.data(), rgba.size(), kLKTexture2DPixelFormat_RGBA8888, w, h, contentSize);
        }
        texture->setAliasTexParameters();
        texture->autorelease();
        return texture;
    }

    // w x h texels of one colour.
    static LKTexture2D* solid(
        unsigned int w, unsigned int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a, bool premultiplied = true)
    {
        std::vector<uint8_t> rgba;
        rgba.reserve(static_cast<size_t>(w) * h * 4);
        for (unsigned int i = 0; i < w * h; ++i)
            rgba.insert(rgba.end(), { r, g, b, a });
        return make(rgba, w, h, premultiplied);
    }
};

} // namespace lark::testing
