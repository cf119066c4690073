/*
 * Eleven ready-made particle effects built on LKParticleSystemQuad. Each class's initialiser first
 * runs the base initialiser, which makes the particle pool, and then copies one fixed Preset into
 * the emitter through applyPreset. A Preset is a plain table of values. applyPreset turns its
 * window fractions into points using the director's window size at that moment, and turns the
 * total particle count into an emission rate. Every effect runs in gravity mode with free
 * positioning. All of them share one soft-disc texture, decoded from the embedded PNG on first use
 * and kept in the texture cache under a fixed key.
 */
#include "nodes/LKParticleExamples.h"

#include "platform/LKImage.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureCache.h"
#include "scene/LKDirector.h"

namespace lark {

namespace {

// A 32 x 32 white RGBA image whose alpha falls from the centre, 255 x (1 - smoothstep(d / 14)) at a
// distance of d pixels, as a PNG file.
const unsigned char kSoftDiscPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x20, 0x08, 0x06, 0x00, 0x00, 0x00, 0x73, 0x7a, 0x7a,
    0xf4, 0x00, 0x00, 0x01, 0xf1, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0xdd, 0x97, 0xad, 0x6b, 0x02,
    0x71, 0x18, 0xc7, 0x55, 0x0e, 0x95, 0x81, 0x87, 0x82, 0xa2, 0x45, 0x84, 0x31, 0x0e, 0xe3, 0x05,
    0xc1, 0x70, 0x60, 0x39, 0x30, 0x0e, 0x06, 0xc2, 0x25, 0xf3, 0x81, 0x41, 0x30, 0x18, 0x85, 0x45,
    0xcb, 0x85, 0x55, 0xab, 0xc1, 0xbc, 0x62, 0xb1, 0x98, 0xec, 0x16, 0xff, 0x00, 0x9b, 0xc9, 0x66,
    0x1b, 0xee, 0x7b, 0xf0, 0xb1, 0x38, 0x45, 0x07, 0x63, 0x77, 0x5b, 0xf8, 0x94, 0x87, 0xe7, 0xf9,
    0x3e, 0x2f, 0xbf, 0x97, 0xfb, 0x5d, 0xe2, 0x78, 0x3c, 0x26, 0xa2, 0x24, 0xf1, 0x97, 0x0b, 0x48,
    0x9e, 0xf1, 0x2b, 0x05, 0xa4, 0x84, 0x21, 0xd2, 0x22, 0x23, 0xb2, 0x90, 0xc1, 0x66, 0xe0, 0xf3,
    0xe3, 0x05, 0xa4, 0x48, 0xf0, 0x20, 0x4c, 0x51, 0x10, 0x45, 0x51, 0x82, 0x22, 0x36, 0x13, 0x9f,
    0xf4, 0xbd, 0x85, 0xdc, 0x33, 0x66, 0x03, 0xd1, 0xbc, 0x28, 0x8b, 0xaa, 0x78, 0x14, 0x96, 0xa8,
    0x83, 0x85, 0xad, 0x8a, 0x4f, 0x9e, 0x18, 0xe3, 0xd6, 0xf2, 0xdc, 0x4a, 0x1e, 0x76, 0x92, 0xa3,
    0xcb, 0x1a, 0xc9, 0x6c, 0xd1, 0x14, 0x8e, 0x68, 0x81, 0x83, 0xcd, 0xc6, 0xa7, 0x46, 0x4c, 0x0e,
    0x8d, 0xe4, 0x77, 0x0b, 0x38, 0x25, 0x0f, 0x47, 0x5a, 0x11, 0x4f, 0x88, 0x87, 0x89, 0xda, 0xe2,
    0x59, 0x74, 0x84, 0x07, 0x1d, 0x6c, 0x6d, 0x7c, 0x6c, 0x62, 0x2a, 0x68, 0x5c, 0x2d, 0xe2, 0x5a,
    0x01, 0x06, 0xd5, 0x57, 0x18, 0x6f, 0x43, 0xb8, 0xe2, 0x45, 0x74, 0x85, 0x2f, 0xfa, 0x62, 0x00,
    0x7d, 0x6c, 0x5d, 0x7c, 0x5c, 0x62, 0x2c, 0x34, 0x72, 0x68, 0xde, 0x55, 0x40, 0x8a, 0xf5, 0x2b,
    0xd1, 0x45, 0x83, 0xce, 0x3c, 0x92, 0x0c, 0xc5, 0xab, 0x18, 0x8b, 0x00, 0xc6, 0xd8, 0x86, 0xf8,
    0x78, 0xc4, 0x34, 0xd0, 0x28, 0xa1, 0x99, 0xba, 0xa7, 0x80, 0x34, 0x9b, 0xa8, 0xc6, 0x28, 0x5d,
    0x04, 0x7b, 0x62, 0x44, 0xc2, 0x89, 0x98, 0x8a, 0x19, 0x4c, 0xb1, 0x05, 0xf8, 0xf4, 0x88, 0x71,
    0xd1, 0xa8, 0xa1, 0x99, 0xbe, 0x55, 0xc0, 0xa9, 0xfb, 0x32, 0x9b, 0xc9, 0x61, 0xa4, 0x3e, 0xc2,
    0x6f, 0x24, 0x7b, 0x17, 0x0b, 0xb1, 0x84, 0x05, 0xb6, 0x29, 0x3e, 0x23, 0x62, 0x5e, 0xd0, 0xa8,
    0xa3, 0xf9, 0x65, 0x0a, 0x97, 0xd6, 0xde, 0xe4, 0x38, 0xd9, 0x8c, 0xb1, 0xcb, 0x68, 0x03, 0x12,
    0xcc, 0xc5, 0x4a, 0xac, 0xc5, 0x06, 0xd6, 0xd8, 0xe6, 0xf8, 0x04, 0xc4, 0x74, 0xd1, 0xb0, 0xd1,
    0x34, 0xcf, 0xf7, 0xc2, 0xa5, 0xf1, 0x17, 0x38, 0xd3, 0x4d, 0x76, 0xb6, 0xcf, 0xfa, 0x4e, 0xe8,
    0x72, 0x45, 0xd2, 0xad, 0xd8, 0xc1, 0x16, 0xdb, 0x0a, 0x9f, 0x09, 0x31, 0x3e, 0x1a, 0x4d, 0x34,
    0x0b, 0xe7, 0xcb, 0x70, 0x7e, 0xf4, 0x32, 0xdc, 0x6a, 0x16, 0xa3, 0xeb, 0xb0, 0xc3, 0xc7, 0x74,
    0xb6, 0xa0, 0xdb, 0x30, 0xe1, 0x5e, 0x1c, 0x60, 0x8f, 0x6d, 0x8d, 0xcf, 0x94, 0x98, 0x3e, 0x1a,
    0x0e, 0x9a, 0x45, 0x72, 0x24, 0xaf, 0x15, 0x90, 0x65, 0xc7, 0xd6, 0xb9, 0x60, 0x3c, 0x8e, 0x59,
    0xc0, 0x66, 0x5b, 0xd2, 0xe9, 0x8e, 0xc4, 0x1f, 0x70, 0xc0, 0xb6, 0xc1, 0x67, 0x46, 0xcc, 0x00,
    0x8d, 0x16, 0x9a, 0x25, 0x72, 0xc4, 0xb7, 0x80, 0x48, 0x97, 0x20, 0xf2, 0x4d, 0x18, 0x8b, 0x63,
    0x18, 0xf9, 0x45, 0x14, 0xf9, 0x55, 0x1c, 0x8b, 0x8f, 0x51, 0xe4, 0x9f, 0xe3, 0x58, 0x3c, 0x48,
    0x22, 0x7f, 0x92, 0xc5, 0xe2, 0x51, 0x1a, 0x8b, 0x67, 0x79, 0x6c, 0x7e, 0x4c, 0x62, 0xf3, 0x6b,
    0xf6, 0xff, 0xfe, 0x8e, 0x3f, 0x01, 0xb5, 0x1a, 0xac, 0xd5, 0x1f, 0xe1, 0xe6, 0xf5, 0x00, 0x00,
    0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
};

// The cache key for the decoded texture. Any texture already cached under this key is used instead
// of decoding the table again.
const char* const kSoftDiscKey = "__firePngData";

// The shared built-in texture, decoded once and kept by the texture cache; null when it cannot be had.
LKTexture2D* softDiscTexture()
{
    // The cache is looked up first, so every effect after the first reuses the one texture held
    // under kSoftDiscKey.
    LKTextureCache* cache = LKTextureCache::sharedTextureCache();
    if (LKTexture2D* texture = cache->textureForKey(kSoftDiscKey))
        return texture;
    // The image is created with one reference, which is given back below whether or not decoding
    // succeeds. The cache is handed the image only on success.
    LKImage* image = new LKImage();
    LKTexture2D* texture = nullptr;
    // The PNG format is named outright. The table goes in through a const_cast because the
    // decoder's parameter is non-const. When decoding fails nothing is cached, so the next call
    // tries again.
    if (image->initWithImageData(const_cast<unsigned char*>(kSoftDiscPng), static_cast<int>(sizeof(kSoftDiscPng)),
            kFmtPng, 0, 0, 8))
        texture = cache->addUIImage(image, kSoftDiscKey);
    // The image reference is dropped on both paths; a failed decode returns null.
    image->release();
    return texture;
}

// One effect's values; w and h are the window size in points.
struct Preset {
    // Emission time in seconds, handed to setDuration. kExplosion's 0.1 is the only finite value
    // among the presets; the rest pass -1.
    float duration;
    // A constant acceleration in points per second squared. kMeteor's (-200, 200) pushes every
    // particle up and to the left, and snow's (0, -1) barely pulls at all.
    LKPoint gravity;
    float speed, speedVar;
    float radialAccel, radialAccelVar;
    float tangentialAccel, tangentialAccelVar;
    // Launch direction in degrees and its spread. 90 is straight up and -90 (snow, rain) straight
    // down; a spread of 360 sends particles in every direction.
    float angle, angleVar;
    // The position is (w / 2, h x heightFraction + yOffset).
    float heightFraction, yOffset;
    // The position variance is (w x varWidthFraction + varX, varY).
    float varWidthFraction, varX, varY;
    // Seconds a particle lives, plus or minus lifeVar. For snow, 45 ± 15 s gives lives from 30 to
    // 60 s.
    float life, lifeVar;
    float startSize, startSizeVar;
    // The emission rate is total particles / rateDivisor, or fixedRate when the divisor is 0.
    float rateDivisor, fixedRate;
    // Start and end colours, each with a per-channel spread. initParticle clamps every drawn
    // channel to [0, 1], so fire's end colour (0, 0, 0, 1) with zero spread fades each particle to
    // black while it stays opaque.
    lkColor4F startColor, startColorVar, endColor, endColorVar;
    // The final blend choice. It is applied after the texture, so it overrides whatever blend
    // setTexture settles on.
    bool additive;
    // Additive blending set before the texture, so that the texture finds a blend function other
    // than the default.
    bool additiveFirst;
};

// Fire's window fields give a source at (w / 2, 60) with a spread of (40, 20). The flames
// therefore start up to 40 points either side of the bottom centre.
const Preset kFire = { -1, { 0, 0 }, 60, 20, 0, 0, 0, 0, 90, 10, 0, 60, 0, 40, 20, 3, 0.25f, 54, 10, 3, 0, { 0.76f, 0.25f, 0.12f, 1 }, { 0, 0, 0, 0 }, { 0, 0, 0, 1 }, { 0, 0, 0, 0 }, true, false };
const Preset kFireworks = { -1, { 0, -90 }, 180, 50, 0, 0, 0, 0, 90, 20, 0.5f, 0, 0, 0, 0, 3.5f, 1, 8, 2, 3.5f, 0, { 0.5f, 0.5f, 0.5f, 1 }, { 0.5f, 0.5f, 0.5f, 0.1f }, { 0.1f, 0.1f, 0.1f, 0.2f }, { 0.1f, 0.1f, 0.1f, 0.2f }, false, false };
const Preset kSun = { -1, { 0, 0 }, 20, 5, 0, 0, 0, 0, 90, 360, 0.5f, 0, 0, 0, 0, 1, 0.5f, 30, 10, 1, 0, { 0.76f, 0.25f, 0.12f, 1 }, { 0, 0, 0, 0 }, { 0, 0, 0, 1 }, { 0, 0, 0, 0 }, true, true };
const Preset kGalaxy = { -1, { 0, 0 }, 60, 10, -80, 0, 80, 0, 90, 360, 0.5f, 0, 0, 0, 0, 4, 1, 37, 10, 4, 0, { 0.12f, 0.25f, 0.76f, 1 }, { 0, 0, 0, 0 }, { 0, 0, 0, 1 }, { 0, 0, 0, 0 }, true, false };
const Preset kFlower = { -1, { 0, 0 }, 80, 10, -60, 0, 15, 0, 90, 360, 0.5f, 0, 0, 0, 0, 4, 1, 30, 10, 4, 0, { 0.5f, 0.5f, 0.5f, 1 }, { 0.5f, 0.5f, 0.5f, 0.5f }, { 0, 0, 0, 1 }, { 0, 0, 0, 0 }, true, false };
const Preset kMeteor = { -1, { -200, 200 }, 15, 5, 0, 0, 0, 0, 90, 360, 0.5f, 0, 0, 0, 0, 2, 1, 60, 10, 2, 0, { 0.2f, 0.4f, 0.7f, 1 }, { 0, 0, 0.2f, 0.1f }, { 0, 0, 0, 1 }, { 0, 0, 0, 0 }, true, false };
// Spiral's radial -380 pulls each particle back toward the point it started from, while tangential
// 45 turns it. With zero spreads every particle follows the same curve.
const Preset kSpiral = { -1, { 0, 0 }, 150, 0, -380, 0, 45, 0, 90, 0, 0.5f, 0, 0, 0, 0, 12, 0, 20, 0, 12, 0, { 0.5f, 0.5f, 0.5f, 1 }, { 0.5f, 0.5f, 0.5f, 0 }, { 0.5f, 0.5f, 0.5f, 1 }, { 0.5f, 0.5f, 0.5f, 0 }, false, false };
// At 700 / 0.1 = 7000 per second, about 700 particles leave within the tenth of a second before
// update stops emission. Their lives of 5 ± 2 s let the burst fade.
const Preset kExplosion = { 0.1f, { 0, 0 }, 70, 40, 0, 0, 0, 0, 90, 360, 0.5f, 0, 0, 0, 0, 5, 2, 15, 10, 0.1f, 0, { 0.7f, 0.1f, 0.2f, 1 }, { 0.5f, 0.5f, 0.5f, 0 }, { 0.5f, 0.5f, 0.5f, 0 }, { 0.5f, 0.5f, 0.5f, 0 }, false, false };
const Preset kSmoke = { -1, { 0, 0 }, 25, 10, 0, 0, 0, 0, 90, 5, 0, 0, 0, 20, 0, 4, 1, 60, 10, 4, 0, { 0.8f, 0.8f, 0.8f, 1 }, { 0.02f, 0.02f, 0.02f, 0 }, { 0, 0, 0, 1 }, { 0, 0, 0, 0 }, false, false };
// heightFraction 1 and yOffset 10 put the source 10 points above the top edge. varWidthFraction
// 0.5 gives an x spread of w / 2, so flakes start anywhere across the full width. The rate is a
// fixed 10 per second whatever the total.
const Preset kSnow = { -1, { 0, -1 }, 5, 1, 0, 1, 0, 1, -90, 5, 1, 10, 0.5f, 0, 0, 45, 15, 10, 5, 0, 10, { 1, 1, 1, 1 }, { 0, 0, 0, 0 }, { 1, 1, 1, 0 }, { 0, 0, 0, 0 }, false, false };
// Like snow, rain starts across the full width at the top edge. It emits a fixed 20 drops a second
// at 130 ± 30 points per second, with a sideways pull of (10, -10).
const Preset kRain = { -1, { 10, -10 }, 130, 30, 0, 1, 0, 1, -90, 5, 1, 0, 0.5f, 0, 0, 4.5f, 0, 4, 2, 0, 20, { 0.7f, 0.8f, 1, 1 }, { 0, 0, 0, 0 }, { 0.7f, 0.8f, 1, 0.5f }, { 0, 0, 0, 0 }, false, false };

// Writes every preset field into the system through its setters. The spin settings are zeroed and
// rotationIsDir is cleared, so none of the earlier values for them remain. The pool must already
// exist; totalParticles is read only for the emission rate.
void applyPreset(LKParticleSystemQuad* system, const Preset& p, unsigned int totalParticles)
{
    // Only kSun sets this. In LKParticleSystem::updateBlendFunc, a texture turns
    // opacity-modifies-RGB on only under the premultiplied pair. An additive blend already in
    // place therefore leaves it off. For the other additive presets, setTexture may turn it on,
    // and it stays on after the later switch to additive.
    if (p.additiveFirst)
        system->setBlendAdditive(true);
    system->setDuration(p.duration);
    // The presets hold gravity-mode values only; the radius-mode settings are left as the system
    // already has them.
    system->setEmitterMode(kLKParticleModeGravity);
    system->setGravity(p.gravity);
    system->setSpeed(p.speed);
    system->setSpeedVar(p.speedVar);
    system->setRadialAccel(p.radialAccel);
    system->setRadialAccelVar(p.radialAccelVar);
    system->setTangentialAccel(p.tangentialAccel);
    system->setTangentialAccelVar(p.tangentialAccelVar);
    system->setRotationIsDir(false);
    system->setAngle(p.angle);
    system->setAngleVar(p.angleVar);

    // The window size is read once, at initialisation. A later change of window size does not move
    // an effect already made.
    const LKSize window = LKDirector::sharedDirector()->getWinSize();
    // Example: in a 480 x 320 window, snow's source is (240, 330) and fire's is (240, 60).
    system->setPosition(LKPoint(window.width / 2, window.height * p.heightFraction + p.yOffset));
    // Snow in a 480-wide window gets a spread of (240, 0), so x is drawn from 0 to 480.
    system->setPosVar(LKPoint(window.width * p.varWidthFraction + p.varX, p.varY));
    // With free positioning, particles already emitted keep their place in the world when the node
    // moves, because update offsets them by the node's movement since their birth.
    system->setPositionType(kLKPositionTypeFree);

    system->setLife(p.life);
    system->setLifeVar(p.lifeVar);
    system->setStartSize(p.startSize);
    system->setStartSizeVar(p.startSizeVar);
    // This sentinel makes initParticle give every particle a deltaSize of 0, so each particle
    // keeps its start size.
    system->setEndSize(kLKParticleStartSizeEqualToEndSize);
    system->setStartSpin(0);
    system->setStartSpinVar(0);
    system->setEndSpin(0);
    system->setEndSpinVar(0);
    // A zero divisor selects fixedRate. Otherwise the rate scales with the pool:
    // createWithTotalParticles(500) for fire emits 500 / 3 = 166.7 particles per second.
    system->setEmissionRate(
        p.rateDivisor != 0 ? static_cast<float>(totalParticles) / p.rateDivisor : p.fixedRate);
    system->setStartColor(p.startColor);
    system->setStartColorVar(p.startColorVar);
    system->setEndColor(p.endColor);
    system->setEndColorVar(p.endColorVar);

    // When the built-in image cannot be had, the system keeps whatever texture it already had, and
    // the blend below is still set.
    if (LKTexture2D* texture = softDiscTexture())
        system->setTexture(texture);
    // Set last, so this choice is the one that stays.
    system->setBlendAdditive(p.additive);
}

} // namespace

