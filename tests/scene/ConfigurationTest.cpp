/*
 * Tests LKConfiguration, the shared store of engine settings: its fixed entries, the typed getters
 * with defaults, GPU information read from the current GL context, and the merging of
 * property-list configuration files. The director reads its settings from this store, so several
 * tests create it through director() and check its animation interval, statistics and projection
 * after a file is loaded. Tables drive the getter, rejected-file, director-setting and later-file
 * cases; each case is named by its name field. GPU tests need a headless GLES 2.0 context, and
 * LaterConfigFileTest also runs the frame driver and loads a PVR texture.
 */
#include "../render/PVRFixtures.h"
#include "HeadlessGLContext.h"
#include "TemporaryFolder.h"
#include "lark.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace lark;

namespace {

// Each test starts from a fresh configuration and director and lets both go at the end.
class ConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A pool is pushed before anything is made in the test; TearDown purges the whole pool
        // manager.
        LKPoolManager::sharedPoolManager()->push();
        // Purging first keeps keys left by an earlier test of the process out of this one.
        LKConfiguration::purgeConfiguration();
        configuration = LKConfiguration::sharedConfiguration();
    }

    void TearDown() override
    {
        // Only a director a test asked for is released, because calling sharedDirector here would
        // create one just to release it.
        if (directorMade)
            LKDirector::sharedDirector()->release();
        LKConfiguration::purgeConfiguration();
        LKFileUtils::purgeFileUtils();
        LKPoolManager::purgePoolManager();
    }

    // Each director access goes through here, so TearDown knows to release it.
    LKDirector* director()
    {
        directorMade = true;
        return LKDirector::sharedDirector();
    }

    // A configuration file with the given metadata and data blocks (property-list XML).
    std::string writeConfig(const std::string& body)
    {
        // Every call writes the same file name, so a later call replaces the earlier file's
        // content; a test must load a file before writing the next.
        return folder.write("config.plist",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body
                + "</dict></plist>");
    }

    // Returns a marker for a missing or non-string value, so a comparison with a driver string
    // fails with a readable message.
    static std::string text(LKObject* object)
    {
        LKString* string = dynamic_cast<LKString*>(object);
        return string ? string->getCString() : "<not a string>";
    }

    LKConfiguration* configuration = nullptr;
    bool directorMade = false;
    TemporaryFolder folder;
};

TEST_F(ConfigurationTest, StartsWithTheFixedEntriesAndNoGPUInformation)
{
    // The version and build-flag entries exist before any GPU information is gathered.
    EXPECT_STREQ(configuration->getCString("lark.version"), "Lark 1.0");
    LKBool* profiler = dynamic_cast<LKBool*>(configuration->getObject("lark.compiled_with_profiler"));
    ASSERT_NE(profiler, nullptr);
    EXPECT_FALSE(profiler->getValue());
    LKBool* stateCache = dynamic_cast<LKBool*>(configuration->getObject("lark.compiled_with_gl_state_cache"));
    ASSERT_NE(stateCache, nullptr);
    EXPECT_TRUE(stateCache->getValue());

    // Before gatherGPUInfo, the limits read 0 and no extension is known, not even the prefix "GL_"
    // or an empty name.
    EXPECT_FALSE(configuration->supportsNPOT());
    EXPECT_EQ(configuration->getMaxTextureSize(), 0);
    EXPECT_EQ(configuration->getMaxTextureUnits(), 0);
    EXPECT_EQ(configuration->getMaxModelviewStackDepth(), 0);
    EXPECT_FALSE(configuration->checkForGLExtension("GL_"));
    EXPECT_FALSE(configuration->checkForGLExtension(""));
    EXPECT_EQ(configuration->getObject("gl.vendor"), nullptr);
}

TEST_F(ConfigurationTest, SharedConfigurationIsOneObjectUntilPurged)
{
    EXPECT_EQ(LKConfiguration::sharedConfiguration(), configuration);
    configuration->setObject("mine", LKString::create("x"));
    // Purging drops the object and its keys; the next sharedConfiguration call builds a new one.
    LKConfiguration::purgeConfiguration();
    configuration = LKConfiguration::sharedConfiguration();
    EXPECT_EQ(configuration->getObject("mine"), nullptr);
}

