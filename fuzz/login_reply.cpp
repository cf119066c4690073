// A login check's reply as the account server sends it: JSON, then the reading of "result" and
// "data".

#include "account/ZOLVExtensions.h"
#include "account/ZOLVTessaroSDKCooperater.h"
#include "platform/PlistValue.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    lark::PlistValue reply;
    if (!lark::account::dictionaryFromJsonData(std::string(reinterpret_cast<const char*>(data), size), reply))
        return 0;
    lark::LKUserInfo userInfo;
    lark::PlistValue confirmed;
    if (lark::account::ZOLVTessaroSDKCooperater::readLoginReply(&reply, userInfo, confirmed)) {
        lark::account::platformStringValue(confirmed.find("uid"));
        lark::account::platformIntegerValue(confirmed.find("user_name"));
    }
    return 0;
}
