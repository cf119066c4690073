/*
 * Tests LKZipFile over archives made by buildZip. It walks and reads entries, and refuses entries
 * whose headers lie, whose data overlap, that are damaged, or that would push one archive past its
 * inflate cap; each refusal leaves a reason in getReadError. createWithBuffer returns an
 * autoreleased object, so the fixture pushes a pool before each test and purges the pool manager
 * after it. A second fixture drives the in-memory file callbacks that fill_memory_filefunc64_32
 * installs for minizip.
 */
#include "PeakMemory.h"
#include "ZipBuilder.h"
#include "lark.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ioapi.h>
#include <typeinfo>
#include <unzip.h>

using namespace lark;

namespace {

class ZipFileTest : public ::testing::Test {
protected:
    void SetUp() override { LKPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { LKPoolManager::purgePoolManager(); }

    static std::string read(LKZipFile* zip, const std::string& name)
    {
        // 99 is a sentinel: a failed read must reset it to 0. "<null>" stands for a failed read in
        // comparisons.
        unsigned long size = 99;
        unsigned char* data = zip->getFileData(name, &size);
        if (!data) {
            EXPECT_EQ(size, 0u) << name;
            return "<null>";
        }
        std::string bytes(reinterpret_cast<char*>(data), size);
        delete[] data;
        // A successful read leaves no error, even after an earlier failure.
        EXPECT_EQ(zip->getReadError(), "") << name;
        return bytes;
    }
};

TEST_F(ZipFileTest, WalksAndReadsEveryEntry)
{
    const std::string archive
        = buildZip({ { "main.lua", "print('hi')" }, { "lib/util.lua", std::string(20000, 'u'), true },
            { "empty.txt", "" }, { "Main.lua", "other case" } });
    LKZipFile* zip = LKZipFile::createWithBuffer(archive.data(), archive.size());
    ASSERT_NE(zip, nullptr);
    // The single autorelease count is owned by the pool pushed in SetUp, so the tests never
    // release the zip.
    EXPECT_EQ(zip->autoreleaseCount(), 1u);

    std::vector<std::pair<std::string, std::string>> seen;
    // Names come in directory order and an empty string ends the walk. Lookups match case exactly,
    // so "MAIN.lua" is not found.
    for (std::string name = zip->getFirstFilename(); !name.empty(); name = zip->getNextFilename())
        seen.emplace_back(name, read(zip, name));
    const std::vector<std::pair<std::string, std::string>> expected = { { "main.lua", "print('hi')" },
        { "lib/util.lua", std::string(20000, 'u') }, { "empty.txt", "" }, { "Main.lua", "other case" } };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(zip->getNextFilename(), "");

    EXPECT_EQ(read(zip, "MAIN.lua"), "<null>");
    EXPECT_EQ(read(zip, "missing.lua"), "<null>");
    EXPECT_EQ(read(zip, ""), "<null>");
    // A null size pointer is accepted.
    unsigned char* data = zip->getFileData("main.lua", nullptr);
    EXPECT_NE(data, nullptr);
    delete[] data;
}

TEST_F(ZipFileTest, FileDataMakesTheEntryCurrent)
{
    const std::string archive = buildZip({ { "a", "1" }, { "b", "2" }, { "c", "3" } });
    LKZipFile* zip = LKZipFile::createWithBuffer(archive.data(), archive.size());
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(read(zip, "b"), "2");
    // Reading "b" made it the current entry, so the walk continues from there with "c".
    EXPECT_EQ(zip->getNextFilename(), "c");

    std::string name;
    unz_file_info info;
    EXPECT_EQ(zip->getCurrentFileInfo(&name, &info), UNZ_OK);
    EXPECT_EQ(name, "c");
    EXPECT_EQ(info.uncompressed_size, 1u);
    // Both outputs of getCurrentFileInfo may be null.
    EXPECT_EQ(zip->getCurrentFileInfo(nullptr, nullptr), UNZ_OK);
}

TEST_F(ZipFileTest, LongNamesUpTo1024Bytes)
{
    const std::string longName(1024, 'n');
    const std::string archive = buildZip({ { longName, "long" } });
    LKZipFile* zip = LKZipFile::createWithBuffer(archive.data(), archive.size());
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(zip->getFirstFilename(), longName);

    const std::string longerName(1500, 'm');
    const std::string longer = buildZip({ { longerName, "x" } });
    LKZipFile* zip2 = LKZipFile::createWithBuffer(longer.data(), longer.size());
    ASSERT_NE(zip2, nullptr);
    // Names longer than 1024 bytes come back cut to their first 1024.
    EXPECT_EQ(zip2->getFirstFilename(), longerName.substr(0, 1024));
}

TEST_F(ZipFileTest, NoArchiveGivesNull)
{
    const std::string archive = buildZip({ { "a.txt", "alpha" } });
    const std::string bytes = "these bytes are no zip archive at all, not even close";
    EXPECT_EQ(LKZipFile::createWithBuffer(bytes.data(), bytes.size()), nullptr);
    EXPECT_EQ(LKZipFile::createWithBuffer(nullptr, 10), nullptr);
    EXPECT_EQ(LKZipFile::createWithBuffer(archive.data(), 0), nullptr);
    EXPECT_EQ(LKZipFile::createWithBuffer(archive.data(), 10), nullptr);
    // Dropping the last 22 bytes removes the end record, so no directory is found.
    EXPECT_EQ(LKZipFile::createWithBuffer(archive.data(), archive.size() - 22), nullptr);
    EXPECT_EQ(unzOpenBuffer(nullptr, 10), nullptr);
}

TEST_F(ZipFileTest, EntriesThatLieAreRefused)
{
    const std::string good = std::string(3000, 'g');
    const struct {
        const char* what;
        ZipEntrySpec entry;
        const char* why;
    } cases[] = {
        { "wrong checksum", { "e", good, false, -1, 0x12345678 }, "its data do not match their checksum" },
        { "wrong checksum, deflated", { "e", good, true, -1, 0x12345678 },
            "its data do not match their checksum" },
        { "claims more bytes", { "e", good, true, 3001, -1 }, "its data are shorter than recorded" },
        { "claims fewer bytes", { "e", good, true, 2999, -1 }, "its data do not match their checksum" },
        { "claims more than the cap", { "e", good, true, 300L * 1024 * 1024, -1 },
            "the archive's entries would inflate to more than 268435456 bytes" },
    };
    // Each lying entry sits before a good one; the lie fails only its own read, and "ok" still
    // reads. 268435456 is the 256 MiB default cap.
    for (const auto& c : cases) {
        const std::string archive = buildZip({ c.entry, { "ok", "fine" } });
        LKZipFile* zip = LKZipFile::createWithBuffer(archive.data(), archive.size());
        ASSERT_NE(zip, nullptr) << c.what;
        EXPECT_EQ(read(zip, "e"), "<null>") << c.what;
        EXPECT_EQ(zip->getReadError(), c.why) << c.what;
        EXPECT_EQ(read(zip, "ok"), "fine") << c.what;
    }
    // A name lookup that finds nothing sets its own reason.
    const std::string archive = buildZip({ { "e", good, true, 300L * 1024 * 1024, -1 }, { "ok", "fine" } });
    LKZipFile* zip = LKZipFile::createWithBuffer(archive.data(), archive.size());
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(read(zip, "missing"), "<null>");
    EXPECT_EQ(zip->getReadError(), "the archive has no entry of that name");
    // Past a higher total, an entry still holds no more than the cap.
    struct Restore {
        ~Restore() { LKZipFile::setMaxInflatedLength(256ul * 1024 * 1024); }
    } restore;
    // Even with the archive total raised to 1 GiB, the 300 MiB claim hits the per-entry 256 MiB
    // limit.
    LKZipFile::setMaxInflatedLength(1024ul * 1024 * 1024);
    EXPECT_EQ(read(zip, "e"), "<null>");
    EXPECT_EQ(zip->getReadError(), "it claims more than 256 MiB");
}

TEST_F(ZipFileTest, SizesAreCheckedBeforeAllocating)
{
    const std::string small = "tiny";
    const struct {
        const char* what;
        ZipEntrySpec entry;
    } cases[] = {
        { "deflated, claims more than its bytes can give", { "e", small, true, 200L * 1024 * 1024, -1 } },
        { "stored, claims more than it holds", { "e", small, false, 200L * 1024 * 1024, -1 } },
        { "stored, claims less than it holds", { "e", small, false, 3, -1 } },
    };
    // Each is refused by its claims alone.
    const char* const why = "its recorded sizes contradict each other";
    for (const auto& c : cases) {
        const std::string archive = buildZip({ c.entry, { "ok", "fine" } });
        const size_t grown = peakGrowthOf([&] {
            LKZipFile* zip = LKZipFile::createWithBuffer(archive.data(), archive.size());
            unsigned long size = 0;
            // delete[] of null is harmless, so a failed create or read needs no branch.
            delete[](zip ? zip->getFileData("e", &size) : nullptr);
        });
        EXPECT_LT(grown, 32u << 20) << c.what;
        LKZipFile* zip = LKZipFile::createWithBuffer(archive.data(), archive.size());
        ASSERT_NE(zip, nullptr) << c.what;
        EXPECT_EQ(read(zip, "e"), "<null>") << c.what;
        EXPECT_EQ(zip->getReadError(), why) << c.what;
        EXPECT_EQ(read(zip, "ok"), "fine") << c.what;
    }
}

TEST_F(ZipFileTest, EntriesSharingTheirDataAreRefused)
{
    // Directory entries b and c point at a's compressed bytes; d has its own.
    ZipEntrySpec shared { "b", "", false };
    // b and c take a's header fields and offset; one-letter names keep the three names the same
    // length.
    shared.dataOf = 0;
    ZipEntrySpec again = shared;
    again.name = "c";
    const std::string archive = buildZip(
        { { "a", std::string(3000, 'a'), true }, shared, { "d", std::string(3000, 'd'), true }, again });
    LKZipFile* zip = LKZipFile::createWithBuffer(archive.data(), archive.size());
    ASSERT_NE(zip, nullptr);
    std::vector<std::string> names;
    for (std::string name = zip->getFirstFilename(); !name.empty(); name = zip->getNextFilename())
        names.push_back(name);
    // Names follow directory order, so c comes after d.
    EXPECT_EQ(names, (std::vector<std::string> { "a", "b", "d", "c" }));
    // Once another entry points at its data, a itself is refused too.
    EXPECT_EQ(read(zip, "a"), "<null>");
    EXPECT_EQ(read(zip, "b"), "<null>");
    EXPECT_EQ(read(zip, "c"), "<null>");
    EXPECT_EQ(zip->getReadError(), "its data overlap another entry's");
    EXPECT_EQ(read(zip, "d"), std::string(3000, 'd'));

    // Empty entries hold no bytes, so nothing of theirs can overlap.
    const std::string empties = buildZip({ { "x", "" }, { "y", "" }, { "z", "zz" } });
    zip = LKZipFile::createWithBuffer(empties.data(), empties.size());
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(read(zip, "x"), "");
    EXPECT_EQ(read(zip, "y"), "");
    EXPECT_EQ(read(zip, "z"), "zz");
}

TEST_F(ZipFileTest, OneArchiveGivesNoMoreThanTheSetTotal)
{
    EXPECT_EQ(LKZipFile::getMaxInflatedLength(), 256ul * 1024 * 1024);
    struct Restore {
        ~Restore() { LKZipFile::setMaxInflatedLength(256ul * 1024 * 1024); }
    } restore;
    // The cap is 7000 bytes: a and b use 6000, c's 2000 would go past it, and re-reading a would
    // add 3000. d's 999 fits, because refused reads use none of the remaining 1000.
    LKZipFile::setMaxInflatedLength(7000);
    const std::string archive
        = buildZip({ { "a", std::string(3000, 'a'), true }, { "b", std::string(3000, 'b'), true },
            { "c", std::string(2000, 'c') }, { "d", std::string(999, 'd') } });
    LKZipFile* zip = LKZipFile::createWithBuffer(archive.data(), archive.size());
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(read(zip, "a"), std::string(3000, 'a'));
    EXPECT_EQ(read(zip, "b"), std::string(3000, 'b'));
    // 1000 bytes are left: reading an entry again counts again.
    EXPECT_EQ(read(zip, "c"), "<null>");
    EXPECT_EQ(zip->getReadError(), "the archive's entries would inflate to more than 7000 bytes");
    EXPECT_EQ(read(zip, "a"), "<null>");
    EXPECT_EQ(read(zip, "d"), std::string(999, 'd'));

    // Each archive has a total of its own.
    LKZipFile* other = LKZipFile::createWithBuffer(archive.data(), archive.size());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(read(other, "c"), std::string(2000, 'c'));
}

TEST_F(ZipFileTest, DamagedEntryDataIsRefused)
{
    // The data are 4000 repeated bytes, so the deflate stream is short and overwriting its start
    // spoils it.
    const std::string data(4000, 'd');
    std::string archive = buildZip({ { "e", data, true } });
    // Damage the deflate data just after the 31-byte local header and the one-byte name.
    for (size_t i = 31; i < 40; ++i)
        archive[i] = static_cast<char>(0xFF);
    LKZipFile* zip = LKZipFile::createWithBuffer(archive.data(), archive.size());
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(read(zip, "e"), "<null>");
    EXPECT_EQ(zip->getReadError(), "its data are damaged");
}

TEST_F(ZipFileTest, ClassTypeIdIsTheHashOfTheTypeName)
{
    const std::string archive = buildZip({ { "a", "1" } });
    LKZipFile* zip = LKZipFile::createWithBuffer(archive.data(), archive.size());
    ASSERT_NE(zip, nullptr);
    // The class type ID must equal getHashCodeByString applied to the LKZipFile type name.
    EXPECT_EQ(zip->getClassTypeInfo(), getHashCodeByString(typeid(LKZipFile).name()));
}

// The memory callbacks on their own.
class MemoryCallbacksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fill_memory_filefunc64_32(&functions);
        // The "name" that the memory open parses is the buffer's address and size in hex, here
        // with size 8.
        std::snprintf(name, sizeof(name), "%llx %lx",
            static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(buffer)),
            static_cast<unsigned long>(sizeof(buffer)));
    }

    voidpf open(int mode) { return functions.zopen32_file(nullptr, name, mode); }

    zlib_filefunc64_32_def functions;
    unsigned char buffer[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    char name[48];
};

