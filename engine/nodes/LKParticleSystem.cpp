/*
 * Runs a pool of particles for a scene node. initWithTotalParticles allocates a fixed array, and
 * readDescription fills the emitter settings from a description dictionary, taking the texture
 * from a file or from an embedded base64 image. Each scheduled update advances time by the time
 * scale and emits particles from an accumulating counter. It then moves the live particles in
 * gravity or radius mode and passes each one's drawing position to updateQuadWithParticle, which
 * this class leaves empty. Live particles stay packed at the front of the array. When a batch node
 * draws the system, each particle carries an atlas index inside the range starting at
 * m_uAtlasIndex, and update uploads that range. setTexture and setBlendFunc recompute
 * m_bOpacityModifyRGB from whether the texture's alpha is premultiplied.
 */
#include "nodes/LKParticleSystem.h"

#include "base/LKDictionary.h"
#include "base/LKFileUtils.h"
#include "base/LKPointExtension.h"
#include "base/LKString.h"
#include "base/ZipUtils.h"
#include "base/base64.h"
#include "nodes/LKParticleBatchNode.h"
#include "platform/LKCommon.h"
#include "platform/LKImage.h"
#include "platform/LKLoadFailureLog.h"
#include "platform/LKPropertyList.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureAtlas.h"
#include "render/LKTextureCache.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>

