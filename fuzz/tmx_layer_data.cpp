// Layer data of a TMX map: the first byte picks the encoding (bits 0-1: none, gzip, zlib, or an
// unknown compression; bit 2: the rest is base64 text as given rather than bytes to encode), the next
// two the layer's width and height (1 to 64 cells). The rest is wrapped into a one-layer map read by
// formatWithXML, which decodes it; no GL is needed.

#include "base/LKArray.h"
#include "base/LKAutoreleasePool.h"
#include "nodes/LKTMXXMLParser.h"

#include "../tests/support/EncodedData.h"

#include <cstdint>
#include <string>

using namespace lark;


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    static const char* const kCompressions[] = { "", " compression=\"gzip\"", " compression=\"zlib\"",
        " compression=\"lzma\"" };
    const std::string width = std::to_string(1 + data[1] % 64), height = std::to_string(1 + data[2] % 64);
    std::string text = (data[0] & 4) ? std::string(reinterpret_cast<const char*>(data + 3), size - 3)
                                     : lark::testing::base64Of(std::string(reinterpret_cast<const char*>(data + 3), size - 3));
    // The document's own markup stays intact.
    for (char& c : text) {
        if (c == '<' || c == '&' || c == '\0')
            c = ' ';
    }
    const std::string xml = "<map orientation=\"orthogonal\" width=\"" + width + "\" height=\"" + height
        + "\" tilewidth=\"8\" tileheight=\"8\"><layer name=\"l\" width=\"" + width + "\" height=\"" + height
        + "\"><data encoding=\"base64\"" + kCompressions[data[0] & 3] + ">" + text + "</data></layer></map>";

    LKPoolManager::sharedPoolManager()->push();
    if (LKTMXMapInfo* info = LKTMXMapInfo::formatWithXML(xml.c_str(), "")) {
        if (info->getLayers()->count() == 1) {
            LKTMXLayerInfo* layer = static_cast<LKTMXLayerInfo*>(info->getLayers()->objectAtIndex(0));
            // Every cell of a layer that has tiles is there to read.
            unsigned int sum = 0;
            for (unsigned int i = 0; layer->m_pTiles && i < layer->cellCount(); ++i)
                sum += layer->m_pTiles[i];
            if (sum == 0xdeadbeef)
                layer->m_uMaxGID = sum;
        }
    }
    LKPoolManager::sharedPoolManager()->pop();
    return 0;
}
