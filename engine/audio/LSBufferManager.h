#pragma once
// Maps effect files to the sound engine's buffers: a file is decoded and uploaded once, and the ids
// of unloaded files are handed out again before new ones.

#include "base/LKObject.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace lark {

class LSSoundEngine;

class LSBufferManager : public LKObject {
public:
    // The engine is not retained.
    explicit LSBufferManager(LSSoundEngine* engine);

    // The file's buffer id; with create, loads a file that has none yet. -1 when it has none or does
    // not load (its id is then free again, so a later call tries the file anew).
    int bufferForFile(const std::string& filePath, bool create);
    // Unloads the file's buffer (stopping what plays it) and frees its id.
    void releaseBufferForFile(const std::string& filePath);

private:
    LSSoundEngine* m_soundEngine;
    std::unordered_map<std::string, int> m_loadedBuffers;
    std::vector<int> m_freedBuffers;
    int m_nextBufferId = 0;
};

} // namespace lark
