#pragma once
// Textures of coloured cells for render tests: cols x rows cells of one size, each cell its own
// colour, optionally stored turned a quarter clockwise as sprite sheets pack rotated frames.

#include "SceneRenderer.h"

#include "render/LKTexture2D.h"

#include <vector>

namespace lark::testing {

// Column from the left, row from the top of the image.
inline RGBA cellColour(int column, int row)
{
    return { 40 + 80 * column, 40 + 80 * row, 200, 255 };
}

// Autoreleased. The image is cols x cellWidth wide; turned, the texture is as wide as the image is
// high and holds the image's top-left corner at its top-right.
inline LKTexture2D* makeCellTexture(int cols, int rows, int cellWidth, int cellHeight, bool turned = false)
{
    const int width = cols * cellWidth;
    const int height = rows * cellHeight;
    const int textureWidth = turned ? height : width;
    const int textureHeight = turned ? width : height;
    std::vector<unsigned char> pixels(static_cast<size_t>(textureWidth) * textureHeight * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const RGBA c = cellColour(x / cellWidth, y / cellHeight);
            const int tx = turned ? height - 1 - y : x;
            const int ty = turned ? x : y;
            unsigned char* p = &pixels[(static_cast<size_t>(ty) * textureWidth + tx) * 4];
            p[0] = static_cast<unsigned char>(c.r);
            p[1] = static_cast<unsigned char>(c.g);
            p[2] = static_cast<unsigned char>(c.b);
            p[3] = static_cast<unsigned char>(c.a);
        }
    }
    LKTexture2D* texture = new LKTexture2D();
    texture->initWithData(pixels.data(), pixels.size(), kLKTexture2DPixelFormat_RGBA8888, textureWidth,
        textureHeight, LKSize(static_cast<float>(textureWidth), static_cast<float>(textureHeight)));
    texture->autorelease();
    return texture;
}

} // namespace lark::testing
