// The rich-text parser on arbitrary content strings, with a stub measure in place of labels: the
// layout must end, and no row may be wider than the box, or than one character standing alone.

#include "client/RbfParser.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const float kWidest = 39;

// Characters 0 to 39 wide by their first byte.
lark::LKSize stubMeasure(const std::string& character, const std::string&, int fontSize)
{
    const float width = static_cast<float>(static_cast<unsigned char>(character[0]) % 40);
    return lark::LKSize(width, static_cast<float>(fontSize % 100));
}

void checkRows(RbfParser& parser, float width)
{
    for (const auto& row : *parser.getRowElement()) {
        float used = 0;
        for (const auto& run : row->elements)
            used += run->size.width;
        if (used > std::max(width, kWidest))
            abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string content(reinterpret_cast<const char*>(data), size);
    RbfParser parser;
    parser.setMeasure(stubMeasure);
    parser.parseRbf(content);
    const float width = parser.getRbfContent()->lockWidth;
    checkRows(parser, width);
    parser.getRbfContent()->lockWidth = width / 2;
    parser.reParse();
    checkRows(parser, width / 2);
    return 0;
}
