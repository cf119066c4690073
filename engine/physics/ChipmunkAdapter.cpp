/*
 * Wraps the Chipmunk 2D library in plain functions over its space, body, shape, constraint and
 * arbiter pointers. Setters check their input first: finite numbers, values in range, and a space
 * that is not mid-step. A refused call is logged through refuse under an operation name and
 * returns false or null without touching the library. Getters turn the library's doubles and
 * vectors into float and LKPoint. Each created object carries a user-data pointer back to the
 * engine. Collision handlers forward to LKPhysicsWorld's static callbacks, and limitedVelocity
 * reads the LKPhysicsBody from a body's user data.
 */
#include "physics/ChipmunkAdapter.h"

#include "physics/LKPhysicsBody.h"
#include "physics/LKPhysicsWorld.h"
#include "platform/LKCommon.h"

#include <chipmunk/chipmunk.h>

#include <cmath>

namespace lark::physics {

namespace {

// Far beyond any game's run, yet finite: the library lets bodies sleep only when sleeping is on,
// and none of ours should fall asleep by itself.
constexpr cpFloat kSleepTimeThreshold = 1e300;
constexpr int kMaxPolygonVertices = 4096;

// Floats widen to the library's double. point narrows back, so precision beyond float is lost on
// the way out.
cpVect vect(const LKPoint& p)
{
    return cpv(p.x, p.y);
}

cpVect vect(float x, float y)
{
    return cpv(x, y);
}

LKPoint point(cpVect v)
{
    return LKPoint(static_cast<float>(v.x), static_cast<float>(v.y));
}

// Logs one refusal for the pair whichever value is bad, under the caller's operation name, so the
// log shows which call failed.
bool finite2(float x, float y, const char* operation)
{
    if (isFinite(x) && isFinite(y))
        return true;
    refuse(operation, "numbers must be finite");
    return false;
}

bool finite1(float x, const char* operation)
{
    if (isFinite(x))
        return true;
    refuse(operation, "numbers must be finite");
    return false;
}

// The library locks a space while it steps, collision callbacks included, and adding or removing
// objects then is not allowed. Each mutator asks this first.
bool unlocked(cpSpace* space, const char* operation)
{
    if (!cpSpaceIsLocked(space))
        return true;
    refuse(operation, "the world is stepping");
    return false;
}

bool dynamicBody(cpBody* body, const char* operation)
{
    if (cpBodyGetType(body) == CP_BODY_TYPE_DYNAMIC)
        return true;
    refuse(operation, "the body is not dynamic");
    return false;
}

// These adapt LKPhysicsWorld's bool callbacks to cpBool. A false from begin makes the library
// ignore the pair for as long as the shapes touch, and a false from preSolve does so for this
// step.
cpBool beginTrampoline(cpArbiter* arbiter, cpSpace* space, cpDataPointer data)
{
    return LKPhysicsWorld::collisionBeginCallback(arbiter, space, data) ? cpTrue : cpFalse;
}

cpBool preSolveTrampoline(cpArbiter* arbiter, cpSpace* space, cpDataPointer data)
{
    return LKPhysicsWorld::collisionPreSolveCallback(arbiter, space, data) ? cpTrue : cpFalse;
}

void postSolveTrampoline(cpArbiter* arbiter, cpSpace* space, cpDataPointer data)
{
    LKPhysicsWorld::collisionPostSolveCallback(arbiter, space, data);
}

void separateTrampoline(cpArbiter* arbiter, cpSpace* space, cpDataPointer data)
{
    LKPhysicsWorld::collisionSeparateCallback(arbiter, space, data);
}

// What the library does for a pair without a handler of its own.
cpBool passBegin(cpArbiter* arbiter, cpSpace* space, cpDataPointer)
{
    // Both wildcard handlers must accept the pair. && stops after the first refusal, so B's begin
    // is not called once A's has said no.
    return cpArbiterCallWildcardBeginA(arbiter, space) && cpArbiterCallWildcardBeginB(arbiter, space);
}

cpBool passPreSolve(cpArbiter* arbiter, cpSpace* space, cpDataPointer)
{
    return cpArbiterCallWildcardPreSolveA(arbiter, space) && cpArbiterCallWildcardPreSolveB(arbiter, space);
}

void passPostSolve(cpArbiter* arbiter, cpSpace* space, cpDataPointer)
{
    cpArbiterCallWildcardPostSolveA(arbiter, space);
    cpArbiterCallWildcardPostSolveB(arbiter, space);
}

void passSeparate(cpArbiter* arbiter, cpSpace* space, cpDataPointer)
{
    cpArbiterCallWildcardSeparateA(arbiter, space);
    cpArbiterCallWildcardSeparateB(arbiter, space);
}

// The default integration runs first and the result is clamped afterwards. Squared lengths spare a
// square root. With a limit of 10, velocity (9,12), which has length 15, becomes (6,8), while
// (6,8) itself is left alone. An infinite limit never clamps, and a body without a wrapper keeps
// the unclamped update.
void limitedVelocity(cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt)
{
    cpBodyUpdateVelocity(body, gravity, damping, dt);
    auto* wrapper = static_cast<LKPhysicsBody*>(cpBodyGetUserData(body));
    if (!wrapper)
        return;
    const cpFloat limit = wrapper->getVelocityLimit();
    const cpVect v = cpBodyGetVelocity(body);
    if (cpvlengthsq(v) > limit * limit)
        cpBodySetVelocity(body, cpvclamp(v, limit));
    const cpFloat spinLimit = wrapper->getAngleVelocityLimit();
    const cpFloat w = cpBodyGetAngularVelocity(body);
    // Spin is clamped by sign: with a limit of 3, 5 becomes 3 and -5 becomes -3.
    if (w > spinLimit || w < -spinLimit)
        cpBodySetAngularVelocity(body, w > 0 ? spinLimit : -spinLimit);
}

// A radius of 0 is allowed: a point circle or a segment with no thickness.
bool shapeSizes(const char* operation, float radius)
{
    if (!finite1(radius, operation))
        return false;
    if (radius < 0) {
        refuse(operation, "the radius must be 0 or more");
        return false;
    }
    return true;
}

} // namespace

// Single log format, for example "physics: step refused: the world is stepping".
void refuse(const char* operation, const char* reason)
{
    LKLog("physics: %s refused: %s", operation, reason);
}

bool isFinite(float value)
{
    return std::isfinite(value);
}

cpSpace* newSpace(void* userData)
{
    cpSpace* space = cpSpaceNew();
    // The space's user data is what lets library callbacks find the owning world again.
    cpSpaceSetUserData(space, userData);
    cpSpaceSetSleepTimeThreshold(space, kSleepTimeThreshold);
    return space;
}

// Only the space is freed. Its bodies, shapes and constraints are freed through their own free
// functions.
void freeSpace(cpSpace* space)
{
    if (space)
        cpSpaceFree(space);
}

LKPoint gravity(cpSpace* space)
{
    return point(cpSpaceGetGravity(space));
}

bool setGravity(cpSpace* space, float x, float y)
{
    if (!finite2(x, y, "setGravity"))
        return false;
    cpSpaceSetGravity(space, vect(x, y));
    return true;
}

float damping(cpSpace* space)
{
    return static_cast<float>(cpSpaceGetDamping(space));
}

// The library keeps this fraction of velocity per second, so 1 means no damping and 0 stops
// motion. Values above 1 are not refused.
bool setDamping(cpSpace* space, float value)
{
    if (!finite1(value, "setDamping"))
        return false;
    if (value < 0) {
        refuse("setDamping", "the damping must be 0 or more");
        return false;
    }
    cpSpaceSetDamping(space, value);
    return true;
}

float idleSpeedThreshold(cpSpace* space)
{
    return static_cast<float>(cpSpaceGetIdleSpeedThreshold(space));
}

// With 0 the library derives an idle speed from the gravity.
bool setIdleSpeedThreshold(cpSpace* space, float threshold)
{
    if (!finite1(threshold, "setIdleSpeedThreshold"))
        return false;
    if (threshold < 0) {
        refuse("setIdleSpeedThreshold", "the threshold must be 0 or more");
        return false;
    }
    cpSpaceSetIdleSpeedThreshold(space, threshold);
    return true;
}

float sleepTimeThreshold(cpSpace* space)
{
    return static_cast<float>(cpSpaceGetSleepTimeThreshold(space));
}

bool isLocked(cpSpace* space)
{
    return cpSpaceIsLocked(space);
}

// A zero interval is accepted. The order of checks means a NaN is logged as not finite before any
// lock or sign test.
bool step(cpSpace* space, float dt)
{
    if (!finite1(dt, "step") || !unlocked(space, "step"))
        return false;
    if (dt < 0) {
        refuse("step", "the interval must be 0 or more");
        return false;
    }
    cpSpaceStep(space, dt);
    return true;
}

cpBody* staticBodyOf(cpSpace* space)
{
    return cpSpaceGetStaticBody(space);
}

bool addBody(cpSpace* space, cpBody* body)
{
    if (!unlocked(space, "addBody"))
        return false;
    // A body already in a space is refused before the library would assert on a second add.
    if (cpBodyGetSpace(body)) {
        refuse("addBody", "the body is in a space already");
        return false;
    }
    cpSpaceAddBody(space, body);
    return true;
}

bool removeBody(cpSpace* space, cpBody* body)
{
    if (!unlocked(space, "removeBody"))
        return false;
    // The space's own static body and bodies from elsewhere are refused quietly, with no log line.
    if (body == cpSpaceGetStaticBody(space) || !cpSpaceContainsBody(space, body))
        return false;
    cpSpaceRemoveBody(space, body);
    return true;
}

bool addShape(cpSpace* space, cpShape* shape)
{
    if (!unlocked(space, "addShape"))
        return false;
    if (cpShapeGetSpace(shape)) {
        refuse("addShape", "the shape is in a space already");
        return false;
    }
    // A shape's body must already be in this space, so bodies have to be added before their
    // shapes.
    if (cpBodyGetSpace(cpShapeGetBody(shape)) != space) {
        refuse("addShape", "the shape's body is not in the world");
        return false;
    }
    cpSpaceAddShape(space, shape);
    return true;
}

bool removeShape(cpSpace* space, cpShape* shape)
{
    if (!unlocked(space, "removeShape") || !cpSpaceContainsShape(space, shape))
        return false;
    cpSpaceRemoveShape(space, shape);
    return true;
}

bool addConstraint(cpSpace* space, cpConstraint* constraint)
{
    // Unlike addShape, these refusals, including a body outside this space, return false without a
    // log line.
    if (!unlocked(space, "addConstraint") || cpConstraintGetSpace(constraint))
        return false;
    if (cpBodyGetSpace(cpConstraintGetBodyA(constraint)) != space
        || cpBodyGetSpace(cpConstraintGetBodyB(constraint)) != space)
        return false;
    cpSpaceAddConstraint(space, constraint);
    return true;
}

bool removeConstraint(cpSpace* space, cpConstraint* constraint)
{
    if (!unlocked(space, "removeConstraint") || !cpSpaceContainsConstraint(space, constraint))
        return false;
    cpSpaceRemoveConstraint(space, constraint);
    return true;
}

// After a non-dynamic body is moved with setPosition, this updates the spatial index so queries
// and collisions find its shapes at the new place. It does nothing while the space is locked or
// when the body is elsewhere.
void reindexShapesForBody(cpSpace* space, cpBody* body)
{
    if (!cpSpaceIsLocked(space) && cpBodyGetSpace(body) == space)
        cpSpaceReindexShapesForBody(space, body);
}

std::vector<cpShape*> shapesOf(cpSpace* space)
{
    std::vector<cpShape*> shapes;
    // A capture-less lambda converts to the plain function pointer the library wants, and the
    // vector travels through the data pointer.
    cpSpaceEachShape(
        space, [](cpShape* shape, void* data) { static_cast<std::vector<cpShape*>*>(data)->push_back(shape); },
        &shapes);
    return shapes;
}

std::vector<cpConstraint*> constraintsOf(cpSpace* space)
{
    std::vector<cpConstraint*> constraints;
    cpSpaceEachConstraint(
        space,
        [](cpConstraint* c, void* data) { static_cast<std::vector<cpConstraint*>*>(data)->push_back(c); },
        &constraints);
    return constraints;
}

bool setCollisionHandler(cpSpace* space, int typeA, int typeB, void* proxy)
{
    if (!unlocked(space, "addCollisionScriptListener"))
        return false;
    // The library returns the pair's existing handler if there is one, so a second call replaces
    // the functions and proxy rather than adding more. The int goes through intptr_t, so a
    // negative type keeps its bits.
    cpCollisionHandler* handler = cpSpaceAddCollisionHandler(
        space, static_cast<cpCollisionType>(static_cast<intptr_t>(typeA)),
        static_cast<cpCollisionType>(static_cast<intptr_t>(typeB)));
    handler->beginFunc = beginTrampoline;
    handler->preSolveFunc = preSolveTrampoline;
    handler->postSolveFunc = postSolveTrampoline;
    handler->separateFunc = separateTrampoline;
    handler->userData = proxy;
    return true;
}

bool resetCollisionHandler(cpSpace* space, int typeA, int typeB)
{
    if (!unlocked(space, "removeCollisionScriptListener"))
        return false;
    // The pair's handler stays in the space. Its functions become the pass-through ones above, so
    // it behaves as if no handler had been set.
    cpCollisionHandler* handler = cpSpaceAddCollisionHandler(
        space, static_cast<cpCollisionType>(static_cast<intptr_t>(typeA)),
        static_cast<cpCollisionType>(static_cast<intptr_t>(typeB)));
    handler->beginFunc = passBegin;
    handler->preSolveFunc = passPreSolve;
    handler->postSolveFunc = passPostSolve;
    handler->separateFunc = passSeparate;
    handler->userData = nullptr;
    return true;
}

bool isValidMass(float mass, const char* operation)
{
    if (!finite1(mass, operation))
        return false;
    // Mass must be above 0 because the library divides by it. Infinity was already refused by
    // finite1.
    if (mass <= 0) {
        refuse(operation, "the mass must be above 0");
        return false;
    }
    return true;
}

bool isValidLimit(float limit, const char* operation)
{
    // Infinity passes and means no limit. NaN is tested on its own because NaN < 0 is false and
    // would slip through.
    if (std::isnan(limit) || limit < 0) {
        refuse(operation, "the limit must be a number of 0 or more");
        return false;
    }
    return true;
}

cpBody* newBody(float mass, float moment, void* userData)
{
    if (!isValidMass(mass, "create") || !finite1(moment, "create"))
        return nullptr;
    if (moment <= 0) {
        refuse("create", "the moment must be above 0");
        return nullptr;
    }
    // The caller owns the new body until freeBody. Adding it to a space does not hand ownership
    // over.
    cpBody* body = cpBodyNew(mass, moment);
    cpBodySetUserData(body, userData);
    return body;
}

cpBody* newStaticBody(void* userData)
{
    cpBody* body = cpBodyNewStatic();
    cpBodySetUserData(body, userData);
    return body;
}

void freeBody(cpBody* body)
{
    if (body)
        cpBodyFree(body);
}

void setUserData(cpBody* body, void* userData)
{
    cpBodySetUserData(body, userData);
}

cpSpace* spaceOf(cpBody* body)
{
    return cpBodyGetSpace(body);
}

bool isDynamic(cpBody* body)
{
    return cpBodyGetType(body) == CP_BODY_TYPE_DYNAMIC;
}

bool isSleeping(cpBody* body)
{
    return cpBodyIsSleeping(body);
}

// Always succeeds. The library wakes the body together with anything sleeping alongside it.
bool activate(cpBody* body)
{
    cpBodyActivate(body);
    return true;
}

// The library asserts when a body that is not dynamic, not in a space, or in a locked space is put
// to sleep, so each case is refused first. An already sleeping body is left as it is.
bool sleep(cpBody* body)
{
    if (!dynamicBody(body, "sleep"))
        return false;
    cpSpace* space = cpBodyGetSpace(body);
    if (!space) {
        refuse("sleep", "the body is not in a space");
        return false;
    }
    if (!unlocked(space, "sleep"))
        return false;
    if (!cpBodyIsSleeping(body))
        cpBodySleep(body);
    return true;
}

float mass(cpBody* body)
{
    return static_cast<float>(cpBodyGetMass(body));
}

bool setMass(cpBody* body, float value)
{
    if (!dynamicBody(body, "setMass") || !isValidMass(value, "setMass"))
        return false;
    cpBodySetMass(body, value);
    return true;
}

float moment(cpBody* body)
{
    return static_cast<float>(cpBodyGetMoment(body));
}

bool setMoment(cpBody* body, float value)
{
    // Refusals are logged under "setInertia" although the value is the library's moment.
    if (!dynamicBody(body, "setInertia") || !finite1(value, "setInertia"))
        return false;
    if (value <= 0) {
        refuse("setInertia", "the moment must be above 0");
        return false;
    }
    cpBodySetMoment(body, value);
    return true;
}

LKPoint position(cpBody* body)
{
    return point(cpBodyGetPosition(body));
}

// For a static or kinematic body, follow this with reindexShapesForBody so its shapes are found at
// the new place.
bool setPosition(cpBody* body, float x, float y)
{
    if (!finite2(x, y, "setPosition"))
        return false;
    cpBodySetPosition(body, vect(x, y));
    return true;
}

LKPoint velocity(cpBody* body)
{
    return point(cpBodyGetVelocity(body));
}

bool setVelocity(cpBody* body, float x, float y)
{
    if (!finite2(x, y, "setVelocity"))
        return false;
    cpBodySetVelocity(body, vect(x, y));
    return true;
}

LKPoint force(cpBody* body)
{
    return point(cpBodyGetForce(body));
}

bool setForce(cpBody* body, float x, float y)
{
    if (!finite2(x, y, "setForce"))
        return false;
    cpBodySetForce(body, vect(x, y));
    return true;
}

float angle(cpBody* body)
{
    return static_cast<float>(cpBodyGetAngle(body));
}

bool setAngle(cpBody* body, float radians)
{
    if (!finite1(radians, "setAngle"))
        return false;
    cpBodySetAngle(body, radians);
    return true;
}

float angularVelocity(cpBody* body)
{
    return static_cast<float>(cpBodyGetAngularVelocity(body));
}

bool setAngularVelocity(cpBody* body, float w)
{
    if (!finite1(w, "setAngleVelocity"))
        return false;
    cpBodySetAngularVelocity(body, w);
    return true;
}

float torque(cpBody* body)
{
    return static_cast<float>(cpBodyGetTorque(body));
}

bool setTorque(cpBody* body, float value)
{
    if (!finite1(value, "setTorque"))
        return false;
    cpBodySetTorque(body, value);
    return true;
}

LKPoint rotationVector(cpBody* body)
{
    return point(cpBodyGetRotation(body));
}

// The offset is in world axes from the body's position, not rotated with the body. A body at
// (10,0) with offset (0,2) receives the force at (10,2), which also gives torque. Forces add to
// the body's total.
bool applyForce(cpBody* body, float fx, float fy, float offsetX, float offsetY)
{
    if (!finite2(fx, fy, "applyForce") || !finite2(offsetX, offsetY, "applyForce"))
        return false;
    cpBodyApplyForceAtWorldPoint(body, vect(fx, fy), cpvadd(cpBodyGetPosition(body), vect(offsetX, offsetY)));
    return true;
}

bool applyImpulse(cpBody* body, float jx, float jy, float offsetX, float offsetY)
{
    if (!finite2(jx, jy, "applyImpulse") || !finite2(offsetX, offsetY, "applyImpulse"))
        return false;
    cpBodyApplyImpulseAtWorldPoint(body, vect(jx, jy), cpvadd(cpBodyGetPosition(body), vect(offsetX, offsetY)));
    return true;
}

// This replaces the body's velocity integration. Limits then apply only if the body's user data is
// its LKPhysicsBody.
void useVelocityLimits(cpBody* body)
{
    cpBodySetVelocityUpdateFunc(body, limitedVelocity);
}

float momentForCircle(float mass, float radius, float offsetX, float offsetY)
{
    // Solid disc, inner radius 0. The offset adds mass times offset squared. Mass 2, radius 1 and
    // no offset give 2×0.5 = 1.
    return static_cast<float>(cpMomentForCircle(mass, 0, radius, vect(offsetX, offsetY)));
}

float momentForBox(float mass, float width, float height)
{
    // Mass times (w² + h²) over 12: mass 12 in a 1×1 box gives 2.
    return static_cast<float>(cpMomentForBox(mass, width, height));
}

float momentForPolygon(float mass, const LKPoint* points, int count, float offsetX, float offsetY)
{
    std::vector<cpVect> verts;
    for (int i = 0; i < count; ++i)
        verts.push_back(vect(points[i]));
    // Polygon radius 0. The points are not validated here, so callers should run isValidPolygon
    // first.
    return static_cast<float>(cpMomentForPoly(mass, count, verts.data(), vect(offsetX, offsetY), 0));
}

bool isValidPolygon(const LKPoint* points, int count, const char* operation)
{
    // Three points is the least that can enclose an area. Duplicates are found by comparing every
    // pair, so the cost grows with the square of the count.
    if (!points || count < 3) {
        refuse(operation, "a polygon needs at least three vertices");
        return false;
    }
    // The library copies a polygon's vertices onto the stack.
    if (count > kMaxPolygonVertices) {
        refuse(operation, "a polygon has at most 4,096 vertices");
        return false;
    }
    for (int i = 0; i < count; ++i) {
        if (!finite2(points[i].x, points[i].y, operation))
            return false;
        for (int j = 0; j < i; ++j) {
            if (points[i].x == points[j].x && points[i].y == points[j].y) {
                refuse(operation, "a polygon's vertices must be distinct");
                return false;
            }
        }
    }
    // Convex in either winding: every turn goes the same way, and the area is not zero.
    int sign = 0;
    // Holds twice the signed shoelace area, and only its being zero is tested. The unit square
    // (0,0),(1,0),(1,1),(0,1) gives 2, or -2 when wound the other way.
    double area = 0;
    for (int i = 0; i < count; ++i) {
        const LKPoint& a = points[i];
        const LKPoint& b = points[(i + 1) % count];
        const LKPoint& c = points[(i + 2) % count];
        // Cross product of edge a→b with edge b→c. For (0,0),(1,0),(1,1) it is 1×1 − 0×0 = 1, a
        // left turn.
        const double turn = double(b.x - a.x) * double(c.y - b.y) - double(b.y - a.y) * double(c.x - b.x);
        area += double(a.x) * double(b.y) - double(b.x) * double(a.y);
        const int s = turn > 0 ? 1 : (turn < 0 ? -1 : 0);
        // Zero turns from collinear points are skipped, so sign is set by the first real turn and
        // any later turn against it is refused.
        if (s != 0 && sign != 0 && s != sign) {
            refuse(operation, "a polygon must be convex");
            return false;
        }
        if (s != 0)
            sign = s;
    }
    if (area == 0) {
        refuse(operation, "a polygon's area must not be zero");
        return false;
    }
    // A star's turns all agree but it winds more than once: its signed angles sum beyond one turn.
    double turning = 0;
    for (int i = 0; i < count; ++i) {
        const LKPoint& a = points[i];
        const LKPoint& b = points[(i + 1) % count];
        const LKPoint& c = points[(i + 2) % count];
        const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
        // atan2 gives each signed exterior angle in (−π, π]. A convex polygon sums to ±2π and a
        // pentagram to ±4π, and the small margin absorbs rounding.
        turning += std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    }
    if (std::fabs(turning) > 2 * M_PI + 1e-6) {
        refuse(operation, "a polygon must be convex");
        return false;
    }
    return true;
}

cpShape* newCircle(cpBody* body, float radius, float offsetX, float offsetY, void* userData)
{
    if (!shapeSizes("addCircleShape", radius) || !finite2(offsetX, offsetY, "addCircleShape"))
        return nullptr;
    // The offset places the centre in the body's local coordinates. Radius 0 passes.
    cpShape* shape = cpCircleShapeNew(body, radius, vect(offsetX, offsetY));
    cpShapeSetUserData(shape, userData);
    return shape;
}

cpShape* newSegment(cpBody* body, const LKPoint& from, const LKPoint& to, float radius, void* userData)
{
    if (!shapeSizes("addSegmentShape", radius) || !finite2(from.x, from.y, "addSegmentShape")
        || !finite2(to.x, to.y, "addSegmentShape"))
        return nullptr;
    // A segment with equal ends has no direction, so it is refused even when it has a radius.
    if (from.x == to.x && from.y == to.y) {
        refuse("addSegmentShape", "a segment's ends must differ");
        return nullptr;
    }
    cpShape* shape = cpSegmentShapeNew(body, vect(from), vect(to), radius);
    cpShapeSetUserData(shape, userData);
    return shape;
}

cpShape* newPolygon(cpBody* body, const LKPoint* points, int count, float offsetX, float offsetY, void* userData)
{
    if (!isValidPolygon(points, count, "addPolygonShape") || !finite2(offsetX, offsetY, "addPolygonShape"))
        return nullptr;
    std::vector<cpVect> verts;
    for (int i = 0; i < count; ++i)
        verts.push_back(vect(points[i]));
    // The offset is applied as a translation of every vertex, and radius 0 gives sharp corners.
    cpShape* shape = cpPolyShapeNew(body, count, verts.data(), cpTransformTranslate(vect(offsetX, offsetY)), 0);
    cpShapeSetUserData(shape, userData);
    return shape;
}

void freeShape(cpShape* shape)
{
    if (shape)
        cpShapeFree(shape);
}

void setUserData(cpShape* shape, void* userData)
{
    cpShapeSetUserData(shape, userData);
}

cpSpace* spaceOf(cpShape* shape)
{
    return cpShapeGetSpace(shape);
}

cpBody* bodyOf(cpShape* shape)
{
    return cpShapeGetBody(shape);
}

void* userDataOf(cpShape* shape)
{
    return cpShapeGetUserData(shape);
}

float elasticity(cpShape* shape)
{
    return static_cast<float>(cpShapeGetElasticity(shape));
}

bool setElasticity(cpShape* shape, float value)
{
    if (!finite1(value, "setElasticity"))
        return false;
    if (value < 0) {
        refuse("setElasticity", "the elasticity must be 0 or more");
        return false;
    }
    cpShapeSetElasticity(shape, value);
    return true;
}

float friction(cpShape* shape)
{
    return static_cast<float>(cpShapeGetFriction(shape));
}

bool setFriction(cpShape* shape, float value)
{
    if (!finite1(value, "setFriction"))
        return false;
    if (value < 0) {
        refuse("setFriction", "the friction must be 0 or more");
        return false;
    }
    cpShapeSetFriction(shape, value);
    return true;
}

bool isSensor(cpShape* shape)
{
    return cpShapeGetSensor(shape);
}

void setSensor(cpShape* shape, bool sensor)
{
    cpShapeSetSensor(shape, sensor ? cpTrue : cpFalse);
}

int collisionType(cpShape* shape)
{
    return static_cast<int>(static_cast<intptr_t>(cpShapeGetCollisionType(shape)));
}

void setCollisionType(cpShape* shape, int type)
{
    cpShapeSetCollisionType(shape, static_cast<cpCollisionType>(static_cast<intptr_t>(type)));
}

int collisionGroup(cpShape* shape)
{
    // Shapes that share a non-zero group do not collide with each other.
    return static_cast<int>(static_cast<intptr_t>(cpShapeGetFilter(shape).group));
}

void setCollisionGroup(cpShape* shape, int group)
{
    cpShapeFilter filter = cpShapeGetFilter(shape);
    filter.group = static_cast<cpGroup>(static_cast<intptr_t>(group));
    cpShapeSetFilter(shape, filter);
}

int collisionLayers(cpShape* shape)
{
    // The mask is 32 unsigned bits, so a mask with bit 31 set comes back as a negative int.
    return static_cast<int>(cpShapeGetFilter(shape).mask);
}

void setCollisionLayers(cpShape* shape, int layers)
{
    // Layers in one mask: two shapes meet when their layers share a bit.
    cpShapeFilter filter = cpShapeGetFilter(shape);
    // The library matches categories of one shape against the mask of the other, both ways, so
    // equal values give a shared-bit test. Layers 0b0101 and 0b0100 meet, while 0b0001 and 0b0010
    // do not.
    filter.categories = filter.mask = static_cast<cpBitmask>(static_cast<unsigned int>(layers));
    cpShapeSetFilter(shape, filter);
}

LKPoint circleCenter(cpShape* shape)
{
    // The offset is stored in body coordinates and is carried to the world through the body's
    // position and rotation, as are the segment ends below.
    return point(cpBodyLocalToWorld(cpShapeGetBody(shape), cpCircleShapeGetOffset(shape)));
}

float circleRadius(cpShape* shape)
{
    return static_cast<float>(cpCircleShapeGetRadius(shape));
}

LKPoint segmentA(cpShape* shape)
{
    return point(cpBodyLocalToWorld(cpShapeGetBody(shape), cpSegmentShapeGetA(shape)));
}

LKPoint segmentB(cpShape* shape)
{
    return point(cpBodyLocalToWorld(cpShapeGetBody(shape), cpSegmentShapeGetB(shape)));
}

float segmentRadius(cpShape* shape)
{
    return static_cast<float>(cpSegmentShapeGetRadius(shape));
}

std::vector<LKPoint> polygonPoints(cpShape* shape, bool world)
{
    std::vector<LKPoint> points;
    cpBody* body = cpShapeGetBody(shape);
    const int count = cpPolyShapeGetCount(shape);
    for (int i = 0; i < count; ++i) {
        // Vertices come back in body coordinates with the creation offset already applied, and
        // world adds the body's transform.
        const cpVect v = cpPolyShapeGetVert(shape, i);
        points.push_back(point(world ? cpBodyLocalToWorld(body, v) : v));
    }
    return points;
}

namespace {

bool jointBodies(cpBody* a, cpBody* b, const char* operation)
{
    // Joining two bodies that are both not dynamic would give the joint nothing to move, so at
    // least one must be dynamic.
    if (!a || !b || a == b) {
        refuse(operation, "a joint needs two different bodies");
        return false;
    }
    if (cpBodyGetType(a) != CP_BODY_TYPE_DYNAMIC && cpBodyGetType(b) != CP_BODY_TYPE_DYNAMIC) {
        refuse(operation, "one of the bodies must be dynamic");
        return false;
    }
    return true;
}

bool finitePoints(const LKPoint& a, const LKPoint& b, const char* operation)
{
    return finite2(a.x, a.y, operation) && finite2(b.x, b.y, operation);
}

// Tags the new joint and passes it through, so each constructor stays one expression.
cpConstraint* tag(cpConstraint* c, void* userData)
{
    cpConstraintSetUserData(c, userData);
    return c;
}

} // namespace

cpConstraint* newPinJoint(cpBody* a, cpBody* b, const LKPoint& anchorA, const LKPoint& anchorB, void* userData)
{
    if (!jointBodies(a, b, "pinJoint") || !finitePoints(anchorA, anchorB, "pinJoint"))
        return nullptr;
    // Anchors are in each body's own coordinates. The library fixes the pin distance from how far
    // apart the anchors are when it is created.
    return tag(cpPinJointNew(a, b, vect(anchorA), vect(anchorB)), userData);
}

cpConstraint* newSlideJoint(
    cpBody* a, cpBody* b, const LKPoint& anchorA, const LKPoint& anchorB, float min, float max, void* userData)
{
    if (!jointBodies(a, b, "slideJoint") || !finitePoints(anchorA, anchorB, "slideJoint")
        || !finite2(min, max, "slideJoint"))
        return nullptr;
    // min and max are distances between the anchors. Only their finiteness is checked here.
    return tag(cpSlideJointNew(a, b, vect(anchorA), vect(anchorB), min, max), userData);
}

cpConstraint* newPivotJoint(cpBody* a, cpBody* b, const LKPoint& anchorA, const LKPoint& anchorB, void* userData)
{
    if (!jointBodies(a, b, "pivotJoint") || !finitePoints(anchorA, anchorB, "pivotJoint"))
        return nullptr;
    return tag(cpPivotJointNew2(a, b, vect(anchorA), vect(anchorB)), userData);
}

cpConstraint* newPivotJointAt(cpBody* a, cpBody* b, const LKPoint& pivot, void* userData)
{
    if (!jointBodies(a, b, "pivotJoint") || !finite2(pivot.x, pivot.y, "pivotJoint"))
        return nullptr;
    // Takes one world point. The library turns it into an anchor on each body at the bodies'
    // current places.
    return tag(cpPivotJointNew(a, b, vect(pivot)), userData);
}

cpConstraint* newDampedSpring(cpBody* a, cpBody* b, const LKPoint& anchorA, const LKPoint& anchorB,
    float restLength, float stiffness, float damping, void* userData)
{
    if (!jointBodies(a, b, "dampedSpringJoint") || !finitePoints(anchorA, anchorB, "dampedSpringJoint")
        || !finite2(restLength, stiffness, "dampedSpringJoint") || !finite1(damping, "dampedSpringJoint"))
        return nullptr;
    // Each number must be finite. Rest length, stiffness and damping are passed on as given.
    return tag(cpDampedSpringNew(a, b, vect(anchorA), vect(anchorB), restLength, stiffness, damping), userData);
}

void freeConstraint(cpConstraint* constraint)
{
    if (constraint)
        cpConstraintFree(constraint);
}

void setUserData(cpConstraint* constraint, void* userData)
{
    cpConstraintSetUserData(constraint, userData);
}

cpSpace* spaceOf(cpConstraint* constraint)
{
    return cpConstraintGetSpace(constraint);
}

void* userDataOf(cpConstraint* constraint)
{
    return cpConstraintGetUserData(constraint);
}

void wakeBodies(cpConstraint* constraint)
{
    // Wakes both bodies the joint links.
    cpBodyActivate(cpConstraintGetBodyA(constraint));
    cpBodyActivate(cpConstraintGetBodyB(constraint));
}

LKPoint worldAnchor(cpConstraint* constraint, bool bodyA, const LKPoint& anchor)
{
    // Anchor in the chosen body's coordinates to world. For a body at (5,0) with no rotation,
    // anchor (1,1) becomes (6,1).
    cpBody* body = bodyA ? cpConstraintGetBodyA(constraint) : cpConstraintGetBodyB(constraint);
    return point(cpBodyLocalToWorld(body, vect(anchor)));
}

LKPoint pinAnchor(cpConstraint* c, Anchor which)
{
    return point(which == Anchor::A ? cpPinJointGetAnchorA(c) : cpPinJointGetAnchorB(c));
}

bool setPinAnchor(cpConstraint* c, Anchor which, const LKPoint& value)
{
    if (!finite2(value.x, value.y, "setAnchr"))
        return false;
    which == Anchor::A ? cpPinJointSetAnchorA(c, vect(value)) : cpPinJointSetAnchorB(c, vect(value));
    return true;
}

float pinDist(cpConstraint* c)
{
    return static_cast<float>(cpPinJointGetDist(c));
}

bool setPinDist(cpConstraint* c, float dist)
{
    if (!finite1(dist, "setDist"))
        return false;
    cpPinJointSetDist(c, dist);
    return true;
}

LKPoint slideAnchor(cpConstraint* c, Anchor which)
{
    return point(which == Anchor::A ? cpSlideJointGetAnchorA(c) : cpSlideJointGetAnchorB(c));
}

bool setSlideAnchor(cpConstraint* c, Anchor which, const LKPoint& value)
{
    if (!finite2(value.x, value.y, "setAnchr"))
        return false;
    which == Anchor::A ? cpSlideJointSetAnchorA(c, vect(value)) : cpSlideJointSetAnchorB(c, vect(value));
    return true;
}

float slideMin(cpConstraint* c)
{
    return static_cast<float>(cpSlideJointGetMin(c));
}

float slideMax(cpConstraint* c)
{
    return static_cast<float>(cpSlideJointGetMax(c));
}

bool setSlideMin(cpConstraint* c, float min)
{
    if (!finite1(min, "setMin"))
        return false;
    cpSlideJointSetMin(c, min);
    return true;
}

bool setSlideMax(cpConstraint* c, float max)
{
    if (!finite1(max, "setMax"))
        return false;
    cpSlideJointSetMax(c, max);
    return true;
}

LKPoint pivotAnchor(cpConstraint* c, Anchor which)
{
    return point(which == Anchor::A ? cpPivotJointGetAnchorA(c) : cpPivotJointGetAnchorB(c));
}

bool setPivotAnchor(cpConstraint* c, Anchor which, const LKPoint& value)
{
    if (!finite2(value.x, value.y, "setAnchr"))
        return false;
    which == Anchor::A ? cpPivotJointSetAnchorA(c, vect(value)) : cpPivotJointSetAnchorB(c, vect(value));
    return true;
}

LKPoint springAnchor(cpConstraint* c, Anchor which)
{
    return point(which == Anchor::A ? cpDampedSpringGetAnchorA(c) : cpDampedSpringGetAnchorB(c));
}

bool setSpringAnchor(cpConstraint* c, Anchor which, const LKPoint& value)
{
    if (!finite2(value.x, value.y, "setAnchr"))
        return false;
    which == Anchor::A ? cpDampedSpringSetAnchorA(c, vect(value)) : cpDampedSpringSetAnchorB(c, vect(value));
    return true;
}

LKPoint grooveEnd(cpConstraint* c, Anchor which)
{
    return point(which == Anchor::A ? cpGrooveJointGetGrooveA(c) : cpGrooveJointGetGrooveB(c));
}

bool setGrooveEnd(cpConstraint* c, Anchor which, const LKPoint& value)
{
    if (!finite2(value.x, value.y, "setGroove"))
        return false;
    which == Anchor::A ? cpGrooveJointSetGrooveA(c, vect(value)) : cpGrooveJointSetGrooveB(c, vect(value));
    return true;
}

LKPoint grooveAnchor(cpConstraint* c)
{
    // A groove joint's groove ends lie on body A, and only body B has an anchor.
    return point(cpGrooveJointGetAnchorB(c));
}

bool setGrooveAnchor(cpConstraint* c, const LKPoint& value)
{
    if (!finite2(value.x, value.y, "setAnchrB"))
        return false;
    cpGrooveJointSetAnchorB(c, vect(value));
    return true;
}

void shapesOf(cpArbiter* arbiter, cpShape** a, cpShape** b)
{
    // Shapes come back in the order of the handler's types, so a has typeA.
    cpArbiterGetShapes(arbiter, a, b);
}

bool isFirstContact(cpArbiter* arbiter)
{
    return cpArbiterIsFirstContact(arbiter);
}

float restitution(cpArbiter* arbiter)
{
    return static_cast<float>(cpArbiterGetRestitution(arbiter));
}

bool setRestitution(cpArbiter* arbiter, float value)
{
    // This overrides the restitution for this pair only and does not change either shape. Set
    // during preSolve, it takes effect for the current step.
    if (!finite1(value, "setElasticity"))
        return false;
    cpArbiterSetRestitution(arbiter, value);
    return true;
}

float friction(cpArbiter* arbiter)
{
    return static_cast<float>(cpArbiterGetFriction(arbiter));
}

bool setFriction(cpArbiter* arbiter, float value)
{
    if (!finite1(value, "setFriction"))
        return false;
    cpArbiterSetFriction(arbiter, value);
    return true;
}

LKPoint surfaceVelocity(cpArbiter* arbiter)
{
    return point(cpArbiterGetSurfaceVelocity(arbiter));
}

bool setSurfaceVelocity(cpArbiter* arbiter, float x, float y)
{
    if (!finite2(x, y, "setSurfaceVelocities"))
        return false;
    cpArbiterSetSurfaceVelocity(arbiter, vect(x, y));
    return true;
}

int contactCount(cpArbiter* arbiter)
{
    // Valid contact indices run from 0 up to one below this count, for contactPoint and
    // contactDepth alike.
    return cpArbiterGetCount(arbiter);
}

LKPoint contactNormal(cpArbiter* arbiter)
{
    return point(cpArbiterGetNormal(arbiter));
}

LKPoint contactPoint(cpArbiter* arbiter, int i)
{
    // Midpoint of the two shapes' surface points. A at (0,0) and B at (0,−0.2) give (0,−0.1).
    return point(cpvlerp(cpArbiterGetPointA(arbiter, i), cpArbiterGetPointB(arbiter, i), 0.5));
}

float contactDepth(cpArbiter* arbiter, int i)
{
    return static_cast<float>(cpArbiterGetDepth(arbiter, i));
}

void* userDataOf(cpArbiter* arbiter)
{
    return cpArbiterGetUserData(arbiter);
}

void setUserData(cpArbiter* arbiter, void* data)
{
    // The pointer stays with this pair's arbiter across steps while the shapes keep touching.
    cpArbiterSetUserData(arbiter, data);
}

} // namespace lark::physics
