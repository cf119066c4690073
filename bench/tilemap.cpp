// Prints what tile maps cost, headless at 960 x 640 with a fixed frame time: loading 128 x 128 and
// 256 x 256 maps of four gzip layers, and the 128 x 128 map with zlib and with plain base64 layers,
// beside inflating the same layer data alone; whole frames and CPU alone (a 1 x 1 viewport and glFinish
// around, as bench/sprites does) of a full-screen orthogonal map and of the 128 x 128 map; changing a
// filled cell with setTileGID, filling an empty one, tileAt on a fresh cell and removeTileAt; and the
// parallax update of 1,000 children. The maps are made here over the starter sample's tile sheet.
#include "BenchTiming.h"
#include "HeadlessDirector.h"
#include "lark.h"

#include "../tests/support/EncodedData.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace lark;
using namespace bench;

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr float kFrameTime = 1.0f / 60;

enum class Encoding { Gzip, Zlib, Plain };

// The GIDs of one layer: a landscape of the sheet's four tiles, a few empty cells per layer above the first.
std::string layerGids(int side, int layer)
{
    std::string raw;
    raw.reserve(static_cast<size_t>(side) * side * 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            unsigned int gid = 1 + static_cast<unsigned int>((x * 7 + y * 3 + layer) % 4);
            if (layer > 0 && (x + y * 5 + layer) % 3 == 0)
                gid = 0;
            raw += { char(gid), char(gid >> 8), char(gid >> 16), char(gid >> 24) };
        }
    }
    return raw;
}

struct MapText {
    std::string xml;
    std::vector<std::string> compressed; // each layer's data before base64
};

MapText mapText(int side, int layers, Encoding encoding)
{
    MapText map;
    const std::string size = "width=\"" + std::to_string(side) + "\" height=\"" + std::to_string(side) + "\"";
    map.xml = "<map orientation=\"orthogonal\" " + size
        + " tilewidth=\"32\" tileheight=\"32\"><tileset firstgid=\"1\" name=\"meadow\" tilewidth=\"32\" "
          "tileheight=\"32\"><image source=\"meadow.png\"/></tileset>";
    for (int l = 0; l < layers; ++l) {
        const std::string raw = layerGids(side, l);
        std::string data = raw;
        std::string compression;
        if (encoding != Encoding::Plain) {
            data = lark::testing::deflated(raw, encoding == Encoding::Gzip ? 31 : 15);
            compression = encoding == Encoding::Gzip ? " compression=\"gzip\"" : " compression=\"zlib\"";
            map.compressed.push_back(data);
        }
        map.xml += "<layer name=\"layer" + std::to_string(l) + "\" " + size + "><data encoding=\"base64\""
            + compression + ">" + lark::testing::base64Of(data) + "</data></layer>";
    }
    map.xml += "</map>";
    return map;
}

const std::string& resources()
{
    static const std::string path = std::string(LARK_STARTER_BUNDLE) + "/res/";
    return path;
}

void measureLoad(const char* name, int side, Encoding encoding)
{
    const MapText map = mapText(side, 4, encoding);
    const double load = median(5, [&] {
        LKPoolManager::sharedPoolManager()->push();
        if (!LKTMXTiledMap::createWithXML(map.xml.c_str(), resources().c_str()))
            printf("%s did not load\n", name);
        LKPoolManager::sharedPoolManager()->pop();
    });
    double inflate = 0;
    if (!map.compressed.empty()) {
        inflate = median(5, [&] {
            for (const std::string& data : map.compressed) {
                unsigned char* out = nullptr;
                ZipUtils::lkInflateMemoryWithHint(reinterpret_cast<const unsigned char*>(data.data()),
                    static_cast<unsigned int>(data.size()), &out, static_cast<unsigned int>(side * side * 4));
                delete[] out;
            }
        });
    }
    printf("%-28s %8zu bytes of XML   load %7.2f ms   inflate alone %6.2f ms\n", name, map.xml.size(), load * 1e3,
        inflate * 1e3);
}

void measureFrames(const char* name, LKDirector* director, LKNode* map)
{
    LKScene* scene = LKScene::create();
    scene->addChild(map);
    director->replaceScene(scene);
    for (int f = 0; f < 10; ++f)
        drawFrame(director);
    const FrameCost cost = bench::measureFrames(director, scene, 120, kFrameTime, kWidth, kHeight);
    printf("%-28s frame %6.2f ms   cpu %6.3f ms/frame   gpu and driver about %6.2f ms   %u draws/frame\n", name,
        cost.frame * 1e3, cost.cpu * 1e3, (cost.frame - cost.cpu) * 1e3, cost.draws);
}

