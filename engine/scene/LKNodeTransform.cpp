// The geometry of LKNode: its transform, coordinate conversions and bounding boxes.

#include "scene/LKNode.h"

#include "base/LKArray.h"
#include "base/mxmath/mxGLMatrix.h"
#include "scene/LKCamera.h"
#include "scene/LKGrid.h"
#include "scene/LKTouch.h"

#include <cmath>

namespace lark {

namespace {

// Degrees to radians, as a float constant.
constexpr float kRadiansPerDegree = 0.017453292f;

bool hasArea(const LKRect& rect)
{
    return rect.size.width > 0.0f && rect.size.height > 0.0f;
}

} // namespace

// The vertex depth is not part of the affine transform, so setting it leaves the transform caches
// valid; transform() writes it straight into the matrix on every call.
void LKNode::setVertexZ(float vertexZ)
{
    m_fVertexZ = vertexZ;
}

float LKNode::getVertexZ()
{
    return m_fVertexZ;
}

void LKNode::setScaleX(float scaleX)
{
    m_fScaleX = scaleX;
    // Each geometry setter marks both caches dirty: nodeToParentTransform rebuilds m_sTransform
    // only when m_bTransformDirty is set, and parentToNodeTransform recomputes the inverse only
    // when m_bInverseDirty is set.
    m_bTransformDirty = m_bInverseDirty = true;
}

float LKNode::getScaleX()
{
    return m_fScaleX;
}

void LKNode::setScaleY(float scaleY)
{
    m_fScaleY = scaleY;
    m_bTransformDirty = m_bInverseDirty = true;
}

float LKNode::getScaleY()
{
    return m_fScaleY;
}

void LKNode::setScale(float scale)
{
    m_fScaleX = m_fScaleY = scale;
    m_bTransformDirty = m_bInverseDirty = true;
}

float LKNode::getScale()
{
    // Returns the X scale alone, so after setScale(2, 3) this gives 2.
    return m_fScaleX;
}

void LKNode::setScale(float scaleX, float scaleY)
{
    m_fScaleX = scaleX;
    m_fScaleY = scaleY;
    m_bTransformDirty = m_bInverseDirty = true;
}

void LKNode::setPosition(const LKPoint& position)
{
    m_obPosition = position;
    m_bTransformDirty = m_bInverseDirty = true;
}

const LKPoint& LKNode::getPosition()
{
    return m_obPosition;
}

void LKNode::setPosition(float x, float y)
{
    setPosition(LKPoint(x, y));
}

void LKNode::getPosition(float* x, float* y)
{
    if (x)
        *x = m_obPosition.x;
    if (y)
        *y = m_obPosition.y;
}

void LKNode::setPositionX(float x)
{
    setPosition(LKPoint(x, m_obPosition.y));
}

float LKNode::getPositionX()
{
    return m_obPosition.x;
}

void LKNode::setPositionY(float y)
{
    setPosition(LKPoint(m_obPosition.x, y));
}

float LKNode::getPositionY()
{
    return m_obPosition.y;
}

void LKNode::setSkewX(float skewX)
{
    m_fSkewX = skewX;
    m_bTransformDirty = m_bInverseDirty = true;
}

float LKNode::getSkewX()
{
    return m_fSkewX;
}

void LKNode::setSkewY(float skewY)
{
    m_fSkewY = skewY;
    m_bTransformDirty = m_bInverseDirty = true;
}

float LKNode::getSkewY()
{
    return m_fSkewY;
}

void LKNode::setAnchorPoint(const LKPoint& anchorPoint)
{
    // An unchanged anchor returns early and keeps the cached transform. Otherwise the anchor in
    // points is recomputed from the content size: content 100x50 with anchor (0.5, 0.5) gives (50,
    // 25).
    if (anchorPoint.equals(m_obAnchorPoint))
        return;
    m_obAnchorPoint = anchorPoint;
    m_obAnchorPointInPoints
        = LKPoint(m_obContentSize.width * m_obAnchorPoint.x, m_obContentSize.height * m_obAnchorPoint.y);
    m_bTransformDirty = m_bInverseDirty = true;
}

const LKPoint& LKNode::getAnchorPoint()
{
    return m_obAnchorPoint;
}

const LKPoint& LKNode::getAnchorPointInPoints()
{
    return m_obAnchorPointInPoints;
}

void LKNode::setContentSize(const LKSize& contentSize)
{
    // The anchor in points depends on both the size and the anchor, so this setter refreshes it
    // too: with anchor (0.5, 0.5), resizing to 200x80 moves it to (100, 40).
    if (contentSize.equals(m_obContentSize))
        return;
    m_obContentSize = contentSize;
    m_obAnchorPointInPoints
        = LKPoint(m_obContentSize.width * m_obAnchorPoint.x, m_obContentSize.height * m_obAnchorPoint.y);
    m_bTransformDirty = m_bInverseDirty = true;
}

const LKSize& LKNode::getContentSize() const
{
    return m_obContentSize;
}

void LKNode::setRotation(float rotation)
{
    // Both axes take the same angle, and getRotation reads back only the X angle.
    m_fRotationX = m_fRotationY = rotation;
    m_bTransformDirty = m_bInverseDirty = true;
}

float LKNode::getRotation()
{
    return m_fRotationX;
}

void LKNode::setRotationX(float rotationX)
{
    m_fRotationX = rotationX;
    m_bTransformDirty = m_bInverseDirty = true;
}

float LKNode::getRotationX()
{
    return m_fRotationX;
}

void LKNode::setRotationY(float rotationY)
{
    m_fRotationY = rotationY;
    m_bTransformDirty = m_bInverseDirty = true;
}

float LKNode::getRotationY()
{
    return m_fRotationY;
}

void LKNode::ignoreAnchorPointForPosition(bool ignore)
{
    if (ignore == m_bIgnoreAnchorPointForPosition)
        return;
    m_bIgnoreAnchorPointForPosition = ignore;
    m_bTransformDirty = m_bInverseDirty = true;
}

bool LKNode::isIgnoreAnchorPointForPosition()
{
    return m_bIgnoreAnchorPointForPosition;
}

void LKNode::setAdditionalTransform(const LKAffineTransform& additionalTransform)
{
    m_sAdditionalTransform = additionalTransform;
    m_bTransformDirty = true;
    m_bAdditionalTransformDirty = true;
}

LKAffineTransform LKNode::nodeToParentTransform()
{
    // A clean cache is returned unchanged, so repeated calls between setter calls cost nothing.
    if (!m_bTransformDirty)
        return m_sTransform;

    const float ax = m_obAnchorPointInPoints.x;
    const float ay = m_obAnchorPointInPoints.y;
    const bool hasAnchor = !m_obAnchorPointInPoints.equals(LKPointZero);

    float x = m_obPosition.x;
    float y = m_obPosition.y;
    // When the anchor is ignored for position, the anchor is added here and subtracted again
    // through scale and rotation below. With scale 1 and no rotation, x = position.x + ax - ax, so
    // the content's lower-left corner sits at the position.
    if (m_bIgnoreAnchorPointForPosition) {
        x += ax;
        y += ay;
    }

    // Angles are clockwise, hence the negation.
    float cx = 1.0f, sx = 0.0f, cy = 1.0f, sy = 0.0f;
    if (m_fRotationX != 0.0f || m_fRotationY != 0.0f) {
        float radiansX = -m_fRotationX * kRadiansPerDegree;
        float radiansY = -m_fRotationY * kRadiansPerDegree;
        cx = cosf(radiansX);
        sx = sinf(radiansX);
        cy = cosf(radiansY);
        sy = sinf(radiansY);
    }

    const bool needsSkew = m_fSkewX != 0.0f || m_fSkewY != 0.0f;

    // Without skew the anchor offset folds into the translation.
    if (!needsSkew && hasAnchor) {
        // Worked example with position (10, 10), anchor in points (50, 25), scale 2 and no
        // rotation: x = 10 - 100 = -90 and y = 10 - 50 = -40, so the node-space anchor (50, 25)
        // lands at (10, 10) in the parent.
        x += cy * -ax * m_fScaleX + -sx * -ay * m_fScaleY;
        y += sy * -ax * m_fScaleX + cx * -ay * m_fScaleY;
    }

    // Rotation Y turns the node's x axis and rotation X turns its y axis; equal angles give a
    // plain rotation, unequal ones shear the axes apart.
    m_sTransform
        = LKAffineTransformMake(cy * m_fScaleX, sy * m_fScaleX, -sx * m_fScaleY, cx * m_fScaleY, x, y);

    if (needsSkew) {
        // With skew, the anchor offset cannot be folded into the translation above, so the skew
        // matrix is concatenated with the transform and the anchor is then removed by a separate
        // translation.
        LKAffineTransform skew = LKAffineTransformMake(
            1.0f, tanf(m_fSkewY * kRadiansPerDegree), tanf(m_fSkewX * kRadiansPerDegree), 1.0f, 0.0f, 0.0f);
        m_sTransform = LKAffineTransformConcat(skew, m_sTransform);
        if (hasAnchor)
            m_sTransform = LKAffineTransformTranslate(m_sTransform, -ax, -ay);
    }

    // The extra transform is concatenated after the node's own transform. Clearing the flag means
    // it joins only this rebuild; a later rebuild caused by another setter leaves it out.
    if (m_bAdditionalTransformDirty) {
        m_sTransform = LKAffineTransformConcat(m_sTransform, m_sAdditionalTransform);
        m_bAdditionalTransformDirty = false;
    }

    m_bTransformDirty = false;
    return m_sTransform;
}

LKAffineTransform LKNode::parentToNodeTransform()
{
    if (m_bInverseDirty) {
        // May rebuild the forward transform first, which also clears m_bTransformDirty.
        m_sInverse = LKAffineTransformInvert(nodeToParentTransform());
        m_bInverseDirty = false;
    }
    return m_sInverse;
}

LKAffineTransform LKNode::nodeToWorldTransform()
{
    LKAffineTransform t = nodeToParentTransform();
    // Walks up to the root, concatenating each ancestor's node-to-parent transform. The result is
    // not cached, so each call costs one step per level of depth.
    for (LKNode* p = m_pParent; p; p = p->getParent())
        t = LKAffineTransformConcat(t, p->nodeToParentTransform());
    return t;
}

LKAffineTransform LKNode::worldToNodeTransform()
{
    // Inverted again on every call; convertToNodeSpace pays this cost each time.
    return LKAffineTransformInvert(nodeToWorldTransform());
}

LKPoint LKNode::convertToNodeSpace(const LKPoint& worldPoint)
{
    return LKPointApplyAffineTransform(worldPoint, worldToNodeTransform());
}

LKPoint LKNode::convertToWorldSpace(const LKPoint& nodePoint)
{
    return LKPointApplyAffineTransform(nodePoint, nodeToWorldTransform());
}

LKPoint LKNode::convertToNodeSpaceAR(const LKPoint& worldPoint)
{
    // The AR variants measure from the anchor instead of the lower-left corner: with anchor in
    // points (50, 25), a point that maps to (50, 25) in node space comes back as (0, 0).
    return convertToNodeSpace(worldPoint) - m_obAnchorPointInPoints;
}

LKPoint LKNode::convertToWorldSpaceAR(const LKPoint& nodePoint)
{
    return convertToWorldSpace(nodePoint + m_obAnchorPointInPoints);
}

LKPoint LKNode::convertTouchToNodeSpace(LKTouch* touch)
{
    // A null touch yields the origin instead of failing.
    if (!touch)
        return LKPointZero;
    return convertToNodeSpace(touch->getLocation());
}

LKPoint LKNode::convertTouchToNodeSpaceAR(LKTouch* touch)
{
    if (!touch)
        return LKPointZero;
    return convertToNodeSpaceAR(touch->getLocation());
}

void LKNode::transform()
{
    mxMat4 transform4x4;
    LKAffineTransform affine = nodeToParentTransform();
    CGAffineToGL(&affine, transform4x4.mat);
    // The affine-to-GL conversion leaves the z translation slot to be filled here, so the vertex
    // depth replaces it.
    transform4x4.mat[14] = m_fVertexZ;
    mxGLMultMatrix(&transform4x4);

    // An active grid applies the camera itself when it draws the grabbed picture.
    if (m_pCamera && !(m_pGrid && m_pGrid->isActive())) {
        // The camera is placed about the anchor: the matrix is moved to the anchor, the camera is
        // applied, then the move is undone. A zero anchor skips both moves.
        const bool translate = !m_obAnchorPointInPoints.equals(LKPointZero);
        if (translate)
            mxGLTranslatef(m_obAnchorPointInPoints.x, m_obAnchorPointInPoints.y, 0.0f);
        m_pCamera->locate();
        if (translate)
            mxGLTranslatef(-m_obAnchorPointInPoints.x, -m_obAnchorPointInPoints.y, 0.0f);
    }
}

void LKNode::transformAncestors()
{
    if (m_pParent) {
        // Recursing before transforming applies the outermost ancestor first, matching the order
        // of a visit.
        m_pParent->transformAncestors();
        m_pParent->transform();
    }
}

LKRect LKNode::boundingBox()
{
    LKRect rect(0.0f, 0.0f, m_obContentSize.width, m_obContentSize.height);
    return LKRectApplyAffineTransform(rect, nodeToParentTransform());
}

LKRect LKNode::getCascadeBoundingBox()
{
    // A box set with positive width and height wins. resetCascadeBoundingBox stores LKRectZero,
    // which fails this test and returns the node to computing the box.
    if (hasArea(m_cascadeBoundingBox))
        return m_cascadeBoundingBox;

    LKRect result = LKRectZero;
    bool merged = false;
    LKObject* object = nullptr;
    LKARRAY_FOREACH(m_pChildren, object)
    {
        LKNode* child = static_cast<LKNode*>(object);
        // An invisible child is skipped with its whole subtree, and so is any child whose box has
        // no area.
        if (!child->isVisible())
            continue;
        LKRect box = child->getCascadeBoundingBox();
        if (!hasArea(box))
            continue;
        // The first box replaces LKRectZero instead of merging with it, so the result is not
        // stretched to take in the origin.
        if (merged) {
            result.merge(box);
        } else {
            result = box;
            merged = true;
        }
    }

    // The node's own content is added in world space only when it has positive size. A node with
    // no such content and no visible child with area returns LKRectZero.
    if (m_obContentSize.width > 0.0f && m_obContentSize.height > 0.0f) {
        LKRect own = LKRectApplyAffineTransform(
            LKRect(0.0f, 0.0f, m_obContentSize.width, m_obContentSize.height), nodeToWorldTransform());
        if (merged)
            result.merge(own);
        else
            result = own;
    }
    return result;
}

void LKNode::setCascadeBoundingBox(const LKRect& boundingBox)
{
    // A box without positive width and height is stored, but getCascadeBoundingBox ignores it and
    // computes the box instead.
    m_cascadeBoundingBox = boundingBox;
}

void LKNode::resetCascadeBoundingBox()
{
    m_cascadeBoundingBox = LKRectZero;
}

} // namespace lark
