// Prints milliseconds per load of a 2,000-widget GUI export (ten panels of 200 buttons, labels,
// image views, check boxes and sliders) read as JSON, as a stored binary container and as a
// compressed one, headless: the whole load, and apart from it the JSON parse or the container's bind
// (inflation and checks), the rest being the build of the tree.
#include "BenchTiming.h"
#include "ReaderLoads.h"
#include "HeadlessDirector.h"
#include "StudioContainerWriter.h"
#include "lark.h"

#include <rapidjson/document.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace lark;

namespace {

constexpr int kPanels = 10;
constexpr int kPerPanel = 200;

// Builds the export as one JSON string: a 960 x 640 root panel holding kPanels panels, each 96
// wide and placed at x = p * 96, each holding kPerPanel widgets that cycle through the five
// classes in kClasses.
std::string exportText()
{
    static const char* const kClasses[] = { "Button", "Label", "ImageView", "CheckBox", "Slider" };
    std::string text = R"({"version":"1.2.0.0","textures":[],"designWidth":960,"designHeight":640,)"
                       R"("widgetTree":{"classname":"Panel","options":{"name":"root","width":960,"height":640},"children":[)";
    // The tag runs on across panels, so every widget gets its own name and tag: the first widget
    // of panel 1 is w200 with tag 200.
    int tag = 0;
    for (int p = 0; p < kPanels; ++p) {
        // A comma goes before every panel but the first, keeping the children array valid JSON.
        text += (p ? "," : "") + std::string(R"({"classname":"Panel","options":{"name":"panel)") +
                std::to_string(p) + R"(","width":96,"height":640,"x":)" + std::to_string(p * 96) +
                R"(},"children":[)";
        // Widget i takes class kClasses[i % 5] (i = 7 gives ImageView) and sits at y = i * 3, so
        // the last, i = 199, is at y 597.
        for (int i = 0; i < kPerPanel; ++i, ++tag)
            text += (i ? "," : "") + std::string(R"({"classname":")") + kClasses[i % 5] +
                    R"(","options":{"name":"w)" + std::to_string(tag) + R"(","tag":)" + std::to_string(tag) +
                    R"(,"x":10,"y":)" + std::to_string(i * 3) +
                    R"(,"width":80,"height":20,"ignoreSize":false,"touchAble":true,"text":"item"},"children":[]})";
        text += "]}";
    }
    // Closes the root's children, the widget tree and the top-level object.
    return text + "]}}";
}


} // namespace

int main()
{
    // The reader needs a running director; without one, such as when no context comes up, the run
    // ends with status 1.
    bench::HeadlessDirector headless(960, 640);
    if (!headless.director())
        return 1;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "lark-bench-gui-reader";
    std::filesystem::create_directories(folder);
    const std::string json = exportText();
    // The same JSON goes into both containers, so the three loads build the same tree and differ
    // only in format.
    const std::vector<unsigned char> stored = test::writeStudioContainer(json, test::StudioBlock::Stored);
    const std::vector<unsigned char> compressed = test::writeStudioContainer(json, test::StudioBlock::Compressed);
    bench::writeFile((folder / "export.json").string(), json);
    bench::writeFile((folder / "export.csb").string(), std::string(stored.begin(), stored.end()));
    bench::writeFile((folder / "export_z.csb").string(), std::string(compressed.begin(), compressed.end()));
    // The trailing slash lets the reader find the three files by their bare names.
    LKFileUtils::sharedFileUtils()->addSearchPath((folder.string() + "/").c_str());
    extension::GUIReader* reader = extension::GUIReader::shareReader();

    int widgets = 0;
    {
        // A warm-up load whose tree is counted as the root, each panel and each panel's children:
        // 1 + 10 × (1 + 200) = 2,011 when the whole export is built.
        ui::Widget* root = reader->widgetFromJsonFile("export.json");
        widgets = 1;
        for (unsigned p = 0; root && p < root->getChildrenCount(); ++p)
            widgets += 1 + static_cast<int>(static_cast<ui::Widget*>(root->getChildren()->objectAtIndex(p))->getChildrenCount());
        LKPoolManager::sharedPoolManager()->getCurAutoreleasePool()->clear();
    }
    printf("GUI export of %d widgets: JSON %zu bytes, stored container %zu, compressed %zu\n", widgets, json.size(),
           stored.size(), compressed.size());

    const double jsonLoad = bench::millisecondsPerLoad([&] { reader->widgetFromJsonFile("export.json"); });
    // Parse alone, on the text already in memory, with no file read.
    const double jsonParse = bench::millisecondsPerLoad([&] {
        rapidjson::Document document;
        extension::parseStudioJson(document, json.data(), json.size());
    });
    const double storedLoad = bench::millisecondsPerLoad([&] { reader->widgetFromBinaryFile("export.csb"); });
    // Bind alone, on bytes already in memory, with a fresh loader for each load.
    const double storedBind = bench::millisecondsPerLoad([&] {
        extension::StudioLoader loader;
        loader.ReadStudioBinBuff(stored.data(), stored.size());
    });
    const double compressedLoad = bench::millisecondsPerLoad([&] { reader->widgetFromBinaryFile("export_z.csb"); });
    const double compressedBind = bench::millisecondsPerLoad([&] {
        extension::StudioLoader loader;
        loader.ReadStudioBinBuff(compressed.data(), compressed.size());
    });
    // Build is the whole load less the parse or bind, so it also carries the file read and all
    // other work outside them.
    printf("  JSON:                 %7.2f ms per load (parse %6.2f ms, build %7.2f ms)\n", jsonLoad, jsonParse,
           jsonLoad - jsonParse);
    printf("  container, stored:    %7.2f ms per load (bind  %6.2f ms, build %7.2f ms)\n", storedLoad, storedBind,
           storedLoad - storedBind);
    printf("  container, compressed:%7.2f ms per load (inflate and bind %6.2f ms, build %7.2f ms)\n",
           compressedLoad, compressedBind, compressedLoad - compressedBind);
    // The shared reader is purged before the folder and its three files are removed.
    extension::GUIReader::purge();
    std::filesystem::remove_all(folder);
    return 0;
}
