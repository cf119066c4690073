// Prints timings of the containers, the autorelease pool and the 4x4 matrix maths.
#include "BenchTiming.h"
#include "lark.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace lark;

namespace {

using namespace bench;

// Prints total milliseconds and ns per operation. For example, 1,000,000 operations in 20 ms give
// 20.0 ns/op.
void report(const char* what, long operations, double seconds)
{
    printf("%-44s %10ld ops %9.2f ms %8.1f ns/op\n", what, operations, seconds * 1e3,
           seconds * 1e9 / static_cast<double>(operations));
}

// Keeps the optimiser from dropping a computed value.
volatile float g_sink;

} // namespace

int main()
{
    const long objectCount = 1000000;
    const int entryCount = 100000;
    // Pushes a pool that the autorelease loop fills and that the drain timing later pops.
    LKPoolManager::sharedPoolManager()->push();

    // A million objects are created before any timing, so their allocation stays out of the
    // figures. This vector holds their initial reference until the final loop.
    std::vector<LKObject*> objects(objectCount);
    for (auto*& object : objects)
        object = new LKObject();

    {
        LKArray* array = new LKArray();
        report("array append", objectCount, measure([&] {
                   for (LKObject* object : objects)
                       array->addObject(object);
               }));
        // Empties the array from the back, one object per call, until the count reaches zero.
        report("array remove last", objectCount, measure([&] {
                   while (array->count() > 0)
                       array->removeLastObject();
               }));
        array->release();
    }

    {
        std::vector<std::string> keys(entryCount);
        for (int i = 0; i < entryCount; ++i)
            keys[i] = "sprite_frame_" + std::to_string(i) + ".png";
        LKDictionary* byText = new LKDictionary();
        // The keys are built outside the timing, so only insertion is measured; all of them share
        // the same prefix and suffix.
        report("dictionary insert (text keys)", entryCount, measure([&] {
                   for (int i = 0; i < entryCount; ++i)
                       byText->setObject(objects[i], keys[i]);
               }));
        long found = 0;
        report("dictionary lookup (text keys)", entryCount, measure([&] {
                   for (int i = 0; i < entryCount; ++i)
                       found += byText->objectForKey(keys[i]) != nullptr;
               }));
        byText->release();

        LKDictionary* byInteger = new LKDictionary();
        report("dictionary insert (integer keys)", entryCount, measure([&] {
                   for (int i = 0; i < entryCount; ++i)
                       byInteger->setObject(objects[i], i * 7);
               }));
        report("dictionary lookup (integer keys)", entryCount, measure([&] {
                   for (int i = 0; i < entryCount; ++i)
                       found += byInteger->objectForKey(i * 7) != nullptr;
               }));
        byInteger->release();
        if (found != 2L * entryCount)
            printf("lookup missed %ld keys\n", 2L * entryCount - found);
    }

    {
        // An extra retain for each object means the drain drops only that reference, so every
        // object stays alive for the final release.
        for (LKObject* object : objects)
            object->retain();
        report("autorelease", objectCount, measure([&] {
                   for (LKObject* object : objects)
                       object->autorelease();
               }));
        // Popping the pool pushed at the start sends one release to each of the million
        // autoreleased objects.
        report("drain", objectCount, measure([&] { LKPoolManager::sharedPoolManager()->pop(); }));
    }

    {
        const long rounds = 1000000;
        mxMat4 a, b, out;
        mxMat4Identity(&a);
        mxMat4Translation(&b, 1.0f, 2.0f, 3.0f);
        b.mat[0] = 0.5f;
        b.mat[5] = 2.0f;
        report("mxMat4Multiply", rounds, measure([&] {
                   for (long i = 0; i < rounds; ++i) {
                       mxMat4Multiply(&out, &a, &b);
                       // Feeding part of the result back into a makes each multiply depend on the
                       // previous one, so the loop cannot be collapsed.
                       a.mat[12] = out.mat[12] * 0.5f;
                   }
               }));
        // The volatile store gives out a use, so the multiplications are not removed.
        g_sink = out.mat[12];
        report("mxMat4Inverse", rounds, measure([&] {
                   for (long i = 0; i < rounds; ++i) {
                       // The translation changes every iteration, cycling through 0 to 15, so each
                       // inverse works on a different matrix.
                       b.mat[12] = static_cast<float>(i & 15);
                       mxMat4Inverse(&out, &b);
                   }
               }));
        g_sink = out.mat[12];
    }

    for (LKObject* object : objects)
        object->release();
    // Releases the pool manager and its pools once every object has had its last release.
    LKPoolManager::purgePoolManager();
    return 0;
}