// How each typed getter reads each kind of stored value.
struct GetterCase {
    const char* name;
    LKObject* (*make)();
    const char* cString;
    bool boolean;
    double number;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const GetterCase& c, std::ostream* os)
{
    *os << c.name;
}

const char* const kTextDefault = "default";
const bool kBoolDefault = true;
const double kNumberDefault = -7.5;

// Text parses both ways: "30" gives text "30", true and 30, "abc" gives true and 0, and "false"
// and "0" give false. Non-text values keep the text default; integers and doubles give numbers,
// while a bool gives only its boolean.
const GetterCase kGetterCases[] = {
    { "Missing", [] { return static_cast<LKObject*>(nullptr); }, kTextDefault, kBoolDefault, kNumberDefault },
    { "Text", [] { return static_cast<LKObject*>(LKString::create("30")); }, "30", true, 30 },
    { "TextNotANumber", [] { return static_cast<LKObject*>(LKString::create("abc")); }, "abc", true, 0 },
    { "TextFalse", [] { return static_cast<LKObject*>(LKString::create("false")); }, "false", false, 0 },
    { "TextZero", [] { return static_cast<LKObject*>(LKString::create("0")); }, "0", false, 0 },
    { "Integer", [] { return static_cast<LKObject*>(LKInteger::create(12)); }, kTextDefault, kBoolDefault,
        12 },
    { "Double", [] { return static_cast<LKObject*>(LKDouble::create(2.25)); }, kTextDefault, kBoolDefault,
        2.25 },
    // Floats and booleans are not numbers to the configuration.
    { "Float", [] { return static_cast<LKObject*>(LKFloat::create(1.5f)); }, kTextDefault, kBoolDefault,
        kNumberDefault },
    { "BoolFalse", [] { return static_cast<LKObject*>(LKBool::create(false)); }, kTextDefault, false,
        kNumberDefault },
    { "Dictionary", [] { return static_cast<LKObject*>(LKDictionary::create()); }, kTextDefault, kBoolDefault,
        kNumberDefault },
};

class ConfigurationGetterTest : public ConfigurationTest,
                                public ::testing::WithParamInterface<GetterCase> { };

TEST_P(ConfigurationGetterTest, ReadsTheValueOrFallsBackToTheDefault)
{
    const GetterCase& c = GetParam();
    // For the Missing case nothing is stored, so all three getters must return their defaults.
    if (LKObject* value = c.make())
        configuration->setObject("key", value);
    EXPECT_STREQ(configuration->getCString("key", kTextDefault), c.cString);
    EXPECT_EQ(configuration->getBool("key", kBoolDefault), c.boolean);
    EXPECT_DOUBLE_EQ(configuration->getNumber("key", kNumberDefault), c.number);
}

// The case name becomes the test name suffix, so names in the table must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Getters, ConfigurationGetterTest, ::testing::ValuesIn(kGetterCases),
    [](const ::testing::TestParamInfo<GetterCase>& info) { return std::string(info.param.name); });

TEST_F(ConfigurationTest, SetObjectReplacesAndNullArgumentsAreRefused)
{
    // Even a fixed entry can be replaced.
    configuration->setObject("lark.version", LKString::create("other"));
    EXPECT_STREQ(configuration->getCString("lark.version"), "other");
    // A null value is ignored and keeps "other"; a null key is ignored by setObject, returns null
    // from getObject and the default from getCString.
    configuration->setObject("lark.version", nullptr);
    EXPECT_STREQ(configuration->getCString("lark.version"), "other");
    configuration->setObject(nullptr, LKString::create("x"));
    EXPECT_EQ(configuration->getObject(nullptr), nullptr);
    EXPECT_EQ(configuration->getCString(nullptr, "d"), std::string("d"));
}

