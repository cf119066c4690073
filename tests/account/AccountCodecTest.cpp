// The account layer's codecs: DES, MD5, Base64, request bodies, JSON replies, the platform's
// boolean reading, keyed archives and the channel configuration file.

#include "account/KeyedArchive.h"
#include "account/QM_ISexySDK.h"
#include "account/ZOLVChannelConfig.h"
#include "account/ZOLVExtensions.h"
#include "account/ZOLVNetInterfaceManager.h"
#include "platform/PlistValue.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>

using namespace lark;
using namespace lark::account;

namespace {

// Builds a {"CF$UID": index} dictionary, the form these archive tests use to refer to an entry of
// $objects by position.
PlistValue uidValue(long long index)
{
    PlistValue value = PlistValue::dictionary();
    value.append("CF$UID", PlistValue::integer(index));
    return value;
}

// A keyed archive of the dictionary under the top key.
std::string archiveXml(const PlistValue& dictionary, const std::string& topKey)
{
    PlistValue archive = KeyedArchive::archiveStringDictionary(dictionary);
    PlistValue renamed = PlistValue::dictionary();
    // Copies the archive's entries in order. $top is replaced by a dictionary whose only key is
    // topKey, referring to object 1, so a reader that looks for any other top key fails.
    for (size_t i = 0; i < archive.count(); ++i) {
        if (archive.keyAt(i) == "$top") {
            PlistValue top = PlistValue::dictionary();
            top.append(topKey, uidValue(1));
            renamed.append("$top", top);
        } else {
            renamed.append(archive.keyAt(i), archive.itemAt(i));
        }
    }
    std::string xml;
    renamed.writeXml(xml);
    return xml;
}

// Builds a bare archive with $top holding "root" pointing at index top, and the given $objects.
// The callers put the "$null" string at index 0.
PlistValue archiveOf(PlistValue objects, long long top)
{
    PlistValue archive = PlistValue::dictionary();
    PlistValue topDict = PlistValue::dictionary();
    topDict.append("root", uidValue(top));
    archive.append("$top", topDict);
    archive.append("$objects", std::move(objects));
    return archive;
}

// Holds appid, orientation and, unless withKey is false, appkey; false builds the "no appkey"
// failure case.
PlistValue configDictionary(bool withKey = true)
{
    PlistValue config = PlistValue::dictionary();
    config.append("appid", PlistValue::string("100200"));
    if (withKey)
        config.append("appkey", PlistValue::string("store-key"));
    config.append("orientation", PlistValue::string("2"));
    return config;
}

// Writes two lowercase digits per byte, high nibble first; for example 0xba becomes "ba".
std::string hex(const std::string& bytes)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

} // namespace

TEST(AccountCodec, DesMatchesTheStandardCipherAndChecksItsPadding)
{
    // openssl enc -des-ecb -K 3132333435363738 of "hello".
    EXPECT_EQ(hex(*des128Encrypt("hello", "12345678")), "ba16c6a0257125af");
    // A key beyond 8 bytes uses its first 8; a shorter one is filled with zero bytes.
    EXPECT_EQ(*des128Encrypt("hello", "12345678-and-more"), *des128Encrypt("hello", "12345678"));
    // The short key "abc" must act exactly like "abc" followed by five zero bytes. The length is
    // given explicitly so the zero bytes are not taken as a terminator.
    EXPECT_EQ(*des128Encrypt("hello", "abc"), *des128Encrypt("hello", std::string("abc\0\0\0\0\0", 8)));
    // These are 31 bytes with an embedded zero byte, kept by the explicit length; the round trip
    // must bring back every byte.
    std::string plain("zero \0 bytes and a full block!!", 31);
    EXPECT_EQ(*des128Decrypt(*des128Encrypt(plain, "k"), "k"), plain);
    // Empty plain text still encrypts to one full 8-byte block.
    EXPECT_EQ(des128Encrypt("", "k")->size(), 8u);

    // Cipher text must be a non-empty multiple of 8 bytes: 7 bytes and 0 bytes are both refused.
    EXPECT_FALSE(des128Decrypt("1234567", "12345678")) << "not a whole block";
    EXPECT_FALSE(des128Decrypt(std::string(), "12345678"));
    // A wrong key leaves a padding that does not check out (for this text).
    EXPECT_FALSE(des128Decrypt(*des128Encrypt("hello", "12345678"), "87654321"));
}

