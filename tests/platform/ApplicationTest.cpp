/*
 * Covers the application object and small platform helpers: the shared-application pointer, run
 * and the frame driver, the animation interval, language from the locale variables, target
 * platform from the device idiom, engine-clock time, timer differences, class hashes and the
 * version string. The fixture saves and unsets LC_ALL, LC_MESSAGES and LANG before each test and
 * puts each back afterwards. TearDown also destroys the director caller and resets the screen
 * metrics so that one test's settings do not reach the next. TestApplication counts its launches
 * and returns a chosen launch result.
 */
#include "platform/LKApplication.h"
#include "platform/LKClassHash.h"
#include "platform/LKDevice.h"
#include "platform/LKDirectorCaller.h"
#include "platform/LKRunLoop.h"
#include "platform/LKTime.h"

#include "ManualClock.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

using namespace lark;

namespace {

class TestApplication : public LKApplication {
public:
    explicit TestApplication(bool launches)
        : m_launches(launches)
    {
    }

    bool applicationDidFinishLaunching() override
    {
        ++launchCount;
        return m_launches;
    }
    void applicationDidEnterBackground() override { }
    void applicationWillEnterForeground() override { }

    int launchCount = 0;

private:
    bool m_launches;
};

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : kLocaleVariables) {
            const char* value = std::getenv(name);
            // The flag lets TearDown restore an unset variable as unset rather than as an empty
            // string.
            m_saved.emplace_back(name, value ? value : "", value != nullptr);
            unsetenv(name);
        }
    }

    void TearDown() override
    {
        for (const auto& [name, value, present] : m_saved) {
            if (present)
                setenv(name, value.c_str(), 1);
            else
                unsetenv(name);
        }
        LKDirectorCaller::destroy();
        LKDevice::setScreenMetrics(2.0f, kLKUserInterfaceIdiomPhone);
    }

    static constexpr const char* kLocaleVariables[] = { "LC_ALL", "LC_MESSAGES", "LANG" };
    std::vector<std::tuple<const char*, std::string, bool>> m_saved;
};

TEST_F(ApplicationTest, SharedApplicationLivesWithTheObject)
{
    EXPECT_EQ(LKApplication::sharedApplication(), nullptr);
    {
        TestApplication application(true);
        // Constructing an application makes it the shared one, and destroying it clears the
        // pointer again.
        EXPECT_EQ(LKApplication::sharedApplication(), &application);
    }
    EXPECT_EQ(LKApplication::sharedApplication(), nullptr);
}

TEST_F(ApplicationTest, RunStartsTheFrameDriverOnlyWhenLaunchSucceeds)
{
    for (bool launches : { true, false }) {
        SCOPED_TRACE(launches);
        // Destroyed at the start of each pass so the failing launch does not see the display link
        // left by the successful one.
        LKDirectorCaller::destroy();
        TestApplication application(launches);
        // run returns 0 either way; only a successful launch creates a display link and adds it to
        // the main run loop.
        EXPECT_EQ(application.run(), 0);
        EXPECT_EQ(application.launchCount, 1);
        EXPECT_EQ(LKDirectorCaller::sharedDirectorCaller()->displayLink() != nullptr, launches);
        EXPECT_EQ(LKRunLoop::mainRunLoop()->displayLinkCount(), launches ? 1u : 0u);
    }
}

TEST_F(ApplicationTest, SetAnimationIntervalReachesTheFrameDriver)
{
    TestApplication application(true);
    // 1/30 s becomes a frame interval of 2 in both the caller and its display link, which exists
    // here without run having been called.
    application.setAnimationInterval(1.0 / 30);
    LKDirectorCaller* caller = LKDirectorCaller::sharedDirectorCaller();
    EXPECT_EQ(caller->interval(), 2);
    ASSERT_NE(caller->displayLink(), nullptr);
    EXPECT_EQ(caller->displayLink()->frameInterval(), 2);
}

