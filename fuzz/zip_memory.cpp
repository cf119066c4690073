// Zip archives read from memory, every entry of them, and the same bytes as an archive on disk.

#include "FuzzFile.h"
#include "base/LKAutoreleasePool.h"
#include "base/LKFileUtils.h"
#include "base/LKZipFile.h"

#include <cstdint>

using namespace lark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFile file;
    LKPoolManager* pools = LKPoolManager::sharedPoolManager();

    std::string firstName;
    if (LKZipFile* zip = LKZipFile::createWithBuffer(data, size)) {
        firstName = zip->getFirstFilename();
        // Bounded, so a central directory that claims many entries cannot stall the run.
        int entries = 0;
        for (std::string name = firstName; !name.empty() && entries < 64;
             name = zip->getNextFilename(), ++entries) {
            unsigned long length = 0;
            delete[] zip->getFileData(name, &length);
        }
    }
    if (LKAutoreleasePool* pool = pools->getCurAutoreleasePool())
        pool->clear();

    const std::string& path = file.hold(data, size);
    unsigned long length = 0;
    delete[] LKFileUtils::sharedFileUtils()->getFileDataFromZip(path.c_str(), firstName.c_str(), &length);
    return 0;
}
