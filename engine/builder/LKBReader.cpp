/*
 * Reads compiled scene-builder documents into node trees. A read checks the header, loads the
 * string table and the sequences, then builds nodes recursively through loaders from the library,
 * recording their animation tracks in the animation manager and handing outlets, custom properties
 * and load notices to the owner, the document root, an assigner or a listener. Values come from a
 * bit stream of gamma-coded integers, each aligned to the next byte. A failure sets a sticky flag
 * that the primitive reads check, so the read stops and the partial tree is dropped. Nested
 * documents get a child reader that copies the loaders, delegates, sheet set and open-document
 * chain.
 */
#include "builder/LKBReader.h"

#include "base/LKArray.h"
#include "base/LKDictionary.h"
#include "base/LKFileUtils.h"
#include "base/LKInteger.h"
#include "base/LKString.h"
#include "builder/LKBAnimationManager.h"
#include "builder/LKBContainers.h"
#include "builder/LKBProtocols.h"
#include "builder/LKBSequence.h"
#include "builder/LKData.h"
#include "builder/LKNodeLoader.h"
#include "builder/LKNodeLoaderLibrary.h"
#include "platform/LKCommon.h"
#include "render/LKSpriteFrame.h"
#include "render/LKSpriteFrameCache.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureCache.h"
#include "scene/LKDirector.h"

#include <cstdlib>
#include <cstring>

