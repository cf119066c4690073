// Detached package signatures: their text, what they cover, and the signing tool.

#include "PeerProcess.h"
#include "TemporaryFolder.h"
#include "UpdateSigner.h"

#include "net/UpdateSignature.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using lark::net::UpdateSignature;
using lark::tools::UpdateSigner;

namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string readSigned(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// 64 bytes take 88 base64 characters: 21 groups of three bytes give 84 characters, and the last
// byte gives two characters plus "==". Whitespace around the text and trailing newlines are
// allowed. Any other length, padding, alphabet or inner space is refused.
TEST(UpdateSignatureTest, SignatureTextIsExactlySixtyFourBytesOfBase64)
{
    // A non-zero last byte written the canonical way. The R case below has the same length but
    // sets bits past the last byte, and is refused.
    const std::string canonical = std::string(85, 'A') + "Q==";
    const std::string zeros = std::string(86, 'A') + "==";
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        { zeros, true },
        { canonical, true },
        { "  " + zeros + "\r\n", true },
        { zeros + "\n\n", true },
        { std::string(85, 'A') + "R==", false }, // bits beyond the last byte
        { std::string(86, 'A') + "=", false },
        { std::string(86, 'A'), false },
        { std::string(87, 'A') + "==", false },
        { std::string(84, 'A') + "====", false },
        { std::string(85, 'A') + "-==", false },
        { std::string(40, 'A') + " " + std::string(46, 'A') + "==", false },
        { "", false },
    };
    for (const auto& c : cases) {
        // parseSignature fills a fixed 64-byte buffer.
        unsigned char signature[64];
        EXPECT_EQ(UpdateSignature::parseSignature(c.text, signature), c.valid) << c.text;
    }
    unsigned char key[32];
    // A public key is 32 bytes, which is 43 characters and one "=". The 88-character signature
    // text is refused as a key.
    EXPECT_TRUE(UpdateSignature::parsePublicKey(std::string(43, 'A') + "=", key));
    EXPECT_FALSE(UpdateSignature::parsePublicKey(zeros, key));
}

TEST(UpdateSignatureTest, CoversTheVersionTextAndThePackage)
{
    TemporaryFolder folder;
    const std::string package = folder.write("p.zip", "package bytes");
    // fileSHA256 returns lowercase hex, or an empty string for a file it cannot read.
    EXPECT_EQ(UpdateSignature::fileSHA256(package), "2e547448dcd0f2fcd9dbc386d33f1553369883451898177559bcf3e3b1083d16");
    EXPECT_EQ(UpdateSignature::fileSHA256(folder / "missing"), "");
    // The signed message is a fixed first line, the version text as given, an empty line, and the
    // package hash. The version's own newline is kept, which is why "v2" and "v2\n" give different
    // messages below.
    EXPECT_EQ(UpdateSignature::signedMessage("v2\n", "ab"), "lark-update-1\nv2\n\nab");

    const std::string privateKey = UpdateSigner::generatePrivateKey();
    const std::string publicKey = UpdateSigner::publicKeyOf(privateKey);
    // 44 characters is a 32-byte key in base64.
    ASSERT_EQ(publicKey.size(), 44u);
    const std::string signature = UpdateSigner::sign(privateKey, "v2\n", package);
    // One character more than the 88 of a 64-byte signature.
    ASSERT_EQ(signature.size(), 89u);
    EXPECT_TRUE(UpdateSignature::verifyPackage(publicKey, "v2\n", package, signature));

    const std::string otherKey = UpdateSigner::publicKeyOf(UpdateSigner::generatePrivateKey());
    const std::string tampered = folder.write("t.zip", "package bytez");
    std::string flipped = signature;
    // Swaps one character inside the base64 text, so the signature still parses but its bytes
    // differ.
    flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
    const struct {
        const char* name;
        std::string key;
        std::string version;
        std::string package;
        std::string signature;
    } cases[] = {
        { "another version text", publicKey, "v2", package, signature },
        { "another package", publicKey, "v2\n", tampered, signature },
        { "another key", otherKey, "v2\n", package, signature },
        { "a changed signature", publicKey, "v2\n", package, flipped },
        { "no signature", publicKey, "v2\n", package, "" },
        { "no key", "", "v2\n", package, signature },
        { "no package", publicKey, "v2\n", folder / "missing", signature },
    };
    // Each case changes exactly one input of the valid call above, and every case must fail.
    for (const auto& c : cases)
        EXPECT_FALSE(UpdateSignature::verifyPackage(c.key, c.version, c.package, c.signature)) << c.name;
}

// Runs the signing tool as its own process. keygen writes a key file and prints its public key,
// and sign writes <package>.sig next to the package. The exit codes for misuse are checked at the
// end.
TEST(UpdateSignatureTest, TheToolSignsWhatTheUpdaterChecks)
{
    TemporaryFolder folder;
    const std::string key = folder / "key.pem";
    const std::string version = folder.write("version", "1.0.7\n");
    const std::string package = folder.write("pkg.zip", "zip bytes");
    // The keygen run's standard output goes to this file. The program and paths reach the shell
    // script as $0, $1 and $2, so the shell parses none of them as code.
    const std::string printed = folder / "out.txt";
    // The tool prints the public key; the test reads it through a shell-free redirect.
    ASSERT_EQ(lark::testing::runProgram({ "/bin/sh", "-c", "\"$0\" keygen \"$1\" > \"$2\"", LARK_SIGN_UPDATE_PROGRAM, key, printed }), 0);
    // Reads the printed public key back from the redirected output.
    std::string publicKey = readSigned(printed);
    // 44 key characters plus the newline the tool prints.
    ASSERT_EQ(publicKey.size(), 45u);
    // The printed key must be the one derived from the key file keygen just wrote.
    EXPECT_EQ(publicKey, UpdateSigner::publicKeyOf(readSigned(key)) + "\n");
    // An existing key is never overwritten.
    EXPECT_EQ(lark::testing::runProgram({ LARK_SIGN_UPDATE_PROGRAM, "keygen", key }), 1);
    // Output of sign is thrown away; the signature itself is read back from package + ".sig".
    ASSERT_EQ(lark::testing::runProgram({ "/bin/sh", "-c", "\"$0\" sign \"$1\" \"$2\" \"$3\" > /dev/null", LARK_SIGN_UPDATE_PROGRAM, key, version, package }), 0);
    // The version text given here must match the version file's contents, newline included, for
    // verification to pass.
    EXPECT_TRUE(UpdateSignature::verifyPackage(publicKey, "1.0.7\n", package, readSigned(package + ".sig")));
    // sign given only a key exits with 2, while keygen over an existing key and pubkey given a
    // file that is not a key exit with 1.
    EXPECT_EQ(lark::testing::runProgram({ LARK_SIGN_UPDATE_PROGRAM, "sign", key }), 2);
    EXPECT_EQ(lark::testing::runProgram({ LARK_SIGN_UPDATE_PROGRAM, "pubkey", version }), 1);
}

} // namespace
