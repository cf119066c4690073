#pragma once
// The tests' CA and server certificates, made once per test process by test_ca.py (the openssl
// command) into a temporary folder that goes with the process.

#include <string>

namespace lark::testing {

struct TestCertificates {
    // Trust this (the extra-CA setting) and the peer's certificate checks out.
    std::string caFile;
    // For DNS:localhost and IP:127.0.0.1, signed by the CA above.
    std::string serverCertificate;
    std::string serverKey;
    // The same names signed by a CA that no test trusts.
    std::string otherServerCertificate;
    std::string otherServerKey;
    // Signed by the trusted CA for DNS:elsewhere.invalid only: neither localhost nor 127.0.0.1.
    std::string elsewhereServerCertificate;
    std::string elsewhereServerKey;

    // Made on first use; the test fails when the openssl command fails.
    static const TestCertificates& get();
};

} // namespace lark::testing
