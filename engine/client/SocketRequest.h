#pragma once
// One outgoing game-server message: a serialisation buffer the script fills, and a tag the script
// may set (never sent).

#include "base/LKObject.h"

namespace lark {

class SerBuffer;

class SocketRequest : public LKObject {
public:
    // A request with an empty buffer and tag 0, holding one reference that belongs to the caller
    // (not in the autorelease pool).
    static SocketRequest* create();

    SocketRequest();
    ~SocketRequest() override;

    SerBuffer* getRequestData() { return m_buffer; }
    unsigned int getRequestDataSize() const;

    short getTag() const { return m_tag; }
    void setTag(short tag) { m_tag = tag; }

private:
    SerBuffer* m_buffer;
    short m_tag;
};

} // namespace lark
