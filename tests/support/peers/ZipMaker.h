#pragma once
// Zip archives for the tests, written by make_zip.py (Python's zipfile) from a JSON list of
// entries; see make_zip.py for the fields.

#include "PeerProcess.h"

#include <fstream>
#include <string>

namespace lark::testing {

// Writes the archive to the path; false when the script fails.
inline bool makeZip(const std::string& path, const std::string& entries)
{
    const std::string list = path + ".json";
    std::ofstream(list) << entries;
    return runPeerScript("make_zip.py", { list, path }) == 0;
}

} // namespace lark::testing
