#pragma once
// One collision shape of a body; it frees its engine shape, which by then has left the space.

#include "base/LKObject.h"

struct cpShape;

class LKPhysicsShape : public lark::LKObject {
public:
    enum Kind { Circle, Segment, Polygon };

    // Takes ownership of the engine shape; null for null.
    static LKPhysicsShape* create(cpShape* shape, Kind kind);
    ~LKPhysicsShape() override;

    cpShape* getShape() { return m_shape; }
    Kind getKind() const { return m_kind; }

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
    // A bit mask of layers; -1 is all of them.
    int getCollisionLayers();
    void setCollisionLayers(int layers);

    LKPhysicsShape(const LKPhysicsShape&) = delete;
    LKPhysicsShape& operator=(const LKPhysicsShape&) = delete;

private:
    LKPhysicsShape(cpShape* shape, Kind kind) : m_shape(shape), m_kind(kind) {}
    void wakeBody();

    cpShape* m_shape;
    Kind m_kind;
};
