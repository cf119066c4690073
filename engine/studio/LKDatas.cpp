/*
 * Implements the armature record types. Each container record builds its LKArray or LKDictionary
 * in its constructor or init and releases it in its destructor. Lookups by name go through those
 * dictionaries, while lookups by index check bounds and return null when out of range. The adders
 * ignore null, and the create functions hand back records the autorelease pool owns.
 */
#include "studio/LKDatas.h"

#include "base/LKArray.h"
#include "base/LKDictionary.h"
#include "base/LKGeometry.h"

#include <cmath>

namespace lark::extension {

namespace {

constexpr float kDataPi = 3.14159265358979323846f;

// The record's single reference goes to the autorelease pool, so a caller that keeps the record
// must retain it.
template <typename T> T* createRecord()
{
    T* record = new T();
    record->autorelease();
    return record;
}

} // namespace

// LKBaseData

LKBaseData* LKBaseData::create() { return createRecord<LKBaseData>(); }

// Copies transform and colour only; a null source leaves the record unchanged.
void LKBaseData::copy(const LKBaseData* other)
{
    if (!other)
        return;
    x = other->x;
    y = other->y;
    zOrder = other->zOrder;
    skewX = other->skewX;
    skewY = other->skewY;
    scaleX = other->scaleX;
    scaleY = other->scaleY;
    rotationTurns = other->rotationTurns;
    hasColor = other->hasColor;
    a = other->a;
    r = other->r;
    g = other->g;
    b = other->b;
}

// Stores to minus from in this record; zOrder and rotationTurns are left as they were.
void LKBaseData::subtract(LKBaseData* from, LKBaseData* to, bool limit)
{
    if (!from || !to)
        return;
    x = to->x - from->x;
    y = to->y - from->y;
    skewX = to->skewX - from->skewX;
    skewY = to->skewY - from->skewY;
    scaleX = to->scaleX - from->scaleX;
    scaleY = to->scaleY - from->scaleY;

    // Colour differences are taken when any of the three records has colour. Otherwise they are
    // zeroed and hasColor is cleared.
    if (hasColor || from->hasColor || to->hasColor) {
        a = to->a - from->a;
        r = to->r - from->r;
        g = to->g - from->g;
        b = to->b - from->b;
        hasColor = true;
    } else {
        a = r = g = b = 0;
        hasColor = false;
    }

    // limit wraps each skew difference by one turn towards -π..π. For example, a difference of 4.0
    // becomes 4.0 - 2π, about -2.28.
    if (limit) {
        if (skewX > kDataPi)
            skewX -= 2.0f * kDataPi;
        if (skewX < -kDataPi)
            skewX += 2.0f * kDataPi;
        if (skewY > kDataPi)
            skewY -= 2.0f * kDataPi;
        if (skewY < -kDataPi)
            skewY += 2.0f * kDataPi;
    }

    // Whole turns set on the target are added last, to skewX with a plus sign and to skewY with a
    // minus sign. One turn adds 2π to skewX and subtracts 2π from skewY.
    if (to->rotationTurns != 0.0f) {
        skewX += to->rotationTurns * 2.0f * kDataPi;
        skewY -= to->rotationTurns * 2.0f * kDataPi;
    }
}

void LKBaseData::setColor(const lkColor4B& color)
{
    r = color.r;
    g = color.g;
    b = color.b;
    a = color.a;
}

lkColor4B LKBaseData::getColor()
{
    // Each channel is clamped to 0..255, so r of 300 gives 255 and -5 gives 0.
    auto channel = [](int v) { return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    return lkColor4B { channel(r), channel(g), channel(b), channel(a) };
}

// Displays

LKDisplayData* LKDisplayData::create() { return createRecord<LKDisplayData>(); }

void LKDisplayData::copy(LKDisplayData* other)
{
    if (!other)
        return;
    name = other->name;
    displayType = other->displayType;
}

LKSpriteDisplayData* LKSpriteDisplayData::create() { return createRecord<LKSpriteDisplayData>(); }

void LKSpriteDisplayData::copy(LKDisplayData* other)
{
    LKDisplayData::copy(other);
    // The skin is copied only when the source is also a sprite display.
    if (auto* sprite = dynamic_cast<LKSpriteDisplayData*>(other))
        skin.copy(&sprite->skin);
}

LKArmatureDisplayData* LKArmatureDisplayData::create() { return createRecord<LKArmatureDisplayData>(); }

LKParticleDisplayData* LKParticleDisplayData::create() { return createRecord<LKParticleDisplayData>(); }

// LKBoneData

LKBoneData::LKBoneData() { init(); }

LKBoneData::~LKBoneData()
{
    if (displays)
        displays->release();
}

LKBoneData* LKBoneData::create() { return createRecord<LKBoneData>(); }

// Calling init again drops the old array and leaves the bone with no displays; the other init
// methods below behave the same way for their containers.
bool LKBoneData::init()
{
    if (displays)
        displays->release();
    displays = new LKArray();
    displays->initWithCapacity(1);
    return true;
}

void LKBoneData::addDisplayData(LKDisplayData* displayData)
{
    if (displayData)
        displays->addObject(displayData);
}

LKDisplayData* LKBoneData::getDisplayData(int index)
{
    // A negative or too-large index gives null instead of reaching the array.
    if (index < 0 || static_cast<unsigned int>(index) >= displays->count())
        return nullptr;
    return static_cast<LKDisplayData*>(displays->objectAtIndex(index));
}

// LKArmatureData

LKArmatureData::LKArmatureData() { init(); }

LKArmatureData::~LKArmatureData()
{
    if (bones)
        bones->release();
}

LKArmatureData* LKArmatureData::create() { return createRecord<LKArmatureData>(); }

bool LKArmatureData::init()
{
    if (bones)
        bones->release();
    bones = new LKDictionary();
    return true;
}

void LKArmatureData::addBoneData(LKBoneData* boneData)
{
    // Keyed by bone name, so a bone of the same name replaces the earlier one.
    if (boneData)
        bones->setObject(boneData, boneData->name);
}

LKBoneData* LKArmatureData::getBoneData(const char* boneName)
{
    if (!boneName)
        return nullptr;
    return static_cast<LKBoneData*>(bones->objectForKey(boneName));
}

// LKFrameData

LKFrameData* LKFrameData::create() { return createRecord<LKFrameData>(); }

void LKFrameData::copy(const LKBaseData* other)
{
    LKBaseData::copy(other);
    // The frame fields are copied only when the source is a frame. startFrame and event are never
    // copied, so callers such as finishTrack set them themselves.
    if (const auto* frame = dynamic_cast<const LKFrameData*>(other)) {
        duration = frame->duration;
        displayIndex = frame->displayIndex;
        easing = frame->easing;
        if (frame != this)
            easingParams = frame->easingParams;
        blendFunc = frame->blendFunc;
        tweened = frame->tweened;
    }
}

void LKFrameData::setEasingParams(const float* params, int count)
{
    // With null params or a count of zero or less, the list is left empty.
    easingParams.clear();
    if (params && count > 0)
        easingParams.assign(params, params + count);
}

// LKMovementBoneData

LKMovementBoneData::LKMovementBoneData() { init(); }

LKMovementBoneData::~LKMovementBoneData()
{
    if (frames)
        frames->release();
}

LKMovementBoneData* LKMovementBoneData::create() { return createRecord<LKMovementBoneData>(); }

bool LKMovementBoneData::init()
{
    if (frames)
        frames->release();
    frames = new LKArray();
    frames->initWithCapacity(4);
    return true;
}

void LKMovementBoneData::addFrameData(LKFrameData* frameData)
{
    if (frameData)
        frames->addObject(frameData);
}

LKFrameData* LKMovementBoneData::getFrameData(int index)
{
    if (index < 0 || static_cast<unsigned int>(index) >= frames->count())
        return nullptr;
    return static_cast<LKFrameData*>(frames->objectAtIndex(index));
}

unsigned int LKMovementBoneData::getFrameCount() const { return frames->count(); }

// LKMovementData

LKMovementData::LKMovementData() : boneTracks(new LKDictionary()) { }

LKMovementData::~LKMovementData() { boneTracks->release(); }

LKMovementData* LKMovementData::create() { return createRecord<LKMovementData>(); }

void LKMovementData::addMovementBoneData(LKMovementBoneData* movementBoneData)
{
    if (movementBoneData)
        boneTracks->setObject(movementBoneData, movementBoneData->name);
}

LKMovementBoneData* LKMovementData::getMovementBoneData(const char* boneName)
{
    if (!boneName)
        return nullptr;
    return static_cast<LKMovementBoneData*>(boneTracks->objectForKey(boneName));
}

// LKAnimationData

LKAnimationData::LKAnimationData() : movements(new LKDictionary()) { }

LKAnimationData::~LKAnimationData() { movements->release(); }

LKAnimationData* LKAnimationData::create() { return createRecord<LKAnimationData>(); }

void LKAnimationData::addMovement(LKMovementData* movementData)
{
    if (!movementData)
        return;
    movements->setObject(movementData, movementData->name);
    // movementOrder gets every added name, repeats included, while the dictionary and
    // getMovementCount keep one movement per name.
    movementOrder.push_back(movementData->name);
}

LKMovementData* LKAnimationData::getMovement(const char* movementName)
{
    if (!movementName)
        return nullptr;
    return static_cast<LKMovementData*>(movements->objectForKey(movementName));
}

int LKAnimationData::getMovementCount() { return static_cast<int>(movements->count()); }

// LKContourData

LKContourData::LKContourData() { init(); }

LKContourData::~LKContourData()
{
    if (vertices)
        vertices->release();
}

LKContourData* LKContourData::create() { return createRecord<LKContourData>(); }

bool LKContourData::init()
{
    if (vertices)
        vertices->release();
    vertices = new LKArray();
    vertices->initWithCapacity(4);
    return true;
}

void LKContourData::addVertex(LKPoint* vertex)
{
    if (!vertex)
        return;
    // The vertex object is built from the point's coordinates, so the point itself is not kept;
    // after the release, only the array holds the vertex.
    auto* v = new LKContourVertex2(vertex->x, vertex->y);
    vertices->addObject(v);
    v->release();
}

// LKTextureData

LKTextureData::LKTextureData() { init(); }

LKTextureData::~LKTextureData()
{
    if (contours)
        contours->release();
}

LKTextureData* LKTextureData::create() { return createRecord<LKTextureData>(); }

bool LKTextureData::init()
{
    if (contours)
        contours->release();
    contours = new LKArray();
    contours->initWithCapacity(1);
    return true;
}

void LKTextureData::addContourData(LKContourData* contourData)
{
    if (contourData)
        contours->addObject(contourData);
}

LKContourData* LKTextureData::getContourData(int index)
{
    if (index < 0 || static_cast<unsigned int>(index) >= contours->count())
        return nullptr;
    return static_cast<LKContourData*>(contours->objectAtIndex(index));
}

} // namespace lark::extension
