#pragma once
// Sets the texture atlas's limits for one scope: whether the driver draws 32-bit indices, as if it
// had said so, and the quad cap.

#include "render/LKTextureAtlas.h"

namespace lark::testing {

class WideIndices {
public:
    explicit WideIndices(bool available) { LKTextureAtlas::overrideWideIndicesForTesting(&available); }
    ~WideIndices() { LKTextureAtlas::overrideWideIndicesForTesting(nullptr); }
    WideIndices(const WideIndices&) = delete;
    WideIndices& operator=(const WideIndices&) = delete;
};

class QuadCap {
public:
    explicit QuadCap(unsigned int cap)
        : m_previous(LKTextureAtlas::getQuadCap())
    {
        LKTextureAtlas::setQuadCap(cap);
    }
    ~QuadCap() { LKTextureAtlas::setQuadCap(m_previous); }
    QuadCap(const QuadCap&) = delete;
    QuadCap& operator=(const QuadCap&) = delete;

private:
    unsigned int m_previous;
};

} // namespace lark::testing
