/*
 * Wraps a fixed bool as an LKObject; create returns it autoreleased, and acceptVisitor lets an
 * LKDataVisitor dispatch on the boolean type.
 */
#pragma once
// An immutable boxed boolean.

#include "base/LKDataVisitor.h"
#include "base/LKObject.h"

namespace lark {

class LKBool : public LKObject {
public:
    explicit LKBool(bool value)
        : m_bValue(value)
    {
    }

    static LKBool* create(bool value)
    {
        LKBool* object = new LKBool(value);
        object->autorelease();
        return object;
    }

    bool getValue() const { return m_bValue; }

    void acceptVisitor(LKDataVisitor& visitor) override { visitor.visit(this); }

private:
    bool m_bValue;
};

} // namespace lark
