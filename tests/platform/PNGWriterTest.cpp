/*
 * Writes RGBA pixels to a PNG file with writePNGFile inside a fresh temporary folder and reads
 * them back with the test reader. Unusable paths, pixels or sizes must fail with an error text and
 * leave no file behind.
 */
#include "platform/LKPNGWriter.h"

#include "PNGReader.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace lark;
using lark::testing::PNGPicture;
using lark::testing::readPNGFile;

namespace {

class PNGWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so the buffer must be writable.
        char pattern[] = "/tmp/lark-png-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }

    void TearDown() override
    {
        // Removes the one file a test may write; rmdir then removes the folder only if it is
        // empty.
        unlink((folder + "/picture.png").c_str());
        rmdir(folder.c_str());
    }

    std::string folder;
};

TEST_F(PNGWriterTest, WritesEveryPixelAsGiven)
{
    // Three by two, rows from the top; alpha varies so that nothing premultiplies it away.
    const std::vector<unsigned char> rgba = {
        255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, //
        1, 2, 3, 4, 250, 251, 252, 253, 0, 0, 0, 255, //
    };
    std::string path = folder + "/picture.png";
    std::string error;
    ASSERT_TRUE(writePNGFile(path.c_str(), rgba.data(), 3, 2, &error)) << error;
    PNGPicture picture;
    ASSERT_TRUE(readPNGFile(path, picture));
    EXPECT_EQ(picture.width, 3);
    EXPECT_EQ(picture.height, 2);
    // The bytes compare exactly: 3 × 2 pixels of 4 channels, 24 values.
    EXPECT_EQ(picture.rgba, rgba);
}

TEST_F(PNGWriterTest, RefusesWhatCannotBeWritten)
{
    const unsigned char rgba[4] = { 0, 0, 0, 255 };
    std::string missingFolder = folder + "/missing/picture.png";
    const struct {
        const char* path;
        const unsigned char* pixels;
        int width;
        int height;
    } cases[] = {
        { missingFolder.c_str(), rgba, 1, 1 },
        { folder.c_str(), rgba, 1, 1 },
        { "", rgba, 1, 1 },
        { nullptr, rgba, 1, 1 },
        { missingFolder.c_str(), nullptr, 1, 1 },
        { missingFolder.c_str(), rgba, 0, 1 },
        { missingFolder.c_str(), rgba, 1, -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path ? c.path : "(null)");
        std::string error;
        EXPECT_FALSE(writePNGFile(c.path, c.pixels, c.width, c.height, &error));
        EXPECT_FALSE(error.empty());
        // Without an error pointer the call must fail the same way.
        EXPECT_FALSE(writePNGFile(c.path, c.pixels, c.width, c.height));
    }
    struct stat info;
    // No file appeared at the missing folder's path.
    EXPECT_NE(stat(missingFolder.c_str(), &info), 0);
}

} // namespace
