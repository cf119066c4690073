// The game-server client against a peer on 127.0.0.1: bytes on the wire, frames handed to the Lua
// handlers one per frame, connection ends, and the client going while its threads are busy.

#include "../bindings/LuaBindingFixture.h"
#include "LoopbackPeer.h"
#include "StepUntil.h"

#include "client/ClientLuaModules.h"
#include "client/LinkInterfaces.h"
#include "client/SerBuffer.h"
#include "client/SocketClient.h"
#include "client/SocketRequest.h"
#include "platform/LKRunEnd.h"
#include "scene/LKDirector.h"
#include "scene/LKScheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace lark;
using lark::testing::LoopbackPeer;

namespace {

const int kWait = 10000; // milliseconds; only a broken client waits this long

std::string frame(const std::string& payload)
{
    const size_t total = payload.size() + 2;
    return std::string { static_cast<char>(total >> 8), static_cast<char>(total & 0xFF) } + payload;
}

class SocketClientTest : public lark::testing::LuaBindingTest {
protected:
    void SetUp() override
    {
        lark::testing::LuaBindingTest::SetUp();
        luaopen_velatro_lib(L);
        lua_settop(L, 0);
        SocketClient::setAddressWait(0.001f);
        SocketClient::setConnectPause(0);
        // Every frame and status report lands in the Lua table seen, a frame as its bytes in hex.
        ASSERT_EQ(run("seen = {}\n"
                      "local client = SocketClient:getInstance()\n"
                      "client:registerMessageDispatch(function(buffer)\n"
                      "  local hex = ''\n"
                      "  while true do\n"
                      "    local value, ok = buffer:ReadUINT8()\n"
                      "    if not ok then break end\n"
                      "    hex = hex .. string.format('%02X', value)\n"
                      "  end\n"
                      "  seen[#seen + 1] = hex\n"
                      "end)\n"
                      "client:registerHeartBitConnect(function(ok) seen[#seen + 1] = 'status ' .. tostring(ok) end)"),
            "");
        client = SocketClient::getInstance();
    }

    void TearDown() override
    {
        // The address, the port and the handler ids outlive a client: none of them leaks into the next test.
        client = SocketClient::getInstance();
        client->setServerIP("");
        client->setServerPort(0);
        client->registerMessageDispatch(0);
        client->registerHeartBitConnect(0);
        SocketClient::destroyInstance();
        SocketClient::setAddressWait(1);
        SocketClient::setConnectPause(1);
        lark::testing::LuaBindingTest::TearDown();
    }

    void connectTo(const LoopbackPeer& peer)
    {
        client->setServerIP("127.0.0.1");
        client->setServerPort(peer.port());
    }

    // Connects to the peer without sending anything; true once the peer has the connection.
    bool openConnection(LoopbackPeer& peer)
    {
        connectTo(peer);
        client->Send(nullptr);
        return peer.waitForConnections(1);
    }

    void send(const std::vector<unsigned char>& bytes)
    {
        SocketRequest* request = SocketRequest::create();
        for (unsigned char b : bytes)
            request->getRequestData()->WriteUINT8(b);
        client->Send(request);
        request->release();
    }

    // One frame of the main thread, once count deliveries wait.
    void frameAfter(size_t count = 1)
    {
        EXPECT_TRUE(client->waitForDelivery(kWait, count));
        client->dispatchResponseCallbacks(0);
    }

    std::string seen() { return eval("return table.concat(seen, ',')"); }

    SocketClient* client = nullptr;
};

TEST_F(SocketClientTest, RequestsGoOutAsTheyStandAndFramesComeBackOnePerFrame)
{
    LoopbackPeer peer;
    connectTo(peer);
    SocketRequest* request = SocketRequest::create();
    request->setTag(77);
    for (unsigned char b : { 0x00, 0x05, 0x01, 0x02, 0x03 })
        request->getRequestData()->WriteUINT8(b);
    client->Send(request);
    // The queue holds its own copy: what the script writes afterwards is not sent.
    request->getRequestData()->WriteUINT8(0xEE);
    request->release();
    ASSERT_TRUE(peer.waitForBytes(5));
    EXPECT_EQ(peer.received(), std::vector<unsigned char>({ 0x00, 0x05, 0x01, 0x02, 0x03 }));
    EXPECT_TRUE(client->getConnect());

    ::testing::internal::CaptureStdout();
    peer.send(frame("\x01\x03\xE9\xAA\xBB"));
    frameAfter();
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("proto 1001"), std::string::npos) << log;
    EXPECT_EQ(seen(), "00050103E9AABB");