LKParticleFire::LKParticleFire() { }

LKParticleFire::~LKParticleFire() { }

LKParticleFire* LKParticleFire::create()
{
    // init's result decides what createWith hands back.
    return createWith<LKParticleFire>([](LKParticleFire* system) { return system->init(); });
}

LKParticleFire* LKParticleFire::createWithTotalParticles(unsigned int numberOfParticles)
{
    // The count is captured by value, so the lambda can run initWithTotalParticles with it inside
    // createWith.
    return createWith<LKParticleFire>([numberOfParticles](LKParticleFire* system) {
        return system->initWithTotalParticles(numberOfParticles);
    });
}

bool LKParticleFire::init()
{
    // Calls the virtual initWithTotalParticles, so the default of 250 goes through this class's
    // own override and gets the fire preset.
    return initWithTotalParticles(kDefaultTotalParticles);
}

bool LKParticleFire::initWithTotalParticles(unsigned int numberOfParticles)
{
    // When the base refuses, LKParticleSystem::initWithTotalParticles may already have released
    // this object, so nothing of it is touched on that path.
    if (!LKParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    // LKParticleSystem::initWithTotalParticles resets the blend function, emitter mode and
    // position type. The preset goes on after it so that its values are the ones that remain.
    applyPreset(this, kFire, numberOfParticles);
    return true;
}

LKParticleFireworks::LKParticleFireworks() { }

LKParticleFireworks::~LKParticleFireworks() { }

LKParticleFireworks* LKParticleFireworks::create()
{
    return createWith<LKParticleFireworks>([](LKParticleFireworks* system) { return system->init(); });
}

LKParticleFireworks* LKParticleFireworks::createWithTotalParticles(unsigned int numberOfParticles)
{
    return createWith<LKParticleFireworks>([numberOfParticles](LKParticleFireworks* system) {
        return system->initWithTotalParticles(numberOfParticles);
    });
}

bool LKParticleFireworks::init()
{
    // The default 1500 particles with a 3.5 s life give 1500 / 3.5 = 428.6 particles per second.
    return initWithTotalParticles(kDefaultTotalParticles);
}

bool LKParticleFireworks::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!LKParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    applyPreset(this, kFireworks, numberOfParticles);
    return true;
}

