#pragma once
// A node that clips its children to an axis-aligned rectangle of its own space with the GL scissor
// test. Cheaper than a stencil; an inner region replaces an outer one instead of nesting.

#include "scene/LKNode.h"

namespace lark {

class LKClippingRegionNode : public LKNode {
public:
    // An empty region.
    static LKClippingRegionNode* create();
    // The region, with the content size of its size.
    static LKClippingRegionNode* create(const LKRect& clippingRegion);

    LKClippingRegionNode();

    void visit() override;

    const LKRect& getClippingRegion() const { return m_clippingRegion; }
    // Also sets the content size to the region's size.
    void setClippingRegion(const LKRect& clippingRegion);
    bool isClippingEnabled() const { return m_clippingEnabled; }
    void setClippingEnabled(bool enabled) { m_clippingEnabled = enabled; }

protected:
    LKRect m_clippingRegion;
    bool m_clippingEnabled;
};

} // namespace lark
