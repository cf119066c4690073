#pragma once
// A typed parameter list read out of a serialisation buffer (a 16-bit count, then typed entries), and
// templates whose placeholders "@(n)@" name its entries by index.

#include "client/ParamTypeCellParser.h"

#include <string>
#include <vector>

// One entry: its type code and its payload bytes as on the wire (without a string's length prefix).
struct paramUint {
    mxParamType type = static_cast<mxParamType>(0);
    // Exactly the bytes read; empty when the entry was cut short.
    std::vector<char> data;
    int len = 0;
};

class ParamListParser {
public:
    ParamListParser();
    virtual ~ParamListParser();

    // Replaces the list with the one at the buffer's read position; returns the number of entries.
    int parseParamList(lark::SerBuffer* buffer);
    // The text of entry index (from 0); "" outside the list or for an entry cut short.
    std::string convertParamToRbfString(int index);
    // The template with every placeholder replaced; unchanged when the list is empty.
    std::string calculateNewRbfStrByOldRbfStr(std::string text);
    void removeList();
    // The length of the placeholder at the start of text (0 when none) and the index it names.
    static int parseParamSign(const char* text, int length, int& index);
    // One type code: a byte of 241 or more, or else two bytes.
    static mxParamType getParamType(lark::SerBuffer* buffer);

    const std::vector<paramUint>& getParamList() const { return m_paramList; }

private:
    std::vector<paramUint> m_paramList;
};
