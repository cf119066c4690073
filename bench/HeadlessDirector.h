#pragma once
// A headless GL view with the director drawing into it, on a fixed 60 Hz clock: the set-up of the
// rendering benchmarks.

#include "BenchTiming.h"
#include "lark.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <memory>

namespace bench {

class HeadlessDirector {
public:
    // depthFormat: 0 for none, or a GL depth (and stencil) format.
    HeadlessDirector(int width, int height, unsigned int depthFormat = 0)
        : m_view(lark::EAGLView::viewWithSurface(
            lark::LKGLSurface::create(lark::LKGLSurface::kHeadless, width, height, nullptr),
            lark::kEAGLColorFormatRGBA8, depthFormat))
        , m_clock(1.0 / 60, false)
    {
        if (!m_view || !m_view->makeContextCurrent()) {
            printf("no headless GL context\n");
            return;
        }
        lark::LKClock::setCurrent(&m_clock);
        lark::LKPoolManager::sharedPoolManager()->push();
        m_director = lark::LKDirector::sharedDirector();
        m_director->setOpenGLView(lark::LKEGLView::sharedOpenGLView());
        m_director->setProjection(lark::kLKDirectorProjection2D);
    }

    ~HeadlessDirector()
    {
        if (m_director) {
            m_director->end();
            m_director->mainLoop();
        }
        lark::LKClock::setCurrent(nullptr);
    }

    // Null when no GL context could be made.
    lark::LKDirector* director() const { return m_director; }

private:
    std::unique_ptr<lark::EAGLView> m_view;
    lark::LKFixedStepClock m_clock;
    lark::LKDirector* m_director = nullptr;
};

// One frame a fixed step after the last.
inline void drawFrame(lark::LKDirector* director)
{
    lark::LKClock::current()->frameWillBegin();
    director->drawScene();
}

// Seconds per frame of the running scene: whole frames, and the CPU alone (the scheduler's step and
// the visit on a 1 x 1 viewport, glFinish around each); draws counted over one frame.
struct FrameCost {
    double frame = 0;
    double cpu = 0;
    unsigned int draws = 0;
};

inline FrameCost measureFrames(lark::LKDirector* director, lark::LKNode* scene, int frames, float frameTime,
    int width, int height)
{
    FrameCost cost;
    glFinish();
    const unsigned int drawsBefore = lark::g_uNumberOfDraws;
    drawFrame(director);
    cost.draws = lark::g_uNumberOfDraws - drawsBefore;
    cost.frame = measure([&] {
        for (int f = 0; f < frames; ++f)
            drawFrame(director);
        glFinish();
    }) / frames;
    glViewport(0, 0, 1, 1);
    for (int f = 0; f < frames; ++f) {
        glFinish();
        cost.cpu += measure([&] {
            director->getScheduler()->update(frameTime);
            scene->visit();
        });
    }
    glFinish();
    glViewport(0, 0, width, height);
    cost.cpu /= frames;
    return cost;
}

} // namespace bench
