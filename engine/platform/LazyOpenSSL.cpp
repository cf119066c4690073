// OpenSSL's two libraries, opened by the first cipher, digest or signature check and by the first
// transfer's extra CA file. The first frame needs neither; libcurl and libwebsockets bring the same
// libraries when they open.

#include "platform/LazyLibrary.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

LARK_LAZY_LIBRARY(cryptoLibrary, LARK_SONAME_CRYPTO)
LARK_LAZY_LIBRARY(sslLibrary, LARK_SONAME_SSL)

LARK_LAZY_FUNCTION(cryptoLibrary(), OSSL_LIB_CTX*, OSSL_LIB_CTX_new, (void), ())
LARK_LAZY_FUNCTION(cryptoLibrary(), OSSL_PROVIDER*, OSSL_PROVIDER_load, (OSSL_LIB_CTX * context, const char* name),
    (context, name))
LARK_LAZY_FUNCTION(cryptoLibrary(), int, RAND_bytes, (unsigned char* buffer, int count), (buffer, count))
LARK_LAZY_FUNCTION(cryptoLibrary(), int, BIO_free, (BIO * bio), (bio))

LARK_LAZY_FUNCTION(cryptoLibrary(), EVP_CIPHER_CTX*, EVP_CIPHER_CTX_new, (void), ())
LARK_LAZY_FUNCTION(cryptoLibrary(), void, EVP_CIPHER_CTX_free, (EVP_CIPHER_CTX * context), (context))
LARK_LAZY_FUNCTION(cryptoLibrary(), EVP_CIPHER*, EVP_CIPHER_fetch,
    (OSSL_LIB_CTX * context, const char* algorithm, const char* properties), (context, algorithm, properties))
LARK_LAZY_FUNCTION(cryptoLibrary(), const EVP_CIPHER*, EVP_aes_256_ecb, (void), ())
LARK_LAZY_FUNCTION(cryptoLibrary(), int, EVP_CipherInit_ex,
    (EVP_CIPHER_CTX * context, const EVP_CIPHER* cipher, ENGINE* engine, const unsigned char* key,
        const unsigned char* iv, int encrypt),
    (context, cipher, engine, key, iv, encrypt))
LARK_LAZY_FUNCTION(cryptoLibrary(), int, EVP_CipherUpdate,
    (EVP_CIPHER_CTX * context, unsigned char* output, int* outputLength, const unsigned char* input,
        int inputLength),
    (context, output, outputLength, input, inputLength))
LARK_LAZY_FUNCTION(cryptoLibrary(), int, EVP_CipherFinal_ex,
    (EVP_CIPHER_CTX * context, unsigned char* output, int* outputLength), (context, output, outputLength))

LARK_LAZY_FUNCTION(cryptoLibrary(), EVP_MD_CTX*, EVP_MD_CTX_new, (void), ())
LARK_LAZY_FUNCTION(cryptoLibrary(), void, EVP_MD_CTX_free, (EVP_MD_CTX * context), (context))
LARK_LAZY_FUNCTION(cryptoLibrary(), const EVP_MD*, EVP_md5, (void), ())
LARK_LAZY_FUNCTION(cryptoLibrary(), const EVP_MD*, EVP_sha256, (void), ())
LARK_LAZY_FUNCTION(cryptoLibrary(), int, EVP_Digest,
    (const void* data, size_t length, unsigned char* digest, unsigned int* digestLength, const EVP_MD* type,
        ENGINE* engine),
    (data, length, digest, digestLength, type, engine))
LARK_LAZY_FUNCTION(cryptoLibrary(), int, EVP_DigestInit_ex,
    (EVP_MD_CTX * context, const EVP_MD* type, ENGINE* engine), (context, type, engine))
LARK_LAZY_FUNCTION(cryptoLibrary(), int, EVP_DigestUpdate, (EVP_MD_CTX * context, const void* data, size_t length),
    (context, data, length))
LARK_LAZY_FUNCTION(cryptoLibrary(), int, EVP_DigestFinal_ex,
    (EVP_MD_CTX * context, unsigned char* digest, unsigned int* digestLength), (context, digest, digestLength))

LARK_LAZY_FUNCTION(cryptoLibrary(), EVP_PKEY*, EVP_PKEY_new_raw_public_key,
    (int type, ENGINE* engine, const unsigned char* key, size_t length), (type, engine, key, length))
LARK_LAZY_FUNCTION(cryptoLibrary(), void, EVP_PKEY_free, (EVP_PKEY * key), (key))
LARK_LAZY_FUNCTION(cryptoLibrary(), void, EVP_PKEY_CTX_free, (EVP_PKEY_CTX * context), (context))
LARK_LAZY_FUNCTION(cryptoLibrary(), int, EVP_DigestVerifyInit,
    (EVP_MD_CTX * context, EVP_PKEY_CTX** keyContext, const EVP_MD* type, ENGINE* engine, EVP_PKEY* key),
    (context, keyContext, type, engine, key))
LARK_LAZY_FUNCTION(cryptoLibrary(), int, EVP_DigestVerify,
    (EVP_MD_CTX * context, const unsigned char* signature, size_t signatureLength, const unsigned char* data,
        size_t dataLength),
    (context, signature, signatureLength, data, dataLength))

LARK_LAZY_FUNCTION(cryptoLibrary(), int, X509_STORE_load_file, (X509_STORE * store, const char* path),
    (store, path))
LARK_LAZY_FUNCTION(sslLibrary(), X509_STORE*, SSL_CTX_get_cert_store, (const SSL_CTX* context), (context))
LARK_LAZY_FUNCTION(sslLibrary(), int, SSL_CTX_load_verify_locations,
    (SSL_CTX * context, const char* file, const char* folder), (context, file, folder))
LARK_LAZY_FUNCTION(sslLibrary(), int, SSL_get_shutdown, (const SSL* connection), (connection))
