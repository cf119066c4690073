/*
 * Reads a file through the file utilities. When deciphering is enabled and the data starts with
 * the configured sign, it replaces the data with the XXTEA decryption of the bytes after the sign.
 */
#include "base/CZHelperFunc.h"

#include "base/LKFileUtils.h"
#include "base/LKXXTEAState.h"
#include "base/xxtea.h"

#include <cstring>

namespace lark {

unsigned char* CZHelperFunc::getFileData(const char* fileName, const char* mode, unsigned long* size)
{
    unsigned long length = 0;
    unsigned char* data = LKFileUtils::sharedFileUtils()->getFileData(fileName, mode, &length);
    // A null read and an empty read end the same way: any buffer is freed and *size stays
    // untouched.
    if (!data || length == 0) {
        delete[] data;
        return nullptr;
    }

    if (LKXXTEAState::isEnabled()) {
        const std::string& sign = LKXXTEAState::getSign();
        if (length >= sign.size() && std::memcmp(data, sign.data(), sign.size()) == 0) {
            const std::string& key = LKXXTEAState::getKey();
            xxtea_long plainLength = 0;
            unsigned char* plain = nullptr;
            // The cipher length must fit the cipher's word arithmetic; a larger file cannot decipher.
            if (length - sign.size() <= 0xFFFFFFFFul)
                plain = xxtea_decrypt(data + sign.size(), static_cast<xxtea_long>(length - sign.size()),
                    reinterpret_cast<const unsigned char*>(key.data()), static_cast<xxtea_long>(key.size()),
                    &plainLength);
            // The ciphered buffer is freed either way; a failed decryption gives null with length
            // 0.
            delete[] data;
            data = plain;
            length = plain ? plainLength : 0;
        }
    }
    if (size)
        *size = length;
    return data;
}

} // namespace lark
