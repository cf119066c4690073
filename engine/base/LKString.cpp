/*
 * LKString wraps a std::string. The create functions return autoreleased objects, and the file and
 * data paths end in create. The numeric readers go through atoi and atof on the text, and equality
 * compares the text of another LKString.
 */
#include "base/LKString.h"

#include "base/LKDataVisitor.h"
#include "base/LKFileUtils.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lark {

namespace {
// Formatted text is cut to this many bytes, NUL included.
const size_t kMaxFormattedLength = 1024 * 100;
} // namespace

LKString::LKString(const char* str)
    : m_sString(str ? str : "")
{
}

LKString::LKString(const std::string& str)
    : m_sString(str)
{
}

LKString::~LKString() { }

LKString* LKString::create(const std::string& str)
{
    LKString* string = new LKString(str);
    string->autorelease();
    return string;
}

LKString* LKString::createWithFormat(const char* format, ...)
{
    LKString* string = new LKString();
    string->autorelease();
    va_list ap;
    va_start(ap, format);
    string->initWithFormatAndValist(format, ap);
    va_end(ap);
    return string;
}

LKString* LKString::createWithData(const unsigned char* data, unsigned long length)
{
    if (!data)
        return nullptr;
    // Same text as copying into a NUL-terminated buffer, without the extra buffer.
    const char* bytes = reinterpret_cast<const char*>(data);
    // strnlen stops at the first NUL or at length, whichever comes first.
    return create(std::string(bytes, strnlen(bytes, length)));
}

LKString* LKString::createWithContentsOfFile(const char* fileName)
{
    unsigned long size = 0;
    // The buffer belongs to this function and is freed once its bytes are copied.
    unsigned char* data = LKFileUtils::sharedFileUtils()->getFileData(fileName, "rb", &size);
    if (!data)
        return nullptr;
    LKString* string = createWithData(data, size);
    delete[] data;
    return string;
}

bool LKString::initWithFormatAndValist(const char* format, va_list ap)
{
    if (!format)
        return false;
    // Most texts are short: try a stack buffer before taking the full-size one.
    char small[256];
    // The first vsnprintf consumes its list, and ap must stay intact for the second pass.
    va_list attempt;
    va_copy(attempt, ap);
    int written = vsnprintf(small, sizeof(small), format, attempt);
    va_end(attempt);
    // A negative count means formatting failed; the text becomes empty and the call still reports
    // success.
    if (written < 0) {
        m_sString.clear();
        return true;
    }
    // The count excludes the NUL: 255 characters fit in 256 bytes, 256 do not.
    if (static_cast<size_t>(written) < sizeof(small)) {
        m_sString.assign(small, static_cast<size_t>(written));
        return true;
    }

    char* buffer = static_cast<char*>(malloc(kMaxFormattedLength));
    if (!buffer)
        return false;
    // This pass cuts anything beyond kMaxFormattedLength - 1 characters.
    vsnprintf(buffer, kMaxFormattedLength, format, ap);
    m_sString = buffer;
    free(buffer);
    return true;
}

int LKString::compare(const char* str) const
{
    return strcmp(m_sString.c_str(), str ? str : "");
}

int LKString::intValue() const
{
    // atoi reads a leading number: "12abc" gives 12 and "abc" gives 0.
    return m_sString.empty() ? 0 : atoi(m_sString.c_str());
}

unsigned int LKString::uintValue() const
{
    // A negative text wraps around: "-1" gives 4294967295.
    return m_sString.empty() ? 0 : static_cast<unsigned int>(atoi(m_sString.c_str()));
}

float LKString::floatValue() const
{
    return m_sString.empty() ? 0.0f : static_cast<float>(atof(m_sString.c_str()));
}

double LKString::doubleValue() const
{
    return m_sString.empty() ? 0.0 : atof(m_sString.c_str());
}

bool LKString::boolValue() const
{
    // The comparison is case-sensitive, so "False" counts as true.
    return !(m_sString.empty() || m_sString == "0" || m_sString == "false");
}

bool LKString::isEqual(const LKObject* object)
{
    const LKString* other = dynamic_cast<const LKString*>(object);
    // dynamic_cast gives null for any object that is not an LKString, and so false.
    return other && other->m_sString == m_sString;
}

LKObject* LKString::copyWithZone(LKZone*)
{
    // The whole text, so that a copy always equals its original.
    return new LKString(m_sString);
}

void LKString::acceptVisitor(LKDataVisitor& visitor)
{
    visitor.visit(this);
}

} // namespace lark
