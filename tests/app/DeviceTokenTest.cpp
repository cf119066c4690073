/*
 * Checks how a binary device token becomes text: deviceTokenDescription writes the bytes as
 * lowercase hex inside angle brackets, with a space between each group of four bytes, and
 * deviceTokenText turns such a description back into bare hex. AppController stores that bare text
 * when told of a registration and also hands it to the scripts' helper.
 */
#include "DeviceToken.h"
#include "AppController.h"
#include "HostOptions.h"

#include "script/OCandCppHelper.h"

#include <gtest/gtest.h>
#include <string>

using namespace lark::host;

namespace {

TEST(DeviceTokenTest, DescriptionGroupsFourBytes)
{
    // Nine bytes, so the cases cover an empty token, a partial group, one and two full groups, and
    // one byte left over.
    const unsigned char token[] = { 0x12, 0x34, 0xab, 0xcd, 0x56, 0x78, 0xef, 0x90, 0x01 };
    const struct {
        size_t length;
        const char* description;
    } cases[] = {
        { 0, "<>" },
        { 1, "<12>" },
        { 4, "<1234abcd>" },
        { 8, "<1234abcd 5678ef90>" },
        { 9, "<1234abcd 5678ef90 01>" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(deviceTokenDescription(token, c.length), c.description);
    // A null pointer gives the empty brackets even with a nonzero length.
    EXPECT_EQ(deviceTokenDescription(nullptr, 4), "<>");
}

TEST(DeviceTokenTest, TextDropsBracketsSpacesAndSurroundingWhiteSpace)
{
    const struct {
        const char* description;
        const char* text;
    } cases[] = {
        { "<1234abcd 5678ef90>", "1234abcd5678ef90" },
        { "  \n<1234abcd 5678ef90>\t ", "1234abcd5678ef90" },
        { "<>", "" },
        { "", "" },
        { " \t ", "" },
        { "<a b<c>d>", "abcd" },
    };
    // The description is streamed to name a failing case; the last case shows brackets are dropped
    // wherever they stand, not only at the ends.
    for (const auto& c : cases)
        EXPECT_EQ(deviceTokenText(c.description), c.text) << c.description;
}

TEST(DeviceTokenTest, ControllerKeepsTheTokenAsText)
{
    HostOptions options;
    AppController controller(options);
    EXPECT_EQ(controller.deviceToken(), "");
    const unsigned char token[] = { 0xde, 0xad, 0xbe, 0xef, 0x00, 0x11, 0x22, 0x33 };
    controller.didRegisterForRemoteNotificationsWithDeviceToken(token, sizeof token);
    EXPECT_EQ(controller.deviceToken(), "deadbeef00112233");
    EXPECT_EQ(lark::OCandCppHelper::m_strDeviceTocken, "deadbeef00112233") << "the scripts' copy";
}

} // namespace
