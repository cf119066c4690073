/*
 * Hands out integer buffer ids per file path. A file is loaded through the sound engine the first
 * time it is asked for, and released ids are reused last in, first out before new ids are counted
 * up. For example, loading a and then b, releasing a, and then loading c gives c id 0 again.
 */
#include "audio/LSBufferManager.h"

#include "audio/LSSoundEngine.h"

namespace lark {

LSBufferManager::LSBufferManager(LSSoundEngine* engine)
    : m_soundEngine(engine)
{
    m_loadedBuffers.reserve(64);
}

int LSBufferManager::bufferForFile(const std::string& filePath, bool create)
{
    auto found = m_loadedBuffers.find(filePath);
    if (found != m_loadedBuffers.end())
        return found->second;
    if (!create)
        return -1;
    int id;
    if (!m_freedBuffers.empty()) {
        id = m_freedBuffers.back();
        m_freedBuffers.pop_back();
    } else {
        id = m_nextBufferId++;
    }
    if (m_soundEngine->loadBuffer(id, filePath.c_str())) {
        m_loadedBuffers[filePath] = id;
        return id;
    }
    // The id goes back on the free list, so a failed load uses up no id.
    m_freedBuffers.push_back(id);
    return -1;
}

void LSBufferManager::releaseBufferForFile(const std::string& filePath)
{
    const int id = bufferForFile(filePath, false);
    if (id == -1)
        return;
    m_soundEngine->unloadBuffer(id);
    m_loadedBuffers.erase(filePath);
    m_freedBuffers.push_back(id);
}

} // namespace lark
