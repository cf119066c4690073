#pragma once
// How much address space a piece of code maps at its peak, measured in a child process whose peak
// starts at what it maps now: shows that a loader allocates no more than its input can fill.

#include "StepUntil.h"

#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// VmPeak of this process in bytes, or 0 when unknown.
inline size_t peakAddressSpace()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    size_t kib = 0;
    while (std::fgets(line, sizeof(line), status)) {
        if (std::strncmp(line, "VmPeak:", 7) == 0) {
            std::sscanf(line + 7, "%zu", &kib);
            break;
        }
    }
    std::fclose(status);
    return kib * 1024;
}

// The growth of the peak address space while code runs; SIZE_MAX when it cannot be measured.
inline size_t peakGrowthOf(const std::function<void()>& code)
{
    int fds[2];
    if (pipe(fds) != 0)
        return SIZE_MAX;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const size_t before = peakAddressSpace();
        code();
        const size_t after = peakAddressSpace();
        const size_t grown = before && after ? (after > before ? after - before : 0) : SIZE_MAX;
        const ssize_t written = write(fds[1], &grown, sizeof(grown));
        _exit(written == sizeof(grown) ? 0 : 1);
    }
    close(fds[1]);
    size_t grown = SIZE_MAX;
    if (child > 0) {
        // A loader that never ends must not hang the test: its answer is awaited for a bounded time.
        const auto limit = lark::testing::kEventWait;
        if (!lark::testing::pollUntil(fds[0], POLLIN, std::chrono::steady_clock::now() + limit)) {
            ADD_FAILURE() << "the measured code did not end within " << limit.count() << " s";
            kill(child, SIGKILL);
        } else if (read(fds[0], &grown, sizeof(grown)) != sizeof(grown)) {
            grown = SIZE_MAX;
        }
        int status = 0;
        waitpid(child, &status, 0);
    }
    close(fds[0]);
    return grown;
}
