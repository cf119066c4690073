// Parameter lists read from arbitrary bytes, then a template filled from them. The first two bytes
// give the length of the list's part; the rest is the template. Unless the first bit is set, counts
// stay below 256, so most runs are quick and a few still try lists of up to 65,535 entries.

#include "client/ParamListParser.h"
#include "client/SerBuffer.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    size_t listBytes = static_cast<size_t>(data[0]) << 8 | data[1];
    listBytes = std::min(listBytes, size - 2);
    lark::SerBuffer* buffer = new lark::SerBuffer();
    for (size_t i = 0; i < listBytes; ++i)
        buffer->WriteUINT8(i == 0 && !(data[0] & 0x80) ? 0 : data[2 + i]);
    ParamListParser parser;
    const int count = parser.parseParamList(buffer);
    if (count < 0 || static_cast<size_t>(count) != parser.getParamList().size())
        abort();
    for (int i = 0; i < count; ++i)
        parser.convertParamToRbfString(i);
    const std::string tpl(reinterpret_cast<const char*>(data + 2 + listBytes), size - 2 - listBytes);
    const std::string filled = parser.calculateNewRbfStrByOldRbfStr(tpl);
    if (count == 0 && filled != tpl)
        abort();
    buffer->release();
    return 0;
}
