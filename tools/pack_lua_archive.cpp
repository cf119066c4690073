// Packs a folder of Lua sources into an enciphered start-up archive.
//
//     pack_lua_archive --output FILE --prefix NAME --key KEY --sign SIGN FOLDER

#include "LuaArchivePacker.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Returns 2 on any usage error, 1 when collecting or writing the archive fails, and 0 on success.
int main(int argc, char* argv[])
{
    std::string output, prefix, key, sign, folder;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        // Each flag maps to the string it fills, so a repeated flag overwrites the earlier value;
        // nullptr marks an argument that is not one of the four flags.
        std::string* target = argument == "--output" ? &output
            : argument == "--prefix"                 ? &prefix
            : argument == "--key"                    ? &key
            : argument == "--sign"                   ? &sign
                                                     : nullptr;
        // A flag given as the last argument has no value and falls to the usage branch, as do a
        // second positional argument and an unknown "--" option.
        if (target && i + 1 < argc) {
            *target = argv[++i];
        } else if (!target && folder.empty() && argument.compare(0, 2, "--") != 0) {
            folder = argument;
        } else {
            fprintf(
                stderr, "usage: pack_lua_archive --output FILE --prefix NAME --key KEY --sign SIGN FOLDER\n");
            return 2;
        }
    }
    // Prefix, key and sign may stay empty; only the output path and folder are required.
    if (output.empty() || folder.empty()) {
        fprintf(stderr, "usage: pack_lua_archive --output FILE --prefix NAME --key KEY --sign SIGN FOLDER\n");
        return 2;
    }

    std::vector<lark::tools::LuaArchiveEntry> entries;
    std::string error;
    // Writing runs only after collection succeeds, and either call fills error with the message
    // printed below.
    if (!lark::tools::collectLuaSources(folder, prefix, entries, error)
        || !lark::tools::writeLuaArchive(output, entries, key, sign, error)) {
        fprintf(stderr, "pack_lua_archive: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
