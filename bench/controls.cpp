// Prints the table view's cell-update cost per frame during a fling over 100,000 cells of varying
// heights (with the allocations per frame once cells are reused), and the cost of reloadData. The
// cells are plain nodes taken back from the reuse queue; nothing is drawn.
#include "BenchTiming.h"
#include "lark.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

using namespace lark;
using namespace lark::extension;

namespace {

std::atomic<unsigned long long> g_allocations { 0 };

constexpr unsigned int kCells = 100000;
constexpr int kFrames = 600;

class Source : public LKTableViewDataSource {
public:
    LKSize tableCellSizeForIndex(LKTableView* table, unsigned int idx) override
    {
        (void)table;
        return LKSize(320, static_cast<float>(20 + (idx % 7) * 5));
    }
    LKTableViewCell* tableCellAtIndex(LKTableView* table, unsigned int idx) override
    {
        (void)idx;
        LKTableViewCell* cell = table->dequeueCell();
        return cell ? cell : LKTableViewCell::create();
    }
    unsigned int numberOfCellsInTableView(LKTableView* table) override
    {
        (void)table;
        return kCells;
    }
};

} // namespace

void* operator new(std::size_t size)
{
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

int main()
{
    LKPoolManager::sharedPoolManager()->push();
    Source source;
    LKTableView* table = LKTableView::create(&source, LKSize(320, 480));
    table->retain();

    const double reload = bench::measureThreadCpu([&] { table->reloadData(); });
    std::printf("reloadData, %u cells: %.2f ms\n", kCells, reload * 1e3);

    // A fling from the top: 400 points a frame slowing by 0.95 a frame, started again when slow.
    float speed = 400;
    float offset = table->getContentOffset().y;
    unsigned long long warmAllocations = 0;
    double worst = 0;
    double total = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        offset += speed;
        speed = speed * 0.95f < 20 ? 400 : speed * 0.95f;
        if (offset > 0)
            offset = table->minContainerOffset().y;
        const unsigned long long before = g_allocations.load();
        const double cost = bench::measureThreadCpu([&] { table->setContentOffset(LKPoint(0, offset)); });
        if (frame >= 60)
            warmAllocations += g_allocations.load() - before;
        total += cost;
        worst = cost > worst ? cost : worst;
        LKPoolManager::sharedPoolManager()->getCurAutoreleasePool()->clear();
    }
    std::printf("fling, %d frames: %.2f us per frame on average, %.2f us at most\n", kFrames,
        total / kFrames * 1e6, worst * 1e6);
    std::printf("allocations per frame after the first 60 frames: %.3f\n",
        static_cast<double>(warmAllocations) / (kFrames - 60));
    std::printf("cells in use: %u, cells queued: %u\n", table->cellsUsed()->count(), table->cellsFreed()->count());

    const double reloadAgain = bench::measureThreadCpu([&] { table->reloadData(); });
    std::printf("reloadData with cells queued: %.2f ms\n", reloadAgain * 1e3);
    table->release();
    LKPoolManager::purgePoolManager();
    return 0;
}
