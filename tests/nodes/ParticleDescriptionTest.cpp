/*
 * Checks how particle systems read their property-list descriptions. It covers XML, binary and
 * enciphered files giving the same values, keys read only in the mode that uses them, how text
 * values convert, where texture names are looked up, embedded compressed images and their caching,
 * and how unreadable files and images fail. The fixture writes files under res/ in the test
 * bundle, builds descriptions from ordered key/value pairs, and TearDown restores the
 * embedded-image limit and clears the cipher key. This keeps one test's settings out of the next.
 * CountedParticles counts destructions so a failed create can be seen to destroy its system
 * exactly once.
 */
#include "ParticleTestSupport.h"

#include "../platform/ImageFixtures.h"
#include "AtlasLimits.h"

#include "base/LKArray.h"
#include "base/LKXXTEAState.h"
#include "base/xxtea.h"
#include "platform/LKLoadFailureLog.h"
#include "render/LKTexture2D.h"
#include "render/LKTextureAtlas.h"
#include "render/LKTextureCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lark;
using lark::testing::base64Of;
using lark::testing::deflated;
using lark::testing::descriptionXml;
using lark::testing::dictionaryOf;
using lark::testing::WideIndices;

namespace {

// Ordered key/value text pairs, the form descriptionXml and dictionaryOf take to build a
// description.
typedef std::vector<std::pair<std::string, std::string>> Entries;

// Four opaque RGBA pixels of one colour, encoded as a 2x2 PNG.
std::string solidPng(unsigned char r, unsigned char g, unsigned char b)
{
    std::vector<unsigned char> rgba;
    for (int i = 0; i < 4; ++i)
        rgba.insert(rgba.end(), { r, g, b, 255 });
    return fixtures::makeRgbaPng(2, 2, rgba);
}

class ParticleDescriptionTest : public lark::testing::ParticleTest {
protected:
    void TearDown() override
    {
        // Two tests change process-wide state: one lowers the embedded-image limit and others set
        // a cipher key, so both are reset here whatever the test did.
        LKParticleSystem::setEmbeddedImageLimit(16 * 1024 * 1024);
        LKXXTEAState::cleanupKeyAndSign();
        ParticleTest::TearDown();
    }

    void writeDescription(const std::string& relative, const Entries& entries)
    {
        // Descriptions are named relative to res/, which is where the loader looks them up by
        // name.
        bundle.write("res/" + relative, descriptionXml(entries));
    }

    // The least a description needs: a pool, gravity mode and a life.
    static Entries minimal(const Entries& more = {})
    {
        Entries entries { { "maxParticles", "10" }, { "emitterType", "0" }, { "particleLifespan", "1" } };
        entries.insert(entries.end(), more.begin(), more.end());
        return entries;
    }

