#pragma once
// Points, sizes and rectangles from their property-list text forms {x,y} and {{x,y},{w,h}}.

#include "base/LKGeometry.h"

namespace lark {

// Each gives the zero value for a null or malformed text.
LKPoint LKPointFromString(const char* pszContent);
LKSize LKSizeFromString(const char* pszContent);
LKRect LKRectFromString(const char* pszContent);

} // namespace lark
