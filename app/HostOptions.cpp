/*
 * Turns the host program's command line into HostOptions, checking each value against a bound
 * before storing it. parseHostOptions resets the options and walks the arguments left to right.
 * Each option takes its value from after '=' or from the next argument, and the value is handed to
 * one of the small validators in the anonymous namespace: whole numbers, seconds, sizes, host
 * names and UUIDs. The first bad argument stops the walk with kBadArguments and a message, while
 * --help or -h stops it with kShowHelp. hostUsage returns the text printed for help.
 */
#include "HostOptions.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace lark::host {

namespace {

// The largest side a view may ask for; no GL here takes a larger framebuffer.
constexpr long kLargestSide = 16384;
// A launch image stays up for seconds, not hours.
constexpr double kLongestWait = 60.0;
// The range check on --dpi keeps the stored value within int.
constexpr uint64_t kLargestDPI = 10000;
// In MiB; an archive's entries are capped at 256 MiB each.
constexpr uint64_t kLargestArchiveLimit = 4095;
// A frame step of an hour at most: the engine's microsecond clock must hold a long run's time.
constexpr double kLongestStep = 3600.0;

// A leading digit is required because strtoull would otherwise skip white space and accept a sign,
// wrapping "-1" to the largest value. ERANGE flags anything past 2^64-1, and any trailing
// character fails: "12" gives 12, while "12k" and " 12" fail.
bool parseWholeNumber(const std::string& text, uint64_t& value)
{
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    value = parsed;
    return true;
}

// Accepts a finite decimal above 0 and up to kLongestStep: "0.016" passes, but "0", "-1" and
// "3601" fail. A leading space, tab or newline, which strtod would skip, is refused.
bool parseSeconds(const std::string& text, double& value)
{
    if (text.empty() || std::strchr(" \t\n", text[0]))
        return false;
    errno = 0;
    char* end = nullptr;
    double parsed = std::strtod(text.c_str(), &end);
    // errno catches out-of-range values, and isfinite catches "inf" and "nan", which strtod reads
    // without error.
    if (errno != 0 || *end != '\0' || !std::isfinite(parsed) || parsed <= 0.0 || parsed > kLongestStep)
        return false;
    value = parsed;
    return true;
}

// Same checks as parseSeconds, except that 0 is allowed for no wait and the bound is kLongestWait:
// "0" and "60" pass, "60.5" fails.
bool parseWait(const std::string& text, double& value)
{
    if (text.empty() || std::strchr(" \t\n", text[0]))
        return false;
    errno = 0;
    char* end = nullptr;
    double parsed = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(parsed) || parsed < 0.0 || parsed > kLongestWait)
        return false;
    value = parsed;
    return true;
}

// A host name or an IPv4 address: it goes into the report's URL as it is.
bool isHostName(const std::string& text)
{
    if (text.empty() || text.size() > 253 || text.front() == '.' || text.front() == '-')
        return false;
    for (char c : text) {
        bool fits = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
            || c == '-';
        if (!fits)
            return false;
    }
    return true;
}

// The standard textual form of a UUID: 8-4-4-4-12 hexadecimal digits.
bool isUUID(const std::string& text)
{
    // Only the shape is checked: 36 characters, hyphens at indices 8, 13, 18 and 23, and hex
    // digits of either case everywhere else.
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// The side is bounded to 1..kLargestSide before narrowing, so the cast to int cannot overflow; "0"
// and "16385" fail.
bool parseSide(const std::string& text, int& side)
{
    uint64_t value = 0;
    if (!parseWholeNumber(text, value) || value < 1 || value > static_cast<uint64_t>(kLargestSide))
        return false;
    side = static_cast<int>(value);
    return true;
}

// The value is written by parseWholeNumber even when the range check then fails, so callers parse
// into a local and copy it only on success.
bool parseInRange(const std::string& text, uint64_t largest, uint64_t& value)
{
    return parseWholeNumber(text, value) && value >= 1 && value <= largest;
}

// Splits at the first x or X: "640x960" gives 640 and 960. "640x" fails on its empty height, and
// "1x2x3" fails because "2x3" is not a whole number. Width may already be stored when height
// fails.
bool parseSize(const std::string& text, int& width, int& height)
{
    size_t cross = text.find_first_of("xX");
    if (cross == std::string::npos)
        return false;
    return parseSide(text.substr(0, cross), width) && parseSide(text.substr(cross + 1), height);
}

} // namespace