    // Three frames together reach the handler in three frames, in order; an empty payload too.
    peer.send(frame("\x0A") + frame("") + frame("\x0B\x0C"));
    frameAfter(3);
    EXPECT_EQ(seen(), "00050103E9AABB,00010A");
    client->dispatchResponseCallbacks(0);
    client->dispatchResponseCallbacks(0);
    client->dispatchResponseCallbacks(0);
    EXPECT_EQ(seen(), "00050103E9AABB,00010A,0000,00020B0C");

    // A frame longer than a read piece arrives whole, once.
    std::string payload(3000, '\x5A');
    peer.send(frame(payload));
    frameAfter();
    EXPECT_EQ(eval("return #seen[5]"), std::to_string((2 + 3000) * 2));
    client->dispatchResponseCallbacks(0);
    EXPECT_EQ(eval("return #seen"), "5");
}

TEST_F(SocketClientTest, TheSchedulerDeliversWhileTheClientIsScheduled)
{
    LoopbackPeer peer;
    ASSERT_TRUE(openConnection(peer));
    peer.send(frame("\x07"));
    ASSERT_TRUE(client->waitForDelivery(kWait));
    LKScheduler* scheduler = LKDirector::sharedDirector()->getScheduler();
    EXPECT_GT(client->retainCount(), 1u) << "the scheduler holds the client";
    scheduler->update(1.0f / 60); // a new timer starts counting
    scheduler->update(1.0f / 60);
    EXPECT_EQ(seen(), "000107");

    // A handler may destroy the client while the scheduler runs its delivery.
    ASSERT_EQ(run("SocketClient:getInstance():registerMessageDispatch(function() SocketClient:destroyInstance() "
                  "seen[#seen + 1] = 'gone' end)"),
        "");
    peer.send(frame("\x08"));
    ASSERT_TRUE(client->waitForDelivery(kWait));
    scheduler->update(1.0f / 60);
    EXPECT_FALSE(SocketClient::isAlive());
    EXPECT_EQ(seen(), "000107,gone");
    scheduler->update(1.0f / 60);
}

TEST_F(SocketClientTest, SendBeforeAnAddressWaitsForIt)
{
    LoopbackPeer peer;
    send({ 0x00, 0x03, 0x01 });
    send({ 0x00, 0x03, 0x02 });
    EXPECT_FALSE(client->getConnect());
    connectTo(peer);
    ASSERT_TRUE(peer.waitForBytes(6));
    EXPECT_EQ(peer.received(), std::vector<unsigned char>({ 0x00, 0x03, 0x01, 0x00, 0x03, 0x02 }));
}

TEST_F(SocketClientTest, ConnectionEndsReachTheStatusHandlerOnce)
{
    // Refused: reported once, in a later frame; the next Send tries again.
    int closedPort;
    {
        LoopbackPeer gone;
        closedPort = gone.port();
    }
    client->setServerIP("127.0.0.1");
    client->setServerPort(closedPort);
    send({ 0x00, 0x02 });
    frameAfter();
    EXPECT_EQ(seen(), "status false");
    client->dispatchResponseCallbacks(0);
    EXPECT_EQ(seen(), "status false");
    send({ 0x00, 0x02 });
    frameAfter();
    EXPECT_EQ(seen(), "status false,status false");

    const struct {
        const char* name;
        std::string serverBytes; // sent before the end
        bool serverCloses;
    } cases[] = {
        { "the server closes", "", true },
        { "the server closes within a payload", std::string("\x00\x09\x01\x02", 4), true },
        { "a length field below 2", std::string("\x00\x01", 2), false },
    };
    for (const auto& c : cases) {
        run("seen = {}");
        LoopbackPeer peer;
        ASSERT_TRUE(openConnection(peer)) << c.name;
        peer.send(c.serverBytes);
        if (c.serverCloses)
            peer.closeConnection();
        frameAfter();
        EXPECT_EQ(seen(), "status false") << c.name;
        EXPECT_FALSE(client->getConnect()) << c.name;
        EXPECT_TRUE(peer.waitForClientClose()) << c.name;
        client->dispatchResponseCallbacks(0);
        EXPECT_EQ(seen(), "status false") << c.name;
    }
}

// A frame whose payload is one byte, the 16-bit id and filler up to size bytes.
std::string numberedFrame(unsigned id, size_t size)
{
    std::string payload { '\x01', static_cast<char>(id >> 8), static_cast<char>(id & 0xFF) };
    payload.resize(size, '\x5A');
    return frame(payload);
}

