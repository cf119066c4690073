#pragma once
// Parses an editor's JSON export held in memory (no NUL needed at its end) without recursion. Values
// nested deeper than kMaxDepth become null, with one log line, so readers that walk the tree
// recursively stay within a bounded depth.

#include <cstddef>
#include <rapidjson/fwd.h>

namespace lark::extension {

constexpr int kStudioJsonMaxDepth = 128;

// False (and a null document) when the text does not parse.
bool parseStudioJson(rapidjson::Document& document, const char* text, size_t size);

} // namespace lark::extension