    // The values of fixtures/particles/galaxy.plist.
    static void expectGalaxy(LKParticleSystem* s, const std::string& textureKey)
    {
        EXPECT_EQ(s->getTotalParticles(), 250u);
        EXPECT_FLOAT_EQ(s->getAngle(), 90.5f);
        EXPECT_FLOAT_EQ(s->getAngleVar(), 360);
        EXPECT_FLOAT_EQ(s->getDuration(), -1);
        EXPECT_EQ(s->getBlendFunc().src, 770u);
        EXPECT_EQ(s->getBlendFunc().dst, 1u);
        EXPECT_FLOAT_EQ(s->getStartColor().r, 0.12f);
        EXPECT_FLOAT_EQ(s->getStartColor().b, 0.75f);
        EXPECT_FLOAT_EQ(s->getStartColorVar().r, 0.5f);
        EXPECT_FLOAT_EQ(s->getStartColorVar().b, 0.25f);
        EXPECT_FLOAT_EQ(s->getEndColor().g, 0.5f);
        EXPECT_FLOAT_EQ(s->getEndColor().a, 0.5f);
        EXPECT_FLOAT_EQ(s->getEndColorVar().b, 0.125f);
        EXPECT_FLOAT_EQ(s->getStartSize(), 37);
        EXPECT_FLOAT_EQ(s->getStartSizeVar(), 10);
        EXPECT_FLOAT_EQ(s->getEndSize(), -1);
        // The source position moves the node; the emitter's own source stays.
        EXPECT_TRUE(s->getPosition().equals(LKPoint(160, 240)));
        EXPECT_TRUE(s->getSourcePosition().equals(LKPointZero));
        EXPECT_TRUE(s->getPosVar().equals(LKPoint(4, 8)));
        EXPECT_FLOAT_EQ(s->getStartSpin(), 10);
        EXPECT_FLOAT_EQ(s->getStartSpinVar(), 2);
        EXPECT_FLOAT_EQ(s->getEndSpin(), 90);
        EXPECT_FLOAT_EQ(s->getEndSpinVar(), 3);
        EXPECT_EQ(s->getEmitterMode(), kLKParticleModeGravity);
        EXPECT_TRUE(s->getGravity().equals(LKPoint(1.5f, -20)));
        EXPECT_FLOAT_EQ(s->getSpeed(), 60);
        EXPECT_FLOAT_EQ(s->getSpeedVar(), 10);
        EXPECT_FLOAT_EQ(s->getRadialAccel(), -80);
        EXPECT_FLOAT_EQ(s->getRadialAccelVar(), 1);
        EXPECT_FLOAT_EQ(s->getTangentialAccel(), 80);
        EXPECT_FLOAT_EQ(s->getTangentialAccelVar(), 2);
        EXPECT_TRUE(s->getRotationIsDir());
        // The radius keys are not read in gravity mode.
        EXPECT_EQ(s->getStartRadius(), 0);
        EXPECT_EQ(s->getRotatePerSecond(), 0);
        EXPECT_FLOAT_EQ(s->getLife(), 2);
        EXPECT_FLOAT_EQ(s->getLifeVar(), 0.5f);
        EXPECT_FLOAT_EQ(s->getEmissionRate(), 125);
        EXPECT_EQ(s->getPositionType(), kLKPositionTypeFree);
        EXPECT_FALSE(s->getOpacityModifyRGB());
        // galaxy.png is nowhere: the texture is the embedded 2 x 2 image, cached under the name.
        ASSERT_NE(s->getTexture(), nullptr);
        EXPECT_EQ(s->getTexture()->getPixelsWide(), 2u);
        // The embedded image is cached under the description's folder plus galaxy.png, so each of
        // the three folders below yields its own cache key.
        EXPECT_EQ(s->getTexture(), LKTextureCache::sharedTextureCache()->textureForKey(textureKey.c_str()));
    }
};

// Destroyed systems are counted, so that a test sees a failed one go exactly once.
class CountedParticles : public LKParticleSystemQuad {
public:
    ~CountedParticles() override { ++destroyed; }
    static CountedParticles* create(const char* file)
    {
        return createWith<CountedParticles>([file](CountedParticles* s) { return s->initWithFile(file); });
    }
    static int destroyed;
};
int CountedParticles::destroyed = 0;

TEST_F(ParticleDescriptionTest, ReadsXmlBinaryAndEncipheredPropertyLists)
{
    const std::string xml = fixture("particles/galaxy.plist");
    const std::string binary = fixture("particles/galaxy.bplist");
    ASSERT_FALSE(xml.empty());
    ASSERT_FALSE(binary.empty());
    const std::string key = "particle-key";
    xxtea_long length = 0;
    // The XML is enciphered with the key; the file below prefixes the cipher text with the
    // two-byte sign "XT". setKeyAndSign registers the same key and sign, so the reader recognises
    // the sign and deciphers before parsing.
    unsigned char* cipher = xxtea_encrypt(reinterpret_cast<const unsigned char*>(xml.data()),
        static_cast<xxtea_long>(xml.size()), reinterpret_cast<const unsigned char*>(key.data()),
        static_cast<xxtea_long>(key.size()), &length);
    ASSERT_NE(cipher, nullptr);
    bundle.write("res/galaxy.plist", xml);
    bundle.write("res/binary/galaxy.plist", binary);
    bundle.write("res/signed/galaxy.plist", "XT" + std::string(reinterpret_cast<char*>(cipher), length));
    delete[] cipher;
    LKXXTEAState::setKeyAndSign(key.data(), static_cast<int>(key.size()), "XT", 2);

    // The same expectations hold for every form, and only the cache key changes with the folder.
    for (const std::string folder : { "", "binary/", "signed/" }) {
        SCOPED_TRACE(folder);
        LKParticleSystemQuad* system = LKParticleSystemQuad::create((folder + "galaxy.plist").c_str());
        ASSERT_NE(system, nullptr);
        expectGalaxy(system, folder + "galaxy.png");
    }
}

TEST_F(ParticleDescriptionTest, RadiusModeReadsOnlyItsOwnKeys)
{
    bundle.write("res/orbit.plist", fixture("particles/orbit.plist"));
    LKParticleSystemQuad* system = LKParticleSystemQuad::createWithTotalParticles(5);
    // A value set before the read is gone afterwards (it reads back as 0), so initWithDictionary
    // does not keep earlier settings for keys that affect its mode.
    system->setEndRadiusVar(5);
    // The plist is read into a dictionary by full path and handed to an existing system, which
    // bypasses the create-by-name path.
    LKDictionary* dictionary = LKDictionary::createWithContentsOfFile(
        LKFileUtils::sharedFileUtils()->fullPathForFilename("orbit.plist").c_str());
    ASSERT_NE(dictionary, nullptr);
    ASSERT_TRUE(system->initWithDictionary(dictionary));

    EXPECT_EQ(system->getEmitterMode(), kLKParticleModeRadius);
    EXPECT_FLOAT_EQ(system->getStartRadius(), 100);
    EXPECT_FLOAT_EQ(system->getStartRadiusVar(), 5);
    EXPECT_FLOAT_EQ(system->getEndRadius(), 7);
    EXPECT_EQ(system->getEndRadiusVar(), 0);
    EXPECT_FLOAT_EQ(system->getRotatePerSecond(), 30);
    EXPECT_FLOAT_EQ(system->getRotatePerSecondVar(), 6);
    // Radius mode leaves all gravity-mode values at zero, whatever the file may hold for them.
    EXPECT_TRUE(system->getGravity().equals(LKPointZero));
    EXPECT_EQ(system->getSpeed(), 0);
    EXPECT_EQ(system->getRadialAccel(), 0);
    EXPECT_EQ(system->getTangentialAccel(), 0);
    EXPECT_FALSE(system->getRotationIsDir());
    // zlib rather than gzip data.
    ASSERT_NE(system->getTexture(), nullptr);
    EXPECT_EQ(system->getTexture()->getPixelsHigh(), 2u);
}

TEST_F(ParticleDescriptionTest, ValuesConvertAsTheCLibraryReadsThem)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* key;
        const char* text;
        float (LKParticleSystem::*getter)();
        float expected;
    } floats[] = {
        { "angle", "2.5xyz", &LKParticleSystem::getAngle, 2.5f },
        { "angle", "1e2", &LKParticleSystem::getAngle, 100 },
        { "angle", "abc", &LKParticleSystem::getAngle, 0 },
        { "angle", "", &LKParticleSystem::getAngle, 0 },
        { "speed", " -0.25", &LKParticleSystem::getSpeed, -0.25f },
        { "speed", "1e40", &LKParticleSystem::getSpeed, inf },
        { "duration", "0.1", &LKParticleSystem::getDuration, 0.1f },
    };
    for (const auto& c : floats) {
        SCOPED_TRACE(std::string(c.key) + " = '" + c.text + "'");
        LKParticleSystemQuad* system = LKParticleSystemQuad::createWithTotalParticles(1);
        ASSERT_TRUE(system->initWithDictionary(dictionaryOf(minimal({ { c.key, c.text } }))));
        // Calls the getter through a member-function pointer, so one loop checks several keys.
        EXPECT_EQ((system->*c.getter)(), c.expected);
    }

    const struct {
        const char* text;
        unsigned int total;
    } counts[] = { { "12abc", 12 }, { " 7", 7 }, { "0x10", 0 }, { "3.9", 3 }, { "", 0 } };
    for (const auto& c : counts) {
        SCOPED_TRACE(std::string("maxParticles = '") + c.text + "'");
        LKParticleSystemQuad* system = LKParticleSystemQuad::createWithTotalParticles(1);
        ASSERT_TRUE(system->initWithDictionary(
            dictionaryOf({ { "maxParticles", c.text }, { "particleLifespan", "1" } })));
        EXPECT_EQ(system->getTotalParticles(), c.total);
    }

    const struct {
        const char* text;
        bool expected;
    } bools[] = { { "", false }, { "0", false }, { "false", false }, { "1", true }, { "true", true },
        { "no", true }, { "FALSE", true } };
    for (const auto& c : bools) {
        SCOPED_TRACE(std::string("rotationIsDir = '") + c.text + "'");
        LKParticleSystemQuad* system = LKParticleSystemQuad::createWithTotalParticles(1);
        ASSERT_TRUE(system->initWithDictionary(dictionaryOf(minimal({ { "rotationIsDir", c.text } }))));
        EXPECT_EQ(system->getRotationIsDir(), c.expected);
    }

    // A value that is no text reads as the empty text.
    LKDictionary* dictionary = dictionaryOf(minimal());
    // An array stored where text is expected reads as empty text, which gives 0 like "" does.
    dictionary->setObject(LKArray::create(), "angle");
    LKParticleSystemQuad* system = LKParticleSystemQuad::createWithTotalParticles(1);
    ASSERT_TRUE(system->initWithDictionary(dictionary));
    EXPECT_EQ(system->getAngle(), 0);
}

