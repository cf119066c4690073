#include "StartHeap.h"

#include <malloc.h>
#include <sys/mman.h>

#include <climits>
#include <cstdint>
#include <cstdlib>

// Older C libraries lack the name; kernels before 5.14 refuse the advice.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace lark::host {

namespace {

// A step, short enough not to keep the driver waiting, and small enough for the heap to serve it
// whatever the threshold.
constexpr size_t kStep = 256u * 1024;
constexpr size_t kSmallestLargeBlock = 1u << 20;
constexpr uintptr_t kPage = 4096;

int mallocOption(size_t bytes)
{
    return bytes > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(bytes);
}

// Makes the block's pages present and writable. The kernel maps them in one go, cheaper than a
// fault a page; a virtual machine may still trap the first write to each, which is why each page
// is written as well.
void faultIn(char* block, size_t length)
{
    const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + length) & ~(kPage - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
    for (size_t offset = 0; offset < length; offset += kPage)
        static_cast<volatile char*>(block)[offset] = 0;
}

} // namespace

StartHeap::StartHeap(size_t bytes, size_t largestBlock)
    : m_bytes(bytes)
{
    mallopt(M_TOP_PAD, mallocOption(bytes));
    // Refused above the heap's own limit, which leaves the threshold as it was.
    mallopt(M_MMAP_THRESHOLD, mallocOption(largestBlock < kSmallestLargeBlock ? kSmallestLargeBlock : largestBlock));
    m_blocks.reserve(bytes / kStep + 1);
}

StartHeap::~StartHeap()
{
    // Freed newest first, each joins the free room at the top.
    for (auto block = m_blocks.rbegin(); block != m_blocks.rend(); ++block)
        std::free(*block);
}

bool StartHeap::step()
{
    if (written() >= m_bytes)
        return false;
    auto* block = static_cast<char*>(std::malloc(kStep));
    if (!block)
        return false;
    m_blocks.push_back(block);
    faultIn(block, kStep);
    return true;
}

size_t StartHeap::written() const
{
    return m_blocks.size() * kStep;
}

} // namespace lark::host
