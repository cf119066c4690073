/*
 * Keeps one cell parser per parameter type in a map and forwards size and text requests to the
 * parser of the type asked for.
 */
#include "client/ParamCommonObject.h"

ParamCommonObject* ParamCommonObject::getInstance()
{
    static ParamCommonObject instance;
    return &instance;
}

ParamCommonObject::ParamCommonObject()
{
    // Each parser is owned by its unique_ptr in the map, so the parsers are freed along with the
    // instance.
    m_parsers[mxParamType_int8] = std::make_unique<ParamInt8>();
    m_parsers[mxParamType_int16] = std::make_unique<ParamInt16>();
    m_parsers[mxParamType_int32] = std::make_unique<ParamInt32>();
    m_parsers[mxParamType_int64] = std::make_unique<ParamInt64>();
    m_parsers[mxParamType_bool] = std::make_unique<ParamBool>();
    m_parsers[mxParamType_string] = std::make_unique<ParamString>();
}

ParamCommonObject::~ParamCommonObject() = default;

int ParamCommonObject::getParamSize(mxParamType type, lark::SerBuffer* buffer)
{
    auto found = m_parsers.find(type);
    // An unknown type gives 0 without touching the buffer, and ParamListParser then stores no data
    // for that entry.
    return found == m_parsers.end() ? 0 : found->second->getSize(buffer);
}

std::string ParamCommonObject::convertParamToRbfString(mxParamType type, void* data, int count)
{
    auto found = m_parsers.find(type);
    return found == m_parsers.end() ? std::string() : found->second->convertToRbfString(data, count);
}
