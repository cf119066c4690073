#pragma once
// One batch of sound loads, run on a worker thread by LSSoundEngine::loadBuffersAsynchronously.

#include "audio/LSSoundEngine.h"

#include <vector>

namespace lark {

class LSAsynchBufferLoader {
public:
    // The engine must outlive the loader (it waits for its batches when it goes).
    LSAsynchBufferLoader(const std::vector<LSBufferLoadRequest>& requests, LSSoundEngine* engine);
    virtual ~LSAsynchBufferLoader() = default;

    // Loads each request in order into its sound id, moving the engine's progress by an equal share
    // after each whatever the result; then sets it to 1 and posts kLSN_AsynchLoadComplete on the
    // calling thread.
    void main();

protected:
    virtual void loadRequest(const LSBufferLoadRequest& request);

    std::vector<LSBufferLoadRequest> m_requests;
    LSSoundEngine* m_engine;
};

} // namespace lark