TEST_F(ConfigurationTest, DumpPrintsNothing)
{
    ::testing::internal::CaptureStdout();
    configuration->dumpInfo();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

// The context is made when the fixture is built; each test asserts it is ready before touching GL.
class ConfigurationGPUTest : public ConfigurationTest {
protected:
    lark::testing::HeadlessGLContext context;

    // glGetString gives null when there is no usable context or name; an empty string is returned
    // so it compares with the configuration's empty values.
    static std::string glText(GLenum name)
    {
        const GLubyte* text = glGetString(name);
        return text ? reinterpret_cast<const char*>(text) : "";
    }

    static bool hasExtension(const std::string& extensions, const std::string& name)
    {
        // Pads both sides with spaces so that only a whole name matches: "GL_OES_x" is not found
        // inside "GL_OES_x_y".
        return (" " + extensions + " ").find(" " + name + " ") != std::string::npos;
    }
};

TEST_F(ConfigurationGPUTest, StoresTheDriverStringsAndLimits)
{
    ASSERT_TRUE(context.isReady()) << context.error();
    configuration->gatherGPUInfo();

    EXPECT_EQ(text(configuration->getObject("gl.vendor")), glText(GL_VENDOR));
    EXPECT_EQ(text(configuration->getObject("gl.renderer")), glText(GL_RENDERER));
    EXPECT_EQ(text(configuration->getObject("gl.version")), glText(GL_VERSION));
    // rfind from position 0 returning 0 is a prefix test.
    EXPECT_EQ(glText(GL_VERSION).rfind("OpenGL ES 2.0", 0), 0u) << "the test context must be GLES 2.0";

    GLint maxTextureSize = 0, maxUnits = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    // The texture unit limit is compared with the combined image units the driver reports.
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &maxUnits);
    EXPECT_GT(maxTextureSize, 0);
    EXPECT_EQ(configuration->getMaxTextureSize(), maxTextureSize);
    EXPECT_EQ(configuration->getMaxTextureUnits(), maxUnits);
    EXPECT_DOUBLE_EQ(configuration->getNumber("gl.max_texture_size"), maxTextureSize);
    EXPECT_DOUBLE_EQ(configuration->getNumber("gl.max_texture_units"), maxUnits);
    // Only the type of the samples entry is checked, not its value.
    ASSERT_NE(dynamic_cast<LKInteger*>(configuration->getObject("gl.max_samples_allowed")), nullptr);
    // The modelview stack depth stays 0 even after gathering.
    EXPECT_EQ(configuration->getMaxModelviewStackDepth(), 0);

    EXPECT_TRUE(configuration->supportsNPOT());
    EXPECT_TRUE(configuration->getBool("gl.supports_NPOT"));
    // Queries the driver does not know must not leave an error for the next GL caller.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ConfigurationGPUTest, CapabilitiesFollowTheExactExtensionNames)
{
    ASSERT_TRUE(context.isReady()) << context.error();
    configuration->gatherGPUInfo();
    const std::string extensions = glText(GL_EXTENSIONS);

    struct Capability {
        const char* key;
        bool reported;
        bool expected;
    };
    // The expected values use a plain substring search, so "vertex_array_object" matches it under
    // any vendor prefix; each capability is checked through its getter and through the LKBool
    // stored under its key.
    const Capability capabilities[] = {
        { "gl.supports_PVRTC", configuration->supportsPVRTC(),
            extensions.find("GL_IMG_texture_compression_pvrtc") != std::string::npos },
        { "gl.supports_BGRA8888", configuration->supportsBGRA8888(),
            extensions.find("GL_IMG_texture_format_BGRA888") != std::string::npos },
        { "gl.supports_discard_framebuffer", configuration->supportsDiscardFramebuffer(),
            extensions.find("GL_EXT_discard_framebuffer") != std::string::npos },
        { "gl.supports_vertex_array_object", configuration->supportsShareableVAO(),
            extensions.find("vertex_array_object") != std::string::npos },
    };
    for (const Capability& capability : capabilities) {
        // Names the capability in any failure from this iteration.
        SCOPED_TRACE(capability.key);
        EXPECT_EQ(capability.reported, capability.expected);
        LKBool* stored = dynamic_cast<LKBool*>(configuration->getObject(capability.key));
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->getValue(), capability.expected);
    }

    // Mesa offers BGRA8888 under the EXT name and vertex arrays under the OES name: the first is
    // reported absent, the second present.
    ASSERT_TRUE(hasExtension(extensions, "GL_EXT_texture_format_BGRA8888")) << extensions;
    // The expected BGRA8888 value searches for the IMG name, which the EXT entry does not contain,
    // so it is false.
    EXPECT_FALSE(configuration->supportsBGRA8888());
    ASSERT_TRUE(hasExtension(extensions, "GL_OES_vertex_array_object")) << extensions;
    EXPECT_TRUE(configuration->supportsShareableVAO());
    EXPECT_FALSE(configuration->supportsPVRTC());
}

