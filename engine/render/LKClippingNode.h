#pragma once
// A node that clips its children to the shape of a stencil node, with one bit of the stencil buffer
// per nesting level, optionally inverted and optionally with an alpha test so that transparent parts
// of a textured stencil do not clip.

#include "scene/LKNode.h"

namespace lark {

class LKClippingNode : public LKNode {
public:
    static LKClippingNode* create();
    // A null stencil is allowed: the node then draws nothing unless inverted.
    static LKClippingNode* create(LKNode* stencil);

    LKClippingNode();
    ~LKClippingNode() override;

    bool init() override;
    virtual bool init(LKNode* stencil);

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void visit() override;

    LKNode* getStencil() const { return m_pStencil; }
    void setStencil(LKNode* stencil);
    // Below 1, stencil texels with alpha at or below the threshold do not clip.
    float getAlphaThreshold() const { return m_fAlphaThreshold; }
    void setAlphaThreshold(float alphaThreshold) { m_fAlphaThreshold = alphaThreshold; }
    bool isInverted() const { return m_bInverted; }
    void setInverted(bool inverted) { m_bInverted = inverted; }

    LKClippingNode(const LKClippingNode&) = delete;
    LKClippingNode& operator=(const LKClippingNode&) = delete;

protected:
    LKNode* m_pStencil;
    float m_fAlphaThreshold;
    bool m_bInverted;
};

} // namespace lark
