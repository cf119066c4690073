#pragma once
// Tables of script cases for the client modules' Lua tests: each script returns the expected values
// (joined by blanks) or raises an error that contains the expected text, wherever a position prefix
// may put it.

#include "../bindings/LuaBindingFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace lark::testing {

template <class Base> class WithScriptCases : public Base {
protected:
    template <size_t N> void expectCases(const ScriptCase (&cases)[N])
    {
        for (const ScriptCase& c : cases) {
            const std::string error = this->run(c.script);
            if (!error.empty()) {
                EXPECT_NE(error.find(c.expected), std::string::npos) << c.script << " -> " << error;
                EXPECT_FALSE(c.expected.empty()) << c.script << " -> " << error;
                continue;
            }
            std::string joined;
            for (size_t r = 0; r < this->results.size(); ++r)
                joined += (r ? " " : "") + this->results[r];
            EXPECT_EQ(joined, c.expected) << c.script;
        }
    }
};

} // namespace lark::testing
