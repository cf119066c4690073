// Each test program works in its own source folder, where its fixtures are, wherever it is
// started from: ctest starts it there, a developer may start it from anywhere.

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

struct RunInTestFolder {
    RunInTestFolder()
    {
        std::error_code error;
        std::filesystem::current_path(LARK_TEST_FOLDER, error);
        if (error)
            std::fprintf(
                stderr, "cannot work in the test folder %s: %s\n", LARK_TEST_FOLDER, error.message().c_str());
    }
};

const RunInTestFolder s_runInTestFolder;

} // namespace
