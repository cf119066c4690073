// The build's account values (LARK_ACCOUNT_*); only this file sees them.
#include "account/AccountSettings.h"

#ifndef LARK_ACCOUNT_PRODUCT_KEY
#error "the LARK_ACCOUNT_* values must be defined by the build"
#endif

namespace lark::account {

AccountSettings AccountSettings::fromBuild()
{
    AccountSettings settings;
    settings.productKey = LARK_ACCOUNT_PRODUCT_KEY;
    settings.productCode = LARK_ACCOUNT_PRODUCT_CODE;
    settings.configKey = LARK_ACCOUNT_CONFIG_KEY;
    // Empty addresses are skipped and the rest keep this order, so with URL_2 empty serverUrls
    // holds URL_1 and then the fallback.
    for (const char* url : { LARK_ACCOUNT_SERVER_URL_1, LARK_ACCOUNT_SERVER_URL_2, LARK_ACCOUNT_SERVER_URL_FALLBACK }) {
        if (url[0])
            settings.serverUrls.push_back(url);
    }
    // Any nonzero build value allows plain http.
    settings.allowsPlainHTTP = LARK_ACCOUNT_ALLOW_HTTP != 0;
    settings.channelName = LARK_ACCOUNT_CHANNEL_NAME;
    settings.watchedHost = LARK_ACCOUNT_WATCHED_HOST;
    return settings;
}

} // namespace lark::account
