/*
 * Reads a parameter list from a SerBuffer into typed byte entries and substitutes them into
 * template text. parseParamList must run first. It clears any earlier list, reads a 16-bit count,
 * then reads each entry's type code, its size through ParamCommonObject's cell parsers, and its
 * bytes. calculateNewRbfStrByOldRbfStr then replaces each "@(n)@" marker with entry n converted by
 * convertParamToRbfString.
 */
#include "client/ParamListParser.h"

#include "client/ParamCommonObject.h"
#include "client/SerBuffer.h"

#include <cctype>
#include <climits>
#include <cstring>

ParamListParser::ParamListParser() = default;

ParamListParser::~ParamListParser() = default;

void ParamListParser::removeList()
{
    m_paramList.clear();
}

mxParamType ParamListParser::getParamType(lark::SerBuffer* buffer)
{
    unsigned char first = 0;
    if (!buffer)
        return static_cast<mxParamType>(0);
    buffer->ReadUINT8(&first);
    // Codes 241 to 255 fit in one byte. A lower first byte starts a two-byte code, high byte
    // first, so 0x01 0x02 gives 258.
    if (first >= 241)
        return static_cast<mxParamType>(first);
    unsigned char second = 0;
    buffer->ReadUINT8(&second);
    return static_cast<mxParamType>(first * 256u + second);
}

int ParamListParser::parseParamList(lark::SerBuffer* buffer)
{
    removeList();
    uint16_t count = 0;
    // A missing count leaves the list empty and returns 0.
    if (!buffer || !buffer->ReadUINT16(&count))
        return 0;
    ParamCommonObject* cells = ParamCommonObject::getInstance();
    m_paramList.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        paramUint entry;
        entry.type = getParamType(buffer);
        // The cell parser may itself read from the buffer to learn the size, so type, size and
        // data are consumed in that order.
        entry.len = cells->getParamSize(entry.type, buffer);
        // Only bytes that are there are taken: a list that claims more than it holds costs nothing.
        if (entry.len > 0 && static_cast<unsigned int>(entry.len) <= buffer->GetRemaining()) {
            entry.data.resize(static_cast<size_t>(entry.len));
            buffer->Read(entry.data.data(), static_cast<unsigned int>(entry.len));
        }
        // Entries whose data was not read are still kept, with empty data, so list indexes keep
        // matching the positions in the buffer's list.
        m_paramList.push_back(std::move(entry));
    }
    return static_cast<int>(m_paramList.size());
}

std::string ParamListParser::convertParamToRbfString(int index)
{
    // The unsigned cast turns a negative index into a huge one, so it falls into the same
    // out-of-range case and gives "".
    if (static_cast<unsigned int>(index) >= m_paramList.size())
        return std::string();
    paramUint& entry = m_paramList[static_cast<unsigned int>(index)];
    // An entry whose bytes were not all read converts to "".
    if (entry.data.size() != static_cast<size_t>(entry.len))
        return std::string();
    return ParamCommonObject::getInstance()->convertParamToRbfString(entry.type, entry.data.data(), entry.len);
}

int ParamListParser::parseParamSign(const char* text, int length, int& index)
{
    // Returns the number of characters consumed from "@(" through ")@", or 0 when the text does
    // not start with "@(" or has no ")@" after it. For example, "@(3)@x" gives index 3 and returns
    // 5, and "@()@" gives index 0 and returns 4.
    if (length < 2 || text[0] != '@' || text[1] != '(')
        return 0;
    const char* close = nullptr;
    for (int i = 2; i + 1 < length; ++i) {
        if (text[i] == ')' && text[i + 1] == '@') {
            close = text + i;
            break;
        }
    }
    if (!close)
        return 0;
    // The index text as a decimal integer: blanks, a sign, digits; none reads as 0.
    const char* p = text + 2;
    while (p < close && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (p < close && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    long long value = 0;
    // Characters after the digits are ignored, so "@(3a)@" gives 3. Digits stop being added once
    // the value exceeds INT_MAX, so a long digit run cannot overflow the long long, and the clamp
    // below turns it into INT_MAX or INT_MIN.
    for (; p < close && *p >= '0' && *p <= '9'; ++p) {
        if (value <= INT_MAX)
            value = value * 10 + (*p - '0');
    }
    value = negative ? -value : value;
    index = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
    return static_cast<int>(close + 2 - text);
}

std::string ParamListParser::calculateNewRbfStrByOldRbfStr(std::string text)
{
    // With no parameters the template is returned unchanged, markers included. With parameters, a
    // marker whose index has no usable entry is replaced by "".
    if (m_paramList.empty())
        return text;
    std::string result;
    result.reserve(text.size());
    const int length = static_cast<int>(text.size());
    // Where the next ")@" starts: searched again only once the walk has passed it, so a template full
    // of "@(" stays linear.
    size_t nextClose = 0;
    bool closeKnown = false;
    for (int pos = 0; pos < length;) {
        if (text[pos] == '@' && pos + 1 < length && text[pos + 1] == '(') {
            if (!closeKnown || nextClose < static_cast<size_t>(pos) + 2) {
                nextClose = text.find(")@", static_cast<size_t>(pos) + 2);
                closeKnown = true;
            }
            int index = 0;
            // When no ")@" remains at or after pos plus 2, no marker can close, so parseParamSign
            // is skipped and the rest is copied as it is.
            const int used = nextClose == std::string::npos ? 0 : parseParamSign(text.data() + pos, length - pos, index);
            if (used > 0) {
                result += convertParamToRbfString(index);
                pos += used;
                continue;
            }
        }
        // Any character that does not start a marker, including a "@(" that never closes, is
        // copied through.
        result += text[pos];
        ++pos;
    }
    return result;
}
