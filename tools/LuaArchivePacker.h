#pragma once
// Packs Lua sources into the start-up archive a game ships: a zip whose entry names are module
// names ("logo_starter.appstart"), enciphered as a whole under the script key and sign.

#include <string>
#include <vector>

namespace lark::tools {

struct LuaArchiveEntry {
    // The module name the entry is preloaded under.
    std::string module;
    std::string source;
};

// The module name of a source file below a source folder: "scenes/logo.lua" with the prefix
// "logo_starter" is "logo_starter.scenes.logo". Empty when the path is not a .lua file.
std::string moduleNameForPath(const std::string& prefix, const std::string& relativePath);

// Every .lua file below the folder, in module name order. False with the reason when the folder or
// a file cannot be read.
bool collectLuaSources(const std::string& folder, const std::string& prefix,
    std::vector<LuaArchiveEntry>& entries, std::string& error);

// Writes the archive. With an empty key or sign the zip stays plain. False with the reason when it
// cannot be written; no partial file is left behind.
bool writeLuaArchive(const std::string& path, const std::vector<LuaArchiveEntry>& entries,
    const std::string& key, const std::string& sign, std::string& error);

} // namespace lark::tools
