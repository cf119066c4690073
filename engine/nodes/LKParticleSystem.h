#pragma once
// The particle emitter behind every particle effect: a pool of particles of fixed size, emitted at a
// steady rate while active, aged every frame, moved by gravity or around the source at a changing
// radius, and handed with their drawing positions to the subclass that turns them into quads.

#include "base/LKGeometry.h"
#include "base/LKTypes.h"
#include "render/LKTextureProtocol.h"
#include "scene/LKNode.h"

namespace lark {

class LKDictionary;
class LKParticleBatchNode;
class LKTexture2D;

enum {
    // An emitter that never stops by itself.
    kLKParticleDurationInfinity = -1,
    // An end size that keeps the start size.
    kLKParticleStartSizeEqualToEndSize = -1,
    // An end radius that keeps the start radius.
    kLKParticleStartRadiusEqualToEndRadius = -1,
    kParticleStartSizeEqualToEndSize = kLKParticleStartSizeEqualToEndSize,
    kParticleDurationInfinity = kLKParticleDurationInfinity,
};

enum {
    // Gravity, speed, radial and tangential acceleration.
    kLKParticleModeGravity,
    // Particles circle the source at a changing radius.
    kLKParticleModeRadius,
};

typedef enum {
    // Live particles stay where they are in the world when the emitter moves.
    kLKPositionTypeFree,
    // Live particles stay in place relative to the emitter's parent.
    kLKPositionTypeRelative,
    // Live particles move with the emitter.
    kLKPositionTypeGrouped,
} tLKPositionType;

// One particle.
struct sLKParticle {
    // Offset from the emitter's origin, before the position-type correction.
    LKPoint pos;
    // Where the emitter was at birth (free: its origin in the world; relative: its position).
    LKPoint startPos;
    lkColor4F color;
    lkColor4F deltaColor;
    float size;
    float deltaSize;
    float rotation;
    float deltaRotation;
    float timeToLive;
    // The quad inside the system's range of a batch atlas.
    unsigned int atlasIndex;

    struct {
        LKPoint dir;
        float radialAccel;
        float tangentialAccel;
    } modeA;

    struct {
        float angle;
        float degreesPerSecond;
        float radius;
        float deltaRadius;
    } modeB;
};
typedef sLKParticle tLKParticle;

class LKParticleSystem : public LKNode, public LKTextureProtocol {
public:
    LKParticleSystem();
    ~LKParticleSystem() override;

    // Bytes the embedded texture of a description may inflate to (16 MiB by default); a larger one
    // fails the read.
    static unsigned int getEmbeddedImageLimit();
    static void setEmbeddedImageLimit(unsigned int bytes);

    // 150 particles, through the virtual initWithTotalParticles.
    bool init() override;
    // A count above the quad cap is refused as a failed allocation: nothing changes, the system
    // releases itself when nothing else holds it, and false comes back.
    virtual bool initWithTotalParticles(unsigned int numberOfParticles);
    // Reads a particle description (a property list) through the search paths. A file that cannot be
    // read logs why, once per name.
    bool initWithFile(const char* plistFile);
    bool initWithDictionary(LKDictionary* dictionary);
    // Texture names without a folder are looked up in the directory (ending in "/"); null leaves
    // them as written.
    bool initWithDictionary(LKDictionary* dictionary, const char* dirname);

    bool addParticle();
    void initParticle(sLKParticle* particle);
    void stopSystem();
    // Every live particle dies in the next update; emission starts again from elapsed 0.
    void resetSystem();
    bool isFull();

    // Hands one live particle and its drawing position to the subclass; nothing here.
    virtual void updateQuadWithParticle(sLKParticle* particle, const LKPoint& newPosition);
    // After each update of a self-drawing system; nothing here.
    virtual void postStep();

    void update(float dt) override;
    virtual void updateWithNoTime();

    virtual LKParticleBatchNode* getBatchNode();
    // Not retained; numbers the particle slots 0 to total - 1 when the value is a batch node.
    virtual void setBatchNode(LKParticleBatchNode* batchNode);
    virtual unsigned int getAtlasIndex();
    virtual void setAtlasIndex(unsigned int atlasIndex);
    virtual unsigned int getParticleCount();

    virtual float getDuration();
    virtual void setDuration(float duration);
    virtual const LKPoint& getSourcePosition();
    virtual void setSourcePosition(const LKPoint& sourcePosition);
    virtual const LKPoint& getPosVar();
    virtual void setPosVar(const LKPoint& posVar);
    virtual float getLife();
    virtual void setLife(float life);
    virtual float getLifeVar();
    virtual void setLifeVar(float lifeVar);
    virtual float getAngle();
    virtual void setAngle(float angle);
    virtual float getAngleVar();
    virtual void setAngleVar(float angleVar);

    // Gravity mode.
    virtual const LKPoint& getGravity();
    virtual void setGravity(const LKPoint& gravity);
    virtual float getSpeed();
    virtual void setSpeed(float speed);
    virtual float getSpeedVar();
    virtual void setSpeedVar(float speedVar);
    virtual float getTangentialAccel();
    virtual void setTangentialAccel(float tangentialAccel);
    virtual float getTangentialAccelVar();
    virtual void setTangentialAccelVar(float tangentialAccelVar);
    virtual float getRadialAccel();
    virtual void setRadialAccel(float radialAccel);
    virtual float getRadialAccelVar();
    virtual void setRadialAccelVar(float radialAccelVar);
    virtual bool getRotationIsDir();
    virtual void setRotationIsDir(bool rotationIsDir);

