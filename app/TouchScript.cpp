/*
 * Reads a touch script into TouchEvents. load reads the whole file into memory, refusing anything
 * above kLargestScript bytes. parse splits the text into lines and white-space-separated words,
 * checks each line, and converts its time to microseconds. On a bad line, parse empties the events
 * and names the line number. On success, the events are stable-sorted by time, and deliverDue
 * hands them out through m_next, which parse resets to 0.
 */
#include "TouchScript.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace lark::host {

namespace {

// Longer scripts than this are surely not meant as touch scripts.
constexpr size_t kLargestScript = 16 * 1024 * 1024;

// Accepts anything strtod reads completely, signs and exponents included, such as "-2" or "1e3".
// errno refuses out-of-range values and isfinite refuses "inf" and "nan".
bool readNumber(const std::string& word, double& value)
{
    if (word.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    return errno == 0 && *end == '\0' && std::isfinite(value);
}

bool readInteger(const std::string& word, int& value)
{
    if (word.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    // strtol returns a long, which may be wider than int, so the INT_MIN..INT_MAX check keeps the
    // narrowing exact.
    long parsed = std::strtol(word.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

bool readPhase(const std::string& word, TouchPhase& phase)
{
    static const struct {
        const char* name;
        TouchPhase phase;
    } phases[] = {
        { "began", TouchPhase::kBegan },
        { "moved", TouchPhase::kMoved },
        { "ended", TouchPhase::kEnded },
        { "cancelled", TouchPhase::kCancelled },
    };
    for (const auto& entry : phases) {
        if (word == entry.name) {
            phase = entry.phase;
            return true;
        }
    }
    return false;
}

} // namespace

bool TouchScript::parse(const std::string& text, std::string& error)
{
    m_events.clear();
    m_next = 0;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        std::istringstream words(line);
        std::vector<std::string> fields;
        std::string word;
        while (words >> word)
            fields.push_back(word);
        // A word is never empty, so fields[0][0] is a real character. A line whose first word
        // starts with # is a comment even when indented.
        if (fields.empty() || fields[0][0] == '#')
            continue;

        auto fail = [&](const std::string& reason) {
            error = "line " + std::to_string(lineNumber) + ": " + reason;
            m_events.clear();
            return false;
        };
        // A line needs a time, a phase and whole ID X Y triples: 5 words make one touch and 8 make
        // two, while 6 or 7 fail.
        if (fields.size() < 5 || (fields.size() - 2) % 3 != 0)
            return fail("expected SECONDS PHASE followed by ID X Y for each touch");
        double seconds = 0.0;
        // A day is far beyond any replay; the bound keeps the microseconds within range.
        if (!readNumber(fields[0], seconds) || seconds < 0.0 || seconds > 86400.0)
            return fail("'" + fields[0] + "' is not a time from 0 to 86400 seconds");
        TouchEvent event;
        // Rounded to the nearest microsecond: 1.5 seconds becomes 1500000, and 0.0166667 becomes
        // 16667.
        event.time = std::llround(seconds * 1e6);
        if (!readPhase(fields[1], event.phase))
            return fail("'" + fields[1] + "' is not one of began, moved, ended, cancelled");
        for (size_t i = 2; i < fields.size(); i += 3) {
            LKSurfaceTouch touch = { 0, 0.0f, 0.0f };
            double x = 0.0;
            double y = 0.0;
            if (!readInteger(fields[i], touch.id))
                return fail("'" + fields[i] + "' is not a touch id");
            // Positions beyond 1e9 in size are refused before narrowing to float.
            if (!readNumber(fields[i + 1], x) || !readNumber(fields[i + 2], y) || std::fabs(x) > 1e9
                || std::fabs(y) > 1e9)
                return fail("'" + fields[i + 1] + " " + fields[i + 2] + "' is not a position");
            touch.x = static_cast<float>(x);
            touch.y = static_cast<float>(y);
            event.touches.push_back(touch);
        }
        m_events.push_back(std::move(event));
    }
    // stable_sort keeps file order among events of equal time, as events() promises, so lines need
    // not be written in time order.
    std::stable_sort(m_events.begin(), m_events.end(),
        [](const TouchEvent& a, const TouchEvent& b) { return a.time < b.time; });
    return true;
}

bool TouchScript::load(const std::string& path, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    std::string text;
    char buffer[65536];
    // read fails on the last partial chunk, so the gcount() test lets that tail be appended; the
    // loop ends when a read yields nothing.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        text.append(buffer, static_cast<size_t>(file.gcount()));
        // Checked once per chunk, so up to 64 KiB past the limit is read before the load gives up.
        if (text.size() > kLargestScript) {
            error = "larger than " + std::to_string(kLargestScript) + " bytes";
            return false;
        }
    }
    // bad() marks a read error, while the eof and fail bits alone are the normal end of the file.
    if (file.bad()) {
        error = "cannot be read";
        return false;
    }
    return parse(text, error);
}

} // namespace lark::host
