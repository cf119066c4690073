/*
 * Wraps OpenSSL's DES-ECB, MD5, a C Base64 library and rapidjson into the text helpers of the
 * account SDK. Every DES call uses one cipher fetched on first use from a private library context;
 * encrypting and deciphering differ only in the direction flag passed to desCrypt. The Base64
 * readers check for strict form and, where text is returned, for UTF-8 before handing anything
 * back. JSON is written by a validating writer and read by iterative parsing, then converted
 * recursively to PlistValue under a depth limit. The two platform*Value functions coerce loosely
 * typed dictionary entries to an integer or to text.
 */
#include "account/ZOLVExtensions.h"

#include "base/ConvertUTF.h"
#include "platform/LKSystemLog.h"
#include "platform/PlistValue.h"
#include "services/CryptoBase64.h"
#include "services/LKCrypto.h"
#include "services/OpenSSLPointers.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <vector>

namespace lark::account {

namespace {

// DES lives in OpenSSL's legacy provider; it is loaded into a library context of our own so the
// rest of the process keeps the default providers only.
struct DesCipher {
    OSSL_LIB_CTX* context = nullptr;
    EVP_CIPHER* cipher = nullptr;

    // If any step fails, cipher stays null and every later desCrypt returns null.
    DesCipher()
    {
        context = OSSL_LIB_CTX_new();
        if (!context)
            return;
        if (!OSSL_PROVIDER_load(context, "legacy") || !OSSL_PROVIDER_load(context, "default"))
            return;
        cipher = EVP_CIPHER_fetch(context, "DES-ECB", nullptr);
    }
};

const EVP_CIPHER* desCipher()
{
    // Never freed: the providers stay loaded for the process.
    static DesCipher* s_cipher = new DesCipher();
    return s_cipher->cipher;
}

std::optional<std::string> desCrypt(bool encrypt, const std::string& bytes, const std::string& key)
{
    const EVP_CIPHER* cipher = desCipher();
    // The cap keeps the input length, plus the padding block added on output, within the int that
    // EVP_CipherUpdate takes.
    if (!cipher || bytes.size() > static_cast<size_t>(INT32_MAX) - 16)
        return std::nullopt;
    // The key is copied into a zeroed buffer: a shorter key leaves trailing zero bytes, and a
    // longer key is cut at 8. For example, "abc" becomes those three bytes followed by five zero
    // bytes.
    unsigned char keyBytes[9] = {};
    std::memcpy(keyBytes, key.data(), key.size() < 8 ? key.size() : 8);
    crypto::CipherContext context(EVP_CIPHER_CTX_new());
    if (!context || EVP_CipherInit_ex(context.get(), cipher, nullptr, keyBytes, nullptr, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    // Eight spare bytes hold the padding block that encryption may add; 16 bytes in give 24 out.
    // Deciphering writes less, and the resize trims the result to what was written.
    std::string out(bytes.size() + 8, '\0');
    int length = 0;
    int finalLength = 0;
    auto* output = reinterpret_cast<unsigned char*>(&out[0]);
    if (EVP_CipherUpdate(context.get(), output, &length, reinterpret_cast<const unsigned char*>(bytes.data()),
            static_cast<int>(bytes.size()))
            != 1
        || EVP_CipherFinal_ex(context.get(), output + length, &finalLength) != 1)
        return std::nullopt;
    out.resize(static_cast<size_t>(length + finalLength));
    return out;
}

bool toPlist(const rapidjson::Value& json, PlistValue& out, int depth)
{
    // Depth starts at 0 for the top object, so one value nested past kMaxDepth fails the whole
    // conversion.
    if (depth > PlistValue::kMaxDepth)
        return false;
    switch (json.GetType()) {
    case rapidjson::kObjectType:
        out = PlistValue::dictionary();
        for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
            // Nulls are dropped, not stored; in an array this shifts later indexes, so [1,null,2]
            // gives two elements.
            if (it->value.IsNull())
                continue;
            PlistValue item;
            if (!toPlist(it->value, item, depth + 1))
                return false;
            out.append(std::string(it->name.GetString(), it->name.GetStringLength()), std::move(item));
        }
        return true;
    case rapidjson::kArrayType:
        out = PlistValue::array();
        for (const auto& element : json.GetArray()) {
            if (element.IsNull())
                continue;
            PlistValue item;
            if (!toPlist(element, item, depth + 1))
                return false;
            out.append(std::move(item));
        }
        return true;
    case rapidjson::kStringType:
        out = PlistValue::string(std::string(json.GetString(), json.GetStringLength()));
        return true;
    case rapidjson::kTrueType:
    case rapidjson::kFalseType:
        out = PlistValue::boolean(json.GetBool());
        return true;
    case rapidjson::kNumberType:
        // Numbers that fit int64 become signed. Larger integers up to the uint64 maximum become
        // unsigned. Fractions and anything bigger become real.
        if (json.IsInt64())
            out = PlistValue::integer(json.GetInt64());
        else if (json.IsUint64())
            out = PlistValue::unsignedInteger(json.GetUint64());
        else
            out = PlistValue::real(json.GetDouble());
        return true;
    default:
        return false;
    }
}

// Whole groups of four characters of the standard alphabet, "=" only to fill the last one.
bool isStrictBase64(const std::string& text)
{
    // "QQ==" passes with two fill characters. "QQ=A" fails because a letter follows "=", and
    // "Q===" fails because three fill characters exceed two. The empty text passes.
    if (text.size() % 4 != 0)
        return false;
    size_t fill = 0;
    for (const char c : text) {
        if (c == '=') {
            ++fill;
            continue;
        }
        const bool inAlphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || c == '+' || c == '/';
        if (fill || !inAlphabet)
            return false;
    }
    return fill <= 2;
}

bool isUTF8(const std::string& text)
{
    const auto* cursor = reinterpret_cast<const UTF8*>(text.data());
    return isLegalUTF8String(&cursor, cursor + text.size());
}

} // namespace

std::string md5String(const std::string& text)
{
    // The empty input gives empty text instead of the digest of no bytes.
    if (text.empty())
        return std::string();
    unsigned char digest[16];
    extra::LKCrypto::digestMD5(text.data(), text.size(), digest);
    // Each byte becomes two digits, high nibble first; the byte 0xA7 gives "a7".
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    for (unsigned char byte : digest) {
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    }
    return out;
}

std::string base64String(const std::string& bytes)
{
    // The cap keeps the encoded length, about four thirds of the input, within int.
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX / 2))
        return std::string();
    int capacity = Base64encode_len(static_cast<int>(bytes.size()));
    std::vector<char> out(static_cast<size_t>(capacity));
    int written = Base64encode(out.data(), bytes.data(), static_cast<int>(bytes.size()));
    // Base64encode's count includes the terminating zero, so one byte is left off; a count that is
    // not positive gives empty text.
    return std::string(out.data(), written > 0 ? static_cast<size_t>(written - 1) : 0);
}

