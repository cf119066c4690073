// Node-tree exports: the bytes written into a scratch folder as tree.json and as inner.json (which
// an input may name, itself included, to nest files), then read with the node-tree reader on a
// headless GLES2 context; the folder also holds a small image, sheet.png.

#include "TileSheet.h"

#include "base/LKAutoreleasePool.h"
#include "scene/LKNode.h"
#include "studio/ActionTimelineCache.h"
#include "studio/NodeReader.h"
#include "ui/GUIReader.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

using namespace lark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string resources = fuzztiles::setUp("nodetree");
    for (const char* name : { "tree.json", "inner.json" })
        std::ofstream(resources + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    static FILE* quiet = freopen("/dev/null", "w", stdout);
    (void)quiet;
    LKPoolManager::sharedPoolManager()->push();
    if (LKNode* root = studio::timeline::NodeReader::getInstance()->createNode("tree.json"))
        root->getChildrenCount();
    LKPoolManager::sharedPoolManager()->pop();
    studio::timeline::NodeReader::destroyInstance();
    studio::timeline::ActionTimelineCache::destroyInstance();
    extension::GUIReader::purge();
    return 0;
}
