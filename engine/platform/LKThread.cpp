/*
 * Only records whether createAutoreleasePool ran; the destructor clears the mark.
 */
#include "platform/LKThread.h"

namespace lark {

LKThread::~LKThread()
{
    m_hasPool = false;
}

void LKThread::createAutoreleasePool()
{
    m_hasPool = true;
}

} // namespace lark
