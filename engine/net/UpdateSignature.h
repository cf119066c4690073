#pragma once
// Detached signatures of update packages. When the build configures a public key, a package comes
// with the base64 text of an Ed25519 signature over
//     "lark-update-1\n" + the version text exactly as fetched + "\n" + hex SHA-256 of the package
// (lower-case hexadecimal). Nothing in it stops a signed pair from being offered again later.

#include <string>

namespace lark::net {

class UpdateSignature {
public:
    enum { kSignatureBytes = 64, kPublicKeyBytes = 32 };

    static std::string signedMessage(const std::string& version, const std::string& packageSHA256);
    // Lower-case hexadecimal SHA-256 of the file; "" when it cannot be read.
    static std::string fileSHA256(const std::string& path);

    // Base64 text of exactly that many bytes (standard alphabet, "=" fill), with white space
    // allowed around it; false for anything else.
    static bool parseSignature(const std::string& text, unsigned char signature[kSignatureBytes]);
    static bool parsePublicKey(const std::string& text, unsigned char key[kPublicKeyBytes]);

    static bool verify(const unsigned char key[kPublicKeyBytes], const std::string& message,
        const unsigned char signature[kSignatureBytes]);
    // The package file against the signature text and the version; false on any fault.
    static bool verifyPackage(const std::string& publicKey, const std::string& version,
        const std::string& packagePath, const std::string& signatureText);

    // The public key (base64) that updates need, "" for none: the build's LARK_UPDATE_PUBLIC_KEY
    // unless a host (or a test) sets another.
    static std::string publicKey();
    static void setPublicKey(const std::string& base64);
};

} // namespace lark::net
