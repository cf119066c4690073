// Scene-builder documents: the bytes are read as a document whose nested documents come from a
// scratch folder, where the same bytes also stand as "nested.lkbi" (so a document may include
// itself) beside a small valid document, "part.lkbi".

#include "ScratchFolder.h"
#include "base/LKAutoreleasePool.h"
#include "builder/LKBReader.h"
#include "builder/LKData.h"
#include "builder/LKNodeLoaderLibrary.h"
#include "scene/LKDirector.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace lark;
using namespace lark::extension;

namespace {

std::string makeFolder()
{
    const std::string& made = scratchFolder("lkbi");
    // "iblk", version 5, not script-controlled, empty cache... a plain root of class 0.
    static const unsigned char part[] = { 0x69, 0x62, 0x6C, 0x6B, 0x0C, 0x00, 0x02, 0x00, 0x06, 'L', 'K', 'N',
        'o', 'd', 'e', 0x01, 0x02, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01 };
    std::ofstream(made + "/part.lkbi", std::ios::binary).write(reinterpret_cast<const char*>(part), sizeof(part));
    return made + "/";
}

} // namespace

// Fontconfig keeps blocks that no pointer of its own reaches once it has set itself up for the first
// label; that is theirs, not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = makeFolder();
    static FILE* quiet = freopen("/dev/null", "w", stdout);
    (void)quiet;
    std::ofstream(folder + "nested.lkbi", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    LKPoolManager::sharedPoolManager()->push();
    LKBReader* reader = new LKBReader(LKNodeLoaderLibrary::sharedLKNodeLoaderLibrary());
    reader->setLKBRootPath(folder.c_str());
    LKData* bytes = new LKData(data, size);
    if (LKNode* root = reader->readNodeGraphFromData(bytes, nullptr, LKSize(480, 320)))
        root->getChildrenCount();
    bytes->release();
    reader->release();
    LKPoolManager::sharedPoolManager()->pop();
    return 0;
}
