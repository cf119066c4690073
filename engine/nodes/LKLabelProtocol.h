#pragma once
// The text interface of every node that shows a text.

namespace lark {

class LKLabelProtocol {
public:
    virtual ~LKLabelProtocol() = default;
    virtual void setString(const char* label) = 0;
    virtual const char* getString() = 0;
};

} // namespace lark
