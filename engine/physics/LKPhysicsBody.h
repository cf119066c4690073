/*
 * Declares the body wrapper. Its factories return autoreleased bodies made through a private
 * constructor, and copying is deleted so one wrapper stands for one engine body handle. Shapes and
 * joints are reached through the body's own retained arrays.
 */
#pragma once
// One rigid body with the shapes that give it extent, the joints that tie it to other bodies and,
// optionally, one node that follows it. Angles are clockwise positive, like a node's rotation.

#include "base/LKGeometry.h"
#include "base/LKObject.h"

#include <string>

struct cpSpace;
struct cpBody;
class LKPhysicsWorld;
class LKPhysicsWorldLink;
class LKPhysicsShape;
class LKPhysicsVector;
class LKJoint;
class LKPinJoint;
class LKSlideJoint;
class LKPivotJoint;
class LKDampedSpringJoint;

namespace lark {
class LKArray;
class LKNode;
class LKPointArray;
}

class LKPhysicsBody : public lark::LKObject {
public:
    static LKPhysicsBody* create(LKPhysicsWorld* world, float mass, float moment);
    static LKPhysicsBody* createStaticBody(LKPhysicsWorld* world);
    static LKPhysicsBody* defaultStaticBody(LKPhysicsWorld* world);
    ~LKPhysicsBody() override;

    // Null once the world is gone.
    LKPhysicsWorld* getWorld() const;
    // Raw engine handle. When the wrapper owns the body, this handle is freed with the wrapper.
    cpBody* getBody() { return m_body; }
    // Fixed at creation: true for createStaticBody and defaultStaticBody.
    bool isStatic() const { return m_static; }
    const char* getName() const { return m_name.c_str(); }
    // A null name is stored as empty, so getName never returns null.
    void setName(const char* name) { m_name = name ? name : ""; }
    int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    bool isSleeping();
    void activate();
    void sleep();
    float getMass();
    void setMass(float mass);
    float getInertia();
    void setInertia(float inertia);
    void getVelocity(float* x, float* y);
    void setVelocity(const lark::LKPoint& velocity);
    void setVelocity(LKPhysicsVector* velocity);
    void setVelocity(float x, float y);
    // Infinity until setVelocityLimit accepts a value. The angular limit works the same way.
    float getVelocityLimit() const { return m_velocityLimit; }
    void setVelocityLimit(float limit);
    float getAngleVelocity();
    void setAngleVelocity(float w);
    float getAngleVelocityLimit() const { return m_angleVelocityLimit; }
    void setAngleVelocityLimit(float limit);
    void getForce(float* x, float* y);
    void setForce(const lark::LKPoint& force);
    void setForce(LKPhysicsVector* force);
    void setForce(float x, float y);
    float getTorque();
    void setTorque(float torque);
    void resetForces();
    void applyForce(float forceX, float forceY, float offsetX = 0, float offsetY = 0);
    void applyForce(const lark::LKPoint& force, float offsetX = 0, float offsetY = 0);
    void applyForce(LKPhysicsVector* force, float offsetX = 0, float offsetY = 0);
    void applyImpulse(float impulseX, float impulseY, float offsetX = 0, float offsetY = 0);
    void applyImpulse(const lark::LKPoint& impulse, float offsetX = 0, float offsetY = 0);
    void applyImpulse(LKPhysicsVector* impulse, float offsetX = 0, float offsetY = 0);
    void getPosition(float* x, float* y);
    lark::LKPoint getPosition();
    float getPositionX();
    float getPositionY();
    void setPosition(const lark::LKPoint& position);
    void setPosition(float x, float y);
    void setPositionX(float x);
    void setPositionY(float y);
    // getAngle returns radians and getRotation returns degrees, both derived from the same engine
    // angle.
    float getAngle();
    void setAngle(float radians);
    float getRotation();
    void setRotation(float degrees);

    // Getters fold the shapes into one value: the maximum for elasticity and friction, "any" for
    // sensor, and the first shape for the collision settings. Setters write to every shape.
    float getElasticity();
    void setElasticity(float elasticity);
    float getFriction();
    void setFriction(float friction);
    bool isSensor();
    void setIsSensor(bool sensor);
    int getCollisionType();
    void setCollisionType(int type);
    int getCollisionGroup();
    void setCollisionGroup(int group);
    int getCollisionLayers();
    void setCollisionLayers(int layers);

