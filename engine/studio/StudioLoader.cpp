/*
 * Reads the binary scene container in place. ReadStudioBinBuff reads the header and inflates the
 * data block with zlib when a compressed size is given. validateTree then walks every reachable
 * record through validNode and checks its offsets and strings against the block, before any
 * stExpStudioNode accessor is used. The accessors decode a 16-byte record through small field
 * readers: an object index and an attribute index, which together decide whether the record is an
 * object, a member, an array or a plain element, plus a count byte, a value offset and a child
 * offset.
 */
#include "studio/StudioLoader.h"

#include <cstring>
#include <new>
#include <zlib.h>

namespace lark::extension {

namespace {

constexpr size_t kNodeSize = 16;
constexpr size_t kObjectTypeSize = 12;
constexpr size_t kAttributeSize = 8;

uint32_t readU32(const unsigned char* p)
{
    // Little-endian: the bytes 01 00 00 00 read as 1.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

int readI16(const unsigned char* p)
{
    // Sign-extends, so the bytes FF FF read as -1, which marks an absent index.
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
}

int objectIndexOf(const unsigned char* node) { return readI16(node); }
int attributeIndexOf(const unsigned char* node) { return readI16(node + 2); }
int countByteOf(const unsigned char* node) { return node[4]; }
uint32_t valueOffsetOf(const unsigned char* node) { return readU32(node + 8); }
uint32_t childOffsetOf(const unsigned char* node) { return readU32(node + 12); }

// A plain element has an attribute index but no object type. Its count byte holds a type code, and
// its child offset points to its name.
bool isPlainElement(const unsigned char* node)
{
    return objectIndexOf(node) < 0 && attributeIndexOf(node) >= 0;
}

// 'O'/'P' members and plain elements typed 1 or 2 are decided by their text.
int booleanByText(const char* text)
{
    // Text "0" gives 1 (false); any other text, including empty text, gives 2 (true).
    return text[0] == '0' ? 1 : 2;
}

} // namespace

StudioLoader::StudioLoader()
    : m_block(nullptr)
    , m_blockSize(0)
    , m_ownedBlock(nullptr)
    , m_root(nullptr)
    , m_attributeTableOffset(0)
    , m_nodeTableOffset(0)
    , m_stringAreaOffset(0)
    , m_lastNul(0)
{
}

StudioLoader::~StudioLoader()
{
    delete[] m_ownedBlock;
}

bool StudioLoader::ReadStudioBinBuff(const unsigned char* data, size_t size)
{
    // A second call on a bound loader keeps the first container.
    if (m_block)
        return true;
    if (!data || size < kHeaderSize)
        return false;
    const uint32_t uncompressedSize = readU32(data + 64);
    const uint32_t compressedSize = readU32(data + 68);
    const uint32_t attributeTableOffset = readU32(data + 76);
    const uint32_t nodeTableOffset = readU32(data + 80);
    const uint32_t stringAreaOffset = readU32(data + 84);

    const unsigned char* block = data + kHeaderSize;
    size_t blockSize = size - kHeaderSize;
    unsigned char* owned = nullptr;
    // Uncompressed data is used as it lies, with the whole rest of the buffer as the block.
    if (compressedSize != 0) {
        if (compressedSize > blockSize || uncompressedSize == 0 || uncompressedSize > kMaxBlockSize)
            return false;
        owned = new (std::nothrow) unsigned char[uncompressedSize];
        if (!owned)
            return false;
        uLongf inflated = uncompressedSize;
        // The inflated size must match exactly, so a short inflate is refused.
        if (uncompress(owned, &inflated, block, compressedSize) != Z_OK || inflated != uncompressedSize) {
            delete[] owned;
            return false;
        }
        block = owned;
        blockSize = uncompressedSize;
    }

    // memrchr searches from the end of the block. A block with no NUL is refused, because no
    // string in it could end.
    const void* lastNul = blockSize > 0 ? memrchr(block, 0, blockSize) : nullptr;
    // Only the root record is range-checked here; validateTree checks the rest.
    if (!lastNul || uint64_t(nodeTableOffset) + kNodeSize > blockSize) {
        delete[] owned;
        return false;
    }
    m_block = block;
    m_blockSize = blockSize;
    m_ownedBlock = owned;
    m_attributeTableOffset = attributeTableOffset;
    m_nodeTableOffset = nodeTableOffset;
    m_stringAreaOffset = stringAreaOffset;
    m_lastNul = static_cast<size_t>(static_cast<const unsigned char*>(lastNul) - block);
    m_root = reinterpret_cast<const stExpStudioNode*>(block + nodeTableOffset);
    // On failure the block and root are reset, so the loader stays unbound.
    if (!validateTree()) {
        delete[] m_ownedBlock;
        m_ownedBlock = nullptr;
        m_block = nullptr;
        m_blockSize = 0;
        m_root = nullptr;
        return false;
    }
    return true;
}

bool StudioLoader::validString(uint64_t stringOffset) const
{
    // The sum is done in 64 bits, so a large offset cannot wrap around and pass the check.
    const uint64_t start = uint64_t(m_stringAreaOffset) + stringOffset;
    return start <= m_lastNul;
}

const char* StudioLoader::stringAt(uint32_t offset) const
{
    return reinterpret_cast<const char*>(m_block + m_stringAreaOffset + offset);
}

const unsigned char* StudioLoader::objectTypeOf(const unsigned char* node) const
{
    // Object type records start at the beginning of the block, 12 bytes each: index 2 starts at
    // byte 24.
    return m_block + size_t(objectIndexOf(node)) * kObjectTypeSize;
}

const unsigned char* StudioLoader::attributeOf(const unsigned char* node) const
{
    const unsigned char* type = objectTypeOf(node);
    // The type record's word at byte 8 is the start of its attributes within the attribute table.
    // Entries are 8 bytes, so attribute index 3 lies 24 bytes further on.
    return m_block + m_attributeTableOffset + readU32(type + 8) + size_t(attributeIndexOf(node)) * kAttributeSize;
}

// Checks one record that lies inside the block: its strings, its type and attribute records, and the
// span of its child records.
bool StudioLoader::validNode(const unsigned char* node) const
{
    if (!validString(valueOffsetOf(node)))
        return false;
    const int objectIndex = objectIndexOf(node);
    const int attributeIndex = attributeIndexOf(node);
    if (objectIndex >= 0) {
        const uint64_t typeEnd = uint64_t(objectIndex + 1) * kObjectTypeSize;
        if (typeEnd > m_blockSize)
            return false;
        const unsigned char* type = objectTypeOf(node);
        if (!validString(readU32(type + 4)))
            return false;
        if (attributeIndex >= 0) {
            const uint64_t attributeEnd = uint64_t(m_attributeTableOffset) + readU32(type + 8) +
                                          uint64_t(attributeIndex + 1) * kAttributeSize;
            if (attributeEnd > m_blockSize)
                return false;
            const unsigned char* attribute = attributeOf(node);
            // The attribute letter must lie between 'N' and 'T', which GetType turns into codes 0
            // to 6 as the letter minus 'N'.
            if (attribute[0] < 'N' || attribute[0] > 'T' || !validString(readU32(attribute + 4)))
                return false;
        }
    } else if (attributeIndex >= 0) {
        // A plain element's count byte is its type code, and it has no children to check.
        return countByteOf(node) <= 6 && validString(childOffsetOf(node));
    }
    const int count = countByteOf(node);
    if (count == 0)
        return true;
    // Child records are contiguous from the child offset within the node table: 3 children at
    // offset 32 need the block to reach node table + 80.
    const uint64_t childrenEnd = uint64_t(m_nodeTableOffset) + childOffsetOf(node) + uint64_t(count) * kNodeSize;
    return childrenEnd <= m_blockSize;
}

// Depth first without recursion; visits at most as many nodes as records fit in the block, so neither
// cycles nor shared child arrays can loop or explode.
bool StudioLoader::validateTree() const
{
    struct Frame {
        const unsigned char* first;
        int count;
        int next;
    };
    Frame stack[kMaxDepth];
    int depth = 0;
    // The budget is the number of 16-byte records the block could hold, so a 1600-byte block
    // allows 100 visits.
    size_t budget = m_blockSize / kNodeSize;

    const unsigned char* root = m_block + m_nodeTableOffset;
    if (!validNode(root))
        return false;
    --budget;
    auto enter = [&](const unsigned char* node) {
        // Plain elements are leaves, whatever their count byte holds.
        const int count = isPlainElement(node) ? 0 : countByteOf(node);
        if (count == 0)
            return true;
        if (depth == kMaxDepth)
            return false;
        stack[depth++] = { m_block + m_nodeTableOffset + childOffsetOf(node), count, 0 };
        return true;
    };
    if (!enter(root))
        return false;
    while (depth > 0) {
        Frame& frame = stack[depth - 1];
        if (frame.next == frame.count) {
            --depth;
            continue;
        }
        const unsigned char* child = frame.first + size_t(frame.next++) * kNodeSize;
        if (budget == 0 || !validNode(child))
            return false;
        --budget;
        if (!enter(child))
            return false;
    }
    return true;
}

int stExpStudioNode::GetType(const StudioLoader* loader) const
{
    const int objectIndex = objectIndexOf(m_bytes);
    const int attributeIndex = attributeIndexOf(m_bytes);
    // An object index without an attribute index is an object, and a record with neither is an
    // array. Only members and plain elements need the loader to be decoded.
    if (objectIndex >= 0 && attributeIndex < 0)
        return 3;
    if (objectIndex < 0 && attributeIndex < 0)
        return 4;
    if (!loader || !loader->m_block)
        return 0;
    const char* text = loader->stringAt(valueOffsetOf(m_bytes));
    if (objectIndex >= 0) {
        const int letter = loader->attributeOf(m_bytes)[0];
        if (letter == 'O' || letter == 'P')
            return booleanByText(text);
        return letter - 'N';
    }
    const int type = countByteOf(m_bytes);
    if (type == 1 || type == 2)
        return booleanByText(text);
    return type;
}

const char* stExpStudioNode::GetValue(const StudioLoader* loader) const
{
    if (!loader || !loader->m_block)
        return "";
    const char* text = loader->stringAt(valueOffsetOf(m_bytes));
    // The exporter writes an absent string as "null"; the block is never written to.
    if (std::strcmp(text, "null") == 0 && GetType(loader) == 5)
        return "";
    return text;
}

const char* stExpStudioNode::GetName(const StudioLoader* loader) const
{
    if (!loader || !loader->m_block)
        return "";
    const int objectIndex = objectIndexOf(m_bytes);
    const int attributeIndex = attributeIndexOf(m_bytes);
    if (objectIndex >= 0 && attributeIndex >= 0)
        return loader->stringAt(readU32(loader->attributeOf(m_bytes) + 4));
    if (objectIndex >= 0) {
        const char* text = loader->stringAt(valueOffsetOf(m_bytes));
        // An object record with empty value text is named by its type's name.
        return text[0] ? text : loader->stringAt(readU32(loader->objectTypeOf(m_bytes) + 4));
    }
    if (attributeIndex >= 0)
        return loader->stringAt(childOffsetOf(m_bytes));
    return loader->stringAt(valueOffsetOf(m_bytes));
}

int stExpStudioNode::GetChildNum() const
{
    return countByteOf(m_bytes);
}

int stExpStudioNode::GetChildCount() const
{
    return isPlainElement(m_bytes) ? 0 : countByteOf(m_bytes);
}

const stExpStudioNode* stExpStudioNode::GetChildArray(const StudioLoader* loader) const
{
    if (!loader || !loader->m_block || GetChildCount() == 0)
        return nullptr;
    return reinterpret_cast<const stExpStudioNode*>(loader->m_block + loader->m_nodeTableOffset +
                                                    childOffsetOf(m_bytes));
}

} // namespace lark::extension
