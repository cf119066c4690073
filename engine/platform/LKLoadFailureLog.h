#pragma once
// One log line for each resource file that fails to load, naming the file and the reason. A load
// that fails again (a game asking every frame) is not logged again.

#include <functional>
#include <string>

namespace lark {

class LKLoadFailureLog {
public:
    // Names kept before further failures go unlogged, so names made up every frame cannot grow
    // the record without end.
    static constexpr size_t kMaxRemembered = 4096;

    // True the first time a load of this kind ("image", "sound", ...) fails for this name, false
    // ever after; the caller logs only then. Any thread.
    static bool firstFailure(const char* kind, const std::string& name);
    // Logs "<owner>: cannot load the <kind> '<name>': <reason>" when this is its first failure; the
    // reason is asked for only then.
    static void report(const char* owner, const char* kind, const std::string& name,
        const std::function<std::string()>& reason);
    // What keeps the file at the path from being read: "no such file", "not a readable file" or
    // "an empty file"; empty when it reads, so the fault lies in its content.
    static std::string fileProblem(const std::string& path);
    // The same for a resource read through the enciphered-resource reader, which also fails for a
    // file enciphered under another key.
    static std::string resourceProblem(const std::string& path);
    // Forgets every name reported so far.
    static void reset();
};

} // namespace lark