LKParticleSun::LKParticleSun() { }

LKParticleSun::~LKParticleSun() { }

LKParticleSun* LKParticleSun::create()
{
    return createWith<LKParticleSun>([](LKParticleSun* system) { return system->init(); });
}

LKParticleSun* LKParticleSun::createWithTotalParticles(unsigned int numberOfParticles)
{
    return createWith<LKParticleSun>([numberOfParticles](LKParticleSun* system) {
        return system->initWithTotalParticles(numberOfParticles);
    });
}

bool LKParticleSun::init()
{
    // 350 particles over a 1 s life give 350 per second.
    return initWithTotalParticles(kDefaultTotalParticles);
}

bool LKParticleSun::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!LKParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    applyPreset(this, kSun, numberOfParticles);
    return true;
}

LKParticleGalaxy::LKParticleGalaxy() { }

LKParticleGalaxy::~LKParticleGalaxy() { }

LKParticleGalaxy* LKParticleGalaxy::create()
{
    return createWith<LKParticleGalaxy>([](LKParticleGalaxy* system) { return system->init(); });
}

LKParticleGalaxy* LKParticleGalaxy::createWithTotalParticles(unsigned int numberOfParticles)
{
    return createWith<LKParticleGalaxy>([numberOfParticles](LKParticleGalaxy* system) {
        return system->initWithTotalParticles(numberOfParticles);
    });
}