TEST_F(ConfigurationGPUTest, ExtensionsOutliveTheContext)
{
    // The extension list is copied while the inner context is current; the lookup after the block
    // must answer from what gatherGPUInfo stored, not from a live context.
    std::string extensions;
    {
        lark::testing::HeadlessGLContext own;
        ASSERT_TRUE(own.isReady()) << own.error();
        configuration->gatherGPUInfo();
        extensions = glText(GL_EXTENSIONS);
    }
    ASSERT_FALSE(extensions.empty());
    // The text up to the first space is the first name, or the whole string if there is no space.
    std::string firstName = extensions.substr(0, extensions.find(' '));
    EXPECT_TRUE(configuration->checkForGLExtension(firstName));
    EXPECT_FALSE(configuration->checkForGLExtension("GL_LARK_no_such_extension"));
}

// No GL context is current on this thread while it lives; the one that was is current again after.
// An earlier test of the process may leave its own (a shared view's) current.
class NoCurrentGLContext {
public:
    // Records the display, both surfaces and the context current at construction, so the
    // destructor can restore them exactly.
    NoCurrentGLContext()
        : m_display(eglGetCurrentDisplay())
        , m_draw(eglGetCurrentSurface(EGL_DRAW))
        , m_read(eglGetCurrentSurface(EGL_READ))
        , m_context(eglGetCurrentContext())
    {
        // Releases the context only if one was current; otherwise nothing is changed or restored.
        if (m_context != EGL_NO_CONTEXT)
            eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    ~NoCurrentGLContext()
    {
        if (m_context != EGL_NO_CONTEXT)
            eglMakeCurrent(m_display, m_draw, m_read, m_context);
    }

    // Copying is deleted so that the restore runs once.
    NoCurrentGLContext(const NoCurrentGLContext&) = delete;
    NoCurrentGLContext& operator=(const NoCurrentGLContext&) = delete;

private:
    EGLDisplay m_display;
    EGLSurface m_draw;
    EGLSurface m_read;
    EGLContext m_context;
};

TEST_F(ConfigurationTest, WithoutAContextTheDriverStringsAreEmpty)
{
    // With no context current, the driver strings read empty and no extension or VAO support is
    // reported, yet NPOT still reads true.
    NoCurrentGLContext none;
    ASSERT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    configuration->gatherGPUInfo();
    EXPECT_STREQ(configuration->getCString("gl.vendor"), "");
    EXPECT_STREQ(configuration->getCString("gl.version"), "");
    EXPECT_FALSE(configuration->checkForGLExtension(""));
    EXPECT_FALSE(configuration->supportsShareableVAO());
    EXPECT_TRUE(configuration->supportsNPOT());
}

TEST_F(ConfigurationGPUTest, DumpOfGatheredValuesPrintsNothing)
{
    ASSERT_TRUE(context.isReady()) << context.error();
    configuration->gatherGPUInfo();
    ::testing::internal::CaptureStdout();
    configuration->dumpInfo();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

// The header every accepted file here carries: a metadata dictionary whose format is the integer
// 1.
const char kValidMetadata[] = "<key>metadata</key><dict><key>format</key><integer>1</integer></dict>";

TEST_F(ConfigurationTest, FileAddsNewKeysAndTheDirectorRereadsThem)
{
    // Before any file, the director runs at 60 frames per second.
    EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 1.0 / 60);
    // A key already present before the load shows that a file does not override it.
    configuration->setObject("gl.vendor", LKString::create("driver"));
    std::string path = writeConfig(std::string(kValidMetadata)
        + "<key>data</key><dict>"
          "<key>lark.fps</key><string>30</string>"
          "<key>lark.display_fps</key><true/>"
          "<key>lark.gl.projection</key><string>2d</string>"
          "<key>gl.vendor</key><string>from the file</string>"
          "<key>lark.version</key><string>Lark 0</string>"
          "<key>game.levels</key><array><string>a</string></array>"
          "</dict>");
    configuration->loadConfigFile(path.c_str());

    // New keys are added with their types, such as the array under game.levels, while gl.vendor
    // and lark.version keep their earlier values.
    EXPECT_DOUBLE_EQ(configuration->getNumber("lark.fps"), 30);
    EXPECT_STREQ(configuration->getCString("gl.vendor"), "driver");
    EXPECT_STREQ(configuration->getCString("lark.version"), "Lark 1.0");
    EXPECT_NE(dynamic_cast<LKArray*>(configuration->getObject("game.levels")), nullptr);

    // Loading the file makes the director reread fps 30, statistics on and the 2D projection.
    EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 1.0 / 30);
    EXPECT_TRUE(director()->isDisplayStats());
    EXPECT_EQ(director()->getProjection(), kLKDirectorProjection2D);
}

