// Prints the costs of the game client library: game-server frames per second through a loopback
// echo peer (64 B and 4 KB frames), with frame assembly and main-thread delivery measured apart and
// the allocations of delivery counted; the serialisation buffer in ns per field over 1,000,000
// fields; a 20-entry parameter list with its template in us; the layout of 1,000 characters in ms,
// with the label measurements apart; and the XML-to-table module in MB/s beside RapidXML's parse.
#include "BenchTiming.h"
#include "LoopbackSocket.h"
#include "HeadlessDirector.h"
#include "lark.h"

#include <lauxlib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <rapidxml/rapidxml.hpp>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

// Counts the operator-new calls of each thread, so the main thread's delivery can be checked for
// allocations while the socket threads allocate their own.
namespace {
// Per-thread counter raised by the replaced operator new. Because it is thread_local, a
// before/after difference read on the main thread never includes allocations made on the echo
// thread or on the client's socket threads.
thread_local long g_allocations = 0;
}

// Replaces the global allocating new for the whole program, so every new expression on every
// thread passes through the counter. By default the standard array form forwards to this one.
void* operator new(std::size_t size)
{
    ++g_allocations;
    // A zero-byte request is rounded up to one byte, so malloc returns a distinct non-null
    // pointer, as operator new must for size zero.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    // On failure this throws instead of returning null, as the throwing form of new is required to
    // do.
    throw std::bad_alloc();
}

// The replaced new allocates with malloc, so free is its match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    std::free(p);
}

// The sized delete form is replaced as well, so sized deallocations also reach free and match the
// malloc above.
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

using namespace lark;
using namespace bench;

namespace {

// Accepts one connection and writes back every byte it reads.
class EchoPeer {
public:
    // The listener is bound before the thread starts, so port() can be read as soon as
    // construction returns. The thread serves exactly one accepted connection and then ends.
    EchoPeer()
    {
        m_listener = bench::bindLoopback(1, m_port);
        m_thread = std::thread([this] {
            // This blocks until the client connects. If the destructor shuts the listener down
            // first, accept fails, the first recv on the failed descriptor returns an error, and
            // the thread ends.
            int fd = ::accept(m_listener, nullptr, nullptr);
            int on = 1;
            // Disables Nagle's algorithm so each echoed frame leaves at once instead of waiting to
            // be coalesced with the next one, which would inflate the small-frame round trips.
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
            // One recv may return several frames or part of one. The echo ignores frame boundaries
            // and returns the bytes as they came.
            char piece[65536];
            for (;;) {
                ssize_t n = ::recv(fd, piece, sizeof(piece), 0);
                // Zero means the client closed its end and a negative value means an error. Either
                // one ends the echo and closes the socket.
                if (n <= 0)
                    break;
                // send may accept fewer bytes than asked, so the remainder is resent until all n
                // bytes are echoed. A failed send drops only the rest of this piece, and the next
                // recv decides whether to go on.
                for (ssize_t sent = 0; sent < n;) {
                    // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of
                    // raising SIGPIPE and ending the benchmark.
                    ssize_t k = ::send(fd, piece + sent, static_cast<size_t>(n - sent), MSG_NOSIGNAL);
                    if (k <= 0)
                        break;
                    sent += k;
                }
            }
            ::close(fd);
        });
    }
    // Shutting the listener down wakes an accept that never got a connection, so join cannot hang
    // in that case. Once a client has connected, join waits until the client closes its end.
    ~EchoPeer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }
    int port() const { return m_port; }

private:
    // Listening descriptor. It is closed only after the thread has joined, because the thread may
    // still be blocked in accept on it.
    int m_listener;
    int m_port = 0;
    std::thread m_thread;
};

// Builds one frame: a two-byte big-endian length that counts the whole frame, header included,
// followed by size - 2 payload bytes. For 64 the header is 0x00 0x40 with 62 payload bytes; for
// 4096 it is 0x10 0x00.
std::string frameOf(size_t size)
{
    std::string payload(size - 2, '\0');
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(i * 7);
    payload[0] = 1; // the byte before the protocol id
    return std::string { static_cast<char>(size >> 8), static_cast<char>(size & 0xFF) } + payload;
}