bool LKParticleGalaxy::init()
{
    // 200 / 4 = 50 particles per second. The preset's radial -80 and tangential 80 curl each
    // particle round its start.
    return initWithTotalParticles(kDefaultTotalParticles);
}

bool LKParticleGalaxy::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!LKParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    applyPreset(this, kGalaxy, numberOfParticles);
    return true;
}

LKParticleFlower::LKParticleFlower() { }

LKParticleFlower::~LKParticleFlower() { }

LKParticleFlower* LKParticleFlower::create()
{
    return createWith<LKParticleFlower>([](LKParticleFlower* system) { return system->init(); });
}

LKParticleFlower* LKParticleFlower::createWithTotalParticles(unsigned int numberOfParticles)
{
    return createWith<LKParticleFlower>([numberOfParticles](LKParticleFlower* system) {
        return system->initWithTotalParticles(numberOfParticles);
    });
}

bool LKParticleFlower::init()
{
    // 250 / 4 = 62.5 particles per second.
    return initWithTotalParticles(kDefaultTotalParticles);
}

bool LKParticleFlower::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!LKParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    applyPreset(this, kFlower, numberOfParticles);
    return true;
}

LKParticleMeteor::LKParticleMeteor() { }

LKParticleMeteor::~LKParticleMeteor() { }

