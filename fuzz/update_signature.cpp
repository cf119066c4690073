// The signature text reader of signed updates, and the check with a fixed key.

#include "net/UpdateSignature.h"

#include <cstdint>
#include <string>

using lark::net::UpdateSignature;

// The same input is tried as a public key and as a signature text; each form that parses is passed
// to verify, so fuzzed keys meet a fixed message and fuzzed signatures meet a fixed key.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    unsigned char signature[UpdateSignature::kSignatureBytes] = {};
    unsigned char key[UpdateSignature::kPublicKeyBytes];
    // At this point the signature buffer is still as initialized, because parseSignature has not
    // run yet.
    if (UpdateSignature::parsePublicKey(text, key))
        UpdateSignature::verify(key, "lark-update-1\nv\nab", signature);
    if (UpdateSignature::parseSignature(text, signature)) {
        static const std::string publicKey = "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=";
        UpdateSignature::parsePublicKey(publicKey, key);
        UpdateSignature::verify(key, "lark-update-1\nv\nab", signature);
    }
    return 0;
}