TEST_F(SocketClientTest, FramesReceivedBeforeTheEndAreAllDeliveredFirst)
{
    // Each frame is seen as its length field and id; the status report comes after the last one.
    ASSERT_EQ(run("SocketClient:getInstance():registerMessageDispatch(function(buffer)\n"
                  "  local length = buffer:ReadUINT16()\n"
                  "  buffer:SkipUINT8()\n"
                  "  seen[#seen + 1] = length .. ':' .. buffer:ReadUINT16()\n"
                  "end)"),
        "");
    const struct {
        const char* name;
        unsigned frames;
        size_t payload;
        std::string tail; // sent after the frames, in the same write
        bool serverCloses;
        bool clientWrites; // after the close, so that its writes fail
    } cases[] = {
        { "five frames and a close", 5, 3, "", true, false },
        { "frames of the largest size", 40, 65533, "", true, false },
        { "many small frames", 10000, 3, "", true, false },
        { "a frame cut by the close", 3, 3, std::string("\x00\x09\x01\x02", 4), true, false },
        { "a length field below 2", 3, 3, std::string("\x00\x01", 2), false, false },
        { "writes failing after the close", 5, 3, "", true, true },
    };
    for (const auto& c : cases) {
        run("seen = {}");
        LoopbackPeer peer;
        ASSERT_TRUE(openConnection(peer)) << c.name;
        std::string bytes;
        std::string expected;
        for (unsigned i = 0; i < c.frames; ++i) {
            bytes += numberedFrame(i, c.payload);
            expected += std::to_string(c.payload) + ":" + std::to_string(i) + ",";
        }
        expected += "status false";
        ::testing::internal::CaptureStdout(); // a log line a frame
        peer.send(bytes + c.tail);
        if (c.serverCloses)
            peer.closeConnection();
        for (int i = 0; c.clientWrites && i < 3; ++i)
            send({ 0x00, 0x03, 0x01 });
        // The end is noticed before the first delivery, unless the frames fill the bound before it.
        EXPECT_TRUE(client->waitForDelivery(
            kWait, std::min<size_t>(c.frames + 1, SocketClient::kMaxWaitingResponses)))
            << c.name;
        bool waited = true;
        for (unsigned i = 0; i < c.frames; ++i) {
            waited = client->waitForDelivery(kWait) && waited;
            client->dispatchResponseCallbacks(0);
        }
        ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(waited) << c.name;
        EXPECT_EQ(eval("return #seen"), std::to_string(c.frames)) << c.name << ": one handler call a frame";
        EXPECT_TRUE(client->waitForDelivery(kWait)) << c.name;
        client->dispatchResponseCallbacks(0);
        client->dispatchResponseCallbacks(0);
        const std::string got = seen();
        const size_t from
            = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first - got.begin();
        EXPECT_TRUE(got == expected) << c.name << ": seen from byte " << from << ": " << got.substr(from, 60);
    }
}

// Sends the bytes from a thread of its own, as a server that does not wait for the client. On the
// way out it ends the connection, which ends a send that the client no longer reads.
class FloodSender {
public:
    FloodSender(LoopbackPeer& peer, std::string bytes)
        : m_peer(peer)
        , m_thread([this, bytes = std::move(bytes)] { m_peer.send(bytes); })
    {
    }
    ~FloodSender()
    {
        m_peer.closeConnection();
        m_thread.join();
    }
    FloodSender(const FloodSender&) = delete;
    FloodSender& operator=(const FloodSender&) = delete;

private:
    LoopbackPeer& m_peer;
    std::thread m_thread;
};