TEST(AccountCodec, TextHelpers)
{
    // For empty input md5String returns an empty string rather than a digest.
    EXPECT_EQ(md5String(""), "") << "not the MD5 of nothing";
    EXPECT_EQ(md5String("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(base64String(""), "");
    // The bytes fb ff split into 6-bit groups 111110, 111111, 1111(00), which give '+', '/', '8'
    // and one '=' fill. This covers both of the alphabet's last two characters.
    EXPECT_EQ(base64String("\xfb\xff"), "+/8=");
    EXPECT_EQ(bytesFromBase64("+/8="), "\xfb\xff");
}

TEST(AccountCodec, Base64AndDesTexts)
{
    const struct {
        std::string text;
        std::string expected;
        const char* why;
    } decoded[] = {
        { "aGVsbG8=", "hello", "text" },
        { "w6k=", "\xc3\xa9", "UTF-8 text" },
        { "", "", "nothing" },
        { "/w==", "", "not UTF-8" },
        { "aGVsbG8", "", "not whole groups" },
        { "aGV*bG8=", "", "outside the alphabet" },
        { "aGVsbG8=\n", "", "a line break" },
        { "aG=sbG8=", "", "fill inside" },
    };
    // An empty result stands for every refusal as well as for empty input, so only the expected
    // text tells the cases apart.
    for (const auto& [text, expected, why] : decoded)
        EXPECT_EQ(stringFromBase64String(text), expected) << why;

    // openssl enc -des-ecb -K 3132333435363738 -a of "hello".
    EXPECT_EQ(base64FromDES128Encrypt("hello", "12345678"), "uhbGoCVxJa8=");
    // Decryption returns optional text, which is empty when the Base64, the block size, the
    // padding or the UTF-8 check fails.
    EXPECT_EQ(DES128DecryptBase64StrWithKey("uhbGoCVxJa8=", "12345678"), std::optional<std::string>("hello"));
    EXPECT_EQ(DES128DecryptBase64StrWithKey(base64FromDES128Encrypt("\xc3\xa9t\xc3\xa9", "k"), "k"),
        std::optional<std::string>("\xc3\xa9t\xc3\xa9"));
    // "aGVsbG8=" decodes to the 5 bytes "hello", which is not a whole 8-byte block.
    const std::pair<std::string, std::string> refused[] = {
        { "uhbGoCVxJa8=", "87654321" }, // a wrong key: the padding does not check out
        { "uhbGoCVxJa8", "12345678" }, // not Base64
        { "aGVsbG8=", "12345678" }, // not a whole block
        { base64FromDES128Encrypt("\xff\xfe", "12345678"), "12345678" }, // not UTF-8
    };
    for (const auto& [text, key] : refused)
        EXPECT_EQ(DES128DecryptBase64StrWithKey(text, key), std::nullopt) << text;
}

TEST(AccountCodec, JsonOfFieldsOrNothing)
{
    const JsonFields fields = { { "a", 1LL }, { "s", std::string("x\"y") }, { "t", true }, { "r", 0.5 } };
    // Keys come out sorted (a, r, s, t) whatever the order they were given in, with no spaces, and
    // the quote inside the string is escaped.
    EXPECT_EQ(jsonData(fields), std::optional<std::string>(R"({"a":1,"r":0.5,"s":"x\"y","t":true})"));
    EXPECT_EQ(jsonString(fields), *jsonData(fields));
    // Each entry holds one value JSON cannot carry: a byte that is not UTF-8 in a value or in a
    // key, NaN, or infinity.
    const JsonFields notJson[] = {
        { { "s", std::string("\xff") } },
        { { "\xc3", 1LL } },
        { { "r", std::numeric_limits<double>::quiet_NaN() } },
        { { "r", std::numeric_limits<double>::infinity() } },
    };
    for (const JsonFields& bad : notJson) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(jsonData(bad), std::nullopt);
        EXPECT_EQ(jsonString(bad), "");
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("json封装错误：NSJSONSerialization #CREAT# fail"), std::string::npos) << log;
    }
}

