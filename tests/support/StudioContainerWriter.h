#pragma once
// Test-only: turns a JSON text into the editors' binary container, member order kept, the data block
// stored as is or compressed. A hook may change the block before it is compressed, to corrupt one
// field.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lark::test {

enum class StudioBlock { Stored, Compressed };

// Where the areas of the data block lie, counted from the block's start.
struct StudioLayout {
    uint32_t attributeTableOffset = 0;
    uint32_t nodeTableOffset = 0;
    uint32_t stringAreaOffset = 0;
    uint32_t nodeCount = 0;
};

using StudioCorruption = std::function<void(std::vector<unsigned char>& block, const StudioLayout& layout)>;

// Throws std::runtime_error when the JSON does not parse or an object or array holds more than 255
// entries (the container counts children in one byte).
std::vector<unsigned char> writeStudioContainer(const std::string& json, StudioBlock block,
                                                const StudioCorruption& corrupt = {});

// Little-endian field access for tests that change a container.
uint32_t studioReadU32(const unsigned char* p);
void studioWriteU32(unsigned char* p, uint32_t value);

} // namespace lark::test
