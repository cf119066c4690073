/*
 * Exercises parseHostOptions and hostUsage from the outside: each test builds an argument list,
 * lets parse put the program name in front, and checks the filled HostOptions, the ParseResult or
 * the exact error text. Defaults, both spellings of every option, later values overriding earlier
 * ones, help taking precedence over every other argument, the limits of each value and the usage
 * listing are covered in turn. The script key and sign defaults are tied to the build settings
 * LARK_TEST_SCRIPT_KEY and LARK_TEST_SCRIPT_SIGN, which LKXXTEAState must share.
 */
#include "HostOptions.h"
#include "base/LKXXTEAState.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace lark::host;

namespace {

// Takes the vector by value so the program name can be inserted as argv[0] without touching the
// caller's list; the parser then sees argc one larger than the options given, and
// "samples/starter" is the bundle used when no --bundle appears.
ParseResult parse(std::vector<const char*> arguments, HostOptions& options, std::string& error)
{
    arguments.insert(arguments.begin(), "lark");
    return parseHostOptions(
        static_cast<int>(arguments.size()), arguments.data(), "samples/starter", options, error);
}

TEST(HostOptionsTest, DefaultsWithoutArguments)
{
    HostOptions options;
    std::string error;
    // ASSERT rather than EXPECT: unless the parse reports kRun, the option fields below mean
    // nothing.
    ASSERT_EQ(parse({}, options, error), ParseResult::kRun);
    EXPECT_EQ(options.bundle, "samples/starter");
    EXPECT_EQ(options.documents, "");
    EXPECT_FALSE(options.headless);
    // Zero frames, a zero fixed delta and a zero dpi are values no argument can produce, since
    // --frames, --fixed-dt and --dpi all reject 0.
    EXPECT_EQ(options.frames, 0u);
    EXPECT_EQ(options.fixedDelta, 0.0);
    EXPECT_EQ(options.width, 640);
    EXPECT_EQ(options.height, 960);
    EXPECT_EQ(options.screenshot, "");
    EXPECT_EQ(options.touchScript, "");
    EXPECT_EQ(options.launchWait, 3.0);
    // With no --script-key or --script-sign the options carry the build's own key and sign.
    EXPECT_EQ(options.scriptKey, LARK_TEST_SCRIPT_KEY);
    EXPECT_EQ(options.scriptSign, LARK_TEST_SCRIPT_SIGN);
    EXPECT_EQ(options.activationHost, "");
    EXPECT_EQ(options.advertisingId, "");
    EXPECT_FALSE(options.tablet);
    EXPECT_EQ(options.dpi, 0);
    // The limit is stored in bytes though given in MiB: 256 << 20 is 256 × 1048576 = 268435456
    // bytes.
    EXPECT_EQ(options.archiveLimit, 256ul << 20);
}

// One build setting gives the key and sign: the engine's default is the host's, and a build
// configured with another key uses that one everywhere.
TEST(HostOptionsTest, ScriptKeyAndSignComeFromTheOneBuildSetting)
{
    EXPECT_EQ(lark::LKXXTEAState::getDefaultKey(), LARK_TEST_SCRIPT_KEY);
    EXPECT_EQ(lark::LKXXTEAState::getDefaultSign(), LARK_TEST_SCRIPT_SIGN);
    HostOptions options;
    std::string error;
    // A key containing a space is taken as one value; only an empty key is refused, as
    // BadArgumentsSayWhatIsWrong shows.
    ASSERT_EQ(parse({ "--script-key", "other key" }, options, error), ParseResult::kRun);
    EXPECT_EQ(options.scriptKey, "other key");
    // Giving only the key leaves the sign at the engine's default rather than clearing it.
    EXPECT_EQ(options.scriptSign, lark::LKXXTEAState::getDefaultSign());
}

TEST(HostOptionsTest, EveryOptionInBothForms)
{
    // Each list sets every option once; the first passes values as separate arguments, the second
    // joins them with '=' and writes the size separator as an upper-case X, so both spellings and
    // either case of x must give the same options. --headless stays bare in both, since it takes
    // no value.
    const std::vector<std::vector<const char*>> forms = {
        { "--bundle", "game", "--documents", "/tmp/docs", "--headless", "--frames", "12", "--fixed-dt", "0.5",
            "--size", "320x240", "--screenshot", "shot.png", "--touch-script", "touches.txt", "--launch-wait",
            "0", "--script-key", "k", "--script-sign", "S", "--activation-host", "active.example.org",
            "--advertising-id", "01234567-89ab-CDEF-0123-456789ABCDEF", "--device", "tablet", "--dpi", "96",
            "--archive-limit", "12" },
        { "--bundle=game", "--documents=/tmp/docs", "--headless", "--frames=12", "--fixed-dt=0.5",
            "--size=320X240", "--screenshot=shot.png", "--touch-script=touches.txt", "--launch-wait=0",
            "--script-key=k", "--script-sign=S", "--activation-host=active.example.org",
            "--advertising-id=01234567-89ab-CDEF-0123-456789ABCDEF", "--device=tablet", "--dpi=96",
            "--archive-limit=12" },
    };
    for (const auto& form : forms) {
        HostOptions options;
        std::string error;
        // The parser's error text is streamed so a rejected form shows why.
        ASSERT_EQ(parse(form, options, error), ParseResult::kRun) << error;
        EXPECT_EQ(options.bundle, "game");
        EXPECT_EQ(options.documents, "/tmp/docs");
        EXPECT_TRUE(options.headless);
        EXPECT_EQ(options.frames, 12u);
        EXPECT_EQ(options.fixedDelta, 0.5);
        EXPECT_EQ(options.width, 320);
        EXPECT_EQ(options.height, 240);
        EXPECT_EQ(options.screenshot, "shot.png");
        EXPECT_EQ(options.touchScript, "touches.txt");
        EXPECT_EQ(options.launchWait, 0.0);
        EXPECT_EQ(options.scriptKey, "k");
        EXPECT_EQ(options.scriptSign, "S");
        EXPECT_EQ(options.activationHost, "active.example.org");
        EXPECT_EQ(options.advertisingId, "01234567-89ab-CDEF-0123-456789ABCDEF");
        EXPECT_TRUE(options.tablet);
        EXPECT_EQ(options.dpi, 96);
        // 12 MiB in bytes: 12 << 20 = 12582912.
        EXPECT_EQ(options.archiveLimit, 12ul << 20);
    }
}

TEST(HostOptionsTest, LaterValuesWin)
{
    HostOptions options;
    std::string error;
    // Repeated options override in order, whichever spelling they use: frames 3 then 7 gives 7,
    // and size 1x1 then 16384x2 gives 16384 by 2. The last size and the fixed delta of 3600 sit on
    // the upper bounds, so those bounds are inclusive.
    ASSERT_EQ(
        parse({ "--frames", "3", "--frames=7", "--size", "1x1", "--size", "16384x2", "--fixed-dt", "3600" },
            options, error),
        ParseResult::kRun);
    EXPECT_EQ(options.frames, 7u);
    EXPECT_EQ(options.fixedDelta, 3600.0);
    EXPECT_EQ(options.width, 16384);
    EXPECT_EQ(options.height, 2);
}

TEST(HostOptionsTest, HelpWinsWhereverItStands)
{
    // Help is honoured before any other argument is judged: after a valid option, and even before
    // an unknown option that alone would give kBadArguments. Both the long and the short spelling
    // count.
    for (const auto& arguments : std::vector<std::vector<const char*>> {
             { "--help" }, { "-h" }, { "--frames", "3", "--help" }, { "--help", "--bogus" } }) {
        HostOptions options;
        std::string error;
        // The argument count is streamed to tell the cases apart.
        EXPECT_EQ(parse(arguments, options, error), ParseResult::kShowHelp) << arguments.size();
    }
}

TEST(HostOptionsTest, BadArgumentsSayWhatIsWrong)
{
    // Each case pairs one argument list with its full error text. An unknown '--name=value' is
    // reported by its name alone, and a single-dash word or a bare word is an unexpected argument.
    // An empty value, joined or separate, counts as missing, except for --launch-wait, where it
    // fails the range check. Numbers are read strictly: a leading space, a unit suffix, nan, inf
    // or an out-of-range value fails, and the whole-number options also reject fractions.
    const struct {
        std::vector<const char*> arguments;
        const char* error;
    } cases[] = {
        { { "--bogus" }, "unknown option '--bogus'" },
        { { "--bogus=1" }, "unknown option '--bogus'" },
        { { "-x" }, "unexpected argument '-x'" },
        { { "game" }, "unexpected argument 'game'" },
        { { "--frames" }, "option '--frames' needs a value" },
        { { "--bundle" }, "option '--bundle' needs a value" },
        { { "--bundle=" }, "option '--bundle' needs a value" },
        { { "--screenshot", "" }, "option '--screenshot' needs a value" },
        { { "--headless=yes" }, "option '--headless' takes no value" },
        { { "--frames", "0" }, "--frames needs a whole number of at least 1, not '0'" },
        { { "--frames", "-3" }, "--frames needs a whole number of at least 1, not '-3'" },
        { { "--frames", "2.5" }, "--frames needs a whole number of at least 1, not '2.5'" },
        { { "--frames", "ten" }, "--frames needs a whole number of at least 1, not 'ten'" },
        { { "--frames", " 4" }, "--frames needs a whole number of at least 1, not ' 4'" },
        { { "--frames", "99999999999999999999999" },
            "--frames needs a whole number of at least 1, not '99999999999999999999999'" },
        { { "--fixed-dt", "0" }, "--fixed-dt needs a number of seconds above 0, up to 3600, not '0'" },
        { { "--fixed-dt", "-0.1" }, "--fixed-dt needs a number of seconds above 0, up to 3600, not '-0.1'" },
        { { "--fixed-dt", "nan" }, "--fixed-dt needs a number of seconds above 0, up to 3600, not 'nan'" },
        { { "--fixed-dt", "inf" }, "--fixed-dt needs a number of seconds above 0, up to 3600, not 'inf'" },
        { { "--fixed-dt", "1e999" },
            "--fixed-dt needs a number of seconds above 0, up to 3600, not '1e999'" },
        { { "--fixed-dt", "0.1s" }, "--fixed-dt needs a number of seconds above 0, up to 3600, not '0.1s'" },
        // The engine's microsecond clock would overflow long before such a run ends.
        { { "--fixed-dt", "1e13" }, "--fixed-dt needs a number of seconds above 0, up to 3600, not '1e13'" },
        { { "--fixed-dt", "3600.5" },
            "--fixed-dt needs a number of seconds above 0, up to 3600, not '3600.5'" },
        { { "--size", "320" }, "--size needs WIDTHxHEIGHT with sides from 1 to 16384, not '320'" },
        { { "--size", "0x240" }, "--size needs WIDTHxHEIGHT with sides from 1 to 16384, not '0x240'" },
        { { "--size", "320x" }, "--size needs WIDTHxHEIGHT with sides from 1 to 16384, not '320x'" },
        { { "--size", "16385x2" }, "--size needs WIDTHxHEIGHT with sides from 1 to 16384, not '16385x2'" },
        { { "--size", "-3x2" }, "--size needs WIDTHxHEIGHT with sides from 1 to 16384, not '-3x2'" },
        { { "--size", "3x2x1" }, "--size needs WIDTHxHEIGHT with sides from 1 to 16384, not '3x2x1'" },
        { { "--launch-wait", "-1" }, "--launch-wait needs a number of seconds from 0 to 60, not '-1'" },
        { { "--launch-wait", "61" }, "--launch-wait needs a number of seconds from 0 to 60, not '61'" },
        { { "--launch-wait", "nan" }, "--launch-wait needs a number of seconds from 0 to 60, not 'nan'" },
        { { "--launch-wait", "" }, "--launch-wait needs a number of seconds from 0 to 60, not ''" },
        { { "--script-key", "" }, "option '--script-key' needs a value" },
        // Both go into the report's URL as they are, so nothing that could change its meaning passes.
        { { "--activation-host", "evil.org/x?y=" },
            "--activation-host needs a host name or address, not 'evil.org/x?y='" },
        { { "--activation-host", "a b" }, "--activation-host needs a host name or address, not 'a b'" },
        { { "--activation-host", "-x" }, "--activation-host needs a host name or address, not '-x'" },
        { { "--advertising-id", "1234" },
            "--advertising-id needs a UUID such as 01234567-89AB-CDEF-0123-456789ABCDEF, not '1234'" },
        { { "--advertising-id", "01234567-89AB-CDEF-0123-456789ABCDEF&mac=1" },
            "--advertising-id needs a UUID such as 01234567-89AB-CDEF-0123-456789ABCDEF, not "
            "'01234567-89AB-CDEF-0123-456789ABCDEF&mac=1'" },
        { { "--advertising-id", "01234567+89AB-CDEF-0123-456789ABCDEF" },
            "--advertising-id needs a UUID such as 01234567-89AB-CDEF-0123-456789ABCDEF, not "
            "'01234567+89AB-CDEF-0123-456789ABCDEF'" },
        { { "--advertising-id", "0123456G-89AB-CDEF-0123-456789ABCDEF" },
            "--advertising-id needs a UUID such as 01234567-89AB-CDEF-0123-456789ABCDEF, not "
            "'0123456G-89AB-CDEF-0123-456789ABCDEF'" },
        { { "--device", "watch" }, "--device needs phone or tablet, not 'watch'" },
        { { "--device", "Tablet" }, "--device needs phone or tablet, not 'Tablet'" },
        { { "--dpi", "0" }, "--dpi needs a whole number from 1 to 10000, not '0'" },
        { { "--dpi", "96.5" }, "--dpi needs a whole number from 1 to 10000, not '96.5'" },
        { { "--dpi", "10001" }, "--dpi needs a whole number from 1 to 10000, not '10001'" },
        { { "--archive-limit", "0" }, "--archive-limit needs a whole number of MiB from 1 to 4095, not '0'" },
        { { "--archive-limit", "4096" },
            "--archive-limit needs a whole number of MiB from 1 to 4095, not '4096'" },
        { { "--archive-limit", "1M" },
            "--archive-limit needs a whole number of MiB from 1 to 4095, not '1M'" },
    };
    // SCOPED_TRACE names the expected error so a failure in either check below points to its case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        HostOptions options;
        std::string error;
        EXPECT_EQ(parse(c.arguments, options, error), ParseResult::kBadArguments);
        EXPECT_EQ(error, c.error);
    }
}

TEST(HostOptionsTest, UsageNamesEveryOption)
{
    // Each option must appear with its value placeholder, as a substring anywhere in the text, so
    // the usage's layout is free but a renamed placeholder fails.
    std::string usage = hostUsage();
    for (const char* option : { "--bundle DIR", "--documents DIR", "--headless", "--frames N",
             "--fixed-dt SECONDS", "--size WxH", "--screenshot PATH", "--touch-script FILE",
             "--launch-wait SECONDS", "--script-key KEY", "--script-sign SIGN", "--activation-host HOST",
             "--advertising-id UUID", "--device phone|tablet", "--dpi N", "--archive-limit MIB", "--help" })
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

} // namespace
