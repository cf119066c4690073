/*
 * Checks that Lua scripts drive the shared SimpleAudioEngine through its bindings and get the
 * expected results and errors. SetUp writes a WAV effect and an Ogg Vorbis song into a fresh
 * temporary folder and publishes that folder as the global dir. Scripts build their file paths
 * from dir. Each test runs scripts with the fixture's eval or run and compares the printed results
 * or the raised error text. TearDown ends the engine before the Lua state goes, so each test
 * starts from a new engine.
 */
#include "AudioFixtures.h"
#include "LuaBindingFixture.h"
#include "TemporaryFolder.h"

#include "audio/LSAudioConfig.h"
#include "audio/SimpleAudioEngine.h"
#include "base/LKFileUtils.h"

#include <string>

using namespace lark;
using namespace lark::testing;

namespace {

// Scripts play through the host's engine on OpenAL's null output, as they would on a machine
// without a sound card.
class AudioBindingsTest : public LuaBindingTest {
protected:
    void SetUp() override
    {
        LuaBindingTest::SetUp();
        // A failed assertion here ends SetUp, so that test gets no tone files and no dir global.
        ASSERT_EQ(LSAudioConfig::kDefaultDevice, LSAudioConfig::backend());
        ASSERT_TRUE(writeTone(folder / "beep.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 4410));
        ASSERT_TRUE(writeTone(folder / "song.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100));
        // The trailing slash lets scripts write dir .. 'beep.wav' without adding a separator.
        lua_pushstring(L, (folder.path() + "/").c_str());
        lua_setglobal(L, "dir");
    }

    void TearDown() override
    {
        // Ending the engine means a volume set in one test is not seen by the next. The
        // held-engine test shows the reset: it reads 1 after setting 0.5.
        LarkSound::SimpleAudioEngine::end();
        LuaBindingTest::TearDown();
        LKFileUtils::purgeFileUtils();
    }

    // The error text without the position a caller's line may put before it.
    void expectError(const std::string& script, const std::string& text)
    {
        // Searching for the text instead of comparing whole strings lets the chunk name and line
        // prefix vary.
        const std::string error = run(script);
        EXPECT_NE(std::string::npos, error.find(text)) << script << "\n" << error;
    }

    TemporaryFolder folder;
};

TEST_F(AudioBindingsTest, ScriptsPlayEffectsAndMusicAndReadTheVolumesBack)
{
    // Effect ids fall strictly between 0 and 267312043. A missing file or a nil path returns
    // 267312043 itself, so a failed play is told apart from a real one. Volumes clamp to 0..1: 1.5
    // reads back as 1 and -0.2 as 0. A numeric string such as '0.25' is taken as a number. Pausing
    // music makes isBackgroundMusicPlaying false until resume, and stopping, with or without true,
    // leaves it false.
    const ScriptCase cases[] = {
        { "return type(SimpleAudioEngine:sharedEngine())", "userdata" },
        { "local e = SimpleAudioEngine:sharedEngine() local id = e:playEffect(dir .. 'beep.wav') "
          "return id > 0 and id < 267312043, e:playEffect(dir .. 'beep.wav', true) ~= id",
            "true true" },
        { "return SimpleAudioEngine:sharedEngine():playEffect(dir .. 'missing.wav')", "267312043" },
        { "return SimpleAudioEngine:sharedEngine():playEffect(nil)", "267312043" },
        { "local e = SimpleAudioEngine:sharedEngine() e:setEffectsVolume(0.5) local a = e:getEffectsVolume() "
          "e:setEffectsVolume(1.5) return a, e:getEffectsVolume()",
            "0.5 1" },
        { "local e = SimpleAudioEngine:sharedEngine() e:setBackgroundMusicVolume(-0.2) "
          "local a = e:getBackgroundMusicVolume() e:setBackgroundMusicVolume('0.25') "
          "return a, e:getBackgroundMusicVolume()",
            "0 0.25" },
        { "local e = SimpleAudioEngine:sharedEngine() e:playBackgroundMusic(dir .. 'song.ogg', true) "
          "local playing = e:isBackgroundMusicPlaying() e:pauseBackgroundMusic() "
          "local paused = e:isBackgroundMusicPlaying() e:resumeBackgroundMusic() "
          "return e:willPlayBackgroundMusic(), playing, paused, e:isBackgroundMusicPlaying()",
            "true true false true" },
        { "local e = SimpleAudioEngine:sharedEngine() e:playBackgroundMusic(dir .. 'song.ogg') "
          "e:rewindBackgroundMusic() e:stopBackgroundMusic() local a = e:isBackgroundMusicPlaying() "
          "e:playBackgroundMusic(dir .. 'song.ogg') e:stopBackgroundMusic(true) "
          "return a, e:isBackgroundMusicPlaying()",
            "false false" },
        { "local e = SimpleAudioEngine:sharedEngine() e:preloadEffect(dir .. 'beep.wav') "
          "local id = e:playEffect(dir .. 'beep.wav', true) e:pauseEffect(id) e:resumeEffect(tostring(id)) "
          "e:stopEffect(id) e:pauseAllEffects() e:resumeAllEffects() e:stopAllEffects() "
          "e:unloadEffect(dir .. 'beep.wav') e:unloadEffect(nil) e:preloadEffect(nil) "
          "e:preloadBackgroundMusic(dir .. 'song.ogg') e:playBackgroundMusic(nil) return 'done'",
            "done" },
    };
    for (const ScriptCase& c : cases) {
        EXPECT_EQ(c.expected, eval(c.script)) << c;
    }
}

TEST_F(AudioBindingsTest, AHeldEngineReachesTheInstanceOfTheMoment)
{
    // The engine is kept in the global held so the same userdata is still there for the script run
    // after end.
    EXPECT_EQ("0.5", eval("held = SimpleAudioEngine:sharedEngine() held:setEffectsVolume(0.5) "
                          "return held:getEffectsVolume()"));
    LarkSound::SimpleAudioEngine::end();
    // The instance the userdata was made for is gone; its calls go to the new one.
    EXPECT_EQ("1 true", eval("return held:getEffectsVolume(), held:playEffect(dir .. 'beep.wav') < 267312043"));
}

TEST_F(AudioBindingsTest, WrongArgumentsRaiseTheBindingErrors)
{
    // argumentError takes the function name, the argument position counting self as 1, the type
    // found and the type wanted. [no object] marks an absent argument, so playEffect('a', true, 1)
    // reports an unexpected fourth argument. A dot call passes no self: playEffect then raises
    // invalid 'self', while sharedEngine raises an argument error at position 1.
    const ScriptCase cases[] = {
        { "SimpleAudioEngine:sharedEngine():playEffect()", argumentError("playEffect", 2, "[no object]", "string") },
        { "SimpleAudioEngine:sharedEngine():playEffect('a', true, 1)",
            argumentError("playEffect", 4, "number", "[no object]") },
        { "SimpleAudioEngine:sharedEngine():setEffectsVolume('loud')",
            argumentError("setEffectsVolume", 2, "string", "number") },
        { "SimpleAudioEngine:sharedEngine():stopEffect()", argumentError("stopEffect", 2, "[no object]", "number") },
        { "SimpleAudioEngine:sharedEngine():playBackgroundMusic({})",
            argumentError("playBackgroundMusic", 2, "table", "string") },
        { "SimpleAudioEngine.stopAllEffects(LKNode:create())",
            argumentError("stopAllEffects", 1, "LKNode", "SimpleAudioEngine") },
        { "SimpleAudioEngine.playEffect(nil, 'a')", "invalid 'self' in function 'playEffect'" },
        { "SimpleAudioEngine.sharedEngine()", argumentError("sharedEngine", 1, "[no object]", "SimpleAudioEngine") },
    };
    for (const ScriptCase& c : cases)
        expectError(c.script, c.expected);
}

} // namespace
