#pragma once
// The statistics glyphs, ".", "/" and "0" to "9" in 12 x 32 cells from the left of a 256 x 32 RGBA
// image, as PNG bytes built into the engine.

namespace lark {

extern unsigned char lk_fps_images_png[];
unsigned int lk_fps_images_len();

} // namespace lark
