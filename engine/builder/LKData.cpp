/*
 * Keeps a private heap copy of a byte buffer; a null source gives size zero, and destruction frees
 * it.
 */
#include "builder/LKData.h"

#include <cstring>

namespace lark::extension {

LKData::LKData(const unsigned char* bytes, unsigned long size)
    : m_pBytes(new unsigned char[size > 0 ? size : 1])
    , m_nSize(bytes ? size : 0)
{
    if (m_nSize > 0)
        std::memcpy(m_pBytes, bytes, m_nSize);
}

LKData::~LKData()
{
    delete[] m_pBytes;
}

} // namespace lark::extension
