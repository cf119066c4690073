#pragma once
// Frames of a scene drawn by the director, timed whole (the GPU included, glFinish after the last)
// and as CPU work alone: the scene's visit with a 1 x 1 viewport, which keeps fill out of it but not
// the GL driver's work on the calls.

#include "BenchTiming.h"
#include "lark.h"

#include <GLES2/gl2.h>

#include <functional>

namespace bench {

// Runs the scene, replacing the running one, and draws two frames to settle it.
inline void runScene(lark::LKDirector* director, lark::LKScene* scene)
{
    if (director->getRunningScene())
        director->replaceScene(scene);
    else
        director->runWithScene(scene);
    director->drawScene();
    director->drawScene();
}

struct FrameFigures {
    double frameMicroseconds;
    double cpuMicroseconds;
};

// The running scene over the frames, the step called before each; the viewport is put back to
// width x height afterwards.
inline FrameFigures measureFrames(lark::LKDirector* director, lark::LKScene* scene, int frames, int width,
    int height, const std::function<void(int)>& step)
{
    glFinish();
    const double frameSeconds = measure([&] {
        for (int f = 0; f < frames; ++f) {
            step(f);
            director->drawScene();
        }
        glFinish();
    });
    glViewport(0, 0, 1, 1);
    glFinish();
    double cpuSeconds = 0;
    for (int f = 0; f < frames; ++f) {
        glFinish();
        cpuSeconds += measure([&] {
            step(f);
            scene->visit();
        });
    }
    glFinish();
    glViewport(0, 0, width, height);
    return { frameSeconds * 1e6 / frames, cpuSeconds * 1e6 / frames };
}

} // namespace bench
