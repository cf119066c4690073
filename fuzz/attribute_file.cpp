// Attribute files: the bytes parsed as an attribute component's data file and read by key.

#include "ScratchFolder.h"
#include "base/LKAutoreleasePool.h"
#include "studio/LKComAttribute.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace lark;

// Writes the input bytes to a scratch file, then parses that file as an attribute component's data
// between a pushed and a popped autorelease pool. The file's path is built once and reused, so
// each run overwrites the previous file. When parsing succeeds, each of five keys, the empty key
// among them, is read through all four typed getters. The getters' results are not checked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = scratchFolder("attributes") + "/attributes.json";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    LKPoolManager::sharedPoolManager()->push();
    extension::LKComAttribute* attribute = extension::LKComAttribute::create();
    if (attribute->parse(path)) {
        for (const char* key : { "hp", "speed", "alive", "title", "" }) {
            attribute->getInt(key);
            attribute->getFloat(key);
            attribute->getBool(key);
            attribute->getCString(key);
        }
    }
    LKPoolManager::sharedPoolManager()->pop();
    return 0;
}
