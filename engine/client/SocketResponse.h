#pragma once
// One received game-server frame, in a serialisation buffer that holds the payload as one
// length-prefixed block, and the calendar second it arrived.

#include "base/LKObject.h"

#include <ctime>

namespace lark {

class SerBuffer;

class SocketResponse : public LKObject {
public:
    SocketResponse();
    ~SocketResponse() override;

    // Appends the bytes as one block (16-bit length, then the bytes); false for a block over 65,535 bytes.
    bool setResponseData(const char* data, unsigned int length);
    SerBuffer* getResponseData() { return m_buffer; }
    std::time_t getArrivalTime() const { return m_arrivalTime; }

private:
    SerBuffer* m_buffer;
    std::time_t m_arrivalTime;
};

} // namespace lark
