/*
 * Tests the lark ZipUtils inflaters, both in memory and from files, against streams built here
 * with zlib's own deflate. The helpers make pseudo-random compressible bytes, deflate them as a
 * zlib or gzip stream (optionally against a preset dictionary), and wrap a payload in an LKZ
 * container header. The tests check the inflated bytes, the returned zlib code or length, and that
 * every failure leaves a null buffer and a zero length. Through peakGrowthOf they also check that
 * a large size hint or a lying LKZ header does not cause an allocation of the size it claims. The
 * file fixture clears the XXTEA key and sign and purges LKFileUtils after each test, so a key set
 * by one test never reaches the next.
 */
#include "PeakMemory.h"
#include "TemporaryFolder.h"
#include "lark.h"

#include <gtest/gtest.h>

#include <zlib.h>

using namespace lark;

namespace {

// Compressible but not trivial bytes.
std::string sampleBytes(size_t length)
{
    std::string bytes(length, '\0');
    // The fixed seed makes two calls with the same length return identical bytes, which is what
    // lets a test compare the inflated output with a freshly built sample.
    unsigned int state = 12345;
    for (size_t i = 0; i < length; ++i) {
        // This is a linear congruential step; unsigned arithmetic wraps modulo 2^32 by definition.
        // Bits 16 to 18 then pick one of eight letters, so the text uses an eight-symbol alphabet
        // that deflate shrinks well but not to a single run.
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<char>("abcdefgh"[(state >> 16) & 7]);
    }
    return bytes;
}

// windowBits 15 gives a zlib stream, 31 a gzip one.
std::string deflateBytes(const std::string& data, int windowBits = 15, const std::string& dictionary = "")
{
    z_stream stream {};
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // A preset dictionary sets the FDICT flag in the zlib header. An inflater that supplies no
    // dictionary cannot decode such a stream; the "needs a dictionary" case expects this to
    // surface as Z_DATA_ERROR.
    if (!dictionary.empty())
        deflateSetDictionary(
            &stream, reinterpret_cast<const Bytef*>(dictionary.data()), static_cast<uInt>(dictionary.size()));
    // deflateBound gives the worst-case output size for the whole input, so one deflate call with
    // Z_FINISH completes in this buffer; 32 spare bytes are added on top.
    std::string out(deflateBound(&stream, data.size()) + 32, '\0');
    // In the classic zlib API next_in is non-const, hence the const_cast; deflate only reads
    // through it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // total_out counts the bytes actually written, which trims the spare room off the end.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

const unsigned char* zipBytesOf(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// The container is a 4-byte signature, then 12 header bytes: a big-endian 16-bit compression type,
// a 16-bit version, four zero bytes, and a 32-bit declared inflated length, followed by the
// payload. For example, a length of 5000 (0x1388) is written as the bytes 00 00 13 88.
std::string lkzFile(const char* signature, unsigned int type, unsigned int version, unsigned long length,
    const std::string& payload)
{
    std::string file(signature, 4);
    const unsigned char header[12]
        = { static_cast<unsigned char>(type >> 8), static_cast<unsigned char>(type),
              static_cast<unsigned char>(version >> 8), static_cast<unsigned char>(version), 0, 0, 0, 0,
              static_cast<unsigned char>(length >> 24), static_cast<unsigned char>(length >> 16),
              static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length) };
    file.append(reinterpret_cast<const char*>(header), sizeof(header));
    return file + payload;
}

// The 262144-byte hint is below the 300000 bytes the stream holds, so the inflater has to grow its
// buffer once. The reported length must still be the exact count, not the size of the grown
// buffer.
TEST(InflateMemoryTest, GrowsByDoublingFromTheHint)
{
    const std::string plain = sampleBytes(300000);
    const std::string packed = deflateBytes(plain);
    unsigned char* out = nullptr;
    unsigned int length = 0;
    ASSERT_EQ(
        ZipUtils::lkInflateMemoryWithHint(zipBytesOf(packed), packed.size(), &out, &length, 256 * 1024), Z_OK);
    EXPECT_EQ(length, 300000u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), length), plain);
    delete[] out;
}

