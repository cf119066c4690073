/*
 * Declares the reference-counted joint base and its five concrete kinds, each wrapping one library
 * constraint that it owns and frees. Subclasses differ only in which adapter accessors their
 * anchor and extra getters and setters call. The base keeps the bodies, the world link, the type
 * number and the broken flag. A joint is built around a constraint already created, and its
 * setters stop working once it is broken or its world is gone.
 */
#pragma once
// Joints tie two bodies of one world together with one constraint of the library. Both bodies
// list the joint; breaking it takes the constraint out of the space.

#include "base/LKGeometry.h"
#include "base/LKObject.h"

struct cpConstraint;
class LKPhysicsBody;
class LKPhysicsVector;
class LKPhysicsWorld;
class LKPhysicsWorldLink;

// getJointType reports one of these numbers, kept as a plain int; each subclass passes its own
// through the base constructor.
enum JointType {
    UNKNOWN = 0,
    PIN_JOINT = 1,
    SLIDE_JOINT = 2,
    PIVOT_JOINT = 3,
    GROOVE_JOINT = 4,
    DAMPED_SPRING = 5,
    DAMPED_ROTARY_SPRING = 6,
    ROTARY_LIMIT = 7,
    RATCHET_JOINT = 8,
    GEAR_JOINT = 9,
    SIMPLE_MOTOR = 10,
};

// Abstract: every kind must supply both anchor getters and setters, and the getters hand back a
// newly created vector.
class LKJoint : public lark::LKObject {
public:
    ~LKJoint() override;
    virtual cpConstraint* getConstraint() { return m_constraint; }
    virtual int getJointType() { return m_type; }
    // Leaves both bodies' lists and drops the joint's own reference; a second call does nothing.
    virtual void breakJoint();
    virtual LKPhysicsVector* getAnchrA() = 0;
    virtual void setAnchrA(LKPhysicsVector* anchor) = 0;
    virtual LKPhysicsVector* getAnchrB() = 0;
    virtual void setAnchrB(LKPhysicsVector* anchor) = 0;

    LKPhysicsBody* getBodyA() { return m_bodyA; }
    LKPhysicsBody* getBodyB() { return m_bodyB; }
    LKPhysicsWorld* getWorld() const;
    bool isBroken() const { return m_broken; }

    // Copying is deleted because the joint owns its constraint and a link reference, which two
    // copies would each free or release.
    LKJoint(const LKJoint&) = delete;
    LKJoint& operator=(const LKJoint&) = delete;

protected:
    // Only subclasses construct; the constraint may be null, and the joint then gives zeros and
    // ignores setters.
    LKJoint(LKPhysicsBody* a, LKPhysicsBody* b, cpConstraint* constraint, int type);
    // Whether a setter may touch the constraint: its world lives and it is not broken.
    bool usable() const;

    // Held with a reference for the joint's whole life; its world pointer is what usable and
    // getWorld read.
    LKPhysicsWorldLink* m_link;
    // Not owned; both become null when the joint breaks.
    LKPhysicsBody* m_bodyA;
    LKPhysicsBody* m_bodyB;
    // Owned: taken out of its space and freed by the destructor.
    cpConstraint* m_constraint;
    int m_type;
    bool m_broken;

    // Gives LKPhysicsBody access to the protected members and constructor.
    friend class LKPhysicsBody;
};

class LKPinJoint : public LKJoint {
public:
    LKPinJoint(LKPhysicsBody* a, LKPhysicsBody* b, cpConstraint* constraint) : LKJoint(a, b, constraint, PIN_JOINT) {}
    LKPhysicsVector* getAnchrA() override;
    void setAnchrA(LKPhysicsVector* anchor) override;
    LKPhysicsVector* getAnchrB() override;
    void setAnchrB(LKPhysicsVector* anchor) override;
    // Pin distance; reads 0 without a constraint.
    float getDist();
    void setDist(float dist);
};

class LKSlideJoint : public LKJoint {
public:
    LKSlideJoint(LKPhysicsBody* a, LKPhysicsBody* b, cpConstraint* constraint)
        : LKJoint(a, b, constraint, SLIDE_JOINT)
    {
    }
    LKPhysicsVector* getAnchrA() override;
    void setAnchrA(LKPhysicsVector* anchor) override;
    LKPhysicsVector* getAnchrB() override;
    void setAnchrB(LKPhysicsVector* anchor) override;
    // Slide limits, read and written one at a time; each reads 0 without a constraint.
    float getMin();
    void setMin(float min);
    float getMax();
    void setMax(float max);
};

class LKPivotJoint : public LKJoint {
public:
    LKPivotJoint(LKPhysicsBody* a, LKPhysicsBody* b, cpConstraint* constraint)
        : LKJoint(a, b, constraint, PIVOT_JOINT)
    {
    }
    LKPhysicsVector* getAnchrA() override;
    void setAnchrA(LKPhysicsVector* anchor) override;
    LKPhysicsVector* getAnchrB() override;
    void setAnchrB(LKPhysicsVector* anchor) override;
};

class LKDampedSpringJoint : public LKJoint {
public:
    LKDampedSpringJoint(LKPhysicsBody* a, LKPhysicsBody* b, cpConstraint* constraint)
        : LKJoint(a, b, constraint, DAMPED_SPRING)
    {
    }
    LKPhysicsVector* getAnchrA() override;
    void setAnchrA(LKPhysicsVector* anchor) override;
    LKPhysicsVector* getAnchrB() override;
    void setAnchrB(LKPhysicsVector* anchor) override;
};

// No operation makes one; scripts see the class all the same.
class LKGrooveJoint : public LKJoint {
public:
    LKGrooveJoint(LKPhysicsBody* a, LKPhysicsBody* b, cpConstraint* constraint)
        : LKJoint(a, b, constraint, GROOVE_JOINT)
    {
    }
    LKPhysicsVector* getAnchrA() override;
    void setAnchrA(LKPhysicsVector* anchor) override;
    LKPhysicsVector* getAnchrB() override;
    void setAnchrB(LKPhysicsVector* anchor) override;
    // The groove's two ends; getAnchrB gives the point on body B that moves along it, while
    // getAnchrA is always (0, 0).
    LKPhysicsVector* getGrooveA();
    void setGrooveA(LKPhysicsVector* end);
    LKPhysicsVector* getGrooveB();
    void setGrooveB(LKPhysicsVector* end);
};
