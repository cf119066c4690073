#pragma once
// An owned copy of a file's bytes, handed to the readers that parse it.

#include "base/LKObject.h"

namespace lark::extension {

class LKData : public LKObject {
public:
    // Copies size bytes of the source; the caller keeps its own buffer.
    LKData(const unsigned char* bytes, unsigned long size);
    ~LKData() override;

    unsigned char* getBytes() const { return m_pBytes; }
    unsigned long getSize() const { return m_nSize; }

private:
    unsigned char* m_pBytes;
    unsigned long m_nSize;
};

} // namespace lark::extension
