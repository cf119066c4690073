#pragma once
// Room for the first frames' memory, written while the main thread waits for the driver. Fresh
// memory costs a page fault per page when first written, and under virtualisation a fault costs
// tens of microseconds; the first frames write megabytes (the framebuffer, the driver's compiled
// programs and draw state). Written ahead and freed, the room stays at the top of the heap, so those
// allocations find it ready.

#include <cstddef>
#include <vector>

namespace lark::host {

class StartHeap {
public:
    // Room for about that many bytes. From then on the heap keeps that much at its top when memory
    // is freed, and serves blocks up to largestBlock bytes itself instead of mapping each apart.
    StartHeap(size_t bytes, size_t largestBlock);
    // Frees what was written; it stays at the top of the heap.
    ~StartHeap();

    // Writes the next step of the room; false once all of it is written or memory runs out.
    bool step();
    // Writes steps until all is written, memory runs out or stop says so (asked before each step).
    template <class Stop> void writeUntil(Stop stop)
    {
        while (!stop() && step()) {
        }
    }
    // Bytes written so far.
    size_t written() const;

    StartHeap(const StartHeap&) = delete;
    StartHeap& operator=(const StartHeap&) = delete;

private:
    size_t m_bytes;
    std::vector<char*> m_blocks;
};

} // namespace lark::host
