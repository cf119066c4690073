#pragma once
// The retaining setter the controls share: retain the new object, then release the old one.

namespace lark {
namespace extension {

template <typename T> inline void retainInto(T*& slot, T* value)
{
    if (slot == value)
        return;
    if (value)
        value->retain();
    if (slot)
        slot->release();
    slot = value;
}

} // namespace extension
} // namespace lark
