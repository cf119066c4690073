#pragma once
// The drawable particle system: each live particle becomes one textured, coloured, possibly rotated
// square, all drawn with one indexed call from a vertex buffer refreshed every frame; or, under a
// particle batch node, written into the batch's atlas instead.

#include "nodes/LKParticleSystem.h"

namespace lark {

class LKSpriteFrame;

class LKParticleSystemQuad : public LKParticleSystem {
public:
    LKParticleSystemQuad();
    ~LKParticleSystemQuad() override;

    // Autoreleased; null when the initialiser fails, the system then destroyed once.
    // 150 particles with the default settings.
    static LKParticleSystemQuad* create();
    // Read from a particle description.
    static LKParticleSystemQuad* create(const char* plistFile);
    static LKParticleSystemQuad* createWithTotalParticles(unsigned int numberOfParticles);

    // Without 32-bit indices from the driver a pool beyond 16,384 particles is clamped to that, with
    // a log line.
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
    void initIndices();
    // The rectangle, in points, of the texture that every particle shows.
    void initTexCoordsWithRect(const LKRect& rect);
    // The whole texture; null leaves the system without one.
    void setTexture(LKTexture2D* texture) override;
    void setTextureWithRect(LKTexture2D* texture, const LKRect& rect);
    // Takes the frame's texture whole; the frame's rectangle and offset are not used.
    void setDisplayFrame(LKSpriteFrame* spriteFrame);

    void updateQuadWithParticle(sLKParticle* particle, const LKPoint& newPosition) override;
    void postStep() override;
    void draw() override;

    // Null makes the system self-drawing again.
    void setBatchNode(LKParticleBatchNode* batchNode) override;
    // A count above the quad cap leaves everything unchanged; otherwise the system is reset.
    void setTotalParticles(unsigned int totalParticles) override;

protected:
    // Runs the initialiser on a new system: autoreleased on success, else destroyed exactly once.
    template <typename System, typename Init> static System* createWith(Init init)
    {
        System* system = new System();
        // Held while the initialiser runs, so that a failed allocation leaves the destruction here.
        system->retain();
        if (init(system)) {
            system->release();
            system->autorelease();
            return system;
        }
        system->unscheduleUpdate();
        system->release();
        system->release();
        return nullptr;
    }

    // What the driver can index: the count, or 16,384 without 32-bit indices.
    static unsigned int drawableCount(unsigned int requested);
    // Own quads and indices for the allocated particles; nothing while batched.
    bool allocMemory();
    void freeMemory();
    void setupVBOandVAO();
    void deleteBuffers();
    // The range of quads this system writes: its own, or its part of the batch atlas.
    lkV3F_C4B_T2F_Quad* quadRange(unsigned int* count);

    lkV3F_C4B_T2F_Quad* m_pQuads;
    // One of the two, by the allocated count: 16-bit up to 16,384 particles.
    unsigned short* m_pIndices;
    unsigned int* m_pWideIndices;
    unsigned int m_uVAOname;
    unsigned int m_pBuffersVBO[2];
    // Points; applied again when the quads are made afresh.
    LKRect m_tTextureRect;
};

} // namespace lark