LKParticleMeteor* LKParticleMeteor::create()
{
    return createWith<LKParticleMeteor>([](LKParticleMeteor* system) { return system->init(); });
}

LKParticleMeteor* LKParticleMeteor::createWithTotalParticles(unsigned int numberOfParticles)
{
    return createWith<LKParticleMeteor>([numberOfParticles](LKParticleMeteor* system) {
        return system->initWithTotalParticles(numberOfParticles);
    });
}

bool LKParticleMeteor::init()
{
    // 150 / 2 = 75 particles per second.
    return initWithTotalParticles(kDefaultTotalParticles);
}

bool LKParticleMeteor::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!LKParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    applyPreset(this, kMeteor, numberOfParticles);
    return true;
}

LKParticleSpiral::LKParticleSpiral() { }

LKParticleSpiral::~LKParticleSpiral() { }

LKParticleSpiral* LKParticleSpiral::create()
{
    return createWith<LKParticleSpiral>([](LKParticleSpiral* system) { return system->init(); });
}

LKParticleSpiral* LKParticleSpiral::createWithTotalParticles(unsigned int numberOfParticles)
{
    return createWith<LKParticleSpiral>([numberOfParticles](LKParticleSpiral* system) {
        return system->initWithTotalParticles(numberOfParticles);
    });
}