TEST_F(ParticleDescriptionTest, TextureNamesAreLookedUpBesideTheDescription)
{
    bundle.write("res/fire.png", solidPng(255, 0, 0));
    bundle.write("res/effects/fire.png", solidPng(0, 255, 0));
    bundle.write("res/art/fire.png", solidPng(0, 0, 255));
    const struct {
        const char* description;
        const char* textureFileName;
        const char* resolved;
    } cases[] = {
        { "effects/a.plist", "fire.png", "effects/fire.png" },
        { "b.plist", "fire.png", "fire.png" },
        { "effects/c.plist", "art/fire.png", "effects/fire.png" },
        { "effects/d.plist", "effects/fire.png", "effects/fire.png" },
        { "e.plist", "art/fire.png", "fire.png" },
    };
    // Popup notify is turned on before loading and checked after, to show the lookups leave it as
    // they found it.
    LKFileUtils::sharedFileUtils()->setPopupNotify(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        writeDescription(c.description, minimal({ { "textureFileName", c.textureFileName } }));
        LKParticleSystemQuad* system = LKParticleSystemQuad::create(c.description);
        ASSERT_NE(system, nullptr);
        ASSERT_NE(system->getTexture(), nullptr);
        EXPECT_EQ(system->getTexture(), LKTextureCache::sharedTextureCache()->textureForKey(c.resolved));
    }
    EXPECT_TRUE(LKFileUtils::sharedFileUtils()->isPopupNotify());

    // A dictionary read without a folder keeps a name with a folder as written.
    LKParticleSystemQuad* system = LKParticleSystemQuad::createWithTotalParticles(1);
    // The nullptr folder argument means no description folder, so the name is used as written and
    // the texture is cached under "art/fire.png".
    ASSERT_TRUE(system->initWithDictionary(dictionaryOf(minimal({ { "textureFileName", "art/fire.png" } })), nullptr));
    EXPECT_EQ(system->getTexture(), LKTextureCache::sharedTextureCache()->textureForKey("art/fire.png"));
    // No name and no image: no texture, and the read succeeds.
    ASSERT_TRUE(system->initWithDictionary(dictionaryOf(minimal())));
    EXPECT_EQ(system->getTexture(), LKTextureCache::sharedTextureCache()->textureForKey("art/fire.png"));
    LKParticleSystemQuad* bare = LKParticleSystemQuad::createWithTotalParticles(1);
    ASSERT_TRUE(bare->initWithDictionary(dictionaryOf(minimal())));
    EXPECT_EQ(bare->getTexture(), nullptr);
}

