#pragma once
// The editors' binary container: a compact, optionally zlib-compressed image of a JSON tree. The
// loader binds to one container in memory, checks every offset, index and string of the tree once,
// and then hands the tree out as records read in place.

#include <cstddef>
#include <cstdint>

namespace lark::extension {

class StudioLoader;

// One node record of the container (16 bytes, read in place; no alignment is assumed).
struct stExpStudioNode {
    // The JSON type code: 0 null, 1 false, 2 true, 3 object, 4 array, 5 string, 6 number.
    int GetType(const StudioLoader* loader) const;
    // Never null. A string member whose text is "null" reads as "".
    const char* GetValue(const StudioLoader* loader) const;
    // The member's key, the object's type name, or the element's name; never null.
    const char* GetName(const StudioLoader* loader) const;
    // The stored count byte; for a plain array element this is its type code, not a count.
    int GetChildNum() const;
    // The number of records GetChildArray gives: 0 for a plain array element.
    int GetChildCount() const;
    // The first child record, the others following it; null when the node has no children.
    const stExpStudioNode* GetChildArray(const StudioLoader* loader) const;

    unsigned char m_bytes[16];
};

class StudioLoader {
public:
    static constexpr size_t kHeaderSize = 88;
    // The largest data block a container may inflate to.
    static constexpr uint32_t kMaxBlockSize = 64u * 1024 * 1024;
    // Deeper trees are rejected.
    static constexpr int kMaxDepth = 128;

    StudioLoader();
    ~StudioLoader();

    // Binds to a whole container of `size` bytes. A bound loader returns true and changes nothing.
    // False, and still unbound, when the header is cut short, the block does not inflate to exactly
    // its stated size, or any offset, index, record or string of the tree lies outside the block. The
    // caller keeps `data` alive while the loader is in use.
    bool ReadStudioBinBuff(const unsigned char* data, size_t size);
    bool isBound() const { return m_block != nullptr; }

    // Null while unbound.
    const stExpStudioNode* GetRootNode() const { return m_root; }

    StudioLoader(const StudioLoader&) = delete;
    StudioLoader& operator=(const StudioLoader&) = delete;

private:
    friend struct stExpStudioNode;

    bool validateTree() const;
    bool validNode(const unsigned char* node) const;
    bool validString(uint64_t stringOffset) const;
    const char* stringAt(uint32_t offset) const;
    const unsigned char* attributeOf(const unsigned char* node) const;
    const unsigned char* objectTypeOf(const unsigned char* node) const;

    const unsigned char* m_block;
    size_t m_blockSize;
    unsigned char* m_ownedBlock;
    const stExpStudioNode* m_root;
    uint32_t m_attributeTableOffset;
    uint32_t m_nodeTableOffset;
    uint32_t m_stringAreaOffset;
    // The offset of the last NUL in the block: a string ends inside the block when it starts at or
    // before it.
    size_t m_lastNul;
};

} // namespace lark::extension