std::string bytesFromBase64(const std::string& text)
{
    // Copying through c_str cuts the text at its first zero byte, because the decoder reads
    // zero-terminated text.
    std::string terminated(text.c_str());
    std::vector<char> out(static_cast<size_t>(Base64decode_len(terminated.c_str())) + 1);
    int length = Base64decode(out.data(), terminated.c_str());
    return std::string(out.data(), static_cast<size_t>(length));
}

std::string stringFromBase64String(const std::string& text)
{
    if (!isStrictBase64(text))
        return std::string();
    std::string bytes = bytesFromBase64(text);
    // Decoded bytes that are not valid UTF-8 give the empty text, just as bad Base64 does.
    return isUTF8(bytes) ? bytes : std::string();
}

std::optional<std::string> des128Encrypt(const std::string& bytes, const std::string& key)
{
    return desCrypt(true, bytes, key);
}

std::optional<std::string> des128Decrypt(const std::string& bytes, const std::string& key)
{
    return desCrypt(false, bytes, key);
}

std::string base64FromDES128Encrypt(const std::string& text, const std::string& key)
{
    std::optional<std::string> cipherText = des128Encrypt(text, key);
    return cipherText ? base64String(*cipherText) : std::string();
}

std::string urlEncodeFromBase64StrOfDES128Encrypt(const std::string& text, const std::string& key)
{
    const std::string base64 = base64FromDES128Encrypt(text, key);
    std::string out;
    out.reserve(base64.size() + 16);
    for (char c : base64) {
        if (c == '+')
            out += "%2B";
        else
            out += c;
    }
    return out;
}