TEST_F(ParticleDescriptionTest, EmbeddedImagesAreCachedUnderTheirName)
{
    const std::string red = base64Of(deflated(solidPng(255, 0, 0), 31));
    const std::string green = base64Of(deflated(solidPng(0, 255, 0), 15));
    writeDescription("first.plist", minimal({ { "textureFileName", "missing.png" }, { "textureImageData", red } }));
    writeDescription("second.plist", minimal({ { "textureFileName", "missing.png" }, { "textureImageData", green } }));
    writeDescription("unnamed1.plist", minimal({ { "textureImageData", red } }));
    writeDescription("unnamed2.plist", minimal({ { "textureImageData", green } }));

    LKParticleSystemQuad* first = LKParticleSystemQuad::create("first.plist");
    LKParticleSystemQuad* second = LKParticleSystemQuad::create("second.plist");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first->getTexture(), nullptr);
    // The same name: the first image read wins.
    EXPECT_EQ(second->getTexture(), first->getTexture());

    // Without a name each description keeps its own image.
    LKParticleSystemQuad* unnamed1 = LKParticleSystemQuad::create("unnamed1.plist");
    LKParticleSystemQuad* unnamed2 = LKParticleSystemQuad::create("unnamed2.plist");
    ASSERT_NE(unnamed1, nullptr);
    ASSERT_NE(unnamed2, nullptr);
    ASSERT_NE(unnamed1->getTexture(), nullptr);
    ASSERT_NE(unnamed2->getTexture(), nullptr);
    EXPECT_NE(unnamed1->getTexture(), unnamed2->getTexture());
    // An unnamed image is not put in the texture cache, and the system holds the only reference to
    // it.
    EXPECT_EQ(LKTextureCache::sharedTextureCache()->keyForTexture(unnamed1->getTexture()), nullptr);
    EXPECT_EQ(unnamed1->getTexture()->retainCount(), 1u);
}