// argv[0] is skipped as the program name. A repeated option overwrites the earlier value.
ParseResult parseHostOptions(int argc, const char* const argv[], const std::string& defaultBundle,
    HostOptions& options, std::string& error)
{
    // Every field is reset to its default so nothing from an earlier call survives; bundle then
    // takes the caller's default.
    options = HostOptions();
    options.bundle = defaultBundle;
    for (int i = 1; i < argc; ++i) {
        // A null argv entry becomes an empty string, which then fails the "--" check.
        std::string argument = argv[i] ? argv[i] : "";
        if (argument == "--help" || argument == "-h")
            return ParseResult::kShowHelp;
        // compare with a count of 2 also works on arguments shorter than two characters, so "-x"
        // and "file" both land here.
        if (argument.compare(0, 2, "--") != 0) {
            error = "unexpected argument '" + argument + "'";
            return ParseResult::kBadArguments;
        }

        std::string name = argument;
        std::string value;
        bool hasValue = false;
        // Splits at the first '=', so "--bundle=a=b" gives the value "a=b", and "--bundle=" gives
        // an empty value that still counts as given.
        size_t equals = argument.find('=');
        if (equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
            hasValue = true;
        }

        // --headless is the only flag without a value, so it is settled before the valued-option
        // lookup.
        if (name == "--headless") {
            if (hasValue) {
                error = "option '--headless' takes no value";
                return ParseResult::kBadArguments;
            }
            options.headless = true;
            continue;
        }

        // Names match exactly after the split, so an abbreviation such as --bund is unknown.
        static const char* const valued[] = { "--bundle", "--documents", "--frames", "--fixed-dt", "--size",
            "--screenshot", "--touch-script", "--launch-wait", "--script-key", "--script-sign",
            "--activation-host", "--advertising-id", "--device", "--dpi", "--archive-limit" };
        bool known = false;
        for (const char* option : valued)
            known = known || name == option;
        if (!known) {
            error = "unknown option '" + name + "'";
            return ParseResult::kBadArguments;
        }
        if (!hasValue) {
            // The next argument is taken even when it begins with "--": "--bundle --headless" sets
            // the bundle to "--headless".
            if (i + 1 >= argc || !argv[i + 1]) {
                error = "option '" + name + "' needs a value";
                return ParseResult::kBadArguments;
            }
            // The pre-increment consumes the value so the loop does not read it again as an
            // option.
            value = argv[++i];
        }

        // Validated options come before the empty-value check below, so an empty value gets their
        // own, more specific message. options.frames may be written before the zero check fails,
        // but the call then returns an error.
        if (name == "--frames") {
            if (!parseWholeNumber(value, options.frames) || options.frames == 0) {
                error = "--frames needs a whole number of at least 1, not '" + value + "'";
                return ParseResult::kBadArguments;
            }
        } else if (name == "--fixed-dt") {
            if (!parseSeconds(value, options.fixedDelta)) {
                error = "--fixed-dt needs a number of seconds above 0, up to 3600, not '" + value + "'";
                return ParseResult::kBadArguments;
            }
        } else if (name == "--size") {
            if (!parseSize(value, options.width, options.height)) {
                error = "--size needs WIDTHxHEIGHT with sides from 1 to " + std::to_string(kLargestSide)
                    + ", not '" + value + "'";
                return ParseResult::kBadArguments;
            }
        } else if (name == "--launch-wait") {
            if (!parseWait(value, options.launchWait)) {
                error = "--launch-wait needs a number of seconds from 0 to 60, not '" + value + "'";
                return ParseResult::kBadArguments;
            }
        } else if (name == "--activation-host") {
            if (!isHostName(value)) {
                error = "--activation-host needs a host name or address, not '" + value + "'";
                return ParseResult::kBadArguments;
            }
            options.activationHost = value;
        } else if (name == "--advertising-id") {
            if (!isUUID(value)) {
                error = "--advertising-id needs a UUID such as 01234567-89AB-CDEF-0123-456789ABCDEF, not '"
                    + value + "'";
                return ParseResult::kBadArguments;
            }
            options.advertisingId = value;
        } else if (name == "--device") {
            if (value != "phone" && value != "tablet") {
                error = "--device needs phone or tablet, not '" + value + "'";
                return ParseResult::kBadArguments;
            }
            options.tablet = value == "tablet";
        } else if (name == "--dpi") {
            uint64_t dpi = 0;
            if (!parseInRange(value, kLargestDPI, dpi)) {
                error = "--dpi needs a whole number from 1 to " + std::to_string(kLargestDPI) + ", not '"
                    + value + "'";
                return ParseResult::kBadArguments;
            }
            options.dpi = static_cast<int>(dpi);
        } else if (name == "--archive-limit") {
            uint64_t mebibytes = 0;
            if (!parseInRange(value, kLargestArchiveLimit, mebibytes)) {
                error = "--archive-limit needs a whole number of MiB from 1 to "
                    + std::to_string(kLargestArchiveLimit) + ", not '" + value + "'";
                return ParseResult::kBadArguments;
            }
            // Widened before multiplying: 4095 MiB is 4293918720 bytes, which still fits a 32-bit
            // unsigned long, and 256 gives the default of 268435456.
            options.archiveLimit = static_cast<unsigned long>(mebibytes) * 1024 * 1024;
        } else if (value.empty()) {
            error = "option '" + name + "' needs a value";
            return ParseResult::kBadArguments;
        } else if (name == "--bundle") {
            options.bundle = value;
        } else if (name == "--documents") {
            options.documents = value;
        } else if (name == "--screenshot") {
            options.screenshot = value;
        } else if (name == "--script-key") {
            options.scriptKey = value;
        } else if (name == "--script-sign") {
            options.scriptSign = value;
        } else {
            // --touch-script is the only known name left for this branch.
            options.touchScript = value;
        }
    }
    // Reached only when every argument parsed; fields not given keep their defaults.
    return ParseResult::kRun;
}

