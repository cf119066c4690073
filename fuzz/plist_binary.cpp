// Binary ("bplist00") property lists: every offset, count and reference comes from the input.

#include "PlistRoundTrip.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    lark::PlistValue value;
    const bool parsed = lark::PlistValue::parseBinary(data, size, value);
    fuzzing::checkRoundTrip(data, size, parsed, value);
    return 0;
}
