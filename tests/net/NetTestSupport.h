#pragma once
// What the network tests share: settings in a folder of their own, a recording script engine, the
// director's scheduler stepped frame by frame, and a bounded wait for work of other threads.

#include "../script/TemporarySettings.h"
#include "RecordingScriptEngine.h"
#include "StepUntil.h"
#include "base/LKAutoreleasePool.h"
#include "scene/LKDirector.h"
#include "scene/LKScheduler.h"
#include "scene/LKScriptSupport.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lark::testing {

class NetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Peers are on the loopback interface; a proxy of the environment must not step in.
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        engine = RecordingScriptEngine::install();
        // The director pushes the autorelease pool of its frames when it is made.
        LKDirector::sharedDirector();
    }

    void TearDown() override
    {
        if (LKAutoreleasePool* pool = LKPoolManager::sharedPoolManager()->getCurAutoreleasePool())
            pool->clear();
        LKScriptEngineManager::sharedManager()->removeScriptEngine();
    }

    static void frame() { LKDirector::sharedDirector()->getScheduler()->update(1.0f / 60); }

    // Steps frames until the condition holds; other threads get the processor in between. Bounded,
    // so a fault fails the test instead of hanging it.
    static bool frameUntil(const std::function<bool()>& condition) { return stepUntil(condition, frame); }

    luatest::TemporarySettings settings;
    RecordingScriptEngine* engine = nullptr;
};

// A port of the loopback interface that refuses connections: bound, never listening.
class RefusingPort {
public:
    RefusingPort()
    {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), size) == 0
            && getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~RefusingPort() { close(m_socket); }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int port() const { return m_port; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

protected:
    int descriptor() const { return m_socket; }

private:
    int m_socket = -1;
    int m_port = 0;
};

// A loopback port that takes connections into its backlog and never answers them.
class SilentPort : public RefusingPort {
public:
    SilentPort() { listen(descriptor(), 8); }
};

} // namespace lark::testing
