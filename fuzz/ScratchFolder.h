#pragma once
// A folder of the target's own under /tmp for the whole run, removed with all it holds when the
// process ends (runs that stop on a finding leave it, beside the input that shows it).

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class ScratchFolder {
public:
    explicit ScratchFolder(const char* target)
        : m_path(std::string("/tmp/lark-fuzz-") + target + "-XXXXXX")
    {
        if (!mkdtemp(&m_path[0]))
            __builtin_trap();
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Without a trailing "/".
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// The process's one scratch folder, made on first use.
inline const std::string& scratchFolder(const char* target)
{
    static ScratchFolder folder(target);
    return folder.path();
}
