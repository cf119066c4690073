#pragma once
// Easing formulas shared by the armature tween curves and the editor UI eases.

namespace lark {

// Cubic in-out over progress t: 0.5 (2t)^3 in the first half, mirrored in the second.
float easeCubicInOut(float t);
// Circular in-out over progress t.
float easeCircInOut(float t);

} // namespace lark
