#pragma once
// The one door to the rigid-body library. Its checks abort the process, so every call here
// validates first: a refused call changes nothing, logs a line naming the operation and returns
// false (or null for creators). Only ChipmunkAdapter.cpp sees the library's headers.

#include "base/LKGeometry.h"

#include <vector>

struct cpSpace;
struct cpBody;
struct cpShape;
struct cpConstraint;
struct cpArbiter;

namespace lark::physics {

// Space.
cpSpace* newSpace(void* userData);
void freeSpace(cpSpace* space);
LKPoint gravity(cpSpace* space);
bool setGravity(cpSpace* space, float x, float y);
float damping(cpSpace* space);
bool setDamping(cpSpace* space, float damping);
float idleSpeedThreshold(cpSpace* space);
bool setIdleSpeedThreshold(cpSpace* space, float threshold);
float sleepTimeThreshold(cpSpace* space);
bool isLocked(cpSpace* space);
bool step(cpSpace* space, float dt);
cpBody* staticBodyOf(cpSpace* space);
bool addBody(cpSpace* space, cpBody* body);
bool removeBody(cpSpace* space, cpBody* body);
bool addShape(cpSpace* space, cpShape* shape);
bool removeShape(cpSpace* space, cpShape* shape);
bool addConstraint(cpSpace* space, cpConstraint* constraint);
bool removeConstraint(cpSpace* space, cpConstraint* constraint);
void reindexShapesForBody(cpSpace* space, cpBody* body);
std::vector<cpShape*> shapesOf(cpSpace* space);
std::vector<cpConstraint*> constraintsOf(cpSpace* space);
// Sends the pair's collisions to the world's four callbacks with the proxy as their data.
bool setCollisionHandler(cpSpace* space, int typeA, int typeB, void* proxy);
// The library cannot forget a handler: the pair goes back to callbacks that let contacts pass as
// if there were none.
bool resetCollisionHandler(cpSpace* space, int typeA, int typeB);

// Bodies. The user data of every engine body is its LKPhysicsBody.
cpBody* newBody(float mass, float moment, void* userData);
cpBody* newStaticBody(void* userData);
void freeBody(cpBody* body);
void setUserData(cpBody* body, void* userData);
cpSpace* spaceOf(cpBody* body);
bool isDynamic(cpBody* body);
bool isSleeping(cpBody* body);
bool activate(cpBody* body);
bool sleep(cpBody* body);
float mass(cpBody* body);
bool setMass(cpBody* body, float mass);
float moment(cpBody* body);
bool setMoment(cpBody* body, float moment);
LKPoint position(cpBody* body);
bool setPosition(cpBody* body, float x, float y);
LKPoint velocity(cpBody* body);
bool setVelocity(cpBody* body, float x, float y);
LKPoint force(cpBody* body);
bool setForce(cpBody* body, float x, float y);
float angle(cpBody* body);
bool setAngle(cpBody* body, float radians);
float angularVelocity(cpBody* body);
bool setAngularVelocity(cpBody* body, float w);
float torque(cpBody* body);
bool setTorque(cpBody* body, float torque);
LKPoint rotationVector(cpBody* body);
// Force and impulse at the world point position + offset.
bool applyForce(cpBody* body, float fx, float fy, float offsetX, float offsetY);
bool applyImpulse(cpBody* body, float jx, float jy, float offsetX, float offsetY);
// The library keeps no speed limits: a velocity update clamps speed and spin to these.
void useVelocityLimits(cpBody* body);
bool isValidLimit(float limit, const char* operation);
float momentForCircle(float mass, float radius, float offsetX, float offsetY);
float momentForBox(float mass, float width, float height);
float momentForPolygon(float mass, const LKPoint* points, int count, float offsetX, float offsetY);
bool isValidMass(float mass, const char* operation);
bool isValidPolygon(const LKPoint* points, int count, const char* operation);

// Shapes. The user data of every engine shape is its LKPhysicsShape.
cpShape* newCircle(cpBody* body, float radius, float offsetX, float offsetY, void* userData);
cpShape* newSegment(cpBody* body, const LKPoint& from, const LKPoint& to, float radius, void* userData);
cpShape* newPolygon(cpBody* body, const LKPoint* points, int count, float offsetX, float offsetY, void* userData);
void freeShape(cpShape* shape);
void setUserData(cpShape* shape, void* userData);
cpSpace* spaceOf(cpShape* shape);
cpBody* bodyOf(cpShape* shape);
void* userDataOf(cpShape* shape);
float elasticity(cpShape* shape);
bool setElasticity(cpShape* shape, float elasticity);
float friction(cpShape* shape);
bool setFriction(cpShape* shape, float friction);
bool isSensor(cpShape* shape);
void setSensor(cpShape* shape, bool sensor);
int collisionType(cpShape* shape);
void setCollisionType(cpShape* shape, int type);
int collisionGroup(cpShape* shape);
void setCollisionGroup(cpShape* shape, int group);
int collisionLayers(cpShape* shape);
void setCollisionLayers(cpShape* shape, int layers);
LKPoint circleCenter(cpShape* shape); // world coordinates
float circleRadius(cpShape* shape);
LKPoint segmentA(cpShape* shape); // world coordinates
LKPoint segmentB(cpShape* shape);
float segmentRadius(cpShape* shape);
std::vector<LKPoint> polygonPoints(cpShape* shape, bool world);

// Constraints. The user data of every engine constraint is its LKJoint.
cpConstraint* newPinJoint(cpBody* a, cpBody* b, const LKPoint& anchorA, const LKPoint& anchorB, void* userData);
cpConstraint* newSlideJoint(cpBody* a, cpBody* b, const LKPoint& anchorA, const LKPoint& anchorB, float min, float max,
    void* userData);
cpConstraint* newPivotJoint(cpBody* a, cpBody* b, const LKPoint& anchorA, const LKPoint& anchorB, void* userData);
cpConstraint* newPivotJointAt(cpBody* a, cpBody* b, const LKPoint& pivot, void* userData);
cpConstraint* newDampedSpring(cpBody* a, cpBody* b, const LKPoint& anchorA, const LKPoint& anchorB, float restLength,
    float stiffness, float damping, void* userData);
void freeConstraint(cpConstraint* constraint);
void setUserData(cpConstraint* constraint, void* userData);
cpSpace* spaceOf(cpConstraint* constraint);
void* userDataOf(cpConstraint* constraint);
void wakeBodies(cpConstraint* constraint);
LKPoint worldAnchor(cpConstraint* constraint, bool bodyA, const LKPoint& anchor);
// Anchor, distance, limit and groove values of the kinds that have them.
enum class Anchor { A, B };
LKPoint pinAnchor(cpConstraint* c, Anchor which);
bool setPinAnchor(cpConstraint* c, Anchor which, const LKPoint& value);
float pinDist(cpConstraint* c);
bool setPinDist(cpConstraint* c, float dist);
LKPoint slideAnchor(cpConstraint* c, Anchor which);
bool setSlideAnchor(cpConstraint* c, Anchor which, const LKPoint& value);
float slideMin(cpConstraint* c);
float slideMax(cpConstraint* c);
bool setSlideMin(cpConstraint* c, float min);
bool setSlideMax(cpConstraint* c, float max);
LKPoint pivotAnchor(cpConstraint* c, Anchor which);
bool setPivotAnchor(cpConstraint* c, Anchor which, const LKPoint& value);
LKPoint springAnchor(cpConstraint* c, Anchor which);
bool setSpringAnchor(cpConstraint* c, Anchor which, const LKPoint& value);
LKPoint grooveEnd(cpConstraint* c, Anchor which);
bool setGrooveEnd(cpConstraint* c, Anchor which, const LKPoint& value);
LKPoint grooveAnchor(cpConstraint* c);
bool setGrooveAnchor(cpConstraint* c, const LKPoint& value);

// Arbiters, valid only inside the callback that hands them out.
void shapesOf(cpArbiter* arbiter, cpShape** a, cpShape** b);
bool isFirstContact(cpArbiter* arbiter);
float restitution(cpArbiter* arbiter);
bool setRestitution(cpArbiter* arbiter, float value);
float friction(cpArbiter* arbiter);
bool setFriction(cpArbiter* arbiter, float value);
LKPoint surfaceVelocity(cpArbiter* arbiter);
bool setSurfaceVelocity(cpArbiter* arbiter, float x, float y);
int contactCount(cpArbiter* arbiter);
LKPoint contactNormal(cpArbiter* arbiter);
// The midpoint of the library's two points of contact i.
LKPoint contactPoint(cpArbiter* arbiter, int i);
float contactDepth(cpArbiter* arbiter, int i);
void* userDataOf(cpArbiter* arbiter);
void setUserData(cpArbiter* arbiter, void* data);

// A refusal's log line.
void refuse(const char* operation, const char* reason);
bool isFinite(float value);

} // namespace lark::physics
