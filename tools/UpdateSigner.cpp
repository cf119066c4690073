/*
 * Makes Ed25519 keys and update-package signatures with OpenSSL's EVP interface, holding OpenSSL
 * objects in the crypto wrapper types. readPrivateKey parses PEM text and keeps only Ed25519 keys,
 * and both publicKeyOf and sign start from it. sign hashes the package file with UpdateSignature,
 * builds the signed message from the version and that digest, and signs it in one step. Every
 * failure yields an empty string, and results are base64 text.
 */
#include "UpdateSigner.h"

#include "net/UpdateSignature.h"
#include "services/CryptoBase64.h"
#include "services/OpenSSLPointers.h"

#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <vector>

namespace lark::tools {

namespace {

using crypto::Bio;
using crypto::Key;

// Any key that is not Ed25519 is reset, so callers need only one null check.
Key readPrivateKey(const std::string& pem)
{
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    Key key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (key && EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        key.reset();
    return key;
}

std::string base64(const unsigned char* bytes, size_t length)
{
    std::vector<char> text(static_cast<size_t>(Base64encode_len(static_cast<int>(length))));
    const int written = Base64encode(text.data(), reinterpret_cast<const char*>(bytes), static_cast<int>(length));
    // The encoder's count includes a terminating byte, which written minus one leaves out.
    return std::string(text.data(), static_cast<size_t>(written - 1));
}

} // namespace

std::string UpdateSigner::generatePrivateKey()
{
    crypto::KeyContext context(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    EVP_PKEY* made = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 || EVP_PKEY_keygen(context.get(), &made) != 1)
        return std::string();
    Key key(made);
    Bio bio(BIO_new(BIO_s_mem()));
    // The key is written without a cipher, so the PEM is unencrypted.
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return std::string();
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(length));
}

std::string UpdateSigner::publicKeyOf(const std::string& privateKeyPEM)
{
    Key key = readPrivateKey(privateKeyPEM);
    unsigned char raw[net::UpdateSignature::kPublicKeyBytes];
    size_t length = sizeof raw;
    // The raw key must be exactly kPublicKeyBytes long; any other length yields "".
    if (!key || EVP_PKEY_get_raw_public_key(key.get(), raw, &length) != 1 || length != sizeof raw)
        return std::string();
    return base64(raw, length);
}

std::string UpdateSigner::sign(const std::string& privateKeyPEM, const std::string& version, const std::string& packagePath)
{
    Key key = readPrivateKey(privateKeyPEM);
    const std::string digest = net::UpdateSignature::fileSHA256(packagePath);
    crypto::DigestContext context(EVP_MD_CTX_new());
    // Ed25519 signs in one pass, so the digest argument is null and EVP_DigestSign is given the
    // whole message at once.
    if (!key || digest.empty() || !context
        || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return std::string();
    const std::string message = net::UpdateSignature::signedMessage(version, digest);
    unsigned char signature[net::UpdateSignature::kSignatureBytes];
    size_t length = sizeof signature;
    if (EVP_DigestSign(context.get(), signature, &length, reinterpret_cast<const unsigned char*>(message.data()),
            message.size())
            != 1
        || length != sizeof signature)
        return std::string();
    // The trailing line break makes the result the whole text of the signature file.
    return base64(signature, length) + "\n";
}

} // namespace lark::tools