    float dist(LKPhysicsBody* other);
    void bind(lark::LKNode* node);
    void unbind();
    lark::LKNode* getNode() { return m_node; }
    // Called by the world after every step: the node follows, the asked-for sleep state holds.
    virtual void update(float dt) override;
    void removeSelf(bool unbindNode = true);

    // Returns the body's own array, so changing it directly bypasses registration with the world.
    lark::LKArray* getShapes() { return m_shapes; }
    LKPhysicsShape* addSegmentShape(const lark::LKPoint& from, const lark::LKPoint& to, float radius);
    LKPhysicsShape* addCircleShape(float radius, float offsetX = 0, float offsetY = 0);
    LKPhysicsShape* addBoxShape(float width, float height, float offsetX = 0, float offsetY = 0);
    LKPhysicsShape* addPolygonShape(lark::LKPointArray* vertexes, float offsetX = 0, float offsetY = 0);
    LKPhysicsShape* addPolygonShape(int count, const lark::LKPoint* vertexes, float offsetX = 0, float offsetY = 0);
    LKPhysicsShape* addPolygonShape(int tableIndex, float offsetX = 0, float offsetY = 0);
    void removeShapeAtIndex(unsigned int index);
    void removeShape(LKPhysicsShape* shape);
    void removeAllShape();

    lark::LKArray* getJoints() { return m_joints; }
    LKPinJoint* pinJoint(LKPhysicsBody* other);
    LKPinJoint* pinJoint(LKPhysicsBody* other, LKPhysicsVector* anchorA, LKPhysicsVector* anchorB);
    LKSlideJoint* slideJoint(LKPhysicsBody* other, float min, float max);
    LKSlideJoint* slideJoint(
        LKPhysicsBody* other, LKPhysicsVector* anchorA, LKPhysicsVector* anchorB, float min, float max);
    LKPivotJoint* pivotJoint(LKPhysicsBody* other);
    LKPivotJoint* pivotJoint(LKPhysicsBody* other, LKPhysicsVector* anchorA, LKPhysicsVector* anchorB);
    LKPivotJoint* pivotJoint(LKPhysicsBody* other, LKPhysicsVector* pivot);
    LKDampedSpringJoint* dampedSpringJoint(LKPhysicsBody* other, float restLength, float stiffness, float damping);
    LKDampedSpringJoint* dampedSpringJoint(LKPhysicsBody* other, LKPhysicsVector* anchorA, LKPhysicsVector* anchorB,
        float restLength, float stiffness, float damping);
    // Nulls and duplicates are ignored. Joint creation calls this on both bodies.
    void addJoint(LKJoint* joint);
    void removeJoint(LKJoint* joint);
    void breakAllJoints();
    void breakJointByType(int type);
    lark::LKArray* getJointsWith(LKPhysicsBody* other);

    LKPhysicsBody(const LKPhysicsBody&) = delete;
    LKPhysicsBody& operator=(const LKPhysicsBody&) = delete;

private:
    // Private so bodies come only from the factories, which autorelease them.
    LKPhysicsBody(LKPhysicsWorld* world, cpBody* body, bool isStatic, bool ownsBody);
    static LKPhysicsBody* wrap(LKPhysicsWorld* world, cpBody* body, bool isStatic, bool ownsBody);
    // Whether the body may be used: its world lives. Logs the refusal otherwise.
    bool usable(const char* operation) const;
    // True only while a world exists and reports itself locked.
    bool worldLocked() const;
    LKPhysicsShape* attach(LKPhysicsShape* shape);
    bool canJoin(LKPhysicsBody* other, const char* operation);
    template <class Joint> Joint* finishJoint(Joint* joint);

    // Retained. Every access to the world goes through it, and getWorld returns null once the
    // world is gone.
    LKPhysicsWorldLink* m_link;
    // Freed in the destructor only when m_ownsBody is set.
    cpBody* m_body;
    lark::LKArray* m_shapes;
    lark::LKArray* m_joints;
    lark::LKNode* m_node;
    int m_tag;
    std::string m_name;
    // Last state asked for by sleep() or activate(), which update() re-applies.
    bool m_sleepRequested;
    bool m_static;
    // False only for a wrapper over the space's default static body.
    bool m_ownsBody;
    float m_velocityLimit;
    float m_angleVelocityLimit;
};
