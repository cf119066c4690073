/*
 * Owns a new serialisation buffer, released in the destructor; the request's size is the buffer's
 * current length.
 */
#include "client/SocketRequest.h"

#include "client/SerBuffer.h"

namespace lark {

SocketRequest* SocketRequest::create()
{
    return new SocketRequest();
}

SocketRequest::SocketRequest() : m_buffer(new SerBuffer()), m_tag(0) { }

SocketRequest::~SocketRequest()
{
    m_buffer->release();
}

unsigned int SocketRequest::getRequestDataSize() const
{
    return m_buffer->GetLength();
}

} // namespace lark
