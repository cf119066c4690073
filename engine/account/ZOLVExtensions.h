#pragma once
// The account SDK's helpers for strings, bytes and dictionaries: MD5 and Base64 text, DES in ECB
// mode with PKCS#7 padding, and compact JSON. DES and MD5 are what the account server speaks: they
// hide the request from a casual look and protect nothing.

#include "platform/LKNativeNotificationCenter.h"

#include <optional>
#include <string>

namespace lark {
class PlistValue;
}

namespace lark::account {

// Request fields: integers, numbers, booleans and strings by key.
using JsonFields = LKUserInfo;

// 32 lower-case hexadecimal digits of the MD5 of the bytes; the empty text gives the empty text.
std::string md5String(const std::string& text);
// Standard Base64 without line breaks; the empty text gives the empty text.
std::string base64String(const std::string& bytes);
// Decodes standard Base64 up to the first character outside the alphabet.
std::string bytesFromBase64(const std::string& text);
// Standard Base64 (whole groups of four, "=" only to fill the last) read as UTF-8 text; the empty
// text for anything else.
std::string stringFromBase64String(const std::string& text);

// DES, ECB mode, PKCS#7 padding. The key is its first 8 bytes, filled up with zero bytes. Null when
// the cipher fails (for deciphering: a length that is not a multiple of 8, or a bad padding).
std::optional<std::string> des128Encrypt(const std::string& bytes, const std::string& key);
std::optional<std::string> des128Decrypt(const std::string& bytes, const std::string& key);
// Standard Base64 of the cipher text of the text; empty when the cipher fails.
std::string base64FromDES128Encrypt(const std::string& text, const std::string& key);
// The same with every "+" written "%2B" ("/" and "=" stay).
std::string urlEncodeFromBase64StrOfDES128Encrypt(const std::string& text, const std::string& key);
// Standard Base64 (as stringFromBase64String reads it) deciphered and read as UTF-8 text; null when
// any of the three fails.
std::optional<std::string> DES128DecryptBase64StrWithKey(const std::string& text, const std::string& key);

// Compact JSON of the fields as bytes; null, with a log line, when they are not JSON (a string or
// key that is not UTF-8, a number that is not finite).
std::optional<std::string> jsonData(const JsonFields& fields);
// The same as text; empty when they are not JSON.
std::string jsonString(const JsonFields& fields);
// A JSON object as a dictionary (nulls left out); false when the bytes are not one JSON object or
// nest deeper than PlistValue::kMaxDepth.
bool dictionaryFromJsonData(const std::string& bytes, PlistValue& out);

// The integer value of an entry: a number, or the leading decimal digits of a string; 0 otherwise.
long long platformIntegerValue(const PlistValue* value);
// The text of a string entry, the decimal text of a number; empty otherwise.
std::string platformStringValue(const PlistValue* value);

} // namespace lark::account
