/*
 * Loads a batch of sound files into an engine one after another, moving the engine's progress as
 * it goes and posting a notification when the batch is done.
 */
#include "audio/LSAsynchBufferLoader.h"

#include "platform/LKNativeNotificationCenter.h"

namespace lark {

LSAsynchBufferLoader::LSAsynchBufferLoader(const std::vector<LSBufferLoadRequest>& requests, LSSoundEngine* engine)
    : m_requests(requests), m_engine(engine)
{
}

void LSAsynchBufferLoader::main()
{
    m_engine->setAsynchLoadProgress(0.0f);
    // Each request adds an equal share, e.g. 4 requests add 0.25 each; an empty batch adds nothing
    // and jumps straight to 1 below.
    const float share = m_requests.empty() ? 0.0f : 1.0f / static_cast<float>(m_requests.size());
    for (const LSBufferLoadRequest& request : m_requests) {
        loadRequest(request);
        m_engine->setAsynchLoadProgress(m_engine->asynchLoadProgress() + share);
    }
    m_engine->setAsynchLoadProgress(1.0f);
    LKNativeNotificationCenter::defaultCenter()->postNotification(kLSN_AsynchLoadComplete);
}

void LSAsynchBufferLoader::loadRequest(const LSBufferLoadRequest& request)
{
    m_engine->loadBuffer(request.soundId, request.filePath.c_str());
}

} // namespace lark
