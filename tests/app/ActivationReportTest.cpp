// The one-time activation report: its URL, the installation mark, and the request a local server
// receives.

#include "ActivationReport.h"

#include "StepUntil.h"
#include "TemporaryFolder.h"
#include "lark.h"

#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

using lark::host::ActivationReport;

namespace {

TEST(ActivationReportTest, URLCarriesTheAdvertisingIdentifierOrOne)
{
    const struct {
        const char* host;
        const char* advertisingId;
        const char* url;
    } cases[] = {
        { "active.example.org", "", "http://active.example.org:11000/active?mac=0&idfa=1" },
        { "10.0.0.7", "01234567-89AB-CDEF-0123-456789ABCDEF",
            "http://10.0.0.7:11000/active?mac=0&idfa=01234567-89AB-CDEF-0123-456789ABCDEF" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ActivationReport::reportURL(c.host, c.advertisingId), c.url);
}

class ActivationReportSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { lark::LKFileUtilsLinux::setDocumentsPath(documents.path()); }
    void TearDown() override { lark::LKUserDefault::purgeSharedUserDefault(); }

    static bool marked()
    {
        return lark::LKUserDefault::sharedUserDefault()->getBoolForKey("issendIdFa", false);
    }

    TemporaryFolder documents;
};

TEST_F(ActivationReportSettingsTest, WithoutAHostNothingIsSentYetTheInstallationIsMarked)
{
    ASSERT_FALSE(marked());
    {
        ActivationReport report;
        EXPECT_FALSE(report.sendOnce("", ""));
    }
    EXPECT_TRUE(marked());
    // The mark is in the settings file, so the next launch sees it.
    lark::LKUserDefault::purgeSharedUserDefault();
    EXPECT_TRUE(marked());
}

// A listening socket on the report's port of the loopback interface.
class LoopbackServer {
public:
    explicit LoopbackServer(bool listens = true)
    {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(ActivationReport::kPort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_bound = m_socket >= 0 && bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (listens)
            this->listen();
    }
    ~LoopbackServer()
    {
        if (m_socket >= 0)
            close(m_socket);
    }
    bool bound() const { return m_bound; }
    bool listening() const { return m_listening; }
    bool listen()
    {
        m_listening = m_bound && ::listen(m_socket, 4) == 0;
        return m_listening;
    }

    // Whether a connection is waiting to be taken, after waiting up to that long for one.
    bool hasConnection(int milliseconds)
    {
        pollfd waiting = { m_socket, POLLIN, 0 };
        return poll(&waiting, 1, milliseconds) == 1;
    }

    // The request head of the next connection, answered with an empty 204. The report is sent from
    // another thread: its connection and its head are awaited for a bounded time.
    std::string takeRequest()
    {
        using lark::testing::kEventWait;
        const auto deadline = std::chrono::steady_clock::now() + kEventWait;
        if (!lark::testing::pollUntil(m_socket, POLLIN, deadline)) {
            ADD_FAILURE() << "no connection came within " << kEventWait.count() << " s";
            return std::string();
        }
        int connection = accept(m_socket, nullptr, nullptr);
        if (connection < 0)
            return std::string();
        std::string request;
        char buffer[512];
        while (request.find("\r\n\r\n") == std::string::npos) {
            if (!lark::testing::pollUntil(connection, POLLIN, deadline)) {
                ADD_FAILURE() << "the request head did not come within " << kEventWait.count() << " s";
                break;
            }
            ssize_t got = recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            request.append(buffer, static_cast<size_t>(got));
        }
        const char answer[] = "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        send(connection, answer, sizeof answer - 1, MSG_NOSIGNAL);
        close(connection);
        return request;
    }

private:
    int m_socket = -1;
    bool m_bound = false;
    bool m_listening = false;
};

// One test holds the port: tests run in parallel.
TEST_F(ActivationReportSettingsTest, FirstLaunchSendsOneGetAndLaterLaunchesNone)
{
    // Bound but not listening first: the request is refused.
    LoopbackServer server(false);
    if (!server.bound())
        GTEST_SKIP() << "port " << ActivationReport::kPort << " of the loopback interface is taken";
    {
        ActivationReport report;
        EXPECT_TRUE(report.sendOnce("127.0.0.1", ""));
    }
    // The lost report marks the installation all the same.
    EXPECT_TRUE(marked());

    ASSERT_TRUE(server.listen());

    const struct {
        const char* advertisingId;
        const char* requestLine;
    } cases[] = {
        { "01234567-89AB-CDEF-0123-456789ABCDEF",
            "GET /active?mac=0&idfa=01234567-89AB-CDEF-0123-456789ABCDEF HTTP/1.1\r\n" },
        // Advertising tracking off.
        { "", "GET /active?mac=0&idfa=1 HTTP/1.1\r\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requestLine);
        // A fresh installation.
        lark::LKUserDefault::sharedUserDefault()->setBoolForKey("issendIdFa", false);
        {
            ActivationReport report;
            ASSERT_TRUE(report.sendOnce("127.0.0.1", c.advertisingId));
            std::string request = server.takeRequest();
            EXPECT_EQ(request.compare(0, std::string(c.requestLine).size(), c.requestLine), 0) << request;
            EXPECT_NE(request.find("\r\nHost: 127.0.0.1:11000\r\n"), std::string::npos) << request;
            // Once per run as well.
            EXPECT_FALSE(report.sendOnce("127.0.0.1", c.advertisingId));
        }
        EXPECT_TRUE(marked());

        ActivationReport nextLaunch;
        EXPECT_FALSE(nextLaunch.sendOnce("127.0.0.1", c.advertisingId));
    }
    EXPECT_FALSE(server.hasConnection(0));
}

} // namespace
