/*
 * Gathers .lua files below a folder into entries named by module and writes them out as one zip
 * archive, optionally enciphered. collectLuaSources walks the tree recursively, reads each
 * matching file whole and sorts the entries by module name. writeLuaArchive first writes a plain
 * zip beside the target. It then either renames that zip into place, or reads it back, enciphers
 * it with xxtea, writes the sign followed by the cipher to a temporary file and renames that into
 * place. Each failure branch shown removes the temporary file it made.
 */
#include "LuaArchivePacker.h"

#include "base/xxtea.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace lark::tools {

namespace {

// The size check comes first so the offset given to compare cannot wrap below zero.
bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Recursive step of the walk. Names are read and the directory is closed before any descent, so
// only one handle is open per level. The first failure stops the walk with error set, and any
// entries added before it remain.
bool walk(const std::string& root, const std::string& relative, const std::string& prefix,
    std::vector<LuaArchiveEntry>& entries, std::string& error)
{
    std::string folder = relative.empty() ? root : root + "/" + relative;
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        error = "cannot read the folder '" + folder + "': " + std::strerror(errno);
        return false;
    }
    std::vector<std::string> names;
    while (dirent* item = readdir(dir)) {
        std::string name = item->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);

    for (const std::string& name : names) {
        std::string child = relative.empty() ? name : relative + "/" + name;
        std::string full = root + "/" + child;
        struct stat info;
        // stat follows symbolic links, so a link to a folder is walked like a folder.
        if (stat(full.c_str(), &info) != 0) {
            error = "cannot read '" + full + "': " + std::strerror(errno);
            return false;
        }
        if (S_ISDIR(info.st_mode)) {
            if (!walk(root, child, prefix, entries, error))
                return false;
            continue;
        }
        std::string module = moduleNameForPath(prefix, child);
        // An empty name means the file is not a .lua source and is skipped.
        if (module.empty())
            continue;
        std::ifstream file(full, std::ios::binary);
        if (!file) {
            error = "cannot read '" + full + "': " + std::strerror(errno);
            return false;
        }
        // The file's bytes are taken whole, unchanged.
        entries.push_back({ module, std::string(std::istreambuf_iterator<char>(file), {}) });
    }
    return true;
}

// Writes each entry deflated at the highest level and stops at the first entry that fails.
// zipClose runs even then, and a close error is reported only when nothing failed before, so the
// first reason is kept.
bool writeZip(const std::string& path, const std::vector<LuaArchiveEntry>& entries, std::string& error)
{
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) {
        error = "cannot create '" + path + "'";
        return false;
    }
    bool written = true;
    for (const LuaArchiveEntry& entry : entries) {
        // A fixed date keeps the archive the same from build to build.
        zip_fileinfo info {};
        info.tmz_date.tm_year = 2000;
        info.tmz_date.tm_mday = 1;
        // The entry is named by its module name with no file suffix.
        if (zipOpenNewFileInZip(zip, entry.module.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                Z_BEST_COMPRESSION)
                != ZIP_OK
            || zipWriteInFileInZip(zip, entry.source.data(), static_cast<unsigned>(entry.source.size()))
                != ZIP_OK
            || zipCloseFileInZip(zip) != ZIP_OK) {
            error = "cannot write the entry '" + entry.module + "' of '" + path + "'";
            written = false;
            break;
        }
    }
    if (zipClose(zip, nullptr) != ZIP_OK && written) {
        error = "cannot finish '" + path + "'";
        written = false;
    }
    return written;
}

} // namespace

std::string moduleNameForPath(const std::string& prefix, const std::string& relativePath)
{
    // The size check rejects a bare ".lua", which would give an empty name. For example, "a/b.lua"
    // with an empty prefix gives "a/b", then "a.b".
    if (!endsWith(relativePath, ".lua") || relativePath.size() == 4)
        return std::string();
    std::string name = relativePath.substr(0, relativePath.size() - 4);
    std::replace(name.begin(), name.end(), '/', '.');
    return prefix.empty() ? name : prefix + "." + name;
}

bool collectLuaSources(const std::string& folder, const std::string& prefix,
    std::vector<LuaArchiveEntry>& entries, std::string& error)
{
    // Cleared first so entries from an earlier call do not remain.
    entries.clear();
    if (!walk(folder, std::string(), prefix, entries, error))
        return false;
    // readdir gives no fixed order, so sorting by module name makes the archive the same on every
    // run.
    std::sort(entries.begin(), entries.end(),
        [](const LuaArchiveEntry& a, const LuaArchiveEntry& b) { return a.module < b.module; });
    return true;
}

bool writeLuaArchive(const std::string& path, const std::vector<LuaArchiveEntry>& entries,
    const std::string& key, const std::string& sign, std::string& error)
{
    std::string plainPath = path + ".plain";
    if (!writeZip(plainPath, entries, error)) {
        unlink(plainPath.c_str());
        return false;
    }
    // Without cipher settings, the plain zip itself becomes the archive.
    if (key.empty() || sign.empty()) {
        if (rename(plainPath.c_str(), path.c_str()) != 0) {
            error = "cannot write '" + path + "': " + std::strerror(errno);
            unlink(plainPath.c_str());
            return false;
        }
        return true;
    }

    // The whole zip is read back and enciphered as one block.
    std::ifstream plainFile(plainPath, std::ios::binary);
    std::string plain((std::istreambuf_iterator<char>(plainFile)), {});
    plainFile.close();
    unlink(plainPath.c_str());

    xxtea_long length = 0;
    std::unique_ptr<unsigned char[]> cipher(xxtea_encrypt(
        reinterpret_cast<const unsigned char*>(plain.data()), static_cast<xxtea_long>(plain.size()),
        reinterpret_cast<const unsigned char*>(key.data()), static_cast<xxtea_long>(key.size()), &length));
    if (!cipher) {
        error = "cannot encipher '" + path + "'";
        return false;
    }
    // Written to a side file and renamed into place, so the target path only ever receives a
    // complete archive.
    std::string temporary = path + ".tmp";
    {
        // The sign is written first, with the cipher after it.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(sign.data(), static_cast<std::streamsize>(sign.size()));
        out.write(reinterpret_cast<const char*>(cipher.get()), static_cast<std::streamsize>(length));
        if (!out.flush()) {
            error = "cannot write '" + path + "'";
            out.close();
            unlink(temporary.c_str());
            return false;
        }
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace lark::tools
