#pragma once
// A headless GL view with the director drawing into it, on a fixed 60 Hz clock: the set-up of the
// rendering benchmarks.

#include "lark.h"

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

} // namespace bench