TEST_F(ConfigurationTest, FileDoesNotReplaceKeysAlreadyMerged)
{
    // The first file is loaded before the second overwrites it under the same name.
    std::string first = writeConfig(
        std::string(kValidMetadata) + "<key>data</key><dict><key>lark.fps</key><string>30</string></dict>");
    configuration->loadConfigFile(first.c_str());
    std::string second = writeConfig(
        std::string(kValidMetadata) + "<key>data</key><dict><key>lark.fps</key><string>20</string></dict>");
    configuration->loadConfigFile(second.c_str());
    // The second file's 20 is dropped because lark.fps was merged by the first, so the director
    // stays at 1/30.
    EXPECT_DOUBLE_EQ(configuration->getNumber("lark.fps"), 30);
    EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 1.0 / 30);
}

// Files that must change nothing at all.
struct RejectedFile {
    const char* name;
    const char* body;
};

void PrintTo(const RejectedFile& c, std::ostream* os)
{
    *os << c.name;
}

// A valid data block, so that any change could only come from a header the loader accepted.
#define LARK_DATA "<key>data</key><dict><key>lark.fps</key><string>30</string></dict>"

// Each row breaks the header or data block once: a format other than 1, a missing or mistyped
// format, a missing or non-dictionary metadata, or a missing or non-dictionary data.
const RejectedFile kRejectedFiles[] = {
    { "FormatTwo", "<key>metadata</key><dict><key>format</key><integer>2</integer></dict>" LARK_DATA },
    { "FormatMissing", "<key>metadata</key><dict><key>version</key><integer>1</integer></dict>" LARK_DATA },
    { "FormatNotAString", "<key>metadata</key><dict><key>format</key><array/></dict>" LARK_DATA },
    { "FormatNotANumber", "<key>metadata</key><dict><key>format</key><string>one</string></dict>" LARK_DATA },
    { "MetadataMissing", LARK_DATA },
    { "MetadataNotADictionary", "<key>metadata</key><string>1</string>" LARK_DATA },
    { "DataMissing", "<key>metadata</key><dict><key>format</key><integer>1</integer></dict>" },
    { "DataNotADictionary",
        "<key>metadata</key><dict><key>format</key><integer>1</integer></dict><key>data</key><string>x</"
        "string>" },
};

#undef LARK_DATA

class RejectedConfigFileTest : public ConfigurationTest,
                               public ::testing::WithParamInterface<RejectedFile> { };

TEST_P(RejectedConfigFileTest, ChangesNothing)
{
    // The director exists before the load, so a setting that got through would show in its
    // interval.
    director()->setWinSize(LKSize(1, 1));
    std::string path = writeConfig(GetParam().body);
    configuration->loadConfigFile(path.c_str());
    EXPECT_EQ(configuration->getObject("lark.fps"), nullptr);
    // The interval stays at the default 1/60.
    EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 1.0 / 60);
}

INSTANTIATE_TEST_SUITE_P(Files, RejectedConfigFileTest, ::testing::ValuesIn(kRejectedFiles),
    [](const ::testing::TestParamInfo<RejectedFile>& info) { return std::string(info.param.name); });

TEST_F(ConfigurationTest, UnreadableFilesChangeNothing)
{
    // A path that was never written, a file that is not a property list, an empty path and a null
    // path must each add nothing.
    std::string garbage = folder.write("garbage.plist", "not a property list");
    for (std::string path : { folder / "missing.plist", garbage, std::string() }) {
        configuration->loadConfigFile(path.c_str());
        EXPECT_EQ(configuration->getObject("lark.fps"), nullptr);
    }
    configuration->loadConfigFile(nullptr);
    EXPECT_EQ(configuration->getObject("lark.fps"), nullptr);
}

// A key, the value stored under it, and the interval and projection the director must hold after
// it rereads its defaults.
struct DirectorSettingCase {
    const char* name;
    const char* key;
    LKObject* (*make)();
    double interval;
    lkDirectorProjection projection;
};

void PrintTo(const DirectorSettingCase& c, std::ostream* os)
{
    *os << c.name;
}

