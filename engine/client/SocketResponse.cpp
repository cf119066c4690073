/*
 * Owns a new serialisation buffer, released on destruction; construction stamps the arrival
 * second, and data goes through the buffer's Write.
 */
#include "client/SocketResponse.h"

#include "client/SerBuffer.h"

namespace lark {

SocketResponse::SocketResponse() : m_buffer(new SerBuffer()), m_arrivalTime(std::time(nullptr)) { }

SocketResponse::~SocketResponse()
{
    m_buffer->release();
}

bool SocketResponse::setResponseData(const char* data, unsigned int length)
{
    return m_buffer->Write(data, length);
}

} // namespace lark