TEST_F(MemoryCallbacksTest, TableLeavesTheWideSeekEmpty)
{
    // With the 64-bit seek and tell left null, minizip falls back to the 32-bit ones.
    EXPECT_EQ(functions.zfile_func64.zseek64_file, nullptr);
    EXPECT_EQ(functions.zfile_func64.ztell64_file, nullptr);
    EXPECT_EQ(functions.zfile_func64.opaque, nullptr);
    EXPECT_NE(functions.zfile_func64.zopen64_file, nullptr);
}

TEST_F(MemoryCallbacksTest, OpenNeedsAnAddressAndASize)
{
    // The names are a zero address, a zero size, an empty name and a null name.
    EXPECT_EQ(functions.zopen32_file(nullptr, "0 10", ZLIB_FILEFUNC_MODE_READ), nullptr);
    EXPECT_EQ(functions.zopen32_file(nullptr, "1234 0", ZLIB_FILEFUNC_MODE_READ), nullptr);
    EXPECT_EQ(functions.zopen32_file(nullptr, "", ZLIB_FILEFUNC_MODE_READ), nullptr);
    EXPECT_EQ(functions.zopen32_file(nullptr, nullptr, ZLIB_FILEFUNC_MODE_READ), nullptr);
    // The 64-bit open slot takes the same kind of name as the 32-bit one.
    voidpf stream = functions.zfile_func64.zopen64_file(nullptr, name, ZLIB_FILEFUNC_MODE_READ);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(functions.zfile_func64.zerror_file(nullptr, stream), 0);
    EXPECT_EQ(functions.zfile_func64.zclose_file(nullptr, stream), 0);
}