// "40" gives 1/40 and 24 gives 1/24; "abc" and -30 keep 1/60; "custom" selects the custom
// projection, while the unknown "4d" keeps 2D.
const DirectorSettingCase kDirectorSettings[] = {
    { "FpsAsText", "lark.fps", [] { return static_cast<LKObject*>(LKString::create("40")); }, 1.0 / 40,
        kLKDirectorProjection2D },
    { "FpsAsInteger", "lark.fps", [] { return static_cast<LKObject*>(LKInteger::create(24)); }, 1.0 / 24,
        kLKDirectorProjection2D },
    // A rate that is no positive number keeps the default rate.
    { "FpsNotANumber", "lark.fps", [] { return static_cast<LKObject*>(LKString::create("abc")); }, 1.0 / 60,
        kLKDirectorProjection2D },
    { "FpsNegative", "lark.fps", [] { return static_cast<LKObject*>(LKInteger::create(-30)); }, 1.0 / 60,
        kLKDirectorProjection2D },
    { "ProjectionCustom", "lark.gl.projection",
        [] { return static_cast<LKObject*>(LKString::create("custom")); }, 1.0 / 60,
        kLKDirectorProjectionCustom },
    { "ProjectionUnknownKeepsTheCurrent", "lark.gl.projection",
        [] { return static_cast<LKObject*>(LKString::create("4d")); }, 1.0 / 60, kLKDirectorProjection2D },
};

class DirectorSettingTest : public ConfigurationTest,
                            public ::testing::WithParamInterface<DirectorSettingCase> { };

// Starting from the 2D projection, so that a projection left alone shows.
TEST_P(DirectorSettingTest, DirectorReadsTheSetting)
{
    const DirectorSettingCase& c = GetParam();
    // The first setDefaultValues puts the director in 2D; the case's value is then stored and read
    // by the second call.
    configuration->setObject("lark.gl.projection", LKString::create("2d"));
    director()->setDefaultValues();
    configuration->setObject(c.key, c.make());
    director()->setDefaultValues();
    EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), c.interval);
    EXPECT_EQ(director()->getProjection(), c.projection);
}

INSTANTIATE_TEST_SUITE_P(Settings, DirectorSettingTest, ::testing::ValuesIn(kDirectorSettings),
    [](const ::testing::TestParamInfo<DirectorSettingCase>& info) { return std::string(info.param.name); });

// Declared ahead so that LaterFileSetting can hold a function taking the fixture.
class LaterConfigFileTest;

// A setting the director reads: how a host sets it before a configuration file comes, what a file
// gives it, and the engine's state, read from what the engine does, in words.
struct LaterFileSetting {
    const char* name;
    const char* key;
    // Property-list value the file gives.
    const char* fileValue;
    // The host's own change, made after start-up; before is the state that results, and named is
    // the state after a file that names the key.
    void (*setBefore)(LKDirector* director);
    const char* before;
    const char* named;
    // A new director's, with a configuration that names nothing.
    const char* atStartUp;
    // Describes the current setting in the words used in before, named and atStartUp.
    std::string (*state)(LaterConfigFileTest& test);
};

void PrintTo(const LaterFileSetting& c, std::ostream* os)
{
    *os << c.name;
}

// Configuration files loaded after the host made its settings. A frame driver runs, and a GL
// context takes the textures the settings make.
class LaterConfigFileTest : public ConfigurationGPUTest {
protected:
    // An application object exists for as long as each test runs; its callbacks do nothing.
    class Application : public LKApplication {
    public:
        bool applicationDidFinishLaunching() override { return true; }
        void applicationDidEnterBackground() override { }
        void applicationWillEnterForeground() override { }
    };

    void SetUp() override
    {
        ConfigurationGPUTest::SetUp();
        ASSERT_TRUE(context.isReady()) << context.error();
        // Writes a PVR version 2 file from the fixture helper; pvrAlpha loads it to see how the
        // alpha setting applies.
        pvrPath = folder.write("straight.pvr", [] {
            const auto bytes = lark::testing::makePVRv2({ 4, 4, 0x12, 64, 0xFF });
            return std::string(bytes.begin(), bytes.end());
        }());
    }

