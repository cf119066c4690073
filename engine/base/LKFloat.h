/*
 * Wraps one float in a reference-counted engine object. create hands it to the autorelease pool,
 * getValue reads it back, and a data visitor is dispatched to its float overload.
 */
#pragma once
// An immutable boxed 32-bit float.

#include "base/LKDataVisitor.h"
#include "base/LKObject.h"

namespace lark {

class LKFloat : public LKObject {
public:
    explicit LKFloat(float value)
        : m_fValue(value)
    {
    }

    static LKFloat* create(float value)
    {
        LKFloat* object = new LKFloat(value);
        object->autorelease();
        return object;
    }

    float getValue() const { return m_fValue; }

    void acceptVisitor(LKDataVisitor& visitor) override { visitor.visit(this); }

private:
    float m_fValue;
};

} // namespace lark
