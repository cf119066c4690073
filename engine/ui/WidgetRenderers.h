#pragma once
// What the leaf widgets do alike to their image renderers, which are plain sprites or, in
// nine-slice mode, nine-slice sprites.

#include "base/LKGeometry.h"
#include "ui/Widget.h"

namespace lark {
class LKNode;
} // namespace lark

namespace lark::ui::renderers {

// Renderers are node children of their widget (never child widgets), below its children, tagged -1.
constexpr int kRendererZ = -1;
constexpr int kRendererTag = -1;

// A new autoreleased empty renderer of the kind the mode asks for.
LKNode* makeImage(bool scale9);
// Loads the image by its source type into a sprite or nine-slice sprite; any other type, or a
// renderer of another kind, loads nothing. Returns whether something was loaded.
bool load(LKNode* renderer, const char* name, TextureResType type);
// Nothing unless the renderer is a nine-slice sprite.
void setCapInsets(LKNode* renderer, const LKRect& insets);
void setPreferredSize(LKNode* renderer, const LKSize& size);
// Scales the renderer so that a texture of textureSize fills size; a texture without area gives
// scale 1 and false.
bool fit(LKNode* renderer, const LKSize& size, const LKSize& textureSize);
// A sprite flips; a nine-slice sprite mirrors by the sign of its scale.
void flipX(LKNode* renderer, bool flip, bool scale9);
void flipY(LKNode* renderer, bool flip, bool scale9);
// Nine-slice mode switched on turns ignoring the size off and remembers what it was; switched off,
// that is restored.
void followNineSlice(Widget* widget, bool on, bool& previousIgnoreSize);

} // namespace lark::ui::renderers
