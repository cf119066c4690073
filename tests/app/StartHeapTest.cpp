#include "StartHeap.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>

using namespace lark::host;

namespace {

constexpr size_t kStep = 256 * 1024;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kOwnAllocator = true;
#else
constexpr bool kOwnAllocator = false;
#endif
#else
constexpr bool kOwnAllocator = false;
#endif

TEST(StartHeapTest, StepsWriteTheRoomAndThenStop)
{
    const struct {
        size_t bytes;
        size_t steps;
    } cases[] = {
        { 0, 0 },
        { 1, 1 },
        { kStep, 1 },
        { kStep + 1, 2 },
        { 3 * kStep, 3 },
    };
    for (const auto& c : cases) {
        StartHeap heap(c.bytes, 1u << 20);
        size_t steps = 0;
        while (heap.step())
            ++steps;
        EXPECT_EQ(steps, c.steps) << c.bytes;
        EXPECT_EQ(heap.written(), c.steps * kStep) << c.bytes;
        EXPECT_FALSE(heap.step()) << c.bytes;
    }
}

TEST(StartHeapTest, WritingStopsWhenAskedBeforeEachStep)
{
    const struct {
        int asksBeforeStop;
        size_t written;
    } cases[] = {
        // Ready before the first step: nothing is written.
        { 0, 0 },
        { 1, kStep },
        { 3, 3 * kStep },
        // Never stopped: all of the room.
        { 100, 4 * kStep },
    };
    for (const auto& c : cases) {
        StartHeap heap(4 * kStep, 1u << 20);
        int asks = 0;
        heap.writeUntil([&] { return asks++ >= c.asksBeforeStop; });
        EXPECT_EQ(heap.written(), c.written) << c.asksBeforeStop;
    }
}

TEST(StartHeapTest, TheRoomStaysAtTheTopOfTheHeapForLargeBlocks)
{
    if (kOwnAllocator)
        GTEST_SKIP() << "the sanitizer's allocator keeps no heap of its own";
    const size_t room = 8u << 20;
    const size_t largest = 3u << 20;
    {
        StartHeap heap(room, largest);
        heap.writeUntil([] { return false; });
        EXPECT_EQ(heap.written(), room);
    }
    // Freed, the room is still the heap's: the top keeps at least that much.
    EXPECT_GE(mallinfo2().keepcost, room);
    // A block up to the given size comes from it rather than from a mapping of its own.
    const size_t mapped = mallinfo2().hblkhd;
    void* block = std::malloc(largest - (64u << 10));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(mallinfo2().hblkhd, mapped);
    std::free(block);
    EXPECT_GE(mallinfo2().keepcost, room);
}

} // namespace