TEST(InflateMemoryTest, ZlibAndGzipAtAnyHint)
{
    const std::string plain = sampleBytes(70000);
    for (int windowBits : { 15, 31 }) {
        const std::string packed = deflateBytes(plain, windowBits);
        // The hints cover values below any output (0 and 1), one partway up, the exact size, and a
        // value well above it. Every one of them must give the same bytes.
        for (unsigned int hint : { 0u, 1u, 1000u, 70000u, 1u << 20 }) {
            unsigned char* out = nullptr;
            unsigned int length = 0;
            ASSERT_EQ(
                ZipUtils::lkInflateMemoryWithHint(zipBytesOf(packed), packed.size(), &out, &length, hint), Z_OK)
                << windowBits << " " << hint;
            EXPECT_EQ(std::string(reinterpret_cast<char*>(out), length), plain);
            delete[] out;
        }
        unsigned char* out = nullptr;
        // The overload without a length pointer returns the inflated length itself, here 70000.
        ASSERT_EQ(ZipUtils::lkInflateMemory(zipBytesOf(packed), packed.size(), &out), 70000);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 70000), plain);
        delete[] out;
    }
}

TEST(InflateMemoryTest, ALimitKeepsOnlyTheFirstBytes)
{
    const std::string plain = sampleBytes(70000);
    const std::string packed = deflateBytes(plain, 31);
    // Each case gives a hint, a limit, and the expected length. A limit above the stream (70001)
    // still gives only the 70000 bytes it holds, and a limit of 0 gives an empty result with Z_OK.
    const struct {
        unsigned int hint, limit, length;
    } cases[] = {
        { 16, 100, 100 },
        { 1u << 20, 100, 100 },
        { 0, 69999, 69999 },
        { 16, 70000, 70000 },
        { 16, 70001, 70000 },
        { 16, 0, 0 },
    };
    for (const auto& c : cases) {
        unsigned char* out = nullptr;
        unsigned int length = 0;
        ASSERT_EQ(ZipUtils::lkInflateMemoryWithLimit(zipBytesOf(packed), packed.size(), &out, &length, c.hint, c.limit),
            Z_OK)
            << c.limit;
        EXPECT_EQ(length, c.length) << c.limit;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), length), plain.substr(0, c.length)) << c.limit;
        delete[] out;
    }
    // out and length are preset to junk so the test can see that a failing call overwrites them
    // with nullptr and 0.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    unsigned int length = 99;
    EXPECT_EQ(ZipUtils::lkInflateMemoryWithLimit(zipBytesOf("garbage"), 7, &out, &length, 16, 100), Z_DATA_ERROR);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(length, 0u);
}

// Far below what the lying inputs below claim.
constexpr size_t kSmallGrowth = 32u << 20;

TEST(InflateMemoryTest, AllocatesNoMoreThanTheInputCanFill)
{
    const std::string plain = sampleBytes(1000);
    const std::string packed = deflateBytes(plain);
    // A hint of 1 GiB for a stream of a few hundred bytes.
    const size_t grown = peakGrowthOf([&] {
        unsigned char* out = nullptr;
        unsigned int length = 0;
        ZipUtils::lkInflateMemoryWithHint(zipBytesOf(packed), packed.size(), &out, &length, 1u << 30);
        delete[] out;
    });
    EXPECT_LT(grown, kSmallGrowth);

    unsigned char* out = nullptr;
    unsigned int length = 0;
    ASSERT_EQ(
        ZipUtils::lkInflateMemoryWithHint(zipBytesOf(packed), packed.size(), &out, &length, 1u << 30), Z_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), length), plain);
    delete[] out;
}