TEST(AccountCodec, RequestBodyEscapesPlusAndSignsWhatItSends)
{
    // Find fields whose cipher text's Base64 holds "+", "/" and "=".
    JsonFields fields;
    std::string body;
    // Tries up to 500 values of n until the body holds both an escaped '+' and a raw '/'. After
    // the loop, only "%2B" is required.
    for (int i = 0; i < 500; ++i) {
        fields = { { "n", static_cast<long long>(i) }, { "debug", true }, { "s", std::string("x") } };
        body = ZOLVNetInterfaceManager::requestBody(fields, "C0DE", "12345678");
        if (body.find("%2B") != std::string::npos && body.find('/') != std::string::npos)
            break;
    }
    ASSERT_NE(body.find("%2B"), std::string::npos);
    EXPECT_EQ(body.find('+'), std::string::npos);
    // "&product_code=C0DE&sign=" is 24 characters, so code + 18 ends right after "C0DE" and code +
    // 24 is where the signature starts. The signature is the MD5 of everything before "&sign=",
    // followed by "&" and the key.
    size_t code = body.find("&product_code=C0DE&sign=");
    ASSERT_NE(code, std::string::npos);
    std::string form = body.substr(0, code + 18);
    EXPECT_EQ(body.substr(code + 24), md5String(form + "&12345678"));
    // The cipher text lies between the body's first 10 characters and "&product_code".
    std::string encrypted = form.substr(10, code - 10);
    std::string json;
    size_t at = 0;
    std::string restored;
    // Only "%2B" is turned back into '+'. '/' and '=' are sent unescaped, which is why the search
    // above finds a raw '/'.
    while ((at = encrypted.find("%2B")) != std::string::npos)
        encrypted.replace(at, 3, "+");
    json = *des128Decrypt(bytesFromBase64(encrypted), "12345678");
    PlistValue parsed;
    ASSERT_TRUE(dictionaryFromJsonData(json, parsed));
    EXPECT_EQ(json.find(' '), std::string::npos) << "compact JSON";
    EXPECT_TRUE(parsed.find("debug")->boolValue());
}

TEST(AccountCodec, RepliesMustBeOneJsonObject)
{
    struct Case {
        const char* text;
        bool accepted;
    };
    // Whitespace around a single object is accepted. Arrays, bare strings, HTML, trailing text,
    // empty input and cut-off objects are refused.
    const Case cases[] = {
        { R"({"result": true, "data": {"uid": 7, "n": null}})", true },
        { "  {}  ", true },
        { "[1, 2]", false },
        { "\"text\"", false },
        { "<html>Internal error</html>", false },
        { "{\"a\": 1} trailing", false },
        { "", false },
        { "{\"a\": ", false },
    };
    for (const Case& c : cases) {
        PlistValue out;
        EXPECT_EQ(dictionaryFromJsonData(c.text, out), c.accepted) << c.text;
    }
    std::string deep(100000, '[');
    PlistValue out;
    // An object whose value opens 100000 arrays and never closes them must still come back false.
    EXPECT_FALSE(dictionaryFromJsonData("{\"a\":" + deep, out));
    ASSERT_TRUE(dictionaryFromJsonData(R"({"data": {"uid": 7, "n": null}})", out));
    // Members whose value is null are left out, so find returns null for "n".
    EXPECT_FALSE(out.find("data")->find("n")) << "nulls are left out";
}

