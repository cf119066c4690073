#pragma once
// An immutable boxed integer; the dictionary's integer keys come back as these.

#include "base/LKDataVisitor.h"
#include "base/LKObject.h"

namespace lark {

class LKInteger : public LKObject {
public:
    explicit LKInteger(int value)
        : m_nValue(value)
    {
    }

    static LKInteger* create(int value)
    {
        LKInteger* object = new LKInteger(value);
        object->autorelease();
        return object;
    }

    int getValue() const { return m_nValue; }

    void acceptVisitor(LKDataVisitor& visitor) override { visitor.visit(this); }

private:
    int m_nValue;
};

} // namespace lark
