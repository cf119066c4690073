/*
 * Declares the handler side of collisions between two collision types. The world installs one
 * proxy as the engine's handler for its pair of types. For each phase it wraps the engine's
 * arbiter in a fresh event and calls the matching delegate method. Begin and pre-solve return a
 * bool that goes back to the engine as the callback's result. The event keeps a link to the world
 * rather than the world itself, and the world clears that link when it is destroyed.
 */
#pragma once
// Collisions between two collision types: the delegate interface, the proxy that forwards them
// to a Lua handler, and the event that describes one contact during one callback.

#include "base/LKGeometry.h"
#include "base/LKObject.h"

struct cpArbiter;
struct cpBody;
class LKPhysicsBody;
class LKPhysicsWorld;
class LKPhysicsWorldLink;
class LKPhysicsCollisionEvent;

class LKPhysicsCollisionDelegate {
public:
    virtual ~LKPhysicsCollisionDelegate() {}
    // The defaults return true, which the world's callbacks pass back to the engine unchanged.
    virtual bool collisionBegin(LKPhysicsCollisionEvent*) { return true; }
    virtual bool collisionPreSolve(LKPhysicsCollisionEvent*) { return true; }
    virtual void collisionPostSolve(LKPhysicsCollisionEvent*) {}
    virtual void collisionSeparate(LKPhysicsCollisionEvent*) {}
};

class LKPhysicsCollisionProxy : public LKPhysicsCollisionDelegate, public lark::LKObject {
public:
    static LKPhysicsCollisionProxy* createWithScriptHandler(
        LKPhysicsWorld* world, int handler, int collisionTypeA, int collisionTypeB);
    ~LKPhysicsCollisionProxy() override;

    LKPhysicsWorld* getWorld() const { return m_world; }
    int getScriptHandler() const { return m_handler; }
    int getCollisionTypeA() const { return m_typeA; }
    int getCollisionTypeB() const { return m_typeB; }

    bool collisionBegin(LKPhysicsCollisionEvent* event) override;
    bool collisionPreSolve(LKPhysicsCollisionEvent* event) override;
    void collisionPostSolve(LKPhysicsCollisionEvent* event) override;
    void collisionSeparate(LKPhysicsCollisionEvent* event) override;

protected:
    // Protected, so outside code gets proxies from createWithScriptHandler.
    LKPhysicsCollisionProxy(LKPhysicsWorld* world, int handler, int typeA, int typeB)
        : m_world(world), m_handler(handler), m_typeA(typeA), m_typeB(typeB)
    {
    }

private:
    int callHandler(const char* phase, LKPhysicsCollisionEvent* event);

    LKPhysicsWorld* m_world;
    int m_handler;
    int m_typeA;
    int m_typeB;
};

// Its contact record is valid only during the callback that made it; afterwards the event is
// inert: its getters give zeros and its setters do nothing.
class LKPhysicsCollisionEvent : public lark::LKObject {
public:
    static LKPhysicsCollisionEvent* create(LKPhysicsWorld* world, cpArbiter* arbiter);
    ~LKPhysicsCollisionEvent() override;

    LKPhysicsWorld* getWorld() const;
    LKPhysicsBody* getBody1();
    LKPhysicsBody* getBody2();
    bool isFirstContact();
    float getElasticity();
    void setElasticity(float elasticity);
    float getFriction();
    void setFriction(float friction);
    lark::LKPoint getSurfaceVelocities();
    void getSurfaceVelocities(float* x, float* y);
    void setSurfaceVelocities(float x, float y);
    void setSurfaceVelocities(const lark::LKPoint& velocity);
    int getCount();
    lark::LKPoint getNormal(int index);
    void getNormal(int index, float* x, float* y);
    lark::LKPoint getPoint(int index);
    void getPoint(int index, float* x, float* y);
    float getDepth(int index);
    void* getUserData();
    void setUserData(void* data);

    // The callback is over.
    void invalidate() { m_arbiter = nullptr; }
    // Gives null once invalidate has run.
    cpArbiter* getArbiter() { return m_arbiter; }

private:
    LKPhysicsCollisionEvent(LKPhysicsWorld* world, cpArbiter* arbiter);
    bool validIndex(int index);

    // A link rather than the world, so the event can outlive the world: the world sets the link's
    // world to null when it is destroyed.
    LKPhysicsWorldLink* m_link;
    cpArbiter* m_arbiter;
    cpBody* m_body1;
    cpBody* m_body2;
};