std::optional<std::string> DES128DecryptBase64StrWithKey(const std::string& text, const std::string& key)
{
    if (!isStrictBase64(text))
        return std::nullopt;
    // Each of three failures gives null: text that is not strict Base64, a decipher failure, or
    // plain text that is not UTF-8.
    std::optional<std::string> plain = des128Decrypt(bytesFromBase64(text), key);
    if (!plain || !isUTF8(*plain))
        return std::nullopt;
    return plain;
}

std::optional<std::string> jsonData(const JsonFields& fields)
{
    rapidjson::StringBuffer buffer;
    // Validated: a text that is not UTF-8 makes no JSON, nor does a number that is not finite.
    rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::CrtAllocator,
        rapidjson::kWriteValidateEncodingFlag>
        writer(buffer);
    bool written = writer.StartObject();
    // The loop ends at the first write that fails, and the remaining fields are not written.
    for (auto it = fields.begin(); written && it != fields.end(); ++it) {
        const auto& [key, value] = *it;
        written = writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
        if (!written)
            break;
        if (const auto* integer = std::get_if<long long>(&value))
            written = writer.Int64(*integer);
        else if (const auto* number = std::get_if<double>(&value))
            written = writer.Double(*number);
        else if (const auto* flag = std::get_if<bool>(&value))
            written = writer.Bool(*flag);
        else {
            const std::string& text = std::get<std::string>(value);
            written = writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
        }
    }
    // EndObject is not attempted after a failed write. Either failure logs one fixed line and
    // gives null, which jsonString turns into the empty text.
    if (!written || !writer.EndObject()) {
        LKSystemLog("json封装错误：NSJSONSerialization #CREAT# fail");
        return std::nullopt;
    }
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string jsonString(const JsonFields& fields)
{
    return jsonData(fields).value_or(std::string());
}

bool dictionaryFromJsonData(const std::string& bytes, PlistValue& out)
{
    rapidjson::Document document;
    // Iterative parsing: a deeply nested reply cannot exhaust the stack.
    document.Parse<rapidjson::kParseIterativeFlag>(bytes.data(), bytes.size());
    // A top-level array or scalar is refused here even though toPlist could convert it.
    if (document.HasParseError() || !document.IsObject())
        return false;
    return toPlist(document, out, 0);
}

long long platformIntegerValue(const PlistValue* value)
{
    if (!value)
        return 0;
    switch (value->type()) {
    case PlistValue::Type::Boolean:
        return value->boolValue() ? 1 : 0;
    case PlistValue::Type::Integer:
        return value->integerValue();
    case PlistValue::Type::Real: {
        double number = value->realValue();
        // The negated range test also sends NaN to 0. Values beyond about ±9.2e18 give 0 instead
        // of a clamped value. Fractions truncate toward zero, so 3.9 gives 3 and -3.9 gives -3.
        if (!(number > -9.2e18 && number < 9.2e18))
            return 0;
        return static_cast<long long>(number);
    }
    // Leading white space and one sign are accepted, and parsing stops at the first non-digit. "
    // -42abc" gives -42, while "abc" or "" gives 0.
    case PlistValue::Type::String: {
        const std::string& text = value->text();
        size_t i = 0;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negative = text[i++] == '-';
        long long result = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            // The test runs before each digit is added. Once result exceeds 922337203685477579,
            // one more digit could overflow, so the value clamps to INT64_MAX or INT64_MIN by
            // sign.
            if (result > (INT64_MAX - 9) / 10)
                return negative ? INT64_MIN : INT64_MAX;
            result = result * 10 + (text[i] - '0');
        }
        return negative ? -result : result;
    }
    default:
        return 0;
    }
}

std::string platformStringValue(const PlistValue* value)
{
    if (!value)
        return std::string();
    if (value->isString())
        return value->text();
    if (value->isNumber())
        return value->numberText();
    return std::string();
}

} // namespace lark::account
