/*
 * Draws one physics world's space with the draw-node primitives. Each draw gathers the current
 * frame: it clears old primitives and walks the space's shapes that carry a shape wrapper. It
 * colours each shape by its body's state and draws circles, segments and polygons, then draws pin,
 * slide, pivot and groove joints in one colour. The base draw renders them and the list is cleared
 * again. The node reaches the world through a retained world link, so once the world is destroyed
 * the link's world is null and nothing is drawn.
 */
#include "physics/LKPhysicsDebugNode.h"

#include "physics/ChipmunkAdapter.h"
#include "physics/LKJoint.h"
#include "physics/LKPhysicsShape.h"
#include "physics/LKPhysicsVector.h"
#include "physics/LKPhysicsWorld.h"

#include <algorithm>

using namespace lark;

namespace {

const lkColor4F kConstraintColor = { 0, 1, 0, 0.5f };
const lkColor4F kIdleColor = { 0.5f, 0.5f, 0.5f, 0.5f };
const lkColor4F kTiredColor = { 0.33f, 0.33f, 0.33f, 0.5f };
const lkColor4F kAwakeColor = { 1, 0, 0, 0.5f };

// Awake dynamic bodies in a space draw red; bodies outside a space, sleeping ones and non-dynamic
// ones draw grey.
lkColor4F colorOf(cpSpace* space, cpBody* body)
{
    // Static bodies are in the space too, but never move: they draw as resting ones do.
    if (!physics::spaceOf(body) || physics::isSleeping(body) || !physics::isDynamic(body))
        return kIdleColor;
    (void)space;
    (void)kTiredColor;
    return kAwakeColor;
}

} // namespace

LKPhysicsDebugNode* LKPhysicsDebugNode::create(LKPhysicsWorld* world)
{
    auto* node = new LKPhysicsDebugNode();
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    // With no world there is no link, and gather draws nothing.
    if (world) {
        node->m_link = world->getLink();
        node->m_link->retain();
    }
    node->autorelease();
    return node;
}

LKPhysicsDebugNode::~LKPhysicsDebugNode()
{
    if (m_link)
        m_link->release();
}

void LKPhysicsDebugNode::gather()
{
    // Cleared first so primitives from an earlier gather are not drawn twice.
    clear();
    LKPhysicsWorld* world = m_link ? m_link->world : nullptr;
    if (!world)
        return;
    cpSpace* space = world->getSpace();
    for (cpShape* shape : physics::shapesOf(space)) {
        auto* wrapper = static_cast<LKPhysicsShape*>(physics::userDataOf(shape));
        // Engine shapes without a wrapper in their user data are skipped.
        if (!wrapper)
            continue;
        cpBody* body = physics::bodyOf(shape);
        const lkColor4F color = colorOf(space, body);
        switch (wrapper->getKind()) {
        case LKPhysicsShape::Circle: {
            const LKPoint center = physics::circleCenter(shape);
            const float r = physics::circleRadius(shape);
            // The dot is at least 1 across, so a circle of radius 0.4 still shows.
            drawDot(center, std::max(r, 1.0f), color);
            const LKPoint rot = physics::rotationVector(body);
            // A radius-long line from the centre along the body's rotation shows its angle.
            drawSegment(center, LKPoint(center.x + r * rot.x, center.y + r * rot.y), 1, color);
            break;
        }
        case LKPhysicsShape::Segment:
            drawSegment(physics::segmentA(shape), physics::segmentB(shape),
                std::max(physics::segmentRadius(shape), 2.0f), color);
            break;
        case LKPhysicsShape::Polygon: {
            const std::vector<LKPoint> points = physics::polygonPoints(shape, true);
            const lkColor4F border = { color.r, color.g, color.b, 0.75f };
            drawPolygon(points.data(), static_cast<unsigned int>(points.size()), color, 1, border);
            break;
        }
        }
    }
    for (cpConstraint* c : physics::constraintsOf(space)) {
        auto* joint = static_cast<LKJoint*>(physics::userDataOf(c));
        if (!joint)
            continue;
        const int type = joint->getJointType();
        if (type == PIN_JOINT || type == SLIDE_JOINT || type == PIVOT_JOINT) {
            LKPhysicsVector* a = joint->getAnchrA();
            LKPhysicsVector* b = joint->getAnchrB();
            const LKPoint pa = physics::worldAnchor(c, true, a->getVector());
            const LKPoint pb = physics::worldAnchor(c, false, b->getVector());
            drawDot(pa, 3, kConstraintColor);
            drawDot(pb, 3, kConstraintColor);
            // A pivot gets only its two dots; pin and slide joints also join their anchors with a
            // line.
            if (type != PIVOT_JOINT)
                drawSegment(pa, pb, 1, kConstraintColor);
        } else if (type == GROOVE_JOINT) {
            auto* groove = static_cast<LKGrooveJoint*>(joint);
            drawDot(physics::worldAnchor(c, false, groove->getAnchrB()->getVector()), 3, kConstraintColor);
            // A groove is drawn as the line between its two ends on the first body, with the
            // second body's anchor as a dot.
            drawSegment(physics::worldAnchor(c, true, groove->getGrooveA()->getVector()),
                physics::worldAnchor(c, true, groove->getGrooveB()->getVector()), 1, kConstraintColor);
        }
    }
}

void LKPhysicsDebugNode::draw()
{
    gather();
    LKDrawNode::draw();
    // Leaves the node empty between frames; the next draw gathers again.
    clear();
}
