#pragma once
// The reader of ETC texture files (".pkm"). No ETC file loads on this platform.

#include "base/LKObject.h"

namespace lark {

class LKTextureETC : public LKObject {
public:
    LKTextureETC();

    // Always false.
    bool initWithFile(const char* file);

    unsigned int getName() const { return m_uName; }
    unsigned int getWidth() const { return m_uWidth; }
    unsigned int getHeight() const { return m_uHeight; }

private:
    unsigned int m_uName;
    unsigned int m_uWidth;
    unsigned int m_uHeight;
};

} // namespace lark
