#pragma once
// A draw node that draws the shapes and joints of one world's space every frame in fixed
// colours, so that a world can be inspected on screen.

#include "render/LKDrawNode.h"

class LKPhysicsWorldLink;
class LKPhysicsWorld;

class LKPhysicsDebugNode : public lark::LKDrawNode {
public:
    // Draws the world's space while the world lives, nothing afterwards.
    static LKPhysicsDebugNode* create(LKPhysicsWorld* world);
    ~LKPhysicsDebugNode() override;
    void draw() override;
    // Gathers this frame's primitives without rendering them.
    void gather();

private:
    LKPhysicsDebugNode() : m_link(nullptr) {}
    LKPhysicsWorldLink* m_link;
};
