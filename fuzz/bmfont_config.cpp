// Bitmap-font descriptions: any bytes are parsed; a description that loads is read back through every
// lookup a label makes.

#include "base/LKAutoreleasePool.h"
#include "nodes/LKBMFontConfiguration.h"

#include <cstdint>
#include <string>

using namespace lark;

// Parses the bytes as a bitmap-font description under a fixed name and checks what the parser
// promises. On success, the character set must exist. Each id in it must map to a definition with
// that same charID and non-negative rectangle sizes. Kerning is queried for each consecutive pair,
// and the first pair starts from 0xFFFF. The atlas name must be non-empty and the common height
// non-negative. On failure, an error message is required. The configuration is then released and
// the current pool cleared.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LKBMFontConfiguration* configuration = new LKBMFontConfiguration();
    std::string error;
    if (configuration->initWithText(reinterpret_cast<const char*>(data), size, "fonts/fuzz.fnt", &error)) {
        const std::set<unsigned int>* characters = configuration->getCharacterSet();
        if (!characters)
            __builtin_trap();
        unsigned int previous = 0xFFFF;
        for (unsigned int id : *characters) {
            const lkBMFontDef* definition = configuration->definitionForCharacter(id);
            if (!definition || definition->charID != id || definition->rectWidth < 0
                || definition->rectHeight < 0)
                __builtin_trap();
            configuration->kerningAmount(previous, id);
            previous = id;
        }
        if (configuration->getAtlasName().empty() || configuration->getCommonHeight() < 0)
            __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap();
    }
    configuration->release();
    // Resolved page names are autoreleased strings.
    if (LKAutoreleasePool* pool = LKPoolManager::sharedPoolManager()->getCurAutoreleasePool())
        pool->clear();
    return 0;
}
