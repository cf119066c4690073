/*
 * Checks a library handle that is named by soname, reports whether the library can be opened and
 * hands out its functions by name. It also checks that asking a missing library or a missing
 * function for one ends the process with code 127 and a message naming the library.
 */
#include "platform/LazyLibrary.h"

#include <gtest/gtest.h>

#include <zlib.h>

using namespace lark;

namespace {

TEST(LazyLibraryTest, FindsTheFunctionsOfALibraryOnFirstUse)
{
    LazyLibrary zlib("libz.so.1");
    EXPECT_STREQ(zlib.soname(), "libz.so.1");
    EXPECT_TRUE(zlib.isAvailable());
    // The library the program already holds is the one opened: the same function.
    EXPECT_EQ(zlib.function("zlibVersion"), reinterpret_cast<void*>(&zlibVersion));
    EXPECT_EQ(zlib.function("crc32"), reinterpret_cast<void*>(&crc32));

    LazyLibrary missing("liblark-missing.so.7");
    EXPECT_FALSE(missing.isAvailable());
    // A second query gives the same answer.
    EXPECT_FALSE(missing.isAvailable());
}

TEST(LazyLibraryDeathTest, WithoutTheLibraryOrTheFunctionTheProgramEndsAsTheLoaderWould)
{
    EXPECT_EXIT(
        {
            LazyLibrary missing("liblark-missing.so.7");
            missing.function("anything");
        },
        ::testing::ExitedWithCode(127), "lark: cannot use liblark-missing.so.7");
    EXPECT_EXIT(
        {
            LazyLibrary zlib("libz.so.1");
            zlib.function("no_such_function_here");
        },
        ::testing::ExitedWithCode(127), "lark: cannot use libz.so.1: .*no_such_function_here");
}

} // namespace