const char* hostUsage()
{
    // The limits quoted here repeat the constants and error messages above, so a change to one
    // needs the matching change to the other.
    return "Usage: lark [OPTION]...\n"
           "Runs a Lark game from its bundle folder, in a window when a display is there, else off-screen.\n"
           "\n"
           "  --bundle DIR          the game's resource folder (default: the starter sample)\n"
           "  --documents DIR       the writable documents folder (default: under $XDG_DATA_HOME)\n"
           "  --headless            draw off-screen even when a display is there\n"
           "  --frames N            quit after N frames\n"
           "  --fixed-dt SECONDS    advance the clock by SECONDS (at most 3600) every frame;\n"
           "                        off-screen, frames are drawn back to back without waiting\n"
           "                        for the clock\n"
           "  --size WxH            the view's size in points (default: 640x960)\n"
           "  --screenshot PATH     save the last frame as PNG\n"
           "  --touch-script FILE   replay the timed touch events of FILE (see README.md)\n"
           "  --launch-wait SECONDS wait before the window opens (default: 3)\n"
           "  --script-key KEY      the key the start-up archive is enciphered with\n"
           "  --script-sign SIGN    the sign that starts an enciphered file\n"
           "  --activation-host HOST\n"
           "                        report the first launch to HOST (default: no report)\n"
           "  --advertising-id UUID the advertising identifier of the report (default: tracking off)\n"
           "  --device phone|tablet the kind of device the game is told it runs on (default: phone)\n"
           "  --dpi N               the screen's dots per inch (default: 326 for a phone, 264 for a\n"
           "                        tablet)\n"
           "  --archive-limit MIB   the most one zip archive may inflate to in all (default: 256)\n"
           "  --help                show this help and quit\n"
           "\n"
           "Exit status: 0 on a clean run, 1 when the bundle, the surface, the touch script or the\n"
           "screenshot cannot be opened or written, or when an off-screen run cannot start its game, 2 for\n"
           "a bad command line.\n";
}

} // namespace lark::host
