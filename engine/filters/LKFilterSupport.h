#pragma once
// What the filter implementations share: autoreleasing a new filter, with its program built or not.

namespace lark::extension {

template <class T> T* lkFilterAutoreleased(T* filter)
{
    filter->autorelease();
    return filter;
}

template <class T> T* lkFilterWithProgram(T* filter)
{
    filter->initProgram();
    return lkFilterAutoreleased(filter);
}

} // namespace lark::extension