TEST_F(MemoryCallbacksTest, ReadAndSeekStayInsideTheBuffer)
{
    voidpf stream = open(ZLIB_FILEFUNC_MODE_READ | ZLIB_FILEFUNC_MODE_EXISTING);
    ASSERT_NE(stream, nullptr);
    auto& f = functions;
    unsigned char out[16] = {};
    // Three bytes are read, so the position is 3; a relative seek of 2 makes it 5, and the next
    // read gets only the last three bytes (6, 7, 8), then 0 at the end.
    EXPECT_EQ(f.zfile_func64.zread_file(nullptr, stream, out, 3), 3u);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(f.ztell32_file(nullptr, stream), 3);
    EXPECT_EQ(f.zseek32_file(nullptr, stream, 2, ZLIB_FILEFUNC_SEEK_CUR), 0);
    EXPECT_EQ(f.ztell32_file(nullptr, stream), 5);
    EXPECT_EQ(f.zfile_func64.zread_file(nullptr, stream, out, 16), 3u);
    EXPECT_EQ(out[0], 6);
    EXPECT_EQ(f.zfile_func64.zread_file(nullptr, stream, out, 16), 0u);

    // A seek of 2 past the end fails with 1 and leaves the position at 8. Seeking to 9, or by ~0
    // from the current position, also fails, an unknown origin gives −1, and seeking to exactly 8
    // succeeds.
    EXPECT_EQ(f.zseek32_file(nullptr, stream, 2, ZLIB_FILEFUNC_SEEK_END), 1);
    EXPECT_EQ(f.ztell32_file(nullptr, stream), 8);
    EXPECT_EQ(f.zseek32_file(nullptr, stream, 9, ZLIB_FILEFUNC_SEEK_SET), 1);
    EXPECT_EQ(f.zseek32_file(nullptr, stream, ~0ul, ZLIB_FILEFUNC_SEEK_CUR), 1);
    EXPECT_EQ(f.zseek32_file(nullptr, stream, 0, 7), -1);
    EXPECT_EQ(f.zseek32_file(nullptr, stream, 8, ZLIB_FILEFUNC_SEEK_SET), 0);
    EXPECT_EQ(f.zseek32_file(nullptr, stream, 1, ZLIB_FILEFUNC_SEEK_SET), 0);
    EXPECT_EQ(f.zfile_func64.zread_file(nullptr, stream, out, 1), 1u);
    EXPECT_EQ(out[0], 2);
    f.zfile_func64.zclose_file(nullptr, stream);
}