namespace lark::extension {

namespace {

// Only documents of exactly this version are read; readHeader rejects any other.
constexpr int kVersion = 5;
// The most leading zero bits a gamma code may have before the read fails.
constexpr int kMaxGammaZeros = 32;

// An autoreleased array of LKString copies of the names, in their order.
LKArray* stringArray(const std::vector<std::string>& names)
{
    LKArray* array = LKArray::create();
    for (const std::string& name : names)
        array->addObject(LKString::create(name));
    return array;
}

// Reads a whole file through the file utilities; empty when it is missing.
std::vector<unsigned char> fileBytes(const std::string& fullPath, bool* found)
{
    unsigned long size = 0;
    unsigned char* bytes = LKFileUtils::sharedFileUtils()->getFileData(fullPath.c_str(), "rb", &size);
    *found = bytes != nullptr;
    std::vector<unsigned char> result;
    // The buffer from getFileData is copied into the vector and freed here, so the caller owns
    // only the vector.
    if (bytes) {
        result.assign(bytes, bytes + size);
        delete[] bytes;
    }
    return result;
}

std::string withDocumentSuffix(const char* fileName)
{
    std::string name = fileName;
    // Example: "menu" becomes "menu.lkbi", while "menu.lkbi" stays as it is.
    if (!LKBReader::endsWith(name, ".lkbi"))
        name += ".lkbi";
    return name;
}

} // namespace

LKBFile* LKBFile::create()
{
    LKBFile* file = new LKBFile();
    if (!file->init()) {
        delete file;
        return nullptr;
    }
    file->autorelease();
    return file;
}

LKBFile::~LKBFile()
{
    lkbReleaseAndClear(m_pLKBFileNode);
}

void LKBFile::setLKBFileNode(LKNode* node)
{
    // Retaining the new node before releasing the old one keeps a reassignment of the same node
    // from freeing it.
    if (node)
        node->retain();
    lkbReleaseAndClear(m_pLKBFileNode);
    m_pLKBFileNode = node;
}

LKBReader::LKBReader(LKNodeLoaderLibrary* library, LKBMemberVariableAssigner* assigner, LKBSelectorResolver* resolver,
    LKNodeLoaderListener* listener)
    : m_pNodeLoaderLibrary(library)
    , m_pNodeLoaderListener(listener)
    , m_pMemberVariableAssigner(assigner)
    , m_pSelectorResolver(resolver)
{
    // The reader holds its own reference to the library, given back in the destructor.
    if (m_pNodeLoaderLibrary)
        m_pNodeLoaderLibrary->retain();
    init();
}

// Builds a child reader for a nested document. It takes over the other reader's loaders,
// delegates, root path, loaded sheets, node depth and open-document chain, but init gives it its
// own manager and owner arrays.
LKBReader::LKBReader(LKBReader* other)
{
    if (other) {
        m_loadedSpriteSheets = other->m_loadedSpriteSheets;
        m_pNodeLoaderLibrary = other->m_pNodeLoaderLibrary;
        m_pMemberVariableAssigner = other->m_pMemberVariableAssigner;
        m_pSelectorResolver = other->m_pSelectorResolver;
        m_pNodeLoaderListener = other->m_pNodeLoaderListener;
        m_sLKBRootPath = other->m_sLKBRootPath;
        m_nNodeDepth = other->m_nNodeDepth;
        m_documentChain = other->m_documentChain;
    }
    if (m_pNodeLoaderLibrary)
        m_pNodeLoaderLibrary->retain();
    init();
}

LKBReader::LKBReader()
{
    init();
}

LKBReader::~LKBReader()
{
    lkbReleaseAndClear(m_pOwner);
    lkbReleaseAndClear(m_pData);
    lkbReleaseAndClear(m_pNodeLoaderLibrary);
    lkbReleaseAndClear(m_pOwnerOutletNodes);
    lkbReleaseAndClear(m_pOwnerCallbackNodes);
    lkbReleaseAndClear(m_pOwnerCallbackControlEvents);
    lkbReleaseAndClear(m_pNodesWithAnimationManagers);
    lkbReleaseAndClear(m_pAnimationManagersForNodes);
    lkbReleaseAndClear(m_pAnimationManager);
}

bool LKBReader::init()
{
    // Releasing before recreating lets init run again without keeping the old arrays.
    lkbReleaseAndClear(m_pOwnerOutletNodes);
    lkbReleaseAndClear(m_pOwnerCallbackNodes);
    lkbReleaseAndClear(m_pOwnerCallbackControlEvents);
    m_pOwnerOutletNodes = lkbNewArray();
    m_pOwnerCallbackNodes = lkbNewArray();
    m_pOwnerCallbackControlEvents = lkbNewArray();
    // The manager starts sized to the window. setAnimationManager takes its own reference, so the
    // creation reference is dropped right after.
    LKBAnimationManager* manager = new LKBAnimationManager();
    manager->setRootContainerSize(LKDirector::sharedDirector()->getWinSize());
    setAnimationManager(manager);
    manager->release();
    return true;
}

float LKBReader::getResolutionScale()
{
    return lkbResolutionScale;
}

void LKBReader::setResolutionScale(float scale)
{
    lkbResolutionScale = scale;
}

void LKBReader::setAnimationManager(LKBAnimationManager* manager)
{
    // Retain before release, so setting the current manager again does not free it.
    if (manager)
        manager->retain();
    lkbReleaseAndClear(m_pAnimationManager);
    m_pAnimationManager = manager;
}

LKArray* LKBReader::getOwnerCallbackNames()
{
    // Each call builds a new autoreleased array from the stored names.
    return stringArray(m_ownerCallbackNames);
}

LKArray* LKBReader::getOwnerOutletNames()
{
    return stringArray(m_ownerOutletNames);
}

void LKBReader::addOwnerCallbackNode(LKNode* node)
{
    // Null nodes are not listed.
    if (node)
        m_pOwnerCallbackNodes->addObject(node);
}

void LKBReader::addOwnerCallbackControlEvents(unsigned int events)
{
    m_pOwnerCallbackControlEvents->addObject(LKInteger::create(static_cast<int>(events)));
}

void LKBReader::addOwnerOutletNode(LKNode* node)
{
    if (node)
        m_pOwnerOutletNodes->addObject(node);
}

void LKBReader::addDocumentCallbackName(const std::string& name)
{
    m_pAnimationManager->addDocumentCallbackName(name);
}

void LKBReader::addDocumentCallbackNode(LKNode* node)
{
    m_pAnimationManager->addDocumentCallbackNode(node);
}

void LKBReader::addDocumentCallbackControlEvents(unsigned int events)
{
    m_pAnimationManager->addDocumentCallbackControlEvents(events);
}

bool LKBReader::endsWith(const std::string& text, const std::string& ending)
{
    // Example: endsWith("a.lkbi", ".lkbi") is true; a text shorter than the ending is false
    // without any comparison.
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

std::string LKBReader::lastPathComponent(const std::string& path)
{
    // Returns the text after the last '/'; a path without one is returned whole.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string LKBReader::deletePathExtension(const std::string& path)
{
    // Drops everything from the last '.'; example: "ui/panel.lkb" becomes "ui/panel", and a path
    // without a dot is returned whole.
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(0, dot);
}

void LKBReader::fail(const char* reason)
{
    // Only the first reason of a read is logged; later failures only keep the flag set.
    if (!m_bFailed)
        LKLog("LKBReader: cannot read the document: %s", reason);
    m_bFailed = true;
}

// --- primitive readers ---

bool LKBReader::atEnd(unsigned long bytes) const
{
    // Having no data counts as already being at the end.
    if (!m_pData || !m_pBytes)
        return true;
    const unsigned long size = m_pData->getSize();
    // The first test keeps size - m_nCurrentByte from wrapping below zero when the cursor has run
    // past the data.
    return m_nCurrentByte > size || bytes > size - m_nCurrentByte;
}

unsigned long LKBReader::bitsLeft() const
{
    if (atEnd(0))
        return 0;
    // Gives the unread bytes in bits, less the bits already taken from the current byte; example:
    // 3 bytes left with 5 bits used gives 19.
    return (m_pData->getSize() - m_nCurrentByte) * 8 - static_cast<unsigned long>(m_nCurrentBit);
}

bool LKBReader::readBit()
{
    if (m_bFailed)
        return false;
    if (atEnd(1)) {
        fail("the data ends before the document");
        return false;
    }
    // Bits are taken from the low end of each byte first.
    const bool bit = (m_pBytes[m_nCurrentByte] & (1 << m_nCurrentBit)) != 0;
    if (++m_nCurrentBit >= 8) {
        m_nCurrentBit = 0;
        ++m_nCurrentByte;
    }
    return bit;
}

void LKBReader::alignToByte()
{
    // A partly read byte is skipped whole; an aligned cursor stays where it is.
    if (m_nCurrentBit != 0) {
        m_nCurrentBit = 0;
        ++m_nCurrentByte;
    }
}

// Decodes an Elias gamma code: n zero bits, a one, then n more bits, giving 2^n plus those bits.
// Example: bits 0 0 1 0 1 give n = 2 and bits 01, so 5, and the unsigned result is one less, 4.
// Signed results map odd codes to positive halves and even codes to negative ones: 1 gives 0, 2
// gives -1, 3 gives 1, 4 gives -2 and 5 gives 2.
int LKBReader::readInt(bool isSigned)
{
    int zeros = 0;
    // readBit also returns false on failure, so the flag is tested to stop the loop instead of
    // counting one more zero.
    while (!m_bFailed && !readBit()) {
        if (m_bFailed)
            return 0;
        if (++zeros > kMaxGammaZeros) {
            fail("an integer code longer than 32 bits");
            return 0;
        }
    }
    if (m_bFailed)
        return 0;
    unsigned long long bits = 0;
    for (int i = 0; i < zeros; ++i) {
        const bool bit = readBit();
        if (m_bFailed)
            return 0;
        bits = (bits << 1) | (bit ? 1u : 0u);
    }
    const unsigned long long value = (1ull << zeros) + bits;
    // Every integer ends on a byte boundary, so the next read starts on a fresh byte.
    alignToByte();
    if (isSigned) {
        const long long half = static_cast<long long>(value / 2);
        return static_cast<int>(value % 2 ? half : -half);
    }
    return static_cast<int>(value - 1);
}

unsigned int LKBReader::readCount()
{
    const int count = readInt(false);
    if (m_bFailed)
        return 0;
    const unsigned int value = static_cast<unsigned int>(count);
    // A count above the unread bits is refused, which keeps the loops that counts drive bounded by
    // the size of the data.
    if (value > bitsLeft()) {
        fail("a count larger than the data left");
        return 0;
    }
    return value;
}

unsigned char LKBReader::readByte()
{
    if (m_bFailed)
        return 0;
    if (atEnd(1)) {
        fail("the data ends before the document");
        return 0;
    }
    return m_pBytes[m_nCurrentByte++];
}

bool LKBReader::readBool()
{
    return readByte() != 0;
}

// The type byte picks the value: 0 to 3 are the constants 0, 1, -1 and 0.5, and 4 is a signed
// gamma integer. Any other byte is followed by the four little-endian bytes of an IEEE float.
float LKBReader::readFloat()
{
    const unsigned char type = readByte();
    switch (type) {
    case 0: return 0.0f;
    case 1: return 1.0f;
    case 2: return -1.0f;
    case 3: return 0.5f;
    case 4: return static_cast<float>(readInt(true));
    default:
        break;
    }
    if (m_bFailed)
        return 0.0f;
    if (atEnd(4)) {
        fail("the data ends before the document");
        return 0.0f;
    }
    const unsigned char* p = m_pBytes + m_nCurrentByte;
    const uint32_t bits = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
        (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    m_nCurrentByte += 4;
    float value;
    // memcpy turns the assembled bits into a float without breaking aliasing rules.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

std::string LKBReader::readUTF8()
{
    // Strings are read only during a read; outside one this yields an empty string.
    if (!m_bReading || m_bFailed || atEnd(0))
        return "";
    const unsigned int high = readByte();
    const unsigned int low = readByte();
    // The length is two bytes, high byte first; example: 0x01 0x02 gives 258.
    const unsigned long length = (high << 8) | low;
    if (m_bFailed)
        return "";
    if (atEnd(length)) {
        fail("a string longer than the data left");
        return "";
    }
    const char* start = reinterpret_cast<const char*>(m_pBytes + m_nCurrentByte);
    m_nCurrentByte += length;
    // The text ends at its first zero byte, if it holds one.
    return std::string(start, strnlen(start, length));
}

std::string LKBReader::readCachedString()
{
    const int index = readInt(false);
    if (m_bFailed)
        return "";
    // Indices come from the document, so each one is checked against the table that
    // readStringCache filled.
    if (index < 0 || static_cast<size_t>(index) >= m_stringCache.size()) {
        fail("a cached string index outside the string cache");
        return "";
    }
    return m_stringCache[static_cast<size_t>(index)];
}

// --- sections ---

bool LKBReader::readHeader()
{
    if (!m_pData || !m_pBytes) {
        fail("no data");
        return false;
    }
    // The document must begin with the four bytes "iblk"; the version follows from byte 4.
    if (atEnd(4) || std::memcmp(m_pBytes, "iblk", 4) != 0) {
        fail("no scene-builder document");
        return false;
    }
    m_nCurrentByte = 4;
    const int version = readInt(false);
    if (m_bFailed)
        return false;
    if (version != kVersion) {
        LKLog("WARNING! Incompatible lkbi file version (file: %d reader: %d)", version, kVersion);
        // The flag is set directly, so this warning is the only message logged for the read.
        m_bFailed = true;
        return false;
    }
    // readInt ended aligned, so the flag is the next whole byte. The manager gets it too, because
    // JS-controlled documents list outlets and callbacks instead of assigning them.
    m_bJSControlled = readBool();
    m_pAnimationManager->setJSControlled(m_bJSControlled);
    return !m_bFailed;
}

bool LKBReader::readStringCache()
{
    // The table is replaced, not extended, so cached indices always refer to this document's
    // strings.
    const unsigned int count = readCount();
    m_stringCache.clear();
    for (unsigned int i = 0; i < count && !m_bFailed; ++i)
        m_stringCache.push_back(readUTF8());
    return !m_bFailed;
}

namespace {

// Reads a channel's keyframes: a count, then per keyframe its time and what value reads; null for
// no keyframes or a failed read.
template <class Value> LKBSequenceProperty* readChannel(LKBReader* reader, Value value)
{
    // Also null on failure, so callers set a channel only when one was fully read.
    const unsigned int count = reader->readCount();
    if (count == 0 || reader->hasFailed())
        return nullptr;
    LKBSequenceProperty* channel = new LKBSequenceProperty();
    channel->autorelease();
    for (unsigned int i = 0; i < count && !reader->hasFailed(); ++i) {
        const float time = reader->readFloat();
        LKArray* strings = value();
        // A failed value read drops the whole channel; keyframes already made are autoreleased.
        if (reader->hasFailed())
            return nullptr;
        LKBKeyframe* keyframe = new LKBKeyframe();
        keyframe->autorelease();
        keyframe->setTime(time);
        keyframe->setValue(strings);
        channel->getKeyframes()->addObject(keyframe);
    }
    return reader->hasFailed() ? nullptr : channel;
}

} // namespace

bool LKBReader::readCallbackKeyframesForSeq(LKBSequence* sequence)
{
    // Each callback keyframe's value is [name, target as text].
    LKBSequenceProperty* channel = readChannel(this, [this] {
        const std::string name = readCachedString();
        const int target = readInt(false);
        LKArray* value = LKArray::create();
        value->addObject(LKString::create(name));
        value->addObject(LKString::createWithFormat("%d", target));
        // JS-controlled documents also list the key "target:name" for scripts; example: target 1
        // and name "onHit" give "1:onHit".
        if (m_bJSControlled && !m_bFailed)
            m_pAnimationManager->getKeyframeCallbacks()->addObject(
                LKString::createWithFormat("%d:%s", target, name.c_str()));
        return value;
    });
    if (channel)
        sequence->setCallbackChannel(channel);
    return !m_bFailed;
}

bool LKBReader::readSoundKeyframesForSeq(LKBSequence* sequence)
{
    // Each sound keyframe's value is [file, pitch, pan, gain], with the numbers formatted by %f.
    LKBSequenceProperty* channel = readChannel(this, [this] {
        const std::string file = readCachedString();
        const float pitch = readFloat();
        const float pan = readFloat();
        const float gain = readFloat();
        LKArray* value = LKArray::create();
        value->addObject(LKString::create(file));
        value->addObject(LKString::createWithFormat("%f", pitch));
        value->addObject(LKString::createWithFormat("%f", pan));
        value->addObject(LKString::createWithFormat("%f", gain));
        return value;
    });
    if (channel)
        sequence->setSoundChannel(channel);
    return !m_bFailed;
}

bool LKBReader::readSequences()
{
    const unsigned int count = readCount();
    // Sequences are appended to the manager's own array.
    LKArray* sequences = m_pAnimationManager->getSequences();
    for (unsigned int i = 0; i < count && !m_bFailed; ++i) {
        LKBSequence* sequence = new LKBSequence();
        sequence->autorelease();
        sequence->setDuration(readFloat());
        sequence->setName(readCachedString().c_str());
        sequence->setSequenceId(readInt(false));
        // The chained id is read signed, unlike the sequence id.
        sequence->setChainedSequenceId(readInt(true));
        // A failed channel read stops the loop before the half-read sequence is added.
        if (!readCallbackKeyframesForSeq(sequence) || !readSoundKeyframesForSeq(sequence))
            break;
        sequences->addObject(sequence);
    }
    // The auto-play id is signed; readNodeGraphFromData and readNestedDocument treat -1 as none.
    const int autoPlay = readInt(true);
    if (!m_bFailed)
        m_pAnimationManager->setAutoPlaySequenceId(autoPlay);
    return !m_bFailed;
}

LKBKeyframe* LKBReader::readKeyframe(int type)
{
    LKBKeyframe* keyframe = new LKBKeyframe();
    keyframe->autorelease();
    keyframe->setTime(readFloat());
    const int easing = readInt(false);
    keyframe->setEasingType(easing);
    // Only easing types 2 to 7 carry an option value.
    if (easing >= 2 && easing <= 7)
        keyframe->setEasingOpt(readFloat());
    LKObject* value = nullptr;
    switch (type) {
    // These three types share a value of two floats, stored as the array [x, y].
    case kLKBPropTypePosition:
    case kLKBPropTypeScaleLock:
    case kLKBPropTypeFloatXY: {
        const float x = readFloat();
        const float y = readFloat();
        LKArray* pair = LKArray::create();
        pair->addObject(LKBValue::create(x));
        pair->addObject(LKBValue::create(y));
        value = pair;
        break;
    }
    case kLKBPropTypeDegrees: value = LKBValue::create(readFloat()); break;
    case kLKBPropTypeCheck: value = LKBValue::create(readBool()); break;
    case kLKBPropTypeByte: value = LKBValue::create(readByte()); break;
    case kLKBPropTypeColor3: {
        lkColor3B color;
        color.r = readByte();
        color.g = readByte();
        color.b = readByte();
        value = lkColor3BWapper::create(color);
        break;
    }
    case kLKBPropTypeSpriteFrame: {
        const std::string sheet = readCachedString();
        const std::string file = readCachedString();
        if (m_bFailed)
            break;
        // Without a sheet, the frame covers the whole image at the root path plus the file name.
        if (sheet.empty()) {
            const std::string path = m_sLKBRootPath + file;
            LKTextureCache* cache = LKTextureCache::sharedTextureCache();
            if (LKTexture2D* texture = path.empty() ? nullptr : cache->addImage(path.c_str())) {
                const LKSize size = texture->getContentSize();
                value = LKSpriteFrame::createWithTexture(texture, LKRect(0, 0, size.width, size.height));
                // The frame keeps the texture alive.
                cache->removeTextureForKey(path.c_str());
            }
        } else {
            const std::string sheetPath = m_sLKBRootPath + sheet;
            // Each sheet is added to the sprite frame cache once per reader; a nested reader
            // starts with a copy of its parent's set. The frame is then looked up by name in the
            // shared cache.
            if (!m_loadedSpriteSheets.count(sheetPath)) {
                LKSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(sheetPath.c_str());
                m_loadedSpriteSheets.insert(sheetPath);
            }
            value = LKSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(file.c_str());
        }
        break;
    }
    default: break;
    }
    // A failed read yields no keyframe, so the caller adds nothing.
    if (m_bFailed)
        return nullptr;
    keyframe->setValue(value);
    return keyframe;
}

// --- nodes ---

LKNode* LKBReader::readNodeGraph(LKNode* parent)
{
    if (m_bFailed)
        return nullptr;
    // Depth bounds the recursion, and the guard below undoes its increment on every return.
    if (m_nNodeDepth >= kMaxNodeDepth) {
        fail("nodes nested too deeply");
        return nullptr;
    }
    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } guard(m_nNodeDepth);

    const std::string className = readCachedString();
    std::string controllerName;
    // Controller names are present only in JS-controlled documents.
    if (m_bJSControlled)
        controllerName = readCachedString();
    // Target 0 means no outlet, and no name follows; 1 names the document root as target and 2
    // names the owner.
    const int memberTarget = readInt(false);
    std::string memberName;
    if (memberTarget != 0)
        memberName = readCachedString();
    if (m_bFailed)
        return nullptr;

    LKNodeLoader* loader = m_pNodeLoaderLibrary ? m_pNodeLoaderLibrary->getLKNodeLoader(className.c_str()) : nullptr;
    if (!loader) {
        // At the root the flag is set directly, so this line is the only message.
        LKLog("no corresponding node loader for %s", className.c_str());
        // Its bytes cannot be skipped, so the rest of the document cannot be read.
        if (parent)
            fail("a class without loader below the root");
        else
            m_bFailed = true;
        return nullptr;
    }
    LKNode* node = loader->loadLKNode(parent, this);
    if (!node) {
        fail("a loader made no node");
        return nullptr;
    }
    // The first node built becomes the manager's root, and later nodes never replace it.
    if (!m_pAnimationManager->getRootNode())
        m_pAnimationManager->setRootNode(node);
    if (m_bJSControlled && node == m_pAnimationManager->getRootNode())
        m_pAnimationManager->setDocumentControllerName(controllerName);

    // Animated properties.
    m_pAnimatedProps.reset(new std::set<std::string>());
    // Tracks are gathered as sequence id -> (property name -> track), the shape addNode takes.
    LKDictionary* sequences = LKDictionary::create();
    const unsigned int sequenceCount = readCount();
    for (unsigned int i = 0; i < sequenceCount && !m_bFailed; ++i) {
        const int sequenceId = readInt(false);
        LKDictionary* tracks = LKDictionary::create();
        const unsigned int propertyCount = readCount();
        for (unsigned int j = 0; j < propertyCount && !m_bFailed; ++j) {
            LKBSequenceProperty* track = new LKBSequenceProperty();
            track->autorelease();
            track->setName(readCachedString().c_str());
            track->setType(readInt(false));
            // The animated property names of this node are collected while its properties are
            // parsed; the set is dropped before its children are read.
            m_pAnimatedProps->insert(track->getName());
            const unsigned int keyframeCount = readCount();
            for (unsigned int k = 0; k < keyframeCount && !m_bFailed; ++k) {
                if (LKBKeyframe* keyframe = readKeyframe(track->getType()))
                    track->getKeyframes()->addObject(keyframe);
            }
            tracks->setObject(track, track->getName());
        }
        sequences->setObject(tracks, sequenceId);
    }
    if (m_bFailed)
        return nullptr;
    // Only nodes with at least one sequence are recorded in the manager.
    if (sequences->count() > 0)
        m_pAnimationManager->addNode(node, sequences);

    // Properties; the loader's custom properties are this node's until the next node is loaded.
    loader->parseProperties(node, parent, this);
    if (m_bFailed)
        return nullptr;

    // This is taken before the node is swapped for the embedded root, so the load notice at the
    // end skips nested document nodes.
    const bool isFile = dynamic_cast<LKBFile*>(node) != nullptr;
    if (auto* file = dynamic_cast<LKBFile*>(node)) {
        LKNode* embedded = file->getLKBFileNode();
        if (!embedded) {
            // A nested document that could not be read.
            fail("a nested document without root");
            return nullptr;
        }
        // The nested root takes over the placeholder's transform, tag and tracks, because the
        // placeholder itself is dropped.
        embedded->setPosition(file->getPosition());
        embedded->setRotation(file->getRotation());
        embedded->setScaleX(file->getScaleX());
        embedded->setScaleY(file->getScaleY());
        embedded->setTag(file->getTag());
        embedded->setVisible(true);
        m_pAnimationManager->moveAnimationsFromNode(file, embedded);
        // Kept alive until the node is returned to its parent, which adds it.
        embedded->retain();
        embedded->autorelease();
        // Releases the file's hold; the embedded root survives on the reference taken just above.
        file->setLKBFileNode(nullptr);
        node = embedded;
    }

    if (memberTarget != 0) {
        // JS-controlled documents only list outlets for scripts: target 1 goes into the manager's
        // document lists, any other target into the owner lists.
        if (m_bJSControlled) {
            if (memberTarget == 1) {
                m_pAnimationManager->addDocumentOutletName(memberName);
                m_pAnimationManager->addDocumentOutletNode(node);
            } else {
                addOwnerOutletName(memberName);
                addOwnerOutletNode(node);
            }
        } else {
            // Otherwise the target is the document root for 1 or the owner for 2; any other value
            // assigns nothing.
            LKObject* target = memberTarget == 1 ? static_cast<LKObject*>(m_pAnimationManager->getRootNode())
                : memberTarget == 2             ? m_pOwner
                                                : nullptr;
            if (target) {
                bool assigned = false;
                // The target's own assigner is tried first; the reader's assigner is used only
                // when that one did not take the node.
                if (auto* assigner = dynamic_cast<LKBMemberVariableAssigner*>(target))
                    assigned = assigner->assignMemberVariable(target, memberName.c_str(), node);
                if (!assigned && m_pMemberVariableAssigner)
                    m_pMemberVariableAssigner->assignMemberVariable(target, memberName.c_str(), node);
            }
        }
    }

    LKDictionary* custom = loader->getCustomProperties();
    // Custom properties go only to nodes that are themselves assigners, with the reader's assigner
    // as a fallback for each property.
    if (custom && custom->count() > 0 && !m_bJSControlled) {
        if (auto* assigner = dynamic_cast<LKBMemberVariableAssigner*>(node)) {
            LKDictElement* element = nullptr;
            LKDICT_FOREACH(custom, element)
            {
                auto* value = static_cast<LKBValue*>(element->getObject());
                if (!assigner->assignCustomProperty(node, element->getStrKey(), value) && m_pMemberVariableAssigner)
                    m_pMemberVariableAssigner->assignCustomProperty(node, element->getStrKey(), value);
            }
        }
    }
    m_pAnimatedProps.reset();

    const unsigned int childCount = readCount();
    for (unsigned int i = 0; i < childCount; ++i) {
        LKNode* child = readNodeGraph(node);
        // A failed or missing child ends the whole read with null; children already added go with
        // the dropped tree.
        if (m_bFailed || !child)
            return nullptr;
        node->addChild(child);
    }

    // The node's own listener takes precedence over the reader's.
    if (!isFile) {
        if (auto* listener = dynamic_cast<LKNodeLoaderListener*>(node))
            listener->nodeLoaded(node, loader);
        else if (m_pNodeLoaderListener)
            m_pNodeLoaderListener->nodeLoaded(node, loader);
    }
    return node;
}

void LKBReader::cleanUpNodeGraph(LKNode* node)
{
    if (!node)
        return;
    // Clears the user object of the node and of every descendant; readNodeGraphFromData then sets
    // it again on each manager's root.
    node->setUserObject(nullptr);
    LKObject* child = nullptr;
    LKARRAY_FOREACH(node->getChildren(), child)
    {
        cleanUpNodeGraph(static_cast<LKNode*>(child));
    }
}

LKNode* LKBReader::readFileWithCleanUp(bool cleanUp, LKDictionary* animationManagers)
{
    m_bReading = true;
    struct ReadingGuard {
        bool& reading;
        ~ReadingGuard() { reading = false; }
    } guard {m_bReading};
    // The sections are read in order, and a failing one ends the read before any node is built.
    if (!readHeader() || !readStringCache() || !readSequences())
        return nullptr;
    setAnimationManagers(animationManagers);
    LKNode* root = readNodeGraph(nullptr);
    if (m_bFailed || !root)
        return nullptr;
    // Managers are keyed by the root's object id; nested readers add theirs to the same
    // dictionary.
    if (m_pAnimationManagers)
        m_pAnimationManagers->setObject(m_pAnimationManager, static_cast<int>(root->m_uID));
    // Nested readers pass false, leaving the clean-up to the top-level read, which covers their
    // nodes too.
    if (cleanUp)
        cleanUpNodeGraph(root);
    return root;
}

void LKBReader::resetAfterFailure()
{
    m_ownerOutletNames.clear();
    m_ownerCallbackNames.clear();
    m_pOwnerOutletNodes->removeAllObjects();
    m_pOwnerCallbackNodes->removeAllObjects();
    m_pOwnerCallbackControlEvents->removeAllObjects();
    // The manager keeps nothing of the document: its nodes go with the failed read.
    const LKSize size = m_pAnimationManager->getRootContainerSize();
    // Size and owner are saved and set again around init, which empties the manager's containers.
    LKObject* owner = m_pAnimationManager->getOwner();
    m_pAnimationManager->init();
    m_pAnimationManager->setRootNode(nullptr);
    m_pAnimationManager->setRootContainerSize(size);
    m_pAnimationManager->setOwner(owner);
}

LKNode* LKBReader::readFromBytes(unsigned char* bytes, unsigned long size, const std::string& fullPath,
    LKObject* owner, const LKSize& parentSize)
{
    LKData* data = new LKData(bytes, size);
    // The path stays on the open-document chain while the read runs, so a nested document that
    // names it is refused.
    if (!fullPath.empty())
        m_documentChain.push_back(fullPath);
    LKNode* root = readNodeGraphFromData(data, owner, parentSize);
    if (!fullPath.empty())
        m_documentChain.pop_back();
    data->release();
    return root;
}

LKNode* LKBReader::readNodeGraphFromFile(const char* fileName)
{
    return readNodeGraphFromFile(fileName, nullptr, LKDirector::sharedDirector()->getWinSize());
}

LKNode* LKBReader::readNodeGraphFromFile(const char* fileName, LKObject* owner)
{
    return readNodeGraphFromFile(fileName, owner, LKDirector::sharedDirector()->getWinSize());
}

LKNode* LKBReader::readNodeGraphFromFile(const char* fileName, LKObject* owner, const LKSize& parentSize)
{
    if (!fileName || !*fileName)
        return nullptr;
    // The document suffix is added before the path is resolved.
    const std::string fullPath = LKFileUtils::sharedFileUtils()->fullPathForFilename(withDocumentSuffix(fileName).c_str());
    bool found = false;
    std::vector<unsigned char> bytes = fileBytes(fullPath, &found);
    if (!found) {
        LKLog("LKBReader: cannot open %s", fullPath.c_str());
        return nullptr;
    }
    return readFromBytes(bytes.data(), bytes.size(), fullPath, owner, parentSize);
}

LKNode* LKBReader::readNodeGraphFromData(LKData* data, LKObject* owner, const LKSize& parentSize)
{
    // The new data is retained before the old data is released; the cursor and the failure flag
    // start afresh.
    if (data)
        data->retain();
    lkbReleaseAndClear(m_pData);
    m_pData = data;
    m_pBytes = data ? data->getBytes() : nullptr;
    m_nCurrentByte = 0;
    m_nCurrentBit = 0;
    m_bFailed = false;
    // The reader retains the owner and passes it on to the manager.
    if (owner)
        owner->retain();
    lkbReleaseAndClear(m_pOwner);
    m_pOwner = owner;
    m_pAnimationManager->setRootContainerSize(parentSize);
    m_pAnimationManager->setOwner(owner);

    // Collects the managers of this document and of any nested ones. The dictionary is
    // autoreleased, so the pointer to it is cleared right after the read.
    LKDictionary* managers = LKDictionary::create();
    LKNode* root = readFileWithCleanUp(true, managers);
    m_pAnimationManagers = nullptr;
    if (!root) {
        resetAfterFailure();
        return nullptr;
    }
    // Auto-play runs at once for documents that scripts do not control; -1 means no auto-play.
    if (m_pAnimationManager->getAutoPlaySequenceId() != -1 && !m_bJSControlled)
        m_pAnimationManager->runAnimationsForSequenceIdTweenDuration(m_pAnimationManager->getAutoPlaySequenceId(), 0);
    // For JS-controlled documents, fresh parallel arrays pair each managed root with its manager.
    if (m_bJSControlled) {
        lkbReleaseAndClear(m_pNodesWithAnimationManagers);
        lkbReleaseAndClear(m_pAnimationManagersForNodes);
        m_pNodesWithAnimationManagers = lkbNewArray();
        m_pAnimationManagersForNodes = lkbNewArray();
    }
    LKDictElement* element = nullptr;
    LKDICT_FOREACH(managers, element)
    {
        auto* manager = static_cast<LKBAnimationManager*>(element->getObject());
        LKNode* node = manager->getRootNode();
        // A manager whose root is gone is skipped.
        if (!node)
            continue;
        // The root holds its manager as its user object.
        node->setUserObject(manager);
        if (m_bJSControlled) {
            m_pNodesWithAnimationManagers->addObject(node);
            m_pAnimationManagersForNodes->addObject(manager);
        }
    }
    return root;
}

LKNode* LKBReader::readNestedDocument(const std::string& name, LKNode* parent)
{
    if (m_bFailed)
        return nullptr;
    // Example: root path "ui/" and name "panel.lkb" give "ui/panel.lkbi".
    const std::string fileName = deletePathExtension(m_sLKBRootPath + name) + ".lkbi";
    const std::string fullPath = LKFileUtils::sharedFileUtils()->fullPathForFilename(fileName.c_str());
    // The chain of documents open on this read limits both nesting depth and self-inclusion.
    if (m_documentChain.size() >= static_cast<size_t>(kMaxDocumentDepth)) {
        fail("documents nested too deeply");
        return nullptr;
    }
    for (const std::string& open : m_documentChain) {
        if (open == fullPath) {
            fail("a document that includes itself");
            return nullptr;
        }
    }
    bool found = false;
    std::vector<unsigned char> bytes = fileBytes(fullPath, &found);
    if (!found) {
        LKLog("LKBReader: cannot open %s", fullPath.c_str());
        fail("a nested document that cannot be opened");
        return nullptr;
    }

    // The child reader copies this reader's setup. Its own manager is sized to the parent's
    // content size, or to zero without a parent.
    LKBReader* reader = new LKBReader(this);
    reader->autorelease();
    reader->m_documentChain.push_back(fullPath);
    reader->m_pAnimationManager->setRootContainerSize(parent ? parent->getContentSize() : LKSizeZero);
    reader->m_pData = new LKData(bytes.data(), bytes.size());
    reader->m_pBytes = reader->m_pData->getBytes();
    if (m_pOwner)
        m_pOwner->retain();
    reader->m_pOwner = m_pOwner;
    reader->m_pAnimationManager->setOwner(m_pOwner);
    // The child registers into this reader's manager dictionary and leaves clean-up to the
    // top-level read.
    LKNode* root = reader->readFileWithCleanUp(false, m_pAnimationManagers);
    if (!root) {
        fail("a nested document that cannot be read");
        return nullptr;
    }
    // Nested auto-play runs even in JS-controlled documents.
    if (reader->m_pAnimationManager->getAutoPlaySequenceId() != -1)
        reader->m_pAnimationManager->runAnimationsForSequenceIdTweenDuration(
            reader->m_pAnimationManager->getAutoPlaySequenceId(), 0);
    // The child's owner is this reader's, so names are merged only when no owner was given. Each
    // list is merged only when both its names and its nodes are non-empty.
    if (m_bJSControlled && reader->m_bJSControlled && !reader->m_pOwner) {
        if (!reader->m_ownerCallbackNames.empty() && reader->m_pOwnerCallbackNodes->count() > 0) {
            for (const std::string& callbackName : reader->m_ownerCallbackNames)
                m_ownerCallbackNames.push_back(callbackName);
            m_pOwnerCallbackNodes->addObjectsFromArray(reader->m_pOwnerCallbackNodes);
        }
        if (!reader->m_ownerOutletNames.empty() && reader->m_pOwnerOutletNodes->count() > 0) {
            for (const std::string& outletName : reader->m_ownerOutletNames)
                m_ownerOutletNames.push_back(outletName);
            m_pOwnerOutletNodes->addObjectsFromArray(reader->m_pOwnerOutletNodes);
        }
    }
    return root;
}

} // namespace lark::extension
