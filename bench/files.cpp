// File lookup with its cache, XXTEA deciphering and gzip inflation, against zlib's own inflate.

#include "BenchTiming.h"
#include "lark.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <zlib.h>

using namespace lark;
using namespace bench;

namespace {

// Words from a small vocabulary with numbers between them: compresses to about a third, as game
// data tends to.
std::vector<unsigned char> sampleBytes(size_t length)
{
    // Sixteen words, so the low four bits of the state pick one directly.
    static const char* const words[] = { "sprite", "frame", "texture", "node", "action", "scale", "rotation",
        "position", "anchor", "visible", "opacity", "colour", "layer", "scene", "menu", "label" };
    std::vector<unsigned char> bytes;
    bytes.reserve(length + 32);
    // xorshift32 state with a fixed seed, so every call produces the same bytes.
    unsigned int state = 2463534242u;
    while (bytes.size() < length) {
        // The three shift-and-xor steps of xorshift32 advance the state.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        for (const char* c = words[state & 15]; *c; ++c)
            bytes.push_back(static_cast<unsigned char>(*c));
        // Bits above the word index give a number from 0 to 999, and bit 8 chooses whether a
        // newline or a space follows it.
        const std::string number = " " + std::to_string((state >> 4) % 1000) + (state & 0x100 ? "\n" : " ");
        bytes.insert(bytes.end(), number.begin(), number.end());
    }
    // The last word and number can run past length; resize cuts them off, and the reserve of 32
    // extra bytes covers the overshoot.
    bytes.resize(length);
    return bytes;
}

// Creates 10,000 one-byte files under bundle/res/ui and sets five search paths. It then times a
// first pass over the names, repeated passes over the same names, and names that do not exist.
void benchLookup(const std::string& root)
{
    const int kNames = 10000;
    const std::string bundle = root + "/bundle";
    const std::string documents = root + "/documents";
    std::filesystem::create_directories(bundle + "/res/ui");
    std::vector<std::string> names;
    names.reserve(kNames);
    for (int i = 0; i < kNames; ++i) {
        names.push_back("ui/image" + std::to_string(i) + ".png");
        // The temporary stream writes one byte and closes at the end of the statement.
        std::ofstream(bundle + "/res/" + names.back()).put('x');
    }
    std::vector<std::string> missing;
    missing.reserve(kNames);
    for (int i = 0; i < kNames; ++i)
        missing.push_back("ui/missing" + std::to_string(i) + ".png");

    LKFileUtilsLinux::setBundlePath(bundle);
    LKFileUtilsLinux::setDocumentsPath(documents);
    LKFileUtils* utils = LKFileUtils::sharedFileUtils();
    const std::string writable = utils->getWritablePath();
    // The start-up configuration: two update folders, then the bundle folders.
    utils->setSearchPaths(
        { writable + "upd/", writable + "upd/resources-iphonehd/", "res/", "res/resources-iphonehd/", "" });

    size_t check = 0;
    // A single run, because only the first pass over these names fills the cache; later passes are
    // timed as hits.
    const double cold = best(1, [&] {
        for (const std::string& name : names)
            check += utils->fullPathForFilename(name).size();
    });
    const double hit = best(5, [&] {
        for (const std::string& name : names)
            check += utils->fullPathForFilename(name).size();
    });
    // Names with no file behind them, so every search path is probed in each pass.
    const double miss = best(3, [&] {
        for (const std::string& name : missing)
            check += utils->fullPathForFilename(name).size();
    });
    std::printf("fullPathForFilename, %d names, 5 search paths:\n", kNames);
    std::printf("  first lookup (probes, fills cache): %8.0f ns/name\n", cold / kNames * 1e9);
    std::printf("  cache hit:                          %8.0f ns/name\n", hit / kNames * 1e9);
    std::printf("  miss (5 probes, not cached):        %8.0f ns/name\n", miss / kNames * 1e9);
    // check is tested so the lookups' results are used.
    if (check == 0)
        std::printf("?\n");
    // Purges the shared instance along with its cached paths.
    LKFileUtils::purgeFileUtils();
}

// Encrypts 16 MiB once outside the timing, then times only decryption, best of three. Both result
// buffers are freed with delete[].
void benchXXTEA()
{
    const size_t kLength = 16u << 20;
    const std::vector<unsigned char> plain = sampleBytes(kLength);
    const unsigned char key[] = "hoxlirent";
    xxtea_long cipherLength = 0;
    unsigned char* cipher = xxtea_encrypt(plain.data(), kLength, key, 9, &cipherLength);
    xxtea_long plainLength = 0;
    const double seconds = best(3, [&] {
        unsigned char* out = xxtea_decrypt(cipher, cipherLength, key, 9, &plainLength);
        delete[] out;
    });
    delete[] cipher;
    std::printf("xxtea_decrypt, 16 MiB: %.1f MB/s\n", kLength / seconds / 1e6);
}

// Writes 16 MiB as a gzip file at level 6. It then compares the engine's file inflate, a plain
// zlib read and inflate, and the engine's in-memory inflate of the same bytes.
void benchGZip(const std::string& root)
{
    const size_t kLength = 16u << 20;
    const std::vector<unsigned char> plain = sampleBytes(kLength);
    const std::string path = root + "/data.gz";
    gzFile out = gzopen(path.c_str(), "wb6");
    gzwrite(out, plain.data(), static_cast<unsigned int>(plain.size()));
    gzclose(out);
    const size_t packedSize = std::filesystem::file_size(path);

    int engineLength = 0;
    const double engineFile = best(5, [&] {
        unsigned char* data = nullptr;
        engineLength = ZipUtils::lkInflateGZipFile(path.c_str(), &data);
        delete[] data;
    });

    // zlib alone: read the file, then one inflate with gzip window bits into a new buffer of the
    // right size, which the engine cannot know in advance.
    size_t zlibLength = 0;
    std::vector<unsigned char> packed(packedSize);
    const double zlibFile = best(5, [&] {
        FILE* file = std::fopen(path.c_str(), "rb");
        const size_t read = std::fread(packed.data(), 1, packed.size(), file);
        std::fclose(file);
        unsigned char* inflated = new unsigned char[kLength];
        z_stream stream {};
        // Window bits 15 + 16 select the largest window and tell zlib to expect a gzip header and
        // trailer.
        inflateInit2(&stream, 15 + 16);
        stream.next_in = packed.data();
        stream.avail_in = static_cast<uInt>(read);
        stream.next_out = inflated;
        stream.avail_out = static_cast<uInt>(kLength);
        // A single Z_FINISH call is enough because the output buffer holds the full 16 MiB.
        inflate(&stream, Z_FINISH);
        zlibLength = stream.total_out;
        inflateEnd(&stream);
        delete[] inflated;
    });

    int memoryLength = 0;
    const double engineMemory = best(5, [&] {
        unsigned char* data = nullptr;
        memoryLength
            = ZipUtils::lkInflateMemory(packed.data(), static_cast<unsigned int>(packed.size()), &data);
        delete[] data;
    });

    std::printf("gzip file of 16 MiB (%.1f MiB packed):\n", packedSize / 1048576.0);
    std::printf("  lkInflateGZipFile:            %7.1f ms (%d bytes)\n", engineFile * 1e3, engineLength);
    std::printf("  zlib inflate, window bits 31: %7.1f ms (%zu bytes)\n", zlibFile * 1e3, zlibLength);
    // A ratio above 1 means the engine's file inflate is slower than zlib alone.
    std::printf("  ratio engine / zlib:          %7.2f\n", engineFile / zlibFile);
    std::printf("  lkInflateMemory (from 256 KB): %6.1f ms (%d bytes)\n", engineMemory * 1e3, memoryLength);
}

} // namespace

int main()
{
    // mkdtemp replaces the trailing XXXXXX in place, so pattern then names the created directory;
    // data() gives a writable buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "lark-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return 1;
    benchLookup(pattern);
    benchXXTEA();
    benchGZip(pattern);
    std::error_code ignored;
    // The error_code overload keeps a cleanup failure from throwing at exit.
    std::filesystem::remove_all(pattern, ignored);
    return 0;
}
