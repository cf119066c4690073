/*
 * Makes the tests' certificates once per process with test_ca.py and hands out their paths.
 */
#include "TestCertificates.h"

#include "PeerProcess.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

namespace lark::testing {

const TestCertificates& TestCertificates::get()
{
    // folder is constructed before the lambda uses it; a failing script is reported once, and
    // later calls return the same paths.
    static TemporaryFolder folder;
    static const TestCertificates certificates = [] {
        EXPECT_EQ(runPeerScript("test_ca.py", { folder.path() }), 0) << "the openssl command failed";
        return TestCertificates { folder / "ca.pem", folder / "localhost.pem", folder / "localhost.key",
            folder / "other-localhost.pem", folder / "other-localhost.key", folder / "elsewhere.pem",
            folder / "elsewhere.key" };
    }();
    return certificates;
}

} // namespace lark::testing