namespace lark {

namespace {

// Converts degrees to radians for the emission angle and for radius mode's turning rate.
const float kDegreesToRadians = 0.017453292f;
// This factor is negative, so the rotation that rotationIsDir derives is minus the direction's
// angle in degrees: a particle moving straight up, where atan2 gives 90 degrees, gets a rotation
// of -90.
const float kRadiansToDegrees = -57.29578f;
// 2^-31: rand() reaches 2^31 - 1.
const float kRandScale = 4.656612873077393e-10f;

// Blend factor values compared against m_tBlendFunc to recognise the premultiplied pair (one, one
// minus source alpha) and the additive pair (source alpha, one).
const unsigned int kGLOne = 1;
const unsigned int kGLSrcAlpha = 0x302;
const unsigned int kGLOneMinusSrcAlpha = 0x303;

// Upper bound in bytes on an embedded image after inflation: 16 MiB unless setEmbeddedImageLimit
// changes it. It is shared by every system and read anew at each decode.
unsigned int s_embeddedImageLimit = 16 * 1024 * 1024;

// A factor in [-1, 1] from the process-wide generator, in single precision.
inline float randomMinus1To1()
{
    // Example: rand() = 0 gives -1, rand() = 2^30 gives 0, and 2^31 - 1 gives just under 1. Each
    // variance in initParticle multiplies one such draw, so a value v with spread s lands in [v -
    // s, v + s].
    return 2.0f * (static_cast<float>(std::rand()) * kRandScale) - 1.0f;
}

inline float clampUnit(float value)
{
    // Keeps drawn colour channels in range: a start of 0.76 with a spread of 0.5 ends up in [0.26,
    // 1], not up to 1.26.
    return clampf(value, 0.0f, 1.0f);
}

// The text under the key, converted as the description format says.
inline int readInt(LKDictionary* dictionary, const char* key)
{
    return dictionary->valueForKey(key)->intValue();
}

inline float readFloat(LKDictionary* dictionary, const char* key)
{
    return dictionary->valueForKey(key)->floatValue();
}

// The embedded image of a description: base64 of gzip or zlib data of an image file. Null when any
// step fails; the buffers are freed on every path.
LKImage* decodeEmbeddedImage(const LKString* text)
{
    unsigned char* decoded = nullptr;
    const int decodedLength = base64Decode(
        reinterpret_cast<const unsigned char*>(text->getCString()), text->length(), &decoded);
    // Empty text and bad base64 both end here. delete[] on a null pointer does nothing, so this
    // one path serves both cases.
    if (!decoded || decodedLength <= 0) {
        delete[] decoded;
        LKLog("LKParticleSystem: the embedded texture is no base64 text");
        return nullptr;
    }

    // One byte past the limit tells a stream that is too long from one that just fits.
    unsigned char* inflated = nullptr;
    unsigned int inflatedLength = 0;
    const unsigned int limit = s_embeddedImageLimit;
    const unsigned int hint = std::min(limit, 256u * 1024u);
    // At the largest unsigned value, limit + 1 would wrap to 0, so the limit itself is passed
    // instead. With the default 16777216, the cap passed is 16777217 and the size hint is 262144.
    const int error = ZipUtils::lkInflateMemoryWithLimit(decoded, static_cast<unsigned int>(decodedLength),
        &inflated, &inflatedLength, hint, limit == 0xFFFFFFFFu ? limit : limit + 1);
    delete[] decoded;
    // A limit of 0 refuses every image, because a zero length and any longer one both fail here.
    if (error != 0 || inflatedLength == 0 || inflatedLength > limit) {
        delete[] inflated;
        if (inflatedLength > limit)
            LKLog("LKParticleSystem: the embedded texture inflates past %u bytes", limit);
        else
            LKLog("LKParticleSystem: the embedded texture does not inflate");
        return nullptr;
    }

    LKImage* image = new LKImage();
    // kFmtUnKnown names no format, leaving it to the decoder. The inflated buffer is freed right
    // after, whether or not decoding worked.
    const bool decodedImage = image->initWithImageData(inflated, static_cast<int>(inflatedLength), kFmtUnKnown, 0, 0, 8);
    delete[] inflated;
    if (!decodedImage) {
        image->release();
        LKLog("LKParticleSystem: the embedded texture is no image");
        return nullptr;
    }
    // The caller owns the image's one reference and must release it.
    return image;
}

} // namespace

unsigned int LKParticleSystem::getEmbeddedImageLimit()
{
    return s_embeddedImageLimit;
}

// Affects only descriptions read after the call. A value of 0 refuses every embedded image.
void LKParticleSystem::setEmbeddedImageLimit(unsigned int bytes)
{
    s_embeddedImageLimit = bytes;
}

// Everything starts zeroed: no pool, no texture, gravity mode, free positioning and a time scale
// of 1. Nothing emits until an initialiser makes the pool.
LKParticleSystem::LKParticleSystem()
    : m_fElapsed(0)
    , m_pParticles(nullptr)
    , m_fEmitCounter(0)
    , m_uParticleIdx(0)
    , m_pBatchNode(nullptr)
    , m_uAtlasIndex(0)
    , m_uAllocatedParticles(0)
    , m_bIsActive(true)
    , m_uParticleCount(0)
    , m_fDuration(0)
    , m_tSourcePosition(LKPointZero)
    , m_tPosVar(LKPointZero)
    , m_fLife(0)
    , m_fLifeVar(0)
    , m_fAngle(0)
    , m_fAngleVar(0)
    , m_fStartSize(0)
    , m_fStartSizeVar(0)
    , m_fEndSize(0)
    , m_fEndSizeVar(0)
    , m_tStartColor { 0, 0, 0, 0 }
    , m_tStartColorVar { 0, 0, 0, 0 }
    , m_tEndColor { 0, 0, 0, 0 }
    , m_tEndColorVar { 0, 0, 0, 0 }
    , m_fStartSpin(0)
    , m_fStartSpinVar(0)
    , m_fEndSpin(0)
    , m_fEndSpinVar(0)
    , m_fEmissionRate(0)
    , m_uTotalParticles(0)
    , m_pTexture(nullptr)
    , m_tBlendFunc(kLKBlendFuncPremultiplied)
    , m_fTimeScale(1)
    , m_ePositionType(kLKPositionTypeFree)
    , m_bIsAutoRemoveOnFinish(false)
    , m_nEmitterMode(kLKParticleModeGravity)
{
    modeA.gravity = LKPointZero;
    modeA.speed = 0;
    modeA.speedVar = 0;
    modeA.tangentialAccel = 0;
    modeA.tangentialAccelVar = 0;
    modeA.radialAccel = 0;
    modeA.radialAccelVar = 0;
    modeA.rotationIsDir = false;
    modeB.startRadius = 0;
    modeB.startRadiusVar = 0;
    modeB.endRadius = 0;
    modeB.endRadiusVar = 0;
    modeB.rotatePerSecond = 0;
    modeB.rotatePerSecondVar = 0;
}

LKParticleSystem::~LKParticleSystem()
{
    // The pool is owned outright. The texture reference is the one setTexture took.
    delete[] m_pParticles;
    if (m_pTexture)
        m_pTexture->release();
}

bool LKParticleSystem::init()
{
    // 150 particles for a plain system; the example effects pass their own counts.
    return initWithTotalParticles(150);
}

bool LKParticleSystem::acceptsParticleCount(unsigned int count)
{
    // Zero is accepted. The cap is the texture atlas's quad limit, so a count that no atlas can
    // draw is refused here.
    if (count <= LKTextureAtlas::getQuadCap())
        return true;
    LKLog("LKParticleSystem: %u particles are more than the cap of %u", count, LKTextureAtlas::getQuadCap());
    return false;
}

void LKParticleSystem::releaseAfterFailedInit()
{
    // Releases only a system that nothing else holds and that has no pending autorelease, so one
    // created with new and failing here is not leaked. After this call nothing of the object may
    // be touched; systems held elsewhere are left to their owners.
    if (retainCount() == 1 && autoreleaseCount() == 0)
        release();
}

bool LKParticleSystem::initWithTotalParticles(unsigned int numberOfParticles)
{
    // Allocated before anything changes, so that a refusal leaves the system as it was.
    sLKParticle* particles = nullptr;
    // A refused count and a failed allocation both reach the failure path below. The
    // value-initialising () zeroes every particle.
    if (acceptsParticleCount(numberOfParticles)) {
        particles = new (std::nothrow) sLKParticle[numberOfParticles]();
        if (!particles)
            LKLog("LKParticleSystem: no memory for %u particles", numberOfParticles);
    }
    if (!particles) {
        releaseAfterFailedInit();
        return false;
    }

    // A batched system resizes its atlas range before the pool changes. If the batch refuses, the
    // new array is dropped and the old pool stays in use.
    if (!followTotalInBatch(numberOfParticles)) {
        delete[] particles;
        releaseAfterFailedInit();
        return false;
    }

    // From here nothing can fail. The old pool goes, taking every live particle with it, and the
    // allocated size then equals the total.
    delete[] m_pParticles;
    m_pParticles = particles;
    m_uTotalParticles = numberOfParticles;
    m_uAllocatedParticles = numberOfParticles;
    m_uParticleCount = 0;
    m_uParticleIdx = 0;
    // Numbers the atlas indices 0..n-1, but only when a batch node is set.
    numberAtlasIndices();

    m_bIsActive = true;
    // These reset settings that readDescription and the examples write afterwards, so calling an
    // initialiser again on a used system starts from the same defaults.
    m_tBlendFunc = kLKBlendFuncPremultiplied;
    m_ePositionType = kLKPositionTypeFree;
    m_nEmitterMode = kLKParticleModeGravity;
    m_bIsAutoRemoveOnFinish = false;

    // Registers the per-frame update; readDescription unschedules it on its later failing paths.
    scheduleUpdateWithPriority(1);
    return true;
}

bool LKParticleSystem::initWithFile(const char* plistFile)
{
    if (!plistFile)
        return false;
    const std::string fullPath = LKFileUtils::sharedFileUtils()->fullPathForFilename(plistFile);
    LKDictionary* dictionary = LKDictionary::createWithContentsOfFileThreadSafe(fullPath.c_str());
    // A failed read returns false without calling releaseAfterFailedInit, so the caller still owns
    // the object.
    if (!dictionary) {
        // Once per name: a game may ask for the same effect every frame.
        if (LKLoadFailureLog::firstFailure("particle description", plistFile))
            LKLog("LKParticleSystem: cannot read the particle description %s: %s", plistFile,
                lkPlistDictionaryFileProblem(fullPath).c_str());
        return false;
    }
    // Texture names are looked up beside the name as given, not beside the full path.
    const std::string name(plistFile);
    const size_t slash = name.rfind('/');
    // Example: 'effects/fire.plist' gives 'effects/', and 'fire.plist' gives an empty directory.
    const std::string directory = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    // The system may release itself when its pool is refused: nothing of it is touched after.
    const bool ok = readDescription(dictionary, directory.c_str(), plistFile);
    dictionary->release();
    return ok;
}

bool LKParticleSystem::initWithDictionary(LKDictionary* dictionary)
{
    // With an empty directory, readDescription drops any directory part of the texture name, so
    // 'img/spark.png' becomes 'spark.png'.
    return initWithDictionary(dictionary, "");
}

bool LKParticleSystem::initWithDictionary(LKDictionary* dictionary, const char* dirname)
{
    return readDescription(dictionary, dirname, nullptr);
}

bool LKParticleSystem::readDescription(LKDictionary* dictionary, const char* dirname, const char* fileName)
{
    if (!dictionary)
        return false;

    // Checked before anything changes. A negative count is refused and the object released the
    // same way initWithTotalParticles does; a count above the atlas cap is refused inside that
    // call.
    const int maxParticles = readInt(dictionary, "maxParticles");
    if (maxParticles < 0) {
        LKLog("LKParticleSystem: a description asks for %d particles", maxParticles);
        releaseAfterFailedInit();
        return false;
    }
    // That failure has already been handled, possibly by releasing this object, so the return is
    // immediate.
    if (!initWithTotalParticles(static_cast<unsigned int>(maxParticles)))
        return false;

    // The fields below are plain copies. Colour channels are not clamped here, but every drawn
    // channel is clamped in initParticle.
    m_fAngle = readFloat(dictionary, "angle");
    m_fAngleVar = readFloat(dictionary, "angleVariance");
    m_fDuration = readFloat(dictionary, "duration");
    // The factors go straight into m_tBlendFunc without updateBlendFunc. setTexture further down
    // runs it, which may switch a premultiplied pair to the straight one.
    m_tBlendFunc.src = static_cast<unsigned int>(readInt(dictionary, "blendFuncSource"));
    m_tBlendFunc.dst = static_cast<unsigned int>(readInt(dictionary, "blendFuncDestination"));

    m_tStartColor.r = readFloat(dictionary, "startColorRed");
    m_tStartColor.g = readFloat(dictionary, "startColorGreen");
    m_tStartColor.b = readFloat(dictionary, "startColorBlue");
    m_tStartColor.a = readFloat(dictionary, "startColorAlpha");
    m_tStartColorVar.r = readFloat(dictionary, "startColorVarianceRed");
    m_tStartColorVar.g = readFloat(dictionary, "startColorVarianceGreen");
    m_tStartColorVar.b = readFloat(dictionary, "startColorVarianceBlue");
    m_tStartColorVar.a = readFloat(dictionary, "startColorVarianceAlpha");
    m_tEndColor.r = readFloat(dictionary, "finishColorRed");
    m_tEndColor.g = readFloat(dictionary, "finishColorGreen");
    m_tEndColor.b = readFloat(dictionary, "finishColorBlue");
    m_tEndColor.a = readFloat(dictionary, "finishColorAlpha");
    m_tEndColorVar.r = readFloat(dictionary, "finishColorVarianceRed");
    m_tEndColorVar.g = readFloat(dictionary, "finishColorVarianceGreen");
    m_tEndColorVar.b = readFloat(dictionary, "finishColorVarianceBlue");
    m_tEndColorVar.a = readFloat(dictionary, "finishColorVarianceAlpha");

    m_fStartSize = readFloat(dictionary, "startParticleSize");
    m_fStartSizeVar = readFloat(dictionary, "startParticleSizeVariance");
    m_fEndSize = readFloat(dictionary, "finishParticleSize");
    m_fEndSizeVar = readFloat(dictionary, "finishParticleSizeVariance");

    const float x = readFloat(dictionary, "sourcePositionx");
    const float y = readFloat(dictionary, "sourcePositiony");
    // The source position becomes the node's position; m_tSourcePosition keeps its earlier value.
    setPosition(LKPoint(x, y));
    m_tPosVar.x = readFloat(dictionary, "sourcePositionVariancex");
    m_tPosVar.y = readFloat(dictionary, "sourcePositionVariancey");

    m_fStartSpin = readFloat(dictionary, "rotationStart");
    m_fStartSpinVar = readFloat(dictionary, "rotationStartVariance");
    m_fEndSpin = readFloat(dictionary, "rotationEnd");
    m_fEndSpinVar = readFloat(dictionary, "rotationEndVariance");

    // Only gravity and radius modes are accepted; any other value is refused below.
    m_nEmitterMode = readInt(dictionary, "emitterType");
    if (m_nEmitterMode == kLKParticleModeGravity) {
        modeA.gravity.x = readFloat(dictionary, "gravityx");
        modeA.gravity.y = readFloat(dictionary, "gravityy");
        modeA.speed = readFloat(dictionary, "speed");
        modeA.speedVar = readFloat(dictionary, "speedVariance");
        modeA.radialAccel = readFloat(dictionary, "radialAcceleration");
        modeA.radialAccelVar = readFloat(dictionary, "radialAccelVariance");
        modeA.tangentialAccel = readFloat(dictionary, "tangentialAcceleration");
        modeA.tangentialAccelVar = readFloat(dictionary, "tangentialAccelVariance");
        modeA.rotationIsDir = dictionary->valueForKey("rotationIsDir")->boolValue();
    } else if (m_nEmitterMode == kLKParticleModeRadius) {
        // maxRadius becomes the start radius and minRadius the end radius, so particles move from
        // the first toward the second. The end spread is always 0.
        modeB.startRadius = readFloat(dictionary, "maxRadius");
        modeB.startRadiusVar = readFloat(dictionary, "maxRadiusVariance");
        modeB.endRadius = readFloat(dictionary, "minRadius");
        modeB.endRadiusVar = 0;
        modeB.rotatePerSecond = readFloat(dictionary, "rotatePerSecond");
        modeB.rotatePerSecondVar = readFloat(dictionary, "rotatePerSecondVariance");
    } else {
        if (fileName)
            LKLog("LKParticleSystem: unknown emitter type %d in the particle description %s", m_nEmitterMode,
                fileName);
        else
            LKLog("LKParticleSystem: unknown emitter type %d", m_nEmitterMode);
        // A half-built system must not stay in the scheduler, which would keep it alive.
        unscheduleUpdate();
        return false;
    }

    // Example: maxParticles 250 with a life of 3 gives 83.3 particles per second.
    m_fLife = readFloat(dictionary, "particleLifespan");
    m_fLifeVar = readFloat(dictionary, "particleLifespanVariance");
    // From the count the file asks for, even when the pool was clamped to what the driver draws.
    m_fEmissionRate = static_cast<float>(maxParticles) / m_fLife;

    // A batched system draws with the batch's texture.
    if (m_pBatchNode)
        return true;

    // Cleared before the texture is set. setTexture turns it back on when the texture is
    // premultiplied and the blend is the premultiplied pair.
    m_bOpacityModifyRGB = false;

    std::string textureName = dictionary->valueForKey("textureFileName")->getCString();
    const size_t slash = textureName.rfind('/');
    // Example with dirname 'fx/': 'fx/spark.png' is kept, while 'img/spark.png' and 'spark.png'
    // both become 'fx/spark.png'. A null dirname leaves the name unchanged.
    if (slash != std::string::npos) {
        if (dirname && textureName.compare(0, slash + 1, dirname) != 0)
            textureName = std::string(dirname) + textureName.substr(slash + 1);
    } else if (dirname && !textureName.empty()) {
        textureName = std::string(dirname) + textureName;
    }

    if (!textureName.empty()) {
        // A missing file falls back to the embedded image without alerting the player.
        LKFileUtils* files = LKFileUtils::sharedFileUtils();
        // The previous setting is restored right after the lookup, so only this one load is quiet.
        const bool notify = files->isPopupNotify();
        files->setPopupNotify(false);
        LKTexture2D* texture = LKTextureCache::sharedTextureCache()->addImage(textureName.c_str());
        files->setPopupNotify(notify);
        // A texture from the file wins, and the embedded image is not read at all.
        if (texture) {
            setTexture(texture);
            return true;
        }
    }

    const LKString* embedded = dictionary->valueForKey("textureImageData");
    // Returns true with no texture when there is neither a loadable file nor embedded data.
    if (embedded->length() == 0) {
        // The texture cache kept quiet, as there might have been an image to fall back to; there is
        // none, so the system draws nothing. Once per description and image.
        if (!textureName.empty()) {
            const std::string description = fileName ? std::string("the particle description ") + fileName
                                                     : std::string("a particle description");
            // The key joins the description and the image name, so each pair is logged once
            // however often it is loaded.
            if (LKLoadFailureLog::firstFailure("particle image", description + '\n' + textureName)) {
                std::string problem = LKLoadFailureLog::resourceProblem(
                    LKFileUtils::sharedFileUtils()->fullPathForFilename(textureName));
                LKLog("LKParticleSystem: cannot load the image '%s' of %s: %s; the system draws nothing",
                    textureName.c_str(), description.c_str(),
                    problem.empty() ? "it does not load as a texture" : problem.c_str());
            }
        }
        return true;
    }
    // A bad embedded image fails the whole initialiser, and the update is unscheduled, as on the
    // unknown-emitter path.
    LKImage* image = decodeEmbeddedImage(embedded);
    if (!image) {
        unscheduleUpdate();
        return false;
    }
    // Without a name the image is this description's own: a shared key would hand every unnamed
    // description the first one's texture.
    LKTextureCache* cache = LKTextureCache::sharedTextureCache();
    if (textureName.empty()) {
        // setTexture takes its own reference, so the release after it leaves the system as the
        // texture's holder.
        LKTexture2D* texture = cache->addUIImage(image, nullptr);
        if (texture) {
            setTexture(texture);
            texture->release();
        }
    } else if (LKTexture2D* texture = cache->addUIImage(image, textureName.c_str())) {
        setTexture(texture);
    }
    // The reference from decodeEmbeddedImage is given up on both branches.
    image->release();
    return true;
}

// Emission

bool LKParticleSystem::addParticle()
{
    // Adds at the end of the packed live range. Nothing is added once the count has reached the
    // total.
    if (isFull())
        return false;
    initParticle(&m_pParticles[m_uParticleCount]);
    ++m_uParticleCount;
    return true;
}

void LKParticleSystem::initParticle(sLKParticle* particle)
{
    // The draws come in this order for every particle, so that a seeded run repeats.
    particle->timeToLive = std::max(0.0f, m_fLife + m_fLifeVar * randomMinus1To1());

    // The spread is around m_tSourcePosition, not the node position. The node's place enters
    // through startPos and the drawing offset in update.
    particle->pos.x = m_tSourcePosition.x + m_tPosVar.x * randomMinus1To1();
    particle->pos.y = m_tSourcePosition.y + m_tPosVar.y * randomMinus1To1();

    lkColor4F start;
    start.r = clampUnit(m_tStartColor.r + m_tStartColorVar.r * randomMinus1To1());
    start.g = clampUnit(m_tStartColor.g + m_tStartColorVar.g * randomMinus1To1());
    start.b = clampUnit(m_tStartColor.b + m_tStartColorVar.b * randomMinus1To1());
    start.a = clampUnit(m_tStartColor.a + m_tStartColorVar.a * randomMinus1To1());
    lkColor4F end;
    end.r = clampUnit(m_tEndColor.r + m_tEndColorVar.r * randomMinus1To1());
    end.g = clampUnit(m_tEndColor.g + m_tEndColorVar.g * randomMinus1To1());
    end.b = clampUnit(m_tEndColor.b + m_tEndColorVar.b * randomMinus1To1());
    end.a = clampUnit(m_tEndColor.a + m_tEndColorVar.a * randomMinus1To1());

    // Deltas are per second, so the end values are reached just as timeToLive runs out: a start
    // alpha of 1, an end of 0 and a life of 2 give -0.5 per second.
    const float life = particle->timeToLive;
    particle->color = start;
    particle->deltaColor.r = (end.r - start.r) / life;
    particle->deltaColor.g = (end.g - start.g) / life;
    particle->deltaColor.b = (end.b - start.b) / life;
    particle->deltaColor.a = (end.a - start.a) / life;

    // Sizes are floored at 0 here and again each frame in update.
    const float startSize = std::max(0.0f, m_fStartSize + m_fStartSizeVar * randomMinus1To1());
    particle->size = startSize;
    // With the sentinel, no end size is drawn at all.
    if (m_fEndSize == kLKParticleStartSizeEqualToEndSize) {
        particle->deltaSize = 0;
    } else {
        const float endSize = std::max(0.0f, m_fEndSize + m_fEndSizeVar * randomMinus1To1());
        particle->deltaSize = (endSize - startSize) / life;
    }

    const float startSpin = m_fStartSpin + m_fStartSpinVar * randomMinus1To1();
    const float endSpin = m_fEndSpin + m_fEndSpinVar * randomMinus1To1();
    particle->rotation = startSpin;
    particle->deltaRotation = (endSpin - startSpin) / life;

    // Grouped positioning leaves startPos untouched, and update does not read it for that type.
    if (m_ePositionType == kLKPositionTypeFree)
        particle->startPos = convertToWorldSpace(LKPointZero);
    else if (m_ePositionType == kLKPositionTypeRelative)
        particle->startPos = m_obPosition;

    // Example: an angle of 90 with a spread of 10 gives a direction between 80 and 100 degrees,
    // converted to radians for cos and sin.
    const float angle = (m_fAngle + m_fAngleVar * randomMinus1To1()) * kDegreesToRadians;

    if (m_nEmitterMode == kLKParticleModeGravity) {
        const LKPoint direction(std::cos(angle), std::sin(angle));
        const float speed = modeA.speed + modeA.speedVar * randomMinus1To1();
        // For fire, angle 90 and speed 60 ± 20 give dir = (0, 40..80): straight up at 40 to 80
        // points per second.
        particle->modeA.dir = direction * speed;
        particle->modeA.radialAccel = modeA.radialAccel + modeA.radialAccelVar * randomMinus1To1();
        particle->modeA.tangentialAccel = modeA.tangentialAccel + modeA.tangentialAccelVar * randomMinus1To1();
        // Replaces the drawn start spin with the launch direction.
        if (modeA.rotationIsDir)
            particle->rotation = std::atan2(particle->modeA.dir.y, particle->modeA.dir.x) * kRadiansToDegrees;
    } else {
        // Both radii are drawn before the sentinel check, so in radius mode the number of draws
        // per particle does not depend on it.
        const float startRadius = modeB.startRadius + modeB.startRadiusVar * randomMinus1To1();
        const float endRadius = modeB.endRadius + modeB.endRadiusVar * randomMinus1To1();
        particle->modeB.radius = startRadius;
        if (modeB.endRadius == kLKParticleStartRadiusEqualToEndRadius)
            particle->modeB.deltaRadius = 0;
        else
            particle->modeB.deltaRadius = (endRadius - startRadius) / life;
        particle->modeB.angle = angle;
        // The rate is stored in radians per second, matching the angle it advances in update.
        particle->modeB.degreesPerSecond
            = (modeB.rotatePerSecond + modeB.rotatePerSecondVar * randomMinus1To1()) * kDegreesToRadians;
    }
}

void LKParticleSystem::stopSystem()
{
    // Emission halts. update emits and checks the duration only while the system is active, so the
    // live particles simply age out.
    m_bIsActive = false;
    m_fElapsed = m_fDuration;
    m_fEmitCounter = 0;
}

void LKParticleSystem::resetSystem()
{
    // Zeroing every live particle's time makes the next update remove them all, so the system
    // restarts empty and emits again from an elapsed time of 0.
    m_bIsActive = true;
    m_fElapsed = 0;
    for (unsigned int i = 0; i < m_uParticleCount; ++i)
        m_pParticles[i].timeToLive = 0;
}

bool LKParticleSystem::isFull()
{
    // Compared with the current total, which setTotalParticles may have lowered below the live
    // count.
    return m_uParticleCount >= m_uTotalParticles;
}

// Left empty in this class, which draws nothing for a particle.
void LKParticleSystem::updateQuadWithParticle(sLKParticle*, const LKPoint&) { }

void LKParticleSystem::postStep() { }

// The frame step

void LKParticleSystem::update(float dt)
{
    // A time scale of 0.5 runs the whole system, ageing and emission alike, at half speed; 0
    // freezes it.
    dt *= m_fTimeScale;

    // A rate of 0 stops both emission and the duration clock.
    if (m_bIsActive && m_fEmissionRate != 0) {
        const float rate = 1.0f / m_fEmissionRate;
        // Only while there is room, so that a full pool builds up no burst for later.
        if (m_uParticleCount < m_uTotalParticles)
            m_fEmitCounter += dt;
        // Example at 100 per second, an interval of 0.01: a 0.016 s frame adds one particle and
        // leaves 0.006. The next 0.016 s frame brings the counter to 0.022 and adds two, leaving
        // 0.002. The strict > makes a counter exactly at the interval wait for the next frame.
        while (m_uParticleCount < m_uTotalParticles && m_fEmitCounter > rate) {
            addParticle();
            m_fEmitCounter -= rate;
        }
        m_fElapsed += dt;
        if (m_fDuration != kLKParticleDurationInfinity && m_fDuration < m_fElapsed)
            stopSystem();
    }

    // m_uParticleIdx is the walk's cursor and is reset every frame.
    m_uParticleIdx = 0;
    LKPoint currentPosition = LKPointZero;
    // The emitter's position now, in the same space startPos was taken in at emission.
    if (m_ePositionType == kLKPositionTypeFree)
        currentPosition = convertToWorldSpace(LKPointZero);
    else if (m_ePositionType == kLKPositionTypeRelative)
        currentPosition = m_obPosition;

    // An invisible system neither ages nor moves its particles, though the emission above still
    // runs.
    if (m_bVisible) {
        while (m_uParticleIdx < m_uParticleCount) {
            sLKParticle* p = &m_pParticles[m_uParticleIdx];
            p->timeToLive -= dt;

            if (p->timeToLive > 0) {
                if (m_nEmitterMode == kLKParticleModeGravity) {
                    LKPoint radial = LKPointZero;
                    // A particle exactly at the origin gets no radial or tangential push, because
                    // a zero vector cannot be normalised.
                    if (p->pos.x != 0 || p->pos.y != 0)
                        radial = lkpNormalize(p->pos);
                    // The radial direction turned a quarter turn anticlockwise.
                    LKPoint tangential(-radial.y, radial.x);
                    tangential = tangential * p->modeA.tangentialAccel;
                    radial = radial * p->modeA.radialAccel;
                    // The velocity takes the acceleration first, and the position then moves with
                    // the new velocity.
                    const LKPoint acceleration = (radial + tangential + modeA.gravity) * dt;
                    p->modeA.dir = p->modeA.dir + acceleration;
                    p->pos = p->pos + p->modeA.dir * dt;
                } else {
                    p->modeB.angle += p->modeB.degreesPerSecond * dt;
                    p->modeB.radius += p->modeB.deltaRadius * dt;
                    // The position is rebuilt from angle and radius every frame; the minus signs
                    // put it on the side opposite the angle.
                    p->pos.x = -std::cos(p->modeB.angle) * p->modeB.radius;
                    p->pos.y = -std::sin(p->modeB.angle) * p->modeB.radius;
                }

                p->color.r += p->deltaColor.r * dt;
                p->color.g += p->deltaColor.g * dt;
                p->color.b += p->deltaColor.b * dt;
                p->color.a += p->deltaColor.a * dt;
                p->size = std::max(0.0f, p->size + p->deltaSize * dt);
                p->rotation += p->deltaRotation * dt;

                LKPoint newPosition = p->pos;
                // Example: a particle emitted when the emitter was at world (100, 0), drawn after
                // the emitter moved to (150, 0), is shifted by (-50, 0), so it stays where it was
                // born while the node moves.
                if (m_ePositionType == kLKPositionTypeFree || m_ePositionType == kLKPositionTypeRelative)
                    newPosition = p->pos - (currentPosition - p->startPos);
                // A batch draws in its own space.
                if (m_pBatchNode)
                    newPosition = newPosition + m_obPosition;
                updateQuadWithParticle(p, newPosition);
                ++m_uParticleIdx;
            } else {
                // Read before the copy below overwrites this slot.
                const unsigned int deadIndex = p->atlasIndex;
                const unsigned int last = m_uParticleCount - 1;
                // The last live particle fills the gap, so the live ones stay packed at the front.
                if (m_uParticleIdx != last)
                    m_pParticles[m_uParticleIdx] = m_pParticles[last];
                if (m_pBatchNode) {
                    // Disables the dead quad at its place in the batch's atlas.
                    m_pBatchNode->disableParticle(m_uAtlasIndex + deadIndex);
                    // The atlas indices stay a permutation of the range.
                    m_pParticles[last].atlasIndex = deadIndex;
                }
                // The cursor stays where it is, so the particle moved into this slot is updated in
                // this same pass.
                --m_uParticleCount;
                if (m_uParticleCount == 0 && m_bIsAutoRemoveOnFinish) {
                    unscheduleUpdate();
                    // removeChild with cleanup may destroy this object, so the function returns at
                    // once.
                    if (m_pParent)
                        m_pParent->removeChild(this, true);
                    return;
                }
            }
        }
    }

    // postStep is an empty hook in this class. A batched system uploads its whole range, dead
    // quads included.
    if (!m_pBatchNode)
        postStep();
    else if (LKTextureAtlas* atlas = m_pBatchNode->getTextureAtlas())
        // The range goes to GL while its quads are in cache, as a self-drawing system's quads do.
        atlas->uploadQuads(m_uAtlasIndex, m_uTotalParticles);
}

void LKParticleSystem::updateWithNoTime()
{
    // Runs a frame without ageing anything. After resetSystem it removes every particle; otherwise
    // it redraws the particles against the emitter's current position.
    update(0);
}

// Batching

LKParticleBatchNode* LKParticleSystem::getBatchNode()
{
    return m_pBatchNode;
}

void LKParticleSystem::setBatchNode(LKParticleBatchNode* batchNode)
{
    // Renumbers only when the batch actually changes. Setting null leaves the indices as they
    // were.
    if (m_pBatchNode == batchNode)
        return;
    m_pBatchNode = batchNode;
    numberAtlasIndices();
}

void LKParticleSystem::numberAtlasIndices()
{
    if (!m_pBatchNode)
        return;
    for (unsigned int i = 0; i < m_uAllocatedParticles; ++i)
        m_pParticles[i].atlasIndex = i;
}

bool LKParticleSystem::followTotalInBatch(unsigned int totalParticles)
{
    // With no batch, or with an unchanged total, the atlas needs no change.
    if (!m_pBatchNode || totalParticles == m_uTotalParticles)
        return true;
    // A refusal leaves both the system and its range as they were.
    if (!m_pBatchNode->resizeRange(this, totalParticles))
        return false;
    // The batch cleared the range: the live particles went with their quads.
    m_uParticleCount = 0;
    m_uParticleIdx = 0;
    return true;
}

unsigned int LKParticleSystem::getAtlasIndex()
{
    return m_uAtlasIndex;
}

void LKParticleSystem::setAtlasIndex(unsigned int atlasIndex)
{
    // The system's first quad in the batch atlas; each particle's atlas index is an offset from
    // it.
    m_uAtlasIndex = atlasIndex;
}

unsigned int LKParticleSystem::getParticleCount()
{
    return m_uParticleCount;
}

// Texture and blending

LKTexture2D* LKParticleSystem::getTexture()
{
    return m_pTexture;
}

void LKParticleSystem::setTexture(LKTexture2D* texture)
{
    if (m_pTexture == texture)
        return;
    // The new texture is retained before the old one is released. A null texture is allowed and
    // just drops the old reference.
    if (texture)
        texture->retain();
    if (m_pTexture)
        m_pTexture->release();
    m_pTexture = texture;
    updateBlendFunc();
}

void LKParticleSystem::updateBlendFunc()
{
    // Without a texture, the blend and m_bOpacityModifyRGB are left alone.
    if (!m_pTexture)
        return;
    m_bOpacityModifyRGB = false;
    // Only the premultiplied pair adapts to the texture: a premultiplied texture turns
    // opacity-modifies-RGB on, and any other switches the blend to the straight pair. Additive or
    // custom pairs are kept, with the flag off.
    if (m_tBlendFunc.src == kGLOne && m_tBlendFunc.dst == kGLOneMinusSrcAlpha) {
        if (m_pTexture->hasPremultipliedAlpha())
            m_bOpacityModifyRGB = true;
        else
            m_tBlendFunc = kLKBlendFuncStraight;
    }
}

lkBlendFunc LKParticleSystem::getBlendFunc()
{
    return m_tBlendFunc;
}

void LKParticleSystem::setBlendFunc(lkBlendFunc blendFunc)
{
    // An unchanged pair returns early, so updateBlendFunc runs only for a real change.
    if (m_tBlendFunc.src == blendFunc.src && m_tBlendFunc.dst == blendFunc.dst)
        return;
    m_tBlendFunc = blendFunc;
    updateBlendFunc();
}

bool LKParticleSystem::isBlendAdditive()
{
    // True only for the exact pair that setBlendAdditive(true) sets.
    return m_tBlendFunc.src == kGLSrcAlpha && m_tBlendFunc.dst == kGLOne;
}

void LKParticleSystem::setBlendAdditive(bool additive)
{
    // Unlike setBlendFunc, this leaves m_bOpacityModifyRGB as it was. Turning additive off picks
    // the straight pair for a texture without premultiplied alpha, and the premultiplied pair
    // otherwise, including when there is no texture.
    if (additive)
        m_tBlendFunc = { kGLSrcAlpha, kGLOne };
    else if (m_pTexture && !m_pTexture->hasPremultipliedAlpha())
        m_tBlendFunc = kLKBlendFuncStraight;
    else
        m_tBlendFunc = kLKBlendFuncPremultiplied;
}

void LKParticleSystem::setOpacityModifyRGB(bool value)
{
    m_bOpacityModifyRGB = value;
}

bool LKParticleSystem::getOpacityModifyRGB()
{
    return m_bOpacityModifyRGB;
}

// Settings

void LKParticleSystem::setTotalParticles(unsigned int totalParticles)
{
    // The pool holds no more than it was made for.
    if (totalParticles > m_uAllocatedParticles || totalParticles == m_uTotalParticles
        || !followTotalInBatch(totalParticles))
        return;
    // The total cannot grow past the allocated pool: for a pool made for 250, a call with 300 is
    // ignored and 100 is taken. Without a batch, live particles above a lowered total stay until
    // they die, and none is emitted meanwhile; in a batch, the resize clears them instead.
    m_uTotalParticles = totalParticles;
    numberAtlasIndices();
}

unsigned int LKParticleSystem::getTotalParticles() { return m_uTotalParticles; }
float LKParticleSystem::getDuration() { return m_fDuration; }
// kLKParticleDurationInfinity means emission never ends. Any other value stops emission once the
// elapsed time passes it.
void LKParticleSystem::setDuration(float duration) { m_fDuration = duration; }
const LKPoint& LKParticleSystem::getSourcePosition() { return m_tSourcePosition; }
// The centre that initParticle spreads new positions around. readDescription leaves it unchanged
// and moves the node instead.
void LKParticleSystem::setSourcePosition(const LKPoint& sourcePosition) { m_tSourcePosition = sourcePosition; }
const LKPoint& LKParticleSystem::getPosVar() { return m_tPosVar; }
void LKParticleSystem::setPosVar(const LKPoint& posVar) { m_tPosVar = posVar; }
float LKParticleSystem::getLife() { return m_fLife; }
void LKParticleSystem::setLife(float life) { m_fLife = life; }
float LKParticleSystem::getLifeVar() { return m_fLifeVar; }
void LKParticleSystem::setLifeVar(float lifeVar) { m_fLifeVar = lifeVar; }
float LKParticleSystem::getAngle() { return m_fAngle; }
void LKParticleSystem::setAngle(float angle) { m_fAngle = angle; }
float LKParticleSystem::getAngleVar() { return m_fAngleVar; }
void LKParticleSystem::setAngleVar(float angleVar) { m_fAngleVar = angleVar; }

const LKPoint& LKParticleSystem::getGravity() { return modeA.gravity; }
void LKParticleSystem::setGravity(const LKPoint& gravity) { modeA.gravity = gravity; }
float LKParticleSystem::getSpeed() { return modeA.speed; }
void LKParticleSystem::setSpeed(float speed) { modeA.speed = speed; }
float LKParticleSystem::getSpeedVar() { return modeA.speedVar; }
void LKParticleSystem::setSpeedVar(float speedVar) { modeA.speedVar = speedVar; }
float LKParticleSystem::getTangentialAccel() { return modeA.tangentialAccel; }
void LKParticleSystem::setTangentialAccel(float tangentialAccel) { modeA.tangentialAccel = tangentialAccel; }
float LKParticleSystem::getTangentialAccelVar() { return modeA.tangentialAccelVar; }
void LKParticleSystem::setTangentialAccelVar(float tangentialAccelVar) { modeA.tangentialAccelVar = tangentialAccelVar; }
float LKParticleSystem::getRadialAccel() { return modeA.radialAccel; }
void LKParticleSystem::setRadialAccel(float radialAccel) { modeA.radialAccel = radialAccel; }
float LKParticleSystem::getRadialAccelVar() { return modeA.radialAccelVar; }
void LKParticleSystem::setRadialAccelVar(float radialAccelVar) { modeA.radialAccelVar = radialAccelVar; }
bool LKParticleSystem::getRotationIsDir() { return modeA.rotationIsDir; }
void LKParticleSystem::setRotationIsDir(bool rotationIsDir) { modeA.rotationIsDir = rotationIsDir; }

float LKParticleSystem::getStartRadius() { return modeB.startRadius; }
void LKParticleSystem::setStartRadius(float startRadius) { modeB.startRadius = startRadius; }
float LKParticleSystem::getStartRadiusVar() { return modeB.startRadiusVar; }
void LKParticleSystem::setStartRadiusVar(float startRadiusVar) { modeB.startRadiusVar = startRadiusVar; }
float LKParticleSystem::getEndRadius() { return modeB.endRadius; }
void LKParticleSystem::setEndRadius(float endRadius) { modeB.endRadius = endRadius; }
float LKParticleSystem::getEndRadiusVar() { return modeB.endRadiusVar; }
void LKParticleSystem::setEndRadiusVar(float endRadiusVar) { modeB.endRadiusVar = endRadiusVar; }
float LKParticleSystem::getRotatePerSecond() { return modeB.rotatePerSecond; }
void LKParticleSystem::setRotatePerSecond(float degrees) { modeB.rotatePerSecond = degrees; }
float LKParticleSystem::getRotatePerSecondVar() { return modeB.rotatePerSecondVar; }
void LKParticleSystem::setRotatePerSecondVar(float degrees) { modeB.rotatePerSecondVar = degrees; }

bool LKParticleSystem::isActive() { return m_bIsActive; }
float LKParticleSystem::getStartSize() { return m_fStartSize; }
void LKParticleSystem::setStartSize(float startSize) { m_fStartSize = startSize; }
float LKParticleSystem::getStartSizeVar() { return m_fStartSizeVar; }
void LKParticleSystem::setStartSizeVar(float sizeVar) { m_fStartSizeVar = sizeVar; }
float LKParticleSystem::getEndSize() { return m_fEndSize; }
// Set this to kLKParticleStartSizeEqualToEndSize to keep particles at their start size.
void LKParticleSystem::setEndSize(float endSize) { m_fEndSize = endSize; }
float LKParticleSystem::getEndSizeVar() { return m_fEndSizeVar; }
void LKParticleSystem::setEndSizeVar(float sizeVar) { m_fEndSizeVar = sizeVar; }
const lkColor4F& LKParticleSystem::getStartColor() { return m_tStartColor; }
void LKParticleSystem::setStartColor(const lkColor4F& color) { m_tStartColor = color; }
const lkColor4F& LKParticleSystem::getStartColorVar() { return m_tStartColorVar; }
void LKParticleSystem::setStartColorVar(const lkColor4F& color) { m_tStartColorVar = color; }
const lkColor4F& LKParticleSystem::getEndColor() { return m_tEndColor; }
void LKParticleSystem::setEndColor(const lkColor4F& color) { m_tEndColor = color; }
const lkColor4F& LKParticleSystem::getEndColorVar() { return m_tEndColorVar; }
void LKParticleSystem::setEndColorVar(const lkColor4F& color) { m_tEndColorVar = color; }
float LKParticleSystem::getStartSpin() { return m_fStartSpin; }
void LKParticleSystem::setStartSpin(float spin) { m_fStartSpin = spin; }
float LKParticleSystem::getStartSpinVar() { return m_fStartSpinVar; }
void LKParticleSystem::setStartSpinVar(float spinVar) { m_fStartSpinVar = spinVar; }
float LKParticleSystem::getEndSpin() { return m_fEndSpin; }
void LKParticleSystem::setEndSpin(float endSpin) { m_fEndSpin = endSpin; }
float LKParticleSystem::getEndSpinVar() { return m_fEndSpinVar; }
void LKParticleSystem::setEndSpinVar(float endSpinVar) { m_fEndSpinVar = endSpinVar; }
float LKParticleSystem::getEmissionRate() { return m_fEmissionRate; }
// A rate of 0 stops emission in update. readDescription derives the rate from maxParticles and
// life.
void LKParticleSystem::setEmissionRate(float rate) { m_fEmissionRate = rate; }
float LKParticleSystem::getTimeScale() { return m_fTimeScale; }
// Multiplies each frame's dt in update.
void LKParticleSystem::setTimeScale(float scale) { m_fTimeScale = scale; }
tLKPositionType LKParticleSystem::getPositionType() { return m_ePositionType; }
// Read at every emission and every frame, so changing it while particles are alive changes how
// their startPos is used.
void LKParticleSystem::setPositionType(tLKPositionType type) { m_ePositionType = type; }
bool LKParticleSystem::isAutoRemoveOnFinish() { return m_bIsAutoRemoveOnFinish; }
// When on, update removes the system from its parent once the last live particle dies.
void LKParticleSystem::setAutoRemoveOnFinish(bool autoRemove) { m_bIsAutoRemoveOnFinish = autoRemove; }
int LKParticleSystem::getEmitterMode() { return m_nEmitterMode; }
// The value is not checked: initParticle and update run any value other than the gravity mode as
// radius mode.
void LKParticleSystem::setEmitterMode(int mode) { m_nEmitterMode = mode; }

} // namespace lark