TEST_F(SocketClientTest, AFloodWaitsWithinTheBoundAndArrivesWholeAndInOrder)
{
    const size_t maxFrames = SocketClient::kMaxWaitingResponses;
    const size_t maxBytes = SocketClient::kMaxWaitingResponseBytes;
    // Each frame's length field and id are checked against the count so far; none is kept.
    ASSERT_EQ(run("SocketClient:getInstance():registerMessageDispatch(function(buffer)\n"
                  "  local length = buffer:ReadUINT16()\n"
                  "  buffer:SkipUINT8()\n"
                  "  inOrder = inOrder and length == payload and buffer:ReadUINT16() == count % 65536\n"
                  "  count = count + 1\n"
                  "end)"),
        "");
    const struct {
        const char* name;
        unsigned frames;
        size_t payload;
        size_t fullAt; // frames waiting when the bound is reached
    } cases[] = {
        { "small frames: the count bound", 3000, 100, maxFrames },
        { "frames of the largest size: the byte bound", 400, 65533, maxBytes / 65535 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run("count = 0 inOrder = true payload = " + std::to_string(c.payload));
        // A fresh client: its peaks are this case's.
        SocketClient::destroyInstance();
        client = SocketClient::getInstance();
        LoopbackPeer peer;
        ASSERT_TRUE(openConnection(peer));
        std::string bytes;
        for (unsigned i = 0; i < c.frames; ++i)
            bytes += numberedFrame(i, c.payload);
        ::testing::internal::CaptureStdout(); // a log line a frame
        bool waited = true;
        bool withinBound = true;
        {
            FloodSender flood(peer, bytes);
            // Without frames of the main thread the queue fills up to the bound, and the receive
            // thread waits for room.
            SocketClient::Waiting full;
            waited = lark::testing::stepUntil(
                [&] {
                    full = client->waitingResponses();
                    return full.readerWaits || full.count > c.fullAt;
                },
                [] {});
            EXPECT_EQ(full.count, c.fullAt);
            EXPECT_EQ(full.bytes, c.fullAt * (c.payload + 2));
            // Then one frame a frame, while what waits stays within the bound.
            for (unsigned i = 0; i < c.frames; ++i) {
                waited = client->waitForDelivery(kWait) && waited;
                client->dispatchResponseCallbacks(0);
                const SocketClient::Waiting waiting = client->waitingResponses();
                withinBound = withinBound && waiting.count <= maxFrames && waiting.bytes <= maxBytes;
            }
            EXPECT_TRUE(client->getConnect());
        }
        ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(waited);
        EXPECT_TRUE(withinBound);
        EXPECT_EQ(eval("return count"), std::to_string(c.frames)) << "one handler call a frame";
        EXPECT_EQ(eval("return tostring(inOrder)"), "true");
        const SocketClient::Waiting waiting = client->waitingResponses();
        EXPECT_EQ(waiting.peakCount, c.fullAt);
        EXPECT_EQ(waiting.peakBytes, c.fullAt * (c.payload + 2));
        // The flood's end closed the connection: reported after every frame.
        frameAfter();
        EXPECT_EQ(seen(), "status false");
        run("seen = {}");
    }
}

TEST_F(SocketClientTest, AReceiveThreadWaitingForRoomEndsWithTheConnection)
{
    const size_t maxFrames = SocketClient::kMaxWaitingResponses;
    std::string bytes;
    for (unsigned i = 0; i < 3 * maxFrames; ++i)
        bytes += numberedFrame(i, 3);
    // Once the queue is full the receive thread waits for room.
    const auto readerWaits = [this] {
        return lark::testing::stepUntil([this] { return client->waitingResponses().readerWaits; }, [] {});
    };
    ::testing::internal::CaptureStdout(); // a log line a frame
    {
        // Ended by the client: the frames that wait are delivered, then the end.
        LoopbackPeer peer;
        ASSERT_TRUE(openConnection(peer));
        FloodSender flood(peer, bytes);
        ASSERT_TRUE(readerWaits());
        client->setConnect(false);
        EXPECT_TRUE(peer.waitForClientClose());
        ASSERT_TRUE(client->waitForDelivery(kWait, maxFrames + 1));
        for (size_t i = 0; i <= maxFrames; ++i)
            client->dispatchResponseCallbacks(0);
        EXPECT_EQ(eval("return #seen"), std::to_string(maxFrames + 1));
        EXPECT_EQ(eval("return seen[#seen]"), "status false");
    }
    {
        // The client destroyed: nothing more is delivered.
        run("seen = {}");
        LoopbackPeer peer;
        ASSERT_TRUE(openConnection(peer));
        FloodSender flood(peer, bytes);
        ASSERT_TRUE(readerWaits());
        SocketClient::destroyInstance();
        EXPECT_TRUE(peer.waitForClientClose());
        client = SocketClient::getInstance();
        client->dispatchResponseCallbacks(0);
        EXPECT_EQ(seen(), "");
    }
    // The run's end stops and joins both threads in time; a process of its own, as the end is for good.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(static_cast<unsigned>(lark::testing::kEventWait.count()));
            LoopbackPeer peer;
            bool ok = openConnection(peer);
            FloodSender flood(peer, bytes);
            ok = ok && readerWaits() && LKRunEnd::stopWorkers();
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    ::testing::internal::GetCapturedStdout();
}

TEST_F(SocketClientTest, AnEndIsReportedBeforeTheFramesOfTheNextConnection)
{
    LoopbackPeer peer;
    ASSERT_TRUE(openConnection(peer));
    peer.send(frame("\x0A") + frame("\x0B"));
    peer.closeConnection();
    ASSERT_TRUE(client->waitForDelivery(kWait, 3));
    // A new connection whose frame arrives while the old one's are still waiting.
    send({ 0x00, 0x03, 0x07 });
    ASSERT_TRUE(peer.waitForConnections(2));
    ASSERT_TRUE(peer.waitForBytes(3));
    peer.send(frame("\x0C"));
    ASSERT_TRUE(client->waitForDelivery(kWait, 4));
    for (int i = 0; i < 5; ++i)
        client->dispatchResponseCallbacks(0);
    EXPECT_EQ(seen(), "00010A,00010B,status false,00010C");
}

TEST_F(SocketClientTest, SetConnectFalseEndsTheConnectionAndTheNextSendReconnects)
{
    LoopbackPeer peer;
    connectTo(peer);
    send({ 0x00, 0x03, 0x01 });
    ASSERT_TRUE(peer.waitForBytes(3));
    client->setConnect(false);
    EXPECT_TRUE(peer.waitForClientClose());
    frameAfter();
    EXPECT_EQ(seen(), "status false");

    send({ 0x00, 0x03, 0x02 });
    ASSERT_TRUE(peer.waitForConnections(2));
    ASSERT_TRUE(peer.waitForBytes(3));
    EXPECT_EQ(peer.received(), std::vector<unsigned char>({ 0x00, 0x03, 0x02 }));
}

TEST_F(SocketClientTest, DestroyInstanceStopsEverythingAndKeepsTheSettings)
{
    LoopbackPeer peer;
    connectTo(peer);
    send({ 0x00, 0x02 });
    ASSERT_TRUE(peer.waitForBytes(2));
    peer.send(frame("\x01"));
    ASSERT_TRUE(client->waitForDelivery(kWait));
    SocketClient::destroyInstance();
    EXPECT_FALSE(SocketClient::isAlive());
    EXPECT_TRUE(peer.waitForClientClose());

    // A fresh client keeps the handlers, the address and the port, and reports nothing of the old one.
    client = SocketClient::getInstance();
    EXPECT_EQ(client->getServerIP(), "127.0.0.1");
    EXPECT_EQ(client->getServerPort(), peer.port());
    client->dispatchResponseCallbacks(0);
    EXPECT_EQ(seen(), "");
    send({ 0x00, 0x03, 0x09 });
    ASSERT_TRUE(peer.waitForConnections(2));
    ASSERT_TRUE(peer.waitForBytes(3));
    peer.send(frame("\x02"));
    frameAfter();
    EXPECT_EQ(seen(), "000102");
}

TEST_F(SocketClientTest, DestroyInstanceWhileThreadsWait)
{
    // A send thread waiting for an address.
    send({ 0x00, 0x02 });
    SocketClient::destroyInstance();
    EXPECT_FALSE(SocketClient::isAlive());

    // A receive thread blocked on a silent server, and a handler that destroys the client itself.
    LoopbackPeer peer;
    client = SocketClient::getInstance();
    connectTo(peer);
    ASSERT_EQ(run("SocketClient:getInstance():registerMessageDispatch(function() SocketClient:destroyInstance() "
                  "seen[#seen + 1] = 'gone' end)"),
        "");
    client->Send(nullptr);
    ASSERT_TRUE(peer.waitForConnections(1));
    peer.send(frame("\x01") + frame("\x02"));
    ASSERT_TRUE(client->waitForDelivery(kWait, 2));
    client->dispatchResponseCallbacks(0);
    EXPECT_FALSE(SocketClient::isAlive());
    EXPECT_EQ(seen(), "gone");
    EXPECT_TRUE(peer.waitForClientClose());
}

TEST_F(SocketClientTest, OversizedRequestsAreRefused)
{
    LoopbackPeer peer;
    connectTo(peer);
    SocketRequest* request = SocketRequest::create();
    std::string big(70000, 'x');
    for (int i = 0; i < 2; ++i)
        request->getRequestData()->Write(big.data(), 35000);
    ::testing::internal::CaptureStdout();
    client->Send(request);
    const std::string log = ::testing::internal::GetCapturedStdout();
    request->release();
    EXPECT_NE(log.find("70004 bytes is not sent"), std::string::npos) << log;
    send({ 0x00, 0x03, 0x05 });
    ASSERT_TRUE(peer.waitForBytes(3));
    EXPECT_EQ(peer.received(), std::vector<unsigned char>({ 0x00, 0x03, 0x05 }));
}

TEST_F(SocketClientTest, HandlersAndPlainSettings)
{
    // A replaced handler id is released.
    ASSERT_EQ(run("first = function() end\n"
                  "SocketClient:getInstance():registerHeartBitConnect(first)\n"
                  "SocketClient:getInstance():registerHeartBitConnect(function() end)"),
        "");
    EXPECT_EQ(eval("local n = 0 for _, f in pairs(debug.getregistry().lbindfix_refid_function_mapping) do "
                   "if f == first then n = n + 1 end end return n"),
        "0");

    client->canAutoConnect(5);
    EXPECT_EQ(client->getCanAutoConnect(), 5);
    client->setAutoConnection(true);
    EXPECT_FALSE(client->getAutoConnection());
    client->setServerIP(nullptr);
    EXPECT_EQ(client->getServerIP(), "");
    client->clearResponseObjects();
    EXPECT_EQ(client->lazyInitThreadSemphore(), 1);
}

TEST(SocketClientMacTest, TheInterfaceChosenIsUpAndHasAnAddress)
{
    const auto make = [](const char* name, bool up, bool loopback, unsigned char last) {
        LinkInterface link;
        link.name = name;
        link.up = up;
        link.loopback = loopback;
        link.address[0] = last ? 0x02 : 0;
        link.address[5] = last;
        return link;
    };
    const std::vector<LinkInterface> machine = { make("lo", true, true, 0), make("ifb0", false, false, 0xF8),
        make("ifb1", false, false, 0x39), make("eth0", true, false, 0x01) };
    const struct {
        const char* name;
        std::vector<LinkInterface> interfaces;
        std::string wanted;
        const char* chosen; // null for none
    } cases[] = {
        { "a working interface after one that is down", machine, "", "eth0" },
        { "an interface of zeros is passed over",
            { make("dummy0", true, false, 0), make("wlan0", true, false, 7) }, "", "wlan0" },
        { "none up: the first that is not a loopback",
            { make("lo", true, true, 0), make("ifb0", false, false, 1), make("eth1", false, false, 2) }, "",
            "ifb0" },
        { "a named interface, whatever its state", machine, "ifb1", "ifb1" },
        { "a name not there", machine, "wlan9", nullptr },
        { "only a loopback", { make("lo", true, true, 0) }, "", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LinkInterface* chosen = chooseLinkInterface(c.interfaces, c.wanted);
        if (!c.chosen)
            EXPECT_EQ(chosen, nullptr);
        else
            EXPECT_EQ(chosen ? chosen->name : "(none)", c.chosen);
    }

    // On this machine: when some interface is up with an address, the one read is such an interface.
    std::vector<LinkInterface> present;
    ASSERT_TRUE(listLinkInterfaces(present));
    std::vector<std::string> working;
    for (const LinkInterface& link : present) {
        std::string hex;
        for (unsigned char b : link.address)
            hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
        if (link.up && !link.loopback && hex != "000000000000")
            working.push_back(hex);
    }
    SocketClient::setMacInterface("");
    std::unique_ptr<char[]> read(SocketClient::getMacAddress());
    if (!working.empty()) {
        ASSERT_NE(read, nullptr);
        EXPECT_NE(std::find(working.begin(), working.end(), std::string(read.get())), working.end())
            << read.get();
    }
}

TEST(SocketClientMacTest, LinkLevelAddressOfANamedInterface)
{
    SocketClient::setMacInterface("nosuch0");
    ::testing::internal::CaptureStdout();
    char* missing = SocketClient::getMacAddress();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error: if_nametoindex error/n");
    EXPECT_EQ(missing, nullptr);

    SocketClient::setMacInterface("lo");
    std::unique_ptr<char[]> loopback(SocketClient::getMacAddress());
    ASSERT_NE(loopback, nullptr);
    EXPECT_STREQ(loopback.get(), "000000000000");
    SocketClient::setMacInterface("");
    std::unique_ptr<char[]> first(SocketClient::getMacAddress());
    if (first) {
        EXPECT_EQ(std::string(first.get()).find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_EQ(std::strlen(first.get()), 12u);
    }
}

} // namespace
