// The one in-memory store of what libcurl transfers write: bytes kept up to the cap, a piece that
// would pass it refused whole, and a zero byte always after the end.

#include "net/CappedAppender.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using lark::net::CappedAppender;

namespace {

TEST(CappedAppenderTest, KeepsPiecesUpToTheCap)
{
    const struct {
        const char* name;
        size_t cap;
        std::vector<std::string> pieces;
        std::string kept;
        bool passedCap;
    } cases[] = {
        { "up to the cap exactly", 10, { "hello", "world" }, "helloworld", false },
        { "a piece that would pass it", 10, { "hello", "world!", "x" }, "hellox", true },
        { "a first piece over it", 3, { "four" }, "", true },
        { "zero bytes inside", 8, { std::string("a\0b", 3), std::string("\0", 1) }, std::string("a\0b\0", 4), false },
        { "no cap", CappedAppender::kUnlimited, { std::string(70000, 'a'), std::string(30000, 'b') },
            std::string(70000, 'a') + std::string(30000, 'b'), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CappedAppender appender(c.cap);
        EXPECT_EQ(appender.data(), nullptr);
        for (const std::string& piece : c.pieces) {
            std::string bytes = piece;
            const bool fits = piece.size() <= c.cap - appender.size();
            // libcurl hears how much was taken: all of it, or nothing, which ends the transfer.
            EXPECT_EQ(CappedAppender::write(bytes.data(), 1, bytes.size(), &appender), fits ? piece.size() : 0u);
        }
        EXPECT_EQ(appender.text(), c.kept);
        EXPECT_EQ(appender.size(), c.kept.size());
        EXPECT_EQ(appender.passedCap(), c.passedCap);
        if (appender.data()) {
            EXPECT_EQ(appender.data()[appender.size()], '\0');
        }
        appender.clear();
        EXPECT_EQ(appender.size(), 0u);
        EXPECT_FALSE(appender.passedCap());
        EXPECT_TRUE(appender.append("x", 1) || c.cap == 0);
    }
}

} // namespace
