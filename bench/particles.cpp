// Prints what particle systems cost, headless at 960 x 640 with a fixed frame time: the update per live
// particle per frame (emission, ageing, motion, quad and upload together) for ten systems of 1,000 and one
// of 10,000; the quad building alone per particle; the vertex upload per system; 20 self-drawing systems
// of 500, and 100 of 100, against the same systems under one batch node, whole frames and CPU alone (a
// 1 x 1 viewport and glFinish around, as bench/sprites does), runs of the two taken in turn and their
// medians printed with the batch's CPU as a share of the self-drawing systems'; one system of 100,000
// particles on 32-bit indices; and reading the starter sample's description, whose texture is embedded. It
// also counts the C++ allocations made while systems update.
#include "BenchTiming.h"
#include "HeadlessDirector.h"
#include "lark.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

using namespace lark;

namespace {

std::atomic<unsigned long> g_allocations { 0 };

} // namespace

// Counted, so that the updates can show they allocate nothing; the matching delete frees what malloc gave.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size)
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

void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

namespace {

using namespace bench;

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr float kFrameTime = 1.0f / 60;

// A full pool in steady state: a life of 2 s and a rate that refills what dies.
LKParticleSystemQuad* steadySystem(unsigned int total, LKTexture2D* texture, LKPoint position)
{
    LKParticleSystemQuad* system = LKParticleSystemQuad::createWithTotalParticles(total);
    if (!system)
        return nullptr;
    system->setDuration(kLKParticleDurationInfinity);
    system->setLife(2);
    system->setLifeVar(0.5f);
    system->setEmissionRate(total / 1.5f);
    system->setAngle(90);
    system->setAngleVar(180);
    system->setSpeed(60);
    system->setSpeedVar(20);
    system->setGravity(LKPoint(0, -30));
    system->setRadialAccel(5);
    system->setTangentialAccel(5);
    system->setStartSize(12);
    system->setStartSizeVar(4);
    system->setEndSize(4);
    system->setStartSpin(0);
    system->setEndSpin(180);
    system->setStartColor({ 1, 0.6f, 0.2f, 1 });
    system->setEndColor({ 0.2f, 0.2f, 1, 0 });
    system->setTexture(texture);
    system->setPosition(position);
    return system;
}

void warmUp(const std::vector<LKParticleSystemQuad*>& systems)
{
    for (int f = 0; f < 180; ++f) {
        for (LKParticleSystemQuad* s : systems)
            s->update(kFrameTime);
    }
}

unsigned int liveParticles(const std::vector<LKParticleSystemQuad*>& systems)
{
    unsigned int live = 0;
    for (LKParticleSystemQuad* s : systems)
        live += s->getParticleCount();
    return live;
}

// Update, quad building and upload of the systems, each on its own.
void measureUpdates(const char* name, const std::vector<LKParticleSystemQuad*>& systems)
{
    warmUp(systems);
    constexpr int kFrames = 120;
    const unsigned int live = liveParticles(systems);
    glFinish();
    const unsigned long allocationsBefore = g_allocations;
    const double update = measure([&] {
        for (int f = 0; f < kFrames; ++f) {
            for (LKParticleSystemQuad* s : systems)
                s->update(kFrameTime);
        }
        glFinish();
    });
    const unsigned long allocations = g_allocations - allocationsBefore;

    // Quads alone: every live particle written again where the update put it.
    const double quads = measure([&] {
        for (int f = 0; f < kFrames; ++f) {
            for (LKParticleSystemQuad* s : systems) {
                sLKParticle* particles = const_cast<sLKParticle*>(s->getParticles());
                for (unsigned int i = 0; i < s->getParticleCount(); ++i)
                    s->updateQuadWithParticle(&particles[i], particles[i].pos);
            }
        }
    });

    // The upload of each system's vertex buffer.
    glFinish();
    const double upload = measure([&] {
        for (int f = 0; f < kFrames; ++f) {
            for (LKParticleSystemQuad* s : systems)
                s->postStep();
        }
        glFinish();
    });

    printf("%-22s %7u live   update %6.1f ns/particle/frame   quads %5.1f ns/particle   upload %7.1f us/system "
           "(%u bytes)   allocations %lu\n",
        name, live, update * 1e9 / kFrames / live, quads * 1e9 / kFrames / live,
        upload * 1e6 / kFrames / systems.size(), systems.front()->getTotalParticles() * 96, allocations);
}

void printFrames(const char* name, unsigned int live, const FrameCost& cost)
{
    printf("%-22s %7u live   frame %8.2f ms   cpu %7.3f ms/frame (%5.1f ns/particle)   %u draw%s/frame\n",
        name, live, cost.frame * 1e3, cost.cpu * 1e3, cost.cpu * 1e9 / live, cost.draws,
        cost.draws == 1 ? "" : "s");
}

// Whole frames and CPU alone for the scene, once the systems are in steady state.
void measureFrames(const char* name, LKDirector* director, LKScene* scene,
    const std::vector<LKParticleSystemQuad*>& systems, int warmFrames, int frames)
{
    director->replaceScene(scene);
    for (int f = 0; f < warmFrames; ++f)
        drawFrame(director);
    printFrames(name, liveParticles(systems),
        bench::measureFrames(director, scene, frames, kFrameTime, kWidth, kHeight));
}

// The CPU alone per frame again (the scheduler's step and the visit on a 1 x 1 viewport, glFinish
// around each), in this thread's CPU time, which other processes on a shared machine do not lengthen
// (the driver's rasterising threads have next to nothing to do on a 1 x 1 viewport).
double threadCpuPerFrame(LKDirector* director, LKScene* scene, int frames)
{
    double seconds = 0;
    glViewport(0, 0, 1, 1);
    for (int f = 0; f < frames; ++f) {
        glFinish();
        seconds += measureThreadCpu([&] {
            director->getScheduler()->update(kFrameTime);
            scene->visit();
        });
    }
    glFinish();
    glViewport(0, 0, kWidth, kHeight);
    return seconds / frames;
}

// One way of drawing a set of systems, made afresh for each run: its name and its runs' costs.
struct Contender {
    std::string name;
    bool batched = false;
    std::vector<FrameCost> frames;
    std::vector<double> threadCpu;
};

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One run: the systems made and drawn to steady state in a scene of their own, as a game's would
// be, then whole frames and the CPU alone measured.
void runContender(
    LKDirector* director, LKTexture2D* texture, int count, unsigned int particles, Contender& contender)
{
    constexpr int kPerRow = 10;
    LKScene* scene = LKScene::create();
    LKNode* parent = scene;
    if (contender.batched) {
        LKParticleBatchNode* batch = LKParticleBatchNode::createWithTexture(texture, count * particles);
        scene->addChild(batch);
        parent = batch;
    }
    const int rows = (count + kPerRow - 1) / kPerRow;
    for (int i = 0; i < count; ++i) {
        const float x = (i % kPerRow + 0.5f) * kWidth / kPerRow;
        const float y = (i / kPerRow + 0.5f) * kHeight / rows;
        parent->addChild(steadySystem(particles, texture, LKPoint(x, y)));
    }
    director->replaceScene(scene);
    for (int f = 0; f < 180; ++f)
        drawFrame(director);
    contender.frames.push_back(bench::measureFrames(director, scene, 30, kFrameTime, kWidth, kHeight));
    contender.threadCpu.push_back(threadCpuPerFrame(director, scene, 60));
}

// Runs of the systems drawn by themselves and under one batch node, in turn, so that both meet the
// same load on a shared machine. Prints each one's medians and the batch's CPU as a share of the
// self-drawing systems': the median of the shares of runs taken one after the other.
void compareBatching(LKDirector* director, LKTexture2D* texture, int count, unsigned int particles)
{
    constexpr int kRounds = 5;
    const std::string name = std::to_string(count) + " x " + std::to_string(particles);
    Contender self { name + " self-drawing", false, {}, {} };
    Contender batched { name + " batched", true, {}, {} };
    std::vector<double> wallShares, threadShares;
    for (int round = 0; round < kRounds; ++round) {
        for (Contender* contender : { &self, &batched })
            runContender(director, texture, count, particles, *contender);
        wallShares.push_back(batched.frames.back().cpu / self.frames.back().cpu);
        threadShares.push_back(batched.threadCpu.back() / self.threadCpu.back());
    }
    director->replaceScene(LKScene::create());
    drawFrame(director);

    for (const Contender* contender : { &self, &batched }) {
        std::vector<double> frame, wall;
        for (const FrameCost& cost : contender->frames) {
            frame.push_back(cost.frame);
            wall.push_back(cost.cpu);
        }
        const double cpu = medianOf(wall);
        const unsigned int draws = contender->frames.back().draws;
        printf("%-22s %7u particles   frame %8.2f ms   cpu %7.3f ms/frame (%5.1f ns/particle), thread %7.3f "
               "ms/frame   %u draw%s/frame\n",
            contender->name.c_str(), count * particles, medianOf(frame) * 1e3, cpu * 1e3,
            cpu * 1e9 / (count * particles), medianOf(contender->threadCpu) * 1e3, draws,
            draws == 1 ? "" : "s");
    }
    printf("%-22s cpu %4.0f %%, thread %4.0f %% of self-drawing (median shares of %d runs in turn)\n",
        batched.name.c_str(), medianOf(wallShares) * 100, medianOf(threadShares) * 100, kRounds);
}

// The starter sample's sparks: a description whose 16 x 16 image is embedded as base64 of gzip data.
void measureDescriptionLoad()
{
    const std::string path = std::string(LARK_STARTER_BUNDLE) + "/res/sparks.plist";
    LKDictionary* description = LKDictionary::createWithContentsOfFile(path.c_str());
    if (!description) {
        printf("cannot read %s\n", path.c_str());
        return;
    }
    constexpr int kLoads = 200;
    LKTextureCache* cache = LKTextureCache::sharedTextureCache();
    const double seconds = measure([&] {
        for (int i = 0; i < kLoads; ++i) {
            // Decoded afresh each time: a cached texture would skip the embedded image.
            cache->removeTextureForKey("spark.png");
            LKParticleSystemQuad* system = LKParticleSystemQuad::createWithTotalParticles(1);
            system->initWithDictionary(description);
            system->unscheduleUpdate();
        }
    });
    printf("%-22s %u bytes of base64   %7.1f us/load\n", "embedded description",
        description->valueForKey("textureImageData")->length(), seconds * 1e6 / kLoads);
}

} // namespace