    void TearDown() override
    {
        // The settings outlive the director: the next test meets the defaults.
        LKTexture2D::setDefaultAlphaPixelFormat(kLKTexture2DPixelFormat_RGBA8888);
        LKTexture2D::PVRImagesHavePremultipliedAlpha(false);
        lkGLSetQuadGathering(true);
        ConfigurationGPUTest::TearDown();
        // The director caller is destroyed after the base TearDown has released the director.
        LKDirectorCaller::destroy();
    }

    // A new director and a configuration that holds no setting, as at start-up.
    void startAfresh()
    {
        // The previous director is released and a new pool pushed before the next director is
        // made.
        if (directorMade) {
            LKDirector::sharedDirector()->release();
            LKPoolManager::sharedPoolManager()->push();
        }
        LKConfiguration::purgeConfiguration();
        configuration = LKConfiguration::sharedConfiguration();
        // Gathers GPU information and sets a window size, so that the director and its textures
        // can be made.
        configuration->gatherGPUInfo();
        director()->setWinSize(LKSize(480, 320));
    }

    // A file with the given data entries (property-list key and value pairs).
    void loadFileWith(const std::string& data)
    {
        // Each load writes config.plist afresh with the valid header around the given entries.
        const std::string path
            = writeConfig(std::string(kValidMetadata) + "<key>data</key><dict>" + data + "</dict>");
        configuration->loadConfigFile(path.c_str());
    }

public:
    std::string interval()
    {
        // Formats the interval as "1/N s, driver every M", where N is 1/interval rounded and M is
        // the driver caller's interval; at 1/30 this gives "1/30 s, driver every 2".
        return "1/" + std::to_string(std::lround(1.0 / director()->getAnimationInterval()))
            + " s, driver every " + std::to_string(LKDirectorCaller::sharedDirectorCaller()->interval());
    }

    // Statistics drawn with a frame reset the draw counter.
    std::string statistics()
    {
        // The counter is set to 7; a frame that draws statistics resets it to 0, so 0 after
        // drawScene means shown, and it is zeroed again either way.
        g_uNumberOfDraws = 7;
        director()->drawScene();
        const bool shown = g_uNumberOfDraws == 0;
        g_uNumberOfDraws = 0;
        return shown ? "shown" : "hidden";
    }

    static std::string pixelFormat()
    {
        // Maps the default format to the names the file uses, with RGB5A1 reported as "rgba5551".
        switch (LKTexture2D::defaultAlphaPixelFormat()) {
        case kLKTexture2DPixelFormat_RGBA8888:
            return "rgba8888";
        case kLKTexture2DPixelFormat_RGBA4444:
            return "rgba4444";
        case kLKTexture2DPixelFormat_RGB5A1:
            return "rgba5551";
        default:
            return "other";
        }
    }

    std::string pvrAlpha()
    {
        // Loads the written PVR file into a fresh texture and releases it; a failed load is
        // reported apart from the alpha flag.
        auto* texture = new LKTexture2D();
        const bool loaded = texture->initWithPVRFile(pvrPath.c_str());
        const bool premultiplied = texture->hasPremultipliedAlpha();
        texture->release();
        return !loaded ? "not loaded" : premultiplied ? "premultiplied" : "straight";
    }

    static std::string quadGathering() { return lkGLIsQuadGathering() ? "gathering" : "one at a time"; }

    std::string projection()
    {
        switch (director()->getProjection()) {
        case kLKDirectorProjection2D:
            return "2d";
        case kLKDirectorProjection3D:
            return "3d";
        case kLKDirectorProjectionCustom:
            return "custom";
        default:
            return "other";
        }
    }

protected:
    Application application;
    std::string pvrPath;
};

// Each setting on its own, named or not in a file loaded after the host set it, and read at
// start-up.
class LaterFileSettingTest : public LaterConfigFileTest,
                             public ::testing::WithParamInterface<LaterFileSetting> { };

