#pragma once
// Game bundles for host runs: a folder whose start-up archive holds the given modules.

#include "LuaArchivePacker.h"
#include "TemporaryFolder.h"

#include <string>
#include <vector>

namespace lark::testing {

// The bundle folder; its archive is enciphered under the key and sign, or plain when they are empty.
inline std::string makeStartBundle(const TemporaryFolder& folder, const std::string& name,
    const std::vector<lark::tools::LuaArchiveEntry>& modules, const std::string& key = LARK_TEST_SCRIPT_KEY,
    const std::string& sign = LARK_TEST_SCRIPT_SIGN)
{
    std::string bundle = folder.makeFolder(name);
    std::string error;
    lark::tools::writeLuaArchive(bundle + "/logo_starter.zip", modules, key, sign, error);
    return bundle;
}

// A bundle whose start module does nothing.
inline std::string makeQuietBundle(const TemporaryFolder& folder, const std::string& name = "bundle")
{
    return makeStartBundle(folder, name, { { "logo_starter.appstart", "-- nothing to start\n" } });
}

} // namespace lark::testing
