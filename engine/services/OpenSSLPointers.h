#pragma once
// Owning pointers of the OpenSSL objects that the crypto functions, the update signature check and
// the signing tool use; each is freed with its own OpenSSL function.

#include <cstdio>
#include <memory>

struct bio_st;
struct evp_cipher_ctx_st;
struct evp_md_ctx_st;
struct evp_pkey_ctx_st;
struct evp_pkey_st;

namespace lark::crypto {

struct OpenSSLFree {
    void operator()(bio_st* bio) const;
    void operator()(evp_cipher_ctx_st* context) const;
    void operator()(evp_md_ctx_st* context) const;
    void operator()(evp_pkey_ctx_st* context) const;
    void operator()(evp_pkey_st* key) const;
};

using Bio = std::unique_ptr<bio_st, OpenSSLFree>;
using CipherContext = std::unique_ptr<evp_cipher_ctx_st, OpenSSLFree>;
using DigestContext = std::unique_ptr<evp_md_ctx_st, OpenSSLFree>;
using KeyContext = std::unique_ptr<evp_pkey_ctx_st, OpenSSLFree>;
using Key = std::unique_ptr<evp_pkey_st, OpenSSLFree>;

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

} // namespace lark::crypto