// For example, FrameRate: the host's 1/30 gives "driver every 2", a file naming 20 gives "1/20 s,
// driver every 3", and start-up gives 60 frames with the driver every frame.
const LaterFileSetting kLaterFileSettings[] = {
    { "FrameRate", "lark.fps", "<string>20</string>",
        [](LKDirector* d) { d->setAnimationInterval(1.0 / 30); }, "1/30 s, driver every 2",
        "1/20 s, driver every 3", "1/60 s, driver every 1",
        [](LaterConfigFileTest& t) { return t.interval(); } },
    { "Statistics", "lark.display_fps", "<false/>", [](LKDirector* d) { d->setDisplayStats(true); }, "shown",
        "hidden", "hidden", [](LaterConfigFileTest& t) { return t.statistics(); } },
    { "PNGPixelFormat", "lark.texture.pixel_format_for_png", "<string>rgba5551</string>",
        [](LKDirector*) { LKTexture2D::setDefaultAlphaPixelFormat(kLKTexture2DPixelFormat_RGBA4444); },
        "rgba4444", "rgba5551", "rgba8888",
        [](LaterConfigFileTest&) { return LaterConfigFileTest::pixelFormat(); } },
    { "PVRPremultipliedAlpha", "lark.texture.pvrv2_has_alpha_premultiplied", "<false/>",
        [](LKDirector*) { LKTexture2D::PVRImagesHavePremultipliedAlpha(true); }, "premultiplied", "straight",
        "straight", [](LaterConfigFileTest& t) { return t.pvrAlpha(); } },
    { "QuadGathering", "lark.gl.gather_quads", "<true/>", [](LKDirector*) { lkGLSetQuadGathering(false); },
        "one at a time", "gathering", "gathering",
        [](LaterConfigFileTest&) { return LaterConfigFileTest::quadGathering(); } },
    { "Projection", "lark.gl.projection", "<string>custom</string>",
        [](LKDirector* d) { d->setProjection(kLKDirectorProjection2D); }, "2d", "custom", "3d",
        [](LaterConfigFileTest& t) { return t.projection(); } },
};

TEST_P(LaterFileSettingTest, ChangesTheSettingOnlyWhenItNamesIt)
{
    const LaterFileSetting& c = GetParam();
    // itself is this setting's key and value; others holds every other row's key and value, a file
    // that names all settings except this one.
    const std::string itself = std::string("<key>") + c.key + "</key>" + c.fileValue;
    std::string others;
    for (const LaterFileSetting& setting : kLaterFileSettings) {
        if (std::string(setting.key) != c.key)
            others += std::string("<key>") + setting.key + "</key>" + setting.fileValue;
    }

    // The start-up state is checked with no file loaded at all.
    startAfresh();
    director()->startAnimation();
    EXPECT_EQ(c.state(*this), c.atStartUp) << "at start-up";

    const struct {
        const char* name;
        // A file loaded before the host's setting.
        const std::string* earlier;
        const std::string* later;
        bool takesEffect;
    } situations[] = {
        { "named", nullptr, &itself, true },
        // The later file names every other setting instead.
        { "not named", nullptr, &others, false },
        // What the configuration still holds from the earlier file is not applied again either.
        { "not named, named by an earlier file", &itself, &others, false },
        // The earlier file's value stays, and the later file's entry is not taken.
        { "named again, named by an earlier file", &itself, &itself, false },
    };
    // Each situation starts afresh, so nothing from the previous one carries over.
    for (const auto& situation : situations) {
        SCOPED_TRACE(situation.name);
        startAfresh();
        director()->startAnimation();
        if (situation.earlier)
            loadFileWith(*situation.earlier);
        c.setBefore(director());
        // Asserts that the host's change took hold before the later file is loaded.
        ASSERT_EQ(c.state(*this), c.before);
        loadFileWith(*situation.later);
        // Only a key that the later file names and that no earlier file merged changes the
        // setting; in every other situation the host's value stays.
        EXPECT_EQ(c.state(*this), situation.takesEffect ? c.named : c.before);
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, LaterFileSettingTest, ::testing::ValuesIn(kLaterFileSettings),
    [](const ::testing::TestParamInfo<LaterFileSetting>& info) { return std::string(info.param.name); });

// Paused, the frame driver keeps the slow rate of a pause; resuming goes to the rate the file names.
TEST_F(LaterConfigFileTest, FrameRateNamedWhilePausedIsTheOneResumed)
{
    // The host sets 1/30, then pauses before the file names 20.
    startAfresh();
    director()->startAnimation();
    director()->setAnimationInterval(1.0 / 30);
    director()->pause();
    loadFileWith("<key>lark.fps</key><string>20</string>");
    // While paused, the interval reads 1/4 and the driver runs every 15.
    EXPECT_EQ(interval(), "1/4 s, driver every 15");
    director()->resume();
    // Resuming goes to the file's 20, not to the host's 30.
    EXPECT_EQ(interval(), "1/20 s, driver every 3");
}

} // namespace
