/*
 * Wraps a double in an LKObject so containers can hold it and visitors reach their LKDouble
 * overload through acceptVisitor; create hands back an autoreleased instance.
 */
#pragma once
// An immutable boxed 64-bit float.

#include "base/LKDataVisitor.h"
#include "base/LKObject.h"

namespace lark {

class LKDouble : public LKObject {
public:
    explicit LKDouble(double value)
        : m_dValue(value)
    {
    }

    static LKDouble* create(double value)
    {
        LKDouble* object = new LKDouble(value);
        object->autorelease();
        return object;
    }

    double getValue() const { return m_dValue; }

    void acceptVisitor(LKDataVisitor& visitor) override { visitor.visit(this); }

private:
    double m_dValue;
};

} // namespace lark
