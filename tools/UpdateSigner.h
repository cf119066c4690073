#pragma once
// Signs update packages for the updater's signature check (net/UpdateSignature.h): Ed25519 keys
// in PEM, public keys and signatures as base64 text.

#include <string>

namespace lark::tools {

class UpdateSigner {
public:
    // A new private key, PEM (PKCS#8); "" on failure.
    static std::string generatePrivateKey();
    // The base64 public key of a PEM private key, the value of LARK_UPDATE_PUBLIC_KEY; "" on failure.
    static std::string publicKeyOf(const std::string& privateKeyPEM);
    // The signature file's text (base64 and a line break) for the package and the version text
    // exactly as the version file serves it; "" on failure.
    static std::string sign(const std::string& privateKeyPEM, const std::string& version, const std::string& packagePath);
};

} // namespace lark::tools