bool LKParticleSpiral::init()
{
    // 500 / 12 = 41.7 particles per second.
    return initWithTotalParticles(kDefaultTotalParticles);
}

bool LKParticleSpiral::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!LKParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    applyPreset(this, kSpiral, numberOfParticles);
    return true;
}

LKParticleExplosion::LKParticleExplosion() { }

LKParticleExplosion::~LKParticleExplosion() { }

LKParticleExplosion* LKParticleExplosion::create()
{
    return createWith<LKParticleExplosion>([](LKParticleExplosion* system) { return system->init(); });
}

LKParticleExplosion* LKParticleExplosion::createWithTotalParticles(unsigned int numberOfParticles)
{
    return createWith<LKParticleExplosion>([numberOfParticles](LKParticleExplosion* system) {
        return system->initWithTotalParticles(numberOfParticles);
    });
}

bool LKParticleExplosion::init()
{
    // With the default 700 the rate is 7000 per second, emitted only for the 0.1 s duration.
    return initWithTotalParticles(kDefaultTotalParticles);
}

bool LKParticleExplosion::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!LKParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    applyPreset(this, kExplosion, numberOfParticles);
    return true;
}

LKParticleSmoke::LKParticleSmoke() { }

LKParticleSmoke::~LKParticleSmoke() { }

