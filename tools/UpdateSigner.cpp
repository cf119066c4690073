#include "UpdateSigner.h"

#include "net/UpdateSignature.h"
#include "services/CryptoBase64.h"

#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <vector>

namespace lark::tools {

namespace {

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct ContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct KeyContextDeleter {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};

using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;

Key readPrivateKey(const std::string& pem)
{
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    Key key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (key && EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        key.reset();
    return key;
}

std::string base64(const unsigned char* bytes, size_t length)
{
    std::vector<char> text(static_cast<size_t>(Base64encode_len(static_cast<int>(length))));
    const int written = Base64encode(text.data(), reinterpret_cast<const char*>(bytes), static_cast<int>(length));
    return std::string(text.data(), static_cast<size_t>(written - 1));
}

} // namespace

std::string UpdateSigner::generatePrivateKey()
{
    std::unique_ptr<EVP_PKEY_CTX, KeyContextDeleter> context(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    EVP_PKEY* made = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 || EVP_PKEY_keygen(context.get(), &made) != 1)
        return std::string();
    Key key(made);
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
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
    if (!key || EVP_PKEY_get_raw_public_key(key.get(), raw, &length) != 1 || length != sizeof raw)
        return std::string();
    return base64(raw, length);
}

std::string UpdateSigner::sign(const std::string& privateKeyPEM, const std::string& version, const std::string& packagePath)
{
    Key key = readPrivateKey(privateKeyPEM);
    const std::string digest = net::UpdateSignature::fileSHA256(packagePath);
    std::unique_ptr<EVP_MD_CTX, ContextDeleter> context(EVP_MD_CTX_new());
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
    return base64(signature, length) + "\n";
}

} // namespace lark::tools
