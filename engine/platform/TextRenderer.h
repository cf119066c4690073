#pragma once
// System-font text behind LKImage: fonts found through fontconfig or in the bundle, laid out and
// rasterised with FreeType into premultiplied RGBA.

#include <memory>

namespace lark {

struct TextStyle {
    // A family name, or a font file's path whose base name names the family; null for the default font.
    const char* fontName = nullptr;
    int fontSize = 0; // pixels
    float fill[3] = { 1.0f, 1.0f, 1.0f };
    bool shadow = false;
    float shadowOffsetX = 0.0f; // right
    float shadowOffsetY = 0.0f; // up
    float shadowBlur = 0.0f;
    bool stroke = false;
    float strokeColor[3] = { 0.0f, 0.0f, 0.0f };
    float strokeSize = 0.0f;
};

struct TextBitmap {
    std::unique_ptr<unsigned char[]> pixels; // premultiplied RGBA, top row first
    unsigned width = 0;
    unsigned height = 0;
};

// The text's size in pixels, each "\n"-separated line wrapped within the box; a box side of 0 or less
// sets no limit. Both rounded up. False when no font serves or the size is unusable.
bool measureText(const char* text, const char* fontName, int fontSize, int boxWidth, int boxHeight,
    int& width, int& height);

// Renders the text into a new bitmap sized and placed by the box, the alignment code (high nibble
// vertical: 1 top, 3 centre, otherwise bottom; low nibble horizontal: 2 right, 3 centre, otherwise
// left), the shadow and the stroke.
bool renderText(const char* text, int boxWidth, int boxHeight, unsigned char align, const TextStyle& style,
    TextBitmap& out);

// Loads the font configuration now rather than with the first text; a thread of the caller's can run
// it while other work goes on (text meanwhile waits for it).
void prepareFonts();

} // namespace lark
