// OpenSSL's two libraries, opened by the first cipher, digest or signature check and by the first
// transfer's extra CA file and web socket. The first frame needs neither; libcurl brings the same
// libraries when it opens.

#include "platform/LazyLibrary.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

// Defines the crypto and SSL libraries as two separate lazy libraries. Hashing, ciphers, random
// bytes and signature checks open only the crypto library, while each SSL_ or TLS_ forwarder opens
// the SSL library on its first call. SSL_CTX_ctrl and SSL_ctrl are forwarded because many OpenSSL
// setters, such as the SNI host name, are header macros over them. Using SSL_CTX_get_cert_store
// and then X509_STORE_load_file needs both libraries, each opened by its own first call. Every
// forwarder resolves its symbol once; a missing library or symbol ends the process with status 127
// rather than returning an OpenSSL error.
LARK_LAZY_LIBRARY(cryptoLibrary, LARK_SONAME_CRYPTO)
LARK_LAZY_LIBRARY(sslLibrary, LARK_SONAME_SSL)

LARK_LAZY_FUNCTION(cryptoLibrary(), OSSL_LIB_CTX*, OSSL_LIB_CTX_new, (void), ())
LARK_LAZY_FUNCTION(cryptoLibrary(), OSSL_PROVIDER*, OSSL_PROVIDER_load,
    (OSSL_LIB_CTX * context, const char* name), (context, name))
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
LARK_LAZY_FUNCTION(cryptoLibrary(), int, EVP_DigestUpdate,
    (EVP_MD_CTX * context, const void* data, size_t length), (context, data, length))
LARK_LAZY_FUNCTION(cryptoLibrary(), int, EVP_DigestFinal_ex,
    (EVP_MD_CTX * context, unsigned char* digest, unsigned int* digestLength),
    (context, digest, digestLength))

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

LARK_LAZY_FUNCTION(
    cryptoLibrary(), int, X509_STORE_load_file, (X509_STORE * store, const char* path), (store, path))
LARK_LAZY_FUNCTION(sslLibrary(), X509_STORE*, SSL_CTX_get_cert_store, (const SSL_CTX* context), (context))
LARK_LAZY_FUNCTION(sslLibrary(), int, SSL_CTX_load_verify_locations,
    (SSL_CTX * context, const char* file, const char* folder), (context, file, folder))
LARK_LAZY_FUNCTION(sslLibrary(), int, SSL_get_shutdown, (const SSL* connection), (connection))

// The web socket client's TLS, handshake and masks.
LARK_LAZY_FUNCTION(cryptoLibrary(), const EVP_MD*, EVP_sha1, (void), ())
LARK_LAZY_FUNCTION(cryptoLibrary(), int, EVP_EncodeBlock,
    (unsigned char* output, const unsigned char* input, int length), (output, input, length))
LARK_LAZY_FUNCTION(cryptoLibrary(), unsigned long, ERR_get_error, (void), ())
LARK_LAZY_FUNCTION(cryptoLibrary(), void, ERR_clear_error, (void), ())
LARK_LAZY_FUNCTION(cryptoLibrary(), void, ERR_error_string_n,
    (unsigned long error, char* text, size_t length), (error, text, length))
LARK_LAZY_FUNCTION(cryptoLibrary(), const char*, X509_verify_cert_error_string, (long error), (error))
LARK_LAZY_FUNCTION(sslLibrary(), const SSL_METHOD*, TLS_client_method, (void), ())
LARK_LAZY_FUNCTION(sslLibrary(), SSL_CTX*, SSL_CTX_new, (const SSL_METHOD* method), (method))
LARK_LAZY_FUNCTION(sslLibrary(), void, SSL_CTX_free, (SSL_CTX * context), (context))
LARK_LAZY_FUNCTION(sslLibrary(), void, SSL_CTX_set_verify,
    (SSL_CTX * context, int mode, SSL_verify_cb callback), (context, mode, callback))
LARK_LAZY_FUNCTION(sslLibrary(), int, SSL_CTX_set_default_verify_paths, (SSL_CTX * context), (context))
LARK_LAZY_FUNCTION(sslLibrary(), long, SSL_CTX_ctrl,
    (SSL_CTX * context, int command, long number, void* argument), (context, command, number, argument))
LARK_LAZY_FUNCTION(
    sslLibrary(), uint64_t, SSL_CTX_set_options, (SSL_CTX * context, uint64_t options), (context, options))
LARK_LAZY_FUNCTION(sslLibrary(), SSL*, SSL_new, (SSL_CTX * context), (context))
LARK_LAZY_FUNCTION(sslLibrary(), void, SSL_free, (SSL * connection), (connection))
LARK_LAZY_FUNCTION(sslLibrary(), int, SSL_set_fd, (SSL * connection, int fd), (connection, fd))
LARK_LAZY_FUNCTION(sslLibrary(), int, SSL_set1_host, (SSL * connection, const char* host), (connection, host))
LARK_LAZY_FUNCTION(sslLibrary(), long, SSL_ctrl, (SSL * connection, int command, long number, void* argument),
    (connection, command, number, argument))
LARK_LAZY_FUNCTION(sslLibrary(), int, SSL_connect, (SSL * connection), (connection))
LARK_LAZY_FUNCTION(
    sslLibrary(), int, SSL_get_error, (const SSL* connection, int result), (connection, result))
LARK_LAZY_FUNCTION(sslLibrary(), long, SSL_get_verify_result, (const SSL* connection), (connection))
LARK_LAZY_FUNCTION(
    sslLibrary(), int, SSL_read, (SSL * connection, void* buffer, int size), (connection, buffer, size))
LARK_LAZY_FUNCTION(sslLibrary(), int, SSL_write_ex,
    (SSL * connection, const void* bytes, size_t size, size_t* written), (connection, bytes, size, written))
LARK_LAZY_FUNCTION(sslLibrary(), int, SSL_shutdown, (SSL * connection), (connection))
