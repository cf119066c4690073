/*
 * Converts between transform records (position, scales and skews in radians) and affine matrices.
 * transformFromParent round-trips through matrices to express a record in a parent's space, while
 * nodeConcat and nodeSub work field by field with no matrix math. The point test maps a world
 * point into a sprite's node space and checks it against the content rect.
 */
#include "studio/LKTransformHelp.h"

#include "render/LKSprite.h"
#include "studio/LKDatas.h"

#include <cmath>

namespace lark::extension {

void LKTransformHelp::nodeToMatrix(const LKBaseData& node, LKAffineTransform& matrix)
{
    const double skewX = node.skewX;
    const double skewY = node.skewY;
    // Equal and opposite skews are a pure rotation, needing one sine and cosine: skewX 0.5 and
    // skewY −0.5 give b = −scaleX·sin 0.5, the same as the general branch would.
    if (node.skewX == -node.skewY) {
        const double sine = std::sin(skewX);
        const double cosine = std::cos(skewX);
        matrix.a = static_cast<float>(node.scaleX * cosine);
        matrix.b = static_cast<float>(node.scaleX * -sine);
        matrix.c = static_cast<float>(node.scaleY * sine);
        matrix.d = static_cast<float>(node.scaleY * cosine);
    } else {
        matrix.a = static_cast<float>(node.scaleX * std::cos(skewY));
        matrix.b = static_cast<float>(node.scaleX * std::sin(skewY));
        matrix.c = static_cast<float>(node.scaleY * std::sin(skewX));
        matrix.d = static_cast<float>(node.scaleY * std::cos(skewX));
    }
    matrix.tx = node.x;
    matrix.ty = node.y;
}

void LKTransformHelp::matrixToNode(const LKAffineTransform& matrix, LKBaseData& node)
{
    // The images of the unit vectors (0, 1) and (1, 0) under the linear part.
    const float p1x = matrix.c;
    const float p1y = matrix.d;
    const float p2x = matrix.a;
    const float p2y = matrix.b;
    // skewX is π/2 minus the angle of (c, d): the identity has c = 0, d = 1, atan2 gives π/2, so
    // skewX is 0.
    node.skewX = -(std::atan2(p1y, p1x) - 1.5707964f);
    node.skewY = std::atan2(p2y, p2x);
    // Scales are column lengths and so never negative: scaleX −1 with no skew comes back as scaleX
    // 1 and skewY π.
    node.scaleX = std::sqrt(matrix.a * matrix.a + matrix.b * matrix.b);
    node.scaleY = std::sqrt(matrix.c * matrix.c + matrix.d * matrix.d);
    node.x = matrix.tx;
    node.y = matrix.ty;
}

void LKTransformHelp::transformFromParent(LKBaseData& node, const LKBaseData& parentNode)
{
    LKAffineTransform matrix;
    LKAffineTransform parentMatrix;
    nodeToMatrix(node, matrix);
    nodeToMatrix(parentNode, parentMatrix);
    // The node matrix followed by the parent's inverse expresses the node in the parent's space.
    parentMatrix = LKAffineTransformInvert(parentMatrix);
    matrix = LKAffineTransformConcat(matrix, parentMatrix);
    matrixToNode(matrix, node);
}

void LKTransformHelp::nodeConcat(LKBaseData& target, const LKBaseData& source)
{
    target.x += source.x;
    target.y += source.y;
    target.skewX += source.skewX;
    target.skewY += source.skewY;
    // Scales are added like the other fields, not multiplied: two records of scale 1 give 2.
    target.scaleX += source.scaleX;
    target.scaleY += source.scaleY;
}

void LKTransformHelp::nodeSub(LKBaseData& target, const LKBaseData& source)
{
    target.x -= source.x;
    target.y -= source.y;
    target.skewX -= source.skewX;
    target.skewY -= source.skewY;
    target.scaleX -= source.scaleX;
    target.scaleY -= source.scaleY;
}

bool isSpriteContainPoint(LKSprite* sprite, const LKPoint& point, LKPoint& outPoint)
{
    // A null sprite is outside and outPoint is left untouched.
    if (!sprite)
        return false;
    // outPoint is written before the rect test, so it holds the node-space point even when the
    // result is false.
    outPoint = sprite->convertToNodeSpace(point);
    const LKSize& size = sprite->getContentSize();
    LKRect rect(0.0f, 0.0f, size.width, size.height);
    return rect.containsPoint(outPoint);
}

bool isSpriteContainPoint(LKSprite* sprite, const LKPoint& point)
{
    // The node-space point is discarded.
    LKPoint outPoint;
    return isSpriteContainPoint(sprite, point, outPoint);
}

} // namespace lark::extension
