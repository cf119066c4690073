#pragma once
// The typed values of a parameter list in a game-server message, one cell parser per type code:
// how many payload bytes follow the code, and the text of a payload.

#include <string>

namespace lark {
class SerBuffer;
}

// Fixed 32-bit underlying type: codes come off the wire and from scripts.
enum mxParamType : unsigned int {
    mxParamType_int8 = 241,
    mxParamType_int16 = 242,
    mxParamType_int32 = 243,
    mxParamType_int64 = 244,
    mxParamType_bool = 245,
    mxParamType_string = 246,
};

class ParamTypeCellParser {
public:
    // The payload bytes that follow in the buffer (a null buffer gives 0); may consume a length prefix.
    virtual int getSize(lark::SerBuffer* buffer) = 0;
    // The text of a payload of count bytes; "" when the bytes are fewer than the type needs.
    virtual std::string convertToRbfString(void* data, int count) = 0;
    virtual ~ParamTypeCellParser() = default;
};

// Signed 8-bit, decimal.
class ParamInt8 : public ParamTypeCellParser {
public:
    int getSize(lark::SerBuffer* buffer) override;
    std::string convertToRbfString(void* data, int count) override;
};

// Unsigned 16-bit big-endian, decimal (FF FF is 65535).
class ParamInt16 : public ParamTypeCellParser {
public:
    int getSize(lark::SerBuffer* buffer) override;
    std::string convertToRbfString(void* data, int count) override;
};

// Signed 32-bit big-endian, decimal.
class ParamInt32 : public ParamTypeCellParser {
public:
    int getSize(lark::SerBuffer* buffer) override;
    std::string convertToRbfString(void* data, int count) override;
};

// Signed 64-bit big-endian, decimal.
class ParamInt64 : public ParamTypeCellParser {
public:
    int getSize(lark::SerBuffer* buffer) override;
    std::string convertToRbfString(void* data, int count) override;
};

// One byte: "true" unless it is 0.
class ParamBool : public ParamTypeCellParser {
public:
    int getSize(lark::SerBuffer* buffer) override;
    std::string convertToRbfString(void* data, int count) override;
};

// A 16-bit big-endian length (consumed by getSize), then that many bytes; the text ends at the
// first NUL.
class ParamString : public ParamTypeCellParser {
public:
    int getSize(lark::SerBuffer* buffer) override;
    std::string convertToRbfString(void* data, int count) override;
};