LKParticleSmoke* LKParticleSmoke::create()
{
    return createWith<LKParticleSmoke>([](LKParticleSmoke* system) { return system->init(); });
}

LKParticleSmoke* LKParticleSmoke::createWithTotalParticles(unsigned int numberOfParticles)
{
    return createWith<LKParticleSmoke>([numberOfParticles](LKParticleSmoke* system) {
        return system->initWithTotalParticles(numberOfParticles);
    });
}

bool LKParticleSmoke::init()
{
    // 200 / 4 = 50 particles per second, rising at 25 ± 10 points per second.
    return initWithTotalParticles(kDefaultTotalParticles);
}

bool LKParticleSmoke::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!LKParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    applyPreset(this, kSmoke, numberOfParticles);
    return true;
}

LKParticleSnow::LKParticleSnow() { }

LKParticleSnow::~LKParticleSnow() { }

LKParticleSnow* LKParticleSnow::create()
{
    return createWith<LKParticleSnow>([](LKParticleSnow* system) { return system->init(); });
}

LKParticleSnow* LKParticleSnow::createWithTotalParticles(unsigned int numberOfParticles)
{
    return createWith<LKParticleSnow>([numberOfParticles](LKParticleSnow* system) {
        return system->initWithTotalParticles(numberOfParticles);
    });
}

bool LKParticleSnow::init()
{
    // The default 700 only sizes the pool. The rate stays at 10 per second, so with lives
    // averaging 45 s about 450 flakes are alive in the steady state.
    return initWithTotalParticles(kDefaultTotalParticles);
}

bool LKParticleSnow::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!LKParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    applyPreset(this, kSnow, numberOfParticles);
    return true;
}

LKParticleRain::LKParticleRain() { }

LKParticleRain::~LKParticleRain() { }

LKParticleRain* LKParticleRain::create()
{
    return createWith<LKParticleRain>([](LKParticleRain* system) { return system->init(); });
}

LKParticleRain* LKParticleRain::createWithTotalParticles(unsigned int numberOfParticles)
{
    return createWith<LKParticleRain>([numberOfParticles](LKParticleRain* system) {
        return system->initWithTotalParticles(numberOfParticles);
    });
}

bool LKParticleRain::init()
{
    // A rate of 20 with a 4.5 s life keeps about 90 of the 1000 slots in use.
    return initWithTotalParticles(kDefaultTotalParticles);
}

bool LKParticleRain::initWithTotalParticles(unsigned int numberOfParticles)
{
    if (!LKParticleSystemQuad::initWithTotalParticles(numberOfParticles))
        return false;
    applyPreset(this, kRain, numberOfParticles);
    return true;
}

} // namespace lark
