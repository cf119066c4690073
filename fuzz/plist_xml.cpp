// XML property lists: the reader must never crash, and what it accepts must round-trip. Tokens for
// -dict are in plist_xml.dict.

#include "PlistRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    lark::PlistValue value;
    const bool parsed = lark::PlistValue::parseXml(data, size, value);
    fuzzing::checkRoundTrip(data, size, parsed, value);
    return 0;
}
