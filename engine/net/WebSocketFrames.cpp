/*
 * Checks a server's frames as they arrive, builds the client's masked frames, writes the opening
 * handshake's request and checks the server's reply to it. WebSocketFrameReader::read keeps header
 * and payload state between calls, so a frame may arrive split at any byte. Data pieces go to the
 * Sink's onData, pings to onPing and a sound close to onClose. The reader stops for good at its
 * first fault or at a close frame and returns a close code for the fault. WebSocketHandshake makes
 * the request, then read gathers the reply head up to its blank line, and check judges it once;
 * the result is kept, so later reads return it unchanged.
 */
#include "net/WebSocketFrames.h"

#include "net/WebSocketReceiver.h"

#include <algorithm>
#include <openssl/evp.h>

namespace lark::extension {

namespace {

// Control opcodes are those with bit 3 set, 8 to 15.
bool isControl(int opcode)
{
    return opcode & 0x8;
}

std::string lowered(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Only spaces and tabs count as blank, and all-blank text gives an empty string; for "  a b\t",
// begin is 2 and the last non-blank is 4, so the result is "a b".
std::string trimmed(const std::string& text)
{
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return std::string();
    return text.substr(begin, text.find_last_not_of(" \t") + 1 - begin);
}

} // namespace

// Only the first reason is kept, so a null why (a code from the sink) leaves an earlier reason in
// place; the code is returned so callers can write return fail(...).
int WebSocketFrameReader::fail(int code, const char* why)
{
    m_stopped = true;
    if (!m_why)
        m_why = why;
    return code;
}

// Codes 1004 to 1006, 1015 and any below 1000 or above 4999 are refused.
bool WebSocketFrameReader::isCloseCodeAllowed(int code)
{
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

// used, when given, ends as the number of bytes taken, which is fewer than length only after a
// pause or a stop; the return is 0 or a close code.
int WebSocketFrameReader::read(const char* bytes, size_t length, Sink& sink, size_t* used)
{
    size_t i = 0;
    size_t ignored = 0;
    size_t& taken = used ? *used : ignored;
    taken = 0;
    while (!m_stopped && i < length) {
        if (m_inPayload) {
            // The minimum is taken in 64 bits before narrowing, since m_remaining can exceed
            // size_t on smaller platforms.
            const size_t take = static_cast<size_t>(std::min<uint64_t>(m_remaining, length - i));
            m_remaining -= take;
            int code = 0;
            // Control payloads are collected whole before they are acted on; data payloads go to
            // the sink piece by piece.
            if (isControl(m_opcode)) {
                m_control.append(bytes + i, take);
                if (m_remaining == 0)
                    code = finishControlFrame(sink);
            } else {
                // The state moves on before onData, so after a pause the next call starts cleanly
                // at the next header; a non-final frame leaves the message open for continuations.
                if (m_remaining == 0) {
                    m_inPayload = false;
                    m_inMessage = !m_final;
                }
                code = sink.onData(bytes + i, take, m_remaining, m_final, m_binary);
            }
            i += take;
            taken = i;
            // A pause returns 0 with this piece already counted as taken; the caller resumes with
            // the bytes after it.
            if (code == Sink::kPause)
                return 0;
            if (code)
                return fail(code, nullptr);
            continue;
        }

        // A header split across reads is rebuilt here, one byte at a time.
        m_header[m_headerLength++] = static_cast<unsigned char>(bytes[i++]);
        taken = i;
        if (m_headerLength < 2)
            continue;
        const unsigned lengthField = m_header[1] & 0x7F;
        // The first two bytes are checked once, when the second arrives, before any length bytes
        // are read.
        if (m_headerLength == 2) {
            m_final = m_header[0] & 0x80;
            m_opcode = m_header[0] & 0x0F;
            if (m_header[0] & 0x70)
                return fail(
                    kWebSocketCloseProtocolError, "the peer set a reserved bit"); // no extension was agreed
            if (m_header[1] & 0x80)
                return fail(kWebSocketCloseProtocolError, "the peer masked a frame");
            if (isControl(m_opcode)) {
                if (m_opcode != kWebSocketClose && m_opcode != kWebSocketPing && m_opcode != kWebSocketPong)
                    return fail(kWebSocketCloseProtocolError, "the peer sent a reserved opcode");
                if (!m_final || lengthField > 125)
                    return fail(kWebSocketCloseProtocolError,
                        "the peer sent a control frame that is fragmented or too long");
            } else if (m_opcode == kWebSocketContinuation) {
                if (!m_inMessage)
                    return fail(
                        kWebSocketCloseProtocolError, "the peer sent a continuation outside a message");
            } else if (m_opcode == kWebSocketText || m_opcode == kWebSocketBinary) {
                if (m_inMessage)
                    return fail(kWebSocketCloseProtocolError, "the peer began a message inside another");
            } else {
                return fail(kWebSocketCloseProtocolError, "the peer sent a reserved opcode");
            }
        }
        // A length field of 126 means a 16-bit length follows, and 127 a 64-bit one; no mask key
        // is allowed for. For example, 0x81 0x7E 0x01 0x00 is a final text frame of 256 bytes.
        const size_t headerBytes = lengthField == 126 ? 4 : lengthField == 127 ? 10 : 2;
        if (m_headerLength < headerBytes)
            continue;
        m_headerLength = 0;
        if (lengthField < 126) {
            m_remaining = lengthField;
        } else {
            m_remaining = 0;
            for (size_t k = 2; k < headerBytes; ++k)
                m_remaining = (m_remaining << 8) | m_header[k];
            if (m_remaining >> 63)
                return fail(
                    kWebSocketCloseProtocolError, "the peer sent a frame length with its top bit set");
        }
        m_inPayload = true;
        // An empty control frame is finished here, because no payload byte will come to finish it.
        if (isControl(m_opcode)) {
            m_control.clear();
            if (m_remaining == 0) {
                if (const int code = finishControlFrame(sink))
                    return fail(code, nullptr);
            }
            continue;
        }
        // A continuation keeps the binary flag of its message's first frame.
        if (m_opcode != kWebSocketContinuation)
            m_binary = m_opcode == kWebSocketBinary;
        m_inMessage = true;
        // An empty data frame still reaches the sink, so an empty message, or an empty final
        // continuation, ends its message.
        if (m_remaining == 0) {
            m_inPayload = false;
            m_inMessage = !m_final;
            const int code = sink.onData(bytes + i, 0, 0, m_final, m_binary);
            if (code == Sink::kPause)
                return 0;
            if (code)
                return fail(code, nullptr);
        }
    }
    return 0;
}

// Pongs are ignored. A close frame stops the reader whether or not it is sound. Its payload is
// empty (code 0 goes to the sink), or holds a big-endian code and a UTF-8 reason; one byte is an
// error. For example, 0x03 0xE8 is code 1000.
int WebSocketFrameReader::finishControlFrame(Sink& sink)
{
    m_inPayload = false;
    if (m_opcode == kWebSocketPing)
        return sink.onPing(m_control);
    if (m_opcode != kWebSocketClose)
        return 0;
    m_stopped = true;
    if (m_control.size() == 1)
        return fail(kWebSocketCloseProtocolError, "the peer's close frame holds one byte");
    int code = 0;
    if (m_control.size() >= 2) {
        code = (static_cast<unsigned char>(m_control[0]) << 8) | static_cast<unsigned char>(m_control[1]);
        if (!isCloseCodeAllowed(code))
            return fail(kWebSocketCloseProtocolError, "the peer's close code is one a server may not send");
        if (!WebSocketReceiver::isUtf8(m_control.data() + 2, m_control.size() - 2))
            return fail(kWebSocketCloseBadPayload, "the peer's close reason is not UTF-8");
    }
    return sink.onClose(code, m_control.size() > 2 ? m_control.substr(2) : std::string());
}

// The first byte holds the final bit and the opcode, and the second holds the mask bit and the
// length form. For example, 300 bytes give 0xFE 0x01 0x2C, followed by the four mask bytes and the
// payload XORed with mask[i % 4].
void appendWebSocketClientFrame(
    std::string& out, int opcode, bool final, const char* payload, size_t length, const unsigned char mask[4])
{
    out.push_back(static_cast<char>((final ? 0x80 : 0) | opcode));
    if (length < 126) {
        out.push_back(static_cast<char>(0x80 | length));
    } else if (length < 65536) {
        out.push_back(static_cast<char>(0x80 | 126));
        out.push_back(static_cast<char>(length >> 8));
        out.push_back(static_cast<char>(length & 0xFF));
    } else {
        out.push_back(static_cast<char>(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            out.push_back(static_cast<char>((static_cast<uint64_t>(length) >> shift) & 0xFF));
    }
    out.append(reinterpret_cast<const char*>(mask), 4);
    const size_t start = out.size();
    out.resize(start + length);
    for (size_t i = 0; i < length; ++i)
        out[start + i] = static_cast<char>(payload[i] ^ mask[i % 4]);
}

WebSocketHandshake::WebSocketHandshake(std::string key, std::vector<std::string> protocols)
    : m_key(std::move(key))
    , m_protocols(std::move(protocols))
{
}

std::string WebSocketHandshake::request(
    const std::string& host, int port, bool useTLS, const std::string& path) const
{
    // A host holding a colon is taken as a bare IPv6 literal and gets brackets; "::1" on port 8080
    // becomes Host "[::1]:8080".
    const std::string name = host.find(':') == std::string::npos ? host : "[" + host + "]";
    // RFC 6455 4.1: the port only when it is not the scheme's own.
    const std::string hostField = port == (useTLS ? 443 : 80) ? name : name + ":" + std::to_string(port);
    std::string text = "GET " + path + " HTTP/1.1\r\nHost: " + hostField
        + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + m_key
        + "\r\nOrigin: http://" + name + "\r\n";
    if (!m_protocols.empty()) {
        text += "Sec-WebSocket-Protocol: ";
        for (size_t i = 0; i < m_protocols.size(); ++i)
            text += (i ? ", " : "") + m_protocols[i];
        text += "\r\n";
    }
    return text + "Sec-WebSocket-Version: 13\r\n\r\n";
}

// The accept value is the base64 SHA-1 of the key and the fixed GUID; the 20-byte digest encodes
// to 28 characters, well within encoded. A failed digest gives an empty string.
std::string WebSocketHandshake::acceptFor(const std::string& key)
{
    const std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &digestLength, EVP_sha1(), nullptr) != 1)
        return std::string();
    unsigned char encoded[64];
    const int length = EVP_EncodeBlock(encoded, digest, static_cast<int>(digestLength));
    return std::string(reinterpret_cast<const char*>(encoded), length > 0 ? static_cast<size_t>(length) : 0);
}

WebSocketHandshake::Result WebSocketHandshake::refuse(const std::string& why)
{
    m_why = why;
    m_result = kRefused;
    return m_result;
}

// The head never grows past kMaxReplyBytes + 4 bytes. The search starts 3 bytes before the new
// data, so a terminator split across reads is still found. Bytes after the terminator are not
// counted in used and stay with the caller as frame data.
WebSocketHandshake::Result WebSocketHandshake::read(const char* bytes, size_t length, size_t* used)
{
    *used = 0;
    // Once the result is settled, later reads take nothing.
    if (m_result != kPending)
        return m_result;
    const size_t before = m_head.size();
    m_head.append(bytes, std::min<size_t>(length, kMaxReplyBytes + 4 - before));
    const size_t end = m_head.find("\r\n\r\n", before < 3 ? 0 : before - 3);
    if (end == std::string::npos) {
        *used = m_head.size() - before;
        // Only a head that has not ended within the limit is refused.
        if (m_head.size() > kMaxReplyBytes)
            return refuse("the server's reply is too long");
        return kPending;
    }
    m_head.resize(end + 4);
    *used = m_head.size() - before;
    return check();
}

// The status line must begin "HTTP/1." and have 101 right after its first space, followed by a
// space or the line's end; "HTTP/1.1 1010" is refused.
WebSocketHandshake::Result WebSocketHandshake::check()
{
    const size_t lineEnd = m_head.find("\r\n");
    const std::string statusLine = m_head.substr(0, lineEnd);
    const size_t space = statusLine.find(' ');
    if (statusLine.compare(0, 7, "HTTP/1.") != 0 || space == std::string::npos
        || statusLine.compare(space + 1, 3, "101") != 0
        || (statusLine.size() > space + 4 && statusLine[space + 4] != ' '))
        return refuse("the server answered \"" + statusLine + "\"");

    std::vector<std::string> accepts;
    std::vector<std::string> protocols;
    bool upgrade = false;
    bool connectionUpgrade = false;
    size_t at = lineEnd + 2;
    // Stops before the terminator's final empty line; each pass takes one header line.
    while (at < m_head.size() - 2) {
        const size_t next = m_head.find("\r\n", at);
        const std::string line = m_head.substr(at, next - at);
        at = next + 2;
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            return refuse("the server's reply holds a line that is no header");
        const std::string name = lowered(trimmed(line.substr(0, colon)));
        const std::string value = trimmed(line.substr(colon + 1));
        if (name == "upgrade") {
            upgrade = lowered(value) == "websocket";
        } else if (name == "connection") {
            size_t from = 0;
            // The Connection value is a comma list, so "keep-alive, Upgrade" counts. The loop ends
            // when from passes the end, and that is the step that lets it check an empty last
            // item.
            while (from <= value.size()) {
                const size_t comma = std::min(value.find(',', from), value.size());
                if (lowered(trimmed(value.substr(from, comma - from))) == "upgrade")
                    connectionUpgrade = true;
                from = comma + 1;
            }
        } else if (name == "sec-websocket-accept") {
            accepts.push_back(value);
        } else if (name == "sec-websocket-protocol") {
            protocols.push_back(value);
        } else if (name == "sec-websocket-extensions" && !value.empty()) {
            return refuse("the server chose an extension that was not offered");
        }
    }
    if (!upgrade || !connectionUpgrade)
        return refuse("the server's reply does not upgrade the connection to a web socket");
    // Exactly one accept header is allowed, and it must match the key.
    if (accepts.size() != 1 || accepts[0] != acceptFor(m_key))
        return refuse("the server's reply does not accept the key");
    // A reply without a protocol is accepted; one that names a protocol must name one that was
    // offered, and only one.
    if (protocols.size() > 1
        || (protocols.size() == 1
            && std::find(m_protocols.begin(), m_protocols.end(), protocols[0]) == m_protocols.end()))
        return refuse("the server chose a protocol that was not offered");
    if (!protocols.empty())
        m_protocol = protocols[0];
    m_result = kAccepted;
    return m_result;
}

} // namespace lark::extension