TEST(AccountCodec, PlatformBooleanOfAReplyEntry)
{
    struct Case {
        PlistValue value;
        bool expected;
    };
    // Strings are read as words or numbers. Leading spaces, a sign and leading zeros are allowed,
    // so "-007" is true and "000" false. Words outside the known set, such as "ok", are false, and
    // so are containers.
    const Case cases[] = {
        { PlistValue::boolean(true), true },
        { PlistValue::boolean(false), false },
        { PlistValue::integer(2), true },
        { PlistValue::integer(0), false },
        { PlistValue::real(0.5), true },
        { PlistValue::real(0.0), false },
        { PlistValue::string("YES"), true },
        { PlistValue::string("yes"), true },
        { PlistValue::string("true"), true },
        { PlistValue::string("  T"), true },
        { PlistValue::string("-007"), true },
        { PlistValue::string("+0009"), true },
        { PlistValue::string("0"), false },
        { PlistValue::string("000"), false },
        { PlistValue::string("false"), false },
        { PlistValue::string("no"), false },
        { PlistValue::string(""), false },
        { PlistValue::string("ok"), false },
        { PlistValue::dictionary(), false },
        { PlistValue::array(), false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(plistBoolValue(&c.value), c.expected) << c.value.text() << c.value.numberText();
    // A null entry reads as false.
    EXPECT_FALSE(plistBoolValue(nullptr));
}

TEST(AccountCodec, LoginQueryValuesEscapeOnlyWhatBreaksTheQuery)
{
    // Unreserved characters and '/', ':' and '?' are kept. '&', '=', '%', '+', space, '#', control
    // bytes and each non-ASCII byte become uppercase percent escapes.
    const std::pair<std::string, std::string> cases[] = {
        { "abc-123_.~/:?", "abc-123_.~/:?" },
        { "a&b=c", "a%26b%3Dc" },
        { "50%+1 #2", "50%25%2B1%20%232" },
        { "line\nfeed\x7f", "line%0Afeed%7F" },
        { "\xc3\xa9", "%C3%A9" },
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(QM_ISexySDK_Kelvarin::escapeQueryValue(value), expected);
}

TEST(KeyedArchiveDecoder, DecodesNestedObjectsAndRefusesBrokenReferences)
{
    PlistValue dictionary = configDictionary();
    PlistValue archive = KeyedArchive::archiveStringDictionary(dictionary);
    PlistValue out;
    std::string error;
    ASSERT_TRUE(KeyedArchive::decodeTop(archive, "root", out, error)) << error;
    EXPECT_EQ(out.find("appkey")->text(), "store-key");
    // An archive from archiveStringDictionary decodes under "root" but has no "config" key.
    EXPECT_FALSE(KeyedArchive::decodeTop(archive, "config", out, error));

    // An array that holds a number, a string object and a dictionary.
    auto arrayArchive = [](PlistValue items) {
        // The objects are "$null", the array (index 1, the root), 42 (index 2) and a string object
        // (index 3), so the items refer to 2 and 3.
        PlistValue objects = PlistValue::array();
        objects.append(PlistValue::string("$null"));
        PlistValue array = PlistValue::dictionary();
        array.append("NS.objects", std::move(items));
        objects.append(std::move(array));
        objects.append(PlistValue::integer(42));
        PlistValue text = PlistValue::dictionary();
        text.append("NS.string", PlistValue::string("hi"));
        objects.append(std::move(text));
        return archiveOf(std::move(objects), 1);
    };
    PlistValue items = PlistValue::array();
    items.append(uidValue(2));
    items.append(uidValue(3));
    ASSERT_TRUE(KeyedArchive::decodeTop(arrayArchive(items), "root", out, error)) << error;
    ASSERT_EQ(out.count(), 2u);
    EXPECT_EQ(out.itemAt(0).integerValue(), 42);
    // The string object decodes to its plain text rather than to a dictionary.
    EXPECT_EQ(out.itemAt(1).text(), "hi");

    struct Bad {
        const char* what;
        long long reference;
    };
    // Reference 9 is past the four objects, 0 is the $null slot, and 1 is the array itself, a
    // cycle. Each must fail with a message.
    for (const Bad& bad : { Bad { "out of range", 9 }, Bad { "the null object", 0 }, Bad { "itself", 1 } }) {
        PlistValue badItems = PlistValue::array();
        badItems.append(uidValue(bad.reference));
        EXPECT_FALSE(KeyedArchive::decodeTop(arrayArchive(badItems), "root", out, error)) << bad.what;
        EXPECT_FALSE(error.empty());
    }
    PlistValue notUid = PlistValue::array();
    notUid.append(PlistValue::string("x"));
    // An item that is not a UID dictionary is refused.
    EXPECT_FALSE(KeyedArchive::decodeTop(arrayArchive(notUid), "root", out, error));
    EXPECT_FALSE(KeyedArchive::decodeTop(PlistValue::dictionary(), "root", out, error));
    EXPECT_EQ(error, "not a keyed archive");
}

TEST(KeyedArchiveDecoder, BoundsNestingAndSharedExpansion)
{
    // A chain of arrays deeper than the limit.
    PlistValue objects = PlistValue::array();
    objects.append(PlistValue::string("$null"));
    // Each of kMaxDepth + 5 arrays refers to the next one, and the last is empty; the decoder must
    // stop at its depth limit.
    for (int i = 1; i <= KeyedArchive::kMaxDepth + 5; ++i) {
        PlistValue array = PlistValue::dictionary();
        PlistValue items = PlistValue::array();
        if (i < KeyedArchive::kMaxDepth + 5)
            items.append(uidValue(i + 1));
        array.append("NS.objects", items);
        objects.append(array);
    }
    PlistValue out;
    std::string error;
    EXPECT_FALSE(KeyedArchive::decodeTop(archiveOf(objects, 1), "root", out, error));
    EXPECT_EQ(error, "the objects nest too deep");

    // Each level refers twice to the next: 2^40 values if expanded.
    PlistValue shared = PlistValue::array();
    shared.append(PlistValue::string("$null"));
    for (int i = 1; i <= 40; ++i) {
        PlistValue array = PlistValue::dictionary();
        PlistValue items = PlistValue::array();
        if (i < 40) {
            // The two references to the same next level share one object, so the archive stays
            // small while the expansion doubles at each step.
            items.append(uidValue(i + 1));
            items.append(uidValue(i + 1));
        }
        array.append("NS.objects", items);
        shared.append(array);
    }
    EXPECT_FALSE(KeyedArchive::decodeTop(archiveOf(shared, 1), "root", out, error));
    EXPECT_EQ(error, "the archive decodes to too many values");
}

TEST(ChannelConfigReader, ReadsBothFormsAndExplainsFailures)
{
    PlistValue out;
    std::string error;
    std::string plainXml;
    configDictionary().writeXml(plainXml);
    // Plain XML that has an appid is read as it stands, and the key is not used.
    ASSERT_TRUE(readChannelConfig(plainXml, "unused", out, error)) << error;
    EXPECT_EQ(out.find("appid")->text(), "100200");

    // The enciphered form is DES over a keyed archive whose top key is "config".
    std::string enciphered = *des128Encrypt(archiveXml(configDictionary(), "config"), "cfg-key");
    ASSERT_TRUE(readChannelConfig(enciphered, "cfg-key", out, error)) << error;
    EXPECT_EQ(out.find("appkey")->text(), "store-key");

    struct Case {
        const char* what;
        std::string bytes;
        const char* key;
        const char* error;
    };
    std::string withoutAppid;
    PlistValue noAppid = PlistValue::dictionary();
    noAppid.append("appkey", PlistValue::string("k"));
    noAppid.writeXml(withoutAppid);
    const Case cases[] = {
        { "a dictionary without appid is taken as cipher text", withoutAppid, "cfg-key", "it cannot be deciphered" },
        { "wrong key", enciphered, "other-k", "" },
        { "not an archive", *des128Encrypt("plain words", "cfg-key"), "cfg-key",
            "its plain text is not a keyed archive" },
        { "no config", *des128Encrypt(archiveXml(configDictionary(), "root"), "cfg-key"), "cfg-key",
            "the archive has no \"config\"" },
        { "no appkey", *des128Encrypt(archiveXml(configDictionary(false), "config"), "cfg-key"), "cfg-key",
            "it has no \"appkey\"" },
    };
    for (const Case& c : cases) {
        error.clear();
        EXPECT_FALSE(readChannelConfig(c.bytes, c.key, out, error)) << c.what;
        // An empty expected error, as in the wrong-key case, only requires that some message was
        // set.
        if (c.error[0])
            EXPECT_EQ(error, c.error) << c.what;
        else
            EXPECT_FALSE(error.empty()) << c.what;
    }
}
