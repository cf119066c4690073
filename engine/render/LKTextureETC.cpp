/*
 * An ETC texture reader whose loads always fail, leaving every field zero.
 */
#include "render/LKTextureETC.h"

namespace lark {

LKTextureETC::LKTextureETC()
    : m_uName(0)
    , m_uWidth(0)
    , m_uHeight(0)
{
}

bool LKTextureETC::initWithFile(const char* file)
{
    (void)file;
    return false;
}

} // namespace lark