// Times SocketFrameReader alone, with no socket. A stream of 100,000 frames is fed in pieces
// exactly as large as the reader asks for, and complete counts the calls that report a finished
// frame.
void frameAssembly(size_t frameSize)
{
    const int frames = 100000;
    std::string stream;
    for (int i = 0; i < frames; ++i)
        stream += frameOf(frameSize);
    size_t complete = 0;
    const double seconds = best(3, [&] {
        // A new reader for each of the three runs, so no partial frame or other state carries over
        // from the previous pass.
        SocketFrameReader reader;
        complete = 0;
        for (size_t pos = 0; pos < stream.size();) {
            // Caps each copy at what the reader wants and at what remains of the stream, so the
            // last piece can be shorter than asked.
            const size_t n = std::min(reader.wanted(), stream.size() - pos);
            std::memcpy(reader.space(), stream.data() + pos, n);
            pos += n;
            // The comparison adds 1 only when took reports a whole frame. The total is printed so
            // it can be checked against 100,000.
            complete += reader.took(n) == SocketFrameReader::kFrame;
        }
    });
    // ns/frame divides the best time by 100,000 frames. MB/s uses the stream's bytes, for example
    // 6,400,000 bytes for 64 B frames.
    printf("  assembly        %5zu B frames: %8.1f ns/frame  %8.1f MB/s  (%zu frames)\n", frameSize,
        seconds * 1e9 / frames, stream.size() / seconds / 1e6, complete);
}

// Runs one frame size end to end: the same request is sent frames times to a new echo peer, and
// each echoed frame is dispatched to the Lua handler on this thread. The time spent inside
// dispatch and the allocations made there are summed apart from the wall time.
void roundTrip(SocketClient* client, lua_State* L, size_t frameSize, int frames)
{
    EchoPeer peer;
    // Points the singleton client at this call's peer. Every call builds its own EchoPeer with its
    // own port.
    client->setServerIP("127.0.0.1");
    client->setServerPort(peer.port());
    // One request is built and sent repeatedly. Its data is the whole frame, header included,
    // written byte by byte.
    SocketRequest* request = SocketRequest::create();
    const std::string bytes = frameOf(frameSize);
    for (char c : bytes)
        request->getRequestData()->WriteUINT8(static_cast<unsigned char>(c));

    // The receive thread logs every frame's protocol id: to /dev/null while this runs.
    fflush(stdout);
    // The terminal's descriptor is duplicated so that it can be restored after the timing.
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);

    // received is reset before the warm-up frame, so it ends one above the timed frames; the
    // report subtracts that one.
    luaL_dostring(L, "received = 0");
    // One warm-up round trip before the clock starts keeps connection setup and the first delivery
    // out of the figures.
    client->Send(request);
    client->waitForDelivery(10000);
    client->dispatchResponseCallbacks(0);
    int delivered = 0;
    double inDelivery = 0;
    long deliveryAllocations = 0;
    // The clock covers queueing every frame and draining every echo, so the rate is throughput
    // with many frames in flight, not single-trip latency.
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < frames; ++i)
        client->Send(request);
    // Each successful wait is counted as one delivered frame. The loop stops early if a wait
    // returns false, so the rates divide by delivered rather than by frames.
    while (delivered < frames && client->waitForDelivery(10000)) {
        // This reads the main thread's counter, so only allocations made inside
        // dispatchResponseCallbacks on this thread are counted.
        const long before = g_allocations;
        const Clock::time_point t = Clock::now();
        client->dispatchResponseCallbacks(0);
        inDelivery += secondsSince(t);
        deliveryAllocations += g_allocations - before;
        ++delivered;
    }
    const double seconds = secondsSince(start);

    fflush(stdout);
    // Output written while the descriptor was redirected is flushed first, so it goes to /dev/null
    // and not into the report.
    dup2(saved, 1);
    close(saved);
    close(null);
    request->release();
    lua_getglobal(L, "received");
    const int seen = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    // MB/s counts one direction only. For example, 50,000 frames of 64 B in 0.5 s give 6.4 MB/s
    // each way.
    printf("  round trip      %5zu B frames: %8.0f frames/s  %8.1f MB/s each way  (%d sent, %d handled)\n", frameSize,
        delivered / seconds, delivered * frameSize / seconds / 1e6, frames, seen - 1);
    printf("  delivery        %5zu B frames: %8.1f ns/frame on the main thread, %.2f operator-new calls/frame\n",
        frameSize, inDelivery * 1e9 / delivered, static_cast<double>(deliveryAllocations) / delivered);
    // Disconnecting, then waiting and dispatching, lets the client close its end and run any
    // queued callbacks before EchoPeer's destructor joins its thread.
    client->setConnect(false);
    client->waitForDelivery(10000);
    client->dispatchResponseCallbacks(0);
}

