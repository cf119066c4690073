#pragma once
// Conversions between armature transform records and affine matrices, and a point-in-sprite test.

#include "base/LKAffineTransform.h"

namespace lark {
class LKSprite;
}

namespace lark::extension {

class LKBaseData;

class LKTransformHelp {
public:
    static void nodeToMatrix(const LKBaseData& node, LKAffineTransform& matrix);
    static void matrixToNode(const LKAffineTransform& matrix, LKBaseData& node);
    // Rewrites node into the space of parentNode.
    static void transformFromParent(LKBaseData& node, const LKBaseData& parentNode);
    static void nodeConcat(LKBaseData& target, const LKBaseData& source);
    static void nodeSub(LKBaseData& target, const LKBaseData& source);
};

// Converts the world point into the sprite's node space (into outPoint) and tells whether it lies
// within the sprite's content size.
bool isSpriteContainPoint(LKSprite* sprite, const LKPoint& point, LKPoint& outPoint);
bool isSpriteContainPoint(LKSprite* sprite, const LKPoint& point);

} // namespace lark::extension
