#pragma once
// Ready-made particle effects: quad particle systems whose initialiser fills the emitter settings
// with fixed values and a small built-in soft-disc texture. Positions and spreads are taken from
// the director's window size when the effect is initialised.

#include "nodes/LKParticleSystemQuad.h"

namespace lark {

// A fire rising from the bottom centre of the window.
class LKParticleFire : public LKParticleSystemQuad {
public:
    enum { kDefaultTotalParticles = 250 };

    LKParticleFire();
    ~LKParticleFire() override;

    // Autoreleased; null when the initialiser fails.
    static LKParticleFire* create();
    static LKParticleFire* createWithTotalParticles(unsigned int numberOfParticles);

    bool init() override;
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

// Sparks thrown up from the window's centre that fall back.
class LKParticleFireworks : public LKParticleSystemQuad {
public:
    enum { kDefaultTotalParticles = 1500 };

    LKParticleFireworks();
    ~LKParticleFireworks() override;

    // Autoreleased; null when the initialiser fails.
    static LKParticleFireworks* create();
    static LKParticleFireworks* createWithTotalParticles(unsigned int numberOfParticles);

    bool init() override;
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

// A glowing ball at the window's centre.
class LKParticleSun : public LKParticleSystemQuad {
public:
    enum { kDefaultTotalParticles = 350 };

    LKParticleSun();
    ~LKParticleSun() override;

    // Autoreleased; null when the initialiser fails.
    static LKParticleSun* create();
    static LKParticleSun* createWithTotalParticles(unsigned int numberOfParticles);

    bool init() override;
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

// A blue spiral at the window's centre.
class LKParticleGalaxy : public LKParticleSystemQuad {
public:
    enum { kDefaultTotalParticles = 200 };

    LKParticleGalaxy();
    ~LKParticleGalaxy() override;

    // Autoreleased; null when the initialiser fails.
    static LKParticleGalaxy* create();
    static LKParticleGalaxy* createWithTotalParticles(unsigned int numberOfParticles);

    bool init() override;
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

// Petal-like swirls at the window's centre.
class LKParticleFlower : public LKParticleSystemQuad {
public:
    enum { kDefaultTotalParticles = 250 };

    LKParticleFlower();
    ~LKParticleFlower() override;

    // Autoreleased; null when the initialiser fails.
    static LKParticleFlower* create();
    static LKParticleFlower* createWithTotalParticles(unsigned int numberOfParticles);

    bool init() override;
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

// A ball with a tail blown up and to the left.
class LKParticleMeteor : public LKParticleSystemQuad {
public:
    enum { kDefaultTotalParticles = 150 };

    LKParticleMeteor();
    ~LKParticleMeteor() override;

    // Autoreleased; null when the initialiser fails.
    static LKParticleMeteor* create();
    static LKParticleMeteor* createWithTotalParticles(unsigned int numberOfParticles);

    bool init() override;
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

// A slow spiral of grey particles.
class LKParticleSpiral : public LKParticleSystemQuad {
public:
    enum { kDefaultTotalParticles = 500 };

    LKParticleSpiral();
    ~LKParticleSpiral() override;

    // Autoreleased; null when the initialiser fails.
    static LKParticleSpiral* create();
    static LKParticleSpiral* createWithTotalParticles(unsigned int numberOfParticles);

    bool init() override;
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

// One burst of particles in every direction, emitted within a tenth of a second.
class LKParticleExplosion : public LKParticleSystemQuad {
public:
    enum { kDefaultTotalParticles = 700 };

    LKParticleExplosion();
    ~LKParticleExplosion() override;

    // Autoreleased; null when the initialiser fails.
    static LKParticleExplosion* create();
    static LKParticleExplosion* createWithTotalParticles(unsigned int numberOfParticles);

    bool init() override;
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

// Grey smoke rising from the bottom centre.
class LKParticleSmoke : public LKParticleSystemQuad {
public:
    enum { kDefaultTotalParticles = 200 };

    LKParticleSmoke();
    ~LKParticleSmoke() override;

    // Autoreleased; null when the initialiser fails.
    static LKParticleSmoke* create();
    static LKParticleSmoke* createWithTotalParticles(unsigned int numberOfParticles);

    bool init() override;
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

// Flakes falling over the whole width of the window.
class LKParticleSnow : public LKParticleSystemQuad {
public:
    enum { kDefaultTotalParticles = 700 };

    LKParticleSnow();
    ~LKParticleSnow() override;

    // Autoreleased; null when the initialiser fails.
    static LKParticleSnow* create();
    static LKParticleSnow* createWithTotalParticles(unsigned int numberOfParticles);

    bool init() override;
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

// Drops falling over the whole width of the window.
class LKParticleRain : public LKParticleSystemQuad {
public:
    enum { kDefaultTotalParticles = 1000 };

    LKParticleRain();
    ~LKParticleRain() override;

    // Autoreleased; null when the initialiser fails.
    static LKParticleRain* create();
    static LKParticleRain* createWithTotalParticles(unsigned int numberOfParticles);

    bool init() override;
    bool initWithTotalParticles(unsigned int numberOfParticles) override;
};

} // namespace lark