void measureTileOperations()
{
    LKPoolManager::sharedPoolManager()->push();
    constexpr int kSide = 128;
    const MapText text = mapText(kSide, 2, Encoding::Gzip);
    LKTMXTiledMap* map = LKTMXTiledMap::createWithXML(text.xml.c_str(), resources().c_str());
    if (!map) {
        printf("the tile-operation map did not load\n");
        LKPoolManager::sharedPoolManager()->pop();
        return;
    }
    LKTMXLayer* filled = map->layerNamed("layer0");
    LKTMXLayer* sparse = map->layerNamed("layer1");
    constexpr int kCells = 2000;
    // Distinct cells for the three runs of kCells each.
    auto cell = [](int i) { return LKPoint(static_cast<float>(i % kSide), static_cast<float>((i / kSide) % kSide)); };

    const double replace = measure([&] {
        for (int i = 0; i < kCells; ++i)
            filled->setTileGID(1 + static_cast<unsigned int>(i % 4), cell(i));
    });
    // Cells of the sparse layer that are empty, filled one by one: the atlas makes room each time.
    std::vector<LKPoint> empty;
    for (int y = 0; y < kSide && empty.size() < static_cast<size_t>(kCells); ++y)
        for (int x = 0; x < kSide && empty.size() < static_cast<size_t>(kCells); x += 7)
            if (sparse->tileGIDAt(LKPoint(static_cast<float>(x), static_cast<float>(y))) == 0)
                empty.push_back(LKPoint(static_cast<float>(x), static_cast<float>(y)));
    const double insert = measure([&] {
        for (const LKPoint& p : empty)
            sparse->setTileGID(2, p);
    });
    const double tileAt = measure([&] {
        for (int i = 0; i < kCells; ++i)
            filled->tileAt(cell(i + kCells));
    });
    const double remove = measure([&] {
        for (int i = 0; i < kCells; ++i)
            filled->removeTileAt(cell(i + 2 * kCells));
    });
    printf("%-28s setTileGID %6.2f us (filled cell)   %6.2f us (empty cell)   tileAt %6.2f us (fresh cell)   "
           "removeTileAt %6.2f us\n",
        "tile operations, 128 x 128", replace * 1e6 / kCells, insert * 1e6 / empty.size(), tileAt * 1e6 / kCells,
        remove * 1e6 / kCells);
    LKPoolManager::sharedPoolManager()->pop();
}

void measureParallax()
{
    LKPoolManager::sharedPoolManager()->push();
    LKParallaxNode* parallax = LKParallaxNode::create();
    parallax->retain();
    for (int i = 0; i < 1000; ++i)
        parallax->addChild(LKNode::create(), static_cast<unsigned int>(i % 10), LKPoint(0.001f * i, 0.5f),
            LKPoint(static_cast<float>(i), 0));
    constexpr int kUpdates = 1000;
    const double moving = measure([&] {
        for (int i = 0; i < kUpdates; ++i) {
            parallax->setPosition(LKPoint(static_cast<float>(i), 0));
            parallax->visit();
        }
    });
    const double still = measure([&] {
        for (int i = 0; i < kUpdates; ++i)
            parallax->visit();
    });
    printf("%-28s moved %6.2f us/visit   still %6.2f us/visit (children are visited either way)\n",
        "parallax, 1,000 children", moving * 1e6 / kUpdates, still * 1e6 / kUpdates);
    parallax->release();
    LKPoolManager::sharedPoolManager()->pop();
}

} // namespace

int main()
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    HeadlessDirector headless(kWidth, kHeight);
    LKDirector* director = headless.director();
    if (!director)
        return 1;
    LKPoolManager::sharedPoolManager()->push();
    director->runWithScene(LKScene::create());
    drawFrame(director);
    printf("32-bit indices: %s\n", LKTextureAtlas::supportsWideIndices() ? "yes" : "no");

    measureLoad("128 x 128, 4 gzip layers", 128, Encoding::Gzip);
    measureLoad("256 x 256, 4 gzip layers", 256, Encoding::Gzip);
    measureLoad("128 x 128, 4 zlib layers", 128, Encoding::Zlib);
    measureLoad("128 x 128, 4 base64 layers", 128, Encoding::Plain);

    // 30 x 20 tiles of 32 pixels fill the 960 x 640 window.
    const MapText screen = mapText(30, 2, Encoding::Gzip);
    measureFrames("full screen, 30 x 20, 2 layers", director,
        LKTMXTiledMap::createWithXML(screen.xml.c_str(), resources().c_str()));
    const MapText big = mapText(128, 4, Encoding::Gzip);
    measureFrames("128 x 128, 4 layers", director, LKTMXTiledMap::createWithXML(big.xml.c_str(), resources().c_str()));

    measureTileOperations();
    measureParallax();
    LKPoolManager::sharedPoolManager()->pop();
    return 0;
}
