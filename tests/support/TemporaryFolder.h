#pragma once
// A folder of its own under the system's temporary directory, removed with everything in it.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lark-test-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // Absolute, without a trailing "/".
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& relative) const { return m_path + "/" + relative; }

    // Writes the bytes to the relative path, making its folders; returns the absolute path.
    std::string write(const std::string& relative, const std::string& bytes) const
    {
        const std::string full = *this / relative;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream(full, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return full;
    }
    std::string makeFolder(const std::string& relative) const
    {
        const std::string full = *this / relative;
        std::filesystem::create_directories(full);
        return full;
    }

private:
    std::string m_path;
};

// What a folder holds, by path relative to it: a file's bytes, "-> target" for a link, "/" for a
// folder; links are not followed. Empty for a folder that is not there.
inline std::map<std::string, std::string> folderContents(const std::string& root)
{
    std::map<std::string, std::string> contents;
    std::error_code failed;
    for (std::filesystem::recursive_directory_iterator it(root, failed), end; !failed && it != end;
         it.increment(failed)) {
        const std::string relative = std::filesystem::relative(it->path(), root).string();
        if (it->is_symlink())
            contents[relative] = "-> " + std::filesystem::read_symlink(it->path()).string();
        else if (it->is_directory())
            contents[relative] = "/";
        else {
            std::ifstream file(it->path(), std::ios::binary);
            contents[relative] = std::string(std::istreambuf_iterator<char>(file), {});
        }
    }
    return contents;
}
