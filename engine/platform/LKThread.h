#pragma once
// What a worker thread that calls platform code holds for its life: an autorelease pool of the
// platform's object runtime. Linux has no such runtime, so the pool is an empty stand-in that
// keeps the workers' set-up and tear-down the same.

namespace lark {

class LKThread {
public:
    LKThread() = default;
    ~LKThread();

    // Makes the calling thread's pool; the destructor releases it.
    void createAutoreleasePool();

    LKThread(const LKThread&) = delete;
    LKThread& operator=(const LKThread&) = delete;

private:
    bool m_hasPool = false;
};

} // namespace lark
