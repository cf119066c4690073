// A Lua game's sprite loop: a chunk creates N sprites of one texture (under batch nodes or straight
// in the scene) and moves and turns each one every frame through the bindings, from a function
// that the scheduler calls. The director draws headless at 960 x 640 with a fixed frame time.
// Prints the Lua update time per sprite (CPU time of the thread) and the mean frame time (wall).
#include "BenchTiming.h"
#include "HeadlessDirector.h"
#include "lark.h"
#include "script/LKLuaEngine.h"
#include "script/LKLuaStack.h"

#include <cstdio>
#include <lauxlib.h>
#include <vector>

using namespace lark;

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kFrames = 120;

// Seconds of this thread's CPU, for the Lua side to time its own update.
int benchClock(lua_State* L)
{
    lua_pushnumber(L, bench::threadSeconds());
    return 1;
}

// The game: sprites with their own velocity and spin, bounced at the edges.
const char kGame[] = R"(
local count, batched, texture = ...
local scene = LKScene:create()
local sprites, xs, ys, dxs, dys, spins = {}, {}, {}, {}, {}, {}
local parent = scene
for i = 1, count do
    if batched and (i - 1) % 10000 == 0 then
        parent = LKSpriteBatchNode:createWithTexture(texture, 10000)
        scene:addChild(parent)
    end
    local s = LKSprite:createWithTexture(texture)
    parent:addChild(s)
    sprites[i] = s
    xs[i], ys[i] = (i * 37) % 960, (i * 91) % 640
    dxs[i], dys[i], spins[i] = i % 7 - 3, i % 5 - 2, i % 3 + 1
end
local director = LKDirector:sharedDirector()
if director:getRunningScene() then director:replaceScene(scene) else director:runWithScene(scene) end

updateSeconds = 0
local clock = benchclock
local function update(dt)
    local start = clock()
    for i = 1, count do
        local s = sprites[i]
        local x, y = xs[i] + dxs[i], ys[i] + dys[i]
        if x < 0 or x > 960 then dxs[i] = -dxs[i] end
        if y < 0 or y > 640 then dys[i] = -dys[i] end
        xs[i], ys[i] = x, y
        s:setPosition(x, y)
        s:setRotation(s:getRotation() + spins[i])
    end
    updateSeconds = updateSeconds + (clock() - start)
end
return director:getScheduler():scheduleScriptFunc(update, 0, false)
)";

bool run(lua_State* L, LKDirector* director, LKTexture2D* texture, int count, bool batched)
{
    LKPoolManager::sharedPoolManager()->push();
    if (luaL_loadbuffer(L, kGame, sizeof(kGame) - 1, "=game") != 0) {
        std::printf("game chunk failed to load: %s\n", lua_tostring(L, -1));
        return false;
    }
    lua_pushnumber(L, count);
    lua_pushboolean(L, batched);
    LKLuaEngine::defaultEngine()->getLuaStack()->pushLKObject(texture, "LKTexture2D");
    if (lua_pcall(L, 3, 1, 0) != 0) {
        std::printf("game chunk failed: %s\n", lua_tostring(L, -1));
        return false;
    }
    const unsigned entry = static_cast<unsigned>(lua_tonumber(L, -1));
    lua_settop(L, 0);
    // Two frames to settle: the scene switch and the first upload.
    director->drawScene();
    director->drawScene();
    luaL_dostring(L, "updateSeconds = 0");

    const double frameSeconds = bench::measure([&] {
        for (int f = 0; f < kFrames; ++f)
            director->drawScene();
    });
    lua_getglobal(L, "updateSeconds");
    const double updateSeconds = lua_tonumber(L, -1);
    lua_settop(L, 0);
    director->getScheduler()->unscheduleScriptEntry(entry);

    std::printf("%-11s %6d sprites   frame %8.2f ms   Lua update %7.1f ns/sprite\n",
        batched ? "batched" : "individual", count, frameSeconds * 1e3 / kFrames,
        updateSeconds * 1e9 / kFrames / count);
    LKPoolManager::sharedPoolManager()->pop();
    return true;
}

} // namespace

int main()
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    bench::HeadlessDirector headless(kWidth, kHeight);
    LKDirector* director = headless.director();
    if (!director)
        return 1;
    LKLuaEngine* engine = LKLuaEngine::defaultEngine();
    LKScriptEngineManager::sharedManager()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    lua_register(L, "benchclock", benchClock);

    std::vector<unsigned char> pixels(64 * 64 * 4, 255);
    LKTexture2D* texture = new LKTexture2D();
    texture->initWithData(pixels.data(), pixels.size(), kLKTexture2DPixelFormat_RGBA8888, 64, 64, LKSize(64, 64));

    bool ok = true;
    for (bool batched : { true, false }) {
        for (int count : { 1000, 5000, 20000 })
            ok = ok && run(L, director, texture, count, batched);
    }
    texture->release();
    return ok ? 0 : 1;
}
