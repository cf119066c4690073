/*
 * Gives each OpenSSL type from the header its own free function as an overload of one deleter, so
 * each unique_ptr alias frees through the matching call.
 */
#include "services/OpenSSLPointers.h"

#include <openssl/bio.h>
#include <openssl/evp.h>

namespace lark::crypto {

void OpenSSLFree::operator()(bio_st* bio) const
{
    BIO_free(bio);
}

void OpenSSLFree::operator()(evp_cipher_ctx_st* context) const
{
    EVP_CIPHER_CTX_free(context);
}

void OpenSSLFree::operator()(evp_md_ctx_st* context) const
{
    EVP_MD_CTX_free(context);
}

void OpenSSLFree::operator()(evp_pkey_ctx_st* context) const
{
    EVP_PKEY_CTX_free(context);
}

void OpenSSLFree::operator()(evp_pkey_st* key) const
{
    EVP_PKEY_free(key);
}

} // namespace lark::crypto