TEST_F(ApplicationTest, LanguageFromTheLocaleOfMessages)
{
    // zh with a TW or HK region, or the Hant script, gives traditional Chinese, but zh-Hans-TW
    // stays simplified; unsupported languages, the prefix zhx, C, POSIX, an empty value and no
    // variable at all give English.
    const struct {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        lkLanguageType language;
    } cases[] = {
        { nullptr, nullptr, nullptr, kLanguageEnglish },
        { nullptr, nullptr, "C", kLanguageEnglish },
        { nullptr, nullptr, "POSIX", kLanguageEnglish },
        { nullptr, nullptr, "en_US.UTF-8", kLanguageEnglish },
        { nullptr, nullptr, "zh_CN.UTF-8", kLanguageChinese },
        { nullptr, nullptr, "zh_SG", kLanguageChinese },
        { nullptr, nullptr, "zh", kLanguageChinese },
        { nullptr, nullptr, "zh_TW.UTF-8", kLanguageChineseTW },
        { nullptr, nullptr, "zh_HK.Big5HKSCS", kLanguageChineseTW },
        { nullptr, nullptr, "zh_Hant_TW", kLanguageChineseTW },
        { nullptr, nullptr, "zh-Hans-TW", kLanguageChinese },
        { nullptr, nullptr, "fr_FR.UTF-8", kLanguageFrench },
        { nullptr, nullptr, "it_IT", kLanguageItalian },
        { nullptr, nullptr, "de_DE@euro", kLanguageGerman },
        { nullptr, nullptr, "es_ES", kLanguageSpanish },
        { nullptr, nullptr, "nl_NL.UTF-8", kLanguageDutch },
        { nullptr, nullptr, "ru_RU.KOI8-R", kLanguageRussian },
        { nullptr, nullptr, "ko_KR.EUC-KR", kLanguageKorean },
        { nullptr, nullptr, "ja_JP.UTF-8", kLanguageJapanese },
        { nullptr, nullptr, "hu_HU", kLanguageHungarian },
        { nullptr, nullptr, "pt_BR.UTF-8", kLanguagePortuguese },
        { nullptr, nullptr, "ar_EG.UTF-8", kLanguageArabic },
        { nullptr, nullptr, "sv_SE.UTF-8", kLanguageEnglish },
        { nullptr, nullptr, "zhx_CN", kLanguageEnglish },
        { nullptr, nullptr, "", kLanguageEnglish },
        // LC_ALL wins over LC_MESSAGES, which wins over LANG; empty values do not count.
        { "ja_JP.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8", kLanguageJapanese },
        { nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", kLanguageFrench },
        { "", "", "de_DE.UTF-8", kLanguageGerman },
    };
    TestApplication application(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lcMessages ? c.lcMessages : "-") + " "
            + (c.lang ? c.lang : "-"));
        const char* values[] = { c.lcAll, c.lcMessages, c.lang };
        // Each variable is set or unset for every case, so nothing from the previous case remains.
        for (int i = 0; i < 3; ++i) {
            if (values[i])
                setenv(kLocaleVariables[i], values[i], 1);
            else
                unsetenv(kLocaleVariables[i]);
        }
        EXPECT_EQ(application.getCurrentLanguage(), c.language);
    }
}

TEST_F(ApplicationTest, TargetPlatformFromTheDeviceIdiom)
{
    TestApplication application(true);
    // Any idiom other than pad, including -1 and 2, gives iPhone.
    const struct {
        int idiom;
        TargetPlatform platform;
    } cases[] = {
        { kLKUserInterfaceIdiomPhone, kTargetIphone },
        { kLKUserInterfaceIdiomPad, kTargetIpad },
        { -1, kTargetIphone },
        { 2, kTargetIphone },
    };
    for (const auto& c : cases) {
        LKDevice::setScreenMetrics(2.0f, c.idiom);
        EXPECT_EQ(application.getTargetPlatform(), c.platform) << c.idiom;
    }
}

TEST(TimeTest, TimeOfDayComesFromTheEngineClock)
{
    // 1234567890123456 microseconds split into 1234567890 s and 123456 µs; a null output still
    // returns 0.
    lark::testing::ManualClock clock(1234567890123456);
    lk_timeval now = { 0, 0 };
    EXPECT_EQ(LKTime::gettimeofdayLark(&now, nullptr), 0);
    EXPECT_EQ(now.tv_sec, 1234567890);
    EXPECT_EQ(now.tv_usec, 123456);
    EXPECT_EQ(LKTime::gettimeofdayLark(nullptr, nullptr), 0);
}

TEST(TimeTest, TimerSubtractionInMilliseconds)
{
    // The result is end minus start in milliseconds: 2.0 s − 1.5 s = 500 ms, negative when
    // swapped, and 0 when either pointer is null.
    lk_timeval start = { 1, 500000 };
    lk_timeval end = { 2, 0 };
    EXPECT_DOUBLE_EQ(LKTime::timersubLark(&start, &end), 500.0);
    EXPECT_DOUBLE_EQ(LKTime::timersubLark(&end, &start), -500.0);
    EXPECT_DOUBLE_EQ(LKTime::timersubLark(nullptr, &end), 0.0);
    EXPECT_DOUBLE_EQ(LKTime::timersubLark(&start, nullptr), 0.0);
}

TEST(ClassHashTest, HashOfTheMangledName)
{
    // The mangled name of signed char is the single letter a.
    ASSERT_STREQ(typeid(signed char).name(), "a");
    // 65 is 'A': starting from 0, each byte gives h = h × 16777619 XOR the upper-case byte, so "a"
    // gives 0 XOR 65.
    EXPECT_EQ(class_hash_code(typeid(signed char)), 65u);
    // "Pi", pointer to int: (80 * 16777619) XOR 'I'; the lower-case i counts as upper case.
    ASSERT_STREQ(typeid(int*).name(), "Pi");
    // 80 × 16777619 = 1342209520, and XOR with 73 flips bits 0, 3 and 6 to give 1342209465.
    EXPECT_EQ(class_hash_code(typeid(int*)), 1342209465u);
    // Three bytes wrap around 2^32.
    ASSERT_STREQ(typeid(const char*).name(), "PKc");
    EXPECT_EQ(class_hash_code(typeid(const char*)), 2881875234u);
    // int and unsigned int have different one-letter mangled names, so their hashes must differ.
    EXPECT_NE(class_hash_code(typeid(int)), class_hash_code(typeid(unsigned int)));
}

TEST(VersionTest, VersionText)
{
    EXPECT_STREQ(larkVersion(), "Lark 1.0");
}

} // namespace
