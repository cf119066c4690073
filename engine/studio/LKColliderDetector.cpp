/*
 * Keeps collision contours in step with a transform. Each collider body holds a retained contour
 * and an output array with one vertex slot per contour vertex. The detector owns a list of bodies,
 * and addContourData appends to it. While the detector is active, updateTransform rewrites every
 * output vertex as the affine image of its contour vertex. The body list exists only after init,
 * and the detector starts inactive, so updateTransform does nothing until setActive(true).
 */
#include "studio/LKColliderDetector.h"

#include "base/LKArray.h"
#include "studio/LKDatas.h"

namespace lark::extension {

ColliderBody::ColliderBody(LKContourData* contourData)
    : m_pContourData(contourData), m_pCalculatedVertexList(new LKArray())
{
    if (m_pContourData) {
        m_pContourData->retain();
        // Makes one zeroed slot per contour vertex, so slot j always matches contour vertex j;
        // vertices added to the contour later get no slot.
        for (unsigned int i = 0; i < m_pContourData->vertices->count(); ++i) {
            auto* vertex = new LKContourVertex2(0.0f, 0.0f);
            m_pCalculatedVertexList->addObject(vertex);
            // The array has retained the vertex, so dropping the creation reference leaves the
            // array as its only owner.
            vertex->release();
        }
    }
}

ColliderBody::~ColliderBody()
{
    if (m_pContourData)
        m_pContourData->release();
    m_pCalculatedVertexList->release();
}

LKColliderDetector* LKColliderDetector::create()
{
    return lkCreateAutoreleased<LKColliderDetector>([](LKColliderDetector* d) { return d->init(); });
}

LKColliderDetector* LKColliderDetector::create(LKBone* bone)
{
    return lkCreateAutoreleased<LKColliderDetector>([bone](LKColliderDetector* d) { return d->init(bone); });
}

LKColliderDetector::~LKColliderDetector()
{
    if (m_pColliderBodyList) {
        m_pColliderBodyList->removeAllObjects();
        m_pColliderBodyList->release();
    }
}

bool LKColliderDetector::init()
{
    // A second init replaces the list and drops every body added before it.
    if (m_pColliderBodyList)
        m_pColliderBodyList->release();
    m_pColliderBodyList = new LKArray();
    return true;
}

bool LKColliderDetector::init(LKBone* bone)
{
    init();
    // The bone is stored without being retained.
    m_pBone = bone;
    return true;
}

void LKColliderDetector::addContourData(LKContourData* contourData)
{
    if (!contourData)
        return;
    auto* body = new ColliderBody(contourData);
    m_pColliderBodyList->addObject(body);
    body->release();
}

void LKColliderDetector::addContourDataList(LKArray* contourDataList)
{
    for (unsigned int i = 0; contourDataList && i < contourDataList->count(); ++i)
        addContourData(dynamic_cast<LKContourData*>(contourDataList->objectAtIndex(i)));
}

void LKColliderDetector::updateTransform(const LKAffineTransform& t)
{
    if (!m_bActive)
        return;
    for (unsigned int i = 0; i < m_pColliderBodyList->count(); ++i) {
        auto* body = static_cast<ColliderBody*>(m_pColliderBodyList->objectAtIndex(i));
        LKArray* vertices = body->getContourData()->vertices;
        LKArray* calculated = body->getCalculatedVertexList();
        // Uses the shorter length, so a contour that grew after its body was built never writes
        // past the output array.
        const unsigned int count = vertices->count() < calculated->count() ? vertices->count() : calculated->count();
        for (unsigned int j = 0; j < count; ++j) {
            auto* vertex = static_cast<LKContourVertex2*>(vertices->objectAtIndex(j));
            auto* out = static_cast<LKContourVertex2*>(calculated->objectAtIndex(j));
            // Maps column-style: x' = a·x + c·y + tx. For example, a=d=1, b=c=0, tx=10, ty=5 maps
            // (2,3) to (12,8).
            out->x = t.a * vertex->x + t.c * vertex->y + t.tx;
            out->y = t.b * vertex->x + t.d * vertex->y + t.ty;
        }
    }
}

} // namespace lark::extension