TEST_F(MemoryCallbacksTest, CreatedFileGrowsByWritesAndZeroFilledSeeks)
{
    voidpf stream = open(ZLIB_FILEFUNC_MODE_CREATE);
    ASSERT_NE(stream, nullptr);
    auto& f = functions;
    // The end of valid data starts at 0.
    EXPECT_EQ(f.zseek32_file(nullptr, stream, 0, ZLIB_FILEFUNC_SEEK_END), 0);
    EXPECT_EQ(f.ztell32_file(nullptr, stream), 0);
    const unsigned char bytes[3] = { 9, 9, 9 };
    EXPECT_EQ(f.zfile_func64.zwrite_file(nullptr, stream, bytes, 3), 3u);
    // Seeking 2 past the 3 written bytes zero-fills offsets 3 and 4 only; offset 5 keeps its old
    // 6.
    EXPECT_EQ(f.zseek32_file(nullptr, stream, 2, ZLIB_FILEFUNC_SEEK_END), 0);
    EXPECT_EQ(f.ztell32_file(nullptr, stream), 5);
    EXPECT_EQ(buffer[3], 0);
    EXPECT_EQ(buffer[4], 0);
    EXPECT_EQ(buffer[5], 6);
    EXPECT_EQ(f.zfile_func64.zwrite_file(nullptr, stream, bytes, 3), 3u);
    // Offsets 5 to 7 filled the 8-byte buffer, so nothing more can be written.
    EXPECT_EQ(f.zfile_func64.zwrite_file(nullptr, stream, bytes, 3), 0u);
    EXPECT_EQ(buffer[7], 9);
    f.zfile_func64.zclose_file(nullptr, stream);
}

} // namespace