// Call order matters here: the Lua bindings and the handler are set up before any traffic, the
// idle cost is taken with no connection, and the singleton is destroyed only after both round
// trips.
void sockets()
{
    printf("game-server frames\n");
    frameAssembly(64);
    frameAssembly(4096);
    LKLuaStack* stack = LKLuaEngine::defaultEngine()->getLuaStack();
    lua_State* L = stack->getLuaState();
    // Opens the bindings into the engine's shared state. lua_settop then drops whatever they left
    // on the stack.
    luaopen_velatro_lib(L);
    lua_settop(L, 0);
    SocketClient::setAddressWait(0.001f);
    SocketClient::setConnectPause(0);
    SocketClient* client = SocketClient::getInstance();
    // Registered from Lua, so each delivered frame runs a Lua function that only increments the
    // global received.
    luaL_dostring(L, "SocketClient:getInstance():registerMessageDispatch(function(buffer) received = received + 1 end)");

    // Idle cost: a million dispatch calls with nothing delivered, plus the operator-new count over
    // them, which shows whether polling an empty queue allocates.
    const long before = g_allocations;
    const int idleFrames = 1000000;
    const double idle = measure([&] {
        for (int i = 0; i < idleFrames; ++i)
            client->dispatchResponseCallbacks(0);
    });
    printf("  idle frame      %8.1f ns, %ld operator-new calls in %d frames\n", idle * 1e9 / idleFrames,
        g_allocations - before, idleFrames);

    // Frame counts differ by size: 50,000 at 64 B and 20,000 at 4 KB.
    roundTrip(client, L, 64, 50000);
    roundTrip(client, L, 4096, 20000);
    SocketClient::destroyInstance();
}

// Writes a million fields cycling through five kinds (1, 2, 4 and 8-byte integers and 8 bytes of
// text), then reads them back in the same order. Every value read is added to sum.
void buffer()
{
    const int fields = 1000000;
    SerBuffer* buffer = nullptr;
    // Best of three buffers: the first pays for fresh pages as it grows.
    const double write = best(3, [&] {
        // Each run releases the previous buffer and starts a new one. The buffer left afterwards
        // belongs to the last run, and that is the one the read timing uses.
        if (buffer)
            buffer->release();
        buffer = new SerBuffer();
        for (int i = 0; i < fields; ++i) {
            switch (i % 5) {
            case 0:
                buffer->WriteUINT8(static_cast<unsigned char>(i));
                break;
            case 1:
                buffer->WriteUINT16(static_cast<unsigned short>(i));
                break;
            case 2:
                buffer->WriteUINT32(static_cast<unsigned>(i));
                break;
            case 3:
                buffer->WriteUINT64(static_cast<unsigned long long>(i));
                break;
            default:
                buffer->Write("abcdefgh", 8);
                break;
            }
        }
    });
    unsigned long long sum = 0;
    const double read = best(3, [&] {
        // Rewinds the buffer so each of the three read runs parses from the first field.
        buffer->Reset();
        uint8_t a;
        uint16_t b;
        uint32_t c;
        uint64_t d;
        char text[8];
        for (int i = 0; i < fields; ++i) {
            switch (i % 5) {
            case 0:
                buffer->ReadUINT8(&a);
                sum += a;
                break;
            case 1:
                buffer->ReadUINT16(&b);
                sum += b;
                break;
            case 2:
                buffer->ReadUINT32(&c);
                sum += c;
                break;
            case 3:
                buffer->ReadUINT64(&d);
                sum += d;
                break;
            default:
                // A UINT16 is skipped before the 8 text bytes, so the reader expects a 16-bit
                // field ahead of the text that Write produced.
                buffer->SkipUINT16();
                buffer->Read(text, 8);
                sum += static_cast<unsigned char>(text[0]);
                break;
            }
        }
    });
    // GetLength gives the bytes written. sum, accumulated over all three read runs, is printed
    // modulo 10 so that the reads have a use.
    printf("serialisation buffer (%d fields, %u bytes)\n  write %6.2f ns/field   read %6.2f ns/field   (%llu)\n",
        fields, buffer->GetLength(), write * 1e9 / fields, read * 1e9 / fields, sum % 10);
    buffer->release();
}

