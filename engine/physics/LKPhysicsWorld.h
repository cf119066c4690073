#pragma once
// A scene-graph node that owns one rigid-body space: it keeps the bodies that scripts put into
// it, steps the space once per frame at a fixed interval, moves the bodies' nodes after the step,
// postpones what the library refuses while it steps, and hands collisions between two collision
// types to Lua handlers.

#include "scene/LKNode.h"

#include <map>
#include <vector>

struct cpSpace;
struct cpBody;
struct cpArbiter;
class LKPhysicsBody;
class LKPhysicsShape;
class LKPhysicsDebugNode;
class LKPhysicsCollisionProxy;
class LKJoint;

namespace lark {
class LKArray;
class LKPointArray;
}

class LKPhysicsWorld;

// What bodies, shapes, joints and debug nodes hold of their world: it reads null once the world
// is gone, after which they do nothing.
class LKPhysicsWorldLink : public lark::LKObject {
public:
    LKPhysicsWorld* world = nullptr;
};

class LKPhysicsWorld : public lark::LKNode {
public:
    static LKPhysicsWorld* create();
    static LKPhysicsWorld* create(float gravityX, float gravityY);
    LKPhysicsWorld();
    ~LKPhysicsWorld() override;
    bool init() override;

    cpSpace* getSpace() { return m_space; }
    LKPhysicsWorldLink* getLink() { return m_link; }
    float getStepInterval() const { return m_stepInterval; }
    void getGravity(float* x, float* y);
    void setGravity(float x, float y);
    float getDamping();
    void setDamping(float damping);
    float getIdleSpeedThreshold();
    void setIdleSpeedThreshold(float threshold);
    bool isLocked();

    void addBody(LKPhysicsBody* body);
    void removeBody(LKPhysicsBody* body, bool unbindNode = true);
    void removeBodyByTag(int tag, bool unbindNode = true);
    void removeAllBodies(bool unbindNode = true);
    lark::LKArray* getAllBodies() { return m_allBodies; }
    LKPhysicsBody* getBodyByTag(int tag);
    LKPhysicsBody* getBodyByCpBody(cpBody* body);

    void addShape(LKPhysicsShape* shape);
    void removeShape(LKPhysicsShape* shape);
    // Joints enter the space once both bodies are in it; while the world is locked they wait
    // for the end of the step.
    void addJoint(LKJoint* joint);
    void removeJoint(LKJoint* joint);

    void start();
    void stop();
    virtual void step(float dt);
    void update(float dt) override;
    void onExit() override;

    void addCollisionScriptListener(int handler, int collisionTypeA, int collisionTypeB);
    void removeCollisionScriptListener(int collisionTypeA, int collisionTypeB);
    void removeAllCollisionListeners();
    // Registers a ready-made proxy for its pair, replacing the pair's earlier listener.
    void addCollisionListener(LKPhysicsCollisionProxy* proxy);

    LKPhysicsDebugNode* createDebugNode();

    LKPhysicsBody* createCircleBody(float mass, float radius, float offsetX, float offsetY);
    LKPhysicsBody* createBoxBody(float mass, float width, float height);
    LKPhysicsBody* createPolygonBody(float mass, lark::LKPointArray* vertexes, float offsetX, float offsetY);
    LKPhysicsBody* createPolygonBody(float mass, int count, const lark::LKPoint* vertexes, float offsetX, float offsetY);
    LKPhysicsBody* createPolygonBody(float mass, int tableIndex, float offsetX, float offsetY);

    static bool collisionBeginCallback(cpArbiter* arbiter, cpSpace* space, void* data);
    static bool collisionPreSolveCallback(cpArbiter* arbiter, cpSpace* space, void* data);
    static void collisionPostSolveCallback(cpArbiter* arbiter, cpSpace* space, void* data);
    static void collisionSeparateCallback(cpArbiter* arbiter, cpSpace* space, void* data);

    LKPhysicsWorld(const LKPhysicsWorld&) = delete;
    LKPhysicsWorld& operator=(const LKPhysicsWorld&) = delete;

private:
    // The engine body and its shapes and joints enter or leave the space.
    void enterSpace(LKPhysicsBody* body);
    void leaveSpace(LKPhysicsBody* body);
    void syncJoint(LKJoint* joint);
    void applyPendingListeners();
    void applyPendingJoints();
    LKPhysicsBody* createBodyFor(float mass, float moment, const char* operation);

    cpSpace* m_space;
    float m_stepInterval;
    std::map<cpBody*, LKPhysicsBody*> m_bodies;
    lark::LKArray* m_allBodies;
    lark::LKArray* m_pendingBodyRemovals;
    lark::LKArray* m_pendingShapeRemovals;
    lark::LKArray* m_pendingBodyAdditions;
    lark::LKArray* m_pendingShapeAdditions;
    lark::LKArray* m_listeners;
    // Listener changes and joints made or broken during a step, applied when it ends; a queued
    // listener is held, so one removed during its own callback lives until then.
    struct ListenerChange {
        LKPhysicsCollisionProxy* proxy; // retained; null: remove the pair (all pairs when every is set)
        int typeA;
        int typeB;
        bool every;
    };
    std::vector<ListenerChange> m_pendingListeners;
    lark::LKArray* m_pendingJoints;
    LKPhysicsWorldLink* m_link;
    bool m_stepping;
};