TEST(InflateMemoryTest, BoundOfWhatDeflateDataCanGive)
{
    // 1032 inflated bytes for each compressed one is deflate's best; a real stream stays below it.
    const std::string zeros(1 << 20, '\0');
    const std::string packed = deflateBytes(zeros);
    // A 1 MiB run of zeros deflates to a small stream; the bound, at up to 1032 bytes per
    // compressed byte, must still cover the full 1048576.
    EXPECT_GE(ZipUtils::inflatedLengthBound(packed.size()), zeros.size());
    // An empty input still gets a floor of 64 bytes, and a huge input saturates at SIZE_MAX rather
    // than wrapping around on the multiplication.
    EXPECT_EQ(ZipUtils::inflatedLengthBound(0), 64u);
    EXPECT_EQ(ZipUtils::inflatedLengthBound(SIZE_MAX / 2), SIZE_MAX);
}

TEST(InflateMemoryTest, EmptyStreamGivesLengthZero)
{
    // Even an empty input deflates to a complete stream: a header, an empty final block, and a
    // checksum. Inflating it gives Z_OK, a length of 0, and a non-null buffer, so the caller's
    // delete[] runs as usual.
    const std::string packed = deflateBytes("");
    unsigned char* out = nullptr;
    unsigned int length = 99;
    EXPECT_EQ(ZipUtils::lkInflateMemoryWithHint(zipBytesOf(packed), packed.size(), &out, &length, 16), Z_OK);
    EXPECT_EQ(length, 0u);
    EXPECT_NE(out, nullptr);
    delete[] out;
}

TEST(InflateMemoryTest, FailuresGiveTheZlibCodeAndNoBuffer)
{
    const std::string packed = deflateBytes(sampleBytes(50000));
    std::string corrupt = packed;
    // Zeroing the first byte breaks the zlib header check, so inflate rejects the stream at its
    // very start.
    corrupt[0] = 0;
    const struct {
        const char* what;
        std::string input;
        int code;
    } cases[] = {
        { "truncated", packed.substr(0, packed.size() / 2), Z_BUF_ERROR },
        { "no trailer", packed.substr(0, packed.size() - 2), Z_BUF_ERROR },
        { "empty input", "", Z_BUF_ERROR },
        { "bad header", corrupt, Z_DATA_ERROR },
        { "garbage", "this is no zlib stream at all", Z_DATA_ERROR },
        { "needs a dictionary", deflateBytes("abcabcabc", 15, "abc"), Z_DATA_ERROR },
    };
    for (const auto& c : cases) {
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        unsigned int length = 99;
        EXPECT_EQ(
            ZipUtils::lkInflateMemoryWithHint(zipBytesOf(c.input), c.input.size(), &out, &length, 1024), c.code)
            << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
        EXPECT_EQ(length, 0u) << c.what;

        // The same failure through the length-returning overloads must give 0 and a null buffer.
        out = reinterpret_cast<unsigned char*>(1);
        EXPECT_EQ(ZipUtils::lkInflateMemoryWithHint(zipBytesOf(c.input), c.input.size(), &out, 1024), 0)
            << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
        out = reinterpret_cast<unsigned char*>(1);
        EXPECT_EQ(ZipUtils::lkInflateMemory(zipBytesOf(c.input), c.input.size(), &out), 0) << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
    }
}

TEST(InflateMemoryTest, NullArgumentsAreRefused)
{
    unsigned int length = 0;
    unsigned char* out = nullptr;
    // A null output pointer or a null length pointer must give a code other than Z_OK, and a null
    // input with a nonzero length gives 0.
    EXPECT_NE(ZipUtils::lkInflateMemoryWithHint(zipBytesOf("x"), 1, nullptr, &length, 16), Z_OK);
    EXPECT_NE(ZipUtils::lkInflateMemoryWithHint(zipBytesOf("x"), 1, &out, nullptr, 16), Z_OK);
    EXPECT_EQ(ZipUtils::lkInflateMemory(zipBytesOf("x"), 1, nullptr), 0);
    EXPECT_EQ(ZipUtils::lkInflateMemory(nullptr, 10, &out), 0);
    EXPECT_EQ(out, nullptr);
}

class FileInflateTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        LKXXTEAState::cleanupKeyAndSign();
        LKFileUtils::purgeFileUtils();
    }

    // "<-1>" for a failure, which must leave no buffer.
    std::string inflateGZip(const std::string& path)
    {
        unsigned char* out = nullptr;
        const int length = ZipUtils::lkInflateGZipFile(path.c_str(), &out);
        return result(length, out);
    }
    std::string inflateLKZ(const std::string& bytes)
    {
        // The counter gives each container a file of its own name.
        const std::string path = folder.write("file" + std::to_string(++m_files) + ".lkz", bytes);
        unsigned char* out = nullptr;
        const int length = ZipUtils::lkInflateLKZFile(path.c_str(), &out);
        return result(length, out);
    }
    // A negative length must be exactly -1 and come with no buffer. Otherwise the bytes are copied
    // and the buffer is freed with delete[], since the inflaters return array allocations.
    std::string result(int length, unsigned char* out)
    {
        if (length < 0) {
            EXPECT_EQ(length, -1);
            EXPECT_EQ(out, nullptr);
            return "<-1>";
        }
        std::string bytes(reinterpret_cast<char*>(out), static_cast<size_t>(length));
        delete[] out;
        return bytes;
    }

    TemporaryFolder folder;
    int m_files = 0;
};

TEST_F(FileInflateTest, GZipFilesOfEverySize)
{
    // 512 KB exactly is read with a second, empty read.
    for (size_t size :
        { size_t(0), size_t(10), size_t(512 * 1024), size_t(512 * 1024 + 1), size_t(3 << 20) }) {
        const std::string plain = sampleBytes(size);
        const std::string path = folder.write("f.gz", deflateBytes(plain, 31));
        EXPECT_EQ(inflateGZip(path), plain) << size;
    }
}

