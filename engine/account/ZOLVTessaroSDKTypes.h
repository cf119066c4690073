#pragma once
// The records the game hands to the account SDK: the product configuration and the game role.

#include <string>

namespace lark::account {

struct ZOLVTessaroSDKInitConfigure {
    // 32 decimal digits, sent in the clear.
    std::string productCode;
    // 8 decimal digits: the DES key of request bodies and the tail of signatures. Never logged.
    std::string productKey;
};

struct ZOLVTessaroSDKGameRoleInfo {
    std::string serverName;
    std::string gameRoleName;
    std::string gameRoleID;
    std::string gameUserBalance;
    std::string vipLevel;
    std::string gameUserLevel;
    std::string partyName;
};

} // namespace lark::account
