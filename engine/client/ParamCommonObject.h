#pragma once
// The cell parsers of the six parameter types, by type code. One instance serves the process; further
// instances each own their six parsers.

#include "client/ParamTypeCellParser.h"

#include <map>
#include <memory>
#include <string>

class ParamCommonObject {
public:
    // Made on first use (safely from any thread), destroyed at program exit.
    static ParamCommonObject* getInstance();

    ParamCommonObject();
    ~ParamCommonObject();

    // 0, reading nothing, for a type without a cell parser.
    int getParamSize(mxParamType type, lark::SerBuffer* buffer);
    // "" for a type without a cell parser.
    std::string convertParamToRbfString(mxParamType type, void* data, int count);

private:
    std::map<mxParamType, std::unique_ptr<ParamTypeCellParser>> m_parsers;
};
