// Update packages installed into a scratch storage folder that holds a file and a link planted to
// point outside; any file or folder that appears or stays outside the storage folder (the copy
// unpacked beside it included) stops the run, and so does a failed install that changed the folder.

#include "net/PackageUnpacker.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Sandbox {
    fs::path root;
    fs::path storage;
    fs::path outside;
    fs::path package;

    Sandbox()
    {
        root = fs::temp_directory_path() / ("lark-fuzz-unpack-" + std::to_string(getpid()));
        storage = root / "storage";
        outside = root / "outside";
        package = root / "package.zip";
        fs::create_directories(outside);
    }
    ~Sandbox()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // A folder that is not as laid out: more than the planted file and link, or either changed.
    bool changed() const
    {
        std::error_code failed;
        size_t count = 0;
        for (fs::directory_iterator it(storage, failed), end; !failed && it != end; it.increment(failed))
            ++count;
        std::ifstream old(storage / "old.txt");
        const std::string text((std::istreambuf_iterator<char>(old)), {});
        return failed || count != 2 || text != "old" || !fs::is_symlink(storage / "link")
            || fs::read_symlink(storage / "link") != outside;
    }

    // Everything in the sandbox but the storage folder's contents, the package and the target of
    // the planted link.
    size_t strays() const
    {
        size_t count = 0;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const fs::path& p = entry.path();
            if (p != storage && p != outside && p != package && p.parent_path() != storage
                && p.string().rfind(storage.string() + "/", 0) != 0)
                ++count;
        }
        return count;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Sandbox sandbox;
    std::error_code ignored;
    fs::remove_all(sandbox.storage, ignored);
    fs::create_directories(sandbox.storage);
    fs::create_directory_symlink(sandbox.outside, sandbox.storage / "link");
    std::ofstream(sandbox.storage / "old.txt") << "old";
    std::ofstream(sandbox.package, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    using lark::net::PackageUnpacker;
    const auto result = PackageUnpacker::install(
        sandbox.package.string(), sandbox.storage.string() + "/", { 1 << 20, 4 << 20 });

    if (!fs::is_empty(sandbox.outside) || sandbox.strays() != 0)
        std::abort();
    if (result != PackageUnpacker::Result::kDone && sandbox.changed())
        std::abort();
    return 0;
}
