/*
 * Checks update packages against a detached Ed25519 signature using OpenSSL. verifyPackage parses
 * the base64 key and signature, hashes the file with SHA-256, builds the signed message from the
 * version and the hex digest, then verifies it. The key text lives in a function-local static
 * guarded by a mutex, so publicKey and setPublicKey may be called from different threads. Base64
 * parsing is strict and accepts only one text for each byte string.
 */
#include "net/UpdateSignature.h"

#include "services/CryptoBase64.h"
#include "services/LKCrypto.h"
#include "services/OpenSSLPointers.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <openssl/evp.h>
#include <vector>

#ifndef LARK_UPDATE_PUBLIC_KEY
#define LARK_UPDATE_PUBLIC_KEY ""
#endif

namespace lark::net {

namespace {

std::mutex& keyMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& keyText()
{
    // Starts as the build's key text; setPublicKey replaces it for the whole process.
    static std::string key = LARK_UPDATE_PUBLIC_KEY;
    return key;
}

bool isBase64Character(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Exactly count bytes in canonical base64: every character of the alphabet, the fill as long as
// the count asks, the unused bits of the last character zero.
bool parseBase64(const std::string& text, unsigned char* out, size_t count)
{
    // Only white space at the two ends is trimmed; any inside fails the length check or the
    // alphabet check.
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    // Worked numbers: a 64-byte signature needs 86 characters and 2 of fill, 88 in all; a 32-byte
    // key needs 43 characters and 1 of fill, 44 in all.
    const size_t characters = (count * 4 + 2) / 3;
    const size_t fill = (3 - count % 3) % 3;
    if (end - begin != characters + fill)
        return false;
    for (size_t i = 0; i < characters; ++i) {
        if (!isBase64Character(text[begin + i]))
            return false;
    }
    for (size_t i = 0; i < fill; ++i) {
        if (text[begin + characters + i] != '=')
            return false;
    }
    // Only the characters before the fill are decoded, and the decode must yield exactly count
    // bytes.
    const std::string body = text.substr(begin, characters);
    std::vector<char> decoded(static_cast<size_t>(Base64decode_len(body.c_str())));
    if (static_cast<size_t>(Base64decode(decoded.data(), body.c_str())) != count)
        return false;
    // Only one text encodes the bytes: the bits the last character carries beyond them are zero.
    std::vector<char> again(static_cast<size_t>(Base64encode_len(static_cast<int>(count))));
    Base64encode(again.data(), decoded.data(), static_cast<int>(count));
    // Only the data characters are compared, since only they can differ. For a 32-byte key the
    // 43rd character carries two bits beyond the data; a text with those bits set decodes to the
    // same bytes but is refused here.
    if (text.compare(begin, characters, again.data(), characters) != 0)
        return false;
    std::copy(decoded.begin(), decoded.begin() + static_cast<long>(count), out);
    return true;
}

} // namespace

std::string UpdateSignature::signedMessage(const std::string& version, const std::string& packageSHA256)
{
    // These are the exact bytes the signer must have signed; any difference in the version text,
    // even trailing white space, makes verify fail.
    return "lark-update-1\n" + version + "\n" + packageSHA256;
}

std::string UpdateSignature::fileSHA256(const std::string& path)
{
    crypto::File file(std::fopen(path.c_str(), "rb"));
    crypto::DigestContext context(EVP_MD_CTX_new());
    if (!file || !context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return std::string();
    // The file is read in 64 KiB pieces. ferror after the loop separates a read error, which gives
    // an empty string, from the end of the file.
    std::vector<unsigned char> buffer(1 << 16);
    size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0)
        EVP_DigestUpdate(context.get(), buffer.data(), got);
    unsigned char digest[32];
    if (std::ferror(file.get()) || EVP_DigestFinal_ex(context.get(), digest, nullptr) != 1)
        return std::string();
    std::unique_ptr<char[]> hex(extra::LKCrypto::bin2hex(digest, sizeof digest));
    return hex.get();
}

bool UpdateSignature::parseSignature(const std::string& text, unsigned char signature[kSignatureBytes])
{
    return parseBase64(text, signature, kSignatureBytes);
}

bool UpdateSignature::parsePublicKey(const std::string& text, unsigned char key[kPublicKeyBytes])
{
    return parseBase64(text, key, kPublicKeyBytes);
}

bool UpdateSignature::verify(
    const unsigned char key[kPublicKeyBytes], const std::string& message, const unsigned char signature[kSignatureBytes])
{
    // OpenSSL's Ed25519 takes no separate digest: the init gets a null digest, and the one-shot
    // EVP_DigestVerify checks the whole message.
    crypto::Key publicKey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key, kPublicKeyBytes));
    crypto::DigestContext context(EVP_MD_CTX_new());
    if (!publicKey || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), signature, kSignatureBytes,
               reinterpret_cast<const unsigned char*>(message.data()), message.size())
        == 1;
}

bool UpdateSignature::verifyPackage(const std::string& publicKey, const std::string& version,
    const std::string& packagePath, const std::string& signatureText)
{
    unsigned char key[kPublicKeyBytes];
    unsigned char signature[kSignatureBytes];
    // Both texts are parsed before the file is read, so a malformed key or signature fails without
    // hashing the package.
    if (!parsePublicKey(publicKey, key) || !parseSignature(signatureText, signature))
        return false;
    const std::string digest = fileSHA256(packagePath);
    // An unreadable package gives an empty digest and so false.
    return !digest.empty() && verify(key, signedMessage(version, digest), signature);
}

std::string UpdateSignature::publicKey()
{
    std::lock_guard<std::mutex> lock(keyMutex());
    return keyText();
}

void UpdateSignature::setPublicKey(const std::string& base64)
{
    std::lock_guard<std::mutex> lock(keyMutex());
    keyText() = base64;
}

} // namespace lark::net
