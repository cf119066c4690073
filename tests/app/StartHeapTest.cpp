#include "StartHeap.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdio>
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

// Exits with 0 when the room, written and freed, stays at the top of the heap and serves a large
// block; else says what failed and exits with 1.
void checkRoomAtTheTop()
{
    const size_t room = 8u << 20;
    const size_t largest = 3u << 20;
    {
        StartHeap heap(room, largest);
        heap.writeUntil([] { return false; });
        if (heap.written() != room) {
            fprintf(stderr, "written %zu of %zu\n", heap.written(), room);
            std::exit(1);
        }
    }
    // Freed, the room is still the heap's: the top keeps at least that much.
    if (mallinfo2().keepcost < room) {
        fprintf(stderr, "the top keeps %zu after the room was freed\n", mallinfo2().keepcost);
        std::exit(1);
    }
    // A block up to the given size comes from it rather than from a mapping of its own.
    const size_t mapped = mallinfo2().hblkhd;
    void* block = std::malloc(largest - (64u << 10));
    const bool ownMapping = !block || mallinfo2().hblkhd != mapped;
    std::free(block);
    if (ownMapping || mallinfo2().keepcost < room) {
        fprintf(stderr, "a large block was mapped apart or took the room: %d, top %zu\n", ownMapping,
            mallinfo2().keepcost);
        std::exit(1);
    }
    std::exit(0);
}

TEST(StartHeapTest, TheRoomStaysAtTheTopOfTheHeapForLargeBlocks)
{
    if (kOwnAllocator)
        GTEST_SKIP() << "the sanitizer's allocator keeps no heap of its own";
    // In a process of its own: the holes that earlier tests of this process leave in the heap would
    // take part of the room, as they never do at start-up.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(checkRoomAtTheTop(), ::testing::ExitedWithCode(0), "");
}

} // namespace
