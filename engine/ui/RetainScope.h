#pragma once
// Keeps an object alive across calls that may run listeners able to release it.

#include "base/LKObject.h"

namespace lark::ui {

class RetainScope {
public:
    explicit RetainScope(LKObject* object)
        : m_object(object)
    {
        if (m_object)
            m_object->retain();
    }
    ~RetainScope()
    {
        if (m_object)
            m_object->release();
    }

    RetainScope(const RetainScope&) = delete;
    RetainScope& operator=(const RetainScope&) = delete;

private:
    LKObject* m_object;
};

} // namespace lark::ui