TEST_F(FileInflateTest, GZipFailures)
{
    const std::string packed = deflateBytes(sampleBytes(100000), 31);
    std::string badCheck = packed;
    // The byte six from the end lies in the gzip trailer's CRC-32, the first four of its last
    // eight bytes, so flipping its bits makes the checksum fail.
    badCheck[badCheck.size() - 6] ^= 0x55;
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        { "missing", "/no/such.gz" },
        { "directory", folder.path() },
        { "truncated", folder.write("truncated.gz", packed.substr(0, packed.size() / 2)) },
        { "bad checksum", folder.write("bad.gz", badCheck) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(inflateGZip(c.path), "<-1>") << c.what;
    unsigned char* out = nullptr;
    EXPECT_EQ(ZipUtils::lkInflateGZipFile(nullptr, &out), -1);
    // A null path or a null output pointer gives -1 straight away.
    EXPECT_EQ(ZipUtils::lkInflateGZipFile(cases[2].path.c_str(), nullptr), -1);
}

TEST_F(FileInflateTest, LKZHeaderRules)
{
    const std::string plain = sampleBytes(5000);
    const std::string packed = deflateBytes(plain);
    const struct {
        const char* what;
        std::string file;
        bool accepted;
    } cases[] = {
        { "plain version 0", lkzFile("LKZ!", 0, 0, 5000, packed), true },
        { "plain version 2", lkzFile("LKZ!", 0, 2, 5000, packed), true },
        { "plain version 3", lkzFile("LKZ!", 0, 3, 5000, packed), false },
        { "compression type 1", lkzFile("LKZ!", 1, 0, 5000, packed), false },
        { "masked version 0", lkzFile("LKZp", 0, 0, 5000, packed), true },
        { "masked version 1", lkzFile("LKZp", 0, 1, 5000, packed), false },
        { "masked compression type 1", lkzFile("LKZp", 1, 0, 5000, packed), false },
        { "other signature", lkzFile("LKQ!", 0, 0, 5000, packed), false },
        { "lower-case signature", lkzFile("lkz!", 0, 0, 5000, packed), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(inflateLKZ(c.file), c.accepted ? plain : "<-1>") << c.what;
}

TEST_F(FileInflateTest, LKZLengthMustMatchTheStream)
{
    const std::string plain = sampleBytes(5000);
    const std::string packed = deflateBytes(plain);
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        { "declares more than the stream holds", lkzFile("LKZ!", 0, 0, 5001, packed) },
        { "declares less than the stream holds", lkzFile("LKZ!", 0, 0, 4999, packed) },
        { "declares more than the cap", lkzFile("LKZ!", 0, 0, 0xFFFFFFFFul, packed) },
        // More than 1032 times the stream: refused before allocating.
        { "declares far more than the stream can give", lkzFile("LKZ!", 0, 0, 200ul << 20, packed) },
        // Within deflate's reach, but the stream ends long before.
        { "declares more than the stream gives", lkzFile("LKZ!", 0, 0, packed.size() * 1000, packed) },
        { "gzip payload", lkzFile("LKZ!", 0, 0, 5000, deflateBytes(plain, 31)) },
        { "truncated payload", lkzFile("LKZ!", 0, 0, 5000, packed.substr(0, packed.size() - 10)) },
        { "corrupt payload", lkzFile("LKZ!", 0, 0, 5000, "xx" + packed.substr(2)) },
        { "header only", lkzFile("LKZ!", 0, 0, 5000, "") },
        { "shorter than a header", std::string("LKZ!\0\0\0\0\0\0\0\0\0\0\0", 15) },
        { "empty", "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(inflateLKZ(c.file), "<-1>") << c.what;
        // A lying header costs no buffer of the size it claims.
        const std::string path = folder.write("lying.lkz", c.file);
        const size_t grown = peakGrowthOf([&] {
            unsigned char* out = nullptr;
            ZipUtils::lkInflateLKZFile(path.c_str(), &out);
            delete[] out;
        });
        EXPECT_LT(grown, kSmallGrowth) << c.what;
    }
    // A declared length of 0 with an empty stream is accepted and gives an empty result.
    EXPECT_EQ(inflateLKZ(lkzFile("LKZ!", 0, 0, 0, deflateBytes(""))), "");

    // A stream longer than the first buffer grows up to the declared length exactly.
    const std::string large = sampleBytes(3 << 20);
    EXPECT_EQ(inflateLKZ(lkzFile("LKZ!", 0, 0, large.size(), deflateBytes(large))), large);
    EXPECT_EQ(inflateLKZ(lkzFile("LKZ!", 0, 0, large.size() - 1, deflateBytes(large))), "<-1>");
}

TEST_F(FileInflateTest, LKZFilesMayBeEnciphered)
{
    const std::string plain = sampleBytes(2000);
    // A version 1 container is enciphered with xxtea and prefixed with the two-byte sign "XT",
    // forming a signed file.
    const std::string container = lkzFile("LKZ!", 0, 1, 2000, deflateBytes(plain));
    const std::string key = "hoxlirent";
    xxtea_long cipherLength = 0;
    unsigned char* cipher = xxtea_encrypt(zipBytesOf(container), static_cast<xxtea_long>(container.size()),
        zipBytesOf(key), static_cast<xxtea_long>(key.size()), &cipherLength);
    const std::string signedFile = "XT" + std::string(reinterpret_cast<char*>(cipher), cipherLength);
    delete[] cipher;

    // Without a key the signed file is refused. Once setKeyAndSign registers the key and the "XT"
    // sign, the same file is deciphered and inflated, and an unsigned container still reads as
    // before.
    EXPECT_EQ(inflateLKZ(signedFile), "<-1>");
    LKXXTEAState::setKeyAndSign(key.data(), static_cast<int>(key.size()), "XT", 2);
    EXPECT_EQ(inflateLKZ(signedFile), plain);
    EXPECT_EQ(inflateLKZ(container), plain);
}

TEST_F(FileInflateTest, LKZRefusesMissingFilesAndFolders)
{
    unsigned char* out = nullptr;
    // A missing path, a folder, and a null path each give -1 and leave out null.
    EXPECT_EQ(ZipUtils::lkInflateLKZFile("/no/such.lkz", &out), -1);
    EXPECT_EQ(ZipUtils::lkInflateLKZFile(folder.path().c_str(), &out), -1);
    EXPECT_EQ(ZipUtils::lkInflateLKZFile(nullptr, &out), -1);
    EXPECT_EQ(out, nullptr);
}

} // namespace
