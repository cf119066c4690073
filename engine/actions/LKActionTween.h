#pragma once
// Drives one named float property of a node from a start value to an end value; the node receives
// each value with the property's key through the tween delegate interface.

#include "actions/LKActionInterval.h"

#include <string>

namespace lark {

// Implemented, besides LKNode, by node classes that can be tweened.
class LKActionTweenDelegate {
public:
    virtual ~LKActionTweenDelegate() = default;
    virtual void updateTweenAction(float value, const char* key) = 0;
};

class LKActionTween : public LKActionInterval {
public:
    LKActionTween();

    // A null key counts as the empty key.
    static LKActionTween* create(float duration, const char* key, float from, float to);
    bool initWithDuration(float duration, const char* key, float from, float to);

    LKObject* copyWithZone(LKZone* zone) override;
    void startWithTarget(LKNode* target) override;
    // A target that is no tween delegate receives nothing.
    void update(float t) override;
    LKActionInterval* reverse() override;

protected:
    std::string m_strKey;
    float m_fFrom;
    float m_fTo;
    float m_fDelta;
};

} // namespace lark