// Builds a list holding a 16-bit count of 20, then for each entry a byte from 241 to 246 followed
// by a value of the matching width. It also builds a template with one marker per entry, then
// times the parsing and the template filling apart, 20,000 runs each.
void parameters()
{
    SerBuffer* list = new SerBuffer();
    list->WriteUINT16(20);
    std::string tpl = "$Text$=";
    for (int i = 0; i < 20; ++i) {
        switch (i % 6) {
        case 0:
            list->WriteUINT8(241);
            list->WriteUINT8(static_cast<unsigned char>(i));
            break;
        case 1:
            list->WriteUINT8(242);
            list->WriteUINT16(static_cast<unsigned short>(i * 1000));
            break;
        case 2:
            list->WriteUINT8(243);
            list->WriteUINT32(static_cast<unsigned>(i * 100000));
            break;
        case 3:
            list->WriteUINT8(244);
            list->WriteUINT64(static_cast<unsigned long long>(i) << 40);
            break;
        case 4:
            list->WriteUINT8(245);
            list->WriteUINT8(1);
            break;
        default:
            list->WriteUINT8(246);
            list->Write("Player Name", 11);
            break;
        }
        // Each entry adds one prop tag and its index between @( and )@.
        tpl += "<prop ffffffff-14>field " + std::to_string(i) + ": @(" + std::to_string(i) + ")@ ";
    }
    ParamListParser parser;
    const int runs = 20000;
    size_t length = 0;
    const double parse = best(3, [&] {
        for (int i = 0; i < runs; ++i) {
            // Rewinds the list before every parse so each run reads it from the count onward.
            list->Reset();
            parser.parseParamList(list);
        }
    });
    const double fill = best(3, [&] {
        // Fills the template using the parser's state from the last parse. length sums the result
        // sizes so the call keeps a use.
        for (int i = 0; i < runs; ++i)
            length += parser.calculateNewRbfStrByOldRbfStr(tpl).size();
    });
    // Per-run microseconds: the best time times 1e6, divided by 20,000.
    printf("parameter list of 20 entries, template of %zu bytes\n  parse %6.2f us   template %6.2f us   both %6.2f "
           "us\n",
        tpl.size(), parse * 1e6 / runs, fill * 1e6 / runs, (parse + fill) * 1e6 / runs);
    list->release();
}

// Fixed-size measurement with no font: a character of more than one byte is 14 wide and a single
// byte is 8; the height is the font size plus 4. For example, a three-byte character at size 14
// gives 14 x 18.
LKSize stubMeasure(const std::string& character, const std::string&, int fontSize)
{
    return LKSize(character.size() > 1 ? 14.0f : 8.0f, static_cast<float>(fontSize + 4));
}

