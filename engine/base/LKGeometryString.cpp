#include "base/LKGeometryString.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace lark {

namespace {

float readNumber(std::string_view piece)
{
    // atof needs a terminated copy; a piece must not run into the text after it.
    const std::string text(piece);
    return static_cast<float>(atof(text.c_str()));
}

// Reads "{a,b}": the first "{" before the first "}", nothing nested between them, and exactly two
// non-empty pieces separated by a comma. Text around the braces is ignored.
bool parsePair(std::string_view content, float& first, float& second)
{
    const std::size_t open = content.find('{');
    const std::size_t close = content.find('}');
    if (open == std::string_view::npos || close == std::string_view::npos || open > close)
        return false;

    const std::string_view inner = content.substr(open + 1, close - open - 1);
    if (inner.empty() || inner.find('{') != std::string_view::npos)
        return false;

    const std::size_t comma = inner.find(',');
    if (comma == std::string_view::npos || inner.find(',', comma + 1) != std::string_view::npos)
        return false;

    const std::string_view firstPiece = inner.substr(0, comma);
    const std::string_view secondPiece = inner.substr(comma + 1);
    if (firstPiece.empty() || secondPiece.empty())
        return false;

    first = readNumber(firstPiece);
    second = readNumber(secondPiece);
    return true;
}

} // namespace

LKPoint LKPointFromString(const char* pszContent)
{
    float x = 0, y = 0;
    if (!pszContent || !parsePair(pszContent, x, y))
        return LKPointZero;
    return LKPoint(x, y);
}

LKSize LKSizeFromString(const char* pszContent)
{
    float width = 0, height = 0;
    if (!pszContent || !parsePair(pszContent, width, height))
        return LKSizeZero;
    return LKSize(width, height);
}

LKRect LKRectFromString(const char* pszContent)
{
    if (!pszContent)
        return LKRectZero;
    const std::string_view content(pszContent);

    // The outer braces: the first "{" and the third "}".
    const std::size_t open = content.find('{');
    std::size_t close = content.find('}');
    for (int i = 1; i < 3 && close != std::string_view::npos; ++i)
        close = content.find('}', close + 1);
    if (open == std::string_view::npos || close == std::string_view::npos || open > close)
        return LKRectZero;

    // The origin ends at the first comma after its closing brace; the size is the rest.
    const std::string_view inner = content.substr(open + 1, close - open - 1);
    const std::size_t originEnd = inner.find('}');
    if (originEnd == std::string_view::npos)
        return LKRectZero;
    const std::size_t comma = inner.find(',', originEnd);
    if (comma == std::string_view::npos)
        return LKRectZero;

    float x = 0, y = 0, width = 0, height = 0;
    if (!parsePair(inner.substr(0, comma), x, y) || !parsePair(inner.substr(comma + 1), width, height))
        return LKRectZero;
    return LKRect(x, y, width, height);
}

} // namespace lark