    // Radius mode.
    virtual float getStartRadius();
    virtual void setStartRadius(float startRadius);
    virtual float getStartRadiusVar();
    virtual void setStartRadiusVar(float startRadiusVar);
    virtual float getEndRadius();
    virtual void setEndRadius(float endRadius);
    virtual float getEndRadiusVar();
    virtual void setEndRadiusVar(float endRadiusVar);
    virtual float getRotatePerSecond();
    virtual void setRotatePerSecond(float degrees);
    virtual float getRotatePerSecondVar();
    virtual void setRotatePerSecondVar(float degrees);

    virtual bool isActive();
    virtual bool isBlendAdditive();
    virtual void setBlendAdditive(bool additive);

    virtual float getStartSize();
    virtual void setStartSize(float startSize);
    virtual float getStartSizeVar();
    virtual void setStartSizeVar(float sizeVar);
    virtual float getEndSize();
    virtual void setEndSize(float endSize);
    virtual float getEndSizeVar();
    virtual void setEndSizeVar(float sizeVar);
    virtual const lkColor4F& getStartColor();
    virtual void setStartColor(const lkColor4F& color);
    virtual const lkColor4F& getStartColorVar();
    virtual void setStartColorVar(const lkColor4F& color);
    virtual const lkColor4F& getEndColor();
    virtual void setEndColor(const lkColor4F& color);
    virtual const lkColor4F& getEndColorVar();
    virtual void setEndColorVar(const lkColor4F& color);
    virtual float getStartSpin();
    virtual void setStartSpin(float spin);
    virtual float getStartSpinVar();
    virtual void setStartSpinVar(float spinVar);
    virtual float getEndSpin();
    virtual void setEndSpin(float endSpin);
    virtual float getEndSpinVar();
    virtual void setEndSpinVar(float endSpinVar);
    virtual float getEmissionRate();
    virtual void setEmissionRate(float rate);
    virtual unsigned int getTotalParticles();
    // Here only a count the pool holds is taken; the quad system reallocates. In a batch the
    // system's range follows the count (or the count stays when the batch has no room for it).
    virtual void setTotalParticles(unsigned int totalParticles);

    LKTexture2D* getTexture() override;
    // Retains the new texture and updates the blend function.
    void setTexture(LKTexture2D* texture) override;
    lkBlendFunc getBlendFunc() override;
    void setBlendFunc(lkBlendFunc blendFunc) override;
    virtual void updateBlendFunc();
    void setOpacityModifyRGB(bool value) override;
    virtual bool getOpacityModifyRGB();

    virtual float getTimeScale();
    virtual void setTimeScale(float scale);
    virtual tLKPositionType getPositionType();
    virtual void setPositionType(tLKPositionType type);
    virtual bool isAutoRemoveOnFinish();
    virtual void setAutoRemoveOnFinish(bool autoRemove);
    virtual int getEmitterMode();
    virtual void setEmitterMode(int mode);

    // The live particles, packed at the front of the pool; for tests and tools.
    const sLKParticle* getParticles() const { return m_pParticles; }

    LKParticleSystem(const LKParticleSystem&) = delete;
    LKParticleSystem& operator=(const LKParticleSystem&) = delete;

private:
    // The reading of initWithDictionary; the file name, when there is one, goes into its log lines.
    bool readDescription(LKDictionary* dictionary, const char* dirname, const char* fileName);

protected:
    // The creation contract of a failed allocation: the system releases itself, but only when the
    // caller's reference is the only one (a system held by a pool, a parent or a creating function
    // stays alive).
    void releaseAfterFailedInit();
    // Whether a pool of this count can be made at all: within the quad cap.
    static bool acceptsParticleCount(unsigned int count);
    // In a batch, slot i draws the quad i of the system's range.
    void numberAtlasIndices();
    // In a batch, makes the system's range as long as the coming total before it changes; the range
    // is cleared and the live particles go. False when the batch has no room: nothing changes.
    bool followTotalInBatch(unsigned int totalParticles);

    float m_fElapsed;

    struct {
        LKPoint gravity;
        float speed;
        float speedVar;
        float tangentialAccel;
        float tangentialAccelVar;
        float radialAccel;
        float radialAccelVar;
        bool rotationIsDir;
    } modeA;

    struct {
        float startRadius;
        float startRadiusVar;
        float endRadius;
        float endRadiusVar;
        float rotatePerSecond;
        float rotatePerSecondVar;
    } modeB;

    sLKParticle* m_pParticles;
    float m_fEmitCounter;
    // During an update the particle being processed; after it the number updated, which is the
    // number of quads to draw.
    unsigned int m_uParticleIdx;
    // Not retained.
    LKParticleBatchNode* m_pBatchNode;
    unsigned int m_uAtlasIndex;
    unsigned int m_uAllocatedParticles;
    bool m_bIsActive;
    unsigned int m_uParticleCount;
    float m_fDuration;
    LKPoint m_tSourcePosition;
    LKPoint m_tPosVar;
    float m_fLife;
    float m_fLifeVar;
    float m_fAngle;
    float m_fAngleVar;
    float m_fStartSize;
    float m_fStartSizeVar;
    float m_fEndSize;
    float m_fEndSizeVar;
    lkColor4F m_tStartColor;
    lkColor4F m_tStartColorVar;
    lkColor4F m_tEndColor;
    lkColor4F m_tEndColorVar;
    float m_fStartSpin;
    float m_fStartSpinVar;
    float m_fEndSpin;
    float m_fEndSpinVar;
    float m_fEmissionRate;
    unsigned int m_uTotalParticles;
    // Retained.
    LKTexture2D* m_pTexture;
    lkBlendFunc m_tBlendFunc;
    float m_fTimeScale;
    tLKPositionType m_ePositionType;
    bool m_bIsAutoRemoveOnFinish;
    int m_nEmitterMode;
};

} // namespace lark