void layout()
{
    // 1,000 characters in runs of four colours, with row breaks and some ideographs.
    std::string text;
    int characters = 0;
    // The loop counts characters, not iterations. Every 97th iteration adds the row break "/n" and
    // is not counted. Every 25th adds a prop tag that alternates two colours and cycles sizes 12,
    // 14, 16 and 18; for example, i = 25 gives ff8040 at size 14.
    for (int i = 0; characters < 1000; ++i) {
        if (i % 25 == 0)
            text += "<prop ff" + std::string(i % 2 ? "ff8040" : "40c0ff") + "-" + std::to_string(12 + i % 4 * 2) + ">";
        if (i % 97 == 96) {
            text += "/n";
            continue;
        }
        // Every 13th iteration adds a three-byte sequence in place of an ASCII letter.
        if (i % 13 == 0)
            text += "\xE6\x96\x87";
        else
            text += static_cast<char>('a' + i % 26);
        ++characters;
    }
    const std::string content = "$LockWidth$=300^$LockHeight$=200^$Text$=" + text;
    RbfParser stub;
    // With the fixed measurement, the best of five parses times layout without any font work.
    stub.setMeasure(stubMeasure);
    const double alone = best(5, [&] { stub.parseRbf(content); });
    printf("layout of %d characters in %zu rows\n  layout alone (stub measure) %7.3f ms\n", characters,
        stub.getRowElement()->size(), alone * 1e3);

    // Label measurement needs a director. If the headless one cannot be made, only the
    // fixed-measurement figure is printed.
    HeadlessDirector headless(64, 64);
    if (!headless.director())
        return;
    RbfParser labels;
    // The first parse is timed once because it renders each new character; the next five runs
    // reuse that work.
    const double cold = measure([&] { labels.parseRbf(content); });
    const double warm = best(5, [&] { labels.parseRbf(content); });
    std::vector<std::string> distinct;
    // 200 distinct strings, each a printable character from 33 onward (cycling over 90) followed
    // by its index, so every create call measures a different text.
    for (int i = 0; i < 200; ++i)
        distinct.push_back(std::string(1, static_cast<char>(33 + i % 90)) + std::to_string(i));
    const double perLabel = measure([&] {
        for (const std::string& s : distinct)
            LKLabelTTF::create(s.c_str(), "STHeiti-Medium", 14);
    });
    printf("  with label measures: first %7.2f ms (each new character rendered once), again %7.3f ms\n", cold * 1e3,
        warm * 1e3);
    printf("  one label measure   %7.1f us\n", perLabel * 1e6 / distinct.size());
    // Clearing the current autorelease pool frees the 200 labels and the parse output before
    // returning.
    LKPoolManager::sharedPoolManager()->getCurAutoreleasePool()->clear();
}

// Builds about 1 MB of repeated items, each with attributes, an entity, an empty child and a CDATA
// section. It compares RapidXML parsing alone against RapidXml.load, which also builds the Lua
// tables.
void xmlToTables()
{
    std::string xml = "<?xml version='1.0'?><root>";
    for (int i = 0; xml.size() < 1000000; ++i)
        xml += "<item id='" + std::to_string(i) + "' name='Sword &amp; shield'>sharp edge<gem a='1' b='two'/>"
            "<![CDATA[raw <text>]]>end</item>\n";
    xml += "</root>";
    // RapidXML parses in place and modifies its input, so every run copies the text, terminator
    // included, into this buffer. The copy is part of the timing.
    std::vector<char> copy(xml.size() + 1);
    rapidxml::xml_document<char> document;
    const double parseOnly = best(5, [&] {
        std::memcpy(copy.data(), xml.c_str(), xml.size() + 1);
        document.parse<0>(copy.data());
        // clear frees the document's nodes so each run starts from an empty document.
        document.clear();
    });
    lua_State* L = LKLuaEngine::defaultEngine()->getLuaStack()->getLuaState();
    luaopen_xml_core(L);
    lua_settop(L, 0);
    lua_pushlstring(L, xml.data(), xml.size());
    lua_setglobal(L, "benchXml");
    // Starts above any real time, so the first run always sets the minimum.
    double load = 1e30;
    for (int run = 0; run < 5; ++run) {
        // A full collection before each run keeps the previous run's tables from being collected
        // inside the next timing.
        lua_gc(L, LUA_GCCOLLECT, 0);
        // benchCount stores the table's length in a global, so the load result has a use after the
        // local t goes out of scope.
        load = std::min(load, measure([&] { luaL_dostring(L, "local t = RapidXml.load(benchXml) benchCount = #t"); }));
    }
    printf("XML to tables (%.2f MB)\n  RapidXML parse alone %7.1f MB/s   RapidXml.load %7.1f MB/s\n", xml.size() / 1e6,
        xml.size() / parseOnly / 1e6, xml.size() / load / 1e6);
}

} // namespace

int main()
{
    // Line-buffered stdout, together with the explicit flushes in roundTrip, keeps report lines
    // from being written while descriptor 1 points at /dev/null.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    buffer();
    parameters();
    xmlToTables();
    layout();
    sockets();
    return 0;
}