int main()
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    HeadlessDirector headless(kWidth, kHeight);
    LKDirector* director = headless.director();
    if (!director)
        return 1;
    std::srand(1);
    LKPoolManager::sharedPoolManager()->push();

    std::vector<unsigned char> pixels(32 * 32 * 4, 255);
    LKTexture2D* texture = new LKTexture2D();
    texture->initWithData(pixels.data(), pixels.size(), kLKTexture2DPixelFormat_RGBA8888, 32, 32, LKSize(32, 32));
    director->runWithScene(LKScene::create());
    drawFrame(director);

    std::vector<LKParticleSystemQuad*> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back(steadySystem(1000, texture, LKPoint(96.0f * i + 48, 320)));
    measureUpdates("10 systems of 1,000", ten);
    measureUpdates("1 system of 10,000", { steadySystem(10000, texture, LKPoint(480, 320)) });

    // The same systems drawn by themselves and under one batch node.
    compareBatching(director, texture, 20, 500);
    compareBatching(director, texture, 100, 100);

    if (LKTextureAtlas::supportsWideIndices()) {
        LKParticleSystemQuad* big = steadySystem(100000, texture, LKPoint(480, 320));
        measureUpdates("1 system of 100,000", { big });
        LKScene* scene = LKScene::create();
        scene->addChild(big);
        measureFrames("1 system of 100,000", director, scene, { big }, 10, 10);
    } else {
        printf("no 32-bit indices from the driver: the 100,000-particle system is skipped\n");
    }

    measureDescriptionLoad();
    texture->release();
    LKPoolManager::sharedPoolManager()->pop();
    return 0;
}
