#pragma once
// The account server client: builds each request (the common fields plus the operation's, as JSON,
// DES-enciphered under the product key, Base64, signed with MD5) and sends it on a worker, trying
// the base addresses in turn from the one that answered last. The reply, or null when none
// answered, goes to the completion on the main thread (ZOLVDispatch). Requests are issued on the
// main thread.

#include "account/ZOLVExtensions.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lark {
class PlistValue;
}

namespace lark::account {

struct ZOLVTessaroSDKGameRoleInfo;

class ZOLVNetInterfaceManager {
public:
    using Completion = std::function<void(const PlistValue* reply)>;
    // Milliseconds since 1970 for the "time" field.
    using Clock = std::function<long long()>;

    static ZOLVNetInterfaceManager* sharedInstance();

    void initInterface(Completion completion);
    void loginCheckInterfaceWithInfo(const JsonFields& info, Completion completion);
    void roleUpdateWithUID(const std::string& uid, const std::string& name, const ZOLVTessaroSDKGameRoleInfo& roleInfo,
        Completion completion);
    void requestUrlInterface(const std::string& path, const std::string& param, const std::string& method,
        Completion completion);

    // The common fields with "time" set now.
    JsonFields publicDict();
    void setPublicDict(const JsonFields& fields);
    const std::string& sessionId() const { return m_sessionId; }

    // The form body of the fields: json_data, product_code and sign.
    static std::string requestBody(const JsonFields& fields, const std::string& productCode, const std::string& productKey);

    // The base addresses (the settings' at creation) and the index tried first; setting them starts
    // again at the first.
    void setServerUrls(const std::vector<std::string>& urls);
    std::vector<std::string> serverUrls() const;
    unsigned serverIndex() const { return m_serverIndex.load(); }
    void setClock(Clock clock);

private:
    ZOLVNetInterfaceManager();
    void send(const std::string& path, const JsonFields& operationFields, Completion completion);

    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::string m_sessionId;
    JsonFields m_publicDict;
    std::atomic<unsigned> m_serverIndex { 0 };
    Clock m_clock;
};

} // namespace lark::account