TEST_F(ParticleDescriptionTest, AnEmbeddedImageThatCannotBeUsedFailsTheRead)
{
    const std::string png = solidPng(255, 0, 0);
    // The limit equals the PNG's size, so a stream that inflates to the PNG itself fits exactly.
    // The same PNG with one extra byte inflates one byte past the limit and fails.
    LKParticleSystem::setEmbeddedImageLimit(static_cast<unsigned int>(png.size()));
    const struct {
        const char* what;
        std::string data;
        bool loads;
    } cases[] = {
        { "gzip of a PNG", base64Of(deflated(png, 31)), true },
        { "an uncompressed PNG", base64Of(png), false },
        { "no base64 at all", "!!!!", false },
        { "neither gzip nor zlib", base64Of("just some bytes"), false },
        { "a truncated stream", base64Of(deflated(png, 31).substr(0, 20)), false },
        { "no image inside", base64Of(deflated("not an image, only text", 15)), false },
        { "inflating past the limit", base64Of(deflated(png + " ", 15)), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeDescription("embedded.plist", minimal({ { "textureFileName", "none.png" }, { "textureImageData", c.data } }));
        // The cache is cleared for each case; otherwise an image cached under "none.png" by an
        // earlier case would be reused and the new data would never be read.
        LKTextureCache::sharedTextureCache()->removeAllTextures();
        LKParticleSystemQuad* system = LKParticleSystemQuad::create("embedded.plist");
        EXPECT_EQ(system != nullptr, c.loads);
    }
}

TEST_F(ParticleDescriptionTest, BadDescriptionsGiveNoSystemAndDestroyItOnce)
{
    writeDescription("emitter.plist", minimal({ { "emitterType", "2" } }));
    writeDescription("negative.plist", minimal({ { "maxParticles", "-1" } }));
    writeDescription("huge.plist",
        minimal({ { "maxParticles", std::to_string(LKTextureAtlas::getQuadCap() + 1) } }));
    bundle.write("res/garbage.plist", "this is no property list");
    bundle.write("res/array.plist",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>1</string></array></plist>");
    const char* files[] = { "missing.plist", "garbage.plist", "array.plist", "emitter.plist", "negative.plist",
        "huge.plist" };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        // Each failed create must destroy its half-built system exactly once: zero would leak it,
        // and two would destroy it twice.
        CountedParticles::destroyed = 0;
        EXPECT_EQ(CountedParticles::create(file), nullptr);
        EXPECT_EQ(CountedParticles::destroyed, 1);
    }
    // A null file name and a null dictionary both fail without a system being read.
    EXPECT_EQ(LKParticleSystemQuad::create(nullptr), nullptr);
    LKParticleSystemQuad* system = LKParticleSystemQuad::createWithTotalParticles(1);
    EXPECT_FALSE(system->initWithDictionary(nullptr));
}

// A description that cannot be read logs why, once per name, however often it is asked for.
TEST_F(ParticleDescriptionTest, DescriptionsThatCannotBeReadAreLoggedOnceWithTheirReason)
{
    // The log remembers names it has already reported, so resetting it lets this test's first
    // attempt for each name produce a line.
    LKLoadFailureLog::reset();
    const std::string xml = fixture("particles/galaxy.plist");
    const std::string binary = fixture("particles/galaxy.bplist");
    ASSERT_GT(xml.size(), 100u);
    ASSERT_GT(binary.size(), 100u);
    bundle.write("res/empty.plist", "");
    // A folder with the description's name exists but cannot be read as a file.
    bundle.makeFolder("res/folder.plist");
    bundle.write("res/garbage.plist", "this is no property list");
    bundle.write("res/page.plist", "<html><body>not found</body></html>");
    bundle.write("res/cut.plist", xml.substr(0, xml.size() / 2));
    // Only the XML prolog is present, so the file is reported as truncated and not as something
    // other than a property list.
    bundle.write("res/prolog.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    bundle.write("res/cutbinary.plist", binary.substr(0, binary.size() - 10));
    bundle.write("res/array.plist",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>1</string></array></plist>");
    xxtea_long length = 0;
    unsigned char* cipher = xxtea_encrypt(reinterpret_cast<const unsigned char*>(xml.data()),
        static_cast<xxtea_long>(xml.size()), reinterpret_cast<const unsigned char*>("other-key"), 9, &length);
    ASSERT_NE(cipher, nullptr);
    // The file is enciphered under "other-key" while the registered key is "particle-key", so it
    // carries the right sign but does not decipher.
    bundle.write("res/secret.plist", "XT" + std::string(reinterpret_cast<char*>(cipher), length));
    delete[] cipher;
    LKXXTEAState::setKeyAndSign("particle-key", 12, "XT", 2);

    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        { "missing.plist", "no such file" },
        { "empty.plist", "an empty file" },
        { "folder.plist", "not a readable file" },
        { "secret.plist", "it does not decipher under the script key" },
        { "garbage.plist", "it is not a property list" },
        { "page.plist", "it is not a property list" },
        { "cut.plist", "it is truncated" },
        { "prolog.plist", "it is truncated" },
        { "cutbinary.plist", "it is truncated" },
        { "array.plist", "its top level is not a dictionary" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first load logs the name and reason; the second load of the same name logs nothing.
        for (int load = 0; load < 2; ++load) {
            ::testing::internal::CaptureStdout();
            EXPECT_EQ(LKParticleSystemQuad::create(c.name), nullptr);
            const std::string log = ::testing::internal::GetCapturedStdout();
            EXPECT_EQ(log,
                load == 0 ? std::string("Lark: LKParticleSystem: cannot read the particle description ")
                        + c.name + ": " + c.reason + "\n"
                          : "");
        }
    }
}

// A named image that cannot be loaded, with no embedded one to fall back to, leaves the system without a
// texture: one line names the description and the image. An unknown emitter type names the file.
TEST_F(ParticleDescriptionTest, AMissingImageAndAnUnknownEmitterNameTheDescription)
{
    LKLoadFailureLog::reset();
    bundle.write("res/effects/bad.png", "no image at all");
    // art/gone.png resolves to effects/gone.png beside the description, and the log line names
    // that resolved path.
    writeDescription("effects/gone.plist", minimal({ { "textureFileName", "art/gone.png" } }));
    writeDescription("effects/bad.plist", minimal({ { "textureFileName", "bad.png" } }));
    writeDescription("emitter.plist", minimal({ { "emitterType", "7" } }));
    const std::string tail = "; the system draws nothing\n";
    const struct {
        const char* name;
        std::string line;
        bool loads;
    } cases[] = {
        { "effects/gone.plist",
            "Lark: LKParticleSystem: cannot load the image 'effects/gone.png' of the particle description "
            "effects/gone.plist: no such file"
                + tail,
            true },
        { "effects/bad.plist",
            "Lark: LKParticleSystem: cannot load the image 'effects/bad.png' of the particle description "
            "effects/bad.plist: it does not load as a texture"
                + tail,
            true },
        { "emitter.plist",
            "Lark: LKParticleSystem: unknown emitter type 7 in the particle description emitter.plist\n",
            false },
    };
    LKFileUtils::sharedFileUtils()->setPopupNotify(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStdout();
        // A missing or unloadable image still yields a system, one without a texture, with the
        // "draws nothing" line. An unknown emitter type yields no system, and its line names the
        // file without that tail.
        LKParticleSystemQuad* system = LKParticleSystemQuad::create(c.name);
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(system != nullptr, c.loads);
        if (system) {
            EXPECT_EQ(system->getTexture(), nullptr);
        }
        EXPECT_EQ(log, c.line);
    }
    EXPECT_TRUE(LKFileUtils::sharedFileUtils()->isPopupNotify());

    // The image line comes once per description; a dictionary read without a file says so.
    ::testing::internal::CaptureStdout();
    // gone.plist has been reported once already, so loading it again adds no line. The dictionary
    // read has no file to name, so its line says "a particle description" and gives the image name
    // as written.
    EXPECT_NE(LKParticleSystemQuad::create("effects/gone.plist"), nullptr);
    LKParticleSystemQuad* system = LKParticleSystemQuad::createWithTotalParticles(1);
    EXPECT_TRUE(system->initWithDictionary(dictionaryOf(minimal({ { "textureFileName", "gone.png" } }))));
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(log,
        "Lark: LKParticleSystem: cannot load the image 'gone.png' of a particle description: no such file"
            + tail);
}

TEST_F(ParticleDescriptionTest, WithoutWideIndicesAPoolIsClampedButTheRateIsTheFiles)
{
    LKDictionary* dictionary = dictionaryOf(minimal({ { "maxParticles", "20000" }, { "particleLifespan", "4" } }));
    {
        WideIndices narrow(false);
        ::testing::internal::CaptureStdout();
        LKParticleSystemQuad* system = LKParticleSystemQuad::createWithTotalParticles(1);
        ASSERT_TRUE(system->initWithDictionary(dictionary));
        const std::string log = ::testing::internal::GetCapturedStdout();
        // With narrow indices the pool of 20000 is clamped to 16384, and the log points at 32-bit
        // indices as the way to lift the limit.
        EXPECT_EQ(system->getTotalParticles(), 16384u);
        // The rate comes from the file's own values, 20000 particles over a 4-second life giving
        // 5000, not from the clamped pool, which would give 4096.
        EXPECT_FLOAT_EQ(system->getEmissionRate(), 5000);
        EXPECT_NE(log.find("32-bit indices"), std::string::npos) << log;
    }
    WideIndices wide(true);
    LKParticleSystemQuad* system = LKParticleSystemQuad::createWithTotalParticles(1);
    ASSERT_TRUE(system->initWithDictionary(dictionary));
    EXPECT_EQ(system->getTotalParticles(), 20000u);
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 5000);
}

} // namespace
